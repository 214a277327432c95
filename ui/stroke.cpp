// The stroker: offset sides with their joins, caps, and the dash walk along a
// path; every outline becomes contours of a fill shape.
#include "ui/stroke.h"

#include <math.h>
#include <stdlib.h>

namespace {

const float Pi = 3.14159265358979f;
// More dashes than this are not cut from one path: lengths tiny against the
// path (or a path of astronomic length) would otherwise walk for ever.
const int DashLimit = 1 << 16;
const int RoundPointLimit = 4096;

RastVector Point(const float p[2]) { return RastVector{p[0], p[1]}; }
RastVector Add(RastVector a, RastVector b) { return RastVector{a.x + b.x, a.y + b.y}; }
RastVector Sub(RastVector a, RastVector b) { return RastVector{a.x - b.x, a.y - b.y}; }
RastVector Times(RastVector a, float s) { return RastVector{a.x * s, a.y * s}; }
float Cross(RastVector a, RastVector b) { return a.x * b.y - a.y * b.x; }
float Length2(RastVector a) { return a.x * a.x + a.y * a.y; }

void Append(RastPath *list, RastVector p) { RastPathAddPoint(list, p.x, p.y); }

RastVector Last(const RastPath *list) { return Point(list->points[list->pointCount - 1]); }

// The unit direction of a → b, or (0, 0) for a zero-length segment.
RastVector Direction(RastVector a, RastVector b) {
  RastVector d = Sub(b, a);
  float length = sqrtf(Length2(d));
  return length > 0 ? Times(d, 1.0f / length) : RastVector{0, 0};
}

// ceil((π/2) / acos(w / (w + 0.25))) + 1: arcs of round joins and caps keep
// within a quarter pixel of the circle.
int RoundPointCount(float w) {
  w = fabsf(w);
  float n = ceilf((Pi / 2) / acosf(w / (w + 0.25f))) + 1;
  if (!(n >= 2)) return 2;
  return n > RoundPointLimit ? RoundPointLimit : static_cast<int>(n);
}

// The integer part toward zero, for the arc-point thinning; NaN and huge
// values count as far away.
bool WithinOnePixel(float d) { return d > -1.0f && d < 1.0f; }

// A cap from first to last (the two sides' end points) around the end point e,
// whose end segment points outward along direction.
void CapAdd(RastShape *shape, RastPath *list, int cap, RastVector first, RastVector last, RastVector e,
            RastVector direction, float m) {
  list->pointCount = 0;
  Append(list, first);
  if (cap == RAST_CAP_SQUARE) {
    Append(list, Add(first, Times(direction, m)));
    Append(list, Add(last, Times(direction, m)));
  } else if (cap == RAST_CAP_ROUND) {
    RastVector from = Sub(e, last);
    float a0 = atan2f(from.y, from.x);
    // The half turn that passes through the outward direction.
    float a1 = Cross(from, direction) >= 0 ? a0 + Pi : a0 - Pi;
    RastArcPoints(list, RoundPointCount(m), e, a0, a1, fabsf(m));
  }
  Append(list, last);
  RastShapeAddContour(shape, list->points, 1, true, list->pointCount);
}

}  // namespace

void RastJoinLines(RastPath *side, RastVector a0, RastVector a1, RastVector b0, RastVector b1, RastVector v,
                   bool outer, float limit) {
  if (Length2(Sub(b0, a1)) < 0.01f) {
    Append(side, b0);
    return;
  }
  RastVector r = Sub(a1, a0), s = Sub(b1, b0);
  float denominator = Cross(r, s);
  if (!(fabsf(denominator) > 0)) {
    // Parallel offset lines (a half turn) meet nowhere: a bevel.
    Append(side, a1);
    Append(side, b0);
    return;
  }
  RastVector x = Add(a0, Times(r, Cross(Sub(b0, a0), s) / denominator));
  RastVector u = Sub(x, v);
  if (sqrtf(Length2(u)) > limit) {
    Append(side, a1);
    Append(side, b0);
    return;
  }
  if (!outer) {
    // Where the chord a0 → b1 crosses the line from v through x (v at 0, x at
    // 1): close to v, x lies beyond the short segments and the chord is used.
    RastVector g = Sub(b1, a0);
    float along = Cross(u, g);
    if (fabsf(along) > 0) {
      float q = Cross(Sub(a0, v), g) / along;
      if (q > -1 && q < 1) {
        Append(side, a0);
        Append(side, b1);
        return;
      }
    }
  }
  Append(side, x);
}

