// The rasterizer's canvas, edge lists and coverage fill: exact areas, fill
// rules, clipping at every edge and the editor's two entry points.
#include "tests/drawing/drawing_support.h"
#include "ui/colour.h"
#include "ui/path.h"
#include "ui/raster.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

namespace {

const uint32_t Black = 0xff000000, White = 0xffffffff;

RastShape ShapeOf(const std::vector<TestPoint> &polygon, int sign = 1, bool open = false) {
  RastShape shape;
  RastShapeInit(&shape);
  std::vector<float> points = PolygonFloats(polygon);
  RastShapeAddContour(&shape, reinterpret_cast<const float(*)[2]>(points.data()), sign, open,
                      static_cast<int>(polygon.size()));
  return shape;
}

std::vector<TestPoint> Square(double left, double top, double size) {
  return {{left, top}, {left + size, top}, {left + size, top + size}, {left, top + size}};
}

// The length of [a, b] inside [x, x + 1].
double Overlap(double a, double b, int x) {
  double lo = a > x ? a : x, hi = b < x + 1.0 ? b : x + 1.0;
  return hi > lo ? hi - lo : 0;
}

TEST(RastCanvas, InitAllocatesZeroedRowsAndPixels) {
  RastCanvas canvas{};
  ASSERT_TRUE(RastCanvasInit(&canvas, 7, 3, false));
  EXPECT_EQ(canvas.stride, 28);
  for (int x = 0; x < 7; x++) EXPECT_EQ(canvas.area[x], 0);
  for (int x = 0; x <= 7; x++) EXPECT_EQ(canvas.cover[x], 0);
  for (int i = 0; i < 21; i++) EXPECT_EQ(canvas.pixels[i], 0u);
  RastCanvasDestroy(&canvas);
  EXPECT_EQ(canvas.pixels, nullptr);

  uint32_t own[12] = {};
  RastCanvas borrowed{};
  borrowed.pixels = own;
  ASSERT_TRUE(RastCanvasInit(&borrowed, 4, 3, true));
  RastCanvasDestroy(&borrowed);
  EXPECT_EQ(borrowed.pixels, own);  // the caller's pixels stay

  RastCanvas missing{};
  EXPECT_FALSE(RastCanvasInit(&missing, 4, 3, true));
  RastCanvas empty{};
  EXPECT_FALSE(RastCanvasInit(&empty, 0, 3, false));
}

TEST(RastShape, ContourEdgesWindingAndBounds) {
  // A triangle with a horizontal side: two edges; the downward one +1, the upward one −1.
  RastShape shape = ShapeOf({{1.5, 2.25}, {9.75, 2.25}, {4.5, 8.5}});
  ASSERT_EQ(shape.count, 2);
  const RastEdge &down = shape.items[0], &up = shape.items[1];
  EXPECT_EQ(down.winding, 1);
  EXPECT_FLOAT_EQ(down.x0, 9.75f);
  EXPECT_FLOAT_EQ(down.y0, 2.25f);
  EXPECT_FLOAT_EQ(down.dxdy, (4.5f - 9.75f) / (8.5f - 2.25f));
  EXPECT_FLOAT_EQ(down.dydx, 1 / down.dxdy);
  EXPECT_EQ(up.winding, -1);
  EXPECT_FLOAT_EQ(up.y0, 2.25f);  // stored top to bottom
  EXPECT_FLOAT_EQ(up.y1, 8.5f);
  EXPECT_EQ(shape.minX, 1);
  EXPECT_EQ(shape.maxX, 10);
  EXPECT_EQ(shape.minY, 2);
  EXPECT_EQ(shape.maxY, 9);
  RastShapeDestroy(&shape);
  EXPECT_EQ(shape.count, 0);
  EXPECT_EQ(shape.capacity, 0);

  RastShape open = ShapeOf({{0, 0}, {0, 5}, {5, 5}}, -1, true);  // the closing segment is skipped
  ASSERT_EQ(open.count, 1);
  EXPECT_EQ(open.items[0].winding, -1);
  RastShapeDestroy(&open);
  RastShape single = ShapeOf({{0, 0}});
  EXPECT_EQ(single.count, 0);
  EXPECT_EQ(single.minX, 2147483647);
  EXPECT_EQ(single.maxY, 0);
}

TEST(RastShape, SortsEdgesByTop) {
  RastShape shape;
  RastShapeInit(&shape);
  for (float top : {5.0f, 1.0f, 3.0f, 1.0f, 0.5f}) {
    const float segment[2][2] = {{0, top}, {1, top + 2}};
    RastShapeAddContour(&shape, segment, 1, true, 2);
  }
  RastSortEdges(&shape);
  for (int i = 1; i < shape.count; i++) EXPECT_LE(shape.items[i - 1].y0, shape.items[i].y0);
  EXPECT_EQ(RastEdgeCompare(&shape.items[1], &shape.items[0]), 1);
  EXPECT_EQ(RastEdgeCompare(&shape.items[1], &shape.items[2]), 0);
  EXPECT_EQ(RastEdgeCompare(&shape.items[0], &shape.items[1]), -1);
  RastShapeDestroy(&shape);
}

struct SquareCase {
  double left, top, size;
};

// Axis-aligned squares: each pixel's coverage is the product of the overlaps
// in x and y, so integer offsets give 0 and 1 and half-pixel offsets 0.5 and 0.25.
const SquareCase squareCases[] = {
    {10, 10, 10}, {10.5, 10, 10}, {10, 10.5, 10}, {10.5, 10.5, 10}, {3.25, 7.75, 4.5}, {0, 0, 1}, {5.1, 5.9, 0.6},
};

TEST(RastFill, AxisAlignedSquaresExactly) {
  for (const SquareCase &q : squareCases) {
    CoverageCanvas c(32, 32);
    RastShape shape = ShapeOf(Square(q.left, q.top, q.size));
    c.Fill(&shape);
    EXPECT_EQ(shape.items, nullptr);  // the fill frees the edges
    for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++) {
        double expected = Overlap(q.left, q.left + q.size, x) * Overlap(q.top, q.top + q.size, y);
        ASSERT_NEAR(c.At(x, y), expected, 1e-6) << q.left << "," << q.top << " at " << x << "," << y;
      }
    EXPECT_NEAR(c.Sum(), q.size * q.size, 1e-4);
  }
}

