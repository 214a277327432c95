// Contact sheets for a person to look at, written under the build folder
// (contact-sheets/): every skin image at 100 % and 200 %, the dials and the
// slider composited as the editor draws them at 100, 150 and 200 %, the fonts
// at every size, and a set of styled boxes. Drawing them checks that no image
// is blank and that neighbouring frames of a strip differ.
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

// mkdir in Sheet::Write makes one level only, so the build folder itself must already exist.
const std::string SheetFolder = std::string(SOLVANE_BINARY_DIR) + "/contact-sheets";

// A surface filled with a two-grey checkerboard, so transparency shows.
struct Sheet {
  std::vector<uint32_t> pixels;
  // Points into the pixels vector of the same Sheet. A copied Sheet would go on drawing into the
  // first one's buffer, and resizing the vector would leave the pointer dangling, so a Sheet stays
  // where it was built.
  DrawSurface surface;
  // The size is in real pixels, so callers multiply design units by the scale first. Squares are 8
  // pixels wide and opaque: pixel (0, 0) is the darker grey and (8, 0) the lighter one.
  Sheet(int w, int h) : pixels(static_cast<size_t>(w) * h), surface{w, h, nullptr} {
    surface.pixels = pixels.data();
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) pixels[static_cast<size_t>(y) * w + x] = ((x / 8 + y / 8) & 1) ? 0xff606060 : 0xff484848;
  }
  bool Write(const std::string &name) const {
    // The result is not looked at, because mkdir also fails when the folder is there already;
    // whether the sheet could be written is told by the value returned below.
    mkdir(SheetFolder.c_str(), 0775);
    return PNGWriteFile((SheetFolder + "/" + name).c_str(), pixels.data(), surface.width, surface.height, false);
  }
};

class ContactSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown. The pack
    // has to be loaded first, since the font table handed on below is an address inside it.
    ASSERT_TRUE(ResPackLoad());
    const ResPackItem *fonts = ResPackFind("fonts");
    ASSERT_NE(fonts, nullptr);
    TextFontTableSet(ResPack(fonts->offset), fonts->size);
  }
  void TearDown() override {
    // The scale is a global that the tests change, so it is put back for whatever runs next in the
    // same process.
    UISettings.UIScale = UI_SETTINGS_DEFAULTS.UIScale;
    SkinPixelBuffersFree();
    // The font table lies in the pack, so the text code must let go of it before the pack is
    // unloaded.
    TextFontTableSet(nullptr, 0);
    ResPackUnload();
  }
};

// Looks at the alpha byte only: an opaque black pixel counts as ink, a coloured one with alpha 0
// does not. The pixels must be loaded, as the pointer is not checked here.
bool ImageHasInk(const SkinImage &image) {
  for (int i = 0; i < image.pixelWidth * image.pixelHeight; i++)
    if (image.pixels[i] >> 24) return true;
  return false;
}

bool ImagesDiffer(const SkinImage &a, const SkinImage &b) {
  // Sizes are compared first because the loop uses a's pixel count to index both images; without
  // this a smaller b would be read past its end.
  if (a.pixelWidth != b.pixelWidth || a.pixelHeight != b.pixelHeight) return true;
  for (int i = 0; i < a.pixelWidth * a.pixelHeight; i++)
    if (a.pixels[i] != b.pixels[i]) return true;
  return false;
}

