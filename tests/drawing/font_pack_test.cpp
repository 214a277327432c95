// The font table the build renders into the resource pack: every size the
// font classes need, size selection, real glyphs, measuring and drawing.
#include "platform/macos/respack.h"
#include "ui/text.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <set>
#include <vector>

#include "tests/drawing/drawing_support.h"
#include "ui/ui_settings.h"

namespace {

// Checks the built font item on two levels: its raw bytes read row by row, and the results of the
// text functions that use it. The fixture maps the pack, bounds-checks the item and hands its
// start to the text code before each test. Rows run until one of size 0, and the glyph and bitmap
// offsets in them count from the start of the table. UISettings.UIScale is global state read by
// the text code, so the tests set it before selecting, measuring or drawing, and TearDown puts the
// default back.
const uint32_t Background = 0xff000000;
const uint32_t Ink = 0x00ffffff;

// Font class 0 asks for 8, 1 for 9, 2 for 11, each × scale / 100.
const int NominalSizes[] = {8, 9, 11};

// The integer division truncates, so neighbouring scales share a size (8 × 112 / 100 = 8, 8 × 113
// / 100 = 9) and the set drops the repeats. The steps are small enough that no size from 8 to 33
// is skipped.
std::set<int> NeededSizes() {
  std::set<int> sizes;
  for (int nominal : NominalSizes)
    for (int s = 100; s <= 300; s++) sizes.insert(nominal * s / 100);
  return sizes;
}

// Maps the built pack and sets its font table; unmaps and restores after.
class FontPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(ResPackLoad());
    item = ResPackFind("fonts");
    ASSERT_NE(item, nullptr);
    ASSERT_GE(item->size, static_cast<uint64_t>(FONT_ROW_BYTES));
    ASSERT_LE(item->offset + item->size, ResPackSize());
    table = ResPack(item->offset);
    TextFontTableSet(table, item->size);
  }
  void TearDown() override {
    UISettings.UIScale = UI_SETTINGS_DEFAULTS.UIScale;
    // The text code must let go of the table before the unmapping below, or it would keep a
    // pointer into memory that is gone.
    TextFontTableSet(nullptr, 0);
    ResPackUnload();
  }
  std::vector<FontRow> Rows() const {
    std::vector<FontRow> rows;
    // The bound is the end of row i, so a row cut off by the end of the item is not read even when
    // no zero row comes first.
    for (int i = 0; static_cast<uint64_t>(i + 1) * FONT_ROW_BYTES <= item->size; i++) {
      FontRow row = FontRowRead(table, i);
      if (row.size == 0) break;
      rows.push_back(row);
    }
    return rows;
  }
  // The glyph table of the row of exactly this size, or null.
  const uint8_t *GlyphsOfSize(int size) const {
    // The result points into the mapped table, not into the temporary rows, so it stays valid
    // until TearDown.
    for (const FontRow &row : Rows())
      if (row.size == size) return table + row.glyphTableOffset;
    return nullptr;
  }
  const ResPackItem *item = nullptr;
  const uint8_t *table = nullptr;
};

}  // namespace

TEST_F(FontPackTest, HoldsExactlyTheSizesTheFontClassesNeedInAscendingOrder) {
  std::vector<FontRow> rows = Rows();
  ASSERT_FALSE(rows.empty());
  // The zero row ends the table inside the item.
  ASSERT_LE((rows.size() + 1) * FONT_ROW_BYTES, item->size);
  EXPECT_EQ(FontRowRead(table, static_cast<int>(rows.size())).size, 0);
  std::set<int> needed = NeededSizes();
  // The smallest size is 8 × 100 / 100 and the largest 11 × 300 / 100.
  EXPECT_EQ(*needed.begin(), 8);
  EXPECT_EQ(*needed.rbegin(), 33);
  std::vector<int> sizes;
  for (const FontRow &row : rows) sizes.push_back(row.size);
  // Comparing with the sorted set as a sequence catches missing, extra, repeated and misplaced
  // sizes at once.
  EXPECT_EQ(sizes, std::vector<int>(needed.begin(), needed.end()));
  for (const FontRow &row : rows) {
    // Line and text heights a little above the pixel size.
    EXPECT_GE(row.lineHeight, row.size) << row.size;
    // Evaluated left to right in integers: size 9 allows 27 / 2 + 1 = 14.
    EXPECT_LE(row.lineHeight, row.size * 3 / 2 + 1) << row.size;
    EXPECT_GE(row.textHeight, row.size) << row.size;
    EXPECT_LE(row.textHeight, row.lineHeight + 1) << row.size;
  }
}

TEST_F(FontPackTest, EveryGlyphAndBitmapLiesInsideTheItem) {
  for (const FontRow &row : Rows()) {
    // The sign is checked first because a negative offset cast to uint64_t becomes huge, and the
    // sum below could wrap to a small value.
    ASSERT_GE(row.glyphTableOffset, 0);
    ASSERT_LE(static_cast<uint64_t>(row.glyphTableOffset) + FONT_GLYPH_COUNT * FONT_GLYPH_BYTES, item->size);
    const uint8_t *glyphs = table + row.glyphTableOffset;
    for (int c = FONT_FIRST_CHARACTER; c <= FONT_LAST_CHARACTER; c++) {
      FontGlyph g = FontGlyphRead(glyphs, static_cast<wchar_t>(c));
      ASSERT_GE(g.width, 0);
      ASSERT_GE(g.height, 0);
      ASSERT_GE(g.bitmapOffset, 0);
      // A bitmap takes width × height bytes, one per pixel. The product is formed in 64 bits.
      ASSERT_LE(static_cast<uint64_t>(g.bitmapOffset) + static_cast<uint64_t>(g.width) * g.height, item->size)
          << "size " << row.size << " character " << c;
      EXPECT_GE(g.advance, 0);
    }
  }
}