TEST(RastFill, SolidSquareStoresOnlyItsPixels) {
  // (10, 10) to (20, 20): columns and rows 10-19 white, nothing else touched.
  TestSurface s(32, 32, Black);
  std::vector<TestPoint> polygon = Square(10, 10, 10);
  RastPolygonPoint nodes[4];
  for (int i = 0; i < 4; i++)
    nodes[i] = RastPolygonPoint{static_cast<float>(polygon[i].x), static_cast<float>(polygon[i].y),
                                i < 3 ? &nodes[i + 1] : nullptr};
  RastFillPolygon(&s.surface, nodes, 4, White);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++)
      ASSERT_EQ(s.At(x, y), x >= 10 && x < 20 && y >= 10 && y < 20 ? White : Black) << x << "," << y;

  // Shifted by half a pixel: border pixels at alpha 127, corners at 63.
  TestSurface half(32, 32, Black);
  for (RastPolygonPoint &n : nodes) {
    n.x += 0.5f;
    n.y += 0.5f;
  }
  RastFillPolygon(&half.surface, nodes, 4, White);
  auto grey = [](uint32_t a) { return 0xff000000u | ((255 * a) >> 8) * 0x010101u; };
  EXPECT_EQ(half.At(15, 15), White);
  EXPECT_EQ(half.At(10, 15), grey(127));
  EXPECT_EQ(half.At(20, 15), grey(127));
  EXPECT_EQ(half.At(15, 10), grey(127));
  EXPECT_EQ(half.At(10, 10), grey(63));
  EXPECT_EQ(half.At(20, 20), grey(63));
  EXPECT_EQ(half.At(9, 15), Black);
  EXPECT_EQ(half.At(21, 15), Black);
}

TEST(RastFill, SolidAlphaTimesCoverage) {
  // Colour alpha 128: full coverage blends at 128, half coverage at 64.
  TestSurface s(32, 32, Black);
  const float square[4][2] = {{10, 10.5f}, {20, 10.5f}, {20, 20}, {10, 20}};
  RastPolygonPoint nodes[4];
  for (int i = 0; i < 4; i++) nodes[i] = RastPolygonPoint{square[i][0], square[i][1], i < 3 ? &nodes[i + 1] : nullptr};
  RastFillPolygon(&s.surface, nodes, 4, 0x80ffffff);
  EXPECT_EQ(s.At(15, 15), 0xff7f7f7fu);  // (255 × 128) >> 8
  EXPECT_EQ(s.At(15, 10), 0xff3f3f3fu);  // (255 × 64) >> 8
  // Only count nodes are taken along the links: three make a triangle.
  TestSurface t(32, 32, Black);
  RastFillPolygon(&t.surface, nodes, 3, White);
  EXPECT_EQ(t.At(19, 11), White);
  EXPECT_EQ(t.At(11, 19), Black);
}

