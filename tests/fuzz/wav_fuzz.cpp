// Fuzz target for the WAV reader: any bytes, as a sample and as a wavetable,
// with and without caller overrides; a decoded block must be self-consistent.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "content/sample_index.h"
#include "content/wav.h"

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

// Checks the decoded fields against their limits, then the header bytes against the fields, then
// the samples. The frame count has to be in range before the sample loop can trust it.
void CheckBlock(const SampleBlock &block, const WavDecodeOptions &options) {
  Check(block.channels == 1 || block.channels == 2);
  Check(block.frames >= 5 && block.frames <= 200000000);
  Check(block.sampleRate >= 1000 && block.sampleRate <= 1000000);
  Check(block.loopStart >= 0 && block.loopStart < block.frames);
  if (options.kind == SAMPLE_KIND_SAMPLE) {
    Check(block.wavetableFrameSize == 0);
  } else {
    // The lower bound also protects the remainder and the division below from a zero size. A table
    // of 6144 values with size 2048 passes as three whole frames.
    Check(block.wavetableFrameSize >= 64 && block.wavetableFrameSize <= 8192);
    Check(block.frames % block.wavetableFrameSize == 0);
    Check(block.frames / block.wavetableFrameSize <= 256);
    Check(block.loopStart == 0);
  }
  uint64_t magic;
  memcpy(&magic, block.header, 8);
  Check(magic == MAGIC_SAMPLE_DATA);
  int32_t rate, loop, frames;
  memcpy(&rate, block.header + 8, 4);
  memcpy(&loop, block.header + 12, 4);
  memcpy(&frames, block.header + 16, 4);
  Check(rate == block.sampleRate && loop == block.loopStart && frames == block.frames);
  // Only the low byte of the import tag is kept in the header, hence the cast.
  Check(block.header[22] == block.channels && block.header[23] == uint8_t(options.importTag));
  float peak = 0;
  for (int64_t i = 0; i < int64_t(block.frames) * block.channels; i++) {
    // Must be tested value by value, because fmaxf ignores a NaN and the peak would not show it.
    Check(isfinite(block.samples[i]));
    peak = fmaxf(peak, fabsf(block.samples[i]));
  }
  // Normalised blocks peak at 1, or stay below the threshold unscaled.
  if (options.normalise && options.gain == 1.0f) Check(peak < 0.0001f || fabsf(peak - 1.0f) < 0.0001f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // This byte also stays part of the file. A file that starts with 'R', as RIFF does, always gives
  // 82, so its third variant uses 5 + 82 * 3 = 251 and 82 / 2 = 41.
  uint8_t control = size ? data[0] : 0;
  const WavDecodeOptions variants[] = {
      WAV_DECODE_DEFAULTS,
      {true, SAMPLE_KIND_WAVETABLE, 0x5a, 0, 1.0f, 0, -1},
      {false, SAMPLE_KIND_SAMPLE, 3, control, 0.5f, 5 + control * 3, control / 2},
  };
  for (const WavDecodeOptions &options : variants) {
    // Left uninitialised on purpose of the check below: WavDecode has to set samples to null
    // itself when it fails.
    SampleBlock block;
    const char *error = WavDecode(data, size, &options, &block);
    if (error) {
      Check(block.samples == nullptr && error[0] != 0);
    } else {
      CheckBlock(block, options);
      // Freed only after a success; a failed decode must own no samples, as the other branch
      // checks.
      SampleBlockFree(&block);
    }
  }
  return 0;
}
