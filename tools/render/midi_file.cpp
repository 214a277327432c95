// Standard MIDI file reading: the header and track chunks with every length
// checked against the bytes, running status, and the tempo map turned into frames.
#include "tools/render/midi_file.h"
#include "tools/render/messages.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace {

constexpr uint32_t MIDI_DEFAULT_TEMPO = 500000;  // microseconds per quarter note: 120 beats per minute

// A channel message with its tick counted from the start of the track. data2 is 0 for messages
// with a single data byte.
struct MidiTimedEvent {
  uint64_t tick;
  uint8_t status, data1, data2;
};

// Changes from all tracks are collected into one list, since a tempo event in any track governs
// the whole song.
struct MidiTempoChange {
  uint64_t tick;
  uint32_t microseconds;  // per quarter note
};

// at never exceeds size, so size - at is the number of bytes left and cannot wrap. The length
// checks depend on this.
struct MidiReader {
  const uint8_t *bytes;
  size_t size;     // of the track
  size_t at;       // offset in the track
  size_t base;     // offset of the track's first byte in the file, for messages
  uint32_t track;  // 1-based, for messages
  std::string *error;
};

// The offset is relative to the track; adding base makes the message name a position in the whole
// file.
bool MidiReaderFail(MidiReader *reader, size_t offset, const char *what) {
  return RenderFail(reader->error, RenderFormat("track %u: %s at byte %zu", reader->track, what, reader->base + offset));
}

