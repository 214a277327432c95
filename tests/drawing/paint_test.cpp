// The rasterizer's paint kinds: spread modes, gradient ramps, linear, radial
// and conic gradients, checker, noise, image and coverage mask.
#include "tests/drawing/drawing_support.h"
#include "ui/raster.h"

#include <gtest/gtest.h>
#include <math.h>

namespace {

// Fills the rectangle (0, 0, w, h) of a fresh w × h canvas with the paint and
// returns the canvas pixels.
std::vector<uint32_t> Paint(const RastPaint &paint, int w, int h, double left = 0, double top = 0) {
  RastCanvas canvas{};
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and would not
  // compile in a function that returns one.
  EXPECT_TRUE(RastCanvasInit(&canvas, w, h, false));
  RastShape shape;
  RastShapeInit(&shape);
  const float rect[4][2] = {{static_cast<float>(left), static_cast<float>(top)},
                            {static_cast<float>(w), static_cast<float>(top)},
                            {static_cast<float>(w), static_cast<float>(h)},
                            {static_cast<float>(left), static_cast<float>(h)}};
  RastShapeAddContour(&shape, rect, 1, false, 4);
  // The fill frees the shape's edges, so there is no destroy call for the shape here.
  RastFillShape(&canvas, &shape, &paint, false);
  // The copy must come before the destroy, which releases the canvas's own pixels.
  std::vector<uint32_t> out(canvas.pixels, canvas.pixels + w * h);
  RastCanvasDestroy(&canvas);
  return out;
}

TEST(RastSpread, Modes) {
  struct Case {
    int mode;
    float t, expected;
  };
  // Reflect has a period of 2: 1.25 folds back to 2 − 1.25 = 0.75, and 3.5 lies 0.5 from 4. Repeat
  // keeps the size of the fraction, so −0.25 gives 0.25 and not 0.75, and exactly 1 wraps to 0.
  // The unknown mode 7 acts like pad, and NaN comes out as 0.
  const Case cases[] = {
      {RAST_SPREAD_REFLECT, 1.25f, 0.75f}, {RAST_SPREAD_REFLECT, 3.5f, 0.5f}, {RAST_SPREAD_REFLECT, -0.5f, 0.5f},
      {RAST_SPREAD_REFLECT, 0.3f, 0.3f},   {RAST_SPREAD_REPEAT, -0.25f, 0.25f}, {RAST_SPREAD_REPEAT, 2.75f, 0.75f},
      {RAST_SPREAD_REPEAT, 1.0f, 0.0f},    {RAST_SPREAD_PAD, -1.0f, 0.0f},     {RAST_SPREAD_PAD, 2.0f, 1.0f},
      {RAST_SPREAD_PAD, 0.3f, 0.3f},       {7, 1.5f, 1.0f},                    {RAST_SPREAD_PAD, NAN, 0.0f},
  };
  for (const Case &c : cases) EXPECT_FLOAT_EQ(RastSpread(c.mode, c.t), c.expected) << c.mode << " " << c.t;
}

TEST(RastRamp, TwoStopsInterpolateLinearly) {
  RastPaint paint{};
  // The top byte of a stop is its alpha. The ramp splits it off: rampColours holds the low 24
  // bits, rampAlphas the alpha from 0 to 1.
  const RastGradientStop stops[] = {{0xff000000, 0}, {0xffffffff, 1}};
  RastRampBuild(&paint, stops, 2, false);
  ASSERT_NE(paint.rampColours, nullptr);
  ASSERT_NE(paint.rampAlphas, nullptr);
  // Entry j has t = j / 256: the end colour is not reached.
  EXPECT_EQ(paint.rampColours[0], 0x000000u);
  // 0.5 × 255 = 127.5 is cut to 127, not rounded. The last entry likewise is 255 / 256 × 255 =
  // 254.004, cut to 254.
  EXPECT_EQ(paint.rampColours[128], 0x7f7f7fu);
  EXPECT_EQ(paint.rampColours[255], 0xfefefeu);
  for (int j = 0; j < 256; j++) EXPECT_FLOAT_EQ(paint.rampAlphas[j], 1);
  RastRampBuild(&paint, stops, 2, true);  // rebuilding frees the old ramps
  EXPECT_EQ(paint.rampColours[128], 0xb4b4b4u);  // sqrt(0.5) × 255 = 180.3
  RastPaintDestroy(&paint);
  EXPECT_EQ(paint.rampColours, nullptr);
}

TEST(RastRamp, ThreeStopsWithAlpha) {
  RastPaint paint{};
  const RastGradientStop stops[] = {{0xff0000ff, 0.2f}, {0x8000ff00, 0.5f}, {0x00ff0000, 0.9f}};
  RastRampBuild(&paint, stops, 3, false);
  // The first segment starts at 0 and the last ends at 1, whatever the stops say.
  EXPECT_EQ(paint.rampColours[0], 0x0000ffu);
  EXPECT_FLOAT_EQ(paint.rampAlphas[0], 1);
  EXPECT_EQ(paint.rampColours[64], 0x007f7fu);  // t = 0.5 of entries 0..127
  // Alpha runs from 1 down to 128 / 255 = 0.502 over this segment, so its middle is about 0.751.
  EXPECT_FLOAT_EQ(paint.rampAlphas[64], 1 + (128 / 255.0f - 1) * 0.5f);
  EXPECT_EQ(paint.rampColours[128], 0x00ff00u);  // stop 1 itself
  EXPECT_FLOAT_EQ(paint.rampAlphas[128], 128 / 255.0f);
  // The second segment covers entries 128 to 255, so entry 192 is at (192 − 128) / 128 = 0.5
  // between stops 1 and 2.
  EXPECT_EQ(paint.rampColours[192], 0x7f7f00u);
  EXPECT_FLOAT_EQ(paint.rampAlphas[192], 64 / 255.0f);
  RastPaintDestroy(&paint);

  // Fewer than two stops leave zeroed ramps; stops outside 0..1 are cut.
  RastRampBuild(&paint, stops, 1, false);
  ASSERT_NE(paint.rampColours, nullptr);
  EXPECT_EQ(paint.rampColours[100], 0u);
  const RastGradientStop wild[] = {{0xffffffff, -3}, {0xff000000, 5}, {0xffffffff, NAN}, {0xff00ff00, 2}};
  // Nothing is asserted about these ramps. The call only has to cope with positions that are out
  // of range, out of order or NaN.
  RastRampBuild(&paint, wild, 4, false);
  RastPaintDestroy(&paint);
}

TEST(RastGradient, LinearPadRepeatReflect) {
  RastPaint paint{};
  paint.kind = RAST_PAINT_LINEAR;
  const RastGradientStop stops[] = {{0xff000000, 0}, {0xffffffff, 1}};
  RastRampBuild(&paint, stops, 2, false);
  struct Case {
    int spread;
    float scale;  // u = x × scale
    int x, index;
  };
  // The entry is int(t × 255) after the spread: x = 1 at 1/64 gives 3.98, so 3. Reflecting 20 / 16
  // = 1.25 gives 0.75 and 191.25, so 191. Positions are taken at the pixel's corner, without a
  // half-pixel offset, which is why x = 16 at 1/16 is exactly 1.
  const Case cases[] = {
      {RAST_SPREAD_PAD, 1 / 64.0f, 0, 0},       {RAST_SPREAD_PAD, 1 / 64.0f, 1, 3},
      {RAST_SPREAD_PAD, 1 / 64.0f, 32, 127},    {RAST_SPREAD_PAD, 1 / 64.0f, 63, 251},
      {RAST_SPREAD_PAD, 1 / 16.0f, 40, 255},    {RAST_SPREAD_REPEAT, 1 / 16.0f, 16, 0},
      {RAST_SPREAD_REPEAT, 1 / 16.0f, 20, 63},  {RAST_SPREAD_REFLECT, 1 / 16.0f, 24, 127},
      {RAST_SPREAD_REFLECT, 1 / 16.0f, 16, 255}, {RAST_SPREAD_REFLECT, 1 / 16.0f, 20, 255 - 64},
  };
  for (const Case &c : cases) {
    // The ramps are built once for all cases, since spread and matrix only decide which entry a
    // pixel looks up.
    paint.spread = c.spread;
    float matrix[6] = {c.scale, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6; i++) paint.matrix[i] = matrix[i];
    std::vector<uint32_t> pixels = Paint(paint, 64, 2);
    EXPECT_EQ(pixels[c.x], 0xff000000u | paint.rampColours[c.index]) << c.spread << " x " << c.x;
    EXPECT_EQ(pixels[c.x + 64], pixels[c.x]);  // v plays no part
  }
  RastPaintDestroy(&paint);
}

TEST(RastGradient, RadialAndConic) {
  const RastGradientStop stops[] = {{0xff000000, 0}, {0xffffffff, 1}};
  // u = (x − 16) / 16, v = (y − 16) / 16.
  const float matrix[6] = {1 / 16.0f, 0, -1, 0, 1 / 16.0f, -1};
  struct Case {
    int kind, x, y, index;
  };
  // Radial takes the distance from the centre: (24, 16) has u = 0.5, entry 127. Conic fits angle /
  // 2π + 0.5: pointing right gives 0.5, down 0.75 (entry 191), left 1 and up 0.25. The soft kind
  // fits |angle| / 2π, so right is entry 0 and left, the far end, only 127.
  const Case cases[] = {
      {RAST_PAINT_RADIAL, 16, 16, 0},       {RAST_PAINT_RADIAL, 24, 16, 127},     {RAST_PAINT_RADIAL, 0, 16, 255},
      {RAST_PAINT_RADIAL, 16, 8, 127},      {RAST_PAINT_CONIC, 24, 16, 127},      {RAST_PAINT_CONIC, 16, 24, 191},
      {RAST_PAINT_CONIC, 8, 16, 255},       {RAST_PAINT_CONIC, 16, 8, 63},        {RAST_PAINT_CONIC_SOFT, 24, 16, 0},
      {RAST_PAINT_CONIC_SOFT, 8, 16, 127},  {RAST_PAINT_CONIC_SOFT, 16, 24, 63},
  };
  for (const Case &c : cases) {
    RastPaint paint{};
    paint.kind = c.kind;
    for (int i = 0; i < 6; i++) paint.matrix[i] = matrix[i];
    RastRampBuild(&paint, stops, 2, false);
    std::vector<uint32_t> pixels = Paint(paint, 32, 32);
    EXPECT_EQ(pixels[c.x + c.y * 32], 0xff000000u | paint.rampColours[c.index])
        << c.kind << " at " << c.x << "," << c.y;
    RastPaintDestroy(&paint);
  }
}

TEST(RastGradient, WithoutRampsDrawsNothing) {
  RastPaint paint{};
  paint.kind = RAST_PAINT_RADIAL;
  // The zeroed paint has null ramp pointers, and the canvas keeps the zeros it was created with.
  std::vector<uint32_t> pixels = Paint(paint, 8, 8);
  for (uint32_t p : pixels) EXPECT_EQ(p, 0u);
}

TEST(RastChecker, SquaresFromTheBoundingBox) {
  RastPaint paint{};
  paint.kind = RAST_PAINT_CHECKER;
  paint.colour = 0x0000ff;
  paint.alpha = 1;
  paint.colourB = 0xff0000;
  paint.alphaB = 0.5f;
  paint.cellSize = 2;
  // The squares count from the bounding box's corner (4, 4).
  std::vector<uint32_t> pixels = Paint(paint, 12, 12, 4, 4);
  EXPECT_EQ(pixels[4 + 4 * 12], 0xff0000ffu);
  EXPECT_EQ(pixels[5 + 5 * 12], 0xff0000ffu);
  // The blend gives (255 × 127) >> 8 = 126 = 0x7e, and the stored top byte is 0xff even over a
  // transparent pixel.
  EXPECT_EQ(pixels[6 + 4 * 12], 0xff7e0000u);  // alpha int(0.5 × 255) = 127 over transparent black
  EXPECT_EQ(pixels[4 + 6 * 12], 0xff7e0000u);
  EXPECT_EQ(pixels[6 + 6 * 12], 0xff0000ffu);
  EXPECT_EQ(pixels[3 + 4 * 12], 0u);
  paint.cellSize = 0;  // counts as 1
  pixels = Paint(paint, 12, 12, 4, 4);
  EXPECT_EQ(pixels[4 + 4 * 12], 0xff0000ffu);
  // With cells of one pixel, the neighbour of the corner already changes colour; with cells of two
  // it would not.
  EXPECT_EQ(pixels[5 + 4 * 12], 0xff7e0000u);
}

TEST(RastNoise, ColumnPatternRepeatsOnEveryRow) {
  RastPaint paint{};
  paint.kind = RAST_PAINT_NOISE;
  paint.colour = 0xffffff;
  paint.alpha0 = 0;
  paint.alpha1 = 1;
  std::vector<uint32_t> pixels = Paint(paint, 64, 4);
  // Column 0: the input 0.0 hashes to 0, so r = 0.5 and alpha int(0.5 × 255) = 127.
  EXPECT_EQ(pixels[0], 0xff7e7e7eu);
  bool varied = false;
  for (int x = 0; x < 64; x++) {
    uint32_t grey = pixels[x] & 0xff;
    // The limits follow from the blend: (255 × 127) >> 8 = 126 and (255 × 254) >> 8 = 253.
    EXPECT_GE(grey, 126u);  // alpha 127..254 over black
    EXPECT_LE(grey, 253u);
    // Without this flag a flat grey would pass the range and row checks too.
    varied |= pixels[x] != pixels[0];
    for (int y = 1; y < 4; y++) EXPECT_EQ(pixels[x + y * 64], pixels[x]);
  }
  EXPECT_TRUE(varied);
}

TEST(RastImage, BilinearSamplesKeepTheirOwnAlpha) {
  const uint32_t image[4] = {0xff0000ff, 0xff00ff00, 0xffff0000, 0x80ffffff};
  RastPaint paint{};
  paint.kind = RAST_PAINT_IMAGE;
  paint.image = image;
  paint.imageWidth = 2;
  paint.imageHeight = 2;
  const float matrix[6] = {0.25f, 0, 0, 0, 0.25f, 0};  // the 4 × 4 canvas maps onto the image
  for (int i = 0; i < 6; i++) paint.matrix[i] = matrix[i];
  std::vector<uint32_t> pixels = Paint(paint, 4, 4);
  EXPECT_EQ(pixels[0], 0xff0000ffu);
  EXPECT_EQ(pixels[2], 0xff00ff00u);
  // Column 1 maps to u = 0.25, which is 0.5 texels in a 2-texel row, so both texels weigh half and
  // 127.5 is cut to 127.
  EXPECT_EQ(pixels[1], 0xff007f7fu);  // halfway from red to green
  EXPECT_EQ(pixels[0 + 2 * 4], 0xffff0000u);
  // Pixel (3, 3) falls at texel 1.5 both ways. The neighbours beyond the border repeat the last
  // texel, so its alpha 128 stays unmixed: (255 × 128) >> 8 = 127.
  EXPECT_EQ(pixels[3 + 3 * 4], 0xff7f7f7fu);  // the edge clamps; alpha 128 over black
  // Points off the image clamp to its border; an image without pixels draws nothing.
  const float far[6] = {1, 0, -100, 0, 1, 100};
  for (int i = 0; i < 6; i++) paint.matrix[i] = far[i];
  pixels = Paint(paint, 4, 4);
  // u = −100 clamps to the left column and v = 100 to the bottom row, which is image[2].
  EXPECT_EQ(pixels[0], 0xffff0000u);
  paint.image = nullptr;
  pixels = Paint(paint, 4, 4);
  EXPECT_EQ(pixels[0], 0u);
}

TEST(RastMask, KeepsTheLargerCoverage) {
  CoverageCanvas c(8, 8);
  RastShape half;
  RastShapeInit(&half);
  const float a[4][2] = {{0.5f, 0}, {8, 0}, {8, 8}, {0.5f, 8}};
  RastShapeAddContour(&half, a, 1, false, 4);
  c.Fill(&half);
  EXPECT_FLOAT_EQ(c.At(0, 3), 0.5f);
  RastShape quarter;
  RastShapeInit(&quarter);
  const float b[4][2] = {{0.75f, 0}, {8, 0}, {8, 8}, {0.75f, 8}};
  RastShapeAddContour(&quarter, b, 1, false, 4);
  c.Fill(&quarter);
  // The second shape covers only a quarter of column 0. Replacing would leave 0.25 and adding
  // would give 0.75, while the maximum stays at 0.5.
  EXPECT_FLOAT_EQ(c.At(0, 3), 0.5f);
  EXPECT_FLOAT_EQ(c.At(1, 3), 1.0f);
}

}  // namespace
