// Standard MIDI files built byte by byte: formats 0 and 1, running status,
// tempo maps, skipped events, and malformed or truncated files refused safely.
#include "tools/render/midi_file.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <memory>

namespace {

// Numbers in MIDI files are big-endian: 100 becomes 00 00 00 64. Each cast keeps just the low byte
// of the shifted value.
std::string Big32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

// The id needs at least four characters. The length counts the body alone, so a chunk takes eight
// bytes more than its body.
std::string Chunk(const char *id, const std::string &body) { return std::string(id, 4) + Big32(body.size()) + body; }

// The result is 14 bytes: eight of chunk header and six of body. The first track chunk thus starts
// at byte 14 and its data at byte 22, the offsets that the refusal messages quote.
std::string Header(int format, int tracks, int division) {
  std::string body = {static_cast<char>(format >> 8), static_cast<char>(format),        static_cast<char>(tracks >> 8),
                      static_cast<char>(tracks),      static_cast<char>(division >> 8), static_cast<char>(division)};
  return Chunk("MThd", body);
}

// A variable-length quantity: seven bits a byte, highest first, with the top bit set on all but
// the last byte. It is built from the end: 480 gives 0x60, then 480 >> 7 = 3 puts 0x83 in front,
// so 83 60. Zero still gives one byte.
std::string Quantity(uint32_t value) {
  std::string bytes(1, static_cast<char>(value & 0x7F));
  while (value >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return bytes;
}

// A track body: delta times and raw event bytes.
struct Track {
  std::string bytes;
  // The bytes go in unchecked, so a test can leave out the status byte for running status or write
  // a broken message. Returning the track lets calls be chained.
  Track &Event(uint32_t delta, std::initializer_list<int> data) {
    bytes += Quantity(delta);
    for (int byte : data) bytes += static_cast<char>(byte);
    return *this;
  }
  // The tempo is microseconds per beat in three bytes, so it must not exceed 0xFFFFFF. For
  // example, 400000 is 0x061A80 and is written as 06 1A 80.
  Track &Tempo(uint32_t delta, uint32_t microseconds) {
    return Event(delta, {0xFF, 0x51, 3, static_cast<int>(microseconds >> 16),
                         static_cast<int>((microseconds >> 8) & 0xFF), static_cast<int>(microseconds & 0xFF)});
  }
  // The end marker is a call of its own, so that tests can leave it out or add events behind it.
  Track &End(uint32_t delta = 0) { return Event(delta, {0xFF, 0x2F, 0}); }
  // The leading colons are needed because this member hides the free function of the same name.
  std::string Chunk() const { return ::Chunk("MTrk", bytes); }
};

// Reads from an allocation of exactly the file's size, so the sanitizer
// catches any read past its end.
bool Read(const std::string &file, MidiSong *song, std::string *error, double rate = 48000) {
  // An empty file still gets one byte to point at, while the size passed on stays 0.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[file.size() ? file.size() : 1]);
  if (!file.empty()) memcpy(bytes.get(), file.data(), file.size());
  return MidiFileRead(bytes.get(), file.size(), rate, song, error);
}

struct Expected {
  uint64_t frame;
  uint8_t status, data1, data2;
};

void ExpectEvents(const MidiSong &song, std::initializer_list<Expected> expected) {
  // This must stop the helper on a mismatch, because the loop indexes song.events by the expected
  // count. ASSERT leaves only this function, so the calling test goes on.
  ASSERT_EQ(song.events.size(), expected.size());
  size_t i = 0;
  for (const Expected &e : expected) {
    EXPECT_EQ(song.events[i].frame, e.frame) << i;
    EXPECT_EQ(song.events[i].status, e.status) << i;
    EXPECT_EQ(song.events[i].data1, e.data1) << i;
    EXPECT_EQ(song.events[i].data2, e.data2) << i;
    i++;
  }
}

// A format 1 file using most of what the reader knows: a tempo track, two
// note tracks, running status, system exclusive, text and an unknown chunk.
std::string RichFile() {
  Track tempo, first, second;
  // Ticks 0 to 960 run at 400000 microseconds a beat, and later ones at 600000.
  tempo.Tempo(0, 400000).Event(0, {0xFF, 0x03, 4, 'n', 'a', 'm', 'e'}).Tempo(960, 600000).End();
  // Deltas add up to absolute ticks: note 60 at 0, note 62 at 240, then note 60 ends and the
  // controller follows at 480, and note 62 ends at 960. The events at 240 and 480 that start with
  // a note number rely on the 0x90 before them.
  first.Event(0, {0xF0, 3, 0x43, 0x10, 0xF7})
      .Event(0, {0x90, 60, 100})
      .Event(240, {62, 90})
      .Event(240, {60, 0})
      .Event(0, {0xB0, 1, 64})
      .Event(480, {0x80, 62, 0})
      .End();
  // Its first two events fall on tick 480, the same as two of the first track, which puts the
  // merge order to the test. The last note ends at tick 1440.
  second.Event(480, {0x91, 48, 70}).Event(0, {0xE1, 0, 0x40}).Event(960, {0x81, 48, 0}).End(10);
  // The unknown chunk stands between two tracks and is not counted in the header's 3.
  return Header(1, 3, 480) + tempo.Chunk() + Chunk("XFIH", "skipped") + first.Chunk() + second.Chunk();
}

}  // namespace

TEST(MidiFile, FormatZeroAtTheDefaultTempo) {
  Track track;
  track.Event(0, {0x90, 60, 100}).Event(480, {0x80, 60, 64}).End();
  MidiSong song;
  std::string error;
  ASSERT_TRUE(Read(Header(0, 1, 480) + track.Chunk(), &song, &error)) << error;
  EXPECT_EQ(song.format, 0);
  EXPECT_EQ(song.trackCount, 1);
  EXPECT_EQ(song.division, 480);
  // With no tempo event in the file, the reader reports the default in beats per minute.
  EXPECT_EQ(song.initialTempo, 120);
  ExpectEvents(song, {{0, 0x90, 60, 100}, {24000, 0x80, 60, 64}});  // one beat is half a second
}

TEST(MidiFile, RunningStatusCarriesAcrossEventsAndMetaEvents) {
  Track track;
  track.Event(0, {0x92, 60, 100})
      .Event(240, {64, 80})                 // running status
      .Event(0, {0xFF, 0x01, 2, 'h', 'i'})  // a text event in between
      .Event(240, {60, 0})                  // still running: a note-on of velocity 0
      .Event(0, {0xD2, 0x30})               // one data byte
      .Event(0, {0x31})                     // running pressure
      .End();
  MidiSong song;
  std::string error;
  ASSERT_TRUE(Read(Header(0, 1, 480) + track.Chunk(), &song, &error)) << error;
  // At 480 ticks a beat and the default tempo, 240 ticks are a quarter second, or 12000 frames.
  // The 0xD2 message replaces 0x92 as the running status, and its absent second data byte is
  // reported as 0.
  ExpectEvents(song, {{0, 0x92, 60, 100},
                      {12000, 0x92, 64, 80},
                      {24000, 0x92, 60, 0},
                      {24000, 0xD2, 0x30, 0},
                      {24000, 0xD2, 0x31, 0}});
}

TEST(MidiFile, TempoChangesMoveLaterEventsOnly) {
  Track track;
  track
      .Tempo(0, 1000000)            // 60 beats per minute
      .Event(480, {0x90, 60, 100})  // 1 s
      .Tempo(0, 250000)             // 240 beats per minute from here
      .Event(480, {0x80, 60, 0})    // + 0.25 s
      .Event(960, {0x90, 62, 1})    // + 0.5 s
      .End();
  MidiSong song;
  std::string error;
  ASSERT_TRUE(Read(Header(0, 1, 480) + track.Chunk(), &song, &error, 44100)) << error;
  // The initial tempo stays that of the first tempo event, whatever follows.
  EXPECT_EQ(song.initialTempo, 60);
  // At 44100 frames a second, the first beat takes 44100 frames, the next at the faster tempo
  // 11025, and the last two 22050, which add up to 55125 and 77175.
  ExpectEvents(song, {{44100, 0x90, 60, 100}, {55125, 0x80, 60, 0}, {77175, 0x90, 62, 1}});
}

TEST(MidiFile, FormatOneMergesTracksByTimeAndTheTempoTrackTimesThemAll) {
  MidiSong song;
  std::string error;
  ASSERT_TRUE(Read(RichFile(), &song, &error)) << error;
  EXPECT_EQ(song.format, 1);
  EXPECT_EQ(song.trackCount, 3);
  // A minute is 60000000 microseconds, and 60000000 / 400000 = 150. For the last event at tick
  // 1440, two beats of 0.4 s and one of 0.6 s make 1.4 s, or 67200 frames.
  EXPECT_DOUBLE_EQ(song.initialTempo, 150);
  // 0.4 s a beat until tick 960, then 0.6 s; 480 ticks a beat; at one tick
  // the earlier track comes first. The program change is skipped.
  ExpectEvents(song, {{0, 0x90, 60, 100},
                      {9600, 0x90, 62, 90},
                      {19200, 0x90, 60, 0},
                      {19200, 0xB0, 1, 64},
                      {19200, 0x91, 48, 70},
                      {19200, 0xE1, 0, 0x40},
                      {38400, 0x80, 62, 0},
                      {67200, 0x81, 48, 0}});
}

TEST(MidiFile, ChannelMessagesPassAndProgramChangesSysExAndMetaAreSkipped) {
  Track track;
  track.Event(0, {0xA0, 60, 0x20})
      .Event(0, {0xC5, 7})
      .Event(0, {0xF0, 3, 1, 2, 0xF7})
      .Event(0, {0xF7, 2, 0xAA, 0xBB})  // an escape: its bytes may have the top bit set
      .Event(0, {0xFF, 0x7F, 0})        // a sequencer's own meta event, of length 0
      .Event(0, {0xBF, 123, 0})
      .Event(0, {0xEF, 0x7F, 0x7F})
      .End()
      .Event(0, {0x90, 1, 2});  // after the end of the track: ignored
  MidiSong song;
  std::string error;
  // The header announces one track, so the text after that track does not make the read fail.
  ASSERT_TRUE(Read(Header(0, 1, 96) + track.Chunk() + "trailing bytes", &song, &error)) << error;
  // Only the key pressure, controller and pitch bend messages are left of all that the track
  // holds.
  ExpectEvents(song, {{0, 0xA0, 60, 0x20}, {0, 0xBF, 123, 0}, {0, 0xEF, 0x7F, 0x7F}});
}

TEST(MidiFile, LongHeadersEmptyTracksAndMissingEndsAreAccepted) {
  // The explicit length is needed because the zero bytes would otherwise end the string. The
  // fields are format 1, two tracks and 0x60 = 96 ticks a beat.
  std::string header = Chunk("MThd", std::string("\x00\x01\x00\x02\x00\x60\x12\x34", 8));  // two extra bytes
  Track noEnd;
  noEnd.Event(0x0FFFFFFF, {0x90, 60, 100});  // the longest delta time, and no end of track
  MidiSong song;
  std::string error;
  ASSERT_TRUE(Read(header + Track{}.Chunk() + noEnd.Chunk(), &song, &error, 8000)) << error;
  ASSERT_EQ(song.events.size(), 1u);
  // This is frame 11184810625, which does not fit in 32 bits, so a narrower sum anywhere on the
  // way would show here.
  EXPECT_EQ(song.events[0].frame, static_cast<uint64_t>(llround(0x0FFFFFFF / 96.0 * 0.5 * 8000)));
}

TEST(MidiFile, MalformedAndUnsupportedFilesAreRefusedWithTheirFault) {
  // A valid track with nothing but its end marker, 12 bytes as a chunk. Added behind a bad header,
  // it leaves the header as the only fault.
  std::string end = Track{}.End().Chunk();
  struct Case {
    const char *name;
    std::string file;
    // The expected start of the error. Quoted offsets count from the start of the file: in "status
    // as data" the delta is byte 22, the status 23, the note 24 and the bad byte 25. A second
    // track after the empty one has its data at 14 + 12 + 8 = 34.
    const char *message;
  } cases[] = {
      {"empty", "", "not a standard MIDI file (no MThd header)"},
      {"other file", "RIFF....WAVEfmt ", "not a standard MIDI file (no MThd header)"},
      {"short header", std::string("MThd\0\0\0\6\0\0", 10), "the file of 10 bytes is too short"},
      {"header of 5 bytes", Chunk("MThd", std::string(5, '\0')) + std::string(8, '\0'), "a header chunk of 5 bytes"},
      {"header past the end", "MThd" + Big32(100) + std::string(6, '\0'), "the header chunk of 100 bytes runs past"},
      {"format 2", Header(2, 1, 96) + end, "format 2 files are not supported"},
      {"SMPTE", Header(0, 1, 0xE728) + end, "SMPTE time division is not supported"},
      {"division 0", Header(0, 1, 0) + end, "a division of 0 ticks"},
      {"no tracks", Header(1, 0, 96), "the file announces no tracks"},
      {"format 0 with two", Header(0, 2, 96) + end + end, "a format 0 file announces 2 tracks"},
      {"missing track", Header(1, 2, 96) + end, "the file ends after 1 of the 2 tracks"},
      {"cut chunk header", Header(0, 1, 96) + "MTr", "the chunk header at byte 14 is cut off"},
      {"chunk past the end", Header(0, 1, 96) + "MTrk" + Big32(50) + "abc",
       "the chunk at byte 14 announces 50 bytes but 3 remain"},
      {"long delta", Header(0, 1, 96) + Chunk("MTrk", "\x81\x82\x83\x84\x05"),
       "track 1: a delta time is longer than four bytes at byte 22"},
      {"cut delta", Header(0, 1, 96) + Chunk("MTrk", "\x81"),
       "track 1: a delta time runs past the end of the track at byte 22"},
      {"delta then nothing", Header(0, 1, 96) + Chunk("MTrk", std::string(1, '\0')),
       "track 1: the track ends after a delta time at byte 23"},
      {"no status", Header(0, 1, 96) + Chunk("MTrk", std::string("\x00\x3C\x40", 3)),
       "track 1: data byte 0x3C without a running status at byte 23"},
      {"cut message", Header(0, 1, 96) + Track{}.Event(0, {0x90, 60}).Chunk(),
       "track 1: a 0x90 message runs past the end of the track"},
      {"status as data", Header(0, 1, 96) + Track{}.Event(0, {0x90, 60, 0x90}).Chunk(),
       "track 1: data byte 0x90 of a 0x90 message has its top bit set at byte 25"},
      {"system common", Header(0, 1, 96) + Track{}.Event(0, {0xF3, 1}).Chunk(),
       "track 1: status 0xF3, which has no place in a file"},
      {"meta without type", Header(0, 1, 96) + Track{}.Event(0, {0xFF}).Chunk(),
       "track 1: a meta event without its type"},
      {"meta past the end", Header(0, 1, 96) + Track{}.Event(0, {0xFF, 0x01, 9, 'a'}).Chunk(),
       "track 1: a meta event of 9 bytes runs past the end"},
      {"meta length cut", Header(0, 1, 96) + Track{}.Event(0, {0xFF, 0x01, 0x81}).Chunk(),
       "track 1: the length of a meta event runs past"},
      {"sysex past the end", Header(0, 1, 96) + Track{}.Event(0, {0xF0, 0x7F}).Chunk(),
       "track 1: a system exclusive event of 127 bytes runs past"},
      {"short tempo", Header(0, 1, 96) + Track{}.Event(0, {0xFF, 0x51, 2, 1, 2}).Chunk(),
       "track 1: a tempo event of 2 bytes (not 3)"},
      {"zero tempo", Header(0, 1, 96) + Track{}.Tempo(0, 0).Chunk(), "track 1: a tempo of 0 microseconds"},
      {"fault in track 2", Header(1, 2, 96) + end + Chunk("MTrk", "\x81"),
       "track 2: a delta time runs past the end of the track at byte 34"},
  };
  for (const Case &c : cases) {
    MidiSong song;
    // An event is put in beforehand, so finding the song empty afterwards proves that a refused
    // read clears it.
    song.events.push_back(OfflineEvent{});
    std::string error;
    EXPECT_FALSE(Read(c.file, &song, &error)) << c.name;
    // Only the first characters are compared, so the reader may add detail after them.
    EXPECT_EQ(error.compare(0, strlen(c.message), c.message), 0) << c.name << " gave: " << error;
    EXPECT_TRUE(song.events.empty()) << c.name;
  }
}

TEST(MidiFile, SongsBeyondTheFrameLimitAreRefused) {
  Track track;
  // The slowest tempo and longest delta times, many times over.
  track.Tempo(0, 0xFFFFFF);
  // With one tick a beat and about 16.8 s a beat, each event lies some 4.5 billion seconds after
  // the last. At 192000 Hz, 40 of them reach about 3.5e16 frames, which still fits in 64 bits, so
  // a limit has to refuse them and not a wrapped number.
  for (int i = 0; i < 40; i++) track.Event(0x0FFFFFFF, {0x90, 60, 100});
  MidiSong song;
  std::string error;
  EXPECT_FALSE(Read(Header(0, 1, 1) + track.Chunk(), &song, &error, 192000));
  EXPECT_EQ(error.compare(0, 21, "the song is too long:"), 0) << error;
}

TEST(MidiFile, EveryTruncationFailsCleanly) {
  std::string file = RichFile();
  // The full file is left out, as it is valid. A cut inside a chunk contradicts the chunk's
  // announced length, and a cut between chunks leaves fewer than the three announced tracks.
  for (size_t size = 0; size < file.size(); size++) {
    MidiSong song;
    std::string error;
    EXPECT_FALSE(Read(file.substr(0, size), &song, &error)) << size;
    EXPECT_FALSE(error.empty()) << size;
  }
}

TEST(MidiFile, GarbageAndMutationsNeverCrash) {
  std::string file = RichFile();
  // A fixed seed gives the same inputs on every run, so a failing round can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after very short periods, so they are dropped before
    // the callers take remainders.
    return seed >> 8;
  };
  // Rounds take turns by their remainder: 0 makes random track bytes, 1 overwrites one to four
  // bytes of the rich file, and 2 does the same and then cuts it.
  for (int round = 0; round < 3000; round++) {
    std::string bytes;
    if (round % 3 == 0) {
      // A valid header over random track bytes.
      std::string body(next() % 64, '\0');
      for (char &c : body) c = static_cast<char>(next());
      bytes = Header(0, 1, 96) + Chunk("MTrk", body);
    } else {
      bytes = file;
      int flips = 1 + next() % 4;
      for (int i = 0; i < flips; i++) bytes[next() % bytes.size()] = static_cast<char>(next());
      // The remainder is below the current size, so this always shortens the file, possibly to
      // nothing.
      if (round % 3 == 2) bytes.resize(next() % bytes.size());
    }
    MidiSong song;
    std::string error;
    // Either outcome is allowed for damaged input, but an accepted song must have its events in
    // frame order and a refused one must say why.
    if (Read(bytes, &song, &error)) {
      for (size_t i = 1; i < song.events.size(); i++)
        ASSERT_LE(song.events[i - 1].frame, song.events[i].frame) << round;
    } else {
      EXPECT_FALSE(error.empty()) << round;
    }
  }
}