void RastArcPoints(RastPath *side, int n, RastVector centre, float a0, float a1, float r) {
  if (n < 2) n = 2;
  for (int i = 0; i < n; i++) {
    float angle = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n - 1);
    RastVector p{centre.x + r * cosf(angle), centre.y + r * sinf(angle)};
    if (i > 0 && i < n - 1 && side->pointCount) {
      RastVector last = Last(side);
      if (WithinOnePixel(p.x - last.x) && WithinOnePixel(p.y - last.y)) continue;
    }
    Append(side, p);
  }
}

void RastJoinRound(RastPath *side, RastVector a1, RastVector b0, RastVector v, float w) {
  float from = atan2f(a1.y - v.y, a1.x - v.x), to = atan2f(b0.y - v.y, b0.x - v.x);
  float turn = to - from;
  if (turn > Pi) turn -= 2 * Pi;
  if (turn < -Pi) turn += 2 * Pi;
  RastArcPoints(side, RoundPointCount(w), v, from, from + turn, fabsf(w));
}

void RastStrokeContour(RastShape *shape, const float pts[][2], int n, const RastStrokeStyle *style, bool open) {
  if (n < 2) return;
  // Zero-length segments have no direction: merge points first when needed.
  RastPath merged{};
  bool repeated = false;
  for (int i = 1; i < n && !repeated; i++) repeated = Length2(Sub(Point(pts[i]), Point(pts[i - 1]))) < 0.01f;
  if (repeated) {
    RastPathAddPoints(&merged, pts, n, 1, 1);
    pts = merged.points;
    n = merged.pointCount;
  }
  if (!open && n >= 2 && Length2(Sub(Point(pts[n - 1]), Point(pts[0]))) < 0.01f) n--;
  if (n < 2) {
    RastPathDestroy(&merged);
    return;
  }
  if (n == 2) open = true;

  int segments = open ? n - 1 : n;
  RastPath list{};
  RastVector ends[2][2] = {};  // [side][start, end]: the sides' actual first and last points, for the caps
  for (int pass = 0; pass < 2; pass++) {
    float w = pass == 0 ? style->halfWidths[1] : style->halfWidths[0];
    float sign = pass == 0 ? 1.0f : -1.0f;
    // Segment i's offset: along (−dy, dx) for the first side, the opposite for the second.
    auto offset = [&](int i, RastVector *start, RastVector *end) {
      RastVector a = Point(pts[i]), b = Point(pts[(i + 1) % n]);
      RastVector d = Direction(a, b);
      RastVector normal = Times(RastVector{-d.y, d.x}, sign * w);
      *start = Add(a, normal);
      *end = Add(b, normal);
    };
    list.pointCount = 0;
    RastVector a0, a1, b0, b1;
    if (open) {
      offset(0, &a0, &a1);
      Append(&list, a0);
    }
    for (int v = open ? 1 : 0; v < (open ? n - 1 : n); v++) {
      int incoming = (v + segments - 1) % segments;
      offset(incoming, &a0, &a1);
      offset(v, &b0, &b1);
      RastVector vertex = Point(pts[v]);
      float turn = Cross(Sub(vertex, Point(pts[(v + n - 1) % n])), Sub(Point(pts[(v + 1) % n]), vertex));
      bool outer = pass == 0 ? turn < 0 : turn > 0;
      if (style->join == RAST_JOIN_ROUND && outer) {
        RastJoinRound(&list, a1, b0, vertex, w);
      } else {
        float limit = INFINITY;
        if (outer) limit = style->join == RAST_JOIN_BEVEL ? 0.0f : w + style->miterValue;
        RastJoinLines(&list, a0, a1, b0, b1, vertex, outer, limit);
      }
    }
    if (open) {
      offset(n - 2, &a0, &a1);
      Append(&list, a1);
    }
    if (list.pointCount) {
      ends[pass][0] = Point(list.points[0]);
      ends[pass][1] = Last(&list);
    }
    RastShapeAddContour(shape, list.points, pass == 0 ? 1 : -1, open, list.pointCount);
  }

  if (open && list.pointCount) {
    float m = (style->halfWidths[0] + style->halfWidths[1]) * 0.5f;
    RastVector first = Point(pts[0]), second = Point(pts[1]);
    RastVector end = Point(pts[n - 1]), beforeEnd = Point(pts[n - 2]);
    CapAdd(shape, &list, style->cap, ends[0][1], ends[1][1], end, Direction(beforeEnd, end), m);
    CapAdd(shape, &list, style->cap, ends[1][0], ends[0][0], first, Direction(second, first), m);
  }
  RastPathDestroy(&list);
  RastPathDestroy(&merged);
}

