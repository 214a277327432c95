// WAV chunks to stored sample blocks: the chunk walk with its refusals, the
// loop and wavetable rules, conversion to floats, normalising and writing.
#include "content/wav.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "base/file.h"
#include "base/hash.h"
#include "content/sample_index.h"

namespace {

// Turns the bytes of a WAV file into one stored block: a 24-byte header and interleaved 32-bit
// floats. WavDecode checks the RIFF frame, lets WavWalkChunks record where the useful chunks lie,
// then settles the stored range, the loop and the wavetable frame size before it allocates and
// converts. SampleDatabaseDecodeWav adds writing and hashing. Errors travel as pointers to these
// constant texts, with null for success, so a caller must not free them. The block is filled only
// after the last check.
const char *const WAV_TOO_SMALL = "The sample data is too small.";
const char *const WAV_TOO_LARGE = "The sample data is too large.";
const char *const WAV_W1 = "The file is not in the standard WAV format. (W1)";
const char *const WAV_W2 = "The file is not in the standard WAV format. (W2)";
const char *const WAV_W3 = "The file is not in the standard WAV format. (W3)";
const char *const WAV_W4 = "The file is not encoded correctly. (W4)";
const char *const WAV_W5 = "The file is not encoded correctly. (W5)";
const char *const WAV_W6 = "The file is not encoded correctly. (W6)";
const char *const WAV_W7 = "The WAV file is missing sample data or format information. (W7)";
const char *const WAV_W8 = "The file is not encoded correctly. (W8)";
const char *const WAV_W9 = "The file is not encoded correctly. (W9)";
const char *const WAV_W10 = "The file is not encoded correctly. (W10)";
const char *const WAV_W11 = "The file is not encoded correctly. (W11)";
const char *const WAV_BOUNDS = "The file was not encoded correctly";
const char *const WAV_FORMAT =
    "The file contains samples in an unsupported format.\r\nThe supported formats are: 16-bit integer, 24-bit "
    "integer and 32-bit float.";
const char *const WAV_CHANNELS =
    "The contains an unsupported number of stereo channels.\r\nOnly mono and 2-channel stereo samples are "
    "supported.";
const char *const WAV_RATE = "The sample rate is out of the supported range (1 kHz to 1000 kHz).";
const char *const WAV_FEW = "The file contains too few samples (less than 5).";
const char *const WAV_MANY = "The file contains too many samples (more than 200 million).";
const char *const WAV_TABLE_SIZE =
    "The wavetable contains an unsupported wavetable frame size.\r\n64 to 8192 samples is the supported range.";
const char *const WAV_TABLE_DIVIDE = "The size of wavetable frames does not divide the number of samples in the file.";
const char *const WAV_TABLE_COUNT = "The sample contains too many wavetable frames. The maximum is 256.";
const char *const WAV_MEMORY = "Insufficient memory is available. Try again later.";
const char *const WAV_WRITE =
    "The sample could not be written to the library.\r\nTry checking if your drive is low on free space.";

uint16_t ReadU16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t ReadU32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
// Writes the low byte first on any host, so ReadU32 reads the same value back: 0x01020304 is
// stored as 04 03 02 01.
void PutU32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The chunks the reader uses, each the last of its kind; offsets are
// absolute and lie wholly inside the RIFF range.
struct WavChunks {
  uint64_t format, formatSize;
  uint64_t data, dataSize;
  uint64_t loop, loopSize;
  uint64_t table, tableSize;
  bool hasFormat, hasData, hasLoop, hasTable;
};

// The walk starts after the form type and ends only when it lands exactly on riffEnd, so riffEnd
// must be at least 12 and lie inside the buffer. Chunks that are unknown, or too short for the
// fields read later, are skipped, not refused.
const char *WavWalkChunks(const uint8_t *bytes, uint64_t riffEnd, bool sample, WavChunks *chunks) {
  uint64_t position = 12;
  while (position != riffEnd) {
    // A chunk header takes eight bytes. Exactly eight left is refused too, so an empty chunk at
    // the very end gives W4.
    if (riffEnd - position <= 8) return WAV_W4;
    uint64_t size = ReadU32(bytes + position + 4);
    // Sizes are widened to 64 bits, so 0xFFFFFFFF pads to 0x100000000 instead of wrapping to 0.
    uint64_t padded = size + (size & 1);
    if (padded >= riffEnd) return WAV_W5;
    uint64_t start = position + 8;
    // The pad byte is not counted here, so an odd last chunk may end at riffEnd without one.
    if (start + size > riffEnd) return WAV_W6;
    const uint8_t *id = bytes + position;
    if (memcmp(id, "fmt ", 4) == 0 && size >= 16) {
      chunks->format = start, chunks->formatSize = size, chunks->hasFormat = true;
    } else if (memcmp(id, "data", 4) == 0) {
      chunks->data = start, chunks->dataSize = size, chunks->hasData = true;
    } else if (memcmp(id, "smpl", 4) == 0 && size >= 60 && sample) {
      // WavDecode reads this chunk as far as offset 51, which the 60-byte minimum covers.
      chunks->loop = start, chunks->loopSize = size, chunks->hasLoop = true;
    } else if (memcmp(id, "clm ", 4) == 0 && size >= 40 && size <= 56 && !sample) {
      // The limit of 56 bytes belongs to the 57-byte buffer in WavTableFrameSize; raise both or
      // neither.
      chunks->table = start, chunks->tableSize = size, chunks->hasTable = true;
    }
    uint64_t next = start + size;
    // A writer that left out the pad byte is recognised by a non-zero byte there.
    if ((size & 1) && next < riffEnd && bytes[next] == 0) next++;
    position = next;
  }
  return nullptr;
}

// The frame size a "clm " chunk names, or 0 when it carries no marker.
uint64_t WavTableFrameSize(const uint8_t *bytes, uint64_t size) {
  // Zero-filled and one byte longer than the largest accepted chunk, so the copy is terminated for
  // strstr and strtoll.
  char text[57] = {};
  memcpy(text, bytes, size);
  if (!strstr(text, WAV_WAVETABLE_MARKER)) return 0;
  // Parsing stops at the first character after the digits. A missing, zero or negative number ends
  // as 0, which WavDecode treats as no size given.
  long long value = strtoll(text + 3, nullptr, 10);
  return value > 0 ? static_cast<uint64_t>(value) : 0;
}

}  // namespace

