// SFZ import through a real library folder in a temporary HOME: SFZ text as
// people write it, the stored zone records and blocks, every failure, the tool.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <unistd.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/hash.h"
#include "content/bank_reader.h"
#include "content/sample_import.h"
#include "content/sample_index.h"
#include "content/sfz_import.h"
#include "content/wav.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/content/wav_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

using wav_fixture::Ramp;
using wav_fixture::Wav;

namespace {

// One region as stored: its zone record's fields and its block's header.
struct StoredZone {
  // Pitches are in cents with key 60 at 0, so key 36 is -2400. Velocities are fractions of 127.
  // Both upper bounds lie one step past the last key or velocity, so neighbouring zones meet
  // without a gap.
  float minimumPitch, maximumPitch, minimumVelocity, maximumVelocity, rootPitch;
  // 1 when the region has pitch_keytrack=0, otherwise 0.
  int32_t keyTrackOff;
  int32_t sampleRate, loopStart, frames;
  uint8_t channels;
  // Interleaved: frames times channels values.
  std::vector<float> samples;
};

// Copies the bytes, so the offset need not be aligned. It does not check the range: callers have
// to make sure the value lies inside the string.
template <typename T>
T Read(const std::string &bytes, uint64_t offset) {
  T value;
  memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// Splits a stored file into its zones; false when it is not made of zone
// records each followed by one block, with every reserved byte zero.
bool StoredZones(const std::string &bytes, std::vector<StoredZone> *zones) {
  // An empty file is valid and gives no zones, as for an SFZ text without a usable region.
  zones->clear();
  uint64_t at = 0;
  while (at < bytes.size()) {
    // One check covers the record and the block header, 64 + 24 bytes, so the reads at fixed
    // offsets below stay inside. The subtraction cannot wrap because at is less than the size.
    if (bytes.size() - at < SAMPLE_ZONE_SIZE + SAMPLE_BLOCK_HEADER_SIZE) return false;
    if (Read<uint64_t>(bytes, at) != MAGIC_SAMPLE_ZONE) return false;
    for (uint64_t zero : {8u, 12u, 32u, 36u, 40u, 44u, 56u, 60u})
      if (Read<uint32_t>(bytes, at + zero) != 0) return false;
    StoredZone zone;
    zone.minimumPitch = Read<float>(bytes, at + 16);
    zone.maximumPitch = Read<float>(bytes, at + 20);
    zone.minimumVelocity = Read<float>(bytes, at + 24);
    zone.maximumVelocity = Read<float>(bytes, at + 28);
    zone.keyTrackOff = Read<int32_t>(bytes, at + 48);
    zone.rootPitch = Read<float>(bytes, at + 52);
    // From here the offsets count from the block header, not from the zone record.
    at += SAMPLE_ZONE_SIZE;
    if (Read<uint64_t>(bytes, at) != MAGIC_SAMPLE_DATA) return false;
    zone.sampleRate = Read<int32_t>(bytes, at + 8);
    zone.loopStart = Read<int32_t>(bytes, at + 12);
    zone.frames = Read<int32_t>(bytes, at + 16);
    zone.channels = Read<uint8_t>(bytes, at + 22);
    at += SAMPLE_BLOCK_HEADER_SIZE;
    // Widened before multiplying so that a large frame count cannot overflow 32 bits.
    uint64_t count = static_cast<uint64_t>(zone.frames) * zone.channels;
    // The sign is tested first because a negative count would have become a huge unsigned one. The
    // size is tested before resize, so a wrong count cannot ask for more memory than the file
    // could fill.
    if (zone.frames < 0 || bytes.size() - at < count * 4) return false;
    zone.samples.resize(count);
    // With no samples the vector's pointer may be null, which memcpy must not be given.
    if (count) memcpy(zone.samples.data(), bytes.data() + at, count * 4);
    // Moves to the next record. Left-over bytes after the last block fail the size or magic check
    // of another round, so true means every byte was accounted for.
    at += count * 4;
    zones->push_back(zone);
  }
  return true;
}

std::string IdText(uint64_t id) {
  char text[24];
  snprintf(text, sizeof(text), "%.16llX", static_cast<unsigned long long>(id));
  return text;
}

// The expected id of an import that stores no zones. An SFZ id hashes the tag and then the stored
// bytes, so with none stored only the tag is left.
uint64_t TagHash(uint32_t tag) {
  uint8_t bytes[4] = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(tag >> 16), uint8_t(tag >> 24)};
  return HashFnv1a64(bytes, 4, nullptr, 0);
}

// Fixture for imports with the SFZ flag set. The library is Store, while the instruments are in
// other folders below HOME, so a listing of Store shows just what an import left behind.
class SfzImportTest : public TempHome {
 protected:
  // Starts each test with an empty library folder that the preferences already point to.
  void SetUp() override {
    TempHome::SetUp();
    ToolkitHeadlessReset();
    WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\nUserContentStore=" + Path("Store") + "\n");
    mkdir(Path("Store").c_str(), 0755);
  }
  void TearDown() override {
    EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
    ToolkitHeadlessReset();
    SampleDatabaseClear();
    TempHome::TearDown();
  }
  // Imports the SFZ text as a file in folder (below HOME, ending in '/').
  const char *Import(const std::string &text, uint64_t *id, const std::string &folder = "inst/",
                     const wchar_t *name = L"Instrument") {
    // The file is there for realism: the importer is given the text itself and uses the folder
    // only to find the samples.
    WriteFile(folder + "instrument.sfz", text);
    return ImportText(text, id, folder, name);
  }
  // The same without writing the file first.
  const char *ImportText(const std::string &text, uint64_t *id, const std::string &folder = "inst/",
                         const wchar_t *name = L"Instrument") {
    // The folder keeps its closing slash, since sample paths are resolved against it.
    std::wstring wideFolder = Widen(Path(folder));
    // Tag 7 and subcategory 2 are fixed, so the id depends only on the zones that end up stored.
    return SampleDatabaseImport(reinterpret_cast<const uint8_t *>(text.data()), text.size(), name, 7, 2,
                                SAMPLE_KIND_SAMPLE, id, false, true, wideFolder.c_str());
  }
  // Uses EXPECT because a function that returns a value cannot use ASSERT. After a bad file it
  // returns the zones read so far, so callers check the number before indexing.
  std::vector<StoredZone> Stored(uint64_t id) {
    std::vector<StoredZone> zones;
    EXPECT_TRUE(StoredZones(ReadFile("Store/" + IdText(id) + ".dat"), &zones));
    return zones;
  }
  // Mono 16-bit samples whose frame count tells them apart.
  void WriteSample(const std::string &relative, uint64_t frames) {
    WriteFile(relative, Wav(1, 1, 44100, 16, Ramp(frames, 1, 0.5), {}));
  }
};

// What a case expects of one stored zone; frames name the sample read.
struct ZoneExpected {
  // Cases recognise a sample by its length: 100 frames is a.wav, 120 Piano C4.wav, 140 b.wav and
  // 160 sub/c.wav.
  int frames;
  float minimumPitch, maximumPitch;
  // Velocities as an SFZ file writes them; the test turns them into stored fractions.
  int lovel, hivel;
  float rootPitch;
  int keyTrackOff;
};

TEST_F(SfzImportTest, RegionsBecomeZonesAsWritten) {
  WriteSample("inst/a.wav", 100);
  WriteSample("inst/Piano C4.wav", 120);
  WriteSample("inst/b.wav", 140);
  WriteSample("inst/sub/c.wav", 160);
  struct Case {
    const char *name;
    const char *text;
    // Pitches follow (key - 60) * 100, the upper one with the key after hikey: lokey=36 hikey=47
    // gives -2400 and (48 - 60) * 100 = -1200. Without keys the range is 0 to 127, or -6000 to
    // 6800. A region without lovel gets 1, but one whose lovel has no readable number gets 0. An
    // unknown header does not end the region before it, so lokey=12 after it still gives -4800.
    std::vector<ZoneExpected> zones;
  } cases[] = {
      {"group key range", "<group> lokey=36 hikey=47\n<region> sample=a.wav\n", {{100, -2400, -1200, 1, 127, 0, 0}}},
      {"key alone sets range and root", "<region> sample=a.wav key=60\n", {{100, 0, 100, 1, 127, 0, 0}}},
      {"key as the root only where no keycenter", "<region> sample=a.wav key=72 pitch_keycenter=70\n",
       {{100, 1200, 1300, 1, 127, 1000, 0}}},
      {"a value with a space", "<region> sample=Piano C4.wav lovel=64\n", {{120, -6000, 6800, 64, 127, 0, 0}}},
      {"release and sampleless regions are skipped",
       "<region> sample=a.wav trigger=release\n<region> lokey=1\n<region> sample=b.wav trigger=attack\n",
       {{140, -6000, 6800, 1, 127, 0, 0}}},
      {"block comments as tokens", "/* <region> sample=a.wav */\n<region> sample=b.wav\n",
       {{140, -6000, 6800, 1, 127, 0, 0}}},
      {"line comments, tabs and blank lines",
       "// a piano\n\n<region>\tsample=a.wav // the low one\n\t<region> sample=b.wav\thivel=99   \n",
       {{100, -6000, 6800, 1, 127, 0, 0}, {140, -6000, 6800, 1, 99, 0, 0}}},
      {"global, group and region inherit and override",
       "<global> lovel=10 hivel=100 pitch_keytrack=0\n<group> lovel=20 lokey=60 hikey=71\n<region> sample=a.wav\n"
       "<region> sample=b.wav hivel=90 pitch_keytrack=100\n<group> lokey=72\n<region> sample=a.wav\n",
       {{100, 0, 1200, 20, 100, 0, 1}, {140, 0, 1200, 20, 90, 0, 0}, {100, 1200, 6800, 10, 100, 0, 1}}},
      {"master keeps global, group keeps master",
       "<global> hivel=50\n<master> lokey=24\n<group> lovel=5\n<region> sample=a.wav\n<master>\n<region> sample=b.wav\n",
       {{100, -3600, 6800, 5, 50, 0, 0}, {140, -6000, 6800, 1, 50, 0, 0}}},
      {"a new global forgets every level", "<group> lokey=60\n<global>\n<region> sample=a.wav\n",
       {{100, -6000, 6800, 1, 127, 0, 0}}},
      {"control default_path with backslashes and CRLF",
       "<control>\r\ndefault_path=sub\\\r\n<region> sample=c.wav\r\n<region>\r\nsample=c.wav\r\nkey=61\r\n",
       {{160, -6000, 6800, 1, 127, 0, 0}, {160, 100, 200, 1, 127, 100, 0}}},
      {"default_path without its slash", "<control> default_path=sub\n<region> sample=c.wav\n",
       {{160, -6000, 6800, 1, 127, 0, 0}}},
      {"#define lines are ignored and their names read as no number",
       "#define $KEY 60\n<region> sample=a.wav key=$KEY\n", {{100, -6000, 6800, 1, 127, 0, 0}}},
      {"values that are not numbers give the defaults",
       "<region> sample=a.wav lokey=abc hikey=1.5 lovel= volume=loud pitch_keycenter=c4\n",
       {{100, -6000, 6800, 0, 127, 0, 0}}},
      {"ranges out of order and out of range are stored as the file gives them",
       "<region> sample=a.wav lokey=72 hikey=60 lovel=100 hivel=20\n<region> sample=b.wav lokey=-5 hikey=200 hivel=300\n",
       {{100, 1200, 100, 100, 20, 0, 0}, {140, -6500, 14100, 1, 300, 0, 0}}},
      {"words without '=' and unknown headers are ignored", "<region> hello sample=a.wav\n<unknown>\nlokey=12\n",
       {{100, -4800, 6800, 1, 127, 0, 0}}},
      {"no region at all", "<global> volume=3\n<group> lokey=1\n", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t id = 0;
    const char *error = Import(c.text, &id);
    ASSERT_EQ(error, nullptr) << error;
    std::vector<StoredZone> zones = Stored(id);
    // Asserted before the loop, which indexes both lists by the same number.
    ASSERT_EQ(zones.size(), c.zones.size());
    for (size_t i = 0; i < zones.size(); i++) {
      SCOPED_TRACE(i);
      const ZoneExpected &want = c.zones[i];
      EXPECT_EQ(zones[i].frames, want.frames);
      EXPECT_EQ(zones[i].minimumPitch, want.minimumPitch);
      EXPECT_EQ(zones[i].maximumPitch, want.maximumPitch);
      // Worked out in double and rounded to float once, because the comparison is exact.
      EXPECT_EQ(zones[i].minimumVelocity, static_cast<float>(want.lovel / 127.0));
      // One past hivel: 63 gives 64/127, exactly where a layer with lovel=64 starts. The default
      // of 127 gives 128/127, slightly above 1.
      EXPECT_EQ(zones[i].maximumVelocity, static_cast<float>((want.hivel + 1) / 127.0));
      EXPECT_EQ(zones[i].rootPitch, want.rootPitch);
      EXPECT_EQ(zones[i].keyTrackOff, want.keyTrackOff);
    }
    // Every case is a new instrument: delete it for the next one.
    ToolkitHeadlessExpectAlert(0);
    // Some cases store identical zones, such as the skipped regions and the block comment. Their
    // ids are equal, so without this deletion the later one would be refused as already imported.
    ASSERT_TRUE(SampleDatabaseDelete(nullptr, id));
  }
}

TEST_F(SfzImportTest, StoredBytesOfASmallFixture) {
  // Fractions of 32767, so each value becomes a whole 16-bit number in the WAV. The first is left
  // out by offset=1, so six of the seven reach the library.
  std::vector<double> values = {0, 16384 / 32767.0, -16384 / 32767.0, 1, -1, 8192 / 32767.0, 100 / 32767.0};
  std::string wav = Wav(1, 1, 44100, 16, values, {});
  WriteFile("inst/s.wav", wav);
  uint64_t id = 0;
  // The range becomes (48 - 60) * 100 = -1200 to (60 - 60) * 100 = 0, and the root (50 - 60) * 100
  // = -1000. pitch_keytrack=0 sets the flag in the record.
  ASSERT_EQ(Import("<region> sample=s.wav lokey=48 hikey=59 pitch_keycenter=50 offset=1 pitch_keytrack=0\n", &id),
            nullptr);
  // Written out byte by byte so that a change to the stored layout is caught even if reader and
  // writer change together.
  const uint8_t head[] = {
      // zone record
      0x9f, 0x59, 0x21, 0x60, 0x8f, 0xad, 0x94, 0x65, 0, 0, 0, 0, 0, 0, 0, 0,  //
      0x00, 0x00, 0x96, 0xc4, 0, 0, 0, 0, 0x04, 0x02, 0x01, 0x3c, 0x04, 0x02, 0x81, 0x3f,  //
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
      1, 0, 0, 0, 0x00, 0x00, 0x7a, 0xc4, 0, 0, 0, 0, 0, 0, 0, 0,  //
      // block header: 44100 Hz, loop 0, 6 frames, no wavetable, mono, tag 7
      0x89, 0x59, 0x21, 0x60, 0x8f, 0xad, 0x94, 0x65, 0x44, 0xac, 0, 0, 0, 0, 0, 0,  //
      6, 0, 0, 0, 0, 0, 1, 7};
  std::string expected(reinterpret_cast<const char *>(head), sizeof(head));
  // Not normalised: the 16-bit values from the offset on, over 32767.
  for (int value : {16384, -16384, 32767, -32767, 8192, 100}) {
    // Divided in float because the comparison below is of exact bytes: a result that differs in
    // its last bit would fail.
    float sample = static_cast<float>(value) / 32767.0f;
    expected.append(reinterpret_cast<const char *>(&sample), 4);
  }
  std::string stored = ReadFile("Store/" + IdText(id) + ".dat");
  EXPECT_EQ(stored, expected);
  uint8_t tag[4] = {7, 0, 0, 0};
  // The tag comes first and the stored bytes follow, not the SFZ text. Two texts that lead to the
  // same zones therefore count as the same instrument. A plain WAV import instead hashes the
  // source file and then the tag.
  EXPECT_EQ(id, HashFnv1a64(tag, 4, stored.data(), stored.size()));
  EXPECT_EQ(ReadFile("Store/index.ini"),
            "\n[" + IdText(id) + "]\ncategory=sample\nsubcategory=2\nname=Instrument\n");
}

TEST_F(SfzImportTest, VolumeOffsetEndAndLoopReachTheBlock) {
  WriteFile("inst/a.wav", Wav(1, 2, 48000, 24, Ramp(1000, 2, 0.5), {}));
  struct Case {
    const char *name;
    const char *region;
    // Both are counted after the offset is taken off. With offset=100 loop_start=300 loop_end=700,
    // 700 - 100 = 600 frames remain and the loop starts at 300 - 100 = 200. When both end and
    // loop_end are given, loop_end sets the length, so 900 beats 300.
    int32_t frames, loopStart;
    // The factor is 10 to the power dB/20: -6 dB gives about 0.501.
    float gain;
  } cases[] = {
      {"whole", "", 1000, 0, 1.0f},
      {"volume in dB", " volume=-6.0", 1000, 0, static_cast<float>(pow(10.0, -6.0 / 20.0))},
      {"offset and end", " offset=100 end=600", 500, 0, 1.0f},
      {"loop points, both spellings", " loopstart=200 loopend=800", 800, 200, 1.0f},
      {"loop_end wins over end", " end=300 loop_start=50 loop_end=900", 900, 50, 1.0f},
      {"offset moves the loop start", " offset=100 loop_start=300 loop_end=700", 600, 200, 1.0f},
  };
  std::string wavBytes = ReadFile("inst/a.wav");
  WavDecodeOptions options = WAV_DECODE_DEFAULTS;
  // The importer keeps the level of the samples, so the reference must not be normalised either;
  // otherwise every comparison would be off by a factor.
  options.normalise = false;
  SampleBlock whole;
  ASSERT_EQ(WavDecode(reinterpret_cast<const uint8_t *>(wavBytes.data()), wavBytes.size(), &options, &whole), nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t id = 0;
    ASSERT_EQ(Import(std::string("<region> sample=a.wav") + c.region + "\n", &id), nullptr);
    std::vector<StoredZone> zones = Stored(id);
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].sampleRate, 48000);
    EXPECT_EQ(zones[0].channels, 2);
    EXPECT_EQ(zones[0].frames, c.frames);
    EXPECT_EQ(zones[0].loopStart, c.loopStart);
    // The frame of the source where the stored data begins, taken from the region text.
    int32_t first = strstr(c.region, "offset=100") ? 100 : 0;
    // Two channels are interleaved, so frame n starts at index 2n.
    EXPECT_EQ(zones[0].samples[0], whole.samples[2 * first] * c.gain);
    // The right channel of the last frame kept: with offset 100 and 500 frames that is index 2 *
    // 600 - 1 = 1199.
    EXPECT_EQ(zones[0].samples.back(), whole.samples[2 * (first + c.frames) - 1] * c.gain);
    ToolkitHeadlessExpectAlert(0);
    ASSERT_TRUE(SampleDatabaseDelete(nullptr, id));
  }
  // The reference block serves all cases and is freed once, after the last.
  SampleBlockFree(&whole);
}

