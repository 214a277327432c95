// Test helpers for the drawing core: pixel buffers, coverage canvases and
// reference areas by polygon clipping and edge integrals.
#include "tests/drawing/drawing_support.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

// Gives the drawing tests something to draw into and exact areas to compare with. Surfaces and
// canvases own their pixels; a shape is filled into a canvas, whose float pixels are then read
// back as coverage. The expected coverage comes from a separate path that clips a polygon to each
// pixel in double precision, and ExpectMatchesPolygon brings the two together. The surface points
// into the pixel vector, so that vector must not be resized.
TestSurface::TestSurface(int width, int height, uint32_t background)
    : pixels(static_cast<size_t>(width) * height, background) {
  surface = DrawSurface{width, height, pixels.data()};
}

CoverageCanvas::CoverageCanvas(int width, int height) {
  canvas = RastCanvas{};
  // A failure here is recorded but does not stop the constructor, and the test goes on with the
  // canvas as it is.
  EXPECT_TRUE(RastCanvasInit(&canvas, width, height, false));
}

CoverageCanvas::~CoverageCanvas() { RastCanvasDestroy(&canvas); }

float CoverageCanvas::At(int x, int y) const {
  float value;
  // The stride counts bytes, hence the byte pointer, and memcpy reads the float without breaking
  // aliasing rules.
  memcpy(&value, reinterpret_cast<const uint8_t *>(canvas.pixels) + y * canvas.stride + x * 4, 4);
  return value;
}

double CoverageCanvas::Sum() const {
  double sum = 0;
  for (int y = 0; y < canvas.height; y++)
    for (int x = 0; x < canvas.width; x++) sum += At(x, y);
  return sum;
}

void CoverageCanvas::Fill(RastShape *shape, bool evenOdd) {
  RastPaint paint{};
  paint.kind = RAST_PAINT_MASK;
  RastFillShape(&canvas, shape, &paint, evenOdd);
}

namespace {

// One Sutherland–Hodgman step: the polygon's part where inside(p) holds, cut
// along the boundary line by the intersection function.
template <typename Inside, typename Cut>
std::vector<TestPoint> ClipBy(const std::vector<TestPoint> &in, Inside inside, Cut cut) {
  std::vector<TestPoint> out;
  for (size_t i = 0; i < in.size(); i++) {
    TestPoint a = in[i], b = in[(i + 1) % in.size()];
    bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    // The cut is made only when a and b lie on different sides, so the divisions in CutAtX and
    // CutAtY never see equal coordinates. Adding it after a keeps the outline in order.
    if (ia != ib) out.push_back(cut(a, b));
  }
  return out;
}

TestPoint CutAtX(TestPoint a, TestPoint b, double x) {
  double t = (x - a.x) / (b.x - a.x);
  return TestPoint{x, a.y + (b.y - a.y) * t};
}

TestPoint CutAtY(TestPoint a, TestPoint b, double y) {
  double t = (y - a.y) / (b.y - a.y);
  return TestPoint{a.x + (b.x - a.x) * t, y};
}

}  // namespace

double PolygonArea(const std::vector<TestPoint> &polygon) {
  double twice = 0;
  for (size_t i = 0; i < polygon.size(); i++) {
    TestPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    // The shoelace sum gives twice the signed area; the unit square yields 2 or -2 by direction,
    // and both end as 1.
    twice += a.x * b.y - b.x * a.y;
  }
  return fabs(twice) / 2;
}

double PolygonPixelArea(const std::vector<TestPoint> &polygon, int x, int y) {
  double left = x, right = x + 1.0, top = y, bottom = y + 1.0;
  std::vector<TestPoint> p = polygon;
  auto atLeft = [&](TestPoint a, TestPoint b) { return CutAtX(a, b, left); };
  auto atRight = [&](TestPoint a, TestPoint b) { return CutAtX(a, b, right); };
  auto atTop = [&](TestPoint a, TestPoint b) { return CutAtY(a, b, top); };
  auto atBottom = [&](TestPoint a, TestPoint b) { return CutAtY(a, b, bottom); };
  p = ClipBy(p, [&](TestPoint q) { return q.x >= left; }, atLeft);
  p = ClipBy(p, [&](TestPoint q) { return q.x <= right; }, atRight);
  p = ClipBy(p, [&](TestPoint q) { return q.y >= top; }, atTop);
  p = ClipBy(p, [&](TestPoint q) { return q.y <= bottom; }, atBottom);
  // A polygon that misses the pixel loses its points during clipping, and fewer than three enclose
  // nothing.
  return p.size() < 3 ? 0 : PolygonArea(p);
}

double ShapeWindingArea(const RastShape *shape) {
  // Each edge contributes winding × height × mean x; closed outlines make the
  // far-right terms cancel.
  double sum = 0;
  for (int i = 0; i < shape->count; i++) {
    const RastEdge &e = shape->items[i];
    // Areas wound twice count twice here, unlike in a filled shape.
    sum += e.winding * (static_cast<double>(e.y1) - e.y0) * (static_cast<double>(e.x0) + e.x1) / 2;
  }
  return fabs(sum);
}

std::vector<float> PolygonFloats(const std::vector<TestPoint> &polygon) {
  std::vector<float> out;
  for (const TestPoint &p : polygon) {
    out.push_back(static_cast<float>(p.x));
    out.push_back(static_cast<float>(p.y));
  }
  return out;
}

// Compares every pixel with the polygon's exact clipped area: equal where the
// area is above the 1/256 threshold, untouched where it is below.
void ExpectMatchesPolygon(const CoverageCanvas &c, const std::vector<TestPoint> &polygon, const char *what) {
  double kept = 0;
  int mismatches = 0;
  for (int y = 0; y < c.canvas.height; y++)
    for (int x = 0; x < c.canvas.width; x++) {
      double expected = PolygonPixelArea(polygon, x, y);
      float got = c.At(x, y);
      // Pixels within 1e-5 of the threshold are checked by neither branch, since rounding may put
      // them on either side.
      if (expected > 0.0039 + 1e-5) {
        kept += expected;
        // The counter rises only on a mismatch, so the first five are reported and the rest just
        // counted.
        if (fabs(got - expected) > 1e-4 && mismatches++ < 5) ADD_FAILURE() << what << " at " << x << "," << y
                                                                            << ": " << got << " vs " << expected;
      } else if (expected < 0.0039 - 1e-5) {
        if (got != 0 && mismatches++ < 5) ADD_FAILURE() << what << " at " << x << "," << y << ": " << got;
      }
    }
  EXPECT_EQ(mismatches, 0) << what;
  EXPECT_NEAR(c.Sum(), kept, 1e-3) << what;
}
