// Note objects and the group and part elements: a note's attack, release,
// kill and end, tracked by the instrument that owns the note set.
#include "platform/audiounit/synth_note.h"

#include "platform/audiounit/au_instrument_base.h"

// Moves a note object between free, held and released, and records what the instrument needs to
// manage it. AttackNote fills in the fields and lets the subclass's Attack accept or refuse;
// Release and FastRelease change the state and draw a number from the instrument's mNextOrder;
// NoteEnded, called directly or through Kill, frees the object for reuse. Group and part are
// borrowed pointers, dropped when the note ends, whereas a group element owns its controls record.
SynthNote::SynthNote()
    : mAudioUnit(nullptr), mGroup(nullptr), mPart(nullptr), mState(kNoteState_Unset), mNoteID(0), mPitch(0),
      mVelocity(0), mAbsoluteStartFrame(0), mStartOffset(0), mReleaseOffset(UINT32_MAX), mAttackOrder(0),
      mReleaseOrder(0) {}

SynthNote::~SynthNote() {}

void SynthNote::Reset() {
  mState = kNoteState_Unset;
  mGroup = nullptr;
  mPart = nullptr;
  mNoteID = 0;
}

bool SynthNote::AttackNote(SynthPartElement *part, SynthGroupElement *group, NoteInstanceID noteID,
                           uint64_t absoluteSampleFrame, uint32_t offsetSampleFrame,
                           const MusicDeviceNoteParams &params) {
  mPart = part;
  mGroup = group;
  mNoteID = noteID;
  mPitch = params.mPitch;
  mVelocity = params.mVelocity;
  // A render beginning at frame 48000 with offset 64 gives an absolute start of 48064.
  mAbsoluteStartFrame = absoluteSampleFrame + offsetSampleFrame;
  mStartOffset = offsetSampleFrame;
  mReleaseOffset = UINT32_MAX;
  // Set before Attack runs, so the subclass already sees a held note with its group, pitch and
  // velocity; Reset undoes this on refusal.
  mState = kNoteState_Attacked;
  if (Attack(params)) return true;
  Reset();
  return false;
}

void SynthNote::Kill(uint32_t frame) { NoteEnded(frame); }

void SynthNote::Release(uint32_t frame) {
  if (mState != kNoteState_Attacked) return;
  mState = kNoteState_Released;
  mReleaseOffset = frame;
  if (mAudioUnit) mReleaseOrder = mAudioUnit->mNextOrder++;
}

void SynthNote::FastRelease(uint32_t frame) {
  if (mState != kNoteState_Attacked && mState != kNoteState_Released) return;
  // A note already released keeps its first release offset; only the order number is renewed.
  if (mState == kNoteState_Attacked) mReleaseOffset = frame;
  mState = kNoteState_FastReleased;
  if (mAudioUnit) mReleaseOrder = mAudioUnit->mNextOrder++;
}

void SynthNote::NoteEnded(uint32_t) {
  mState = kNoteState_Unset;
  mGroup = nullptr;
  mPart = nullptr;
}

MusicDeviceGroupID SynthNote::GetGroupNumber() const { return mGroup ? mGroup->GetGroupID() : 0; }

Float64 SynthNote::SampleRate() const {
  AUIOElement *output = mAudioUnit ? mAudioUnit->GetOutput(0) : nullptr;
  return output ? output->GetStreamFormat().mSampleRate : AU_DEFAULT_SAMPLE_RATE;
}

SynthGroupElement::SynthGroupElement(AUBase *audioUnit, MusicDeviceGroupID groupID, MidiControls *controls)
    : AUElement(audioUnit), mGroupID(groupID), mMidiControls(controls) {}

SynthGroupElement::~SynthGroupElement() { delete mMidiControls; }
