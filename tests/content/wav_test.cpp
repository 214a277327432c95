// The WAV reader on WAV files built in the test: the accepted formats, every
// refusal, loops, wavetable frames, caller overrides and the written block.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/hash.h"
#include "content/sample_index.h"
#include "content/wav.h"
#include "tests/support/temp_home.h"

#include "tests/content/wav_fixture.h"

using namespace wav_fixture;

namespace {

// Decodes in-memory files and checks the returned message and the filled SampleBlock. A null
// return means success; the block then holds the float samples, their layout and a packed header,
// and the tests release it with SampleBlockFree before decoding into it again. Options are passed
// by value, so a test can change its own copy and leave the defaults alone. The last test goes
// through SampleDatabaseDecodeWav instead, which writes the block to a descriptor and updates a
// hash.
const char *Decode(const std::string &file, SampleBlock *block, WavDecodeOptions options = WAV_DECODE_DEFAULTS) {
  return WavDecode(reinterpret_cast<const uint8_t *>(file.data()), file.size(), &options, block);
}

// Looks at the interleaved samples of every channel, so the result is the loudest sample of the
// whole block. The count is widened to 64 bits before multiplying; a block of no frames gives 0.
float Peak(const SampleBlock &block) {
  float peak = 0;
  for (int64_t i = 0; i < int64_t(block.frames) * block.channels; i++) peak = fmaxf(peak, fabsf(block.samples[i]));
  return peak;
}

}  // namespace

