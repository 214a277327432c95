// Vector paths: point merging, cubic flattening, arcs, contour ends,
// transforms and the fill shape of closed contours.
#include "tests/drawing/drawing_support.h"
#include "ui/path.h"

#include <gtest/gtest.h>
#include <math.h>

namespace {

// A cubic's point at t, for checking the flattened points.
void CubicAt(const float p[4][2], double t, double out[2]) {
  double s = 1 - t;
  for (int k = 0; k < 2; k++)
    out[k] = s * s * s * p[0][k] + 3 * s * s * t * p[1][k] + 3 * s * t * t * p[2][k] + t * t * t * p[3][k];
}

// The distance from (x, y) to the nearest of many points on the cubic.
double DistanceToCubic(const float p[4][2], double x, double y) {
  double best = 1e30;
  for (int i = 0; i <= 20000; i++) {
    double q[2];
    CubicAt(p, i / 20000.0, q);
    best = fmin(best, hypot(q[0] - x, q[1] - y));
  }
  return best;
}

TEST(RastPath, ClosePointsMerge) {
  RastPath path{};
  RastPathAddPoint(&path, 1, 1);
  RastPathAddPoint(&path, 1.05f, 1);  // 0.05 away: merged
  RastPathAddPoint(&path, 1.05f, 1.05f);  // still within 0.1 of (1, 1)
  EXPECT_EQ(path.pointCount, 1);
  RastPathAddPoint(&path, 1.2f, 1);  // 0.2 away: kept
  EXPECT_EQ(path.pointCount, 2);
  // A new contour starts with its own first point even where the last one ended.
  RastPathEndContour(&path);
  RastPathEndContour(&path);  // an end is not recorded twice
  EXPECT_EQ(path.contourEndCount, 1);
  RastPathAddPoint(&path, 1.2f, 1);
  EXPECT_EQ(path.pointCount, 3);
  RastPathDestroy(&path);
  EXPECT_EQ(path.points, nullptr);
  EXPECT_EQ(path.pointCount, 0);
  EXPECT_EQ(path.contourEndCount, 0);
}

TEST(RastPath, AddPointsScales) {
  const float pts[3][2] = {{1, 2}, {3, 4}, {3.01f, 4}};
  RastPath path{};
  RastPathAddPoints(&path, pts, 3, 2, -1);
  ASSERT_EQ(path.pointCount, 2);
  EXPECT_FLOAT_EQ(path.points[1][0], 6);
  EXPECT_FLOAT_EQ(path.points[1][1], -4);
  RastPathDestroy(&path);
  RastVector v = RastScale(2, 3, 4, -5);
  EXPECT_FLOAT_EQ(v.x, 8);
  EXPECT_FLOAT_EQ(v.y, -15);
}

TEST(RastPath, TranslateAndTransform) {
  RastPath path{};
  RastPathAddPoint(&path, 1, 2);
  RastPathAddPoint(&path, -3, 5);
  RastPathTranslate(&path, 10, -1);
  EXPECT_FLOAT_EQ(path.points[0][0], 11);
  EXPECT_FLOAT_EQ(path.points[1][1], 4);
  const float m[6] = {0, -1, 7, 1, 0, 9};  // a quarter turn, then (7, 9)
  RastPathTransform(&path, m);
  EXPECT_FLOAT_EQ(path.points[0][0], 7 - 1);
  EXPECT_FLOAT_EQ(path.points[0][1], 9 + 11);
  EXPECT_FLOAT_EQ(path.points[1][0], 7 - 4);
  EXPECT_FLOAT_EQ(path.points[1][1], 9 + 7);
  RastPathDestroy(&path);
}

TEST(RastPath, StraightCubicIsItsChord) {
  const float pts[4][2] = {{0, 0}, {10, 10}, {20, 20}, {30, 30}};
  RastPath path{};
  RastPathAddCubics(&path, pts, 4, 1, 1);
  ASSERT_EQ(path.pointCount, 2);
  EXPECT_FLOAT_EQ(path.points[1][0], 30);
  RastPathDestroy(&path);
  RastPathAddCubics(&path, pts, 3, 1, 1);  // fewer than 4 points add nothing
  EXPECT_EQ(path.pointCount, 0);
}

TEST(RastPath, CurvedCubicStaysOnTheCurve) {
  const float pts[4][2] = {{10, 90}, {20, -40}, {90, 160}, {100, 10}};
  RastPath path{};
  RastPathAddCubics(&path, pts, 4, 1, 1);
  ASSERT_GT(path.pointCount, 8);
  EXPECT_FLOAT_EQ(path.points[0][0], 10);
  EXPECT_FLOAT_EQ(path.points[path.pointCount - 1][0], 100);
  EXPECT_FLOAT_EQ(path.points[path.pointCount - 1][1], 10);
  for (int i = 0; i < path.pointCount; i++)
    EXPECT_LT(DistanceToCubic(pts, path.points[i][0], path.points[i][1]), 0.02) << i;
  // Every chord is flat: its midpoint lies within half a pixel of the curve.
  for (int i = 1; i < path.pointCount; i++) {
    double mx = (path.points[i - 1][0] + path.points[i][0]) / 2.0;
    double my = (path.points[i - 1][1] + path.points[i][1]) / 2.0;
    EXPECT_LT(DistanceToCubic(pts, mx, my), 0.5) << i;
  }
  RastPathDestroy(&path);
}

TEST(RastPath, CubicChainsAndScale) {
  // Seven points make two segments; a loop whose ends meet still ends at P3.
  const float pts[7][2] = {{0, 0}, {5, 10}, {10, 10}, {15, 0}, {20, -10}, {25, -10}, {30, 0}};
  RastPath path{};
  RastPathAddCubics(&path, pts, 7, 2, 3);
  EXPECT_FLOAT_EQ(path.points[path.pointCount - 1][0], 60);
  EXPECT_FLOAT_EQ(path.points[path.pointCount - 1][1], 0);
  bool passesMiddle = false;
  for (int i = 0; i < path.pointCount; i++) passesMiddle |= path.points[i][0] == 30 && path.points[i][1] == 0;
  EXPECT_TRUE(passesMiddle);
  RastPathDestroy(&path);
  const float loop[4][2] = {{5, 5}, {50, 0}, {50, 50}, {5, 5}};
  RastPathAddPoint(&path, 0, 0);
  RastFlattenCubic(&path, loop[0], loop[1], loop[2], loop[3], 0);
  EXPECT_FLOAT_EQ(path.points[path.pointCount - 1][0], 5);
  RastPathDestroy(&path);
}

TEST(RastPath, ArcSteps) {
  struct Case {
    float r, a0, a1;
    int points;
  };
  // Radius 100 over a quarter turn: step acos(1 − 1/320000) ≈ 0.0025, 628 steps.
  const Case cases[] = {
      {100, 0, 1.5707963f, 629},
      {100, 1.5707963f, 0, 629},   // either direction
      {1000, 0, 1.5707963f, 0},    // checked below: steps of about 1/4000
      {0, 0, 3, 1},                // radius 0: one point
      {-5, 0, 3, 1},
      {0.05f, 0, 6.2831853f, 0},   // a tiny radius: half-turn steps, no NaN
  };
  for (const Case &c : cases) {
    RastPath path{};
    RastPathAddArc(&path, 50, 60, c.r, c.a0, c.a1);
    if (c.points) {
      EXPECT_EQ(path.pointCount, c.points) << c.r;
    }
    for (int i = 0; i < path.pointCount; i++) {
      ASSERT_TRUE(isfinite(path.points[i][0]) && isfinite(path.points[i][1]));
      if (c.r > 0) {
        EXPECT_NEAR(hypot(path.points[i][0] - 50, path.points[i][1] - 60), c.r, 1e-3 * c.r + 1e-4);
      }
    }
    if (c.r == 1000) {
      EXPECT_NEAR(path.pointCount, 1.5707963 / acos(1 - 1 / (32.0 * 1000 * 1000)) + 1, 1);
    }
    if (c.r <= 0) {
      EXPECT_FLOAT_EQ(path.points[0][0], 50);
      EXPECT_FLOAT_EQ(path.points[0][1], 60);
    }
    RastPathDestroy(&path);
  }
  // NaN and astronomic angles stay bounded.
  RastPath path{};
  RastPathAddArc(&path, 0, 0, 10, NAN, 1);
  RastPathAddArc(&path, 0, 0, NAN, 0, 1);
  EXPECT_LE(path.pointCount, 4);
  RastPathDestroy(&path);
  RastPathAddArc(&path, 0, 0, 1, -1e30f, 1e30f);
  EXPECT_LE(path.pointCount, 65537);
  RastPathDestroy(&path);
}

TEST(RastPath, FillShapeOfClosedContours) {
  // Two squares in two contours, each closed with winding +1.
  RastPath path{};
  const float a[4][2] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}}, b[4][2] = {{20, 4}, {26, 4}, {26, 10}, {20, 10}};
  RastPathAddPoints(&path, a, 4, 1, 1);
  RastPathEndContour(&path);
  RastPathAddPoints(&path, b, 4, 1, 1);
  RastShape shape = RastPathFillShape(&path);  // ends the open last contour
  EXPECT_EQ(path.contourEndCount, 2);
  EXPECT_EQ(shape.count, 4);
  EXPECT_NEAR(ShapeWindingArea(&shape), 100 + 36, 1e-4);
  CoverageCanvas c(32, 16);
  c.Fill(&shape);
  EXPECT_NEAR(c.Sum(), 136, 1e-4);
  EXPECT_FLOAT_EQ(c.At(5, 5), 1);
  EXPECT_FLOAT_EQ(c.At(22, 6), 1);
  EXPECT_EQ(c.At(15, 6), 0);
  RastPathDestroy(&path);

  // Two points or fewer make no shape.
  RastPathAddPoint(&path, 0, 0);
  RastPathAddPoint(&path, 5, 5);
  RastShape none = RastPathFillShape(&path);
  EXPECT_EQ(none.count, 0);
  RastPathDestroy(&path);
}

}  // namespace
