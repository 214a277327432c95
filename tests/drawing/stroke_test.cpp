// Strokes and dashes: sides, every join and cap on a known corner, per-side
// widths, closed rings, dash lengths and degenerate input.
#include "tests/drawing/drawing_support.h"
#include "ui/stroke.h"

#include <gtest/gtest.h>
#include <math.h>

namespace {

struct Stroked {
  double windingArea;  // from the shape's edges, before filling
  CoverageCanvas *canvas;
};

// Strokes the points as one contour and fills the outline on a 64 × 48 coverage canvas.
Stroked Stroke(CoverageCanvas *canvas, const std::vector<TestPoint> &points, const RastStrokeStyle &style,
               bool open = true) {
  RastPath path{};
  for (const TestPoint &p : points) RastPathAddPoint(&path, static_cast<float>(p.x), static_cast<float>(p.y));
  RastShape shape = RastStrokePath(&path, &style, open);
  RastPathDestroy(&path);
  double area = ShapeWindingArea(&shape);
  canvas->Fill(&shape);
  return Stroked{area, canvas};
}

RastStrokeStyle Style(float halfWidth, int join, int cap, float miterValue = 0) {
  return RastStrokeStyle{{halfWidth, halfWidth}, join, miterValue, cap};
}

TEST(RastStroke, TwoPointLineIsAnExactRectangle) {
  // Half widths 2, butt caps: 4 pixels wide and exactly as long as the segment.
  CoverageCanvas c(64, 48);
  Stroked s = Stroke(&c, {{10, 20}, {30, 20}}, Style(2, RAST_JOIN_MITER, RAST_CAP_BUTT));
  EXPECT_NEAR(s.windingArea, 80, 1e-4);
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 64; x++)
      ASSERT_FLOAT_EQ(c.At(x, y), x >= 10 && x < 30 && y >= 18 && y < 22 ? 1.0f : 0.0f) << x << "," << y;
  // At a half-pixel offset the long sides give coverage 0.5.
  CoverageCanvas h(64, 48);
  Stroke(&h, {{10, 20.5}, {30, 20.5}}, Style(2, RAST_JOIN_MITER, RAST_CAP_BUTT));
  EXPECT_FLOAT_EQ(h.At(15, 18), 0.5f);
  EXPECT_FLOAT_EQ(h.At(15, 22), 0.5f);
  EXPECT_FLOAT_EQ(h.At(15, 20), 1.0f);
  EXPECT_NEAR(h.Sum(), 80, 1e-4);
}

TEST(RastStroke, DiagonalLineCoverageSumsToItsArea) {
  // The outline is the rectangle around the segment, so every pixel must match
  // its exact clipped area (pixels below 1/256 stay untouched).
  const double x0 = 8.3, y0 = 5.1, x1 = 51.7, y1 = 40.2, w = 1.5;
  double length = hypot(x1 - x0, y1 - y0);
  double nx = -(y1 - y0) / length * w, ny = (x1 - x0) / length * w;
  CoverageCanvas c(64, 48);
  Stroked s = Stroke(&c, {{x0, y0}, {x1, y1}}, Style(w, RAST_JOIN_BEVEL, RAST_CAP_BUTT));
  EXPECT_NEAR(s.windingArea, 2 * w * length, 1e-3);
  std::vector<TestPoint> rectangle = {{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}};
  EXPECT_NEAR(PolygonArea(rectangle), 2 * w * length, 1e-6);
  ExpectMatchesPolygon(c, rectangle, "diagonal stroke");
}

struct CapCase {
  int cap;
  double area;
  int firstColumn, lastColumn;  // columns with any coverage
};

