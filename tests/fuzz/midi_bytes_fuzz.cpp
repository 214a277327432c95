// Fuzz target: any byte stream, in any packets, through the standalone's MIDI
// byte queue into the note list: no crash, a bounded queue, and no note left
// sounding once every key has had its note-off and the pedal is up.
#include "engine/instance.h"
#include "engine/note.h"
#include "hosts/standalone/midi_bytes.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

void PlayMessage(void *user, uint32_t status, uint32_t data1, uint32_t data2) {
  MidiHandleMessage(static_cast<MyPlugin *>(user), status, data1, data2);
}

struct Player {
  MyPlugin *instance;
  MidiByteQueue *queue;
  uint8_t packet[512];
  uint32_t packetCount;
};

void PlayerFlush(Player *player) {
  MidiByteQueueReceive(player->queue, player->packet, player->packetCount, PlayMessage, player->instance);
  player->packetCount = 0;
  Check(player->queue->count <= MIDI_SYSEX_LIMIT);
}

void PlayerByte(Player *player, uint8_t byte) {
  if (player->packetCount == sizeof(player->packet)) PlayerFlush(player);
  player->packet[player->packetCount++] = byte;
}

// What a render does at the end of a block: released notes finish, the queue empties.
void EndBlock(MyPlugin *instance) {
  for (uint64_t i = 0; i < instance->noteCount; i++) instance->notes[i]->finished = instance->notes[i]->released;
  NotesFreeFinished(instance, nullptr, nullptr);
  instance->noteEventCount = 0;
}

}  // namespace

// The input is a list of commands, so that whole notes of a few keys are
// common next to raw bytes: 0x00-0x3F a raw byte (the next input byte), 0x40-0x7F
// a note-on of key 60 + (c & 7) on channel (c >> 3) & 1, 0x80-0xBF its note-off,
// 0xC0-0xDF the end of a packet, 0xE0-0xEF a sustain pedal change,
// 0xF0-0xFF a run of (c & 15) * 64 bytes of the next input byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Player *player = static_cast<Player *>(calloc(1, sizeof(Player)));
  player->queue = static_cast<MidiByteQueue *>(calloc(1, sizeof(MidiByteQueue)));
  player->instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  InstanceEngineInitialise(player->instance);
  for (size_t i = 0; i < size; i++) {
    uint8_t c = data[i];
    uint8_t next = i + 1 < size ? data[i + 1] : 0;
    uint8_t key = static_cast<uint8_t>(60 + (c & 7)), channel = (c >> 3) & 1;
    if (c < 0x40) {
      PlayerByte(player, next);
      i++;
    } else if (c < 0x80) {
      PlayerByte(player, static_cast<uint8_t>(0x90 | channel));
      PlayerByte(player, key);
      PlayerByte(player, 0x64);
    } else if (c < 0xC0) {
      PlayerByte(player, static_cast<uint8_t>(0x80 | channel));
      PlayerByte(player, key);
      PlayerByte(player, 0x00);
    } else if (c < 0xE0) {
      PlayerFlush(player);
      if (c & 1) EndBlock(player->instance);
    } else if (c < 0xF0) {
      PlayerByte(player, static_cast<uint8_t>(0xB0 | channel));
      PlayerByte(player, 64);
      PlayerByte(player, (c & 4) ? 127 : 0);
    } else {
      for (uint32_t n = 0; n < (c & 15) * 64u; n++) PlayerByte(player, next);
      i++;
    }
  }
  PlayerFlush(player);
  // Two end bytes complete whatever waits: a channel or system message takes
  // them as data, a system-exclusive message ends, a skipped one stops.
  PlayerByte(player, 0xF7);
  PlayerByte(player, 0xF7);
  PlayerFlush(player);
  Check(player->queue->count == 0);
  for (uint32_t channel = 0; channel < 16; channel++) {
    for (uint32_t key = 0; key < 128; key++) {
      PlayerByte(player, static_cast<uint8_t>(0x80 | channel));
      PlayerByte(player, static_cast<uint8_t>(key));
      PlayerByte(player, 0);
    }
    PlayerByte(player, static_cast<uint8_t>(0xB0 | channel));
    PlayerByte(player, 64);
    PlayerByte(player, 0);
  }
  PlayerFlush(player);
  Check(player->queue->count == 0);
  for (uint64_t n = 0; n < player->instance->noteCount; n++) Check(player->instance->notes[n]->released);
  EndBlock(player->instance);
  Check(player->instance->noteCount == 0);
  InstanceEngineDestroy(player->instance);
  free(player->instance);
  free(player->queue);
  free(player);
  return 0;
}