TEST(RastFill, PolygonsMatchExactClippedAreas) {
  const std::vector<TestPoint> polygons[] = {
      {{3.3, 2.1}, {27.8, 5.6}, {14.2, 29.4}},                                  // triangle
      {{5, 5}, {25, 8}, {12, 12}, {28, 27}, {4, 22}},                           // concave
      {{16.1, 1.3}, {30.2, 16.7}, {15.9, 30.6}, {1.4, 15.8}},                   // diamond
      {{2.5, 2.5}, {29.5, 3.25}, {29.75, 3.5}, {3, 28.125}},                    // long thin slivers
      {{10.2, 0.2}, {10.8, 31.7}, {10.3, 31.9}},                                // nearly vertical
      {{0.1, 10.2}, {31.9, 10.8}, {31.7, 11.3}},                                // nearly horizontal
  };
  for (const std::vector<TestPoint> &polygon : polygons) {
    for (int sign : {1, -1}) {
      CoverageCanvas c(32, 32);
      RastShape shape = ShapeOf(polygon, sign);
      EXPECT_NEAR(ShapeWindingArea(&shape), PolygonArea(polygon), 1e-3);
      c.Fill(&shape);
      ExpectMatchesPolygon(c, polygon, "polygon");
    }
  }
}

TEST(RastFill, CircleCoverageSumsToItsArea) {
  RastPath path{};
  RastPathAddArc(&path, 32.3f, 31.6f, 20, 0, 6.2831853f);
  std::vector<TestPoint> polygon;
  for (int i = 0; i < path.pointCount; i++) polygon.push_back({path.points[i][0], path.points[i][1]});
  RastShape shape = RastPathFillShape(&path);
  RastPathDestroy(&path);
  CoverageCanvas c(64, 64);
  c.Fill(&shape);
  ExpectMatchesPolygon(c, polygon, "circle");
  // The flattened circle loses at most a sliver of 1/(128 r) along its rim.
  EXPECT_NEAR(PolygonArea(polygon), M_PI * 400, 2 * M_PI * 20 / (128 * 20.0));
}

TEST(RastFill, CircleIsSymmetric) {
  // A circle centred on a pixel corner: the coverage mirrors left to right,
  // top to bottom and across the diagonal.
  RastPath path{};
  RastPathAddArc(&path, 20, 20, 12.5f, 0, 6.2831853f);
  RastShape shape = RastPathFillShape(&path);
  RastPathDestroy(&path);
  CoverageCanvas c(40, 40);
  c.Fill(&shape);
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 40; x++) {
      EXPECT_NEAR(c.At(x, y), c.At(39 - x, y), 2e-3) << x << "," << y;
      EXPECT_NEAR(c.At(x, y), c.At(x, 39 - y), 2e-3) << x << "," << y;
      EXPECT_NEAR(c.At(x, y), c.At(y, x), 2e-3) << x << "," << y;
    }
  EXPECT_FLOAT_EQ(c.At(20, 20), 1);
  EXPECT_EQ(c.At(20, 3), 0);
}

TEST(RastFill, NonZeroAndEvenOddOnAStar) {
  // A pentagram drawn point to every second point: the centre pentagon has
  // winding 2, so non-zero fills it and even-odd leaves it empty.
  std::vector<TestPoint> star;
  for (int i = 0; i < 5; i++) {
    double angle = -M_PI / 2 + i * 2 * (2 * M_PI / 5);
    star.push_back({32 + 28 * cos(angle), 32 + 28 * sin(angle)});
  }
  for (bool evenOdd : {false, true}) {
    CoverageCanvas c(64, 64);
    RastShape shape = ShapeOf(star);
    c.Fill(&shape, evenOdd);
    EXPECT_FLOAT_EQ(c.At(31, 31), evenOdd ? 0.0f : 1.0f);
    EXPECT_FLOAT_EQ(c.At(32, 32), evenOdd ? 0.0f : 1.0f);
    EXPECT_FLOAT_EQ(c.At(31, 8), 1.0f);  // inside the top point
    EXPECT_EQ(c.At(2, 2), 0);
  }
}