TEST(RastStroke, Caps) {
  // (10, 20) to (30, 20), half width 2. Square caps reach 2 further at each
  // end; round caps are half discs of 5 points over the half turn.
  const double roundHalf = 0.5 * 4 * 4 * sin(M_PI / 4);  // four 45° triangles of radius 2
  const CapCase cases[] = {
      {RAST_CAP_BUTT, 80, 10, 29},
      {RAST_CAP_SQUARE, 96, 8, 31},
      {RAST_CAP_ROUND, 80 + 2 * roundHalf, 8, 31},
  };
  for (const CapCase &q : cases) {
    CoverageCanvas c(64, 48);
    Stroked s = Stroke(&c, {{10, 20}, {30, 20}}, Style(2, RAST_JOIN_MITER, q.cap));
    EXPECT_NEAR(s.windingArea, q.area, 1e-3) << q.cap;
    EXPECT_NEAR(c.Sum(), q.area, 1e-3) << q.cap;
    int first = 64, last = -1;
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 64; x++)
        if (c.At(x, y) > 0) {
          first = x < first ? x : first;
          last = x > last ? x : last;
        }
    EXPECT_EQ(first, q.firstColumn) << q.cap;
    EXPECT_EQ(last, q.lastColumn) << q.cap;
    // Ends mirror each other.
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 20; x++) EXPECT_NEAR(c.At(x, y), c.At(39 - x, y), 1e-5) << q.cap << " " << x << "," << y;
  }
}

struct JoinCase {
  int join;
  float miterValue;
  double area;       // exact where the join is straight-edged
  float corner;      // coverage of the outer corner pixel (33, 33)
  float diagonal;    // coverage of pixel (32, 31), which the bevel halves
};

TEST(RastStroke, JoinsOnARightAngle) {
  // (10, 30) → (30, 30) → (30, 10), half width 4: the outer corner is at (34, 34).
  // Mitred, the corner square [30, 34]² is full (area 320); bevelled, the
  // triangle beyond x + y = 64 is cut (area 312).
  const JoinCase cases[] = {
      {RAST_JOIN_MITER, 10, 320, 1, 1},
      {RAST_JOIN_MITER, 2, 320, 1, 1},    // limit 6 > 4√2 ≈ 5.66: still mitred
      {RAST_JOIN_MITER, 0, 312, 0, 0.5f}, // limit 4 < 5.66: bevelled
      {RAST_JOIN_BEVEL, 10, 312, 0, 0.5f},
      {RAST_JOIN_ROUND, 0, 0, 0, 0},      // checked below
  };
  for (const JoinCase &q : cases) {
    CoverageCanvas c(64, 48);
    Stroked s = Stroke(&c, {{10, 30}, {30, 30}, {30, 10}}, Style(4, q.join, RAST_CAP_BUTT, q.miterValue));
    // The inner corner (26, 26) is sharp for every join.
    EXPECT_FLOAT_EQ(c.At(25, 25), 0) << q.join;
    EXPECT_FLOAT_EQ(c.At(26, 25), 1) << q.join;
    EXPECT_FLOAT_EQ(c.At(25, 26), 1) << q.join;
    EXPECT_FLOAT_EQ(c.At(26, 26), 1) << q.join;
    EXPECT_NEAR(c.Sum(), s.windingArea, 1e-3) << q.join;
    if (q.join == RAST_JOIN_ROUND) {
      // Between the bevel and the miter, a polygon just inside the quarter disc.
      EXPECT_GT(s.windingArea, 312 + 4);
      EXPECT_LT(s.windingArea, 312 + (M_PI * 16 / 4 - 8) + 1e-3);
      EXPECT_EQ(c.At(33, 33), 0);
      EXPECT_GT(c.At(32, 31), 0.9f);
      EXPECT_FLOAT_EQ(c.At(31, 31), 1);
    } else {
      EXPECT_NEAR(s.windingArea, q.area, 1e-3) << q.join;
      EXPECT_NEAR(c.Sum(), q.area, 1e-3) << q.join;
      EXPECT_FLOAT_EQ(c.At(33, 33), q.corner) << q.join;
      EXPECT_FLOAT_EQ(c.At(32, 31), q.diagonal) << q.join;
    }
  }
}

