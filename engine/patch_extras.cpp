// The per-patch data block: defaults, release, the little-endian stream of
// curves, masks, levels, author and text, and curve randomising.
#include "engine/patch_extras.h"

#include <atomic>
#include <bit>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "engine/parameter_table.h"

// Points and levels travel as raw float arrays, which is the stream's layout
// only on a little-endian machine without padding.
static_assert(std::endian::native == std::endian::little);
// These sizes are part of the stored format: three floats per point, and 96 float levels in all. A
// change would shift everything that follows in the stream.
static_assert(sizeof(CurvePoint) == 12);
static_assert(sizeof(PatchExtras::patternDelayLevels) == 384);

namespace {

constexpr CurvePoint CurveDefaultGenerator[3] = {{0.0f, 0.0f, 0.0f}, {0.0625f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f}};
constexpr CurvePoint CurveDefaultMath[3] = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f}};
constexpr CurvePoint CurveDefaultOther[3] = {{0.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
// Flat at zero; it replaces a stored curve that could not be read, while new blocks start from the
// three default shapes above.
constexpr CurvePoint CurveFallback[2] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};


// Maps a unit to a run of count curves beginning at first in the block's curve array, so generator
// 2 owns curves 3 to 5.
struct UnitCurves {
  int32_t unit;
  int32_t first;
  int32_t count;
};
constexpr UnitCurves UnitCurveTable[] = {
    {UNIT_GENERATOR_1, 0, 3}, {UNIT_GENERATOR_2, 3, 3}, {UNIT_MATH_1, 13, 1}, {UNIT_MATH_2, 14, 1},
    {UNIT_LFO_1, 18, 1},      {UNIT_LFO_2, 19, 1},      {UNIT_LFO_3, 20, 1},
};
constexpr int32_t GENERATOR_CURVE_KINDS = 6;
// Randomising every unit walks the unit kinds 0..21.
constexpr int32_t RANDOMISE_ALL_UNITS = -1;
// Stays below UNIT_GENERATOR_CURVE, so the walk reaches the generator curves through their two
// units and not a second time one by one.
constexpr int32_t RANDOMISE_UNIT_LAST = 21;

constexpr uint64_t MASK_BYTES = 2 * PATCH_EFFECT_INSTANCE_COUNT * TRANCEGATE_MASK_COUNT;

// Once one read has failed every later one fails too, so a stream that ends
// early cannot be read on from the middle of a record.
struct StickyReader {
  StreamFunction read;
  void *user;
  bool failed;
};

// Has the shape of a StreamFunction itself, with the reader as user, so the record readers below
// work the same with a sticky or a plain stream.
bool StickyRead(void *user, uint8_t *bytes, uint64_t count) {
  StickyReader *reader = static_cast<StickyReader *>(user);
  if (reader->failed) return false;
  if (!reader->read(reader->user, bytes, count)) reader->failed = true;
  return !reader->failed;
}

// Low byte first: bytes 0x34, 0x12 give 0x1234. The value is left untouched when the read fails.
bool StreamReadU16(StreamFunction read, void *user, uint16_t *value) {
  uint8_t bytes[2];
  if (!read(user, bytes, 2)) return false;
  *value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  return true;
}

bool StreamWriteU16(StreamFunction write, void *user, uint16_t value) {
  uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return write(user, bytes, 2);
}

// Consumes the points of a record that is refused, so the next record starts
// where it should.
bool StreamSkip(StreamFunction read, void *user, uint64_t count) {
  // Reads in pieces so that no memory is needed: 65535 points are 786420 bytes, skipped in 656
  // reads.
  uint8_t buffer[1200];
  while (count) {
    uint64_t chunk = count < sizeof(buffer) ? count : sizeof(buffer);
    if (!read(user, buffer, chunk)) return false;
    count -= chunk;
  }
  return true;
}

// Written as a rejection so that NaN, which fails every comparison, is refused.
bool CurvePointIsInvalid(const CurvePoint &point) {
  return !(point.x >= 0.0f && point.x <= 1.0f) || !(point.y >= 0.0f && point.y <= 1.0f) ||
         !(point.curvature >= -CURVE_CURVATURE_MAX && point.curvature <= CURVE_CURVATURE_MAX);
}

// Replaces the curve's points with a copy of its own and resets loopStart through CurveRelease.
// The old points are freed first, so the source must not belong to this curve, and a failed
// allocation leaves the curve empty.
bool CurveSetPoints(Curve *curve, const CurvePoint *points, uint16_t count) {
  CurveRelease(curve);
  CurvePoint *copy = static_cast<CurvePoint *>(calloc(count, sizeof(CurvePoint)));
  if (!copy) return false;
  memcpy(copy, points, count * sizeof(CurvePoint));
  curve->points = copy;
  curve->count = count;
  CurveChanged(curve);
  return true;
}


// The result can be exactly 1: where rand reaches 2147483647, the cast to float rounds it up to
// 2147483648.
float RandomUnit() { return static_cast<float>(rand()) / 2147483648.0f; }

// Changes only the height and bend of existing points; their positions, number and the loop start
// stay. Single generator curves (units 50 and up) are refused here although UnitCurveRange knows
// them.
void PatchExtrasRandomiseUnit(PatchExtras *extras, int32_t unit) {
  int32_t first, count;
  if (unit >= UNIT_GENERATOR_CURVE || !UnitCurveRange(unit, &first, &count)) return;
  for (int32_t c = first; c < first + count; c++) {
    Curve *curve = &extras->curves[c];
    for (uint16_t p = 0; p < curve->count; p++) {
      curve->points[p].y = RandomUnit();
      // Spreads 0..1 over -20..20, so 0.75 gives a curvature of 10.
      curve->points[p].curvature = RandomUnit() * 40.0f - 20.0f;
    }
    CurveChanged(curve);
  }
}

// A stored level that is NaN or infinite is refused (0); one outside 0..1 is
// brought back into range.
float PatternDelayLevelFromStream(float level) {
  // Must come before the clamp: NaN fails both comparisons there and would be returned unchanged,
  // and plus infinity would become 1.
  if (!isfinite(level)) return 0.0f;
  return level < 0.0f ? 0.0f : level > 1.0f ? 1.0f : level;
}

// Masks, levels and, from version 2, author and text; false at the first
// failed read, the block holding what was read before it.
bool PatchExtrasReadTail(PatchExtras *block, uint8_t version, StreamFunction read, void *user) {
  uint8_t masks[MASK_BYTES];
  if (!read(user, masks, sizeof(masks))) return false;
  for (int32_t i = 0; i < PATCH_EFFECT_INSTANCE_COUNT; i++)
    for (int32_t m = 0; m < TRANCEGATE_MASK_COUNT; m++) {
      // Masks lie instance by instance, two bytes each with the low byte first, matching the
      // layout PatchExtrasSave writes.
      const uint8_t *bytes = masks + 2 * (i * TRANCEGATE_MASK_COUNT + m);
      block->trancegateMasks[i][m] = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    }
  float levels[PATCH_EFFECT_INSTANCE_COUNT][PATTERN_DELAY_STEP_COUNT][PATTERN_DELAY_CHANNEL_COUNT];
  if (!read(user, reinterpret_cast<uint8_t *>(levels), sizeof(levels))) return false;
  for (int32_t i = 0; i < PATCH_EFFECT_INSTANCE_COUNT; i++)
    for (int32_t s = 0; s < PATTERN_DELAY_STEP_COUNT; s++)
      for (int32_t c = 0; c < PATTERN_DELAY_CHANNEL_COUNT; c++)
        block->patternDelayLevels[i][s][c] = PatternDelayLevelFromStream(levels[i][s][c]);
  // A version 1 stream ends here. PatchExtrasLoad passes a zeroed block, so author and text stay
  // empty.
  if (version < 2) return true;
  return read(user, reinterpret_cast<uint8_t *>(block->author), PATCH_AUTHOR_SIZE) &&
         read(user, reinterpret_cast<uint8_t *>(block->text), PATCH_TEXT_SIZE);
}

}  // namespace