TEST(RastFill, NestedSquaresSameOrientation) {
  for (bool evenOdd : {false, true}) {
    RastShape shape = ShapeOf(Square(4, 4, 24));
    std::vector<float> inner = PolygonFloats(Square(10, 10, 12));
    RastShapeAddContour(&shape, reinterpret_cast<const float(*)[2]>(inner.data()), 1, false, 4);
    CoverageCanvas c(32, 32);
    c.Fill(&shape, evenOdd);
    EXPECT_FLOAT_EQ(c.At(15, 15), evenOdd ? 0.0f : 1.0f);
    EXPECT_FLOAT_EQ(c.At(6, 6), 1.0f);
    EXPECT_NEAR(c.Sum(), evenOdd ? 24 * 24 - 12 * 12 : 24 * 24, 1e-3);
  }
  // Opposite orientation cuts a hole under either rule.
  RastShape shape = ShapeOf(Square(4, 4, 24));
  std::vector<float> inner = PolygonFloats(Square(10, 10, 12));
  RastShapeAddContour(&shape, reinterpret_cast<const float(*)[2]>(inner.data()), -1, false, 4);
  CoverageCanvas c(32, 32);
  c.Fill(&shape);
  EXPECT_EQ(c.At(15, 15), 0);
}

struct ClipShapeCase {
  const char *name;
  std::vector<TestPoint> polygon;
};

// Shapes off every edge of a 40 × 30 canvas; the visible part must be exact,
// the winding of the parts left of the canvas still counted.
const ClipShapeCase clipShapeCases[] = {
    {"off the left", {{-10, 4}, {12.5, 6}, {8, 25.5}, {-20, 20}}},
    {"left of the canvas with slant", {{-30, 2}, {3.7, 15}, {-30, 28}}},
    {"off the right", {{30.5, 3}, {55, 9.25}, {33, 26}}},
    {"across the right edge at a slant", {{20, 2}, {60, 14.3}, {20, 27}}},
    {"off the top", {{5, -12}, {30, -3}, {18.5, 12.25}}},
    {"off the bottom", {{7, 20.5}, {33, 24}, {15, 45}}},
    {"wider than the canvas", {{-50, 10.5}, {90, 11.25}, {90, 20}, {-50, 19.5}}},
    {"the whole plane", {{-1e6, -1e6}, {1e6, -1e6}, {1e6, 1e6}, {-1e6, 1e6}}},
    {"entirely left", {{-20, 5}, {-1, 5}, {-1, 25}, {-20, 25}}},
    {"entirely right", {{40, 5}, {60, 5}, {60, 25}}},
    {"entirely above", {{5, -20}, {30, -20}, {20, -0.5}}},
    {"entirely below", {{5, 30}, {30, 30}, {20, 50}}},
};

TEST(RastFill, ClipsAtEveryEdge) {
  for (const ClipShapeCase &q : clipShapeCases) {
    CoverageCanvas c(40, 30);
    RastShape shape = ShapeOf(q.polygon);
    c.Fill(&shape);
    ExpectMatchesPolygon(c, q.polygon, q.name);
    // Both rows are back at zero, cover[width] included.
    for (int x = 0; x < 40; x++) ASSERT_EQ(c.canvas.area[x], 0) << q.name;
    for (int x = 0; x <= 40; x++) ASSERT_EQ(c.canvas.cover[x], 0) << q.name;
  }
}

TEST(RastFill, RowsAreClearedBetweenFills) {
  // A shape running off the right edge, then a small one: the second sees no
  // cover carried from the first.
  CoverageCanvas first(20, 20), fresh(20, 20);
  RastShape wide = ShapeOf({{5, 0}, {100, 0.5}, {100, 19.5}, {5, 20}});
  first.Fill(&wide);
  RastCanvas *canvas = &first.canvas;
  for (int i = 0; i < 400; i++) canvas->pixels[i] = 0;
  RastShape small = ShapeOf(Square(2.5, 2.5, 3));
  first.Fill(&small);
  RastShape again = ShapeOf(Square(2.5, 2.5, 3));
  fresh.Fill(&again);
  for (int i = 0; i < 400; i++) EXPECT_EQ(canvas->pixels[i], fresh.canvas.pixels[i]) << i;
}