TEST(RastStroke, MiterValueDecides) {
  // Half width 2: the miter point lies 2√2 ≈ 2.83 from the corner. Miter value
  // 0 bevels it; miter value 1 (limit 3) keeps it.
  for (float miterValue : {0.0f, 1.0f}) {
    CoverageCanvas c(64, 48);
    Stroked s = Stroke(&c, {{10, 30}, {30, 30}, {30, 10}}, Style(2, RAST_JOIN_MITER, RAST_CAP_BUTT, miterValue));
    double mitred = 22 * 4 + 4 * 18;  // horizontal bar to x = 32, vertical bar above y = 28
    EXPECT_NEAR(s.windingArea, miterValue > 0 ? mitred : mitred - 2, 1e-3) << miterValue;
    EXPECT_FLOAT_EQ(c.At(31, 31), miterValue > 0 ? 1.0f : 0.0f) << miterValue;
  }
}

TEST(RastStroke, PerSideWidths) {
  // Moving right, the first side (halfWidths[1]) lies below on a y-down surface.
  RastStrokeStyle style{{1, 3}, RAST_JOIN_BEVEL, 0, RAST_CAP_BUTT};
  CoverageCanvas c(64, 48);
  Stroked s = Stroke(&c, {{10, 20}, {30, 20}}, style);
  EXPECT_NEAR(s.windingArea, 80, 1e-4);
  for (int y = 0; y < 48; y++) EXPECT_FLOAT_EQ(c.At(20, y), y >= 19 && y < 23 ? 1.0f : 0.0f) << y;
  // Square caps extend by the mean half width, 2.
  style.cap = RAST_CAP_SQUARE;
  CoverageCanvas q(64, 48);
  Stroke(&q, {{10, 20}, {30, 20}}, style);
  EXPECT_FLOAT_EQ(q.At(8, 21), 1);
  EXPECT_FLOAT_EQ(q.At(7, 21), 0);
  EXPECT_FLOAT_EQ(q.At(31, 19), 1);
  EXPECT_FLOAT_EQ(q.At(32, 19), 0);
}

TEST(RastStroke, ClosedSquareIsARing) {
  // (10, 10) – (30, 30) stroked closed with half width 2 and miters: the ring
  // between [8, 32]² and [12, 28]²; filled instead, the full square.
  std::vector<TestPoint> square = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
  for (int join : {RAST_JOIN_MITER, RAST_JOIN_BEVEL, RAST_JOIN_ROUND}) {
    CoverageCanvas c(64, 48);
    Stroked s = Stroke(&c, square, Style(2, join, RAST_CAP_ROUND, 10), false);
    EXPECT_NEAR(c.Sum(), s.windingArea, 1e-3) << join;
    EXPECT_EQ(c.At(20, 20), 0) << join;
    EXPECT_FLOAT_EQ(c.At(20, 9), 1) << join;
    EXPECT_FLOAT_EQ(c.At(11, 20), 1) << join;
    EXPECT_FLOAT_EQ(c.At(12, 12), 0) << join;
    if (join == RAST_JOIN_MITER) {
      EXPECT_NEAR(s.windingArea, 24 * 24 - 16 * 16, 1e-3);
      EXPECT_FLOAT_EQ(c.At(8, 8), 1);
    }
    if (join == RAST_JOIN_BEVEL) {
      EXPECT_NEAR(s.windingArea, 24 * 24 - 16 * 16 - 4 * 2, 1e-3);
    }
  }
  // A closing point repeating the first is dropped: same ring.
  CoverageCanvas a(64, 48), b(64, 48);
  Stroke(&a, square, Style(2, RAST_JOIN_MITER, RAST_CAP_BUTT, 10), false);
  std::vector<TestPoint> repeated = square;
  repeated.push_back({10.05, 10});
  RastStrokeStyle style = Style(2, RAST_JOIN_MITER, RAST_CAP_BUTT, 10);
  RastShape shape;
  RastShapeInit(&shape);
  std::vector<float> points = PolygonFloats(repeated);
  RastStrokeContour(&shape, reinterpret_cast<const float(*)[2]>(points.data()), 5, &style, false);
  b.Fill(&shape);
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 64; x++) ASSERT_FLOAT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
}