// Echoes that halve every four steps: counted from 0, steps 4, 8 and 12 have 0.8, 0.4 and 0.2 on
// both channels, the others are silent.
const float PatternDelayDefaultLevels[PATTERN_DELAY_STEP_COUNT][PATTERN_DELAY_CHANNEL_COUNT] = {
    {0, 0},       {0, 0}, {0, 0}, {0, 0}, {0.8f, 0.8f}, {0, 0}, {0, 0}, {0, 0},
    {0.4f, 0.4f}, {0, 0}, {0, 0}, {0, 0}, {0.2f, 0.2f}, {0, 0}, {0, 0}, {0, 0},
};

const CurvePoint *CurveDefaultPoints(int32_t index) {
  if (index < 6) return CurveDefaultGenerator;
  if (index == 13 || index == 14) return CurveDefaultMath;
  return CurveDefaultOther;
}

void CurveChanged(Curve *curve) {
  // Shared by every instance and thread, so that a change count is never
  // reused, whichever block or curve it lands in.
  static std::atomic<uint64_t> changes{0};
  // Relaxed order is enough, as only the uniqueness of the number matters. Adding 1 keeps 0 for a
  // zeroed curve that has never changed.
  curve->changes = changes.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Also works on a zeroed curve, since free accepts null. Nothing may still use the points or the
// snapshot, and the curve is left empty with a new change count.
void CurveRelease(Curve *curve) {
  free(curve->points);
  free(curve->snapshot);
  curve->points = nullptr;
  curve->snapshot = nullptr;
  curve->count = 0;
  curve->snapshotCount = 0;
  curve->loopStart = 0;
  CurveChanged(curve);
}

bool CurveSetFallback(Curve *curve) { return CurveSetPoints(curve, CurveFallback, 2); }

// A record is tag, loop start and count, two bytes each, then 12 bytes per point: three points
// take 42 bytes. CurveReadRecord reads the same order.
bool CurveWrite(const Curve *curve, StreamFunction write, void *user) {
  if (!StreamWriteU16(write, user, CURVE_RECORD_TAG) || !StreamWriteU16(write, user, curve->loopStart) ||
      !StreamWriteU16(write, user, curve->count))
    return false;
  if (!curve->count) return true;
  // Write functions only read the bytes they are given.
  return write(user, reinterpret_cast<uint8_t *>(const_cast<CurvePoint *>(curve->points)),
               curve->count * sizeof(CurvePoint));
}

// Accepts two record forms: the tagged one CurveWrite produces, and an older one that begins
// directly with the count and has no loop start. The curve is emptied first and filled only after
// every point has passed, so any failure leaves it empty.
int32_t CurveReadRecord(Curve *curve, StreamFunction read, void *user) {
  CurveRelease(curve);
  uint16_t first, loopStart = 0, count;
  if (!StreamReadU16(read, user, &first)) return CURVE_READ_INVALID;
  if (first == CURVE_RECORD_TAG) {
    if (!StreamReadU16(read, user, &loopStart) || !StreamReadU16(read, user, &count)) return CURVE_READ_INVALID;
  } else if (first > CURVE_OLD_COUNT_MAX) {
    return CURVE_READ_INVALID;  // no count, so the record's length is unknown
  } else {
    count = first;
  }
  uint64_t bytes = static_cast<uint64_t>(count) * sizeof(CurvePoint);
  // The length is known even for a refused count, so the points are skipped and the next record
  // can still be read.
  if (count < CURVE_POINTS_MIN || count > CURVE_POINTS_MAX) {
    StreamSkip(read, user, bytes);
    return CURVE_READ_INVALID;
  }
  CurvePoint *points = static_cast<CurvePoint *>(calloc(count, sizeof(CurvePoint)));
  if (!points) {
    StreamSkip(read, user, bytes);
    return CURVE_READ_NO_MEMORY;
  }
  if (!read(user, reinterpret_cast<uint8_t *>(points), bytes)) {
    free(points);
    return CURVE_READ_INVALID;
  }
  // The whole record has been read by now, so refusing a bad point leaves the stream at the next
  // record without a skip.
  for (uint16_t p = 0; p < count; p++) {
    if (CurvePointIsInvalid(points[p])) {
      free(points);
      return CURVE_READ_INVALID;
    }
  }
  // The curve takes over the allocated points; CurveRelease frees them later.
  curve->points = points;
  curve->count = count;
  curve->loopStart = loopStart;
  CurveChanged(curve);
  return CURVE_READ_OK;
}

bool CurveRead(Curve *curve, StreamFunction read, void *user) {
  return CurveReadRecord(curve, read, user) == CURVE_READ_OK;
}

// Looks up whole units first, then single generator curves: unit 52 gives curve 2 with count 1. On
// false, first and count are not set.
bool UnitCurveRange(int32_t unit, int32_t *first, int32_t *count) {
  for (const UnitCurves &row : UnitCurveTable) {
    if (row.unit != unit) continue;
    *first = row.first;
    *count = row.count;
    return true;
  }
  if (unit >= UNIT_GENERATOR_CURVE && unit < UNIT_GENERATOR_CURVE + GENERATOR_CURVE_KINDS) {
    *first = unit - UNIT_GENERATOR_CURVE;
    *count = 1;
    return true;
  }
  return false;
}

// Returns a complete block or null. The zeroed allocation matters on failure: curves not yet set
// hold null pointers, which PatchExtrasDestroy can release.
PatchExtras *PatchExtrasCreate() {
  PatchExtras *extras = static_cast<PatchExtras *>(calloc(1, sizeof(PatchExtras)));
  if (!extras) return nullptr;
  for (int32_t c = 0; c < CURVE_COUNT; c++) {
    if (!CurveSetPoints(&extras->curves[c], CurveDefaultPoints(c), 3)) {
      PatchExtrasDestroy(&extras);
      return nullptr;
    }
  }
  for (int32_t i = 0; i < PATCH_EFFECT_INSTANCE_COUNT; i++) {
    for (int32_t m = 0; m < TRANCEGATE_MASK_COUNT; m++) extras->trancegateMasks[i][m] = TRANCEGATE_MASK_DEFAULT;
    memcpy(extras->patternDelayLevels[i], PatternDelayDefaultLevels, sizeof(PatternDelayDefaultLevels));
  }
  strcpy(extras->author, "author");
  return extras;
}

// Nulls the caller's pointer, so a second call does nothing.
void PatchExtrasDestroy(PatchExtras **extras) {
  if (!*extras) return;
  for (Curve &curve : (*extras)->curves) CurveRelease(&curve);
  free(*extras);
  *extras = nullptr;
}

int32_t PatchExtrasSave(const PatchExtras *extras, const StreamCallbacks *stream) {
  if (!extras || !stream || !stream->write) return -1;
  StreamFunction write = stream->write;
  void *user = stream->user;
  // Later blocks are still written after a failed write; any failure gives -1.
  uint8_t version = PATCH_EXTRAS_VERSION;
  bool written = write(user, &version, 1);
  // CurveWrite stands left of && so that it runs even after an earlier failure; swapping the
  // operands would drop the later curves.
  for (const Curve &curve : extras->curves) written = CurveWrite(&curve, write, user) && written;
  uint8_t masks[MASK_BYTES];
  for (int32_t i = 0; i < PATCH_EFFECT_INSTANCE_COUNT; i++)
    for (int32_t m = 0; m < TRANCEGATE_MASK_COUNT; m++) {
      uint16_t mask = extras->trancegateMasks[i][m];
      masks[2 * (i * TRANCEGATE_MASK_COUNT + m)] = static_cast<uint8_t>(mask);
      masks[2 * (i * TRANCEGATE_MASK_COUNT + m) + 1] = static_cast<uint8_t>(mask >> 8);
    }
  written = write(user, masks, sizeof(masks)) && written;
  // Levels and strings go through local copies, as the write function takes non-const bytes and
  // the block is const.
  float levels[PATCH_EFFECT_INSTANCE_COUNT][PATTERN_DELAY_STEP_COUNT][PATTERN_DELAY_CHANNEL_COUNT];
  memcpy(levels, extras->patternDelayLevels, sizeof(levels));
  written = write(user, reinterpret_cast<uint8_t *>(levels), sizeof(levels)) && written;
  char author[PATCH_AUTHOR_SIZE], text[PATCH_TEXT_SIZE];
  memcpy(author, extras->author, sizeof(author));
  memcpy(text, extras->text, sizeof(text));
  written = write(user, reinterpret_cast<uint8_t *>(author), sizeof(author)) && written;
  written = write(user, reinterpret_cast<uint8_t *>(text), sizeof(text)) && written;
  return written ? 0 : -1;
}

// The old block is destroyed before anything is read, so a failed load does not bring it back.
// Failures up to the allocation leave the pointer null; later ones return -1 but leave a block
// with what could be read. Versions above 2 are read like version 2.
int32_t PatchExtrasLoad(PatchExtras **extras, const StreamCallbacks *stream) {
  PatchExtrasDestroy(extras);
  if (!stream || !stream->read) return -1;
  StickyReader reader{stream->read, stream->user, false};
  uint8_t version;
  if (!StickyRead(&reader, &version, 1) || version == 0) return -1;
  PatchExtras *block = static_cast<PatchExtras *>(calloc(1, sizeof(PatchExtras)));
  if (!block) return -1;
  *extras = block;
  // A curve that cannot even take the fallback leaves the block incomplete.
  bool complete = true;
  for (Curve &curve : block->curves) {
    // A bad record falls back alone; a record that could not be held fails the load.
    int32_t read = CurveReadRecord(&curve, StickyRead, &reader);
    // CurveSetFallback comes first so that it always runs. When the stream ends early, the
    // remaining curves all turn flat without clearing complete; the tail's first read then fails
    // and gives -1.
    if (read != CURVE_READ_OK) complete = CurveSetFallback(&curve) && read != CURVE_READ_NO_MEMORY && complete;
  }
  complete = PatchExtrasReadTail(block, version, StickyRead, &reader) && complete;
  // Stored strings may fill their whole field, so the last byte is forced to zero to end them.
  block->author[PATCH_AUTHOR_SIZE - 1] = 0;
  block->text[PATCH_TEXT_SIZE - 1] = 0;
  return complete ? 0 : -1;
}

void PatchExtrasRandomise(PatchExtras *extras, int32_t unit) {
  if (!extras) return;
  if (unit != RANDOMISE_ALL_UNITS) {
    PatchExtrasRandomiseUnit(extras, unit);
    return;
  }
  // Unit kinds without a row in UnitCurveTable are passed over, which leaves 11 curves to
  // randomise.
  for (int32_t u = 0; u <= RANDOMISE_UNIT_LAST; u++) PatchExtrasRandomiseUnit(extras, u);
}
