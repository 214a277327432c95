// The skin of the resource pack the build makes: every PNG where its table row
// says with the size its band needs, binding per scale and skin, decoding and
// shrinking, the window size, and custom images from a skin folder.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/macos/respack.h"
#include "tests/support/temp_home.h"
#include "ui/png.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"

namespace {

// Maps the built pack; restores the built-in skin at 100 % afterwards.
class SkinPackTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    ASSERT_TRUE(ResPackLoad());
  }
  void TearDown() override {
    UISettings.UIScale = UI_SETTINGS_DEFAULTS.UIScale;
    UISettings.UISkin = UI_SETTINGS_DEFAULTS.UISkin;
    SkinPixelBuffersFree();
    ResPackUnload();
    TempHome::TearDown();
  }
  void Load(int scale, int skin) {
    UISettings.UIScale = scale;
    UISettings.UISkin = skin;
    SkinLoad();
  }
  // The row of image i for the band that holds scale.
  static const SkinImageEntry &Row(int image, int scale) { return SkinTable[image * 3 + (scale - 1) / 100]; }
  static std::string PNGBytes(const SkinImageEntry &row) {
    return std::string(reinterpret_cast<const char *>(ResPack(row.start)), row.end - row.start);
  }
  // Points the preferences at a custom skin folder below HOME.
  void UseCustomSkin() {
    WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\nCustomSkin=" + Path("Skin") + "\n");
  }
  // The image decoded straight from a PNG, red and blue exchanged as the loader does.
  static std::vector<uint32_t> Decoded(const std::string &png, uint32_t *width, uint32_t *height) {
    PNGReader reader = PNGReaderMake(reinterpret_cast<const uint8_t *>(png.data()), png.size());
    uint32_t *pixels = nullptr;
    if (!PNGDecode(&reader, &pixels, width, height, PNGAllocate, PNGFree)) return {};
    std::vector<uint32_t> out(pixels, pixels + static_cast<size_t>(*width) * *height);
    PNGFree(pixels);
    for (uint32_t &p : out) p = (p & 0xff00ff00) | (p & 0xff) << 16 | (p >> 16 & 0xff);
    return out;
  }
  static std::vector<uint32_t> Pixels(const SkinImage &image) {
    if (!image.pixels) return {};
    return std::vector<uint32_t>(image.pixels, image.pixels + static_cast<size_t>(image.pixelWidth) * image.pixelHeight);
  }
};

}  // namespace

TEST_F(SkinPackTest, EveryRowHoldsAPngOfItsBandsSizeBackToBack) {
  const ResPackItem *skin = ResPackFind("skin");
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->offset, 0u);
  EXPECT_EQ(skin->size, SkinTable[SKIN_TABLE_ROWS - 1].end);
  uint64_t expectedStart = 0;
  for (int row = 0; row < SKIN_TABLE_ROWS; row++) {
    const SkinImageEntry &entry = SkinTable[row];
    int band = row % 3;
    ASSERT_EQ(entry.image, &SkinImages[row / 3]) << row;
    ASSERT_EQ(entry.start, expectedStart) << row;
    ASSERT_GT(entry.end, entry.start) << row;
    EXPECT_EQ(entry.scaleMin, band * 100 + 1);
    EXPECT_EQ(entry.scaleMax, band * 100 + 100);
    EXPECT_EQ(entry.skin, SkinImageShared[row / 3] ? -1 : 1);
    std::string png = PNGBytes(entry);
    PNGReader reader = PNGReaderMake(reinterpret_cast<const uint8_t *>(png.data()), png.size());
    int width = 0, height = 0;
    ASSERT_TRUE(PNGReadDimensions(&reader, &width, &height)) << row;
    EXPECT_EQ(width, entry.image->designWidth * entry.scaleMax / 100) << row;
    EXPECT_EQ(height, entry.image->designHeight * entry.scaleMax / 100) << row;
    expectedStart = entry.end;
  }
}

