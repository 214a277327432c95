// MIDI channel messages: notes, sustain pedal, controllers, pressure and bend.
#include "engine/instance.h"
#include "engine/note.h"

namespace {

// Turns channel messages into note starts, releases and controller values on the instance.
// MidiHandleMessage splits the status into message kind and channel, and hands notes and the pedal
// to helpers that search the instance's notes. While the pedal flag is set a note-off just marks
// its notes, and the message that lifts the pedal releases the marked notes of its channel.
void MidiNoteOff(MyPlugin *instance, uint64_t key, uint64_t channel) {
  for (uint64_t i = 0; i < instance->noteCount; i++) {
    NoteRecord *note = instance->notes[i];
    if (note->key != key || note->channel != channel) continue;
    if (instance->sustainPedal)
      note->releaseDeferred = 1;
    else
      NoteRelease(instance, note);
  }
}

void MidiNoteOn(MyPlugin *instance, uint64_t key, uint64_t channel, uint32_t velocity) {
  // Notes already on this key and channel are released before the new one starts; at velocity 0
  // nothing starts and the release is the whole effect.
  for (uint64_t i = 0; i < instance->noteCount; i++) {
    NoteRecord *note = instance->notes[i];
    if (note->key == key && note->channel == channel) NoteRelease(instance, note);
  }
  if (velocity > 0)
    NoteStart(instance, key, NOTE_ID_NONE, channel, velocity / 127.0f, (static_cast<float>(key) - 60) * 100);
}

void MidiSustainPedal(MyPlugin *instance, uint64_t channel, uint32_t value) {
  instance->sustainPedal = value >= 64;
  if (value >= 64) return;
  for (uint64_t i = 0; i < instance->noteCount; i++) {
    NoteRecord *note = instance->notes[i];
    if (note->channel != channel || !note->releaseDeferred) continue;
    NoteRelease(instance, note);
    // Cleared so that the next pedal lift does not release the note again.
    note->releaseDeferred = 0;
  }
}

}  // namespace

void MidiHandleMessage(MyPlugin *instance, uint32_t status, uint32_t data1, uint32_t data2) {
  uint64_t channel = status & 0x0F;
  uint32_t byte1 = data1 & 0x7F, byte2 = data2 & 0x7F;
  switch (status & 0xF0) {
    case 0x80:
      MidiNoteOff(instance, byte1, channel);
      break;
    case 0x90:
      MidiNoteOn(instance, byte1, channel, byte2);
      break;
    case 0xA0:
      for (uint64_t i = 0; i < instance->noteCount; i++) {
        NoteRecord *note = instance->notes[i];
        if (note->key == byte1 && note->channel == channel) note->pressure = byte2 / 127.0f;
      }
      break;
    case 0xB0:
      // The controller number is compared unmasked, as it arrives.
      if (data1 == 64)
        MidiSustainPedal(instance, channel, byte2);
      else if (data1 == 1)
        instance->modWheel = byte2 / 127.0f;
      break;
    case 0xD0:
      instance->channelPressure = byte1 / 127.0f;
      break;
    case 0xE0:
      // Two 7-bit halves, the high one in byte2: 64 and 0 give 0, 0 and 0 give -1, 127 and 127
      // give 8191 / 8192. The sum is made signed first, as an unsigned one would wrap below the
      // centre.
      instance->pitchBend = static_cast<float>(static_cast<int32_t>(byte2 * 128 + byte1) - 8192) * (1.0f / 8192);
      break;
    default:
      break;
  }
}
