// Contact sheets for a person to look at, written under the build folder
// (contact-sheets/): every skin image at 100 % and 200 %, the fonts at every
// size, and a set of styled boxes. Drawing them checks that no image is blank
// and that neighbouring frames of a strip differ.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/macos/respack.h"
#include "tools/pngwrite/png_writer.h"
#include "ui/box.h"
#include "ui/editor_state.h"
#include "ui/palette.h"
#include "ui/skin.h"
#include "ui/text.h"
#include "ui/ui_settings.h"

namespace {

const std::string SheetFolder = std::string(SOLVANE_BINARY_DIR) + "/contact-sheets";

// A surface filled with a two-grey checkerboard, so transparency shows.
struct Sheet {
  std::vector<uint32_t> pixels;
  DrawSurface surface;
  Sheet(int w, int h) : pixels(static_cast<size_t>(w) * h), surface{w, h, nullptr} {
    surface.pixels = pixels.data();
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) pixels[static_cast<size_t>(y) * w + x] = ((x / 8 + y / 8) & 1) ? 0xff606060 : 0xff484848;
  }
  bool Write(const std::string &name) const {
    mkdir(SheetFolder.c_str(), 0775);
    return PNGWriteFile((SheetFolder + "/" + name).c_str(), pixels.data(), surface.width, surface.height, false);
  }
};

class ContactSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ResPackLoad());
    const ResPackItem *fonts = ResPackFind("fonts");
    ASSERT_NE(fonts, nullptr);
    TextFontTableSet(ResPack(fonts->offset), fonts->size);
  }
  void TearDown() override {
    UISettings.UIScale = UI_SETTINGS_DEFAULTS.UIScale;
    SkinPixelBuffersFree();
    TextFontTableSet(nullptr, 0);
    ResPackUnload();
  }
};

bool ImageHasInk(const SkinImage &image) {
  for (int i = 0; i < image.pixelWidth * image.pixelHeight; i++)
    if (image.pixels[i] >> 24) return true;
  return false;
}

bool ImagesDiffer(const SkinImage &a, const SkinImage &b) {
  if (a.pixelWidth != b.pixelWidth || a.pixelHeight != b.pixelHeight) return true;
  for (int i = 0; i < a.pixelWidth * a.pixelHeight; i++)
    if (a.pixels[i] != b.pixels[i]) return true;
  return false;
}

struct Strip {
  int first, frames;
};
const Strip Strips[] = {
    {SKIN_SLIDER, SKIN_SLIDER_FRAMES},
    {SKIN_SLIDER_MOD_LAYER, SKIN_SLIDER_MOD_LAYER_FRAMES},
    {SKIN_DIAL_NORMAL_UNI_MAIN_LAYER, SKIN_DIAL_NORMAL_UNI_MAIN_LAYER_FRAMES},
    {SKIN_DIAL_NORMAL_UNI_MOD_LAYER, SKIN_DIAL_NORMAL_UNI_MOD_LAYER_FRAMES},
    {SKIN_DIAL_NORMAL_BI_MAIN_LAYER, SKIN_DIAL_NORMAL_BI_MAIN_LAYER_FRAMES},
    {SKIN_DIAL_NORMAL_BI_MOD_LAYER, SKIN_DIAL_NORMAL_BI_MOD_LAYER_FRAMES},
    {SKIN_DIAL_SMALL_UNI_MAIN_LAYER, SKIN_DIAL_SMALL_UNI_MAIN_LAYER_FRAMES},
    {SKIN_DIAL_SMALL_UNI_MOD_LAYER, SKIN_DIAL_SMALL_UNI_MOD_LAYER_FRAMES},
    {SKIN_DIAL_SMALL_BI_MAIN_LAYER, SKIN_DIAL_SMALL_BI_MAIN_LAYER_FRAMES},
    {SKIN_DIAL_SMALL_BI_MOD_LAYER, SKIN_DIAL_SMALL_BI_MOD_LAYER_FRAMES},
};

}  // namespace

