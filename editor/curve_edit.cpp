// Point insertion, deletion and copying of user curves, each under the
// instance's render lock so the render never sees a half-changed curve.
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include "editor/curve_editor.h"
#include "engine/instance.h"

namespace {

// Removes point d and applies the loop start rule; the lock is held.
void CurveRemoveAt(Curve *curve, int32_t d) {
  // Keeps loopStart on the same point while the ones behind it move down: with loopStart 4,
  // removing point 2 makes it 3. Removing the start point itself sets it back to 0.
  if (d == curve->loopStart)
    curve->loopStart = 0;
  else if (d < curve->loopStart)
    curve->loopStart--;
  memmove(curve->points + d, curve->points + d + 1, sizeof(CurvePoint) * (curve->count - d - 1));
  curve->count--;
  CurveChanged(curve);
}

}  // namespace

CurveMenuTarget CurveMenuRecord = {nullptr, -1};

int32_t CurveInsertPoint(MyPlugin *instance, Curve *curve, float x, float y) {
  if (!curve->points || curve->count >= CURVE_POINTS_MAX) return -1;
  // The strict comparison below puts a new point in front of existing ones with the same x.
  int32_t g = 0;
  while (g < curve->count && curve->points[g].x < x) g++;
  pthread_mutex_lock(&instance->instanceMutex);
  // The old pointer is replaced only after success, since a failed realloc leaves the old block
  // and the curve valid.
  CurvePoint *grown =
      static_cast<CurvePoint *>(realloc(curve->points, sizeof(CurvePoint) * (static_cast<size_t>(curve->count) + 1)));
  if (!grown) {
    pthread_mutex_unlock(&instance->instanceMutex);
    return -1;
  }
  curve->points = grown;
  // The old start point moves up by one, so loopStart follows it; with loopStart 0 a point
  // inserted at 0 becomes the new start.
  if (g < curve->loopStart || (g == curve->loopStart && curve->loopStart > 0)) curve->loopStart++;
  memmove(grown + g + 1, grown + g, sizeof(CurvePoint) * (curve->count - g));
  grown[g] = CurvePoint{x, y, 0};
  curve->count++;
  CurveChanged(curve);
  pthread_mutex_unlock(&instance->instanceMutex);
  return g;
}

bool CurveDeletePoint(MyPlugin *instance, Curve *curve, int32_t index) {
  if (curve->count <= CURVE_POINTS_MIN || index < 0 || index >= curve->count) return false;
  pthread_mutex_lock(&instance->instanceMutex);
  CurveRemoveAt(curve, index);
  pthread_mutex_unlock(&instance->instanceMutex);
  return true;
}

void CurveDeleteRange(MyPlugin *instance, Curve *curve, int32_t first, int32_t end) {
  int32_t n = curve->count;
  if (first < 0 || first >= n || end > n || first >= end) return;
  pthread_mutex_lock(&instance->instanceMutex);
  // Each removal moves the rest down, so the index stays at first. With 4 points and the range
  // 0..4 two go and the last two remain.
  for (int32_t i = first; i < end && curve->count > CURVE_POINTS_MIN; i++) CurveRemoveAt(curve, first);
  pthread_mutex_unlock(&instance->instanceMutex);
}

bool CurveCopyPoints(MyPlugin *instance, Curve *curve, const Curve *source) {
  // A curve copied onto itself is refused, because realloc could move the block that
  // source->points still names.
  if (curve == source || !source->points || source->count < CURVE_POINTS_MIN) return false;
  size_t bytes = sizeof(CurvePoint) * source->count;
  pthread_mutex_lock(&instance->instanceMutex);
  CurvePoint *points = static_cast<CurvePoint *>(realloc(curve->points, bytes));
  bool copied = points != nullptr;
  if (copied) {
    memcpy(points, source->points, bytes);
    curve->points = points;
    curve->count = source->count;
    CurveChanged(curve);
  }
  pthread_mutex_unlock(&instance->instanceMutex);
  return copied;
}