TEST(WavTest, AcceptedFormatsConvertAndNormalise) {
  struct Case {
    const char *name;
    uint16_t encoding, channels, bits;
    // 1000 and 1000000 are the two ends of the accepted range; the refusal test uses 999 and
    // 1000001, one step outside.
    uint32_t rate;
  } cases[] = {
      {"16-bit mono", 1, 1, 16, 44100},
      {"24-bit stereo", 1, 2, 24, 48000},
      {"float mono", 3, 1, 32, 1000},
      {"float stereo", 3, 2, 32, 1000000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> samples = Ramp(1000, c.channels, 0.5);
    SampleBlock block;
    ASSERT_EQ(Decode(Wav(c.encoding, c.channels, c.rate, c.bits, samples, {}), &block), nullptr);
    EXPECT_EQ(block.frames, 1000);
    EXPECT_EQ(block.channels, c.channels);
    EXPECT_EQ(block.sampleRate, int32_t(c.rate));
    EXPECT_EQ(block.loopStart, 0);
    EXPECT_EQ(block.wavetableFrameSize, 0);
    // The ramp starts at -0.5 and climbs only to 0.495, so its negative end sets the peak.
    // Normalising doubles everything, taking sample 0 to -1.
    EXPECT_FLOAT_EQ(Peak(block), 1.0f);
    // The ramp keeps its shape: sample 150, a half of the peak, is 0.5 after normalising.
    EXPECT_NEAR(block.samples[150], 0.5f, 0.001f);
    uint64_t magic;
    memcpy(&magic, block.header, 8);
    EXPECT_EQ(magic, MAGIC_SAMPLE_DATA);
    int32_t rate, loop, frames;
    // The header is a packed byte array, so its fields are copied out rather than read through
    // cast pointers. Rate, loop start and frame count sit at 8, 12 and 16, each 4 bytes wide.
    memcpy(&rate, block.header + 8, 4);
    memcpy(&loop, block.header + 12, 4);
    memcpy(&frames, block.header + 16, 4);
    EXPECT_EQ(rate, int32_t(c.rate));
    EXPECT_EQ(loop, 0);
    EXPECT_EQ(frames, 1000);
    // The channel count is a single byte, directly after the 2-byte wavetable frame size at offset
    // 20.
    EXPECT_EQ(block.header[22], c.channels);
    SampleBlockFree(&block);
  }
}

TEST(WavTest, ConversionScalesWithoutNormalising) {
  // 16-bit by 32767, 24-bit sign-extended by 8388607.
  WavDecodeOptions options = WAV_DECODE_DEFAULTS;
  // Scaling to the loudest sample would hide a wrong conversion factor, so it is turned off here.
  options.normalise = false;
  std::vector<double> samples = {0.5, -0.5, 1.0, -1.0, 0.25, 0};
  SampleBlock block;
  ASSERT_EQ(Decode(Wav(1, 1, 8000, 16, samples, {}), &block, options), nullptr);
  // 0.5 * 32767 is 16383.5, which the fixture rounds to 16384; it reads back as about 0.500015,
  // hence the tolerance.
  EXPECT_NEAR(block.samples[0], 0.5f, 0.0001f);
  EXPECT_NEAR(block.samples[3], -1.0f, 0.0001f);
  SampleBlockFree(&block);
  ASSERT_EQ(Decode(Wav(1, 1, 8000, 24, samples, {}), &block, options), nullptr);
  // The stored value is -4194304, or 0xC00000 in 24 bits. Without sign extension it would read as
  // about 1.5 instead of -0.5.
  EXPECT_NEAR(block.samples[1], -0.5f, 0.000001f);
  EXPECT_FLOAT_EQ(block.samples[2], 1.0f);
  SampleBlockFree(&block);
  // With normalising off the gain is a plain factor: the 0.25 at index 4 becomes 0.5.
  options.gain = 2.0f;
  ASSERT_EQ(Decode(Wav(3, 1, 8000, 32, samples, {}), &block, options), nullptr);
  EXPECT_FLOAT_EQ(block.samples[4], 0.5f);
  SampleBlockFree(&block);
}

TEST(WavTest, SilentFileIsStoredUnscaled) {
  SampleBlock block;
  // Normalising is on in the default options, yet a peak this low must not be lifted to 1, which
  // would multiply near-silence by 20000.
  std::vector<double> samples(100, 0.00005);
  ASSERT_EQ(Decode(Wav(3, 1, 8000, 32, samples, {}), &block), nullptr);
  EXPECT_FLOAT_EQ(block.samples[7], 0.00005f);
  SampleBlockFree(&block);
}

TEST(WavTest, NonFiniteFloatSamplesBecomeZero) {
  SampleBlock block;
  // The largest finite sample is 0.5, so the scale is 2 and -0.25 becomes -0.5. An infinity
  // counted in the peak would spoil the scale for the whole file, so the bad values have to be
  // dropped before the peak is used.
  std::vector<double> samples = {0.5, NAN, INFINITY, -INFINITY, -0.25, 0.1};
  ASSERT_EQ(Decode(Wav(3, 1, 8000, 32, samples, {}), &block), nullptr);
  EXPECT_FLOAT_EQ(block.samples[0], 1.0f);
  EXPECT_EQ(block.samples[1], 0.0f);
  EXPECT_EQ(block.samples[2], 0.0f);
  EXPECT_FLOAT_EQ(block.samples[4], -0.5f);
  SampleBlockFree(&block);
}

TEST(WavTest, LoopCutsTheDataAfterItsEnd) {
  SampleBlock block;
  // Loop points count frames, not single samples, and the end is exclusive: an end of 800 keeps
  // frames 0 to 799 of this stereo file.
  std::string file = Wav(1, 2, 44100, 24, Ramp(1000, 2, 0.9), {{"smpl", SmplBody(1, 100, 800), true}});
  ASSERT_EQ(Decode(file, &block), nullptr);
  EXPECT_EQ(block.frames, 800);
  EXPECT_EQ(block.loopStart, 100);
  EXPECT_EQ(block.channels, 2);
  SampleBlockFree(&block);
  // Two loops, or a wavetable, leave the loop alone.
  ASSERT_EQ(Decode(Wav(1, 2, 44100, 24, Ramp(1000, 2, 0.9), {{"smpl", SmplBody(2, 100, 800), true}}), &block), nullptr);
  EXPECT_EQ(block.frames, 1000);
  EXPECT_EQ(block.loopStart, 0);
  SampleBlockFree(&block);
}

TEST(WavTest, OverridesOfStartEndAndLoop) {
  // A start or end of 0 and a loop of -1 mean no override; loop needs -1 because frame 0 is a
  // valid loop start. Overrides count in frames of the original file, while the results count from
  // the new start: loop 300 with start 100 gives 200, and a file loop of 100 to 800 with start 50
  // gives 750 frames looping at 50. An override that would leave fewer than 5 frames is ignored,
  // not refused.
  struct Case {
    const char *name;
    int64_t start, end, loop;
    uint32_t fileLoopStart, fileLoopEnd;  // 0, 0 for no smpl chunk
    int32_t frames, loopStart;
  } cases[] = {
      {"none", 0, 0, -1, 0, 0, 1000, 0},
      {"end", 0, 500, -1, 0, 0, 500, 0},
      {"end of 4 is ignored", 0, 4, -1, 0, 0, 1000, 0},
      {"end past the file is ignored", 0, 5000, -1, 0, 0, 1000, 0},
      {"start", 100, 0, -1, 0, 0, 900, 0},
      {"start leaving 4 frames is ignored", 996, 0, -1, 0, 0, 1000, 0},
      {"start leaving 5 frames", 995, 0, -1, 0, 0, 5, 0},
      {"loop", 0, 0, 300, 0, 0, 1000, 300},
      {"loop at end - 5", 0, 0, 995, 0, 0, 1000, 995},
      {"loop past end - 5 is ignored", 0, 0, 996, 0, 0, 1000, 0},
      {"loop counted from the start", 100, 0, 300, 0, 0, 900, 200},
      {"loop before the start", 400, 0, 300, 0, 0, 600, 0},
      {"file loop with start", 50, 0, -1, 100, 800, 750, 50},
      {"end before the file loop", 0, 90, -1, 100, 800, 90, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Chunk> extra;
    // The chunk is left out when the end is 0, since a loop whose start equals its end is refused.
    if (c.fileLoopEnd) extra.push_back({"smpl", SmplBody(1, c.fileLoopStart, c.fileLoopEnd), true});
    WavDecodeOptions options = WAV_DECODE_DEFAULTS;
    options.startOffset = c.start;
    options.endFrame = c.end;
    options.loopStart = c.loop;
    SampleBlock block;
    ASSERT_EQ(Decode(Wav(1, 1, 8000, 16, Ramp(1000, 1, 0.5), extra), &block, options), nullptr);
    EXPECT_EQ(block.frames, c.frames);
    EXPECT_EQ(block.loopStart, c.loopStart);
    // Holds for every row, including those where the loop falls outside the kept range and drops
    // back to 0, such as end 90 with a file loop at 100.
    EXPECT_LT(block.loopStart, block.frames);
    SampleBlockFree(&block);
  }
}

TEST(WavTest, OddChunkWithAndWithoutPadByte) {
  std::string fmt = FormatBody(1, 1, 8000, 16);
  std::string data = DataBody(1, 16, Ramp(10, 1, 0.5));
  // The 3-byte LIST body ends at offset 23. With the pad byte "fmt " starts at 24, without it at
  // 23, and the reader has to find it in both places.
  for (bool pad : {true, false}) {
    SCOPED_TRACE(pad ? "pad byte" : "no pad byte");
    std::string file = Riff({{"LIST", "abc", pad}, {"fmt ", fmt, true}, {"data", data, true}});
    SampleBlock block;
    ASSERT_EQ(Decode(file, &block), nullptr);
    EXPECT_EQ(block.frames, 10);
    SampleBlockFree(&block);
  }
}

TEST(WavTest, Refusals) {
  std::string fmt16 = FormatBody(1, 1, 8000, 16);
  std::string data10 = DataBody(1, 16, Ramp(10, 1, 0.5));
  std::string good = Riff({{"fmt ", fmt16, true}, {"data", data10, true}});
  // Returns a copy of good with bytes 4 to 7 replaced, leaving good itself unchanged. The correct
  // value is good.size() - 8, so the row passing good.size() - 7 claims one byte more than the
  // file has.
  auto withRiffSize = [&](uint32_t size) {
    std::string file = good;
    std::string field;
    PutLe(&field, size, 4);
    return file.replace(4, 4, field);
  };
  // Declares a frame size of 100 as text. 250 samples are not a multiple of it, and 25700 make
  // exactly 257 frames, one over the limit, so each row reaches its own check.
  std::string tableClm = "<!>100 00000000 " + std::string(WAV_WAVETABLE_MARKER);
  tableClm.resize(48, ' ');
  // A null error marks a row that must decode. Each row breaks one rule and keeps the rest of the
  // file valid where it can, because the first failed check decides the message. Rows of kind 2
  // decode as wavetables. The row with RIFF size 4 gives its length of 12 explicitly, since its
  // zero bytes would otherwise end the string.
  struct Case {
    const char *name;
    std::string file;
    int32_t kind;
    const char *error;
  } cases[] = {
      {"too small", "RIFF\4\0\0\0WAV", 1, "The sample data is too small."},
      {"not RIFF", "RIFX" + good.substr(4), 1, "The file is not in the standard WAV format. (W1)"},
      {"RIFF size too large", withRiffSize(good.size() - 7), 1, "The file is not in the standard WAV format. (W2)"},
      {"RIFF size below 4", withRiffSize(3), 1, "The file is not in the standard WAV format. (W2)"},
      {"not WAVE", good.substr(0, 8) + "WAVF" + good.substr(12), 1, "The file is not in the standard WAV format. (W3)"},
      {"RIFF size 4", std::string("RIFF\4\0\0\0WAVE", 12), 1,
       "The WAV file is missing sample data or format information. (W7)"},
      {"8 bytes left", Riff({{"fmt ", fmt16, true}, {"data", data10, true}}) + std::string(8, '\0'), 1, nullptr},
      {"no data", Riff({{"fmt ", fmt16, true}}), 1, "The WAV file is missing sample data or format information. (W7)"},
      {"short fmt", Riff({{"fmt ", fmt16.substr(0, 14), true}, {"data", data10, true}}), 1,
       "The WAV file is missing sample data or format information. (W7)"},
      {"8-bit", Riff({{"fmt ", FormatBody(1, 1, 8000, 8), true}, {"data", data10, true}}), 1,
       "The file contains samples in an unsupported format.\r\nThe supported formats are: 16-bit integer, 24-bit "
       "integer and 32-bit float."},
      {"16-bit float", Riff({{"fmt ", FormatBody(3, 1, 8000, 16), true}, {"data", data10, true}}), 1,
       "The file contains samples in an unsupported format.\r\nThe supported formats are: 16-bit integer, 24-bit "
       "integer and 32-bit float."},
      {"32-bit integer", Riff({{"fmt ", FormatBody(1, 1, 8000, 32), true}, {"data", data10, true}}), 1,
       "The file contains samples in an unsupported format.\r\nThe supported formats are: 16-bit integer, 24-bit "
       "integer and 32-bit float."},
      {"three channels", Riff({{"fmt ", FormatBody(1, 3, 8000, 16), true}, {"data", data10 + data10 + data10, true}}),
       1,
       "The contains an unsupported number of stereo channels.\r\nOnly mono and 2-channel stereo samples are "
       "supported."},
      {"rate 999", Riff({{"fmt ", FormatBody(1, 1, 999, 16), true}, {"data", data10, true}}), 1,
       "The sample rate is out of the supported range (1 kHz to 1000 kHz)."},
      {"rate 1000001", Riff({{"fmt ", FormatBody(1, 1, 1000001, 16), true}, {"data", data10, true}}), 1,
       "The sample rate is out of the supported range (1 kHz to 1000 kHz)."},
      {"partial frame", Riff({{"fmt ", FormatBody(1, 2, 8000, 16), true}, {"data", data10.substr(0, 18), true}}), 1,
       "The file is not encoded correctly. (W8)"},
      {"four frames", Riff({{"fmt ", fmt16, true}, {"data", data10.substr(0, 8), true}}), 1,
       "The file contains too few samples (less than 5)."},
      {"loop start at the end", Wav(1, 1, 8000, 16, Ramp(10, 1, 0.5), {{"smpl", SmplBody(1, 10, 10), true}}), 1,
       "The file is not encoded correctly. (W9)"},
      {"loop end past the end", Wav(1, 1, 8000, 16, Ramp(10, 1, 0.5), {{"smpl", SmplBody(1, 2, 11), true}}), 1,
       "The file is not encoded correctly. (W10)"},
      {"loop start after its end", Wav(1, 1, 8000, 16, Ramp(10, 1, 0.5), {{"smpl", SmplBody(1, 6, 5), true}}), 1,
       "The file is not encoded correctly. (W11)"},
      {"empty loop", Wav(1, 1, 8000, 16, Ramp(10, 1, 0.5), {{"smpl", SmplBody(1, 5, 5), true}}), 1,
       "The file is not encoded correctly. (W11)"},
      {"loop leaving four frames", Wav(1, 1, 8000, 16, Ramp(10, 1, 0.5), {{"smpl", SmplBody(1, 1, 4), true}}), 1,
       "The file contains too few samples (less than 5)."},
      {"wavetable of 63 frames", Wav(1, 1, 8000, 16, Ramp(63, 1, 0.5), {}), 2,
       "The wavetable contains an unsupported wavetable frame size.\r\n64 to 8192 samples is the supported range."},
      {"wavetable frame 100 of 250", Wav(1, 1, 8000, 16, Ramp(250, 1, 0.5), {{"clm ", tableClm, true}}), 2,
       "The size of wavetable frames does not divide the number of samples in the file."},
      {"257 wavetable frames", Wav(1, 1, 8000, 16, Ramp(25700, 1, 0.5), {{"clm ", tableClm, true}}), 2,
       "The sample contains too many wavetable frames. The maximum is 256."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WavDecodeOptions options = WAV_DECODE_DEFAULTS;
    options.kind = c.kind;
    SampleBlock block;
    const char *error = Decode(c.file, &block, options);
    if (c.error) {
      ASSERT_NE(error, nullptr);
      EXPECT_STREQ(error, c.error);
      // A refusal must not leave samples behind in the block, so a caller has nothing to release
      // by hand.
      EXPECT_EQ(block.samples, nullptr);
    } else {
      // Trailing bytes beyond the RIFF end are not looked at.
      EXPECT_EQ(error, nullptr);
    }
    // Reached after refusals as well as after the row that decodes.
    SampleBlockFree(&block);
  }
}

TEST(WavTest, ChunkWalkRefusals) {
  std::string fmt16 = FormatBody(1, 1, 8000, 16);
  std::string data10 = DataBody(1, 16, Ramp(10, 1, 0.5));
  std::string base = Riff({{"fmt ", fmt16, true}, {"data", data10, true}});
  // Appends the tail and then rewrites the RIFF size to cover it, leaving out the 8 bytes of id
  // and size field. The tail is therefore walked as chunks, unlike the trailing bytes in Refusals,
  // which lie beyond the declared end.
  auto grow = [](std::string file, const std::string &tail) {
    file += tail;
    std::string field;
    PutLe(&field, file.size() - 8, 4);
    return file.replace(4, 4, field);
  };
  std::string hugeChunk = "JUNK";
  // The largest 32-bit size: adding it to an offset in 32 bits would wrap round, so this row also
  // guards the arithmetic of the bounds check.
  PutLe(&hugeChunk, 0xffffffffu, 4);
  std::string longChunk = "JUNK";
  // Claims 20 bytes but only 10 follow. That is less than the RIFF size as a whole, so it gets a
  // different message from the huge size above.
  PutLe(&longChunk, 20, 4);
  longChunk += "0123456789";
  struct Case {
    const char *name;
    std::string file;
    const char *error;
  } cases[] = {
      {"8 bytes left", grow(base, std::string(8, 'x')), "The file is not encoded correctly. (W4)"},
      {"3 bytes left", grow(base, "xyz"), "The file is not encoded correctly. (W4)"},
      {"chunk size past the RIFF end", grow(base, hugeChunk + "ab"), "The file is not encoded correctly. (W5)"},
      {"chunk runs past the end", grow(base, longChunk), "The file is not encoded correctly. (W6)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SampleBlock block;
    const char *error = Decode(c.file, &block);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, c.error);
  }
}

TEST(WavTest, WavetableFrameSize) {
  // The frame size is the number after "<!>", and it counts only when the marker text is present
  // too.
  std::string clm = "<!>256 00000000 " + std::string(WAV_WAVETABLE_MARKER);
  WavDecodeOptions options = WAV_DECODE_DEFAULTS;
  options.kind = SAMPLE_KIND_WAVETABLE;
  SampleBlock block;
  // A sample's "smpl" loop and a wavetable's "clm " chunk are each ignored by the other kind.
  std::string file = Wav(1, 1, 8000, 16, Ramp(1024, 1, 0.5), {{"clm ", clm, true}, {"smpl", SmplBody(1, 10, 500), true}});
  // Read as a wavetable, the 1024 samples form four frames of 256 and the loop end of 500 cuts
  // nothing.
  ASSERT_EQ(Decode(file, &block, options), nullptr);
  EXPECT_EQ(block.wavetableFrameSize, 256);
  EXPECT_EQ(block.frames, 1024);
  EXPECT_EQ(block.loopStart, 0);
  uint16_t stored;
  // The frame size is stored as 16 bits, enough for the supported maximum of 8192.
  memcpy(&stored, block.header + 20, 2);
  EXPECT_EQ(stored, 256);
  SampleBlockFree(&block);
  ASSERT_EQ(Decode(file, &block), nullptr);
  EXPECT_EQ(block.wavetableFrameSize, 0);
  // The same bytes read as a plain sample are cut at the loop end.
  EXPECT_EQ(block.frames, 500);
  SampleBlockFree(&block);
  // Without the marker the whole length is one frame.
  std::string other = "<!>256 00000000 wavetable (elsewhere.example)";
  ASSERT_EQ(Decode(Wav(1, 1, 8000, 16, Ramp(2048, 1, 0.5), {{"clm ", other, true}}), &block, options), nullptr);
  // 2048 rather than the 256 written in the chunk shows that the text was not used.
  EXPECT_EQ(block.wavetableFrameSize, 2048);
  SampleBlockFree(&block);
}

// Adds nothing to TempHome. The separate name is needed because GoogleTest does not allow TEST and
// TEST_F in one suite, and WavTest already uses TEST.
class WavWriteTest : public TempHome {};

TEST_F(WavWriteTest, BlockIsWrittenAndHashed) {
  std::string file = Wav(1, 1, 22050, 16, Ramp(100, 1, 0.5), {});
  int output = open(Path("block.dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(output, 0);
  // The variable carries the starting value in and the result out. A seed other than 0 shows that
  // hashing continues from the caller's value.
  uint64_t hash = 12345;
  ASSERT_EQ(SampleDatabaseDecodeWav(reinterpret_cast<const uint8_t *>(file.data()), file.size(), true, 1, 0x1234A7, output,
                                    &hash, 0, 1.0f, 0, -1),
            nullptr);
  // The descriptor stays open after the decode call, so the test closes it before reading the file
  // back.
  close(output);
  std::string stored = ReadFile("block.dat");
  // 24 header bytes, then 100 mono frames of 4-byte floats.
  ASSERT_EQ(stored.size(), 24u + 400u);
  // The last header byte keeps only the low 8 bits of the 0x1234A7 passed in.
  EXPECT_EQ(static_cast<uint8_t>(stored[23]), 0xA7);
  // The hash covers the header as well as the samples, in the order they are stored, so a change
  // to either changes it.
  EXPECT_EQ(hash, HashFnv1a64Continue(stored.data(), stored.size(), 12345));
  // A descriptor that cannot be written to gives the write message.
  EXPECT_STREQ(SampleDatabaseDecodeWav(reinterpret_cast<const uint8_t *>(file.data()), file.size(), true, 1, 0, -1,
                                       nullptr, 0, 1.0f, 0, -1),
               "The sample could not be written to the library.\r\nTry checking if your drive is low on free space.");
}
