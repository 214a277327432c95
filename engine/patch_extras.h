// The per-patch data block beside the 276 values: user curves, trancegate
// masks, pattern-delay levels, author and text, with their defaults and stream.
#pragma once
#include <stdint.h>

#include "base/stream.h"

constexpr int32_t CURVE_COUNT = 32;
constexpr uint16_t CURVE_POINTS_MIN = 2;
constexpr uint16_t CURVE_POINTS_MAX = 20000;
constexpr float CURVE_CURVATURE_MAX = 20.0f;  // curvature lies in -20..20
// A curve record starts with this tag; an older record starts with its point
// count, at most CURVE_OLD_COUNT_MAX. Anything in between is invalid.
constexpr uint16_t CURVE_RECORD_TAG = 0xFFFF;
constexpr uint16_t CURVE_OLD_COUNT_MAX = 0xFEFF;

constexpr int32_t PATCH_EFFECT_INSTANCE_COUNT = 3;
constexpr int32_t TRANCEGATE_MASK_COUNT = 2;
constexpr uint16_t TRANCEGATE_MASK_DEFAULT = 0x7575;
constexpr int32_t PATTERN_DELAY_STEP_COUNT = 16;
constexpr int32_t PATTERN_DELAY_CHANNEL_COUNT = 2;
constexpr int32_t PATCH_AUTHOR_SIZE = 40;
constexpr int32_t PATCH_TEXT_SIZE = 240;

// Stream version written; version 1 streams have no author and text.
constexpr uint8_t PATCH_EXTRAS_VERSION = 2;

struct CurvePoint {
  float x;          // 0..1, non-decreasing along the curve
  float y;          // 0..1
  float curvature;  // -20..20, shapes the segment that ends at this point
};

struct Curve {
  uint16_t count;      // 2..20000 for a curve in use, 0 once released
  uint16_t loopStart;  // point where a looping evaluation restarts; 0 for none
  CurvePoint *points;  // count points, owned
  CurvePoint *snapshot;  // the curve editor's copy while a range moves; never saved
  uint16_t snapshotCount;
  // Set by every writer of points, count or loop start (CurveChanged) to a
  // value no change of any curve had before; 0 for the built-in defaults. The
  // render rebuilds its lookup tables when it differs from the one they were built from.
  uint64_t changes;
};

// Masks: bit i is step i of 16; mask 0 is the left (or both) channel, mask 1
// the right. Levels: channel 0 left (or both), channel 1 right.
struct PatchExtras {
  Curve curves[CURVE_COUNT];
  uint16_t trancegateMasks[PATCH_EFFECT_INSTANCE_COUNT][TRANCEGATE_MASK_COUNT];
  float patternDelayLevels[PATCH_EFFECT_INSTANCE_COUNT][PATTERN_DELAY_STEP_COUNT][PATTERN_DELAY_CHANNEL_COUNT];
  char author[PATCH_AUTHOR_SIZE];  // zero-terminated
  char text[PATCH_TEXT_SIZE];      // zero-terminated; carried, never shown
};

// Default pattern-delay levels of every instance: 0.8, 0.4 and 0.2 at steps
// 4, 8 and 12 on both channels.
extern const float PatternDelayDefaultLevels[PATTERN_DELAY_STEP_COUNT][PATTERN_DELAY_CHANNEL_COUNT];

// The three points of curve index's default shape.
constexpr int32_t CURVE_DEFAULT_POINT_COUNT = 3;
const CurvePoint *CurveDefaultPoints(int32_t index);

// Marks the curve changed: its points, count or loop start were written.
void CurveChanged(Curve *curve);
// Frees the points and snapshot; count, snapshot count and loop start become 0.
void CurveRelease(Curve *curve);
// Replaces the curve by (0, 0), (1, 0), curvature 0, loop start 0. False when
// the points cannot be allocated (the curve is then released).
bool CurveSetFallback(Curve *curve);
// Writes one tagged record; false at the first failed write, leaving the rest
// of the record unwritten.
bool CurveWrite(const Curve *curve, StreamFunction write, void *user);
// Replaces the curve by one record from the stream. Once the point count is
// known the whole record is consumed, valid or not, so a caller can go on
// with the next record. False, with the curve released, for an invalid tag,
// a count outside 2..20000, a point outside its range (NaN included) or a
// short read.
bool CurveRead(Curve *curve, StreamFunction read, void *user);
// As CurveRead, telling a curve that could not be allocated (the record is
// still consumed) apart from a bad record.
constexpr int32_t CURVE_READ_OK = 0;
constexpr int32_t CURVE_READ_INVALID = 1;
constexpr int32_t CURVE_READ_NO_MEMORY = 2;
int32_t CurveReadRecord(Curve *curve, StreamFunction read, void *user);

// The curves a unit owns: first index and count, false for a unit without
// curves. Generator curve kinds own their single curve.
bool UnitCurveRange(int32_t unit, int32_t *first, int32_t *count);

// A new block holding the defaults; null when the allocator fails.
PatchExtras *PatchExtrasCreate();
// Frees the block and its curve arrays and clears the pointer; nothing when
// it is already null.
void PatchExtrasDestroy(PatchExtras **extras);
// Writes the stream; -1 when the version byte, masks, levels, author or text
// fail to write, or when there is no block. A curve whose write fails leaves
// its record short and the next curve follows.
int32_t PatchExtrasSave(const PatchExtras *extras, const StreamCallbacks *stream);
// Releases *extras and reads a new block. -1 with *extras null when the
// version byte is missing or 0; -1 with the block as far as it was read when
// a later read fails. Curves that fail to read get the fallback; one that
// could not be allocated also gives -1, so a lost curve is never a load.
int32_t PatchExtrasLoad(PatchExtras **extras, const StreamCallbacks *stream);
// Gives every point of the unit's curves (every unit 0..21 for -1) a random
// y and curvature from rand(); x and counts stay. Generator curve kinds and
// units without curves are left alone.
void PatchExtrasRandomise(PatchExtras *extras, int32_t unit);
