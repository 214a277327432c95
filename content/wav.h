// The WAV reader of the sample library: checks a WAV file, converts its
// samples to 32-bit floats and writes them as one stored sample block.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr uint64_t MAGIC_SAMPLE_DATA = 0x6594ad8f60215989ull;
constexpr uint64_t SAMPLE_BLOCK_HEADER_SIZE = 24;
constexpr uint64_t WAV_DATA_LIMIT = 1073741824;     // bytes
constexpr uint64_t WAV_FRAMES_MINIMUM = 5;
constexpr uint64_t WAV_FRAMES_MAXIMUM = 200000000;
constexpr uint32_t WAV_WAVETABLE_FRAME_MINIMUM = 64;
constexpr uint32_t WAV_WAVETABLE_FRAME_MAXIMUM = 8192;
constexpr uint64_t WAV_WAVETABLE_FRAMES_MAXIMUM = 256;
// A "clm " chunk holding this text gives the wavetable frame size as the
// number written after its first three characters.
constexpr const char *WAV_WAVETABLE_MARKER = "wavetable (solvane.kovel.audio)";

// What the caller changes about the stored range. Values outside what the
// file allows are ignored.
struct WavDecodeOptions {
  bool normalise;
  int32_t kind;         // SAMPLE_KIND_SAMPLE, anything else is a wavetable
  uint32_t importTag;   // its low byte goes into the block header
  int64_t startOffset;  // first stored frame; 0 for none
  float gain;           // 1 for none
  int64_t endFrame;     // 4 or less for none
  int64_t loopStart;    // negative for none
};

constexpr WavDecodeOptions WAV_DECODE_DEFAULTS = {true, 1, 0, 0, 1.0f, 0, -1};

// One decoded block: its 24 header bytes and the interleaved floats.
struct SampleBlock {
  uint8_t header[SAMPLE_BLOCK_HEADER_SIZE];
  int32_t sampleRate;
  int32_t loopStart;      // from the first stored frame
  int32_t frames;
  uint16_t wavetableFrameSize;  // 0 for a sample
  uint8_t channels;
  float *samples;         // frames × channels, owned
};

// Checks and converts; null on success (free the block with
// SampleBlockFree) or the error text, with the block empty.
const char *WavDecode(const uint8_t *bytes, uint64_t length, const WavDecodeOptions *options, SampleBlock *block);
void SampleBlockFree(SampleBlock *block);

// Decodes and writes one block to the descriptor, continuing the hash over
// the header and float bytes when hash is given. Null or the error text.
const char *SampleDatabaseDecodeWav(const uint8_t *bytes, uint64_t length, bool normalise, int32_t kind,
                                    uint32_t importTag, int output, uint64_t *hash, int64_t startOffset,
                                    float gain, int64_t endFrame, int64_t loopStart);
