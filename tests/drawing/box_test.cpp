// Styled box painter: gradient tables, rectangle fills, pair shrinking,
// supersampled and soft corners, whole boxes and the accent box.
#include "ui/box.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/ui_scale_guard.h"
#include "ui/colour.h"
#include "ui/ui_settings.h"
#include "ui/editor_state.h"

namespace {

// Checks a software painter of styled boxes by drawing into small in-memory buffers and comparing
// exact pixel values. The tests go from the parts to the whole: first the falloff curve, gradient
// tables and table lookup, then rectangle fills, pair shrinking and corners, and last whole boxes,
// some of them compared with a table built separately. Colours are 32-bit words with alpha in the
// top byte and red in the lowest. Rectangles are given as left, right, top, bottom, with the right
// and bottom edges excluded. Many expected values rest on truncating arithmetic, so a change of
// rounding shows up as a failing pixel.
const uint32_t Black = 0xff000000, White = 0xffffffff, Red = 0xff0000ff, Blue = 0xffff0000;

// A pixel buffer with a target whose clip is the whole buffer.
struct TestTarget {
  std::vector<uint32_t> pixels;
  // Holds a raw pointer into pixels, so a copied TestTarget would still draw into the original's
  // buffer, and growing pixels could leave the pointer dangling.
  BoxTarget target;
  int width, height;
  TestTarget(int w, int h, uint32_t background) : pixels(w * h, background), width(w), height(h) {
    // The last field is the row stride in pixels, here equal to the width.
    target = BoxTarget{BoxRect{0, w, 0, h}, pixels.data(), w};
  }
  // Reads without a bounds check, so x and y must lie inside the buffer.
  uint32_t At(int x, int y) const { return pixels[x + y * width]; }
};

// Gives all four sides the same border and all four corners the same radius. Both are narrowed to
// int8_t, so arguments must lie in -128..127. The zeroed style leaves offsets and flags at 0;
// tests that want a soft box set flags afterwards.
BoxStyle StyleMake(int border, int radius, uint8_t fillKind, uint8_t borderKind) {
  BoxStyle s{};
  for (int i = 0; i < 4; i++) {
    s.borders[i] = static_cast<int8_t>(border);
    s.radii[i] = static_cast<int8_t>(radius);
  }
  s.fillKind = fillKind;
  s.borderKind = borderKind;
  return s;
}

TEST(BoxSoftFalloff, FollowsTheGaussianAndEndsAtZero) {
  EXPECT_EQ(BoxSoftFalloff(0), 1.0f);
  // The values fit exp(-(3i / 256)²): entry 128 gives exp(-2.25) = 0.105399. At 255 that curve
  // would still be about 0.00013, so the exact zero there is a rule of its own, and it lets the
  // outermost ring of a soft box leave its pixels untouched.
  EXPECT_NEAR(BoxSoftFalloff(128), 0.105399, 1e-5);
  EXPECT_NEAR(BoxSoftFalloff(254), 0.000143, 1e-5);
  EXPECT_EQ(BoxSoftFalloff(255), 0.0f);
  for (int i = 1; i < 256; i++) EXPECT_LT(BoxSoftFalloff(i), BoxSoftFalloff(i - 1)) << i;
}

TEST(BoxGradientBuild, TwoStopsRunFromEndToEnd) {
  BoxGradient g{1.0f, 0.0f, 0.0f, 2, 0};
  BoxGradientStop stops[2] = {{Black, 0}, {White, 100}};
  BoxGradientTable t;
  // A width of 257 gives 256 steps between the first and the last pixel, so stepX comes to exactly
  // one table entry per pixel.
  BoxGradientBuild(&t, &g, 257, 10, stops);
  EXPECT_EQ(t.entries[0], Black);
  EXPECT_EQ(t.entries[255], White);
  EXPECT_EQ(t.opaque, 1);
  EXPECT_EQ(t.start, 0);
  EXPECT_EQ(t.stepX, 65536);  // 1 / 256 in 8.24
  EXPECT_EQ(t.stepY, 0);
  for (int i = 1; i < 256; i++) EXPECT_GE(ColourRed(t.entries[i]), ColourRed(t.entries[i - 1]));
}

TEST(BoxGradientBuild, StartAndStepsAreFixedPoint) {
  BoxGradient g{-0.5f, 2.0f, 0.25f, 2, 0};
  BoxGradientStop stops[2] = {{Black, 0}, {White, 100}};
  BoxGradientTable t;
  BoxGradientBuild(&t, &g, 9, 5, stops);
  // The start is 0.25 × 2^24 = 2^22. Each step is the gradient's factor divided by the size less
  // one: -0.5 / 8 = -1/16 across and 2 / 4 = 1/2 down.
  EXPECT_EQ(t.start, 1 << 22);
  EXPECT_EQ(t.stepX, -(1 << 24) / 16);
  EXPECT_EQ(t.stepY, 1 << 23);
}

TEST(BoxGradientBuild, OnePixelWideOrHighHasStepZero) {
  BoxGradient g{1.0f, 1.0f, 0.0f, 2, 0};
  BoxGradientStop stops[2] = {{Black, 0}, {White, 100}};
  BoxGradientTable t;
  // The size less one is 0 here, so the steps have to be set to 0 instead of coming from a
  // division by zero.
  BoxGradientBuild(&t, &g, 1, 1, stops);
  EXPECT_EQ(t.stepX, 0);
  EXPECT_EQ(t.stepY, 0);
}

// Stops at 50 % and 52 % make a segment of five entries (128..132), so entry
// 130 sits at t = 0.5 exactly.
TEST(BoxGradientBuild, SquaredAndLinearMidpoints) {
  BoxGradientStop stops[4] = {{Black, 0}, {Black, 50}, {White, 52}, {White, 100}};
  BoxGradient linear{0.0f, 1.0f, 0.0f, 4, 0};
  BoxGradient squared{0.0f, 1.0f, 0.0f, 4, BoxGradientSquared};
  BoxGradientTable t;
  BoxGradientBuild(&t, &linear, 2, 2, stops);
  EXPECT_EQ(t.entries[127], Black);
  EXPECT_EQ(t.entries[128], Black);
  EXPECT_EQ(t.entries[130], 0xff7f7f7fu);  // 0.5 × 255 = 127
  EXPECT_EQ(t.entries[132], White);
  EXPECT_EQ(t.entries[133], White);
  BoxGradientBuild(&t, &squared, 2, 2, stops);
  // Squared mixing interpolates the squares of the channels and takes the root, so the midpoint is
  // brighter than the linear 127.
  EXPECT_EQ(t.entries[130], 0xffb4b4b4u);  // sqrt(0.5) × 255 = 180
  EXPECT_EQ(ColourAlpha(t.entries[130]), 255u);
}

TEST(BoxGradientBuild, FadeToTransparentKeepsTheHue) {
  // The second stop has black colour bits at alpha 0. The fade must take its hue from the other
  // stop, or the entries in between would darken on their way to transparent.
  BoxGradientStop stops[2] = {{Red, 0}, {0x00000000, 100}};
  BoxGradient g{0.0f, 1.0f, 0.0f, 2, 0};
  BoxGradientTable t;
  BoxGradientBuild(&t, &g, 4, 4, stops);
  EXPECT_EQ(t.opaque, 0);
  for (int i = 0; i < 256; i++) EXPECT_EQ(t.entries[i] & 0xffffff, 0x0000ffu) << i;
  EXPECT_EQ(ColourAlpha(t.entries[0]), 255u);
  EXPECT_EQ(ColourAlpha(t.entries[255]), 0u);
  // And from transparent the other way.
  BoxGradientStop back[2] = {{0x00000000, 0}, {Blue, 100}};
  BoxGradientBuild(&t, &g, 4, 4, back);
  for (int i = 0; i < 256; i++) EXPECT_EQ(t.entries[i] & 0xffffff, 0xff0000u) << i;
}

TEST(BoxGradientBuild, ChannelsKeepTheirBits) {
  // Four different channel bytes expose a swapped channel. As both stops are equal, interpolation
  // has nothing to change, and its rounding must not lose a unit either.
  BoxGradientStop stops[2] = {{0xff332211, 0}, {0xff332211, 100}};
  BoxGradient g{0.0f, 1.0f, 0.0f, 2, 0};
  BoxGradientTable t;
  BoxGradientBuild(&t, &g, 4, 4, stops);
  for (int i = 0; i < 256; i++) EXPECT_EQ(t.entries[i], 0xff332211u) << i;
}

TEST(BoxGradientBuild, FewerThanTwoStopsPaintNothing) {
  BoxGradientStop stops[1] = {{White, 0}};
  BoxGradient g{1.0f, 0.0f, 0.0f, 1, 0};
  BoxGradientTable t;
  BoxGradientBuild(&t, &g, 8, 8, stops);
  // Every entry has alpha 0, so the fill below must leave the pixels alone. Storing the 0 would
  // replace Black, whose alpha is 255, and fail the comparison.
  for (int i = 0; i < 256; i++) EXPECT_EQ(t.entries[i], 0u);
  TestTarget s(8, 8, Black);
  BoxFillRect(&s.target, 0, 8, 0, 8, BoxPaintGradient, nullptr, &t);
  for (uint32_t p : s.pixels) EXPECT_EQ(p, Black);
}

// Whole-percent stops cannot make a segment of one entry (a percent spans 2.56
// entries); an empty segment paints nothing and a short one keeps its ends.
TEST(BoxGradientBuild, EmptyAndShortSegments) {
  BoxGradientStop stops[4] = {{Black, 0}, {Red, 50}, {Blue, 50}, {White, 100}};
  BoxGradient g{0.0f, 1.0f, 0.0f, 4, 0};
  BoxGradientTable t;
  BoxGradientBuild(&t, &g, 2, 2, stops);
  // The middle segment (50 % .. 50 %) is empty; the last starts at Blue.
  EXPECT_EQ(t.entries[127], Red);
  EXPECT_EQ(t.entries[128], Blue);
  // The last segment has just three entries, 253 to 255, and its first and last must still be the
  // exact stop colours.
  BoxGradientStop narrow[3] = {{Black, 0}, {Red, 99}, {White, 100}};
  BoxGradient g3{0.0f, 1.0f, 0.0f, 3, 0};
  BoxGradientBuild(&t, &g3, 2, 2, narrow);
  // The last segment runs from int(0.99 × 256) = 253 to 256.
  EXPECT_EQ(t.entries[252], Red);
  EXPECT_EQ(t.entries[253], Red);
  EXPECT_EQ(t.entries[255], White);
}

struct LookupCase {
  int start, expected;
};

TEST(BoxGradientLookup, ClampsBelowZeroAndAtTheTop) {
  BoxGradientTable t{};
  // Each entry holds its own index, so the returned value tells which entry was read.
  for (int i = 0; i < 256; i++) t.entries[i] = static_cast<uint32_t>(i);
  const LookupCase cases[] = {
      {-1, 0}, {0, 0}, {0xffff, 0}, {0x10000, 1}, {0xfeffff, 254}, {0xff0000, 255}, {1 << 24, 255}, {0x7fffffff, 255},
  };
  for (const LookupCase &c : cases) {
    t.start = c.start;
    // With origin and steps at 0 the position is start alone, and the entry is start >> 16: 0xffff
    // gives 0 and 0x10000 gives 1. Negative positions read entry 0, and positions from 0xff0000 up
    // read entry 255.
    EXPECT_EQ(BoxGradientLookup(&t, 0, 0), static_cast<uint32_t>(c.expected)) << c.start;
  }
  t.start = 0;
  t.originX = 10;
  t.originY = 20;
  t.stepX = 0x10000;
  t.stepY = 0x20000;
  // The position is (13 - 10) × 1 + (21 - 20) × 2 = 5 entries from the start. The next lookup lies
  // one column left of the origin, lands at -1 and is clamped to 0.
  EXPECT_EQ(BoxGradientLookup(&t, 13, 21), 5u);
  EXPECT_EQ(BoxGradientLookup(&t, 9, 20), 0u);
}

TEST(BoxFillRect, SolidColoursFollowTheBlendRule) {
  TestTarget s(6, 4, Black);
  // At alpha 0 the white colour bits must not show. At alpha 128 white over black gives 255 × 128
  // >> 8 = 127, which is 0x7f.
  uint32_t clear = 0x00ffffff, half = 0x80ffffff;
  BoxFillRect(&s.target, 0, 6, 0, 4, BoxPaintSolid, &clear, nullptr);
  for (uint32_t p : s.pixels) EXPECT_EQ(p, Black);
  BoxFillRect(&s.target, 0, 2, 0, 4, BoxPaintSolid, &Red, nullptr);
  BoxFillRect(&s.target, 2, 4, 0, 4, BoxPaintSolid, &half, nullptr);
  BoxFillRect(&s.target, 4, 6, 0, 4, 3, &Red, nullptr);  // unknown kind
  EXPECT_EQ(s.At(1, 3), Red);
  EXPECT_EQ(s.At(2, 0), 0xff7f7f7fu);
  EXPECT_EQ(s.At(5, 0), Black);
}

TEST(BoxFillRect, StaysInsideTheClip) {
  TestTarget s(10, 10, Black);
  // With the far edges excluded, this clip leaves columns 2 to 6 and rows 3 to 7.
  s.target.clip = BoxRect{2, 7, 3, 8};
  BoxFillRect(&s.target, -5, 20, -5, 20, BoxPaintSolid, &White, nullptr);
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 10; x++)
      EXPECT_EQ(s.At(x, y), RectContains(s.target.clip, x, y) ? White : Black) << x << "," << y;
}