RastShape RastStrokePath(RastPath *path, const RastStrokeStyle *style, bool open) {
  RastShape shape;
  RastShapeInit(&shape);
  if (path->pointCount < 2) return shape;
  RastPathEndContour(path);
  int start = 0;
  for (int k = 0; k < path->contourEndCount; k++) {
    int end = path->contourEnds[k];
    RastStrokeContour(&shape, path->points + start, end - start, style, open);
    start = end;
  }
  return shape;
}

namespace {

// A position on the walked polyline: segment from point(segment) to
// point(segment + 1), and the distance already covered on it.
struct DashWalk {
  const float (*points)[2];
  int count;  // points of the path
  bool closed;
  int segment;
  double along;
};

int WalkLength(const DashWalk *walk) { return walk->closed ? walk->count + 1 : walk->count; }

RastVector WalkPoint(const DashWalk *walk, int k) {
  if (walk->closed) return Point(walk->points[k == 0 ? walk->count - 1 : k - 1]);
  return Point(walk->points[k]);
}

// Moves on by distance, appending to collect (when given) every point passed
// and the end point. False when the path ended first.
bool WalkAdvance(DashWalk *walk, double distance, RastPath *collect) {
  int last = WalkLength(walk) - 1;
  while (walk->segment < last) {
    RastVector a = WalkPoint(walk, walk->segment), b = WalkPoint(walk, walk->segment + 1);
    double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    double length = sqrt(dx * dx + dy * dy);
    double left = length - walk->along;
    if (left >= distance) {
      walk->along += distance;
      if (collect) {
        double t = length > 0 ? walk->along / length : 0;
        RastPathAddPoint(collect, static_cast<float>(a.x + dx * t), static_cast<float>(a.y + dy * t));
      }
      return true;
    }
    distance -= left;
    walk->segment++;
    walk->along = 0;
    if (collect) Append(collect, b);
  }
  return false;
}

// A length to walk: negative and NaN lengths walk nothing.
double DashLength(float length) { return length > 0 ? length : 0; }

}  // namespace

RastShape RastDashPath(RastPath *path, const RastDash *dashes, int count, bool open) {
  RastShape shape;
  RastShapeInit(&shape);
  if (count < 1 || path->pointCount < 2) return shape;
  double pattern = 0;
  for (int i = 0; i < count; i++) pattern += DashLength(dashes[i].onLength) + DashLength(dashes[i].offLength);
  if (!(pattern >= 0.1)) return shape;

  DashWalk walk{path->points, path->pointCount, !open, 0, 0};
  RastPath dash{};
  for (int used = 0; used < DashLimit; used++) {
    const RastDash *record = &dashes[used % count];
    dash.pointCount = 0;
    Append(&dash, WalkPoint(&walk, walk.segment));
    if (walk.along > 0) {
      // Start where the last off length stopped, inside the segment.
      RastVector a = WalkPoint(&walk, walk.segment), b = WalkPoint(&walk, walk.segment + 1);
      double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
      double t = walk.along / sqrt(dx * dx + dy * dy);
      dash.pointCount = 0;
      RastPathAddPoint(&dash, static_cast<float>(a.x + dx * t), static_cast<float>(a.y + dy * t));
    }
    bool more = WalkAdvance(&walk, DashLength(record->onLength), &dash);
    if (record->style) RastStrokeContour(&shape, dash.points, dash.pointCount, record->style, true);
    if (!more || !WalkAdvance(&walk, DashLength(record->offLength), nullptr)) break;
  }
  RastPathDestroy(&dash);
  return shape;
}
