// Skin images drawn from records filled by hand: placement without partial
// clipping, fading, opaque copies, strip frames, shrinking and the grey request.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "tests/support/ui_scale_guard.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"

namespace {

// Colour words keep alpha in the top byte, then blue, green and red in the lowest, so 0xff0000ff
// is opaque red.
constexpr uint32_t Red = 0xff0000ff;
constexpr uint32_t Black = 0xff000000;

// A surface of w × h black pixels.
struct TestSurface {
  std::vector<uint32_t> pixels;
  DrawSurface surface;
  // pixels is declared before surface and so is built first, which surface needs to take
  // pixels.data(). A copy of the struct would still draw into the first one's pixels.
  TestSurface(int w, int h) : pixels(static_cast<size_t>(w) * h, Black), surface{w, h, pixels.data()} {}
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * surface.width + x]; }
  int CountNot(uint32_t colour) const {
    int n = 0;
    for (uint32_t p : pixels) n += p != colour;
    return n;
  }
};

// A decoded image over the caller's pixels (png null, so nothing is decoded).
SkinImage ImageOver(std::vector<uint32_t> *pixels, int w, int h) {
  // The image borrows the vector's memory, so the vector must outlive it and must not be resized
  // meanwhile.
  SkinImage image = {};
  image.pixelWidth = w;
  image.pixelHeight = h;
  image.designWidth = w;
  image.designHeight = h;
  image.pixels = pixels->data();
  image.name = L"Test";
  return image;
}

// A decoded image whose pixels come from the PNG allocator, as SkinImageRescale needs.
SkinImage ImageAllocated(const std::vector<uint32_t> &pixels, int w, int h) {
  SkinImage image = {};
  image.pixelWidth = w;
  image.pixelHeight = h;
  // The caller ends with PNGFree on image.pixels, read from the record after any rescale, not on a
  // pointer kept from before.
  image.pixels = static_cast<uint32_t *>(PNGAllocate(pixels.size() * sizeof(uint32_t)));
  memcpy(image.pixels, pixels.data(), pixels.size() * sizeof(uint32_t));
  return image;
}

}  // namespace

TEST(SkinDraw, ImageIsPlacedInDesignUnitsOrPixelsWithItsOffsets) {
  UIScaleGuard scale(200);
  std::vector<uint32_t> red(4, Red);
  SkinImage image = ImageOver(&red, 2, 2);
  TestSurface target(10, 10);
  DrawImage(&target.surface, &image, 1, 2, true);  // design (1, 2) is pixel (2, 4)
  EXPECT_EQ(target.At(2, 4), Red);
  EXPECT_EQ(target.At(3, 5), Red);
  // Both corners are red and four pixels have changed, so 200 % moves the position but leaves the
  // 2 × 2 image its size.
  EXPECT_EQ(target.CountNot(Black), 4);

  TestSurface raw(10, 10);
  image.xOffset = 1;
  DrawImage(&raw.surface, &image, 1, 2, false);  // offsets are added before any conversion
  // x is 1 + offset 1 = 2 and y stays 2, taken as pixels. Doubled by the 200 % scale, the image
  // would start at (4, 4).
  EXPECT_EQ(raw.At(2, 2), Red);
  EXPECT_EQ(raw.CountNot(Black), 4);
}