TEST(BoxFillRect, GradientReadsTheTablePerPixel) {
  BoxGradientTable t{};
  for (int i = 0; i < 256; i++) t.entries[i] = 0xff000000 | static_cast<uint32_t>(i);
  t.opaque = 1;
  // With the origin at column 2, columns 0 and 1 lie before the gradient and clamp to entry 0,
  // while column 7 reads entry 5.
  t.originX = 2;
  t.stepX = 0x10000;
  TestTarget s(8, 2, Black);
  BoxFillRect(&s.target, 0, 8, 0, 2, BoxPaintGradient, nullptr, &t);
  for (int x = 0; x < 8; x++) EXPECT_EQ(s.At(x, 1), 0xff000000u | static_cast<uint32_t>(x < 2 ? 0 : x - 2)) << x;
  // A translucent table is blended.
  for (int i = 0; i < 256; i++) t.entries[i] = 0x80ffffff;
  t.opaque = 0;
  // Pixel (0, 0) still holds entry 0 of the first table, which equals Black, so the blend gives
  // the same 0x7f as a solid colour at alpha 128.
  BoxFillRect(&s.target, 0, 1, 0, 1, BoxPaintGradient, nullptr, &t);
  EXPECT_EQ(s.At(0, 0), 0xff7f7f7fu);
}

