// Curve evaluation shared by generators, LFOs and Math units, the generator
// lookup tables, and the default curves the render falls back on.
#include "engine/patch_extras.h"
#include "engine/fast_math.h"
#include "engine/render.h"

namespace {

Curve *DefaultCurvesBuild() {
  static Curve curves[CURVE_COUNT];
  for (int i = 0; i < CURVE_COUNT; i++)
    curves[i] = Curve{CURVE_DEFAULT_POINT_COUNT, 0, const_cast<CurvePoint *>(CurveDefaultPoints(i)), nullptr, 0, 0};
  return curves;
}

}  // namespace

const Curve *SynthDefaultCurves() {
  static const Curve *curves = DefaultCurvesBuild();
  return curves;
}

float SynthCurveEvaluate(const Curve *curves, int index, bool loopActive, float x) {
  if (!curves) return 0;
  const Curve *curve = &curves[index];
  if (curve->count < CURVE_POINTS_MIN || curve->count > CURVE_POINTS_MAX || !curve->points) return 0;
  const CurvePoint *points = curve->points;
  int count = curve->count;
  if (loopActive && curve->loopStart > 0 && curve->loopStart < count) {
    float start = points[curve->loopStart].x;
    x = start + x * (1 - start);
  }
  // The last point whose x is not above x (the first point above x, less
  // one); -1 when every point is above it. NaN is above no point.
  int low = 0, high = count;
  while (low < high) {
    int middle = low + (high - low) / 2;
    if (points[middle].x > x)
      high = middle;
    else
      low = middle + 1;
  }
  int last = low - 1;
  float x0, y0, x1, y1, e;
  if (last < 0) {
    x0 = 0, y0 = points[0].y, x1 = points[0].x, y1 = points[0].y, e = points[0].curvature;
  } else if (last == count - 1) {
    x0 = points[last].x, y0 = points[last].y, x1 = 1, y1 = points[last].y, e = 0;
  } else {
    x0 = points[last].x, y0 = points[last].y, x1 = points[last + 1].x, y1 = points[last + 1].y;
    e = points[last + 1].curvature;
  }
  float t = x1 - x0 < 0.0001f ? 1.0f : (x - x0) / (x1 - x0);
  if (e > 0)
    t = FastPow(t, e + 1);
  else if (e < 0)
    t = 1 - FastPow(1 - t, 1 - e);
  float result = y0 + t * (y1 - y0);
  if (!(result >= 0 && result <= 1)) return -1;
  return result;
}

void SynthCurveTableBuild(SynthCurveTable *table, const Curve *curves, int index) {
  for (int j = 0; j < SYNTH_CURVE_TABLE_SIZE; j++)
    table->value[j] = SynthCurveEvaluate(curves, index, false, j / 128.0f);
  for (int j = 0; j < SYNTH_CURVE_TABLE_SIZE; j++) {
    float here = table->value[j], next = table->value[(j + 1) % SYNTH_CURVE_TABLE_SIZE];
    if (here - next > 0.5f)
      next += 1;
    else if (next - here > 0.5f)
      next -= 1;
    table->next[j] = next;
  }
}