// An empty block may be passed, since free ignores null, and clearing the struct lets a second
// call do nothing.
void SampleBlockFree(SampleBlock *block) {
  free(block->samples);
  *block = SampleBlock{};
}

const char *WavDecode(const uint8_t *bytes, uint64_t length, const WavDecodeOptions *options, SampleBlock *block) {
  *block = SampleBlock{};
  // Besides covering the tag, the size and the form type, this keeps length - 8 below from
  // wrapping.
  if (length < 12) return WAV_TOO_SMALL;
  if (length > WAV_DATA_LIMIT) return WAV_TOO_LARGE;
  if (memcmp(bytes, "RIFF", 4) != 0) return WAV_W1;
  // The RIFF size counts from byte 8, so the walk ends at riffSize + 8. Bytes of the buffer after
  // that are ignored.
  uint64_t riffSize = ReadU32(bytes + 4);
  // A RIFF size below 4 cannot even hold the form type.
  if (riffSize > length - 8 || riffSize < 4) return WAV_W2;
  if (memcmp(bytes + 8, "WAVE", 4) != 0) return WAV_W3;
  if (riffSize == 4) return WAV_W7;
  bool sample = options->kind == SAMPLE_KIND_SAMPLE;
  WavChunks chunks = {};
  const char *error = WavWalkChunks(bytes, riffSize + 8, sample, &chunks);
  if (error) return error;
  if (!chunks.hasData || !chunks.hasFormat) return WAV_W7;

  const uint8_t *format = bytes + chunks.format;
  uint16_t encoding = ReadU16(format), channels = ReadU16(format + 2), bits = ReadU16(format + 14);
  uint32_t rate = ReadU32(format + 4);
  // The three accepted pairs make sampleBytes 2, 3 or 4, and the conversion loop has one branch
  // for each. A new format needs both places changed.
  if (!((encoding == 1 && (bits == 16 || bits == 24)) || (encoding == 3 && bits == 32))) return WAV_FORMAT;
  if (channels != 1 && channels != 2) return WAV_CHANNELS;
  if (rate < 1000 || rate > 1000000) return WAV_RATE;
  uint64_t sampleBytes = bits / 8, frameBytes = channels * sampleBytes;
  // Only whole frames are accepted. A 24-bit stereo frame is 6 bytes, so 3000 bytes of data make
  // 500 frames.
  if (chunks.dataSize % frameBytes != 0) return WAV_W8;
  uint64_t frameCount = chunks.dataSize / frameBytes;
  if (frameCount < WAV_FRAMES_MINIMUM) return WAV_FEW;
  // This limit also keeps the frame count and loop start within the int32_t fields of the block.
  if (frameCount > WAV_FRAMES_MAXIMUM) return WAV_MANY;

  uint64_t end = frameCount, loopStart = 0;
  // Offset 28 holds the number of loops. With none or several, the file is stored to its end and
  // the loop starts at 0.
  if (chunks.hasLoop && ReadU32(bytes + chunks.loop + 28) == 1) {
    uint64_t start = ReadU32(bytes + chunks.loop + 44), stop = ReadU32(bytes + chunks.loop + 48);
    if (start >= frameCount) return WAV_W9;
    if (stop > frameCount) return WAV_W10;
    // An empty loop (start equal to end) would leave nothing to repeat.
    if (start >= stop) return WAV_W11;
    // Frames after the loop end are not stored: in a 1000-frame file, a loop from 100 to 400
    // leaves 400 frames.
    end = stop;
    loopStart = start;
  }
  // The override can only shorten the range; a value at or past the current end changes nothing.
  if (options->endFrame > 4 && static_cast<uint64_t>(options->endFrame) < end) end = options->endFrame;
  uint64_t offset = 0;
  // An offset that would leave fewer than five frames is ignored, not refused. With end at 1000,
  // 995 is taken and 996 is not.
  if (options->startOffset > 0 && static_cast<uint64_t>(options->startOffset) + WAV_FRAMES_MINIMUM <= end)
    offset = options->startOffset;
  // The test on end comes first because the unsigned subtraction after it would wrap for an end
  // below 5. An override of 0 counts and replaces the file's own loop start.
  if (options->loopStart >= 0 && end >= WAV_FRAMES_MINIMUM &&
      static_cast<uint64_t>(options->loopStart) <= end - WAV_FRAMES_MINIMUM)
    loopStart = options->loopStart;
  // The loop must lie inside the stored frames, whatever the overrides did.
  if (loopStart >= end) loopStart = 0;
  // This cannot wrap: offset is either 0 or at least five frames below end.
  uint64_t frames = end - offset;
  // A short loop end or end frame can leave fewer frames than a file may hold.
  if (frames < WAV_FRAMES_MINIMUM) return WAV_FEW;
  // Rebased from file frames to stored frames: a loop at 300 with an offset of 100 is stored as
  // 200, and one before the offset becomes 0.
  uint64_t storedLoop = loopStart > offset ? loopStart - offset : 0;

  uint64_t tableFrame = 0;
  if (!sample) {
    tableFrame = chunks.hasTable ? WavTableFrameSize(bytes + chunks.table, chunks.tableSize) : 0;
    // Without a size from the file, the whole range counts as a single wavetable frame, so it
    // passes only with 64 to 8192 frames.
    if (tableFrame == 0) tableFrame = frames;
    if (tableFrame < WAV_WAVETABLE_FRAME_MINIMUM || tableFrame > WAV_WAVETABLE_FRAME_MAXIMUM) return WAV_TABLE_SIZE;
    if (frames % tableFrame != 0) return WAV_TABLE_DIVIDE;
    // With 2048 samples in a wavetable frame, the longest range that passes is 524288 frames.
    if (frames / tableFrame > WAV_WAVETABLE_FRAMES_MAXIMUM) return WAV_TABLE_COUNT;
    storedLoop = 0;
  }

  uint64_t count = frames * channels;
  float *samples = static_cast<float *>(malloc(count * sizeof(float)));
  if (!samples) return WAV_MEMORY;
  uint64_t first = chunks.data + offset * frameBytes;
  // The range rules above keep offset + frames equal to end, and end within the frame count, so
  // this guards the reads below against a later change to those rules.
  if (first + count * sampleBytes > chunks.data + chunks.dataSize) {
    free(samples);
    return WAV_BOUNDS;
  }
  const uint8_t *in = bytes + first;
  for (uint64_t i = 0; i < count; i++, in += sampleBytes) {
    if (bits == 16) {
      // Full positive scale maps to exactly 1.0, while -32768 lands slightly below -1.0.
      samples[i] = static_cast<float>(static_cast<int16_t>(ReadU16(in))) / 32767.0f;
    } else if (bits == 24) {
      int32_t value = in[0] | in[1] << 8 | in[2] << 16;
      // Extends the sign of the 24-bit value: bytes FF FF FF read as 0xFFFFFF and become -1.
      if (value & 0x800000) value -= 0x1000000;
      samples[i] = static_cast<float>(value) / 8388607.0f;
    } else {
      uint32_t raw = ReadU32(in);
      float value;
      memcpy(&value, &raw, 4);
      // NaN or infinite samples would poison the normalising and the voices.
      samples[i] = isfinite(value) ? value : 0.0f;
    }
  }
  if (options->normalise) {
    // One peak is taken over both channels, so scaling keeps the stereo balance. A peak of 0.25
    // gives a scale of 4.
    float peak = 0;
    for (uint64_t i = 0; i < count; i++) peak = fmaxf(peak, fabsf(samples[i]));
    // Near silence is left alone; it would otherwise be blown up to full scale, and a peak of 0
    // would divide by zero.
    if (peak >= 0.0001f) {
      float scale = 1.0f / peak;
      for (uint64_t i = 0; i < count; i++) samples[i] *= scale;
    }
  }
  // Applied after normalising, which would otherwise cancel it: with both, a gain of 0.5 leaves
  // the peak at 0.5.
  if (options->gain != 1.0f)
    for (uint64_t i = 0; i < count; i++) samples[i] *= options->gain;

  block->sampleRate = static_cast<int32_t>(rate);
  block->loopStart = static_cast<int32_t>(storedLoop);
  block->frames = static_cast<int32_t>(frames);
  block->wavetableFrameSize = static_cast<uint16_t>(tableFrame);
  block->channels = static_cast<uint8_t>(channels);
  block->samples = samples;
  // The 24 bytes are laid out by hand, low byte first and without gaps, so the stored form does
  // not depend on struct padding.
  uint8_t *h = block->header;
  for (int i = 0; i < 8; i++) h[i] = static_cast<uint8_t>(MAGIC_SAMPLE_DATA >> (8 * i));
  PutU32(h + 8, rate);
  PutU32(h + 12, static_cast<uint32_t>(storedLoop));
  PutU32(h + 16, static_cast<uint32_t>(frames));
  h[20] = static_cast<uint8_t>(tableFrame), h[21] = static_cast<uint8_t>(tableFrame >> 8);
  h[22] = static_cast<uint8_t>(channels);
  h[23] = static_cast<uint8_t>(options->importTag);
  return nullptr;
}