struct ShrinkCase {
  int p, q, n, expectP, expectQ;
};

TEST(BoxShrinkPair, ShrinksInProportionInSinglePrecision) {
  // Each result is the value's share of the sum times n, truncated, and applies only when the sum
  // exceeds n. In the third case 0.39999998 is 1 - 0.6f; computing 20 / 50 directly would give 16
  // instead of 15. The pair can therefore end up smaller than n, as {1, 1, 1} also shows.
  const ShrinkCase cases[] = {
      {30, 30, 40, 20, 20},  // radii on a box 40 wide
      {30, 10, 20, 15, 5},   // borders on a box 20 wide
      {30, 20, 40, 24, 15},  // 0.6f × 40 and 0.39999998 × 40: a pixel is lost
      {10, 10, 20, 10, 10},  // fits exactly: unchanged
      {3, 4, 100, 3, 4},    {1, 1, 1, 0, 0},
  };
  for (const ShrinkCase &c : cases) {
    // BoxShrinkPair writes through its pointers, so the loop passes copies and keeps the case
    // intact for the failure messages.
    int p = c.p, q = c.q;
    BoxShrinkPair(&p, &q, c.n);
    EXPECT_EQ(p, c.expectP) << c.p << " " << c.q << " " << c.n;
    EXPECT_EQ(q, c.expectQ) << c.p << " " << c.q << " " << c.n;
  }
}