TEST(RastFill, HugeAndNaNCoordinatesNeverCrash) {
  const float nan = NAN, inf = INFINITY;
  const std::vector<std::vector<float>> shapes = {
      {nan, nan, 10, 10, 20, 5},
      {5, 5, nan, 20, 25, 25},
      {inf, 0, 10, 10, -inf, 20},
      {1e30f, 1e30f, -1e30f, 1e30f, 0, -1e30f},
      {3e38f, 5, -3e38f, 6, 10, -3e38f},
      {10, -3e38f, 11, 3e38f, 12, 0},
      {-1e9f, 1, 1e9f, 1.5f, 0, 1e9f},
      {20, 10, 20.0000001f, 1e-30f, 1e30f, 10},
  };
  for (const std::vector<float> &points : shapes) {
    for (bool evenOdd : {false, true}) {
      CoverageCanvas c(30, 20);
      RastShape shape;
      RastShapeInit(&shape);
      RastShapeAddContour(&shape, reinterpret_cast<const float(*)[2]>(points.data()), 1, false,
                          static_cast<int>(points.size() / 2));
      c.Fill(&shape, evenOdd);
      for (int y = 0; y < 20; y++)
        for (int x = 0; x < 30; x++) {
          float k = c.At(x, y);
          ASSERT_TRUE(k >= 0 && k <= 1) << x << "," << y << " " << k;
        }
    }
  }
  // The entry points take the same input.
  TestSurface s(30, 20, Black);
  const float line[3][2] = {{nan, 3}, {1e30f, -1e30f}, {10, inf}};
  RastStrokePolyline(&s.surface, line, 3, White, 3);
  RastPolygonPoint nodes[3] = {{nan, 0, &nodes[1]}, {1e30f, 5, &nodes[2]}, {5, -1e30f, nullptr}};
  RastFillPolygon(&s.surface, nodes, 3, White);
}

TEST(RastFill, HalfPlaneFromAHugeTriangleIsFull) {
  // A triangle far larger than the canvas covers every pixel exactly once.
  CoverageCanvas c(30, 20);
  RastShape shape = ShapeOf({{-1e7, -1e7}, {3e7, -1e7}, {-1e7, 3e7}});
  c.Fill(&shape);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 30; x++) ASSERT_NEAR(c.At(x, y), 1, 1e-6) << x << "," << y;
}

TEST(RastStrokePolyline, ExactExtentOfAStraightLine) {
  // From (10, 20) to (30, 20), width 4: rows 18-21 and columns 10-29, butt caps.
  TestSurface s(40, 40, Black);
  const float line[2][2] = {{10, 20}, {30, 20}};
  RastStrokePolyline(&s.surface, line, 2, White, 4);
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 40; x++)
      ASSERT_EQ(s.At(x, y), x >= 10 && x < 30 && y >= 18 && y < 22 ? White : Black) << x << "," << y;
}

TEST(RastStrokePolyline, RepeatedPointStrokesAsOne) {
  const float once[3][2] = {{5, 5}, {20, 12.5f}, {8, 30}};
  const float twice[5][2] = {{5, 5}, {20, 12.5f}, {20, 12.5f}, {20.05f, 12.5f}, {8, 30}};
  TestSurface a(40, 40, Black), b(40, 40, Black);
  RastStrokePolyline(&a.surface, once, 3, 0xff2080ff, 3);
  RastStrokePolyline(&b.surface, twice, 5, 0xff2080ff, 3);
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_NE(a.pixels, TestSurface(40, 40, Black).pixels);
}

// A surface without pixels (a view before its first paint) stays without
// them, and one without area leaves the memory behind its pointer untouched.
TEST(RastStrokePolyline, NothingWithoutPixels) {
  const float line[2][2] = {{10, 20}, {30, 20}};
  RastPolygonPoint triangle[3] = {{0, 0, &triangle[1]}, {30, 0, &triangle[2]}, {0, 30, nullptr}};
  DrawSurface none{40, 40, nullptr};
  RastStrokePolyline(&none, line, 2, White, 4);
  RastFillPolygon(&none, triangle, 3, White);
  EXPECT_EQ(none.width, 40);
  EXPECT_EQ(none.height, 40);
  EXPECT_EQ(none.pixels, nullptr);

  const std::vector<uint32_t> untouched(64, 0x5a5a5a5a);
  const int sizes[][2] = {{0, 40}, {40, 0}, {0, 0}};
  for (const auto &size : sizes) {
    std::vector<uint32_t> memory = untouched;
    DrawSurface empty{size[0], size[1], memory.data()};
    RastStrokePolyline(&empty, line, 2, White, 4);
    RastFillPolygon(&empty, triangle, 3, White);
    EXPECT_EQ(memory, untouched) << size[0] << "x" << size[1];
  }
}

}  // namespace
