// Instruments: the queue of note events, their performance in offset order
// into the fixed note set (with stealing), the default render and the reset.
#include "platform/audiounit/au_instrument_base.h"

#include <new>
#include <string.h>

// Buses the default render hands to notes.
constexpr uint32_t AU_INSTRUMENT_RENDER_BUSES_MAX = 16;

// There are no note objects until SetNotes is called, and a note-on performed before then is
// dropped. Order numbers and note ids count up from 1.
AUInstrumentBase::AUInstrumentBase(AudioComponentInstance instance, uint32_t numInputs, uint32_t numOutputs,
                                   uint32_t numGroups, uint32_t numParts)
    : MusicDeviceBase(instance, numInputs, numOutputs, numGroups, numParts), mNotes(nullptr), mNumNotes(0),
      mMaxActiveNotes(0), mAbsoluteSampleFrame(0), mNextOrder(1), mNextNoteID(1), mQueueCount(0) {}

// Frees only the array of pointers; the notes belong to whoever passed them to SetNotes and must
// outlive their use here.
AUInstrumentBase::~AUInstrumentBase() { delete[] mNotes; }

OSStatus AUInstrumentBase::Initialize() { return noErr; }
void AUInstrumentBase::Cleanup() {}

AUElement *AUInstrumentBase::CreateElement(AudioUnitScope scope, AudioUnitElement element) {
  if (scope == kAudioUnitScope_Group) {
    MidiControls *controls = new (std::nothrow) MidiControls();
    if (!controls) return nullptr;
    SynthGroupElement *group = new (std::nothrow) SynthGroupElement(this, element, controls);
    // No group exists to take the controls, so they are freed here.
    if (!group) delete controls;
    return group;
  }
  if (scope == kAudioUnitScope_Part) return new (std::nothrow) SynthPartElement(this, element);
  return AUBase::CreateElement(scope, element);
}

OSStatus AUInstrumentBase::SetNotes(uint32_t numNotes, uint32_t maxActiveNotes, SynthNote *notes, uint32_t noteSize) {
  if (numNotes && (!notes || noteSize < sizeof(SynthNote))) return kAudio_ParamError;
  // Allocated before any note is touched, so a failure keeps the previous set in use.
  SynthNote **pointers = new (std::nothrow) SynthNote *[numNotes ? numNotes : 1];
  if (!pointers) return kAudio_MemFullError;
  for (uint32_t i = 0; i < numNotes; i++) {
    // The notes are usually of a larger derived class, so the step is noteSize bytes and not
    // sizeof(SynthNote): with a noteSize of 200, note 3 starts at byte 600.
    SynthNote *note = reinterpret_cast<SynthNote *>(reinterpret_cast<uint8_t *>(notes) + static_cast<uint64_t>(i) * noteSize);
    note->mAudioUnit = this;
    note->Reset();
    pointers[i] = note;
  }
  delete[] mNotes;
  mNotes = pointers;
  mNumNotes = numNotes;
  // The limit cannot exceed the notes there are: 64 asked for with 32 notes gives 32.
  mMaxActiveNotes = maxActiveNotes < numNotes ? maxActiveNotes : numNotes;
  return noErr;
}

uint32_t AUInstrumentBase::CountSoundingNotes() const {
  uint32_t count = 0;
  for (uint32_t i = 0; i < mNumNotes; i++) count += mNotes[i]->IsSounding();
  return count;
}

// ====== Events ======

OSStatus AUInstrumentBase::QueueEvent(const NoteEvent &event) {
  std::lock_guard<std::mutex> lock(mQueueMutex);
  // A full queue refuses the new event and keeps those already waiting.
  if (mQueueCount == AU_INSTRUMENT_EVENT_QUEUE_SIZE) return kAudioUnitErr_CannotDoInCurrentContext;
  mQueue[mQueueCount++] = event;
  return noErr;
}

// Success means only that the event is queued; the note starts when PerformEvents next runs.
OSStatus AUInstrumentBase::HandleNoteOn(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t startFrame) {
  return QueueEvent({1, channel, key, velocity, startFrame});
}

OSStatus AUInstrumentBase::HandleNoteOff(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t startFrame) {
  return QueueEvent({0, channel, key, velocity, startFrame});
}

// The oldest released note, else the oldest held one, is killed for reuse
// when every note object plays or the active limit is reached.
SynthNote *AUInstrumentBase::FreeOrStolenNote(uint32_t frame) {
  if (mNumNotes == 0) return nullptr;
  // Below the limit an idle note is taken and nothing is stolen.
  if (CountSoundingNotes() < mMaxActiveNotes)
    for (uint32_t i = 0; i < mNumNotes; i++)
      if (!mNotes[i]->IsSounding()) return mNotes[i];
  SynthNote *victim = nullptr;
  // Released notes go first, as they are already fading. With release orders 7 and 5, the note
  // with 5 is taken.
  for (uint32_t i = 0; i < mNumNotes; i++) {
    SynthNote *note = mNotes[i];
    if (!note->IsReleased()) continue;
    if (!victim || note->mReleaseOrder < victim->mReleaseOrder) victim = note;
  }
  // Runs only when no released note was found, and picks the held note with the lowest attack
  // order.
  for (uint32_t i = 0; !victim && i < mNumNotes; i++) {
    SynthNote *note = mNotes[i];
    if (!note->IsActive()) continue;
    if (!victim || note->mAttackOrder < victim->mAttackOrder) victim = note;
  }
  if (!victim) {
    for (uint32_t i = 0; i < mNumNotes; i++)
      if (!mNotes[i]->IsSounding()) return mNotes[i];
    return nullptr;
  }
  victim->Kill(frame);
  // Kill may leave the note sounding, so it is ended here; the caller must get a note it can
  // attack at once.
  if (victim->IsSounding()) victim->NoteEnded(frame);
  return victim;
}