struct Strip {
  // The index of the first frame in SkinImages and the number of frames that follow one another
  // from there.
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
    // The scale is set before SkinLoad on each pass, so that the images are prepared for the scale
    // the sheet is sized for.
    UISettings.UIScale = scale;
    SkinLoad();
    // Flow layout in design units, 8 units apart, rows as tall as their tallest image.
    const int width = 1400, gap = 8;
    int x = gap, y = gap, rowHeight = 0;
    // Places are collected in a first pass because the sheet's height is known only when all
    // images have been laid out.
    std::vector<std::pair<int, int>> places(SKIN_IMAGE_COUNT);
    for (int i = 0; i < SKIN_IMAGE_COUNT; i++) {
      const SkinImage &image = SkinImages[i];
      // An image moves to a new row if it and the gap after it no longer fit: at x = 1300 a width
      // of 100 gives 1408, more than 1400, so it starts again at x = 8.
      if (x + image.designWidth + gap > width) {
        x = gap;
        y += rowHeight + gap;
        rowHeight = 0;
      }
      places[i] = {x, y};
      x += image.designWidth + gap;
      if (image.designHeight > rowHeight) rowHeight = image.designHeight;
    }
    // The last row has not been added to y by the loop, so its height and the bottom gap are added
    // here.
    Sheet sheet(width * scale / 100, (y + rowHeight + gap) * scale / 100);
    for (int i = 0; i < SKIN_IMAGE_COUNT; i++) {
      DrawImage(&sheet.surface, &SkinImages[i], places[i].first, places[i].second, true);
      // Fatal, because ImageHasInk reads through this pointer on the next line.
      ASSERT_NE(SkinImages[i].pixels, nullptr) << i;
      EXPECT_TRUE(ImageHasInk(SkinImages[i])) << "blank: " << i;
    }
    // Runs after the loop above, which has made sure that the pixels of the images are there. Only
    // neighbours are compared, so a strip of 81 frames takes 80 comparisons.
    for (const Strip &strip : Strips)
      for (int f = 1; f < strip.frames; f++)
        EXPECT_TRUE(ImagesDiffer(SkinImages[strip.first + f - 1], SkinImages[strip.first + f]))
            << "frames alike: " << strip.first + f;
    EXPECT_TRUE(sheet.Write("skin-" + std::to_string(scale) + ".png"));
  }
}

// One control composited as the editor draws it: the modulation frame of the
// played value under the value frame, or the disabled image, each where the
// handler puts it (design units from the cell's corner).
struct ControlKind {
  const wchar_t *name;
  // main and mod are the first images of two strips, to which a frame number is added; disabled is
  // a single image used as it is.
  int main, mod, disabled;
  // Applies to both strips of the control, so they must be equally long.
  int frames;
  // Offsets may be negative: the slider's images start 3 units left of the corner that the cell
  // gives them.
  int dx, dy, disabledDx, disabledDy;
};
const ControlKind ControlKinds[] = {
    {L"Normal", SKIN_DIAL_NORMAL_UNI_MAIN_LAYER, SKIN_DIAL_NORMAL_UNI_MOD_LAYER, SKIN_DIAL_DISABLED_NORMAL, 81, 0, 1, 0, 1},
    {L"Normal bipolar", SKIN_DIAL_NORMAL_BI_MAIN_LAYER, SKIN_DIAL_NORMAL_BI_MOD_LAYER, SKIN_DIAL_DISABLED_NORMAL, 81, 0, 1, 0, 1},
    {L"Small", SKIN_DIAL_SMALL_UNI_MAIN_LAYER, SKIN_DIAL_SMALL_UNI_MOD_LAYER, SKIN_DIAL_DISABLED_SMALL, 81, 0, 0, 0, 0},
    {L"Small bipolar", SKIN_DIAL_SMALL_BI_MAIN_LAYER, SKIN_DIAL_SMALL_BI_MOD_LAYER, SKIN_DIAL_DISABLED_SMALL, 81, 0, 0, 0, 0},
    {L"Slider", SKIN_SLIDER, SKIN_SLIDER_MOD_LAYER, SKIN_SLIDER_DISABLED, 101, -3, 1, -3, 1},
};

