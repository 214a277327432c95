// The MIDI side of a music device: splits a host's MIDI message into its
// status and channel and passes it to the note or non-note handler.
#pragma once
#include <stdint.h>

#include "platform/audiounit/audio_unit_types.h"

class AUBase;

enum : uint8_t {
  kMidiMessage_NoteOff = 0x80,
  kMidiMessage_NoteOn = 0x90,
  kMidiMessage_PolyPressure = 0xA0,
  kMidiMessage_ControlChange = 0xB0,
  kMidiMessage_ProgramChange = 0xC0,
  kMidiMessage_ChannelPressure = 0xD0,
  kMidiMessage_PitchWheel = 0xE0,
};

class AUMIDIBase {
 public:
  explicit AUMIDIBase(AUBase *audioUnit) : mAudioUnitBase(audioUnit) {}
  virtual ~AUMIDIBase();
  AUMIDIBase(const AUMIDIBase &) = delete;
  AUMIDIBase &operator=(const AUMIDIBase &) = delete;

  // A host's MIDI message at a frame offset in the next render. A note on of
  // velocity 0 counts as a note off. Status bytes below 0x80, and system
  // messages (0xF0 and up), are refused with kAudio_ParamError.
  OSStatus MIDIEvent(uint32_t status, uint32_t data1, uint32_t data2, uint32_t offsetSampleFrame);
  // A whole system-exclusive message; ignored (0) by default.
  virtual OSStatus SysEx(const uint8_t *data, uint32_t length);

  // status is the message kind (high nibble), channel 0..15.
  virtual OSStatus HandleMIDIEvent(uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2,
                                   uint32_t startFrame);
  virtual OSStatus HandleNoteOn(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t startFrame);
  virtual OSStatus HandleNoteOff(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t startFrame);
  // Every message that is neither a note on nor a note off (controllers, the
  // sustain pedal included, pitch wheel, pressure, program change). 0 by default.
  virtual OSStatus HandleNonNoteEvent(uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2,
                                      uint32_t startFrame);

  AUBase *GetAudioUnitBase() const { return mAudioUnitBase; }

 private:
  AUBase *mAudioUnitBase;
};