// Radius 1 corners: samples at 1/8 pixel counted by hand. The four squares
// sit differently against their centres, so the counts are 41 (top-left),
// 49 (top-right and bottom-left) and 56 (bottom-right) of 64.
struct CornerCase {
  int x, y;
  uint32_t expected;
};

TEST(BoxCorner, RadiusOneFillCoverage) {
  TestTarget s(4, 4, Black);
  BoxStyle style = StyleMake(0, 1, BoxPaintSolid, BoxPaintNone);
  // Fill and border are passed by address. The kinds in the style decide whether they point to a
  // colour, as here, or to a BoxGradient whose stops come in the later arguments.
  BoxDraw(&s.target, 0, 4, 0, 4, &style, &White, nullptr, nullptr, nullptr, 1.0f);
  const CornerCase cases[] = {
      {0, 0, 0xffa2a2a2},                      // 41: alpha 163, 255 × 163 >> 8 = 162
      {3, 0, 0xffc2c2c2},                      // 49: alpha 195, 194
      {0, 3, 0xffc2c2c2}, {3, 3, 0xffdedede},  // 56: alpha 223, 222
      {1, 0, White},      {0, 1, White},      {1, 1, White}, {2, 3, White},
  };
  for (const CornerCase &c : cases) EXPECT_EQ(s.At(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(BoxCorner, BorderAsWideAsTheRadiusIsAllBorder) {
  TestTarget s(3, 3, Black);
  // r = 1, w = 1: no inner circle, 41 border samples at the top-left.
  BoxCorner(&s.target, BoxRect{0, 1, 0, 1}, 1, 1, 1, 1, BoxPaintSolid, White, BoxPaintSolid, Red, nullptr, nullptr);
  EXPECT_EQ(s.At(0, 0), 0xff0000a2u);
  EXPECT_EQ(s.At(1, 0), Black);
}

TEST(BoxCorner, FullyCoveredPixelMixesBorderOverFill) {
  TestTarget s(2, 2, Black);
  // r = 2, w = 1: the inner pixel (1, 1) of the top-left square has 41 fill
  // and 23 border samples; the border at alpha 91 is laid over white.
  BoxCorner(&s.target, BoxRect{0, 2, 0, 2}, 2, 2, 1, 2, BoxPaintSolid, White, BoxPaintSolid, Red, nullptr, nullptr);
  // The border alpha is 23 × 255 / 64 = 91, which leaves white a weight of 255 - 91 = 164. Green
  // and blue become 255 × 164 >> 8 = 163 (0xa3). Red is full in both colours but still drops to
  // 255 × 255 >> 8 = 254, because the weights add up to 255 and the shift divides by 256.
  EXPECT_EQ(s.At(1, 1), 0xffa3a3feu);
  // With no border width every sample inside the circle is fill: stored.
  TestTarget t(2, 2, Black);
  BoxCorner(&t.target, BoxRect{0, 2, 0, 2}, 2, 2, 0, 2, BoxPaintSolid, Red, BoxPaintSolid, White, nullptr, nullptr);
  EXPECT_EQ(t.At(1, 1), Red);
}

TEST(BoxCorner, StaysInsideTheClip) {
  TestTarget s(4, 4, Black);
  s.target.clip = BoxRect{0, 2, 0, 2};
  BoxCorner(&s.target, BoxRect{0, 4, 0, 4}, 4, 4, 0, 4, BoxPaintSolid, White, BoxPaintNone, 0, nullptr, nullptr);
  // The circle's edge runs through this pixel: its corners lie 4.24 and 2.83 from the centre (4,
  // 4) and the radius is 4. Without this check the test would also pass if nothing were drawn.
  EXPECT_NE(s.At(1, 1), Black);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
      if (x >= 2 || y >= 2) {
        EXPECT_EQ(s.At(x, y), Black) << x << "," << y;
      }
}

TEST(BoxDraw, SquareCornersExactGeometry) {
  // Borders 1, 2, 3, 4 (left, right, top, bottom), no radii.
  TestTarget s(12, 12, Black);
  // The groups are borders, offsets and radii. On this box the inside runs from 1 + 1 to 11 - 2
  // across and from 0 + 3 to 12 - 4 down.
  BoxStyle style{{1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, BoxPaintSolid, BoxPaintSolid};
  BoxDraw(&s.target, 1, 11, 0, 12, &style, &White, &Red, nullptr, nullptr, 1.0f);
  for (int y = 0; y < 12; y++)
    for (int x = 0; x < 12; x++) {
      uint32_t expected = Black;
      if (x >= 1 && x < 11) expected = (x < 2 || x >= 9 || y < 3 || y >= 8) ? Red : White;
      EXPECT_EQ(s.At(x, y), expected) << x << "," << y;
    }
}

TEST(BoxDraw, OffsetsAndScaleMoveTheEdges) {
  TestTarget s(20, 20, Black);
  // Each offset is multiplied by the scale and added to its own edge, so a negative value on the
  // right or bottom pulls that edge inwards: 18 - 1 × 2 = 16 and 18 - 2 × 2 = 14.
  BoxStyle style{{0, 0, 0, 0}, {1, -1, 2, -2}, {0, 0, 0, 0}, 0, BoxPaintSolid, BoxPaintNone};
  BoxDraw(&s.target, 2, 18, 2, 18, &style, &White, nullptr, nullptr, nullptr, 2.0f);
  // Edges become 4, 16, 6, 14.
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 20; x++)
      EXPECT_EQ(s.At(x, y), (x >= 4 && x < 16 && y >= 6 && y < 14) ? White : Black) << x << "," << y;
}

TEST(BoxDraw, BorderOnlyLeavesTheInsideAlone) {
  TestTarget s(16, 16, Blue);
  BoxStyle style = StyleMake(2, 4, BoxPaintNone, BoxPaintSolid);
  BoxDraw(&s.target, 0, 16, 0, 16, &style, nullptr, &Red, nullptr, nullptr, 1.0f);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      bool cornerSquare = (x < 4 || x >= 12) && (y < 4 || y >= 12);
      // Pixels along the arcs are part-covered mixes of border and background, so the exact
      // comparison leaves out the 4 × 4 corner squares.
      if (cornerSquare) continue;
      bool inside = x >= 2 && x < 14 && y >= 2 && y < 14;
      EXPECT_EQ(s.At(x, y), inside ? Blue : Red) << x << "," << y;
    }
  // The corner squares' inner pixels lie wholly within the inner circle,
  // where the missing fill lays nothing.
  EXPECT_EQ(s.At(3, 3), Blue);
  EXPECT_EQ(s.At(12, 3), Blue);
  EXPECT_EQ(s.At(3, 12), Blue);
  EXPECT_EQ(s.At(12, 12), Blue);
  EXPECT_EQ(s.At(8, 0), Red);
  EXPECT_EQ(s.At(8, 1), Red);
  EXPECT_EQ(s.At(0, 8), Red);
  EXPECT_EQ(s.At(15, 8), Red);
  EXPECT_EQ(s.At(8, 15), Red);
  // The outermost corner pixel lies mostly outside the circle: mostly blue.
  EXPECT_GT(ColourBlue(s.At(0, 0)), ColourRed(s.At(0, 0)));
}

TEST(BoxDraw, NothingWithoutPaintOrOutsideTheClip) {
  TestTarget s(8, 8, Black);
  BoxStyle none = StyleMake(1, 2, BoxPaintNone, BoxPaintNone);
  BoxDraw(&s.target, 0, 8, 0, 8, &none, &White, &White, nullptr, nullptr, 1.0f);
  BoxStyle solid = StyleMake(1, 2, BoxPaintSolid, BoxPaintSolid);
  // This box starts on the clip's excluded right edge and the next one ends on its left edge, so
  // neither owns a pixel inside. The third has no width at all.
  BoxDraw(&s.target, 8, 16, 0, 8, &solid, &White, &White, nullptr, nullptr, 1.0f);
  BoxDraw(&s.target, -8, 0, 0, 8, &solid, &White, &White, nullptr, nullptr, 1.0f);
  BoxDraw(&s.target, 4, 4, 0, 8, &solid, &White, &White, nullptr, nullptr, 1.0f);
  BoxStyle softZero = StyleMake(0, 2, BoxPaintSolid, BoxPaintSolid);
  // A soft box takes its fade width from the borders. With width 0 nothing may be drawn, not even
  // the inside, although both paints are solid.
  softZero.flags = BoxStyleSoft;
  BoxDraw(&s.target, 0, 8, 0, 8, &softZero, &White, &White, nullptr, nullptr, 1.0f);
  for (uint32_t p : s.pixels) EXPECT_EQ(p, Black);
}

TEST(BoxDraw, ClipCutsTheBox) {
  TestTarget whole(16, 16, Black), part(16, 16, Black);
  // This clip cuts through all four 5 × 5 corner squares. Sample positions must come from the box
  // and not from the clipped area, or the cut corners would differ from those of the whole box.
  part.target.clip = BoxRect{3, 11, 5, 13};
  BoxStyle style = StyleMake(2, 5, BoxPaintSolid, BoxPaintSolid);
  BoxDraw(&whole.target, 1, 15, 1, 15, &style, &White, &Red, nullptr, nullptr, 1.0f);
  BoxDraw(&part.target, 1, 15, 1, 15, &style, &White, &Red, nullptr, nullptr, 1.0f);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++)
      EXPECT_EQ(part.At(x, y), RectContains(part.target.clip, x, y) ? whole.At(x, y) : Black) << x << "," << y;
}

// The corner samples of a square box are symmetric about its diagonal.
TEST(BoxDraw, SquareBoxIsSymmetricAboutTheDiagonal) {
  TestTarget s(24, 24, Black);
  BoxStyle style = StyleMake(3, 7, BoxPaintSolid, BoxPaintSolid);
  // The border is translucent so that a strip laid twice on one side of the diagonal would show;
  // an opaque colour would hide it.
  uint32_t border = 0xc00080ff;
  BoxDraw(&s.target, 2, 22, 2, 22, &style, &White, &border, nullptr, nullptr, 1.0f);
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) EXPECT_EQ(s.At(x, y), s.At(y, x)) << x << "," << y;
  EXPECT_EQ(s.At(12, 12), White);
}