// Columns: value, modulation (played = value + modulation), disabled.
struct ControlCell {
  const wchar_t *caption;
  // Both are fractions of the full range. The sum is not limited here; ControlFrame clamps it.
  float value, modulation;
  bool disabled;
};
const ControlCell ControlCells[] = {
    {L"0", 0, 0, false},          {L"0.25", 0.25f, 0, false},     {L"0.5", 0.5f, 0, false},
    {L"1", 1, 0, false},          {L"0 mod +0.3", 0, 0.3f, false}, {L"0.5 mod +0.25", 0.5f, 0.25f, false},
    {L"0.5 mod -0.25", 0.5f, -0.25f, false}, {L"1 mod -0.4", 1, -0.4f, false}, {L"disabled", 0, 0, true},
};

// Maps 0 to 1 onto frames 0 to frames - 1, rounding toward zero, and holds values outside that
// range at the end frames. With 81 frames 0.25 gives 20 and 1 gives 80; 1.2 would give 96 and is
// held at 80.
int ControlFrame(float value, int frames) {
  int p = static_cast<int>(value * static_cast<float>(frames - 1));
  return p < 0 ? 0 : p > frames - 1 ? frames - 1 : p;
}

TEST_F(ContactSheetTest, ControlsAsTheEditorDrawsThem) {
  const int cellWidth = 86, cellHeight = 120, left = 100, top = 24;
  // Counted from the tables, so a new row or column there makes the sheet grow with it.
  const int cellCount = static_cast<int>(sizeof(ControlCells) / sizeof(ControlCells[0]));
  const int kindCount = static_cast<int>(sizeof(ControlKinds) / sizeof(ControlKinds[0]));
  for (int scale : {100, 150, 200}) {
    UISettings.UIScale = scale;
    SkinLoad();
    // In design units: nine columns and five rows give 874 by 624, which at 150 % becomes 1311 by
    // 936 pixels.
    int width = left + cellWidth * cellCount, height = top + cellHeight * kindCount;
    Sheet sheet(width * scale / 100, height * scale / 100);
    // The panel face the controls sit on, as on the unit backgrounds.
    DrawFillRect(&sheet.surface, 0, 0, sheet.surface.width, sheet.surface.height, 0xff221f1e);
    for (int c = 0; c < cellCount; c++)
      DrawText(&sheet.surface, ControlCells[c].caption, left + c * cellWidth, 4, cellWidth, 16,
               Palette[PAL_TXT_MAIN_LABEL], TEXT_ALIGN_CENTRE, 0, nullptr);
    for (int k = 0; k < kindCount; k++) {
      const ControlKind &kind = ControlKinds[k];
      int y = top + k * cellHeight;
      DrawText(&sheet.surface, kind.name, 4, y, left - 8, 40, Palette[PAL_TXT_MAIN_LABEL], TEXT_ALIGN_LEFT, 0, nullptr);
      for (int c = 0; c < cellCount; c++) {
        const ControlCell &cell = ControlCells[c];
        // The 16 units of inset leave room for the slider's offset of -3 within its own column.
        int x = left + c * cellWidth + 16;
        if (cell.disabled) {
          DrawImage(&sheet.surface, &SkinImages[kind.disabled], x + kind.disabledDx, y + kind.disabledDy, true);
          continue;
        }
        // p follows the set value and q the played one: 0.5 with +0.25 on a dial of 81 frames
        // gives p = 40 and q = 60. Without modulation they are equal.
        int p = ControlFrame(cell.value, kind.frames), q = ControlFrame(cell.value + cell.modulation, kind.frames);
        // The modulation frame goes first, so that the value frame drawn next lies over it.
        DrawImage(&sheet.surface, &SkinImages[kind.mod + q], x + kind.dx, y + kind.dy, true);
        DrawImage(&sheet.surface, &SkinImages[kind.main + p], x + kind.dx, y + kind.dy, true);
        ASSERT_NE(SkinImages[kind.main + p].pixels, nullptr);
      }
    }
    EXPECT_TRUE(sheet.Write("controls-" + std::to_string(scale) + ".png"));
  }
}