TEST_F(SkinPackTest, WindowSizeFollowsTheScaleBeforeAndAfterDecoding) {
  for (int scale : {100, 37, 150, 200, 201, 250, 300}) {
    Load(scale, UI_SKIN_BUILT_IN);
    SkinImage *page = &SkinImages[SKIN_PAGE_MAIN];
    EXPECT_EQ(page->pixelWidth, scale * 1381 / 100) << scale;
    EXPECT_EQ(page->pixelHeight, 702 * scale / 100) << scale;
    EXPECT_EQ(page->nativeScale, ((scale - 1) / 100 + 1) * 100) << scale;
    ASSERT_NE(page->png, nullptr);
    SkinImageLoad(page);
    EXPECT_EQ(page->png, nullptr);
    ASSERT_NE(page->pixels, nullptr);
    EXPECT_EQ(page->pixelWidth, scale * 1381 / 100) << scale;
    EXPECT_EQ(page->pixelHeight, 702 * scale / 100) << scale;
  }
}

TEST_F(SkinPackTest, BandScalesDecodeUnchangedAndOthersShrinkFromTheBandAbove) {
  const int dial = SKIN_DIAL_NORMAL_BI_MAIN_LAYER + 40;
  for (int scale : {100, 200, 300}) {
    Load(scale, UI_SKIN_BUILT_IN);
    uint32_t w, h;
    std::vector<uint32_t> direct = Decoded(PNGBytes(Row(dial, scale)), &w, &h);
    SkinImageLoad(&SkinImages[dial]);
    EXPECT_EQ(Pixels(SkinImages[dial]), direct) << scale;
  }
  Load(150, UI_SKIN_BUILT_IN);
  uint32_t w, h;
  std::vector<uint32_t> source = Decoded(PNGBytes(Row(dial, 200)), &w, &h);
  SkinImage expected = {};
  expected.pixelWidth = static_cast<int>(w);
  expected.pixelHeight = static_cast<int>(h);
  expected.pixels = static_cast<uint32_t *>(PNGAllocate(source.size() * sizeof(uint32_t)));
  memcpy(expected.pixels, source.data(), source.size() * sizeof(uint32_t));
  SkinImageRescale(&expected, 200, 150);
  SkinImageLoad(&SkinImages[dial]);
  EXPECT_EQ(SkinImages[dial].nativeScale, 200);
  EXPECT_EQ(SkinImages[dial].pixelWidth, 56 * 150 / 100);
  EXPECT_EQ(Pixels(SkinImages[dial]), Pixels(expected));
  PNGFree(expected.pixels);
}

TEST_F(SkinPackTest, SkinAndScaleSelectWhatIsBound) {
  auto bound = []() {
    int n = 0;
    for (const SkinImage &image : SkinImages) n += image.png != nullptr;
    return n;
  };
  Load(100, UI_SKIN_BUILT_IN);
  EXPECT_EQ(bound(), SKIN_IMAGE_COUNT);
  Load(100, UI_SKIN_CUSTOM);  // falls back to the built-in rows
  EXPECT_EQ(bound(), SKIN_IMAGE_COUNT);
  Load(100, 2);
  EXPECT_EQ(bound(), 5);  // only the images every skin shares
  EXPECT_NE(SkinImages[SKIN_HELP_BUTTON].png, nullptr);
  for (int scale : {0, -5, 301}) {
    Load(scale, UI_SKIN_BUILT_IN);
    EXPECT_EQ(bound(), 0) << scale;
  }
  DrawSurface surface = {4000, 4000, nullptr};  // nothing bound: nothing is touched
  DrawImage(&surface, &SkinImages[SKIN_PAGE_MAIN], 0, 0, true);
}

TEST_F(SkinPackTest, LoadingAgainDropsEveryDecodedBuffer) {
  Load(200, UI_SKIN_BUILT_IN);
  for (int i = 0; i < 10; i++) SkinImageLoad(&SkinImages[SKIN_SLIDER + i]);
  EXPECT_EQ(SkinPixelBuffers.count, 10u);
  Load(100, UI_SKIN_BUILT_IN);
  EXPECT_EQ(SkinPixelBuffers.count, 0u);
  EXPECT_EQ(SkinImages[SKIN_SLIDER].pixels, nullptr);
  EXPECT_NE(SkinImages[SKIN_SLIDER].png, nullptr);
}