TEST(RastStroke, JoinLinesCases) {
  // Incoming offset segment along y = 8 to the right, outgoing along x = 32
  // upward: the lines meet at (32, 8), 2.83 from the vertex (30, 10).
  RastVector a0{10, 8}, a1{30, 8}, b0{32, 10}, b1{32, 30}, v{30, 10};
  struct Case {
    bool outer;
    float limit;
    std::vector<TestPoint> expected;
  };
  const Case cases[] = {
      {true, 5, {{32, 8}}},               // within the limit: the miter point
      {true, 2, {{30, 8}, {32, 10}}},     // beyond it: a bevel
      {true, 0, {{30, 8}, {32, 10}}},
      {false, INFINITY, {{32, 8}}},       // inner side, long segments: the intersection
  };
  for (const Case &c : cases) {
    RastPath side{};
    RastJoinLines(&side, a0, a1, b0, b1, v, c.outer, c.limit);
    ASSERT_EQ(side.pointCount, static_cast<int>(c.expected.size())) << c.outer << " " << c.limit;
    for (int i = 0; i < side.pointCount; i++) {
      EXPECT_FLOAT_EQ(side.points[i][0], c.expected[i].x);
      EXPECT_FLOAT_EQ(side.points[i][1], c.expected[i].y);
    }
    RastPathDestroy(&side);
  }
  // Inner side with short segments: the intersection lies beyond them, so a0 then b1.
  RastPath side{};
  RastJoinLines(&side, RastVector{29, 12}, RastVector{30, 12}, RastVector{28, 10}, RastVector{28, 9}, v, false,
                INFINITY);
  ASSERT_EQ(side.pointCount, 2);
  EXPECT_FLOAT_EQ(side.points[0][0], 29);
  EXPECT_FLOAT_EQ(side.points[1][1], 9);
  RastPathDestroy(&side);
  // Segments that meet give b0 alone; parallel ones a bevel.
  RastJoinLines(&side, a0, a1, RastVector{30.05f, 8}, RastVector{50, 8}, v, true, 5);
  EXPECT_EQ(side.pointCount, 1);
  RastPathDestroy(&side);
  RastJoinLines(&side, a0, a1, RastVector{30, 12}, RastVector{10, 12}, v, true, 5);
  EXPECT_EQ(side.pointCount, 2);
  RastPathDestroy(&side);
}

TEST(RastStroke, ArcPointsThinToWholePixels) {
  RastPath side{};
  RastArcPoints(&side, 10, RastVector{0, 0}, 0, static_cast<float>(M_PI), 1);
  // First and last always; intermediates only a whole pixel away from the last kept point.
  ASSERT_GE(side.pointCount, 2);
  ASSERT_LT(side.pointCount, 10);
  EXPECT_FLOAT_EQ(side.points[0][0], 1);
  EXPECT_NEAR(side.points[side.pointCount - 1][0], -1, 1e-6);
  for (int i = 1; i + 1 < side.pointCount; i++) {
    float dx = side.points[i][0] - side.points[i - 1][0], dy = side.points[i][1] - side.points[i - 1][1];
    EXPECT_TRUE(fabsf(dx) >= 1 || fabsf(dy) >= 1) << i;
  }
  RastPathDestroy(&side);
  RastArcPoints(&side, 5, RastVector{0, 0}, 0, static_cast<float>(M_PI), 20);
  EXPECT_EQ(side.pointCount, 5);
  RastPathDestroy(&side);
  RastJoinRound(&side, RastVector{30, 34}, RastVector{34, 30}, RastVector{30, 30}, 4);
  // The short way round: through the outer corner, about (32.8, 32.8).
  bool throughCorner = false;
  for (int i = 0; i < side.pointCount; i++) throughCorner |= side.points[i][0] > 32 && side.points[i][1] > 32;
  EXPECT_TRUE(throughCorner);
  RastPathDestroy(&side);
}

