// Vector paths: point merging, cubic flattening, arcs, transforms and the fill
// shape of a path's closed contours.
#include "ui/path.h"

#include <math.h>
#include <stdlib.h>

#include "base/array.h"

namespace {

// Arcs longer than this many steps are drawn with longer steps, so a huge
// radius or angle cannot exhaust memory.
const double ArcStepLimit = 65536.0;

// Index of the open contour's first point; equal to pointCount when that contour is still empty.
int PathLastEnd(const RastPath *path) {
  return path->contourEndCount ? path->contourEnds[path->contourEndCount - 1] : 0;
}

}  // namespace

void RastPathAddPoint(RastPath *path, float x, float y) {
  // Merging looks only inside the open contour, so a new contour may start exactly where the
  // previous one ended.
  if (path->pointCount > PathLastEnd(path)) {
    const float *last = path->points[path->pointCount - 1];
    float dx = x - last[0], dy = y - last[1];
    // An offset of (0.06, 0.06) gives 0.0072 and is dropped; (0.08, 0.08) gives 0.0128 and is
    // kept.
    if (dx * dx + dy * dy < 0.01f) return;
  }
  // If the array cannot grow, the point is dropped and the count stays valid.
  if (!ArrayReserve(&path->points, &path->pointCapacity, static_cast<uint64_t>(path->pointCount) + 1, 16)) return;
  path->points[path->pointCount][0] = x;
  path->points[path->pointCount][1] = y;
  path->pointCount++;
}

void RastPathAddPoints(RastPath *path, const float pts[][2], int n, float sx, float sy) {
  for (int i = 0; i < n; i++) RastPathAddPoint(path, pts[i][0] * sx, pts[i][1] * sy);
}

void RastFlattenCubic(RastPath *path, const float p0[2], const float p1[2], const float p2[2], const float p3[2],
                      int depth) {
  float a[2] = {p0[0], p0[1]}, b[2] = {p1[0], p1[1]}, c[2] = {p2[0], p2[1]}, d[2] = {p3[0], p3[1]};
  while (depth < 9) {
    float dx = d[0] - a[0], dy = d[1] - a[1];
    // e is the chord length times the summed distances of both control points from the chord. For
    // a chord of length 10 and controls 0.2 off it, e is 4 and 16 < 25 stops the halving.
    // Coinciding ends give 0 < 0, so a loop is still split.
    float e = fabsf(dy * (b[0] - d[0]) + dx * (d[1] - b[1])) + fabsf(dy * (c[0] - d[0]) + dx * (d[1] - c[1]));
    if (e * e < 0.25f * (dx * dx + dy * dy)) break;
    // de Casteljau at t = 0.5: the first half now, the second half next round.
    float ab[2], bc[2], cd[2], abc[2], bcd[2], mid[2];
    for (int k = 0; k < 2; k++) {
      ab[k] = (a[k] + b[k]) * 0.5f;
      bc[k] = (b[k] + c[k]) * 0.5f;
      cd[k] = (c[k] + d[k]) * 0.5f;
      abc[k] = (ab[k] + bc[k]) * 0.5f;
      bcd[k] = (bc[k] + cd[k]) * 0.5f;
      mid[k] = (abc[k] + bcd[k]) * 0.5f;
    }
    // The first half must be appended before the loop goes on, or the points would leave curve
    // order.
    RastFlattenCubic(path, a, ab, abc, mid, depth + 1);
    for (int k = 0; k < 2; k++) {
      a[k] = mid[k];
      b[k] = bcd[k];
      c[k] = cd[k];
    }
    depth++;
  }
  RastPathAddPoint(path, d[0], d[1]);
}

void RastPathAddCubics(RastPath *path, const float pts[][2], int n, float sx, float sy) {
  if (n < 4) return;
  RastPathAddPoint(path, pts[0][0] * sx, pts[0][1] * sy);
  // Neighbouring segments share an end point, hence the step of 3: 7 points make two segments, and
  // a sixth point without a seventh is ignored.
  for (int i = 0; i < n - 3; i += 3) {
    float p[4][2];
    for (int k = 0; k < 4; k++) {
      p[k][0] = pts[i + k][0] * sx;
      p[k][1] = pts[i + k][1] * sy;
    }
    RastFlattenCubic(path, p[0], p[1], p[2], p[3], 0);
  }
}

void RastPathAddArc(RastPath *path, float cx, float cy, float r, float a0, float a1) {
  if (!(r > 0)) {
    RastPathAddPoint(path, cx, cy);
    return;
  }
  // Steps in double: in single precision 1 − 1/(32 r²) rounds to 1 for radii
  // above about 500 and the step would become 0. Below a radius of 1/8 the
  // cosine leaves −1..1 and the step is a half turn.
  double radius = r;
  // For r = 10 the step is about 0.025 radians, an arc length of 0.25, so a full circle takes
  // about 251 steps.
  double cosine = 1.0 - 1.0 / (32.0 * radius * radius);
  double step = acos(cosine < -1.0 ? -1.0 : cosine);
  double span = fabs(static_cast<double>(a1) - a0);
  double steps = span / step;
  // A step of 0 makes the quotient infinite, which takes the limit, or NaN for an empty span,
  // which gives 1.
  int n = steps >= ArcStepLimit ? static_cast<int>(ArcStepLimit) : steps >= 1.0 ? static_cast<int>(steps) : 1;
  for (int i = 0; i <= n; i++) {
    double angle = a0 + (static_cast<double>(a1) - a0) * i / n;
    RastPathAddPoint(path, static_cast<float>(cx + radius * cos(angle)), static_cast<float>(cy + radius * sin(angle)));
  }
}

void RastPathEndContour(RastPath *path) {
  // Without new points no end is stored, so repeated calls add no empty contours.
  if (path->pointCount == PathLastEnd(path)) return;
  if (!ArrayReserve(&path->contourEnds, &path->contourEndCapacity, static_cast<uint64_t>(path->contourEndCount) + 1, 4))
    return;
  path->contourEnds[path->contourEndCount++] = path->pointCount;
}

void RastPathTranslate(RastPath *path, float dx, float dy) {
  if (dx == 0 && dy == 0) return;
  for (int i = 0; i < path->pointCount; i++) {
    path->points[i][0] += dx;
    path->points[i][1] += dy;
  }
}

void RastPathTransform(RastPath *path, const float m[6]) {
  for (int i = 0; i < path->pointCount; i++) {
    // Both old coordinates are read first because the new y still needs the old x.
    float x = path->points[i][0], y = path->points[i][1];
    path->points[i][0] = m[2] + (x * m[0] + y * m[1]);
    path->points[i][1] = m[5] + (x * m[3] + y * m[4]);
  }
}

// The record ends up zeroed, so the path can be filled again or destroyed twice.
void RastPathDestroy(RastPath *path) {
  free(path->contourEnds);
  free(path->points);
  *path = RastPath{};
}

RastShape RastPathFillShape(RastPath *path) {
  RastShape shape;
  RastShapeInit(&shape);
  if (path->pointCount <= 2) return shape;
  // This closes the last contour in the caller's path too; points appended later start a new one.
  RastPathEndContour(path);
  int start = 0;
  for (int k = 0; k < path->contourEndCount; k++) {
    int end = path->contourEnds[k];
    // The edges hold copied coordinates, so the shape does not depend on the path afterwards. A
    // contour of one point adds no edge.
    RastShapeAddContour(&shape, path->points + start, 1, false, end - start);
    start = end;
  }
  return shape;
}

RastVector RastScale(float ax, float ay, float bx, float by) { return RastVector{ax * bx, ay * by}; }
