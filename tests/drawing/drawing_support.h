// Test helpers for the drawing core: pixel buffers, coverage canvases and
// exact reference areas computed independently of the rasterizer.
#pragma once
#include "ui/raster.h"
#include "ui/surface.h"

#include <stdint.h>
#include <vector>

// A surface over its own pixels, every pixel set to one colour.
struct TestSurface {
  std::vector<uint32_t> pixels;
  DrawSurface surface;
  TestSurface(int width, int height, uint32_t background);
  uint32_t At(int x, int y) const { return pixels[x + y * surface.width]; }
};

// A canvas whose pixels hold coverage as floats (the mask paint).
struct CoverageCanvas {
  RastCanvas canvas;
  CoverageCanvas(int width, int height);
  ~CoverageCanvas();
  float At(int x, int y) const;
  double Sum() const;
  // Fills the shape with the mask paint (the shape is freed).
  void Fill(RastShape *shape, bool evenOdd = false);
};

struct TestPoint {
  double x, y;
};

// Exact area of the part of the simple polygon inside the square
// [x, x + 1] × [y, y + 1] (the polygon clipped to the square, then the shoelace).
double PolygonPixelArea(const std::vector<TestPoint> &polygon, int x, int y);
double PolygonArea(const std::vector<TestPoint> &polygon);

// The integral of the winding number over the plane, from the shape's edges:
// the filled area when every winding is 0 or ±1.
double ShapeWindingArea(const RastShape *shape);

// Compares every pixel of the coverage canvas with the polygon's exact clipped
// area: equal where the area is above the 1/256 threshold, untouched below it;
// and the coverage sum equals the area of the pixels kept within 1e-3.
void ExpectMatchesPolygon(const CoverageCanvas &c, const std::vector<TestPoint> &polygon, const char *what);

// Flattened float points of a polygon, for RastShapeAddContour.
std::vector<float> PolygonFloats(const std::vector<TestPoint> &polygon);