TEST(BoxDraw, RadiiAreShrunkToFit) {
  // Radii 30 on a box 40 × 40 are shrunk to 20 and 20 on every edge.
  TestTarget big(40, 40, Black), fitted(40, 40, Black);
  BoxStyle style30 = StyleMake(3, 30, BoxPaintSolid, BoxPaintSolid);
  BoxStyle style20 = StyleMake(3, 20, BoxPaintSolid, BoxPaintSolid);
  BoxDraw(&big.target, 0, 40, 0, 40, &style30, &White, &Red, nullptr, nullptr, 1.0f);
  BoxDraw(&fitted.target, 0, 40, 0, 40, &style20, &White, &Red, nullptr, nullptr, 1.0f);
  EXPECT_EQ(big.pixels, fitted.pixels);
  EXPECT_EQ(big.At(0, 0), Black);
  // At radius 20 the four corner squares meet and cover the whole box, so even this middle pixel
  // comes from a corner square, well within the inner circle of radius 17.
  EXPECT_EQ(big.At(20, 20), White);
}

TEST(BoxDraw, HorizontalGradientFillMatchesItsTable) {
  BoxGradient g{1.0f, 0.0f, 0.0f, 2, 0};
  BoxGradientStop stops[2] = {{Red, 0}, {Blue, 100}};
  BoxGradientTable t;
  BoxGradientBuild(&t, &g, 256, 3, stops);
  TestTarget s(260, 5, Black);
  BoxStyle style = StyleMake(0, 0, BoxPaintGradient, BoxPaintNone);
  BoxDraw(&s.target, 2, 258, 1, 4, &style, &g, nullptr, stops, nullptr, 1.0f);
  EXPECT_EQ(s.At(2, 1), Red);
  EXPECT_EQ(s.At(257, 3), Blue);
  // Over 256 pixels the step is 2^24 / 255 = 65793, slightly more than one entry. The excess adds
  // up to less than one entry by the last pixel, so column x of the box reads exactly entry x.
  for (int x = 0; x < 256; x++) EXPECT_EQ(s.At(2 + x, 2), t.entries[x]) << x;
  EXPECT_EQ(s.At(1, 2), Black);
  EXPECT_EQ(s.At(258, 2), Black);
}

