// Allocation-failure sweep of the WAV reader on a valid stereo file with a
// loop: every failure is reported as an error with the block left empty.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "content/sample_index.h"
#include "content/wav.h"
#include "tests/content/wav_fixture.h"
#include "tests/support/allocation_failure.h"

namespace {

struct WavAttempt {
  std::string file;
  bool emptyOnError = true;
};

bool WavDecodeAttempt(void *user) {
  WavAttempt *attempt = static_cast<WavAttempt *>(user);
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(attempt->file.data());
  SampleBlock block;
  memset(&block, 0xA5, sizeof(block));
  const char *error = WavDecode(bytes, attempt->file.size(), &WAV_DECODE_DEFAULTS, &block);
  if (error) {
    attempt->emptyOnError &= block.samples == nullptr && error[0] != 0;
    return false;
  }
  SampleBlockFree(&block);
  return true;
}

}  // namespace

TEST(AllocationSweep, WavDecodeOfALoopedStereoFile) {
  using namespace wav_fixture;
  WavAttempt attempt;
  attempt.file = Wav(1, 2, 44100, 16, Ramp(400, 2, 0.5), {{"smpl", SmplBody(1, 100, 399), false}});
  AllocationSweepResult result = AllocationSweep({nullptr, WavDecodeAttempt, nullptr, &attempt, false});
  EXPECT_TRUE(attempt.emptyOnError);
  EXPECT_GE(result.allocations, 1);
  RecordProperty("allocations", int(result.allocations));
}
