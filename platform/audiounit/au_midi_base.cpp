// The MIDI side of a music device: a host's MIDI message split into status
// and channel and passed to the note or non-note handler.
#include "platform/audiounit/au_midi_base.h"

#include "platform/audiounit/music_device_base.h"

// Turns one raw MIDI message into one virtual handler call. MIDIEvent checks and splits it,
// HandleMIDIEvent picks the handler by kind, and the handlers here accept a message without acting
// on it, so a device reacts through its overrides. Nothing is kept between messages, and the frame
// offset is passed on unchanged.
AUMIDIBase::~AUMIDIBase() {}

OSStatus AUMIDIBase::MIDIEvent(uint32_t status, uint32_t data1, uint32_t data2, uint32_t offsetSampleFrame) {
  uint8_t kind = static_cast<uint8_t>(status & 0xF0);
  // The whole status is range-checked because the mask drops higher bits: 0x193 would otherwise
  // pass as 0x90 on channel 3.
  if (status > 0xFF || kind < 0x80 || kind == 0xF0) return kAudio_ParamError;
  return HandleMIDIEvent(kind, static_cast<uint8_t>(status & 0x0F), static_cast<uint8_t>(data1 & 0x7F),
                         static_cast<uint8_t>(data2 & 0x7F), offsetSampleFrame);
}

OSStatus AUMIDIBase::SysEx(const uint8_t *, uint32_t) { return noErr; }

OSStatus AUMIDIBase::HandleMIDIEvent(uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2,
                                     uint32_t startFrame) {
  if (status == kMidiMessage_NoteOn && data2 > 0) return HandleNoteOn(channel, data1, data2, startFrame);
  // A note on gets here only with velocity 0, and that 0 goes on as the release velocity.
  if (status == kMidiMessage_NoteOn || status == kMidiMessage_NoteOff)
    return HandleNoteOff(channel, data1, data2, startFrame);
  return HandleNonNoteEvent(status, channel, data1, data2, startFrame);
}

// Returning noErr lets a device that ignores notes still report success to the host.
OSStatus AUMIDIBase::HandleNoteOn(uint8_t, uint8_t, uint8_t, uint32_t) { return noErr; }
OSStatus AUMIDIBase::HandleNoteOff(uint8_t, uint8_t, uint8_t, uint32_t) { return noErr; }
OSStatus AUMIDIBase::HandleNonNoteEvent(uint8_t, uint8_t, uint8_t, uint8_t, uint32_t) { return noErr; }

MusicDeviceBase::MusicDeviceBase(AudioComponentInstance instance, uint32_t numInputs, uint32_t numOutputs,
                                 uint32_t numGroups, uint32_t numParts)
    : AUBase(instance, numInputs, numOutputs, numGroups, numParts), AUMIDIBase(this) {}

MusicDeviceBase::~MusicDeviceBase() {}