// The covered columns of row y, as [start, end) runs.
std::vector<std::pair<int, int>> Runs(const CoverageCanvas &c, int y) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < c.canvas.width; x++) {
    if (!(c.At(x, y) > 0)) continue;
    if (!runs.empty() && runs.back().second == x)
      runs.back().second = x + 1;
    else
      runs.push_back({x, x + 1});
  }
  return runs;
}

struct DashCase {
  const char *name;
  double length;  // of the line from (5, 20)
  std::vector<std::pair<int, int>> runs;
};

TEST(RastDash, OnAndOffLengths) {
  // One record, on 10 and off 5, from x = 5: dashes at 5-15, 20-30, 35-45 for
  // 40 pixels; a path that ends during an on length strokes the partial dash,
  // one that ends during an off length draws nothing more.
  const DashCase cases[] = {
      {"40 pixels", 40, {{5, 15}, {20, 30}, {35, 45}}},
      {"ends during off", 43, {{5, 15}, {20, 30}, {35, 45}}},
      {"ends during on", 48, {{5, 15}, {20, 30}, {35, 45}, {50, 53}}},
  };
  RastStrokeStyle style = Style(1, RAST_JOIN_BEVEL, RAST_CAP_BUTT);
  const RastDash dash{10, 5, &style};
  for (const DashCase &q : cases) {
    RastPath path{};
    RastPathAddPoint(&path, 5, 20);
    RastPathAddPoint(&path, static_cast<float>(5 + q.length), 20);
    RastShape shape = RastDashPath(&path, &dash, 1, true);
    RastPathDestroy(&path);
    CoverageCanvas c(64, 48);
    c.Fill(&shape);
    EXPECT_EQ(Runs(c, 19), q.runs) << q.name;
    EXPECT_EQ(Runs(c, 20), q.runs) << q.name;
    EXPECT_TRUE(Runs(c, 21).empty()) << q.name;
  }
}

TEST(RastDash, RecordsCycleAndCornersAreFollowed) {
  // Two records with their own styles: on 4 / off 2 thin, on 6 / off 3 thick,
  // along (2, 10) → (40, 10) → (40, 40).
  RastStrokeStyle thin = Style(0.5f, RAST_JOIN_BEVEL, RAST_CAP_BUTT);
  RastStrokeStyle thick = Style(1.5f, RAST_JOIN_MITER, RAST_CAP_BUTT, 4);
  const RastDash dashes[] = {{4, 2, &thin}, {6, 3, &thick}};
  RastPath path{};
  RastPathAddPoint(&path, 2, 10);
  RastPathAddPoint(&path, 40, 10);
  RastPathAddPoint(&path, 40, 40);
  RastShape shape = RastDashPath(&path, dashes, 2, true);
  RastPathDestroy(&path);
  CoverageCanvas c(64, 48);
  c.Fill(&shape);
  // Along the first segment (38 long): thin 2-6, thick 8-14, thin 17-21,
  // thick 23-29, thin 32-36, thick 38-40 and round the corner down to y = 14;
  // off 3 to y = 17, then thin again from 17 to 21.
  std::vector<std::pair<int, int>> middle = {{2, 6}, {8, 14}, {17, 21}, {23, 29}, {32, 36}, {38, 42}};
  EXPECT_EQ(Runs(c, 10), middle);
  EXPECT_FLOAT_EQ(c.At(3, 10), 0.5f);   // thin: half a pixel below the centre line
  EXPECT_FLOAT_EQ(c.At(10, 11), 0.5f);  // thick: 1.5 below
  EXPECT_FLOAT_EQ(c.At(10, 10), 1.0f);
  EXPECT_FLOAT_EQ(c.At(40, 13), 1.0f);  // the sixth dash continues down the corner
  EXPECT_EQ(c.At(40, 15), 0);
  EXPECT_FLOAT_EQ(c.At(40, 18), 0.5f);  // thin: x from 39.5 to 40.5
  EXPECT_FLOAT_EQ(c.At(39, 18), 0.5f);
  EXPECT_EQ(c.At(40, 22), 0);
}