TEST_F(SkinPackTest, CustomImageIsUsedOnlyWhenItsSizeMatches) {
  UseCustomSkin();
  uint32_t w, h;
  // CheckboxOn from the file holding CheckboxOff's pixels: same size, so used.
  WriteFile("Skin/CheckboxOn_2x.png", PNGBytes(Row(SKIN_CHECKBOX_OFF, 200)));
  std::vector<uint32_t> off = Decoded(PNGBytes(Row(SKIN_CHECKBOX_OFF, 200)), &w, &h);
  std::vector<uint32_t> on = Decoded(PNGBytes(Row(SKIN_CHECKBOX_ON, 200)), &w, &h);
  ASSERT_NE(off, on);
  // PageMain from a button's file: another size, so ignored.
  WriteFile("Skin/PageMain_2x.png", PNGBytes(Row(SKIN_ADD_BUTTON, 200)));
  // A name with "/" lives in a sub-folder; the 1x file does not serve 200 %.
  WriteFile("Skin/Slider/0_2x.png", PNGBytes(Row(SKIN_SLIDER + 50, 200)));
  WriteFile("Skin/Slider/1_1x.png", PNGBytes(Row(SKIN_SLIDER + 50, 100)));
  // A file of the right size that does not decode falls back to the built-in image.
  std::string broken = PNGBytes(Row(SKIN_CHECKBOX_OFF, 200));
  WriteFile("Skin/CheckboxBypassed_2x.png", broken.substr(0, 40));

  Load(200, UI_SKIN_CUSTOM);
  SkinImageLoad(&SkinImages[SKIN_CHECKBOX_ON]);
  EXPECT_EQ(Pixels(SkinImages[SKIN_CHECKBOX_ON]), off);
  SkinImageLoad(&SkinImages[SKIN_PAGE_MAIN]);
  EXPECT_EQ(Pixels(SkinImages[SKIN_PAGE_MAIN]), Decoded(PNGBytes(Row(SKIN_PAGE_MAIN, 200)), &w, &h));
  SkinImageLoad(&SkinImages[SKIN_SLIDER]);
  EXPECT_EQ(Pixels(SkinImages[SKIN_SLIDER]), Decoded(PNGBytes(Row(SKIN_SLIDER + 50, 200)), &w, &h));
  SkinImageLoad(&SkinImages[SKIN_SLIDER + 1]);
  EXPECT_EQ(Pixels(SkinImages[SKIN_SLIDER + 1]), Decoded(PNGBytes(Row(SKIN_SLIDER + 1, 200)), &w, &h));
  SkinImageLoad(&SkinImages[SKIN_CHECKBOX_BYPASSED]);
  EXPECT_EQ(Pixels(SkinImages[SKIN_CHECKBOX_BYPASSED]),
            Decoded(PNGBytes(Row(SKIN_CHECKBOX_BYPASSED, 200)), &w, &h));

  // The built-in skin never reads the folder.
  Load(200, UI_SKIN_BUILT_IN);
  SkinImageLoad(&SkinImages[SKIN_CHECKBOX_ON]);
  EXPECT_EQ(Pixels(SkinImages[SKIN_CHECKBOX_ON]), on);
}

TEST_F(SkinPackTest, CustomImageAtAnInBetweenScaleIsShrunkFromItsBandFile) {
  UseCustomSkin();
  WriteFile("Skin/CheckboxOn_2x.png", PNGBytes(Row(SKIN_CHECKBOX_OFF, 200)));
  Load(150, UI_SKIN_CUSTOM);
  SkinImageLoad(&SkinImages[SKIN_CHECKBOX_ON]);
  SkinImageLoad(&SkinImages[SKIN_CHECKBOX_OFF]);
  EXPECT_EQ(SkinImages[SKIN_CHECKBOX_ON].pixelWidth, 19 * 150 / 100);
  EXPECT_EQ(Pixels(SkinImages[SKIN_CHECKBOX_ON]), Pixels(SkinImages[SKIN_CHECKBOX_OFF]));
}