TEST_F(ContactSheetTest, EverySkinImageAtOneAndTwoTimes) {
  for (int scale : {100, 200}) {
    UISettings.UIScale = scale;
    SkinLoad();
    // Flow layout in design units, 8 units apart, rows as tall as their tallest image.
    const int width = 1400, gap = 8;
    int x = gap, y = gap, rowHeight = 0;
    std::vector<std::pair<int, int>> places(SKIN_IMAGE_COUNT);
    for (int i = 0; i < SKIN_IMAGE_COUNT; i++) {
      const SkinImage &image = SkinImages[i];
      if (x + image.designWidth + gap > width) {
        x = gap;
        y += rowHeight + gap;
        rowHeight = 0;
      }
      places[i] = {x, y};
      x += image.designWidth + gap;
      if (image.designHeight > rowHeight) rowHeight = image.designHeight;
    }
    Sheet sheet(width * scale / 100, (y + rowHeight + gap) * scale / 100);
    for (int i = 0; i < SKIN_IMAGE_COUNT; i++) {
      DrawImage(&sheet.surface, &SkinImages[i], places[i].first, places[i].second, true);
      ASSERT_NE(SkinImages[i].pixels, nullptr) << i;
      EXPECT_TRUE(ImageHasInk(SkinImages[i])) << "blank: " << i;
    }
    for (const Strip &strip : Strips)
      for (int f = 1; f < strip.frames; f++)
        EXPECT_TRUE(ImagesDiffer(SkinImages[strip.first + f - 1], SkinImages[strip.first + f]))
            << "frames alike: " << strip.first + f;
    EXPECT_TRUE(sheet.Write("skin-" + std::to_string(scale) + ".png"));
  }
}

TEST_F(ContactSheetTest, FontsAtEverySize) {
  const uint8_t *table = TextFontTable();
  int rows = 0, height = 8;
  while (FontRowRead(table, rows).size != 0) height += FontRowRead(table, rows++).lineHeight + 4;
  ASSERT_GT(rows, 0);
  Sheet sheet(1800, height);
  wchar_t line[FONT_GLYPH_COUNT + 16];
  int y = 4;
  for (int r = 0; r < rows; r++) {
    FontRow row = FontRowRead(table, r);
    swprintf(line, 16, L"%2d: ", row.size);
    int x = 4;
    for (const wchar_t *c = line; *c; c++)
      x += DrawGlyph(&sheet.surface, table, table + row.glyphTableOffset, x, y, *c, 0x00ffffff, nullptr);
    for (wchar_t c = FONT_FIRST_CHARACTER; c <= FONT_LAST_CHARACTER; c++)
      x += DrawGlyph(&sheet.surface, table, table + row.glyphTableOffset, x, y, c, 0x00ffffff, nullptr);
    y += row.lineHeight + 4;
  }
  EXPECT_TRUE(sheet.Write("fonts.png"));
}

TEST_F(ContactSheetTest, StyledBoxes) {
  for (int scale : {100, 200}) {
    UISettings.UIScale = scale;
    SkinLoad();
    Sheet sheet(640 * scale / 100, 200 * scale / 100);
    EditorState editor = {};
    editor.surface = sheet.surface;
    uint32_t fill = Palette[PAL_WIDGET_BUTTON_BACKGROUND_1], border = Palette[PAL_WIDGET_BUTTON_BORDER];
    BoxGradient gradient = {0, 1, 0, 2, 0};
    BoxGradientStop stops[] = {{Palette[PAL_WIDGET_BUTTON_BACKGROUND_1], 0}, {Palette[PAL_WIDGET_BUTTON_BACKGROUND_2], 100}};
    BoxStyle plain = {{1, 1, 1, 1}, {0, 0, 0, 0}, {6, 6, 6, 6}, 0, BoxPaintSolid, BoxPaintSolid};
    BoxStyle corners = {{2, 2, 2, 2}, {0, 0, 0, 0}, {0, 12, 12, 0}, 0, BoxPaintGradient, BoxPaintSolid};
    BoxStyle soft = {{8, 8, 8, 8}, {0, 0, 0, 0}, {10, 10, 10, 10}, BoxStyleSoft, BoxPaintSolid, BoxPaintNone};
    uint32_t shadow = Palette[PAL_POPUP_SHADOW];
    BoxDrawScaled(&editor.surface, 20, 140, 20, 60, &plain, &fill, &border, nullptr, nullptr);
    BoxDrawScaled(&editor.surface, 160, 300, 20, 80, &corners, &gradient, &border, stops, nullptr);
    BoxDrawScaled(&editor.surface, 320, 460, 20, 100, &soft, &shadow, nullptr, nullptr, nullptr);
    BoxDrawAccent(&editor.surface, 480, 620, 20, 100);
    DrawText(&sheet.surface, L"Accent box", 480, 110, 140, 14, Palette[PAL_TXT_MAIN_LABEL], TEXT_ALIGN_CENTRE, 1,
             nullptr);
    DrawText(&sheet.surface, L"A wrapped text that runs over several lines of the box below it.", 20, 120, 200, 60,
             Palette[PAL_TXT_DEFAULT], TEXT_ALIGN_WRAP, 0, nullptr);
    EXPECT_TRUE(sheet.Write("boxes-" + std::to_string(scale) + ".png"));
  }
}