TEST_F(SfzImportTest, FailuresLeaveNothingInTheLibrary) {
  WriteSample("inst/a.wav", 100);
  WriteFile("inst/text.wav", "this is not a wave file at all");
  // Four frames, one below the minimum of 5.
  WriteFile("inst/short.wav", Wav(1, 1, 44100, 16, Ramp(4, 1, 0.5), {}));
  WriteFile("inst/eight.wav", Wav(1, 1, 44100, 8, Ramp(100, 1, 0.5), {}));
  mkdir(Path("inst/folder.wav").c_str(), 0755);
  // Two cases have a good region before the bad one: its zone has already been written when the
  // failure comes, and it must be removed too. In the last case the good region comes after the
  // bad one, and must not turn the result into a success.
  struct Case {
    const char *name;
    const char *text;
    const char *message;
  } cases[] = {
      {"missing sample", "<region> sample=a.wav\n<region> sample=none.wav\n",
       "A wave file referenced in the sfz file could not be loaded."},
      {"folder as sample", "<region> sample=folder.wav\n", "A wave file referenced in the sfz file could not be loaded."},
      {"not a WAV file", "<region> sample=a.wav\n<region> sample=text.wav\n",
       "The file is not in the standard WAV format. (W1)"},
      {"too few frames", "<region> sample=short.wav\n", "The file contains too few samples (less than 5)."},
      {"unsupported depth", "<region> sample=eight.wav\n",
       "The file contains samples in an unsupported format.\r\nThe supported formats are: 16-bit integer, 24-bit "
       "integer and 32-bit float."},
      {"the region after a failure is not imported", "<region> sample=none.wav\n<region> sample=a.wav\n",
       "A wave file referenced in the sfz file could not be loaded."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t id = 0;
    const char *error = Import(c.text, &id);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, c.message);
    // Quite empty: no zones under the working name, no stored file, and no index.ini created for
    // nothing.
    EXPECT_EQ(List("Store"), std::vector<std::string>{});
  }
  // The library still takes the next import.
  uint64_t id = 0;
  // A failed import must not block the next one, for instance by leaving its working file in the
  // way.
  ASSERT_EQ(Import("<region> sample=a.wav\n", &id), nullptr);
  EXPECT_EQ(List("Store"), (std::vector<std::string>{IdText(id) + ".dat", "index.ini"}));
}

