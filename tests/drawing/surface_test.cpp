// Colour word, blend rule, design units, rectangle functions and the surface's
// fills, outlines, rounded fills and shadows.
#include "tests/drawing/drawing_support.h"
#include "tests/support/ui_scale_guard.h"
#include "ui/colour.h"
#include "ui/design_units.h"
#include "ui/palette.h"
#include "ui/ui_settings.h"
#include "ui/rect.h"
#include "ui/surface.h"

#include <gtest/gtest.h>
#include <limits.h>

namespace {

const uint32_t Black = 0xff000000, White = 0xffffffff;

// The set pixels' bounding box as left, right, top, bottom (exclusive), and
// whether every pixel inside it is set: the fill was one exact rectangle.
struct Extent {
  BoxRect box;
  bool solid;
  int count;
};

Extent ExtentOf(const TestSurface &s, uint32_t background) {
  BoxRect box{INT_MAX, INT_MIN, INT_MAX, INT_MIN};
  int count = 0;
  for (int y = 0; y < s.surface.height; y++)
    for (int x = 0; x < s.surface.width; x++)
      if (s.At(x, y) != background) {
        count++;
        box = RectBound(box, BoxRect{x, x + 1, y, y + 1});
      }
  if (!count) return Extent{BoxRect{0, 0, 0, 0}, true, 0};
  return Extent{box, count == (box.right - box.left) * (box.bottom - box.top), count};
}

TEST(ColourWord, ChannelsSitRedLowAlphaHigh) {
  uint32_t c = ColourMake(0x11, 0x22, 0x33, 0x44);
  EXPECT_EQ(c, 0x44332211u);
  EXPECT_EQ(ColourRed(c), 0x11u);
  EXPECT_EQ(ColourGreen(c), 0x22u);
  EXPECT_EQ(ColourBlue(c), 0x33u);
  EXPECT_EQ(ColourAlpha(c), 0x44u);
  EXPECT_EQ(ColourWithAlpha(c, 0x80), 0x80332211u);
}

struct BlendCase {
  uint32_t pixel, colour, expected;
};

// Expected values worked out by hand from (a × c + (255 − a) × d) >> 8.
const BlendCase blendCases[] = {
    {0xff123456, 0x00ffffff, 0xff123456},  // alpha 0 leaves the pixel
    {0xff123456, 0x00000000, 0xff123456},
    {0xff123456, 0xffabcdef, 0xffabcdef},  // alpha 255 stores the colour
    {0x00000000, 0xff010203, 0xff010203},
    {Black, 0x80ffffff, 0xff7f7f7f},        // (255 × 128) >> 8 = 127
    {White, 0x80000000, 0xff7e7e7e},        // (255 × 127) >> 8 = 126
    {0xff00ff00, 0x800000ff, 0xff007e7f},   // red 127, green 126, blue 0
    {Black, 0xfeffffff, 0xfffdfdfd},        // alpha 254 over black: 254 × 255 / 256 = 253
    {Black, 0x01ffffff, 0xff000000},        // alpha 1: 255 >> 8 = 0
    {White, 0x01000000, 0xfffdfdfd},        // 255 × 254 = 64770, >> 8 = 253
    {0x00102030, 0x40000000, 0xff0b1723},   // 48, 32, 16 × 191 >> 8; the pixel becomes opaque
};

TEST(BlendRule, Table) {
  for (const BlendCase &c : blendCases) {
    uint32_t pixel = c.pixel;
    DrawBlendPixel(&pixel, c.colour);
    EXPECT_EQ(pixel, c.expected) << std::hex << c.pixel << " under " << c.colour;
  }
}

TEST(BlendRule, FillsUseTheSameArithmetic) {
  // Every alpha over a grey ramp: the fill's unrolled loop equals DrawBlendPixel.
  TestSurface s(256, 1, 0);
  for (uint32_t a = 0; a < 256; a++) {
    for (int x = 0; x < 256; x++) s.pixels[x] = 0xff000000 | x * 0x010101u;
    uint32_t colour = ColourMake(200, 100, 50, a);
    DrawFillRect(&s.surface, 0, 0, 256, 1, colour);
    for (uint32_t x = 0; x < 256; x++) {
      uint32_t expected = 0xff000000 | x * 0x010101u;
      DrawBlendPixel(&expected, colour);
      ASSERT_EQ(s.pixels[x], expected) << "alpha " << a << " pixel " << x;
    }
  }
}

TEST(DesignUnits, ConversionTruncatesEachValue) {
  struct Case {
    int design, scale, pixels, unsignedPixels;
  };
  const Case cases[] = {
      {7, 100, 7, 7},     {7, 150, 10, 10}, {7, 200, 14, 14}, {7, 300, 21, 21},
      {-3, 150, -4, 42949668},  // signed truncates toward zero; unsigned wraps to a huge length
      {1, 150, 1, 1},     {3, 150, 4, 4},   {0, 300, 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(DesignToPixels(c.design, c.scale), c.pixels) << c.design << " at " << c.scale;
    EXPECT_EQ(DesignToPixelsUnsigned(c.design, c.scale), c.unsignedPixels) << c.design << " at " << c.scale;
  }
  EXPECT_EQ(DesignFromPixels(15, 150), 10);
  EXPECT_EQ(DesignFromPixels(-15, 200), -7);
  EXPECT_EQ(DesignFromPixels(15, 0), 15);
  // Huge values wrap like 32-bit words instead of overflowing.
  EXPECT_EQ(DesignToPixels(INT_MAX, 200), -2);
}

TEST(Rect, Functions) {
  BoxRect a{0, 10, 0, 20}, b{5, 15, -5, 8};
  EXPECT_TRUE(RectEqual(RectIntersect(a, b), BoxRect{5, 10, 0, 8}));
  EXPECT_TRUE(RectEqual(RectBound(a, b), BoxRect{0, 15, -5, 20}));
  EXPECT_TRUE(RectEqual(RectAdd(a, BoxRect{1, -1, 2, -2}), BoxRect{1, 9, 2, 18}));
  EXPECT_TRUE(RectEqual(RectTranslate(a, 3, -4), BoxRect{3, 13, -4, 16}));
  EXPECT_FALSE(RectEqual(a, b));
  BoxRect empty = RectIntersect(a, BoxRect{20, 30, 0, 5});
  EXPECT_LE(empty.right, empty.left);
  struct Probe {
    int x, y;
    bool inside;
  };
  const Probe probes[] = {{0, 0, true}, {9, 19, true}, {10, 5, false}, {5, 20, false}, {-1, 5, false}, {5, -1, false}};
  for (const Probe &p : probes) EXPECT_EQ(RectContains(a, p.x, p.y), p.inside) << p.x << "," << p.y;
  EXPECT_FLOAT_EQ(Lerp(2, 6, 0.25f), 3);
  EXPECT_FLOAT_EQ(LerpSquared(0, 1, 0.5f), sqrtf(0.5f));
  EXPECT_FLOAT_EQ(LerpSquared(3, 4, 0), 3);
  EXPECT_FLOAT_EQ(LerpSquared(3, 4, 1), 4);
}

TEST(FillRect, AlphaZeroLeavesAndOpaqueStores) {
  TestSurface s(8, 8, 0xff336699);
  DrawFillRect(&s.surface, 1, 1, 5, 5, 0x00ffffff);
  EXPECT_EQ(ExtentOf(s, 0xff336699).count, 0);
  DrawFillRect(&s.surface, 1, 2, 3, 4, 0xff010203);
  Extent e = ExtentOf(s, 0xff336699);
  EXPECT_TRUE(RectEqual(e.box, BoxRect{1, 4, 2, 6}));
  EXPECT_TRUE(e.solid);
  EXPECT_EQ(s.At(1, 2), 0xff010203u);
  DrawFillRect(&s.surface, 0, 0, 8, 8, 0x80ffffff);
  // Pixel 0xff336699 holds red 0x99, green 0x66, blue 0x33.
  EXPECT_EQ(s.At(0, 0), 0xff000000u | ((0x99 * 127 + 255 * 128) >> 8) | ((0x66 * 127 + 255 * 128) >> 8) << 8 |
                            ((0x33 * 127 + 255 * 128) >> 8) << 16);
  EXPECT_EQ(s.At(7, 7) >> 24, 0xffu);
}

struct ClipCase {
  int x, y, w, h;
  BoxRect expected;  // left == right: nothing drawn
};

// A 20 × 10 surface: rectangles off every edge, outside, empty and huge.
const ClipCase clipCases[] = {
    {-3, 2, 5, 3, {0, 2, 2, 5}},           // starts left: columns 0 .. x + w − 1
    {17, 2, 10, 3, {17, 20, 2, 5}},        // off the right edge
    {4, -6, 2, 8, {4, 6, 0, 2}},           // off the top
    {4, 8, 2, 8, {4, 6, 8, 10}},           // off the bottom
    {-5, -5, 40, 40, {0, 20, 0, 10}},      // covers everything
    {20, 0, 5, 5, {0, 0, 0, 0}},           // just right of the surface
    {-5, 0, 5, 5, {0, 0, 0, 0}},           // just left
    {0, 10, 5, 5, {0, 0, 0, 0}},           // just below
    {0, -5, 5, 5, {0, 0, 0, 0}},           // just above
    {3, 3, 0, 4, {0, 0, 0, 0}},            // empty
    {3, 3, -4, 4, {0, 0, 0, 0}},           // negative size
    {INT_MAX, INT_MAX, INT_MAX, INT_MAX, {0, 0, 0, 0}},
    {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {0, 0, 0, 0}},
    {-1000, 1, INT_MAX, 1, {0, 20, 1, 2}},
};

TEST(FillRect, ClipsAtEveryEdge) {
  for (const ClipCase &c : clipCases) {
    TestSurface s(20, 10, Black);
    DrawFillRect(&s.surface, c.x, c.y, c.w, c.h, White);
    Extent e = ExtentOf(s, Black);
    if (c.expected.left == c.expected.right) {
      EXPECT_EQ(e.count, 0) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    } else {
      EXPECT_TRUE(RectEqual(e.box, c.expected) && e.solid) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
  }
}

TEST(FillRectScaled, ConvertsEachValueAtEveryScale) {
  struct Case {
    int scale;
    BoxRect expected;
  };
  // (3, 5, 7, 9) in design units: each value × s / 100 on its own, so at 150 %
  // the right edge is 4 + 10 = 14, not (3 + 7) × 1.5 = 15.
  const Case cases[] = {
      {100, {3, 10, 5, 14}}, {150, {4, 14, 7, 20}}, {200, {6, 20, 10, 28}}, {300, {9, 30, 15, 42}}};
  for (const Case &c : cases) {
    UIScaleGuard guard(c.scale);
    TestSurface s(40, 50, Black);
    DrawFillRectScaled(&s.surface, 3, 5, 7, 9, White);
    Extent e = ExtentOf(s, Black);
    EXPECT_TRUE(RectEqual(e.box, c.expected) && e.solid) << c.scale;
  }
}

TEST(PopupShadow, BarsRightAndBelowAtEveryScale) {
  struct Case {
    int scale;
    BoxRect right, bottom;
  };
  // Pop-up (10, 10, 20, 12): the right bar at (x + w, y + 3) size 3 × h, the
  // bottom bar at (x + 3, y + h) size (w − 3) × 3, sums converted as sums.
  const Case cases[] = {
      {100, {30, 33, 13, 25}, {13, 30, 22, 25}},
      {150, {45, 49, 19, 37}, {19, 44, 33, 37}},
      {200, {60, 66, 26, 50}, {26, 60, 44, 50}},  // bars 6 pixels thick
      {300, {90, 99, 39, 75}, {39, 90, 66, 75}},
  };
  for (const Case &c : cases) {
    UIScaleGuard guard(c.scale);
    TestSurface s(120, 100, Black);
    DrawPopupShadow(&s.surface, 10, 10, 20, 12);
    uint32_t shadow = Black;
    DrawBlendPixel(&shadow, Palette[PAL_POPUP_SHADOW]);
    int count = 0;
    for (int y = 0; y < 100; y++)
      for (int x = 0; x < 120; x++) {
        bool inBar = RectContains(c.right, x, y) || RectContains(c.bottom, x, y);
        EXPECT_EQ(s.At(x, y), inBar ? shadow : Black) << c.scale << " at " << x << "," << y;
        count += inBar;
      }
    // The bars do not overlap: every shadow pixel was blended once.
    int area = [](BoxRect r) { return (r.right - r.left) * (r.bottom - r.top); }(c.right) +
               [](BoxRect r) { return (r.right - r.left) * (r.bottom - r.top); }(c.bottom);
    EXPECT_EQ(count, area) << c.scale;
  }
}

TEST(PopupShadow, UsesTheShadowColour) {
  Palette[PAL_POPUP_SHADOW] = 0xff0000ff;
  TestSurface s(40, 40, Black);
  DrawPopupShadow(&s.surface, 0, 0, 10, 10);
  EXPECT_EQ(s.At(11, 5), 0xff0000ffu);
  Palette[PAL_POPUP_SHADOW] = 0x7f000000;
  EXPECT_EQ(Palette[PAL_POPUP_SHADOW], 0x7f000000u);
}

TEST(RoundedRect, CornerPixelsFollowTheDistanceRule) {
  // A 10 × 10 white rectangle with radius 3 over black. Top-left corner square,
  // centre (3, 3): pixel (0, 0) is beyond r + 1; (0, 1) is an edge pixel with
  // g = sqrt(2.5² + 1.5²) and alpha int((3.5 − g) × 255) = 149; (0, 2) has
  // g = sqrt(2.5² + 0.5²), alpha 242; (1, 1) has g = sqrt(2 × 1.5²) < 2.5.
  TestSurface s(10, 10, Black);
  DrawFillRoundedRect(&s.surface, 0, 0, 10, 10, White, 3);
  auto grey = [](uint32_t alpha) { return 0xff000000u | ((255 * alpha) >> 8) * 0x010101u; };
  struct Case {
    int x, y;
    uint32_t expected;
  };
  const Case cases[] = {
      {0, 0, Black},     {0, 1, grey(149)}, {1, 0, grey(149)}, {0, 2, grey(242)}, {2, 0, grey(242)},
      {1, 1, White},     {0, 3, White},     {3, 0, White},     {2, 2, White},     {5, 5, White},
  };
  for (const Case &c : cases) EXPECT_EQ(s.At(c.x, c.y), c.expected) << c.x << "," << c.y;
  // The four corners mirror each other.
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 10; x++) {
      EXPECT_EQ(s.At(x, y), s.At(9 - x, y)) << x << "," << y;
      EXPECT_EQ(s.At(x, y), s.At(x, 9 - y)) << x << "," << y;
    }
}

TEST(RoundedRect, RadiusIsLimitedToHalfTheSides) {
  // Radius 100 on 10 × 6 uses r = min(100, 5, 3) = 3.
  TestSurface big(20, 20, Black), three(20, 20, Black), plain(20, 20, Black), zero(20, 20, Black);
  DrawFillRoundedRect(&big.surface, 4, 5, 10, 6, White, 100);
  DrawFillRoundedRect(&three.surface, 4, 5, 10, 6, White, 3);
  EXPECT_EQ(big.pixels, three.pixels);
  DrawFillRect(&plain.surface, 4, 5, 10, 6, White);
  DrawFillRoundedRect(&zero.surface, 4, 5, 10, 6, White, 0);
  EXPECT_EQ(zero.pixels, plain.pixels);
  EXPECT_NE(three.pixels, plain.pixels);
  TestSurface none(20, 20, Black);
  DrawFillRoundedRect(&none.surface, 4, 5, 0, 6, White, 2);
  DrawFillRoundedRect(&none.surface, 4, 5, 6, -1, White, 2);
  EXPECT_EQ(ExtentOf(none, Black).count, 0);
}

TEST(RoundedRect, ClipsToTheSurface) {
  // Clipping happens first, so the corners are those of the visible part.
  TestSurface clipped(10, 10, Black), inside(10, 10, Black);
  DrawFillRoundedRect(&clipped.surface, -5, -5, 15, 15, White, 3);
  DrawFillRoundedRect(&inside.surface, 0, 0, 10, 10, White, 3);
  EXPECT_EQ(clipped.pixels, inside.pixels);
  TestSurface s(10, 10, Black);
  DrawFillRoundedRect(&s.surface, INT_MAX - 2, INT_MAX - 2, INT_MAX, INT_MAX, White, 4);
  DrawFillRoundedRect(&s.surface, INT_MIN, INT_MIN, INT_MAX, INT_MAX, White, INT_MAX);
  DrawFillRoundedRect(&s.surface, 12, 0, 5, 5, White, 2);
  EXPECT_EQ(ExtentOf(s, Black).count, 0);
}

TEST(RoundedRectScaled, RadiusConvertsAsUnsigned) {
  for (int scale : {100, 150, 200, 300}) {
    UIScaleGuard guard(scale);
    TestSurface scaled(80, 80, Black), direct(80, 80, Black);
    DrawFillRoundedRectScaled(&scaled.surface, 3, 5, 17, 13, White, 3);
    DrawFillRoundedRect(&direct.surface, 3 * scale / 100, 5 * scale / 100, 17 * scale / 100, 13 * scale / 100, White,
                        3 * scale / 100);
    EXPECT_EQ(scaled.pixels, direct.pixels) << scale;
    // A negative radius becomes huge and is limited to half the sides.
    TestSurface negative(80, 80, Black), half(80, 80, Black);
    DrawFillRoundedRectScaled(&negative.surface, 3, 5, 17, 13, White, -1);
    DrawFillRoundedRect(&half.surface, 3 * scale / 100, 5 * scale / 100, 17 * scale / 100, 13 * scale / 100, White,
                        1000);
    EXPECT_EQ(negative.pixels, half.pixels) << scale;
  }
}

// The pixels a set of rectangles covers, as a reference image.
std::vector<uint32_t> Bars(int width, int height, std::initializer_list<BoxRect> bars) {
  std::vector<uint32_t> out(static_cast<size_t>(width) * height, Black);
  for (BoxRect b : bars)
    for (int y = b.top; y < b.bottom; y++)
      for (int x = b.left; x < b.right; x++)
        if (x >= 0 && y >= 0 && x < width && y < height) out[x + y * width] = White;
  return out;
}

TEST(RectOutline, BarsLieInsideTheEdge) {
  TestSurface s(20, 20, Black);
  DrawRectOutlinePixels(&s.surface, 2, 3, 10, 8, White, 2);
  EXPECT_EQ(s.pixels, Bars(20, 20, {{2, 12, 3, 5}, {2, 12, 9, 11}, {2, 4, 5, 9}, {10, 12, 5, 9}}));
  // Height below twice the line width: the top and bottom bars only.
  TestSurface thin(20, 20, Black);
  DrawRectOutlinePixels(&thin.surface, 2, 3, 10, 3, White, 2);
  EXPECT_EQ(thin.pixels, Bars(20, 20, {{2, 12, 3, 5}, {2, 12, 4, 6}}));
  TestSurface none(20, 20, Black);
  DrawRectOutlinePixels(&none.surface, 2, 3, 0, 8, White, 2);
  DrawRectOutlinePixels(&none.surface, 2, 3, 8, 0, White, 2);
  EXPECT_EQ(ExtentOf(none, Black).count, 0);
}

TEST(RectOutline, ScaledRectangleKeepsThePixelLineWidth) {
  for (int scale : {100, 150, 200, 300}) {
    UIScaleGuard guard(scale);
    TestSurface s(60, 60, Black);
    DrawRectOutline(&s.surface, 2, 3, 11, 9, White, 1);
    int X = 2 * scale / 100, Y = 3 * scale / 100, W = 11 * scale / 100, H = 9 * scale / 100;
    EXPECT_EQ(s.pixels, Bars(60, 60, {{X, X + W, Y, Y + 1}, {X, X + W, Y + H - 1, Y + H}, {X, X + 1, Y + 1, Y + H - 1},
                                      {X + W - 1, X + W, Y + 1, Y + H - 1}}))
        << scale;
  }
}

TEST(RectOutline, NegativeLengthBecomesHugeAndIsCut) {
  // w = −1 as unsigned is about 42.9 million pixels: the frame runs off the right edge.
  TestSurface s(20, 20, Black);
  DrawRectOutline(&s.surface, 2, 3, -1, 5, White, 1);
  EXPECT_EQ(s.pixels, Bars(20, 20, {{2, 20, 3, 4}, {2, 20, 7, 8}, {2, 3, 4, 7}}));
}

TEST(RectOutlineOutside, OnePixelFrameAroundTheRectangle) {
  for (int scale : {100, 200}) {
    UIScaleGuard guard(scale);
    TestSurface s(40, 40, Black);
    DrawRectOutlineOutside(&s.surface, 3, 4, 5, 6, White);
    int X = 3 * scale / 100, Y = 4 * scale / 100, W = 5 * scale / 100, H = 6 * scale / 100;
    EXPECT_EQ(s.pixels, Bars(40, 40, {{X - 1, X + W + 1, Y - 1, Y}, {X - 1, X + W + 1, Y + H, Y + H + 1},
                                      {X - 1, X, Y, Y + H}, {X + W, X + W + 1, Y, Y + H}}))
        << scale;
  }
  TestSurface edge(10, 10, Black);
  DrawRectOutlineOutside(&edge.surface, 0, 0, 10, 10, White);
  EXPECT_EQ(ExtentOf(edge, Black).count, 0);
  DrawRectOutlineOutside(&edge.surface, 2, 2, 0, 4, White);
  EXPECT_EQ(ExtentOf(edge, Black).count, 0);
}

}  // namespace
