// Instruments: the note events a host queues, performed at the start of a
// render into a fixed set of note objects, and the monotimbral form.
#pragma once
#include <mutex>
#include <stdint.h>

#include "platform/audiounit/music_device_base.h"
#include "platform/audiounit/synth_note.h"

// Note events one render can take; more are refused until the next render.
constexpr uint32_t AU_INSTRUMENT_EVENT_QUEUE_SIZE = 1024;

// Note ons and note offs are queued with their frame offsets (any thread,
// under a lock of the queue) and performed in offset order by PerformEvents;
// every other MIDI message goes straight to HandleNonNoteEvent on the
// caller's thread. A note on with no free note object steals one: the oldest
// released note, else the oldest held one, is killed and reused. Notes, the
// queue's performance and Reset run on the render side only (the host never
// resets while it renders).
class AUInstrumentBase : public MusicDeviceBase {
 public:
  AUInstrumentBase(AudioComponentInstance instance, uint32_t numInputs, uint32_t numOutputs, uint32_t numGroups = 16,
                   uint32_t numParts = 0);
  ~AUInstrumentBase() override;

  OSStatus Initialize() override;
  void Cleanup() override;
  // Kills every playing note (Kill at frame 0) and drops the queued events.
  OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;
  // Groups: SynthGroupElement with a new MidiControls; parts: SynthPartElement.
  AUElement *CreateElement(AudioUnitScope scope, AudioUnitElement element) override;

  // The note objects: numNotes objects of noteSize bytes each from notes on,
  // of which at most maxActiveNotes play at once. The instrument keeps the
  // pointers; the objects stay the caller's.
  OSStatus SetNotes(uint32_t numNotes, uint32_t maxActiveNotes, SynthNote *notes, uint32_t noteSize);
  uint32_t GetNumNotes() const { return mNumNotes; }
  SynthNote *GetNote(uint32_t index) const { return index < mNumNotes ? mNotes[index] : nullptr; }
  uint32_t CountSoundingNotes() const;

  // Starts and releases notes for the queued events, in offset order (events
  // of one offset in the order they came), and empties the queue. A note on
  // for a channel without a group element, or with no note object to be
  // had, is dropped.
  OSStatus PerformEvents(const AudioTimeStamp &timeStamp);
  // PerformEvents, silence into every output buffer, every playing note's
  // Render, then the absolute sample frame advanced.
  OSStatus Render(AudioUnitRenderActionFlags &ioActionFlags, const AudioTimeStamp &timeStamp,
                  uint32_t frames) override;

  OSStatus HandleNoteOn(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t startFrame) override;
  OSStatus HandleNoteOff(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t startFrame) override;

  // The sample frame the next render starts at.
  uint64_t GetAbsoluteSampleFrame() const { return mAbsoluteSampleFrame; }
  void AdvanceAbsoluteSampleFrame(uint32_t frames) { mAbsoluteSampleFrame += frames; }

 private:
  friend class SynthNote;
  struct NoteEvent {
    uint8_t isNoteOn, channel, key, velocity;
    uint32_t offset;
  };
  OSStatus QueueEvent(const NoteEvent &event);
  void PerformNoteOn(const NoteEvent &event);
  void PerformNoteOff(const NoteEvent &event);
  SynthNote *FreeOrStolenNote(uint32_t frame);

  SynthNote **mNotes;
  uint32_t mNumNotes, mMaxActiveNotes;
  uint64_t mAbsoluteSampleFrame;
  uint64_t mNextOrder;
  NoteInstanceID mNextNoteID;
  std::mutex mQueueMutex;
  NoteEvent mQueue[AU_INSTRUMENT_EVENT_QUEUE_SIZE];
  uint32_t mQueueCount;
  NoteEvent mPerforming[AU_INSTRUMENT_EVENT_QUEUE_SIZE];
};

// One part: numGroups channels (16 by default) playing one timbre.
class AUMonotimbralInstrumentBase : public AUInstrumentBase {
 public:
  AUMonotimbralInstrumentBase(AudioComponentInstance instance, uint32_t numInputs, uint32_t numOutputs,
                              uint32_t numGroups = 16, uint32_t numParts = 1);
  ~AUMonotimbralInstrumentBase() override;
};