// The modulator tabs of each family with each tab shown, Bypass FX off and
// on, the used and unused indicators, and the patch name on the header strip,
// each placed as its handler places it.
TEST_F(ContactSheetTest, TabsButtonsAndIndicatorsAsTheEditorDrawsThem) {
  struct Family {
    // The overlay belongs to the whole column of three tabs, while notFocused is drawn once for
    // each tab that is not shown.
    int notFocused, overlay;
  } families[] = {{SKIN_MODULATOR_BUTTON_NOT_FOCUSED, SKIN_MODULATORS_OVERLAY1},
                  {SKIN_MODULATOR_BUTTON_NOT_FOCUSED_FLIPPED, SKIN_MODULATORS_OVERLAY2},
                  {SKIN_MODULATOR_BUTTON_NOT_FOCUSED, SKIN_MODULATORS_OVERLAY3}};
  for (int scale : {100, 200}) {
    UISettings.UIScale = scale;
    SkinLoad();
    Sheet sheet(900 * scale / 100, 380 * scale / 100);
    DrawFillRect(&sheet.surface, 0, 0, sheet.surface.width, sheet.surface.height, 0xff221f1e);
    for (int f = 0; f < 3; f++)
      for (int shown = 0; shown < 3; shown++) {
        // Nine groups stand side by side, 96 units apart. The second family with its third tab
        // shown is group 5, at x = 490; the last group starts at 778 and still fits the 900 units.
        int x = 10 + (f * 3 + shown) * 96, y = 10;
        for (int i = 0; i < 3; i++)
          DrawImage(&sheet.surface, &SkinImages[i == shown ? SKIN_MODULATOR_BUTTON_FOCUSED : families[f].notFocused], x,
                    y + 46 * i, true);
        // Drawn after the three tabs, since it lies on top of them.
        DrawImage(&sheet.surface, &SkinImages[families[f].overlay], x, y, true);
      }
    DrawImage(&sheet.surface, &SkinImages[SKIN_BYPASS_FX_OFF], 20, 170, true);
    DrawImage(&sheet.surface, &SkinImages[SKIN_BYPASS_FX_ON], 120 - 3, 170 - 3, true);
    DrawImage(&sheet.surface, &SkinImages[SKIN_SETTINGS_BUTTON], 220, 170, true);
    DrawImage(&sheet.surface, &SkinImages[SKIN_UNUSED_INDICATOR], 330, 180, true);
    DrawImage(&sheet.surface, &SkinImages[SKIN_USED_INDICATOR], 350, 177, true);
    // The header strip of the window (from 480 units in) with a patch name and an author on it.
    SkinImage &page = SkinImages[SKIN_PAGE_MAIN];
    // The pixels are read directly below and not through DrawImage, so the image is loaded
    // explicitly first.
    SkinImageLoad(&page);
    ASSERT_NE(page.pixels, nullptr);
    // The indices are real pixels, so each design distance is scaled by hand. At 200 % columns 960
    // to 2759 of the page are copied to rows 480 to 559 of the sheet. Nothing clips this copy: the
    // page must be at least 1380 units wide and 40 high.
    for (int row = 0; row < 40 * scale / 100; row++)
      for (int col = 0; col < sheet.surface.width; col++)
        sheet.pixels[static_cast<size_t>(row + 240 * scale / 100) * sheet.surface.width + col] =
            page.pixels[static_cast<size_t>(row) * page.pixelWidth + col + 480 * scale / 100];
    // Text comes after the copy, which overwrites whatever was on that strip.
    DrawText(&sheet.surface, L"Glass Harmonics", 40, 240, 300, 40, Palette[PAL_TXT_PATCH_DISPLAY], TEXT_ALIGN_LEFT, 1,
             nullptr);
    DrawText(&sheet.surface, L"the author", 360, 240, 200, 40, Palette[PAL_TXT_PATCH_DISPLAY_SECONDARY],
             TEXT_ALIGN_CENTRE, 0, nullptr);
    EXPECT_TRUE(sheet.Write("pieces-" + std::to_string(scale) + ".png"));
  }
}