// The bytes are widened before shifting because a first byte of 0x80 or more, shifted by 24 as a
// signed int, would not fit.
uint32_t MidiBig32(const uint8_t *bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

uint16_t MidiBig16(const uint8_t *bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

// A variable-length quantity of at most four bytes.
bool MidiReadQuantity(MidiReader *reader, const char *what, uint32_t *value) {
  // Kept so that a message points at the first byte of the quantity, not at the byte where reading
  // stopped.
  size_t start = reader->at;
  uint32_t result = 0;
  for (int i = 0; i < 4; i++) {
    if (reader->at >= reader->size)
      return MidiReaderFail(reader, start, RenderFormat("%s runs past the end of the track", what).c_str());
    uint8_t byte = reader->bytes[reader->at++];
    // Each byte adds seven bits, and a clear top bit marks the last one: 0x81 0x48 gives 1 * 128 +
    // 72 = 200. Four bytes hold 28 bits, so the result cannot overflow.
    result = result << 7 | (byte & 0x7F);
    if (!(byte & 0x80)) {
      *value = result;
      return true;
    }
  }
  return MidiReaderFail(reader, start, RenderFormat("%s is longer than four bytes", what).c_str());
}

// Skips the length-prefixed body of a meta or system exclusive event; the
// body is returned for tempo events.
bool MidiReadBody(MidiReader *reader, const char *what, const uint8_t **body, uint32_t *length) {
  if (!MidiReadQuantity(reader, RenderFormat("the length of a %s", what).c_str(), length)) return false;
  // Compared with the bytes left instead of adding the length to the offset, so a huge length
  // cannot wrap round and pass.
  if (*length > reader->size - reader->at)
    return MidiReaderFail(reader, reader->at,
                          RenderFormat("a %s of %u bytes runs past the end of the track", what, *length).c_str());
  *body = reader->bytes + reader->at;
  reader->at += *length;
  return true;
}

// Appends channel messages and tempo changes with absolute ticks. Reading ends at the end-of-track
// event or, without one, when the bytes run out between events; both count as success.
bool MidiReadTrack(MidiReader *reader, std::vector<MidiTimedEvent> *events, std::vector<MidiTempoChange> *tempos) {
  // 0 means that no channel message has been seen yet. Meta and system exclusive events leave this
  // value alone, so a data byte after them still continues the earlier channel status.
  uint8_t running = 0;
  uint64_t tick = 0;
  while (reader->at < reader->size) {
    uint32_t delta;
    if (!MidiReadQuantity(reader, "a delta time", &delta)) return false;
    tick += delta;
    size_t eventStart = reader->at;
    if (reader->at >= reader->size) return MidiReaderFail(reader, eventStart, "the track ends after a delta time");
    // Only looked at here. It is consumed if it is a status byte; otherwise it is the first data
    // byte and must stay for the loop below.
    uint8_t status = reader->bytes[reader->at];
    if (status & 0x80) {
      reader->at++;
    } else if (running) {
      status = running;
    } else {
      return MidiReaderFail(reader, eventStart,
                            RenderFormat("data byte 0x%02X without a running status", status).c_str());
    }

    if (status == 0xFF) {
      if (reader->at >= reader->size) return MidiReaderFail(reader, eventStart, "a meta event without its type");
      uint8_t type = reader->bytes[reader->at++];
      const uint8_t *body;
      uint32_t length;
      if (!MidiReadBody(reader, "meta event", &body, &length)) return false;
      if (type == 0x2F) return true;  // end of track: anything after it is ignored
      if (type == 0x51) {
        if (length != 3)
          return MidiReaderFail(reader, eventStart, RenderFormat("a tempo event of %u bytes (not 3)", length).c_str());
        // The three bytes are big-endian: 0x07 0xA1 0x20 is 500000 microseconds, or 120 beats per
        // minute.
        uint32_t microseconds = static_cast<uint32_t>(body[0]) << 16 | static_cast<uint32_t>(body[1]) << 8 | body[2];
        // Refused because MidiFileRead divides by the tempo to get beats per minute.
        if (microseconds == 0) return MidiReaderFail(reader, eventStart, "a tempo of 0 microseconds per quarter note");
        tempos->push_back(MidiTempoChange{tick, microseconds});
      }
      continue;
    }
    // Both forms carry a length and a body, so one skip serves them.
    if (status == 0xF0 || status == 0xF7) {
      const uint8_t *body;
      uint32_t length;
      if (!MidiReadBody(reader, "system exclusive event", &body, &length)) return false;
      continue;
    }
    if (status > 0xF0)
      return MidiReaderFail(reader, eventStart,
                            RenderFormat("status 0x%02X, which has no place in a file", status).c_str());

    running = status;
    uint8_t kind = status & 0xF0;
    // Program change and channel pressure have one data byte, the other channel messages two. A
    // wrong count would misread everything after it in the track.
    int dataCount = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    uint8_t data[2] = {0, 0};
    for (int i = 0; i < dataCount; i++) {
      if (reader->at >= reader->size)
        return MidiReaderFail(reader, eventStart,
                              RenderFormat("a 0x%02X message runs past the end of the track", status).c_str());
      data[i] = reader->bytes[reader->at];
      if (data[i] & 0x80)
        return MidiReaderFail(
            reader, reader->at,
            RenderFormat("data byte 0x%02X of a 0x%02X message has its top bit set", data[i], status).c_str());
      reader->at++;
    }
    // Program changes are parsed like the rest, so the offset, tick and running status stay right,
    // and are dropped only here.
    if (kind != 0xC0) events->push_back(MidiTimedEvent{tick, status, data[0], data[1]});
  }
  return true;
}

// Ticks to frames through the tempo map (sorted by tick; at one tick the last
// change wins, as it is the one in effect from there on).
bool MidiTimeEvents(const std::vector<MidiTimedEvent> &timed, const std::vector<MidiTempoChange> &tempos,
                    uint16_t division, double sampleRate, std::vector<OfflineEvent> *events, std::string *error) {
  // A segment is a stretch of constant tempo, kept as its first tick and the time in seconds at
  // that tick. With 480 ticks per quarter, 500000 microseconds up to tick 960 and 1000000 after
  // it, tick 960 lies at 1.0 s and tick 1440 at 2.0 s. Both lists must be sorted, as each is
  // walked once.
  uint64_t segmentTick = 0;
  double segmentSeconds = 0;
  uint32_t tempo = MIDI_DEFAULT_TEMPO;
  size_t next = 0;
  events->reserve(timed.size());
  for (const MidiTimedEvent &event : timed) {
    while (next < tempos.size() && tempos[next].tick <= event.tick) {
      segmentSeconds += static_cast<double>(tempos[next].tick - segmentTick) * tempo / (division * 1e6);
      segmentTick = tempos[next].tick;
      tempo = tempos[next].microseconds;
      next++;
    }
    double seconds = segmentSeconds + static_cast<double>(event.tick - segmentTick) * tempo / (division * 1e6);
    // Rounds to the nearest frame. Times never decrease along the sorted events, so the frames
    // come out in order too.
    double frame = floor(seconds * sampleRate + 0.5);
    // Tested before the conversion below, while the value is still a double and cannot overflow an
    // integer.
    if (!(frame < MIDI_FRAME_MAXIMUM))
      return RenderFail(error, RenderFormat("the song is too long: an event lies %.0f seconds in", seconds));
    events->push_back(OfflineEvent{static_cast<uint64_t>(frame), event.status, event.data1, event.data2});
  }
  return true;
}

}  // namespace

// Walks the chunks, gathers events from all tracks, sorts them by tick and then times them. The
// song is cleared first and filled in only at the end, so it is empty after any failure.
bool MidiFileRead(const uint8_t *bytes, size_t size, double sampleRate, MidiSong *song, std::string *error) {
  *song = MidiSong{};
  if (size < 4 || memcmp(bytes, "MThd", 4) != 0) return RenderFail(error, "not a standard MIDI file (no MThd header)");
  // 14 bytes are the 8-byte chunk header and the 6 bytes of fields read below.
  if (size < 14) return RenderFail(error, RenderFormat("the file of %zu bytes is too short for a MIDI file header", size));
  uint32_t headerLength = MidiBig32(bytes + 4);
  if (headerLength < 6) return RenderFail(error, RenderFormat("a header chunk of %u bytes (at least 6)", headerLength));
  if (headerLength > size - 8)
    return RenderFail(error, RenderFormat("the header chunk of %u bytes runs past the end of the file", headerLength));
  uint16_t format = MidiBig16(bytes + 8), trackCount = MidiBig16(bytes + 10), division = MidiBig16(bytes + 12);
  if (format > 1) return RenderFail(error, RenderFormat("format %u files are not supported (only 0 and 1)", format));
  // The top bit selects the SMPTE form, in which the other bits are not ticks per quarter note.
  if (division & 0x8000) return RenderFail(error, "SMPTE time division is not supported (only ticks per quarter note)");
  if (division == 0) return RenderFail(error, "a division of 0 ticks per quarter note");
  if (trackCount == 0) return RenderFail(error, "the file announces no tracks");
  if (format == 0 && trackCount != 1)
    return RenderFail(error, RenderFormat("a format 0 file announces %u tracks (it must hold one)", trackCount));

  std::vector<MidiTimedEvent> timed;
  std::vector<MidiTempoChange> tempos;
  // Uses the announced length, so a header longer than 6 bytes is accepted and its extra bytes are
  // skipped.
  size_t at = 8 + static_cast<size_t>(headerLength);
  uint32_t found = 0;
  // Only MTrk chunks count towards the total. Reading stops after the last announced track, and
  // any bytes behind it are ignored.
  while (found < trackCount) {
    if (at == size)
      return RenderFail(error, RenderFormat("the file ends after %u of the %u tracks it announces", found, trackCount));
    if (size - at < 8) return RenderFail(error, RenderFormat("the chunk header at byte %zu is cut off", at));
    uint32_t length = MidiBig32(bytes + at + 4);
    // Together with the check above, this keeps at from passing size when it is advanced, so the
    // subtractions cannot wrap.
    if (length > size - at - 8)
      return RenderFail(error,
                      RenderFormat("the chunk at byte %zu announces %u bytes but %zu remain", at, length, size - at - 8));
    if (memcmp(bytes + at, "MTrk", 4) == 0) {
      found++;
      MidiReader reader{bytes + at + 8, length, 0, at + 8, found, error};
      std::vector<MidiTimedEvent> trackEvents;
      if (!MidiReadTrack(&reader, &trackEvents, &tempos)) return false;
      // Tracks are appended in file order; the stable sort below keeps that
      // order among events of one tick.
      timed.insert(timed.end(), trackEvents.begin(), trackEvents.end());
    }
    at += 8 + static_cast<size_t>(length);
  }

  auto byTick = [](const auto &a, const auto &b) { return a.tick < b.tick; };
  std::stable_sort(timed.begin(), timed.end(), byTick);
  // Stability matters here as well: of two changes at one tick, the one from the later track comes
  // last and takes effect.
  std::stable_sort(tempos.begin(), tempos.end(), byTick);
  if (!MidiTimeEvents(timed, tempos, division, sampleRate, &song->events, error)) {
    *song = MidiSong{};
    return false;
  }
  // The last change at tick 0 wins, matching the tempo MidiTimeEvents uses from there.
  uint32_t initial = MIDI_DEFAULT_TEMPO;
  for (const MidiTempoChange &change : tempos)
    if (change.tick == 0) initial = change.microseconds;
  song->initialTempo = 60e6 / initial;
  song->format = format;
  song->trackCount = trackCount;
  song->division = division;
  return true;
}