// A failed decode returns before anything is written. After a failed write the header may already
// be in the output, while the hash keeps its old value.
const char *SampleDatabaseDecodeWav(const uint8_t *bytes, uint64_t length, bool normalise, int32_t kind,
                                    uint32_t importTag, int output, uint64_t *hash, int64_t startOffset,
                                    float gain, int64_t endFrame, int64_t loopStart) {
  WavDecodeOptions options = {normalise, kind, importTag, startOffset, gain, endFrame, loopStart};
  SampleBlock block;
  const char *error = WavDecode(bytes, length, &options, &block);
  if (error) return error;
  uint64_t floatBytes = static_cast<uint64_t>(block.frames) * block.channels * sizeof(float);
  bool ok = FileWrite(output, block.header, SAMPLE_BLOCK_HEADER_SIZE) && FileWrite(output, block.samples, floatBytes);
  // The incoming value of hash is the starting state, so the caller must set it before the first
  // block.
  if (ok && hash) {
    *hash = HashFnv1a64Continue(block.header, SAMPLE_BLOCK_HEADER_SIZE, *hash);
    *hash = HashFnv1a64Continue(block.samples, floatBytes, *hash);
  }
  // Reached after both good and failed writes, so the samples are released either way.
  SampleBlockFree(&block);
  return ok ? nullptr : WAV_WRITE;
}
