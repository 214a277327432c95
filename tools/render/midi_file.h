// Standard MIDI files for the offline renderer: formats 0 and 1 with a
// ticks-per-quarter division, read into frame-ordered channel messages.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "tools/render/offline_host.h"

// Events later than this are refused, so frame arithmetic cannot overflow.
constexpr double MIDI_FRAME_MAXIMUM = 1099511627776.0;  // 2^40

struct MidiSong {
  std::vector<OfflineEvent> events;  // frame order; at one tick, tracks in file order
  double initialTempo;               // beats per minute in effect at tick 0, 120 when the file sets none
  uint16_t format;                   // 0 or 1
  uint16_t trackCount;
  uint16_t division;  // ticks per quarter note
};

// Reads a whole file at the given sample rate. Note-offs, note-ons, key and
// channel pressure, controllers and pitch bend become events; program changes,
// system exclusive and meta events are skipped, except that tempo events of any
// track set the timing. Chunks of other kinds are skipped. False with a message
// naming the track and byte offset for a malformed or unsupported file.
bool MidiFileRead(const uint8_t *bytes, size_t size, double sampleRate, MidiSong *song, std::string *error);
