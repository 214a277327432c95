// Strokes and dashes: the outline shape of a path (two offset sides, miter,
// bevel or round joins, butt, square or round caps, per-side widths) and the cutting of a path into dashes.
#pragma once

#include "ui/path.h"

enum RastJoin { RAST_JOIN_MITER = 0, RAST_JOIN_BEVEL = 1, RAST_JOIN_ROUND = 2 };
enum RastCap { RAST_CAP_BUTT = 0, RAST_CAP_SQUARE = 1, RAST_CAP_ROUND = 2 };

// The first side, right of the direction of travel on a y-down surface, is
// offset by halfWidths[1]; the second, on the left, by halfWidths[0].
// miterValue is how far a miter point may lie beyond the side's half width.
struct RastStrokeStyle {
  float halfWidths[2];
  int join;
  float miterValue;
  int cap;
};

struct RastDash {
  float onLength;
  float offLength;
  const RastStrokeStyle *style;
};

// Every contour of the path stroked; fewer than 2 points give an empty shape.
RastShape RastStrokePath(RastPath *path, const RastStrokeStyle *style, bool open);
// One contour of n points stroked into the shape. Points closer than 0.1 to
// their predecessor are dropped first; a contour of 2 points is open.
void RastStrokeContour(RastShape *shape, const float pts[][2], int n, const RastStrokeStyle *style, bool open);
// The path as one polyline cut into dashes, each stroked with its record's
// style; the records are used in turn, cyclically. A closed path is walked from
// its last point, so its closing segment comes first.
RastShape RastDashPath(RastPath *path, const RastDash *dashes, int count, bool open);

// The join between the offset segments (a0, a1) and (b0, b1) around vertex v:
// b0 alone when a1 and b0 meet; else the lines' intersection, a bevel (a1 then
// b0) when it lies farther than limit from v, and on the inner side a0 then b1
// when the intersection lies beyond the segments.
void RastJoinLines(RastPath *side, RastVector a0, RastVector a1, RastVector b0, RastVector b1, RastVector v,
                   bool outer, float limit);
// The outer round join: an arc around v of radius w from a1 to b0, the short way.
void RastJoinRound(RastPath *side, RastVector a1, RastVector b0, RastVector v, float w);
// n points from angle a0 to a1 on the circle (centre, r): the first and last
// always, the others only when they lie a whole pixel from the last point in x or y.
void RastArcPoints(RastPath *side, int n, RastVector centre, float a0, float a1, float r);
