// The standalone's MIDI byte queue: appending a packet's bytes and taking the
// complete messages off the front, with no running status.
#include "hosts/standalone/midi_bytes.h"

#include <string.h>

namespace {

// Handles every complete message from the front and keeps the rest (moved to
// the front once, so a long packet of short messages costs one pass).
void MidiByteQueueTake(MidiByteQueue *queue, MidiMessageHandler handler, void *user) {
  const uint8_t *bytes = queue->bytes;
  uint32_t count = queue->count, front = 0;
  while (front < count) {
    uint32_t b = bytes[front], left = count - front;
    if (queue->skipping) {
      // Data and real-time bytes of a dropped message are skipped; its 0xF7
      // ends the skip and goes with it, any other status byte ends it and is handled.
      if (b < 0x80 || b >= 0xF7) {
        if (b == 0xF7) queue->skipping = false;
        front++;
        continue;
      }
      queue->skipping = false;
    }
    if (b < 0xF0) {
      uint32_t kind = b & 0xF0, size = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
      if (left < size) break;
      handler(user, b, bytes[front + 1], size == 3 ? bytes[front + 2] : 0);
      front += size;
    } else if (b == 0xF0) {
      // The message runs up to its 0xF7, which is taken on the next round.
      uint32_t end = left > MIDI_SYSEX_LIMIT ? front + MIDI_SYSEX_LIMIT + 1 : count;
      uint32_t at = front + (queue->scanned > 1 ? queue->scanned : 1);
      while (at < end && bytes[at] != 0xF7) at++;
      if (at < end) {
        queue->scanned = 0;
        front = at;
      } else if (left > MIDI_SYSEX_LIMIT) {
        queue->scanned = 0;
        queue->skipping = true;
        front += MIDI_SYSEX_LIMIT + 1;
      } else {
        queue->scanned = at - front;
        break;
      }
    } else if (b == 0xF1 || b == 0xF3) {
      if (left < 2) break;
      front += 2;
    } else if (b == 0xF2) {
      if (left < 3) break;
      front += 3;
    } else {
      front++;
    }
  }
  if (front > 0) memmove(queue->bytes, queue->bytes + front, count - front);
  queue->count = count - front;
}

}  // namespace

void MidiByteQueueReceive(MidiByteQueue *queue, const uint8_t *bytes, uint64_t count, MidiMessageHandler handler,
                          void *user) {
  // After each take at most MIDI_SYSEX_LIMIT bytes wait, so there is always room.
  while (count > 0) {
    uint64_t room = MIDI_BYTE_QUEUE_CAPACITY - queue->count;
    uint64_t piece = count < room ? count : room;
    memcpy(queue->bytes + queue->count, bytes, piece);
    queue->count += static_cast<uint32_t>(piece);
    bytes += piece;
    count -= piece;
    MidiByteQueueTake(queue, handler, user);
  }
}