TEST(SkinDraw, ImageThatSticksOutAnywhereDrawsNothing) {
  std::vector<uint32_t> red(6, Red);
  SkinImage image = ImageOver(&red, 3, 2);
  struct Case {
    int x, y;
    // At (7, 8) the 3 × 2 image fills columns 7 to 9 and rows 8 to 9, all 6 pixels. At (8, 8) it
    // would need column 10 and at (7, 9) row 10, so nothing is drawn, not even the part that fits.
    int drawn;
  } cases[] = {{7, 8, 6}, {8, 8, 0}, {7, 9, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 6}};
  for (const Case &c : cases) {
    TestSurface target(10, 10);
    DrawImage(&target.surface, &image, c.x, c.y, false);
    EXPECT_EQ(target.CountNot(Black), c.drawn) << c.x << "," << c.y;
  }
  TestSurface target(10, 10);
  SkinImage empty = image;
  // First a record with pixels but no height, then one with a size but neither pixels nor PNG;
  // both must leave the surface black.
  empty.pixelHeight = 0;
  DrawImage(&target.surface, &empty, 0, 0, false);
  empty.pixels = nullptr;
  empty.pixelHeight = 2;
  DrawImage(&target.surface, &empty, 0, 0, false);
  EXPECT_EQ(target.CountNot(Black), 0);
}

TEST(SkinDraw, FadedImageScalesEveryAlphaAndNeverReachesOpaque) {
  std::vector<uint32_t> red(1, Red);
  SkinImage image = ImageOver(&red, 1, 1);
  struct Case {
    int opacity;
    // Opacity 128 gives alpha 32640 >> 8 = 127 and a red of 126 (0x7e); 255 gives alpha 254 and a
    // red of 253 (0xfd). 256 ends like 255 and -5 like 0, so values outside the range act as its
    // nearest end.
    uint32_t expected;  // red over black at alpha (opacity × 255) >> 8
  } cases[] = {{0, Black}, {128, 0xff00007e}, {255, 0xff0000fd}, {256, 0xff0000fd}, {-5, Black}};
  for (const Case &c : cases) {
    TestSurface target(2, 2);
    DrawImageFaded(&target.surface, &image, 1, 1, c.opacity);
    EXPECT_EQ(target.At(1, 1), c.expected) << c.opacity;
  }
}

TEST(SkinDraw, CopiesStorePixelsUnblendedWithinTheirLimits) {
  // Alpha 0 and 0x80 tell a copy from a blend: blended, the first word would leave black as it
  // was, but a copy stores it whole, alpha included.
  std::vector<uint32_t> pixels = {0x00112233, Red, Red, 0x80445566};
  SkinImage image = ImageOver(&pixels, 2, 2);
  TestSurface target(3, 3);
  DrawImageCopy(&target.surface, &image, 2, 2);  // cut to one pixel at the corner
  EXPECT_EQ(target.At(2, 2), 0x00112233u);
  EXPECT_EQ(target.CountNot(Black), 1);
  // A negative left edge drops the whole copy instead of cutting it, unlike the right and bottom
  // edges above.
  DrawImageCopy(&target.surface, &image, -1, 0);
  EXPECT_EQ(target.CountNot(Black), 1);

  TestSurface region(3, 3);
  // The region has the same position in image and surface: image pixel (1, 1), the fourth word,
  // lands on surface pixel (1, 1).
  DrawImageCopyRegion(&region.surface, &image, 1, 1, 1, 1);
  EXPECT_EQ(region.At(1, 1), 0x80445566u);
  // Columns 1 and 2 are asked of an image two wide. Cut to fit, it would store a red pixel at (1,
  // 0) and the count below would be 2.
  DrawImageCopyRegion(&region.surface, &image, 1, 0, 2, 1);  // runs past the image's right edge
  DrawImageCopyRegion(&region.surface, &image, 0, 0, 0, 1);
  EXPECT_EQ(region.CountNot(Black), 1);
}