TEST(BoxDraw, OnePixelHighGradientBoxIsOneColour) {
  BoxGradient g{0.0f, 1.0f, 0.0f, 2, 0};
  BoxGradientStop stops[2] = {{Red, 0}, {Blue, 100}};
  TestTarget s(6, 3, Black);
  BoxStyle style = StyleMake(0, 0, BoxPaintGradient, BoxPaintNone);
  // One row makes the vertical step 0, so the whole box stays at the gradient's start and Blue is
  // never reached.
  BoxDraw(&s.target, 0, 6, 1, 2, &style, &g, nullptr, stops, nullptr, 1.0f);
  for (int x = 0; x < 6; x++) EXPECT_EQ(s.At(x, 1), Red);
}

// Soft box: border 2, radius 4, one colour. The outer ring reads entry 255
// (alpha 0, untouched); the next reads entry 128 (alpha 26); inside is solid.
TEST(BoxDraw, SoftBoxFadesItsOuterTwoPixels) {
  TestTarget s(20, 16, Black);
  // For a soft box the border value is the width of the fade, and the border paint colours the
  // inside as well, so the fill kind can stay BoxPaintNone.
  BoxStyle style = StyleMake(2, 4, BoxPaintNone, BoxPaintSolid);
  style.flags = BoxStyleSoft;
  BoxDraw(&s.target, 0, 20, 0, 16, &style, nullptr, &White, nullptr, nullptr, 1.0f);
  // Alpha int(0.1054 × 255) = 26; white at 26 over black: 255 × 26 >> 8 = 25.
  const uint32_t ring = 0xff191919;
  // Rows 4 to 11 lie between the corner squares, so each column here has one fixed distance from
  // the edge. The column loop further down does the same for the top and bottom.
  for (int y = 4; y < 12; y++) {
    EXPECT_EQ(s.At(0, y), Black) << y;
    EXPECT_EQ(s.At(1, y), ring) << y;
    EXPECT_EQ(s.At(2, y), White) << y;
    EXPECT_EQ(s.At(19, y), Black) << y;
    EXPECT_EQ(s.At(18, y), ring) << y;
    EXPECT_EQ(s.At(17, y), White) << y;
  }
  for (int x = 4; x < 16; x++) {
    EXPECT_EQ(s.At(x, 0), Black) << x;
    EXPECT_EQ(s.At(x, 1), ring) << x;
    EXPECT_EQ(s.At(x, 15), Black) << x;
    EXPECT_EQ(s.At(x, 14), ring) << x;
  }
  EXPECT_EQ(s.At(10, 8), White);
  // The corner square's outermost pixel is beyond the radius.
  EXPECT_EQ(s.At(0, 0), Black);
  // Soft corners are mirror symmetric both ways.
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 20; x++) {
      // Hard corners lack this symmetry: at radius 1 they count 41 samples at the top left but 56
      // at the bottom right.
      EXPECT_EQ(s.At(x, y), s.At(19 - x, y)) << x << "," << y;
      EXPECT_EQ(s.At(x, y), s.At(x, 15 - y)) << x << "," << y;
    }
}