void AUInstrumentBase::PerformNoteOn(const NoteEvent &event) {
  SynthGroupElement *group = static_cast<SynthGroupElement *>(Groups().GetElement(event.channel));
  // The channel number is the group's index. This test comes before the search for a note, so an
  // event without a group never steals one.
  if (!group) return;
  SynthNote *note = FreeOrStolenNote(event.offset);
  if (!note) return;
  MusicDeviceNoteParams params = {};
  params.argCount = 2;
  params.mPitch = event.key;
  params.mVelocity = event.velocity;
  // Numbered at each attack, so a reused note counts as the newest when the next victim is chosen.
  note->mAttackOrder = mNextOrder++;
  SynthPartElement *part = static_cast<SynthPartElement *>(Parts().GetElement(0));
  note->AttackNote(part, group, mNextNoteID++, mAbsoluteSampleFrame, event.offset, params);
}

// Releases every held note of the key on the channel.
void AUInstrumentBase::PerformNoteOff(const NoteEvent &event) {
  SynthGroupElement *group = static_cast<SynthGroupElement *>(Groups().GetElement(event.channel));
  if (!group) return;
  // Groups are compared by pointer, and the pitch test is exact because a Float32 holds every
  // 8-bit key exactly. Notes already released are not active, so a repeated note-off does not
  // release them again.
  for (uint32_t i = 0; i < mNumNotes; i++) {
    SynthNote *note = mNotes[i];
    if (note->IsActive() && note->GetGroup() == group && note->GetPitch() == static_cast<Float32>(event.key))
      note->Release(event.offset);
  }
}

OSStatus AUInstrumentBase::PerformEvents(const AudioTimeStamp &) {
  uint32_t count;
  {
    // The lock covers only the copy and the emptying, so threads queuing events do not wait while
    // notes are attacked and released.
    std::lock_guard<std::mutex> lock(mQueueMutex);
    count = mQueueCount;
    memcpy(mPerforming, mQueue, sizeof(NoteEvent) * count);
    mQueueCount = 0;
  }
  // Insertion sort keeps events of one offset in their order of arrival.
  for (uint32_t i = 1; i < count; i++) {
    NoteEvent event = mPerforming[i];
    uint32_t j = i;
    // The strict comparison keeps arrival order: offsets 64, 0, 64 become 0, 64, 64 with the first
    // 64 still ahead. A note-on and note-off at the same frame therefore are not swapped.
    for (; j > 0 && mPerforming[j - 1].offset > event.offset; j--) mPerforming[j] = mPerforming[j - 1];
    mPerforming[j] = event;
  }
  for (uint32_t i = 0; i < count; i++) {
    if (mPerforming[i].isNoteOn)
      PerformNoteOn(mPerforming[i]);
    else
      PerformNoteOff(mPerforming[i]);
  }
  return noErr;
}

OSStatus AUInstrumentBase::Render(AudioUnitRenderActionFlags &ioActionFlags, const AudioTimeStamp &timeStamp,
                                  uint32_t frames) {
  // Performed first, so that a note starting in this slice is also rendered in it.
  PerformEvents(timeStamp);
  // Fills the outputs with silence, so it must run before the notes or it would wipe out their
  // sound.
  AUBase::Render(ioActionFlags, timeStamp, frames);
  AudioBufferList *outputs[AU_INSTRUMENT_RENDER_BUSES_MAX];
  uint32_t buses = Outputs().GetNumberOfElements();
  if (buses > AU_INSTRUMENT_RENDER_BUSES_MAX) buses = AU_INSTRUMENT_RENDER_BUSES_MAX;
  // Gives the host's buffers where DoRender has bound them, otherwise the bus's own.
  for (uint32_t bus = 0; bus < buses; bus++) outputs[bus] = &GetOutput(bus)->PrepareBuffer(frames);
  for (uint32_t i = 0; i < mNumNotes; i++)
    if (mNotes[i]->IsSounding()) mNotes[i]->Render(mAbsoluteSampleFrame, frames, outputs, buses);
  // Advanced last, so attacks and renders within one slice see the same start frame: slices of 512
  // start at 0, 512, 1024.
  mAbsoluteSampleFrame += frames;
  return noErr;
}

// Scope and element are ignored, so every reset stops all notes. The sample position and the order
// and id counters run on.
OSStatus AUInstrumentBase::Reset(AudioUnitScope, AudioUnitElement) {
  for (uint32_t i = 0; i < mNumNotes; i++) {
    SynthNote *note = mNotes[i];
    if (!note->IsSounding()) continue;
    note->Kill(0);
    if (note->IsSounding()) note->NoteEnded(0);
  }
  std::lock_guard<std::mutex> lock(mQueueMutex);
  // Events still waiting are dropped, or they would sound in the first render after the reset.
  mQueueCount = 0;
  return noErr;
}

// Adds no set-up of its own, so a derived class must still call SetNotes before there are notes to
// play.
AUMonotimbralInstrumentBase::AUMonotimbralInstrumentBase(AudioComponentInstance instance, uint32_t numInputs,
                                                         uint32_t numOutputs, uint32_t numGroups, uint32_t numParts)
    : AUInstrumentBase(instance, numInputs, numOutputs, numGroups, numParts) {}

AUMonotimbralInstrumentBase::~AUMonotimbralInstrumentBase() {}