TEST(SkinDraw, FrameShowsOneStripFrameAndIsCutAtTheEnd) {
  std::vector<uint32_t> rows(2 * 6);
  for (size_t i = 0; i < rows.size(); i++) rows[i] = static_cast<uint32_t>(i);
  SkinImage strip = ImageOver(&rows, 2, 6);
  SkinImage frame = SkinImageFrame(&strip, 1, 2, 0, 0);
  EXPECT_EQ(frame.pixelHeight, 2);
  EXPECT_EQ(frame.pixelWidth, 2);
  EXPECT_EQ(frame.pixels[0], 4u);  // row 2
  // Frame 1 of height 4 starts at row 4, and the last two arguments move it one row and one column
  // on: 5 × 2 + 1 = 11.
  frame = SkinImageFrame(&strip, 1, 4, 1, 1);
  EXPECT_EQ(frame.pixelHeight, 1);  // rows 5.. of 6 remain
  EXPECT_EQ(frame.pixels[0], 11u);  // row 5, column 1
  {
    UIScaleGuard scale(150);
    std::vector<uint32_t> tall(3 * 9);
    for (size_t i = 0; i < tall.size(); i++) tall[i] = static_cast<uint32_t>(i);
    SkinImage big = ImageOver(&tall, 3, 9);
    frame = SkinImageFrame(&big, 1, 3, 0, 0);  // first row (1 × 3 × 150 + 50) / 100 = 5
    // Rows 5 to 8 are left of the nine. Without the rounding the frame would start at row 4 and
    // its first word would be 12, not 15.
    EXPECT_EQ(frame.pixelHeight, 4);
    EXPECT_EQ(frame.pixels[0], 15u);
  }
}

TEST(SkinDraw, RescaleSamplesAndInterpolatesByTheStatedRule) {
  // 200 % to 100 %: every second pixel, no blending.
  SkinImage half = ImageAllocated({1, 2, 3, 4, 5, 6, 7, 8}, 4, 2);
  SkinImageRescale(&half, 200, 100);
  ASSERT_EQ(half.pixelWidth, 2);
  ASSERT_EQ(half.pixelHeight, 1);
  EXPECT_EQ(half.pixels[0], 1u);
  EXPECT_EQ(half.pixels[1], 3u);
  PNGFree(half.pixels);

  // 200 % to 150 %: column 1 lies a third of the way from source column 1 to 2.
  SkinImage row = ImageAllocated({0, 0, 0xffffffff, 0xffffffff, 0, 0, 0xffffffff, 0xffffffff}, 4, 2);
  // The width becomes 4 × 150 / 200 = 3 and the height 1.5, cut to 1. Column 1 reads source
  // position 1.33, a third of the way from 0 to 255, which is 85 (0x55) in every byte; column 2
  // reads 2.67, between two white pixels.
  SkinImageRescale(&row, 200, 150);
  ASSERT_EQ(row.pixelWidth, 3);
  ASSERT_EQ(row.pixelHeight, 1);
  EXPECT_EQ(row.pixels[0], 0u);
  EXPECT_EQ(row.pixels[1], 0x55555555u);
  EXPECT_EQ(row.pixels[2], 0xffffffffu);
  PNGFree(row.pixels);

  SkinImage tiny = ImageAllocated({Red}, 1, 1);
  // 1 × 100 / 300 is 0 in whole numbers, so both sides vanish, and drawing such an image must do
  // nothing.
  SkinImageRescale(&tiny, 300, 100);  // nothing is left
  EXPECT_EQ(tiny.pixelWidth, 0);
  EXPECT_EQ(tiny.pixelHeight, 0);
  TestSurface target(2, 2);
  DrawImage(&target.surface, &tiny, 0, 0, false);
  EXPECT_EQ(target.CountNot(Black), 0);
  PNGFree(tiny.pixels);
}

TEST(SkinDraw, GreyRequestAveragesTheChannelsOnceAndKeepsAlpha) {
  std::vector<uint32_t> pixels = {0x80030609};  // blue 3, green 6, red 9
  SkinImage image = ImageOver(&pixels, 1, 1);
  image.grey = 1;
  // With no PNG to decode, the load only does the grey step, in place in the caller's vector: (3 +
  // 6 + 9) / 3 = 6. Clearing grey keeps a later load from averaging again.
  SkinImageLoad(&image);
  EXPECT_EQ(pixels[0], 0x80060606u);
  EXPECT_EQ(image.grey, 0);
}