// Borders 4 with radius 2: the corner columns below and beside the corner
// squares take the border, and the corner squares are all border.
TEST(BoxDraw, ThickBorderCoversTheCornerColumns) {
  TestTarget s(12, 12, Black);
  BoxStyle style = StyleMake(4, 2, BoxPaintSolid, BoxPaintSolid);
  BoxDraw(&s.target, 0, 12, 0, 12, &style, &White, &Red, nullptr, nullptr, 1.0f);
  for (int y = 0; y < 12; y++)
    for (int x = 0; x < 12; x++) {
      bool cornerSquare = (x < 2 || x >= 10) && (y < 2 || y >= 10);
      if (cornerSquare) continue;
      bool inside = x >= 4 && x < 8 && y >= 4 && y < 8;
      EXPECT_EQ(s.At(x, y), inside ? White : Red) << x << "," << y;
    }
  EXPECT_EQ(s.At(1, 1), Red);          // 64 border samples: stored
  EXPECT_EQ(s.At(0, 0), 0xff00003au);  // 15 samples: alpha 59, 58
  // The bottom-right square's inner pixel holds the centre sample (d = 0),
  // which counts as fill even with no inner circle: 63 border samples at
  // alpha 251 over white.
  EXPECT_EQ(s.At(10, 10), 0xff0303feu);
}

TEST(BoxDraw, GradientBorderFollowsItsTable) {
  BoxGradient g{0.0f, 1.0f, 0.0f, 2, 0};
  BoxGradientStop stops[2] = {{Red, 0}, {Blue, 100}};
  BoxGradientTable t;
  BoxGradientBuild(&t, &g, 10, 18, stops);
  // The reference table is built for the box's size, 10 × 18, and then anchored at its top left
  // corner (3, 1), so that it can be looked up with buffer coordinates.
  t.originX = 3;
  t.originY = 1;
  TestTarget s(16, 20, Black);
  BoxStyle style = StyleMake(2, 0, BoxPaintSolid, BoxPaintGradient);
  BoxDraw(&s.target, 3, 13, 1, 19, &style, &White, &g, nullptr, stops, 1.0f);
  for (int y = 1; y < 19; y++) {
    EXPECT_EQ(s.At(3, y), BoxGradientLookup(&t, 3, y)) << y;
    EXPECT_EQ(s.At(12, y), BoxGradientLookup(&t, 12, y)) << y;
  }
  EXPECT_EQ(s.At(5, 1), Red);
  // The last row is 17 steps of 2^24 / 17 below the first. Even with the step truncated to 986895
  // this gives 16777215 >> 16 = 255, the final entry.
  EXPECT_EQ(s.At(5, 18), Blue);
  EXPECT_EQ(s.At(7, 9), White);
}

// A translucent soft colour: the inside blends at its alpha, the second ring
// at int(0.1054 × 128) = 13.
TEST(BoxDraw, SoftBoxKeepsTheColoursAlpha) {
  TestTarget s(12, 12, Black);
  BoxStyle style = StyleMake(2, 0, BoxPaintSolid, BoxPaintSolid);
  style.flags = BoxStyleSoft;
  uint32_t shadow = 0x80ffffff;
  BoxDraw(&s.target, 0, 12, 0, 12, &style, &Red, &shadow, nullptr, nullptr, 1.0f);
  EXPECT_EQ(s.At(6, 6), 0xff7f7f7fu);  // the fill takes the border colour
  EXPECT_EQ(s.At(1, 6), 0xff0c0c0cu);  // 255 × 13 >> 8 = 12
  EXPECT_EQ(s.At(0, 6), Black);
  EXPECT_EQ(s.At(6, 10), 0xff0c0c0cu);
}

// Extreme edges, sizes and scales draw within the buffer and never overflow
// (checked under the sanitizers).
struct ExtremeCase {
  int left, right, top, bottom, border, radius;
  float scale;
  uint8_t flags;
};

