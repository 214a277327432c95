// Vector paths: points in contours, with points, cubic Bézier chains and
// circular arcs appended, moved or transformed, and their conversion to fill shapes.
#pragma once

#include "ui/raster.h"

// Contour k runs from the previous end (0 for the first) to contourEnds[k];
// points after the last end form an open last contour, closed off by
// RastPathEndContour. A zeroed record is an empty path.
struct RastPath {
  int *contourEnds;
  int contourEndCount, contourEndCapacity;
  float (*points)[2];
  int pointCount, pointCapacity;
};

struct RastVector {
  float x, y;
};

// Appending merges: a point closer than 0.1 to the last point of the current
// contour (squared distance below 0.01) is not appended.
void RastPathAddPoint(RastPath *path, float x, float y);
// n points, each scaled by (sx, sy).
void RastPathAddPoints(RastPath *path, const float pts[][2], int n, float sx, float sy);
// A chain of cubic segments (P0..P3), (P3..P6), … scaled by (sx, sy) and
// flattened; fewer than 4 points add nothing.
void RastPathAddCubics(RastPath *path, const float pts[][2], int n, float sx, float sy);
// Flattens one cubic by halving until it is flat within half a pixel (at most
// 9 levels deep); P0 is taken as already appended.
void RastFlattenCubic(RastPath *path, const float p0[2], const float p1[2], const float p2[2], const float p3[2],
                      int depth);
// The circle of radius r around (cx, cy) from angle a0 to a1 (radians), in
// steps of about a quarter pixel. A radius of 0 or less appends the centre.
void RastPathAddArc(RastPath *path, float cx, float cy, float r, float a0, float a1);
void RastPathEndContour(RastPath *path);
void RastPathTranslate(RastPath *path, float dx, float dy);
// x' = m2 + (x·m0 + y·m1), y' = m5 + (x·m3 + y·m4).
void RastPathTransform(RastPath *path, const float m[6]);
void RastPathDestroy(RastPath *path);
// Every contour closed with winding +1; a path of 2 points or fewer is empty.
RastShape RastPathFillShape(RastPath *path);

// (ax·bx, ay·by).
RastVector RastScale(float ax, float ay, float bx, float by);
