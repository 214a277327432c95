// The standalone's MIDI byte queue: bytes received from the MIDI input wait
// here until they form whole messages, which are taken off the front in order.
#pragma once
#include <stdint.h>

// A system-exclusive message still open after this many bytes (its 0xF0
// included) is dropped, and its remaining data bytes are skipped up to the
// next status byte, so an unterminated message cannot hold the queue.
constexpr uint32_t MIDI_SYSEX_LIMIT = 65536;
// The queue never holds more bytes than this.
constexpr uint32_t MIDI_BYTE_QUEUE_CAPACITY = MIDI_SYSEX_LIMIT + 1;

// Receives each complete channel message (data 2 is 0 for two-byte messages).
// A data byte at the front is handed on as the status of a three-byte group;
// the note handling ignores it, as there is no running status.
typedef void (*MidiMessageHandler)(void *user, uint32_t status, uint32_t data1, uint32_t data2);

// Zero-initialised it is empty.
struct MidiByteQueue {
  uint32_t count;    // bytes waiting, from bytes[0]
  uint32_t scanned;  // bytes of the waiting system-exclusive message already searched for its 0xF7
  bool skipping;     // data bytes of a dropped system-exclusive message are being skipped
  uint8_t bytes[MIDI_BYTE_QUEUE_CAPACITY];
};

// Appends the bytes of one packet and hands every message that is complete
// to handler, in order; an incomplete message at the end waits for the next
// packet. Long packets are taken in pieces, so the queue stays bounded.
void MidiByteQueueReceive(MidiByteQueue *queue, const uint8_t *bytes, uint64_t count, MidiMessageHandler handler,
                          void *user);