TEST_F(ContactSheetTest, FontsAtEverySize) {
  const uint8_t *table = TextFontTable();
  // The table ends with a row of size 0, which the loop below uses to count the rows. The 8 is the
  // margin of 4 above the first row and 4 more at the bottom.
  int rows = 0, height = 8;
  while (FontRowRead(table, rows).size != 0) height += FontRowRead(table, rows++).lineHeight + 4;
  // An empty table would otherwise give a sheet without text that is still written successfully.
  ASSERT_GT(rows, 0);
  Sheet sheet(1800, height);
  wchar_t line[FONT_GLYPH_COUNT + 16];
  int y = 4;
  for (int r = 0; r < rows; r++) {
    FontRow row = FontRowRead(table, r);
    // The 16 is the most swprintf may write, its terminating zero included; a two-digit size needs
    // five.
    swprintf(line, 16, L"%2d: ", row.size);
    int x = 4;
    for (const wchar_t *c = line; *c; c++)
      x += DrawGlyph(&sheet.surface, table, table + row.glyphTableOffset, x, y, *c, 0x00ffffff, nullptr);
    // Both ends are included. DrawGlyph returns how far to move, so x collects the widths and the
    // characters follow directly on the size label.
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
    // This copies the surface's size and pixel pointer, not the pixels, so boxes drawn through
    // editor land in the same sheet as the text drawn through sheet.
    editor.surface = sheet.surface;
    uint32_t fill = Palette[PAL_WIDGET_BUTTON_BACKGROUND_1], border = Palette[PAL_WIDGET_BUTTON_BORDER];
    BoxGradient gradient = {0, 1, 0, 2, 0};
    BoxGradientStop stops[] = {{Palette[PAL_WIDGET_BUTTON_BACKGROUND_1], 0}, {Palette[PAL_WIDGET_BUTTON_BACKGROUND_2], 100}};
    BoxStyle plain = {{1, 1, 1, 1}, {0, 0, 0, 0}, {6, 6, 6, 6}, 0, BoxPaintSolid, BoxPaintSolid};
    BoxStyle corners = {{2, 2, 2, 2}, {0, 0, 0, 0}, {0, 12, 12, 0}, 0, BoxPaintGradient, BoxPaintSolid};
    BoxStyle soft = {{8, 8, 8, 8}, {0, 0, 0, 0}, {10, 10, 10, 10}, BoxStyleSoft, BoxPaintSolid, BoxPaintNone};
    uint32_t shadow = Palette[PAL_POPUP_SHADOW];
    // The four numbers are left, right, top and bottom, unlike DrawText, which takes a width and a
    // height. The fill and border arguments must match the kinds of paint the style names: a
    // colour for solid, a gradient together with its stops for gradient, and null where the style
    // has none.
    BoxDrawScaled(&editor.surface, 20, 140, 20, 60, &plain, &fill, &border, nullptr, nullptr);
    BoxDrawScaled(&editor.surface, 160, 300, 20, 80, &corners, &gradient, &border, stops, nullptr);
    BoxDrawScaled(&editor.surface, 320, 460, 20, 100, &soft, &shadow, nullptr, nullptr, nullptr);
    BoxDrawAccent(&editor.surface, 480, 620, 20, 100);
    // Starts at the accent box's left edge and is as wide as the box, 620 - 480 = 140, so the
    // centred caption sits under its middle.
    DrawText(&sheet.surface, L"Accent box", 480, 110, 140, 14, Palette[PAL_TXT_MAIN_LABEL], TEXT_ALIGN_CENTRE, 1,
             nullptr);
    DrawText(&sheet.surface, L"A wrapped text that runs over several lines of the box below it.", 20, 120, 200, 60,
             Palette[PAL_TXT_DEFAULT], TEXT_ALIGN_WRAP, 0, nullptr);
    EXPECT_TRUE(sheet.Write("boxes-" + std::to_string(scale) + ".png"));
  }
}