TEST(BoxDraw, ExtremeValuesStayInsideTheBuffer) {
  // With edges near the int limits right - left no longer fits an int, and neither does a border
  // of 127 at scale 1e9. Negative borders, radii and scales must be harmless too.
  const ExtremeCase cases[] = {
      {-2000000000, 2000000000, -2000000000, 2000000000, 127, 127, 1.0f, 0},
      {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 1, 1, 1.0f, 0},
      {0, 16, 0, 16, 127, 127, 1e9f, 0},
      {0, 16, 0, 16, -128, -128, 1e9f, 0},
      {0, 16, 0, 16, 127, 127, 1e9f, BoxStyleSoft},
      {0, 16, 0, 16, -128, 127, 3.0f, BoxStyleSoft},
      {0, 16, 0, 16, 5, -7, 3.0f, 0},
      {-1000, 1000, -1000, 1000, 127, 127, 100.0f, 0},
      {-1000, 1000, -1000, 1000, 127, 127, 100.0f, BoxStyleSoft},
      {3, 4, 3, 4, 127, 127, 1.0f, BoxStyleSoft},
      {0, 16, 0, 16, 2, 4, -2.0f, 0},
  };
  BoxGradient g{1.0f, 1.0f, 0.0f, 2, BoxGradientSquared};
  BoxGradientStop stops[2] = {{0x80ff0000, 0}, {0x00000000, 100}};
  for (const ExtremeCase &c : cases) {
    std::vector<uint32_t> pixels(18 * 18, Black);
    // The target is the middle 16 × 16 of the buffer; the frame must stay black.
    BoxTarget target{BoxRect{0, 16, 0, 16}, pixels.data() + 19, 18};
    BoxStyle style = StyleMake(c.border, c.radius, BoxPaintGradient, BoxPaintSolid);
    style.flags = c.flags;
    BoxDraw(&target, c.left, c.right, c.top, c.bottom, &style, &g, &White, stops, nullptr, c.scale);
    // The same case is drawn again with a gradient border, so both border kinds meet the extreme
    // values.
    style.borderKind = BoxPaintGradient;
    BoxDraw(&target, c.left, c.right, c.top, c.bottom, &style, &g, &g, stops, stops, c.scale);
    // Only the frame is compared, as first row, last row, first column and last column. What the
    // box looks like inside is left open.
    for (int i = 0; i < 18; i++) {
      EXPECT_EQ(pixels[i], Black);
      EXPECT_EQ(pixels[i + 17 * 18], Black);
      EXPECT_EQ(pixels[i * 18], Black);
      EXPECT_EQ(pixels[17 + i * 18], Black);
    }
  }
}

TEST(BoxDrawAccent, BordersInTheAccentColourAtScale200) {
  UIScaleGuard scale(200);
  uint32_t saved = UISettings.AccentColour;
  // The accent colour is global state. It has to be set before the draw and is put back right
  // after it, so that later tests see the old value.
  UISettings.AccentColour = Red;
  std::vector<uint32_t> pixels(140 * 100, Black);
  EditorState editor{};
  editor.surface = DrawSurface{140, 100, pixels.data()};
  BoxDrawAccent(&editor.surface, 10, 60, 10, 41);  // pixels 20..120 × 20..82
  UISettings.AccentColour = saved;
  auto at = [&](int x, int y) { return pixels[x + y * 140]; };
  for (int x = 20; x < 120; x++) {
    EXPECT_EQ(at(x, 20), Red) << x;
    EXPECT_EQ(at(x, 21), Red) << x;
    EXPECT_EQ(at(x, 80), Red) << x;
    EXPECT_EQ(at(x, 81), Red) << x;
    EXPECT_EQ(at(x, 19), Black) << x;
    EXPECT_EQ(at(x, 82), Black) << x;
  }
  for (int y = 20; y < 82; y++) {
    EXPECT_EQ(at(20, y), Red) << y;
    EXPECT_EQ(at(21, y), Red) << y;
    EXPECT_EQ(at(118, y), Red) << y;
    EXPECT_EQ(at(119, y), Red) << y;
    EXPECT_EQ(at(19, y), Black) << y;
    EXPECT_EQ(at(120, y), Black) << y;
  }
  // Vertical gradient over 62 rows: row 22 reads entry 8, row 79 entry 247.
  EXPECT_EQ(at(22, 22), 0xff0c0d0eu);
  EXPECT_EQ(at(117, 79), 0xff252526u);
  for (int y = 22; y < 80; y++)
    for (int x = 23; x < 118; x++) EXPECT_EQ(at(x, y), at(22, y)) << x << "," << y;
}

TEST(BoxDrawScaled, ConvertsEachEdgeOnItsOwn) {
  UIScaleGuard scale(150);
  std::vector<uint32_t> pixels(20 * 20, Black);
  EditorState editor{};
  editor.surface = DrawSurface{20, 20, pixels.data()};
  // Without borders, radii or offsets the result depends on the edge conversion alone.
  BoxStyle style = StyleMake(0, 0, BoxPaintSolid, BoxPaintNone);
  // 3 × 1.5 = 4, 9 × 1.5 = 13, 1 × 1.5 = 1, 5 × 1.5 = 7 (truncated).
  BoxDrawScaled(&editor.surface, 3, 9, 1, 5, &style, &White, nullptr, nullptr, nullptr);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 20; x++)
      EXPECT_EQ(pixels[x + y * 20], (x >= 4 && x < 13 && y >= 1 && y < 7) ? White : Black) << x << "," << y;
}

}  // namespace
