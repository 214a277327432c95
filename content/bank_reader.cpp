// Reading ".synthbank" files: header decoding, the path, name and stored
// sample checks, and the first pass that validates and counts a whole bank.
#include "content/bank_reader.h"

#include <math.h>
#include <string.h>

#include <initializer_list>

#include "content/wav.h"
#include "engine/patch_record.h"

namespace {

constexpr uint64_t PATCH_SUFFIX_LENGTH = 11;  // ".synthpatch"
// The 11 bytes of the suffix plus at least one byte before it, so ".synthpatch" on its own is no
// patch name.
constexpr uint64_t PATCH_NAME_MINIMUM = 12;
constexpr int32_t SAMPLE_RATE_MINIMUM = 1000;
constexpr int32_t SAMPLE_RATE_MAXIMUM = 1000000;

// Little-endian whatever the host's byte order, and free of alignment needs because it goes byte
// by byte from the highest down: 01 02 followed by six zeros gives 0x0201, or 513.
uint64_t ReadU64(const uint8_t *bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; i--) value = value << 8 | bytes[i];
  return value;
}

uint32_t ReadU32(const uint8_t *bytes) {
  // Each byte is widened to unsigned before its shift; a plain uint8_t would promote to int, and a
  // top byte of 0x80 or more would shift into the sign bit.
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

float ReadF32(const uint8_t *bytes) {
  uint32_t bits = ReadU32(bytes);
  float value;
  memcpy(&value, &bits, 4);
  return value;
}

void WriteU64(uint8_t *bytes, uint64_t value) {
  for (int i = 0; i < 8; i++) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Bytes from 0x80 up pass, so UTF-8 text is accepted.
bool ByteIsControl(uint8_t byte) { return byte < 0x20 || byte == 0x7f; }

// The length of a zero-terminated text within size bytes, or size when the
// 0 is missing.
uint64_t BoundedLength(const uint8_t *bytes, uint64_t size) {
  const void *end = memchr(bytes, 0, size);
  return end ? static_cast<uint64_t>(static_cast<const uint8_t *>(end) - bytes) : size;
}

// One block header: a sample rate in range, 5 to 200 million frames, a loop
// start inside them, 1 or 2 channels, a wavetable frame size of 0 or one
// that divides the frames into at most 256 frames.
bool BlockHeaderIsValid(const uint8_t *h, uint64_t *dataBytes) {
  if (ReadU64(h) != MAGIC_SAMPLE_DATA) return false;
  int32_t rate = static_cast<int32_t>(ReadU32(h + 8));
  int32_t loop = static_cast<int32_t>(ReadU32(h + 12));
  int32_t frames = static_cast<int32_t>(ReadU32(h + 16));
  uint32_t frameSize = static_cast<uint32_t>(h[20]) | static_cast<uint32_t>(h[21]) << 8;
  uint8_t channels = h[22];
  if (rate < SAMPLE_RATE_MINIMUM || rate > SAMPLE_RATE_MAXIMUM) return false;
  // This must precede the loop and wavetable tests: from here on frames is positive, so its casts
  // to unsigned keep the value.
  if (frames < static_cast<int32_t>(WAV_FRAMES_MINIMUM) || frames > static_cast<int32_t>(WAV_FRAMES_MAXIMUM))
    return false;
  if (loop < 0 || loop >= frames) return false;
  if (channels != 1 && channels != 2) return false;
  if (frameSize != 0) {
    if (frameSize < WAV_WAVETABLE_FRAME_MINIMUM || frameSize > WAV_WAVETABLE_FRAME_MAXIMUM) return false;
    if (static_cast<uint32_t>(frames) % frameSize != 0) return false;
    if (static_cast<uint32_t>(frames) / frameSize > WAV_WAVETABLE_FRAMES_MAXIMUM) return false;
  }
  *dataBytes = static_cast<uint64_t>(frames) * channels * 4;
  return true;
}

// A zone record: finite pitches, velocities and root, a key-tracking flag
// of 0 or 1.
bool ZoneIsValid(const uint8_t *z) {
  if (ReadU64(z) != MAGIC_SAMPLE_ZONE) return false;
  // These offsets hold the floats; NaN and infinity fail the test. The flag at 48 is an integer
  // and is tested apart.
  for (uint64_t offset : {16u, 20u, 24u, 28u, 52u})
    if (!isfinite(ReadF32(z + offset))) return false;
  return ReadU32(z + 48) <= 1;
}

}  // namespace

// A component has to be a single name within its folder, hence no empty text, ".", ".." or
// slashes. Longer runs of dots such as "..." pass. The control test also covers 0x1C, the
// separator itself.
bool BankComponentIsValid(const char *component, uint64_t length) {
  if (length == 0) return false;
  if (component[0] == '.' && (length == 1 || (length == 2 && component[1] == '.'))) return false;
  for (uint64_t i = 0; i < length; i++) {
    uint8_t byte = static_cast<uint8_t>(component[i]);
    if (byte == '/' || byte == '\\' || ByteIsControl(byte)) return false;
  }
  return true;
}

bool BankPathIsValid(const char *path, uint64_t length) {
  if (length > BANK_PATH_LIMIT) return false;
  int separators = 0;
  uint64_t start = 0;
  // Running to i == length treats the end as a last separator, so the final component is checked
  // too. An empty path, or a leading, trailing or doubled separator, yields an empty component and
  // fails.
  for (uint64_t i = 0; i <= length; i++) {
    if (i < length && path[i] != BANK_SEPARATOR) continue;
    if (!BankComponentIsValid(path + start, i - start)) return false;
    if (i < length && ++separators > BANK_SEPARATOR_LIMIT) return false;
    start = i + 1;
  }
  return true;
}

bool BankPatchNameIsValid(const char *name, uint64_t length) {
  // The length test has to come first: it keeps the start of the comparison inside name. The
  // comparison is case-sensitive.
  return length >= PATCH_NAME_MINIMUM && memcmp(name + length - PATCH_SUFFIX_LENGTH, ".synthpatch", PATCH_SUFFIX_LENGTH) == 0;
}

// remaining is the number of file bytes after this header. When the result is false, entry may be
// partly filled and must not be used.
bool BankEntryDecode(const uint8_t header[BANK_HEADER_SIZE], uint64_t remaining, BankEntry *entry) {
  // The copies below leave out the terminating 0, so strrchr and strlen on path rely on this
  // zeroing.
  memset(entry, 0, sizeof(*entry));
  if (ReadU64(header) != MAGIC_PATCH_RECORD) return false;
  entry->kind = ReadU64(header + 8);
  entry->size = ReadU64(header + 16);
  if (entry->size > BANK_DATA_LIMIT || entry->size > remaining) return false;
  const uint8_t *field = header + 24;
  if (entry->kind == BANK_ENTRY_SAMPLE) {
    entry->sampleId = ReadU64(field);
    entry->sampleKind = static_cast<int32_t>(ReadU32(field + 8));
    entry->subcategory = static_cast<int32_t>(ReadU32(field + 12));
    uint64_t length = BoundedLength(field + 16, BANK_SAMPLE_NAME_SIZE);
    // A length equal to the field size means no 0 was found, so the name is refused rather than
    // cut.
    if (length == BANK_SAMPLE_NAME_SIZE) return false;
    for (uint64_t i = 0; i < length; i++)
      if (ByteIsControl(field[16 + i])) return false;
    memcpy(entry->name, field + 16, length);
    return true;
  }
  if (entry->kind != BANK_ENTRY_PATCH && entry->kind != BANK_ENTRY_FOLDER) return false;
  if (entry->kind == BANK_ENTRY_FOLDER && entry->size != 0) return false;
  // Searching one byte beyond the limit lets a path of exactly BANK_PATH_LIMIT bytes pass if its 0
  // follows, while a missing 0 gives BANK_PATH_LIMIT + 1 and fails.
  uint64_t length = BoundedLength(field, BANK_PATH_LIMIT + 1);
  if (length > BANK_PATH_LIMIT) return false;
  memcpy(entry->path, field, length);
  if (!BankPathIsValid(entry->path, length)) return false;
  // Only the last component of a patch path needs the suffix; folder entries may have any valid
  // name.
  if (entry->kind == BANK_ENTRY_PATCH) {
    const char *name = strrchr(entry->path, BANK_SEPARATOR);
    name = name ? name + 1 : entry->path;
    if (!BankPatchNameIsValid(name, strlen(name))) return false;
  }
  return true;
}

// Kind, size and path are written unchecked; BankEntryDecode applies the rules, such as size 0 for
// a folder.
void BankEntryEncode(uint64_t kind, uint64_t size, const char *path, uint8_t header[BANK_HEADER_SIZE]) {
  memset(header, 0, BANK_HEADER_SIZE);
  WriteU64(header, MAGIC_PATCH_RECORD);
  WriteU64(header + 8, kind);
  WriteU64(header + 16, size);
  uint64_t length = strnlen(path, BANK_FIELD_SIZE - 1);
  memcpy(header + 24, path, length);
}

StoredSampleCheck StoredSampleCheckBegin(void) {
  StoredSampleCheck check = {};
  check.need = 8;
  return check;
}

// A sample arrives in chunks of any size, so a header or its data may be split between calls. The
// state carries over: with 8000 data bytes due and 3000 left in this chunk, skip stays at 5000 for
// the next call.
void StoredSampleCheckFeed(StoredSampleCheck *check, const uint8_t *bytes, uint64_t count) {
  while (count > 0 && !check->failed) {
    if (check->skip > 0) {
      uint64_t take = count < check->skip ? count : check->skip;
      check->skip -= take;
      bytes += take;
      count -= take;
      continue;
    }
    uint64_t take = check->need - check->have;
    if (take > count) take = count;
    memcpy(check->header + check->have, bytes, take);
    check->have += take;
    bytes += take;
    count -= take;
    if (check->have < check->need) continue;
    if (check->need == 8) {
      // The magic says what follows: a zone record (only where a block may
      // start afresh) or a block header.
      uint64_t magic = ReadU64(check->header);
      // have stays at 8 when need grows, so the rest of the record is appended behind its magic
      // and the validators see it whole.
      if (magic == MAGIC_SAMPLE_ZONE && !check->afterZone) check->need = SAMPLE_ZONE_SIZE;
      else if (magic == MAGIC_SAMPLE_DATA) check->need = SAMPLE_BLOCK_HEADER_SIZE;
      else check->failed = true;
      continue;
    }
    // need alone tells which record was gathered, so the zone size, the block header size and 8
    // must all differ.
    if (check->need == SAMPLE_ZONE_SIZE) {
      if (!ZoneIsValid(check->header)) check->failed = true;
      check->afterZone = true;
    } else {
      uint64_t dataBytes = 0;
      if (!BlockHeaderIsValid(check->header, &dataBytes)) check->failed = true;
      check->skip = dataBytes;
      check->afterZone = false;
    }
    check->have = 0;
    check->need = 8;
  }
}

bool StoredSampleCheckEnd(const StoredSampleCheck *check) {
  // Rejects a sample that stops inside a header, inside block data, or after a zone with no block.
  // If nothing was fed, the result is true.
  return !check->failed && check->have == 0 && check->skip == 0 && !check->afterZone;
}

// The file must be positioned at its start, since offset counts from 0. Reading moves the
// position, so a later pass has to seek back. After a failure, summary holds the counts up to that
// point.
BankScanResult BankScan(FileHandle file, BankSummary *summary) {
  *summary = BankSummary{};
  uint64_t fileSize = 0;
  if (!FileGetSize(file, &fileSize)) return BANK_SCAN_READ_ERROR;
  uint64_t offset = 0;
  uint8_t header[BANK_HEADER_SIZE];
  uint8_t buffer[BANK_COPY_SIZE];
  for (;;) {
    uint64_t got = 0;
    if (!FileReadUpTo(file, header, BANK_HEADER_SIZE, &got)) return BANK_SCAN_READ_ERROR;
    // Fewer bytes than a header end the scan successfully, so an empty file gives zero counts.
    if (got < BANK_HEADER_SIZE) return BANK_SCAN_OK;
    offset += BANK_HEADER_SIZE;
    BankEntry entry;
    // The comparison keeps the unsigned subtraction from wrapping if the file yields more bytes
    // than the size taken at the start.
    if (!BankEntryDecode(header, fileSize > offset ? fileSize - offset : 0, &entry)) return BANK_SCAN_INVALID;
    if (entry.kind == BANK_ENTRY_FOLDER) {
      summary->folders++;
    } else if (entry.kind == BANK_ENTRY_PATCH) {
      summary->patches++;
      summary->patchBytes += entry.size;
      // Patch data is skipped, not examined. That it lies within the file was settled by the size
      // check in BankEntryDecode.
      if (!FileSeekRelative(file, static_cast<int64_t>(entry.size))) return BANK_SCAN_READ_ERROR;
    } else {
      summary->samples++;
      summary->sampleBytes += entry.size;
      // Each sample gets a fresh state, so a zone at the end of one entry cannot pair with a block
      // in the next.
      StoredSampleCheck check = StoredSampleCheckBegin();
      for (uint64_t left = entry.size; left > 0;) {
        uint64_t chunk = left < BANK_COPY_SIZE ? left : BANK_COPY_SIZE;
        if (!FileReadExact(file, buffer, chunk)) return BANK_SCAN_READ_ERROR;
        StoredSampleCheckFeed(&check, buffer, chunk);
        if (check.failed) return BANK_SCAN_INVALID;
        left -= chunk;
      }
      if (!StoredSampleCheckEnd(&check)) return BANK_SCAN_INVALID;
    }
    offset += entry.size;
  }
}
