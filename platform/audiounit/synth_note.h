// Notes of an instrument and the elements that carry them: SynthNote (one
// sounding note), SynthGroupElement (a MIDI channel) and SynthPartElement.
#pragma once
#include <stdint.h>

#include "platform/audiounit/au_element.h"
#include "platform/audiounit/audio_unit_types.h"

class AUInstrumentBase;
class SynthGroupElement;
class SynthPartElement;

struct NoteParamsControlValue {
  AudioUnitParameterID mID;
  AudioUnitParameterValue mValue;
};

// What a note starts with: pitch as a MIDI key (fractions allowed) and
// velocity 0..127.
struct MusicDeviceNoteParams {
  uint32_t argCount;  // 2: pitch and velocity, no controls
  Float32 mPitch;
  Float32 mVelocity;
  NoteParamsControlValue mControls[1];
};

// The controller values of one channel, kept for the instrument that reads
// them; the instrument base does not fill them itself.
struct MidiControls {
  uint8_t controls[128];
  uint8_t polyPressure[128];
  uint8_t channelPressure;
  uint16_t pitchBend;  // 0..16383, 8192 centre
};

enum SynthNoteState : uint32_t {
  kNoteState_Unset = 0,       // free
  kNoteState_Attacked,        // held
  kNoteState_Released,        // released, still sounding until it ends
  kNoteState_FastReleased,    // released quickly, still sounding until it ends
};

// One note object of the instrument's fixed set (AUInstrumentBase::SetNotes).
// A note counts as playing from its attack until NoteEnded; only then can
// the instrument give it to another note.
class SynthNote {
 public:
  SynthNote();
  virtual ~SynthNote();

  // Forgets the note: free, no group, no part.
  virtual void Reset();
  // Takes the note for a start at offsetSampleFrame in the render that
  // begins at absoluteSampleFrame, then calls Attack. False (the note stays
  // free) when Attack refuses.
  virtual bool AttackNote(SynthPartElement *part, SynthGroupElement *group, NoteInstanceID noteID,
                          uint64_t absoluteSampleFrame, uint32_t offsetSampleFrame,
                          const MusicDeviceNoteParams &params);
  // Adds frames frames into the output buses; the default render of the
  // instrument base calls it for every playing note.
  virtual OSStatus Render(uint64_t absoluteSampleFrame, uint32_t frames, AudioBufferList **outputs,
                          uint32_t numOutputs) = 0;
  virtual bool Attack(const MusicDeviceNoteParams &params) = 0;
  // Ends the note at once (NoteEnded at frame).
  virtual void Kill(uint32_t frame);
  // Marks the note released at frame; it plays on until NoteEnded.
  virtual void Release(uint32_t frame);
  virtual void FastRelease(uint32_t frame);
  virtual float Amplitude() = 0;

  // The note has finished sounding: it becomes free (call at most once per attack).
  void NoteEnded(uint32_t frame);

  SynthNoteState GetState() const { return mState; }
  bool IsSounding() const { return mState != kNoteState_Unset; }  // playing, held or released
  bool IsActive() const { return mState == kNoteState_Attacked; }  // held
  bool IsReleased() const { return mState == kNoteState_Released || mState == kNoteState_FastReleased; }
  Float32 GetPitch() const { return mPitch; }
  Float32 GetVelocity() const { return mVelocity; }
  NoteInstanceID GetNoteID() const { return mNoteID; }
  SynthGroupElement *GetGroup() const { return mGroup; }
  SynthPartElement *GetPart() const { return mPart; }
  // The group's number: the MIDI channel 0..15.
  MusicDeviceGroupID GetGroupNumber() const;
  AUInstrumentBase *GetAudioUnit() const { return mAudioUnit; }
  // The absolute sample frame the note started at, and its offset in the
  // render that started it.
  uint64_t GetAbsoluteStartFrame() const { return mAbsoluteStartFrame; }
  uint32_t GetStartOffset() const { return mStartOffset; }
  // The offset of the release in the render that released it; UINT32_MAX while held.
  uint32_t GetReleaseOffset() const { return mReleaseOffset; }
  // The sample rate of output bus 0.
  Float64 SampleRate() const;

 private:
  friend class AUInstrumentBase;
  AUInstrumentBase *mAudioUnit;
  SynthGroupElement *mGroup;
  SynthPartElement *mPart;
  SynthNoteState mState;
  NoteInstanceID mNoteID;
  Float32 mPitch, mVelocity;
  uint64_t mAbsoluteStartFrame;
  uint32_t mStartOffset, mReleaseOffset;
  uint64_t mAttackOrder, mReleaseOrder;  // for choosing the note to steal
};

// A group element: one MIDI channel. Owns its controls record.
class SynthGroupElement : public AUElement {
 public:
  // controls may be null; the element deletes it.
  SynthGroupElement(AUBase *audioUnit, MusicDeviceGroupID groupID, MidiControls *controls);
  ~SynthGroupElement() override;
  MusicDeviceGroupID GetGroupID() const { return mGroupID; }
  MidiControls *GetMIDIControls() const { return mMidiControls; }

 private:
  MusicDeviceGroupID mGroupID;
  MidiControls *mMidiControls;
};

// A part element of a multi-part instrument (a monotimbral one has one).
class SynthPartElement : public AUElement {
 public:
  SynthPartElement(AUBase *audioUnit, uint32_t partID) : AUElement(audioUnit), mPartID(partID) {}
  uint32_t GetPartID() const { return mPartID; }

 private:
  uint32_t mPartID;
};