TEST_F(FontPackTest, FontSelectPicksTheExactNominalSize) {
  for (int scale : {100, 150, 300}) {
    UISettings.UIScale = scale;
    for (int fontClass = 0; fontClass < 3; fontClass++) {
      int size = NominalSizes[fontClass] * scale / 100;
      // −1 is no valid height, so a value that FontSelect leaves unset fails the comparison below.
      int lineHeight = -1, textHeight = -1;
      const uint8_t *glyphs = FontSelect(fontClass, &lineHeight, &textHeight);
      ASSERT_NE(glyphs, nullptr);
      // Compares addresses, not contents: class 2 at 150 % must yield the glyph table of size 1650
      // / 100 = 16 itself.
      EXPECT_EQ(glyphs, GlyphsOfSize(size)) << "class " << fontClass << " at " << scale << " %";
      for (const FontRow &row : Rows())
        if (row.size == size) {
          EXPECT_EQ(lineHeight, row.lineHeight);
          EXPECT_EQ(textHeight, row.textHeight);
        }
    }
  }
}

TEST_F(FontPackTest, CapitalAHasInkAndAPlausibleAdvanceAtEverySize) {
  for (const FontRow &row : Rows()) {
    FontGlyph g = FontGlyphRead(table + row.glyphTableOffset, L'A');
    ASSERT_GT(g.width, 0) << row.size;
    ASSERT_GT(g.height, 0) << row.size;
    int most = 0;
    for (int k = 0; k < g.width * g.height; k++)
      if (table[g.bitmapOffset + k] > most) most = table[g.bitmapOffset + k];
    EXPECT_GT(most, 0) << row.size;
    EXPECT_GE(g.advance, row.size / 3) << row.size;
    EXPECT_LE(g.advance, row.size) << row.size;
    // A capital sits on the baseline, inside the line.
    EXPECT_GE(g.yOffset, 0) << row.size;
    EXPECT_LE(g.yOffset + g.height, row.textHeight) << row.size;
    // The space has an advance and no ink.
    FontGlyph space = FontGlyphRead(table + row.glyphTableOffset, L' ');
    EXPECT_GT(space.advance, 0) << row.size;
    EXPECT_EQ(space.width * space.height, 0) << row.size;
  }
}

TEST_F(FontPackTest, MeasuredWidthGrowsWithTheScale) {
  for (int fontClass = 0; fontClass < 3; fontClass++) {
    UISettings.UIScale = 100;
    int atHundred = DrawMeasureText(L"Solvane", fontClass);
    EXPECT_GT(atHundred, 0);
    int previousPixels = 0;
    for (int scale : {100, 125, 150, 200, 250, 300}) {
      UISettings.UIScale = scale;
      int design = DrawMeasureText(L"Solvane", fontClass);
      // Pixels grow with every step; design units stay near the 100 % width.
      int pixels = design * scale;
      // The product is in hundredths of a pixel, which avoids a division that could hide a small
      // step.
      EXPECT_GT(pixels, previousPixels) << "class " << fontClass << " at " << scale << " %";
      previousPixels = pixels;
      // Together with the next check this keeps the design width between 80 % and 125 % of the
      // width at scale 100, without division: 40 units may become 32 to 50.
      EXPECT_GE(design * 5, atHundred * 4) << scale;
      EXPECT_LE(design * 4, atHundred * 5) << scale;
    }
  }
}

TEST_F(FontPackTest, DrawnTextPutsInkInsideItsBoxOnly) {
  const int boxX = 20, boxY = 10, boxW = 100, boxH = 20;  // design units
  for (int scale : {100, 150, 300})
    for (int fontClass = 0; fontClass < 3; fontClass++)
      for (int align : {TEXT_ALIGN_CENTRE, TEXT_ALIGN_LEFT, TEXT_ALIGN_RIGHT}) {
        UISettings.UIScale = scale;
        // At 300 % the box spans 60 to 360 by 30 to 90, so the surface leaves a margin on every
        // side where stray ink would be counted.
        TestSurface s(400, 120, Background);
        DrawText(&s.surface, L"Solvane", boxX, boxY, boxW, boxH, Ink, align, fontClass, nullptr);
        int left = boxX * scale / 100, top = boxY * scale / 100;
        // Right and bottom are exclusive: at 100 % the box covers columns 20 to 119 and rows 10 to
        // 29.
        int right = left + boxW * scale / 100, bottom = top + boxH * scale / 100;
        int inked = 0, outside = 0;
        for (int y = 0; y < s.surface.height; y++)
          for (int x = 0; x < s.surface.width; x++) {
            if (s.At(x, y) == Background) continue;
            inked++;
            if (x < left || x >= right || y < top || y >= bottom) outside++;
          }
        EXPECT_GT(inked, 20) << "class " << fontClass << " at " << scale << " % align " << align;
        EXPECT_EQ(outside, 0) << "class " << fontClass << " at " << scale << " % align " << align;
      }
}