TEST_F(SfzImportTest, FullDiskLeavesNothingBehind) {
  WriteSample("inst/a.wav", 100);  // a zone record of 64 bytes, then a block of 24 + 400
  // Two zones from one sample. The second differs in its lowest key, and each takes 64 + 424 = 488
  // bytes.
  std::string text = "<region> sample=a.wav\n<region> sample=a.wav lokey=1\n";
  struct Case {
    const char *name;
    // Each limit falls in a different write. 30 is inside the first record and 200 inside the
    // first block, which ends at 488. 518 is inside the second record, which ends at 552, and 652
    // is inside the second block, which ends at 976.
    uint64_t limit;  // bytes a file may grow to
  } cases[] = {
      {"the first zone record cut short", 30},
      {"the first block cut short", 200},
      {"the second zone record cut short", 64 + 424 + 30},
      {"the second block cut short", 64 + 424 + 64 + 100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int result = ChildRun(
        [&] {
          uint64_t id = 0;
          // ImportText is used because the SFZ text is longer than 30 bytes: writing it to a file
          // here would itself hit the smallest limit.
          const char *error = ImportText(text, &id);
          return error && strcmp(error, "The sample could not be written to the library.\r\nTry checking if your "
                                        "drive is low on free space.") == 0 ? 0 : 1;
        },
        c.limit, 20);
    EXPECT_EQ(result, 0);
    // Zones written in full before the limit was reached must disappear as well.
    EXPECT_EQ(List("Store"), std::vector<std::string>{});
  }
  uint64_t id = 0;
  ASSERT_EQ(Import(text, &id), nullptr);
  EXPECT_EQ(ReadFile("Store/" + IdText(id) + ".dat").size(), 2u * (64 + 424));
}

TEST_F(SfzImportTest, EmptyAndGarbageTextsImportNoZones) {
  // A megabyte of bytes of every value with headers and opcodes among them,
  // but no region that names a sample.
  std::string garbage;
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  uint32_t state = 12345;
  while (garbage.size() < 1024 * 1024) {
    state = state * 1103515245u + 12345u;
    // Uses bits 16 to 23, since the low bits of such a generator repeat after short periods.
    garbage.push_back(static_cast<char>(state >> 16));
    // The low byte takes each of its 256 values once in 256 steps, so this text is inserted at
    // regular distances. It has headers and opcodes but no sample, so its regions store nothing.
    if ((state & 0xff) == 3) garbage += " lokey=x <group> hikey= <region>\tlovel=3 ";
  }
  for (const std::string &text : {std::string("// nothing here\r\n"), garbage}) {
    uint64_t id = 0;
    ASSERT_EQ(Import(text, &id), nullptr);
    // Nothing is stored, so the id is the hash of the tag alone, the same for both texts.
    EXPECT_EQ(id, TagHash(7));
    EXPECT_EQ(ReadFile("Store/" + IdText(id) + ".dat"), "");
    ToolkitHeadlessExpectAlert(0);
    // Needed between the rounds: the second text has the same id and would otherwise be refused as
    // a duplicate.
    ASSERT_TRUE(SampleDatabaseDelete(nullptr, id));
  }
  // Past 4 MB an SFZ file is refused before it is read.
  WriteFile("inst/big.sfz", "");
  // Extends the file without writing 10 MB of contents.
  truncate(Path("inst/big.sfz").c_str(), 10 * 1024 * 1024);
  ToolkitHeadlessExpectAlert(0);
  uint64_t id = 0;
  std::wstring path = Widen(Path("inst/big.sfz"));
  EXPECT_FALSE(SampleDatabaseImportFile(nullptr, path.c_str(), L"Big", 0, 0, SAMPLE_KIND_SAMPLE, &id, false));
  // Two questions from the deletions above and then this refusal, at index 2.
  ASSERT_EQ(ToolkitHeadlessDialogCount(), 3u);
  EXPECT_STREQ(ToolkitHeadlessDialogAt(2)->message.c_str(),
               "The file is too large to import.\r\nOnly SFZ files less than 4 MB are supported.");
  // Deleting the last sample leaves an index without sections, and the backup from the deletion.
  // The refused file added nothing.
  EXPECT_EQ(List("Store"), (std::vector<std::string>{"index.ini", "index_backup.ini"}));
}

TEST_F(SfzImportTest, SamplePathsAreRelativeToTheSfzFile) {
  // A usual instrument layout: the SFZ file in one folder, samples in siblings.
  WriteSample("Piano/Samples/C4.wav", 100);
  // Three different lengths, so that the zones show which folder each sample came from.
  WriteSample("Piano/Shared/room.wav", 120);
  WriteSample("Piano/Programs/near.wav", 140);
  // default_path applies only from where it stands: near.wav is still looked up beside the SFZ
  // file. After it, the last region resolves to ../Samples/../Shared/room.wav, which is
  // Piano/Shared/room.wav.
  WriteFile("Piano/Programs/Grand.sfz",
            "<region> sample=near.wav\n<control> default_path=../Samples/\n<region> sample=C4.wav\n"
            "<region> sample=../Shared/room.wav\n");
  uint64_t id = 0;
  std::wstring path = Widen(Path("Piano/Programs/Grand.sfz"));
  // Goes through the file import, so the importer has to get the folder from the path instead of
  // being handed it.
  ASSERT_TRUE(SampleDatabaseImportFile(nullptr, path.c_str(), L"Grand", 0, 0, SAMPLE_KIND_SAMPLE, &id, false));
  std::vector<StoredZone> zones = Stored(id);
  ASSERT_EQ(zones.size(), 3u);
  EXPECT_EQ(zones[0].frames, 140);
  EXPECT_EQ(zones[1].frames, 100);
  EXPECT_EQ(zones[2].frames, 120);
}

TEST_F(SfzImportTest, ManyRegionsReadBackThroughTheLibrary) {
  // A keyboard of 88 regions, each key its own stereo sample, two velocity layers.
  std::string text = "// generated keyboard\r\n<control> default_path=samples\\\r\n<global> volume=0\r\n";
  for (int key = 21; key <= 108; key++) {
    // The length depends on the key, 71 frames for key 21 and 158 for key 108, so a zone with the
    // wrong sample is noticed.
    WriteFile("inst/samples/k" + std::to_string(key) + ".wav", Wav(1, 2, 44100, 16, Ramp(50 + key, 2, 0.5), {}));
    // The key is given once in the group and inherited by both regions. hivel=63 and lovel=64
    // split the velocities without overlap.
    text += "<group> key=" + std::to_string(key) + "\r\n<region> sample=k" + std::to_string(key) +
            ".wav hivel=63\r\n<region> sample=k" + std::to_string(key) + ".wav lovel=64\r\n";
  }
  uint64_t id = 0;
  ASSERT_EQ(Import(text, &id, "inst/", L"Keys"), nullptr);
  std::string stored = ReadFile("Store/" + IdText(id) + ".dat");
  StoredSampleCheck check = StoredSampleCheckBegin();
  // The bank reader's own check must accept the file too, not just the parser in this test.
  StoredSampleCheckFeed(&check, reinterpret_cast<const uint8_t *>(stored.data()), stored.size());
  EXPECT_TRUE(StoredSampleCheckEnd(&check));
  std::vector<StoredZone> zones;
  ASSERT_TRUE(StoredZones(stored, &zones));
  // 88 keys with two layers each.
  ASSERT_EQ(zones.size(), 176u);
  for (int key = 21; key <= 108; key++) {
    for (int layer = 0; layer < 2; layer++) {
      // Zones keep the order of the text: the upper layer of key 60 is number 2 * 39 + 1 = 79.
      const StoredZone &zone = zones[2 * (key - 21) + layer];
      EXPECT_EQ(zone.frames, 50 + key);
      EXPECT_EQ(zone.minimumPitch, (key - 60) * 100.0f);
      EXPECT_EQ(zone.maximumPitch, (key - 59) * 100.0f);
      // No pitch_keycenter is given, so the root follows the key and each sample plays at its own
      // pitch there.
      EXPECT_EQ(zone.rootPitch, (key - 60) * 100.0f);
      EXPECT_EQ(zone.minimumVelocity, static_cast<float>((layer ? 64 : 1) / 127.0));
    }
  }
  // The index as the library reads it back from the folder.
  SampleDatabaseClear();
  SampleDatabaseLoadIndex();
  int32_t subcategory = -1;
  EXPECT_STREQ(SampleDatabaseGetName(id, &subcategory), "Keys");
  EXPECT_EQ(subcategory, 2);
  EXPECT_EQ(SampleDatabaseFindByName("Keys", 2), id);
  // The same instrument again is found, and nothing new is stored.
  uint64_t again = 0;
  // The entries now come from the reloaded index, so this also shows that a duplicate is
  // recognised after a restart. The id is known only once the zones are built, and they must then
  // be discarded.
  EXPECT_STREQ(Import(text, &again, "inst/", L"Keys"), "The sample has already been imported into the library.");
  EXPECT_EQ(again, id);
  EXPECT_EQ(List("Store"), (std::vector<std::string>{IdText(id) + ".dat", "index.ini"}));
}

TEST_F(SfzImportTest, ImportToolStoresAndIndexes) {
  WriteSample("Kit/Samples/kick.wav", 200);
  // The upper-case ending must be recognised here too. Without --name, the instrument is called
  // after the file, "Kit".
  WriteFile("Kit/Kit.SFZ", "<region> sample=Samples/kick.wav key=36\n");
  WriteFile("Kit/Bad.sfz", "<region> sample=Samples/none.wav\n");
  mkdir(Path("Other").c_str(), 0755);
  // The library folder is an argument, so the tool writes to Other although the preferences name
  // Store.
  EXPECT_EQ(RunProgram(SOLVANE_IMPORT_PATH, {"--tag", "3", Path("Other"), Path("Kit/Kit.SFZ")}, Path("out.txt"),
                       Path("errors.txt")),
            0);
  std::string id = ReadFile("out.txt");
  // On success the tool prints the id alone: sixteen digits and a line feed, which is removed
  // before the id is used in names.
  ASSERT_EQ(id.size(), 17u);
  id.pop_back();
  EXPECT_EQ(ReadFile("Other/index.ini"), "\n[" + id + "]\ncategory=sample\nsubcategory=0\nname=Kit\n");
  std::vector<StoredZone> zones;
  ASSERT_TRUE(StoredZones(ReadFile("Other/" + id + ".dat"), &zones));
  ASSERT_EQ(zones.size(), 1u);
  EXPECT_EQ(zones[0].minimumPitch, -2400.0f);
  // A WAV file, named by the caller.
  WriteSample("Kit/snare.wav", 300);
  EXPECT_EQ(RunProgram(SOLVANE_IMPORT_PATH, {"--name", "Snare", Path("Other"), Path("Kit/snare.wav")}, Path("out.txt"),
                       Path("errors.txt")),
            0);
  // Searched for rather than compared whole, since the section of the kit stands before it.
  EXPECT_NE(ReadFile("Other/index.ini").find("name=Snare\n"), std::string::npos);
  // Failures print the message and change nothing.
  std::vector<std::string> before = List("Other");
  // Exit status 1 is an import that failed; the calls further down get 2 for a library folder that
  // does not exist and for a missing argument.
  EXPECT_EQ(RunProgram(SOLVANE_IMPORT_PATH, {Path("Other"), Path("Kit/Bad.sfz")}, Path("out.txt"), Path("errors.txt")),
            1);
  EXPECT_NE(ReadFile("errors.txt").find("solvane_import: A wave file referenced in the sfz file could not be loaded.\n"),
            std::string::npos);
  EXPECT_EQ(List("Other"), before);
  EXPECT_EQ(RunProgram(SOLVANE_IMPORT_PATH, {Path("Missing"), Path("Kit/Kit.SFZ")}, "", Path("errors.txt")), 2);
  EXPECT_EQ(RunProgram(SOLVANE_IMPORT_PATH, {Path("Other")}, "", Path("errors.txt")), 2);
  // The user's own preferences are left alone.
  EXPECT_EQ(ReadFile("Library/Preferences/kovel.audio.ini"), "[Solvane]\nUserContentStore=" + Path("Store") + "\n");
}

TEST(SfzZoneRecord, FieldsAndReservedBytes) {
  // The struct starts with the velocities, while the record has the pitches first, at bytes 16 and
  // 20, so swapped fields would show. The root is given as key 61 and stored as (61 - 60) * 100 =
  // 100 cents.
  SfzZone zone = {0.5f, 1.0f, -100.0f, 250.0f, 61, true};
  uint8_t record[SAMPLE_ZONE_SIZE];
  // Filled with a non-zero pattern so that reserved bytes the function failed to clear are seen.
  memset(record, 0xee, sizeof(record));
  SfzZoneRecordMake(&zone, record);
  std::string bytes(reinterpret_cast<const char *>(record), sizeof(record));
  EXPECT_EQ(Read<uint64_t>(bytes, 0), MAGIC_SAMPLE_ZONE);
  EXPECT_EQ(Read<float>(bytes, 16), -100.0f);
  EXPECT_EQ(Read<float>(bytes, 20), 250.0f);
  EXPECT_EQ(Read<float>(bytes, 24), 0.5f);
  EXPECT_EQ(Read<float>(bytes, 28), 1.0f);
  EXPECT_EQ(Read<int32_t>(bytes, 48), 1);
  EXPECT_EQ(Read<float>(bytes, 52), 100.0f);
  for (uint64_t zero : {8u, 12u, 32u, 36u, 40u, 44u, 56u, 60u}) EXPECT_EQ(Read<uint32_t>(bytes, zero), 0u) << zero;
}

}  // namespace
