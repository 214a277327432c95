// WAV output read back byte by byte: every header field, samples bit for bit,
// and the failures (missing folder, full disk, wrong frame counts) reported.
#include "tools/render/wav_writer.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include "tests/support/temp_home.h"

namespace {

// Writes WAV files through open, write and close, then checks the raw bytes. A file is a 58-byte
// header followed by interleaved stereo floats, 8 bytes a frame. The number of frames is announced
// on opening, and the frames written must add up to it by the time the writer is closed. Little16
// and Little32 read the header fields, Bits gives the pattern of a float to compare with a stored
// sample, and WriteWhole runs the whole sequence for tests that need just one write.
class WavWriterTest : public TempHome {};

uint32_t Little32(const std::string &bytes, size_t at) {
  uint32_t value = 0;
  // Starting at the highest byte makes the result independent of the host's byte order. The cast
  // keeps a char above 0x7f from being sign-extended over the bits already gathered.
  for (int i = 3; i >= 0; i--) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

uint16_t Little16(const std::string &bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

uint32_t Bits(float value) {
  // Patterns are compared because float comparison would fail for NaN, which never equals itself,
  // and would take -0.0 for 0.0.
  uint32_t bits;
  memcpy(&bits, &value, sizeof(bits));
  return bits;
}

bool WriteWhole(const std::string &path, uint32_t rate, const std::vector<float> &samples, std::string *error) {
  WavWriter writer;
  // Samples are interleaved left and right, so the number of frames is half the number of samples.
  if (!WavWriterOpen(&writer, path.c_str(), rate, samples.size() / 2, error)) return false;
  // The first failure's message is kept.
  bool wrote = WavWriterWrite(&writer, samples.data(), samples.size() / 2, error);
  std::string closeError;
  // Closing happens even after a failed write, so the file is released; its message goes to a
  // separate string and is passed on only if the write had succeeded.
  bool closed = WavWriterClose(&writer, &closeError);
  if (wrote && !closed) *error = closeError;
  return wrote && closed;
}

}  // namespace

TEST_F(WavWriterTest, HeaderFieldsAndSamplesReadBack) {
  // Besides plain values there are NaN, infinity, a subnormal number and negative zero, which
  // clamping, flushing or converting the samples would alter.
  std::vector<float> samples = {0.5f, -0.25f, 1.0f, -1.0f, NAN, INFINITY, 1e-40f, -0.0f};
  std::string error;
  ASSERT_TRUE(WriteWhole(Path("out.wav"), 44100, samples, &error)) << error;
  std::string bytes = ReadFile("out.wav");
  ASSERT_EQ(bytes.size(), 58u + 32u);
  struct Field {
    size_t offset;
    int size;  // 2, 4, or 0 for a four-character tag
    const char *tag;
    uint32_t value;
  } fields[] = {
      {0, 0, "RIFF", 0},   {4, 4, nullptr, 82},     {8, 0, "WAVE", 0},        {12, 0, "fmt ", 0},  {16, 4, nullptr, 18},
      {20, 2, nullptr, 3},  // WAVE_FORMAT_IEEE_FLOAT
      {22, 2, nullptr, 2}, {24, 4, nullptr, 44100}, {28, 4, nullptr, 352800}, {32, 2, nullptr, 8}, {34, 2, nullptr, 32},
      {36, 2, nullptr, 0}, {38, 0, "fact", 0},      {42, 4, nullptr, 4},      {46, 4, nullptr, 4},  // frames
      {50, 0, "data", 0},  {54, 4, nullptr, 32},
  };
  // The sizes follow from four frames of 8 bytes: the data takes 32 bytes and the file 90, and the
  // RIFF size leaves out the first 8, giving 82. The byte rate is 44100 × 8 = 352800.
  for (const Field &field : fields) {
    if (field.size == 0)
      EXPECT_EQ(bytes.substr(field.offset, 4), field.tag) << field.offset;
    else if (field.size == 2)
      EXPECT_EQ(Little16(bytes, field.offset), field.value) << field.offset;
    else
      EXPECT_EQ(Little32(bytes, field.offset), field.value) << field.offset;
  }
  for (size_t i = 0; i < samples.size(); i++) EXPECT_EQ(Little32(bytes, 58 + 4 * i), Bits(samples[i])) << i;
}

TEST_F(WavWriterTest, ManyFramesInSeveralWritesKeepTheirOrder) {
  std::vector<float> samples(2 * 10007);
  // Halves of whole numbers this small are exact in a float, so each sample is distinct and a
  // lost, doubled or swapped one shows.
  for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<float>(i) * 0.5f;
  WavWriter writer;
  std::string error;
  ASSERT_TRUE(WavWriterOpen(&writer, Path("long.wav").c_str(), 48000, 10007, &error)) << error;
  ASSERT_TRUE(WavWriterWrite(&writer, samples.data(), 5000, &error)) << error;
  // A write of no frames has to succeed and leave the count alone: 5000 + 0 + 5007 makes the 10007
  // announced.
  ASSERT_TRUE(WavWriterWrite(&writer, samples.data() + 2 * 5000, 0, &error)) << error;
  ASSERT_TRUE(WavWriterWrite(&writer, samples.data() + 2 * 5000, 5007, &error)) << error;
  ASSERT_TRUE(WavWriterClose(&writer, &error)) << error;
  std::string bytes = ReadFile("long.wav");
  ASSERT_EQ(bytes.size(), 58u + 8u * 10007);
  EXPECT_EQ(Little32(bytes, 46), 10007u);
  EXPECT_EQ(Little32(bytes, 54), 8u * 10007);
  // The fatal form stops at the first wrong sample and avoids thousands of messages after a single
  // shift.
  for (size_t i = 0; i < samples.size(); i++) ASSERT_EQ(Little32(bytes, 58 + 4 * i), Bits(samples[i])) << i;
}

TEST_F(WavWriterTest, AnEmptyFileHasAValidHeader) {
  std::string error;
  ASSERT_TRUE(WriteWhole(Path("empty.wav"), 8000, {}, &error)) << error;
  std::string bytes = ReadFile("empty.wav");
  ASSERT_EQ(bytes.size(), 58u);
  // With no data the RIFF size is the header less its first 8 bytes, 58 - 8 = 50.
  EXPECT_EQ(Little32(bytes, 4), 50u);
  EXPECT_EQ(Little32(bytes, 46), 0u);
  EXPECT_EQ(Little32(bytes, 54), 0u);
  uint8_t header[WAV_HEADER_SIZE];
  WavHeaderEncode(header, 8000, 0);
  // The encoder called directly must give the same bytes as the writer.
  EXPECT_EQ(bytes, std::string(reinterpret_cast<char *>(header), sizeof(header)));
}

TEST_F(WavWriterTest, FailuresAreReportedWithThePath) {
  std::string error;
  std::string missing = Path("no/such/folder/out.wav");
  WavWriter writer;
  EXPECT_FALSE(WavWriterOpen(&writer, missing.c_str(), 48000, 1, &error));
  EXPECT_EQ(error, missing + ": cannot create the file: No such file or directory");
  // After a failed opening there is no file to close, and the null pointer shows it.
  EXPECT_EQ(writer.file, nullptr);

  EXPECT_FALSE(WavWriterOpen(&writer, Path("huge.wav").c_str(), 48000, WAV_FRAME_MAXIMUM + 1, &error));
  EXPECT_NE(error.find("too many frames for a WAV file"), std::string::npos) << error;
  // The frame count is refused before the file is created, so no empty file is left behind.
  EXPECT_FALSE(Exists("huge.wav"));

  float frames[4] = {0, 0, 0, 0};
  ASSERT_TRUE(WavWriterOpen(&writer, Path("few.wav").c_str(), 48000, 1, &error)) << error;
  EXPECT_FALSE(WavWriterWrite(&writer, frames, 2, &error));
  EXPECT_EQ(error, Path("few.wav") + ": more frames than the header announces");
  // One frame would have fitted the header, yet it is refused because the write before it failed.
  EXPECT_FALSE(WavWriterWrite(&writer, frames, 1, &error));  // the writer stays failed
  EXPECT_FALSE(WavWriterClose(&writer, &error));

  ASSERT_TRUE(WavWriterOpen(&writer, Path("short.wav").c_str(), 48000, 2, &error)) << error;
  ASSERT_TRUE(WavWriterWrite(&writer, frames, 1, &error));
  // Writing too little can be noticed only here, as more frames could have followed until now.
  EXPECT_FALSE(WavWriterClose(&writer, &error));
  EXPECT_EQ(error, Path("short.wav") + ": 1 frames written of the 2 the header announces");
  EXPECT_EQ(writer.file, nullptr);
}

TEST_F(WavWriterTest, AFullDiskIsReported) {
  std::vector<float> samples(2 * 100000, 0.25f);
  std::string error;
  // On Linux /dev/full can be opened but refuses data as a full disk does. With buffering the
  // error may appear only on closing, and WriteWhole reports it from either step.
  EXPECT_FALSE(WriteWhole("/dev/full", 48000, samples, &error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
}