TEST(RastDash, ClosedPathWalksTheClosingSegmentFirst) {
  // The square's walk starts at its last point (10, 30), up the closing side.
  RastStrokeStyle style = Style(1, RAST_JOIN_BEVEL, RAST_CAP_BUTT);
  const RastDash dash{10, 1000, &style};
  RastPath path{};
  const float square[4][2] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
  RastPathAddPoints(&path, square, 4, 1, 1);
  RastShape shape = RastDashPath(&path, &dash, 1, false);
  RastPathDestroy(&path);
  CoverageCanvas c(64, 48);
  c.Fill(&shape);
  EXPECT_FLOAT_EQ(c.At(10, 25), 1);
  EXPECT_FLOAT_EQ(c.At(9, 25), 1);
  EXPECT_EQ(c.At(10, 19), 0);
  EXPECT_EQ(c.At(20, 10), 0);
  EXPECT_NEAR(c.Sum(), 20, 1e-4);
}

TEST(RastDash, DegenerateInput) {
  RastStrokeStyle style = Style(1, RAST_JOIN_ROUND, RAST_CAP_ROUND);
  RastPath path{};
  RastPathAddPoint(&path, 5, 5);
  RastPathAddPoint(&path, 50, 40);
  const RastDash zero{0, 0, &style}, tiny{1e-30f, 0, &style}, noStyle{5, 5, nullptr}, negative{-5, NAN, &style};
  for (const RastDash *d : {&zero, &tiny, &noStyle, &negative}) {
    RastShape shape = RastDashPath(&path, d, 1, true);
    EXPECT_EQ(shape.count, 0);
    RastShapeDestroy(&shape);
  }
  RastShape none = RastDashPath(&path, &zero, 0, true);
  EXPECT_EQ(none.count, 0);
  RastPathDestroy(&path);
  // Astronomic lengths end after a bounded number of dashes.
  RastPathAddPoint(&path, -1e30f, 0);
  RastPathAddPoint(&path, 1e30f, 0);
  const RastDash small{1, 1, &style};
  RastShape far = RastDashPath(&path, &small, 1, true);
  RastShapeDestroy(&far);
  RastPathDestroy(&path);
}

TEST(RastStroke, DegenerateInputNeverCrashes) {
  const float nan = NAN, inf = INFINITY;
  const std::vector<std::vector<float>> inputs = {
      {5, 5},
      {5, 5, 5, 5, 5, 5},
      {5, 5, 5, 5, 20, 20},
      {nan, 3, 10, 10, 20, 4},
      {0, 0, inf, 10, 20, -inf},
      {1e30f, 1e30f, -1e30f, 3, 10, 10},
      {10, 10, 30, 10, 10, 10},  // a half turn
      {10, 10, 30, 10, 10, 10.2f, 30, 10.4f},
  };
  for (const std::vector<float> &points : inputs)
    for (int join : {RAST_JOIN_MITER, RAST_JOIN_BEVEL, RAST_JOIN_ROUND})
      for (int cap : {RAST_CAP_BUTT, RAST_CAP_SQUARE, RAST_CAP_ROUND})
        for (bool open : {true, false})
          for (float width : {0.0f, 2.0f, -1.0f, -0.25f, nan, 1e20f}) {
            RastStrokeStyle style{{width, width}, join, 1, cap};
            RastShape shape;
            RastShapeInit(&shape);
            RastStrokeContour(&shape, reinterpret_cast<const float(*)[2]>(points.data()),
                              static_cast<int>(points.size() / 2), &style, open);
            CoverageCanvas c(40, 30);
            c.Fill(&shape);
            for (int i = 0; i < 40 * 30; i++) {
              float k = c.At(i % 40, i / 40);
              ASSERT_TRUE(k >= 0 && k <= 1);
            }
          }
}

}  // namespace
