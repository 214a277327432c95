// Bitmap font text on a small hand-built font table: size selection, glyph
// pixels, "?" substitution, alignment, wrapping, measuring and clipping.
#include "ui/text.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "tests/drawing/drawing_support.h"
#include "ui/ui_settings.h"

namespace {

const uint32_t Background = 0xff000000;
const uint32_t Ink = 0x00ffffff;  // a palette text colour: alpha 0

struct FixtureGlyph {
  int xOffset, yOffset, advance, width, height;
  std::vector<uint8_t> coverage;  // width × height, rows top to bottom
};

// The glyphs of one glyph set, geometry multiplied by factor (each coverage
// byte becomes a factor × factor block), so that two sets differ visibly.
std::vector<FixtureGlyph> GlyphSetMake(int f) {
  std::vector<FixtureGlyph> set(FONT_GLYPH_COUNT);
  for (int i = 0; i < FONT_GLYPH_COUNT; i++) {
    int c = i + FONT_FIRST_CHARACTER;
    FixtureGlyph g;
    if (c == 'A') {
      g = {1, 2, 5, 3, 2, {0, 64, 128, 192, 255, 1}};
    } else if (c == 'i') {
      g = {1, 0, 3, 1, 4, {255, 255, 255, 255}};
    } else if (c == ' ') {
      // A faint dot, so that drawn and skipped spaces can be told apart.
      g = {0, 3, 2, 1, 1, {40}};
    } else if (c == '?') {
      g = {0, 0, 5, 2, 2, {255, 0, 0, 255}};
    } else if (c == 127) {
      g = {0, 1, 6, 1, 1, {99}};
    } else {
      // Every other character: a 3 × 2 block whose bytes depend on it.
      g = {0, 1, 4, 3, 2, {}};
      for (int k = 0; k < 6; k++) g.coverage.push_back(static_cast<uint8_t>(c * 37 + k * 41 + 1));
    }
    FixtureGlyph scaled{g.xOffset * f, g.yOffset * f, g.advance * f, g.width * f, g.height * f, {}};
    for (int y = 0; y < scaled.height; y++)
      for (int x = 0; x < scaled.width; x++) scaled.coverage.push_back(g.coverage[(y / f) * g.width + x / f]);
    set[i] = scaled;
  }
  return set;
}

struct FixtureRow {
  int size, lineHeight, textHeight;
  int glyphSet;  // index into the table's glyph sets; rows may share one
};

void PutInt32(std::vector<uint8_t> &bytes, size_t at, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int k = 0; k < 4; k++) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// A font table in the pack's layout, one byte into its buffer so that no
// field is 4-aligned: rows and the zero row, then the glyph tables, then the
// coverage bytes.
struct FixtureFont {
  std::vector<uint8_t> buffer;
  const uint8_t *Table() const { return buffer.data() + 1; }
  uint64_t Size() const { return buffer.size() - 1; }
  FixtureFont(const std::vector<FixtureRow> &rows, const std::vector<std::vector<FixtureGlyph>> &sets) {
    std::vector<uint8_t> t((rows.size() + 1) * FONT_ROW_BYTES, 0);
    std::vector<size_t> setOffsets;
    for (size_t s = 0; s < sets.size(); s++) {
      setOffsets.push_back(t.size());
      t.resize(t.size() + FONT_GLYPH_COUNT * FONT_GLYPH_BYTES, 0);
    }
    for (size_t s = 0; s < sets.size(); s++)
      for (int i = 0; i < FONT_GLYPH_COUNT; i++) {
        const FixtureGlyph &g = sets[s][i];
        size_t at = setOffsets[s] + i * FONT_GLYPH_BYTES;
        size_t bitmap = t.size();
        t.insert(t.end(), g.coverage.begin(), g.coverage.end());
        PutInt32(t, at, g.xOffset);
        PutInt32(t, at + 4, g.yOffset);
        PutInt32(t, at + 8, g.advance);
        PutInt32(t, at + 12, g.width);
        PutInt32(t, at + 16, g.height);
        PutInt32(t, at + 20, static_cast<int32_t>(bitmap));
      }
    for (size_t r = 0; r < rows.size(); r++) {
      PutInt32(t, r * FONT_ROW_BYTES, rows[r].size);
      PutInt32(t, r * FONT_ROW_BYTES + 4, rows[r].lineHeight);
      PutInt32(t, r * FONT_ROW_BYTES + 8, static_cast<int32_t>(setOffsets[rows[r].glyphSet]));
      PutInt32(t, r * FONT_ROW_BYTES + 12, rows[r].textHeight);
    }
    buffer.push_back(0xee);
    buffer.insert(buffer.end(), t.begin(), t.end());
  }
};

// Sizes 8, 9, 11 use the plain glyphs, 16 and 22 the doubled ones.
const FixtureFont &StandardFont() {
  static const FixtureFont font({{8, 10, 7, 0}, {9, 11, 8, 0}, {11, 13, 9, 0}, {16, 20, 14, 1}, {22, 27, 19, 1}},
                                {GlyphSetMake(1), GlyphSetMake(2)});
  return font;
}

// Sets the scale and the standard font table, and restores both.
struct TextGuard {
  explicit TextGuard(int percent) : TextGuard(percent, StandardFont().Table(), StandardFont().Size()) {}
  TextGuard(int percent, const uint8_t *table, uint64_t size) {
    UISettings.UIScale = percent;
    TextFontTableSet(table, size);
  }
  ~TextGuard() {
    UISettings.UIScale = UI_SETTINGS_DEFAULTS.UIScale;
    TextFontTableSet(nullptr, 0);
  }
};

// The glyph table of row `index` of the standard font.
const uint8_t *RowGlyphs(int index) {
  const uint8_t *table = StandardFont().Table();
  return table + FontRowRead(table, index).glyphTableOffset;
}

uint32_t Mix(uint32_t colour, uint32_t pixel, uint32_t k) {
  uint32_t out = 0xff000000;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t c = colour >> shift & 0xff, d = pixel >> shift & 0xff;
    out |= ((k * c + (255 - k) * d) >> 8) << shift;
  }
  return out;
}

// The pixel after blending the colour's red, green and blue with alpha k.
uint32_t Expected(uint32_t colour, uint32_t background, uint32_t k) {
  if (k == 255) return (colour & 0xffffff) | 0xff000000;
  if (k == 0) return background;
  return Mix(colour, background, k);
}

std::string Narrow(const wchar_t *text) {
  std::string out;
  for (const wchar_t *c = text; *c; c++) out += *c >= 32 && *c < 127 ? static_cast<char>(*c) : '#';
  return out;
}

int ChangedPixels(const TestSurface &s, uint32_t background) {
  int count = 0;
  for (uint32_t p : s.pixels) count += p != background;
  return count;
}

// A reference drawing: each line's characters one glyph after another with
// DrawGlyph, line v's top at top + v × lineHeight.
void DrawLinesWithGlyphs(TestSurface &s, const uint8_t *glyphs, const std::vector<std::wstring> &lines, int x, int top,
                         int lineHeight, const TextClip *clip = nullptr) {
  for (size_t v = 0; v < lines.size(); v++) {
    int pen = x;
    for (wchar_t c : lines[v])
      pen += DrawGlyph(&s.surface, StandardFont().Table(), glyphs, pen, top + static_cast<int>(v) * lineHeight, c, Ink,
                       clip);
  }
}

// ---- Font table and size selection ----

TEST(FontTable, RowsAndGlyphsReadUnalignedLittleEndian) {
  const uint8_t *table = StandardFont().Table();
  ASSERT_NE(reinterpret_cast<uintptr_t>(table) % 4, 0u);
  FontRow row = FontRowRead(table, 3);
  EXPECT_EQ(row.size, 16);
  EXPECT_EQ(row.lineHeight, 20);
  EXPECT_EQ(row.textHeight, 14);
  EXPECT_EQ(FontRowRead(table, 5).size, 0);
  FontGlyph a = FontGlyphRead(RowGlyphs(0), L'A');
  EXPECT_EQ(a.xOffset, 1);
  EXPECT_EQ(a.yOffset, 2);
  EXPECT_EQ(a.advance, 5);
  EXPECT_EQ(a.width, 3);
  EXPECT_EQ(a.height, 2);
  EXPECT_EQ(table[a.bitmapOffset + 4], 255);
  EXPECT_EQ(FontGlyphRead(RowGlyphs(3), L'A').advance, 10);
}

TEST(FontSelect, PicksFirstRowAtLeastTheTargetElseTheLargest) {
  struct Case {
    int fontClass, scale, lineHeight, textHeight, row;
  } cases[] = {
      {0, 100, 10, 7, 0},   // 8: exact
      {1, 100, 11, 8, 1},   // 9: exact
      {2, 100, 13, 9, 2},   // 11: exact
      {5, 100, 13, 9, 2},   // any other class is 11
      {-1, 100, 13, 9, 2},  //
      {1, 150, 20, 14, 3},  // 13: the first row of 13 or more is 16
      {0, 110, 10, 7, 0},   // 8 × 110 / 100 = 8
      {0, 50, 10, 7, 0},    // 4: the smallest row is big enough
      {0, 200, 20, 14, 3},  // 16: exact
      {2, 200, 27, 19, 4},  // 22: exact
      {2, 300, 27, 19, 4},  // 33: every row is smaller, the largest is used
      {1, 300, 27, 19, 4},  // 27
      {0, 125, 13, 9, 2},   // 10: size 11
  };
  for (const Case &c : cases) {
    TextGuard guard(c.scale);
    int lineHeight = -1, textHeight = -1;
    const uint8_t *glyphs = FontSelect(c.fontClass, &lineHeight, &textHeight);
    EXPECT_EQ(glyphs, RowGlyphs(c.row)) << c.fontClass << " at " << c.scale;
    EXPECT_EQ(lineHeight, c.lineHeight) << c.fontClass << " at " << c.scale;
    EXPECT_EQ(textHeight, c.textHeight) << c.fontClass << " at " << c.scale;
    lineHeight = -1;
    EXPECT_EQ(FontSelect(c.fontClass, &lineHeight, nullptr), RowGlyphs(c.row));
    EXPECT_EQ(lineHeight, c.lineHeight);
  }
}

TEST(FontSelect, NoTableOrNoRowsGivesNull) {
  int lineHeight = -1, textHeight = -1;
  TextFontTableSet(nullptr, 0);
  EXPECT_EQ(FontSelect(0, &lineHeight, &textHeight), nullptr);
  EXPECT_EQ(lineHeight, 0);
  EXPECT_EQ(textHeight, 0);
  const uint8_t empty[FONT_ROW_BYTES] = {};
  TextGuard guard(100, empty, sizeof(empty));
  EXPECT_EQ(FontSelect(0, &lineHeight, nullptr), nullptr);
  TestSurface s(8, 8, Background);
  DrawText(&s.surface, L"A", 0, 0, 8, 8, Ink, TEXT_ALIGN_LEFT, 0, nullptr);
  EXPECT_EQ(ChangedPixels(s, Background), 0);
  EXPECT_EQ(DrawMeasureText(L"A", 0), 0);
  EXPECT_EQ(DrawMeasureWrappedText(L"A", 10, 0), 0);
}

// ---- DrawGlyph ----

TEST(DrawGlyph, BlendsCoverageAsAlphaAtPenPlusOffsets) {
  TextGuard guard(100);
  TestSurface s(12, 10, Background);
  int advance = DrawGlyph(&s.surface, StandardFont().Table(), RowGlyphs(0), 5, 3, L'A', Ink, nullptr);
  EXPECT_EQ(advance, 5);
  // 'A': bitmap at (5 + 1, 3 + 2), 3 × 2, bytes 0 64 128 / 192 255 1.
  EXPECT_EQ(s.At(6, 5), Background);   // coverage 0 leaves the pixel
  EXPECT_EQ(s.At(7, 5), 0xff3f3f3fu);  // 64 × 255 >> 8 = 63
  EXPECT_EQ(s.At(8, 5), 0xff7f7f7fu);
  EXPECT_EQ(s.At(6, 6), 0xffbfbfbfu);
  EXPECT_EQ(s.At(7, 6), 0xffffffffu);          // 255 stores the colour, opaque
  EXPECT_EQ(s.At(8, 6), 0xff000000u);          // 1 × 255 >> 8 = 0
  EXPECT_EQ(ChangedPixels(s, Background), 4);  // coverage 1 gives the background's own value
}

TEST(DrawGlyph, MixesWithTheBackgroundAndDropsTheColourAlpha) {
  TextGuard guard(100);
  const uint32_t back = 0xff204060;
  for (uint32_t colour : {0x0080c0f0u, 0x7f80c0f0u, 0xff80c0f0u}) {
    TestSurface s(12, 10, back);
    DrawGlyph(&s.surface, StandardFont().Table(), RowGlyphs(0), 0, 0, L'A', colour, nullptr);
    const uint8_t k[6] = {0, 64, 128, 192, 255, 1};
    for (int i = 0; i < 6; i++)
      EXPECT_EQ(s.At(1 + i % 3, 2 + i / 3), Expected(colour, back, k[i])) << std::hex << colour << " byte " << i;
  }
  // Fixed values: 128 of 0x80c0f0 over 0x204060.
  TestSurface s(12, 10, back);
  DrawGlyph(&s.surface, StandardFont().Table(), RowGlyphs(0), 0, 0, L'A', 0x00f0c080u, nullptr);
  // red (128 × 0x80 + 127 × 0x60) >> 8 = 111, green (128 × 0xc0 + 127 × 0x40) >> 8 = 127,
  // blue (128 × 0xf0 + 127 × 0x20) >> 8 = 135.
  EXPECT_EQ(s.At(3, 2), 0xff877f6fu);
}

TEST(DrawGlyph, OutsideCharactersDrawAsQuestionMark) {
  TextGuard guard(100);
  TestSurface reference(10, 6, Background);
  int questionAdvance = DrawGlyph(&reference.surface, StandardFont().Table(), RowGlyphs(0), 2, 1, L'?', Ink, nullptr);
  EXPECT_EQ(questionAdvance, 5);
  EXPECT_EQ(reference.At(2, 1), 0xffffffffu);
  EXPECT_EQ(reference.At(3, 2), 0xffffffffu);
  EXPECT_EQ(ChangedPixels(reference, Background), 2);
  for (wchar_t c : {static_cast<wchar_t>(0), static_cast<wchar_t>(9), static_cast<wchar_t>(31),
                    static_cast<wchar_t>(128), static_cast<wchar_t>(0xe9), static_cast<wchar_t>(0x263a),
                    static_cast<wchar_t>(0x10ffff), static_cast<wchar_t>(-1), static_cast<wchar_t>(-100)}) {
    TestSurface s(10, 6, Background);
    EXPECT_EQ(DrawGlyph(&s.surface, StandardFont().Table(), RowGlyphs(0), 2, 1, c, Ink, nullptr), 5);
    EXPECT_EQ(s.pixels, reference.pixels) << static_cast<int>(c);
  }
}

TEST(DrawGlyph, CharacterDeleteHasItsOwnGlyph) {
  TextGuard guard(100);
  TestSurface s(10, 6, Background);
  EXPECT_EQ(DrawGlyph(&s.surface, StandardFont().Table(), RowGlyphs(0), 2, 1, static_cast<wchar_t>(127), Ink, nullptr),
            6);
  EXPECT_EQ(s.At(2, 2), Expected(Ink, Background, 99));
  EXPECT_EQ(ChangedPixels(s, Background), 1);
}

TEST(DrawGlyph, ClipsToTheElementRectangleAndStillAdvances) {
  struct Case {
    int scale;
    TextClip clip;
    int left, right, top, bottom;  // the visible part in pixels
  } cases[] = {
      // 'i' at pen (4, 2): bitmap column 5, rows 2..5.
      {100, {0, 0, 20, 20}, 5, 6, 2, 6},
      {100, {0, 3, 20, 2}, 5, 6, 3, 5},    // half of it inside
      {100, {6, 0, 20, 20}, 0, 0, 0, 0},   // left of the clip
      {100, {0, 0, 5, 20}, 0, 0, 0, 0},    // right edge exclusive
      {100, {-5, -5, 11, 9}, 5, 6, 2, 4},  // clip reaching off the surface
      {200, {2, 1, 1, 1}, 5, 6, 2, 4},     // pixels 4..6 × 2..4
      // At 150 % the right edge is ex × s / 100 + ew × s / 100 = 4 + 1 = 5,
      // not (ex + ew) × s / 100 = 6: the glyph's column 5 is outside.
      {150, {3, 1, 1, 4}, 0, 0, 0, 0},
      {150, {2, 1, 3, 3}, 5, 6, 2, 5},  // columns 3..6, rows 1..4
  };
  for (const Case &c : cases) {
    TextGuard guard(c.scale);
    TestSurface s(12, 8, Background);
    EXPECT_EQ(DrawGlyph(&s.surface, StandardFont().Table(), RowGlyphs(0), 4, 2, L'i', Ink, &c.clip), 3);
    int expected = (c.right - c.left) * (c.bottom - c.top);
    EXPECT_EQ(ChangedPixels(s, Background), expected) << c.clip.x << "," << c.clip.y << " at " << c.scale;
    for (int y = c.top; y < c.bottom; y++)
      for (int x = c.left; x < c.right; x++) EXPECT_EQ(s.At(x, y), 0xffffffffu);
  }
}

TEST(DrawGlyph, PartlyOffTheSurfaceDrawsOnlyTheInside) {
  TextGuard guard(100);
  struct Case {
    int x, y, changed;
  } cases[] = {{-1, -1, 1}, {-3, 0, 0}, {10, 6, 2},       {10, 7, 1},         {11, 0, 1},
               {12, 0, 0},  {0, 8, 0},  {-1000000, 5, 0}, {2000000000, 0, 0}, {0, -2000000000, 0}};
  for (const Case &c : cases) {
    TestSurface s(12, 8, Background);
    EXPECT_EQ(DrawGlyph(&s.surface, StandardFont().Table(), RowGlyphs(0), c.x, c.y, L'?', Ink, nullptr), 5);
    EXPECT_EQ(ChangedPixels(s, Background), c.changed) << c.x << "," << c.y;
  }
}

// ---- Single-line drawing ----

TEST(DrawText, SingleLinePenStartsByAlignment) {
  // "iAi": advances 3 + 5 + 3 = 11, an odd width; the line top is
  // T = Y + h × s / 200 − textHeight / 2.
  struct Case {
    int scale, align, x, y, w, h, fontClass;
    int pen, top;  // pixels
  } cases[] = {
      {100, TEXT_ALIGN_LEFT, 3, 2, 30, 10, 0, 3, 2 + 5 - 3},
      {100, TEXT_ALIGN_CENTRE, 3, 2, 30, 10, 0, 3 + 15 - 5, 4},  // 11 / 2 truncated
      {100, TEXT_ALIGN_RIGHT, 3, 2, 30, 10, 0, 3 + 30 - 11, 4},
      {100, 7, 3, 2, 30, 10, 0, 3, 4},  // other codes draw like left
      {100, -1, 3, 2, 30, 10, 0, 3, 4},
      {100, TEXT_ALIGN_CENTRE, 0, 0, 21, 9, 0, 10 - 5, 4 - 3},  // 21 / 2 and 9 / 2 truncated
      {100, TEXT_ALIGN_LEFT, 0, 0, 30, 10, 1, 0, 5 - 4},        // size 9: text height 8
      // 150 %: X = 3, Y = 3, class 0 wants 12, gets size 16 (doubled glyphs,
      // sum 22, text height 14): T = 3 + 7 − 7.
      {150, TEXT_ALIGN_LEFT, 2, 2, 21, 10, 0, 3, 3},
      {150, TEXT_ALIGN_CENTRE, 2, 2, 21, 10, 0, 3 + 15 - 11, 3},  // 21 × 150 / 200 = 15
      {150, TEXT_ALIGN_RIGHT, 2, 2, 21, 10, 0, 3 + 31 - 22, 3},   // 21 × 150 / 100 = 31
  };
  for (const Case &c : cases) {
    TextGuard guard(c.scale);
    TestSurface s(48, 24, Background);
    DrawText(&s.surface, L"iAi", c.x, c.y, c.w, c.h, Ink, c.align, c.fontClass, nullptr);
    int lineHeight, textHeight;
    const uint8_t *glyphs = FontSelect(c.fontClass, &lineHeight, &textHeight);
    TestSurface reference(48, 24, Background);
    DrawLinesWithGlyphs(reference, glyphs, {L"iAi"}, c.pen, c.top, lineHeight);
    EXPECT_GT(ChangedPixels(reference, Background), 0);
    EXPECT_EQ(s.pixels, reference.pixels) << "align " << c.align << " at " << c.scale;
  }
  // The first column of 'i' (x offset 1) marks the pen of the centred case.
  TextGuard guard(100);
  TestSurface s(48, 24, Background);
  DrawText(&s.surface, L"iAi", 3, 2, 30, 10, Ink, TEXT_ALIGN_CENTRE, 0, nullptr);
  EXPECT_EQ(s.At(14, 4), 0xffffffffu);
  EXPECT_EQ(s.At(13, 4), Background);
}

TEST(DrawText, ExactPixelsOfALeftLine) {
  TextGuard guard(100);
  TestSurface s(16, 8, Background);
  // Pen 1, top 0 + 3 − 3 = 0: 'i' fills column 2 rows 0..3; '?' at pen 4.
  DrawText(&s.surface, L"i?", 1, 0, 16, 6, Ink, TEXT_ALIGN_LEFT, 0, nullptr);
  for (int y = 0; y < 4; y++) EXPECT_EQ(s.At(2, y), 0xffffffffu) << y;
  EXPECT_EQ(s.At(4, 0), 0xffffffffu);
  EXPECT_EQ(s.At(5, 1), 0xffffffffu);
  EXPECT_EQ(ChangedPixels(s, Background), 6);
}

TEST(DrawText, NoTruncationAndNullTextDrawsNothing) {
  TextGuard guard(100);
  TestSurface s(40, 8, Background);
  DrawText(&s.surface, nullptr, 0, 0, 40, 8, Ink, TEXT_ALIGN_LEFT, 0, nullptr);
  DrawText(&s.surface, L"", 0, 0, 40, 8, Ink, TEXT_ALIGN_WRAP, 0, nullptr);
  EXPECT_EQ(ChangedPixels(s, Background), 0);
  // A box 4 wide: the text runs past it.
  DrawText(&s.surface, L"???", 0, 0, 4, 6, Ink, TEXT_ALIGN_LEFT, 0, nullptr);
  EXPECT_EQ(s.At(10, 3 - 3), 0xffffffffu);
  EXPECT_EQ(ChangedPixels(s, Background), 6);
}

TEST(DrawText, OutsideCharactersDrawAndMeasureAsQuestionMark) {
  TextGuard guard(100);
  TestSurface a(40, 8, Background), b(40, 8, Background);
  const wchar_t odd[] = {L'A', static_cast<wchar_t>(0xe9), L'i', static_cast<wchar_t>(7), static_cast<wchar_t>(0x4e2d),
                         0};
  DrawText(&a.surface, odd, 0, 0, 40, 8, Ink, TEXT_ALIGN_CENTRE, 0, nullptr);
  DrawText(&b.surface, L"A?i??", 0, 0, 40, 8, Ink, TEXT_ALIGN_CENTRE, 0, nullptr);
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_EQ(DrawMeasureText(odd, 0), DrawMeasureText(L"A?i??", 0));
  EXPECT_EQ(DrawMeasureText(odd, 0), 5 + 5 + 3 + 5 + 5);
}

TEST(DrawText, ClipAppliesToEveryGlyph) {
  TextGuard guard(100);
  TextClip clip{4, 0, 5, 20};
  TestSurface s(40, 8, Background), reference(40, 8, Background);
  DrawText(&s.surface, L"?i?", 0, 0, 40, 6, Ink, TEXT_ALIGN_LEFT, 0, &clip);
  DrawLinesWithGlyphs(reference, RowGlyphs(0), {L"?i?"}, 0, 0, 10, &clip);
  EXPECT_EQ(s.pixels, reference.pixels);
  // '?' at 0 is outside; 'i' column 6 rows 0..3; '?' at 8: (8, 0) only.
  EXPECT_EQ(s.At(6, 0), 0xffffffffu);
  EXPECT_EQ(s.At(8, 0), 0xffffffffu);
  EXPECT_EQ(s.At(9, 1), Background);
  EXPECT_EQ(ChangedPixels(s, Background), 5);
}

// ---- Measuring ----

TEST(DrawMeasureText, SumOfAdvancesInDesignUnits) {
  struct Case {
    const wchar_t *text;
    int scale, fontClass, width;
  } cases[] = {
      {L"", 100, 0, 0},
      {nullptr, 100, 0, 0},
      {L"A", 100, 0, 5},
      {L"iA ?", 100, 0, 3 + 5 + 2 + 5},
      {L"Ab", 100, 2, 9},
      {L"Ab", 150, 0, 18 * 100 / 150},  // size 16, doubled: 18 pixels → 12
      {L"iii", 150, 0, 18 * 100 / 150},
      {L"A", 300, 2, 10 * 100 / 300},    // largest size: 10 pixels → 3
      {L"AAA", 125, 0, 15 * 100 / 125},  // size 11 (plain glyphs): 15 → 12
  };
  for (const Case &c : cases) {
    TextGuard guard(c.scale);
    EXPECT_EQ(DrawMeasureText(c.text, c.fontClass), c.width) << c.scale;
  }
}

// ---- Wrapping: drawing and measuring lay out the same lines ----

struct WrapCase {
  const wchar_t *text;
  int width;  // design units
  std::vector<std::wstring> lines;
};

// Advances: letters 4, 'i' 3, 'A' 5, space 2, '?' 5.
const WrapCase wrapCases[] = {
    // Two three-letter words, box just wider than one word (12): the break
    // space is not drawn.
    {L"abc def", 13, {L"abc", L"def"}},
    {L"abc def", 12, {L"abc", L"def"}},
    {L"abc def", 11, {L"ab", L"c", L"de", L"f"}},  // a word alone overflows: cut at the width
    {L"abc def", 26, {L"abc def"}},                // 12 + 2 + 12 = 26 fits
    {L"abc def", 25, {L"abc", L"def"}},
    {L"abc def", 14, {L"abc", L"def"}},    // "abc " is 14: the next letter overflows
    {L"ab cd ef", 18, {L"ab cd", L"ef"}},  // other spaces are drawn
    {L"ab cd ef", 17, {L"ab", L"cd", L"ef"}},
    {L"abcdefgh", 12, {L"abc", L"def", L"gh"}},  // a word wider than the line
    {L"abcdefgh", 13, {L"abc", L"def", L"gh"}},
    {L"ab abcdefgh", 12, {L"ab", L"abc", L"def", L"gh"}},
    {L"abcdefgh ab", 12, {L"abc", L"def", L"gh", L"ab"}},
    {L"abcdef gh", 12, {L"abc", L"def", L"gh"}},    // the cut lands on the space's line
    {L"abcde", 0, {L"a", L"b", L"c", L"d", L"e"}},  // narrower than one glyph: one per line
    {L"abcde", -5, {L"a", L"b", L"c", L"d", L"e"}},
    {L"a b", 0, {L"a", L"b"}},
    {L" a", 0, {L"", L"a"}},
    {L"ab  cd", 10, {L"ab ", L"cd"}},  // the second space breaks; the first stays
    {L"ab ", 8, {L"ab", L""}},         // a trailing break space leaves an empty line
    {L"", 10, {L""}},
    {L"abc\x00e9xyz", 17, {L"abc\x00e9", L"xyz"}},  // the '?' drawn for it is 5 wide
    {L"abc\x00e9xyz", 16, {L"abc", L"\x00e9xy", L"z"}},
};

TEST(DrawTextWrapped, LinesMatchTheReferenceLayout) {
  for (const WrapCase &c : wrapCases) {
    TextGuard guard(100);
    TestSurface s(40, 80, Background), reference(40, 80, Background);
    DrawText(&s.surface, c.text, 2, 3, c.width, 5, Ink, TEXT_ALIGN_WRAP, 0, nullptr);
    DrawLinesWithGlyphs(reference, RowGlyphs(0), c.lines, 2, 3, 10);
    EXPECT_EQ(s.pixels, reference.pixels) << "\"" << Narrow(c.text) << "\" width " << c.width;
    EXPECT_EQ(DrawMeasureWrappedText(c.text, c.width, 0), static_cast<int>(c.lines.size()) * 10)
        << "\"" << Narrow(c.text) << "\" width " << c.width;
  }
}

TEST(DrawTextWrapped, TwoWordsExactPixels) {
  TextGuard guard(100);
  TestSurface s(20, 30, Background);
  // "ii ii" in 7 units: "ii" is 6, "ii " 8: line 0 "ii", line 1 "ii" at top 10.
  DrawText(&s.surface, L"ii ii", 0, 0, 7, 5, Ink, TEXT_ALIGN_WRAP, 0, nullptr);
  for (int y = 0; y < 4; y++) {
    EXPECT_EQ(s.At(1, y), 0xffffffffu);
    EXPECT_EQ(s.At(4, y), 0xffffffffu);
    EXPECT_EQ(s.At(1, 10 + y), 0xffffffffu);
    EXPECT_EQ(s.At(4, 10 + y), 0xffffffffu);
  }
  // The break space (a faint dot at (6, 3)) is not drawn.
  EXPECT_EQ(s.At(6, 3), Background);
  EXPECT_EQ(ChangedPixels(s, Background), 16);
  EXPECT_EQ(DrawMeasureWrappedText(L"ii ii", 7, 0), 20);
}

TEST(DrawTextWrapped, ScaledLinesAndMeasure) {
  // 200 %: size 16 (doubled glyphs, line height 20); width 13 → 26 pixels,
  // "abc" is 24 pixels.
  TextGuard guard(200);
  TestSurface s(80, 80, Background), reference(80, 80, Background);
  DrawText(&s.surface, L"abc def gh", 1, 2, 13, 5, Ink, TEXT_ALIGN_WRAP, 0, nullptr);
  DrawLinesWithGlyphs(reference, RowGlyphs(3), {L"abc", L"def", L"gh"}, 2, 4, 20);
  EXPECT_EQ(s.pixels, reference.pixels);
  EXPECT_EQ(DrawMeasureWrappedText(L"abc def gh", 13, 0), 3 * 20 * 100 / 200);
  // 150 %: size 16; 3 lines × 20 pixels → 40 units.
  TextGuard again(150);
  EXPECT_EQ(DrawMeasureWrappedText(L"abc def gh", 17, 0), 40);  // 17 → 25 pixels
  EXPECT_EQ(DrawMeasureWrappedText(L"", 17, 0), 20 * 100 / 150);
  EXPECT_EQ(DrawMeasureWrappedText(nullptr, 17, 0), 20 * 100 / 150);
}

TEST(DrawMeasureWrappedText, EmptyTextIsOneLine) {
  struct Case {
    int scale, fontClass, height;
  } cases[] = {{100, 0, 10}, {100, 1, 11}, {100, 2, 13}, {200, 2, 27 * 100 / 200}, {300, 0, 27 * 100 / 300}};
  for (const Case &c : cases) {
    TextGuard guard(c.scale);
    EXPECT_EQ(DrawMeasureWrappedText(L"", 50, c.fontClass), c.height) << c.scale << " " << c.fontClass;
  }
}

TEST(TextWrapLine, LongTextTerminatesWithoutDroppingCharacters) {
  TextGuard guard(100);
  std::wstring text;
  for (int i = 0; i < 2000; i++) text += (i % 7 == 6) ? L' ' : static_cast<wchar_t>(L'a' + i % 26);
  for (int width : {-1, 0, 3, 4, 9, 30, 1000}) {
    int start = 0, end, next, lines = 1, kept = 0, skipped = 0;
    for (;;) {
      bool more = TextWrapLine(RowGlyphs(0), text.c_str(), start, width, &end, &next);
      ASSERT_GE(end, start);
      kept += end - start;
      skipped += next - end;
      if (!more) break;
      ASSERT_GT(next, start);
      start = next;
      lines++;
    }
    EXPECT_EQ(kept + skipped, static_cast<int>(text.size())) << width;
    EXPECT_EQ(DrawMeasureWrappedText(text.c_str(), width, 0), lines * 10) << width;
  }
}

}  // namespace

namespace {

// A copy of the standard table in an allocation of exactly its size, so that
// a read past its end is caught by the address sanitiser.
struct TableCopy {
  std::vector<uint8_t> bytes;
  TableCopy() : bytes(StandardFont().Table(), StandardFont().Table() + StandardFont().Size()) {}
  uint64_t GlyphAt(int row, wchar_t c) const {
    return static_cast<uint64_t>(FontRowRead(bytes.data(), row).glyphTableOffset) + (c - FONT_FIRST_CHARACTER) * FONT_GLYPH_BYTES;
  }
  void Put(uint64_t at, int32_t value) { PutInt32(bytes, at, value); }
};

}  // namespace

TEST(FontTable, DamagedTablesAreRefusedAndDrawNothing) {
  struct Case {
    const char *name;
    void (*damage)(TableCopy *copy, uint64_t *size);
  } cases[] = {
      {"row's glyph table past the end",
       [](TableCopy *t, uint64_t *size) { t->Put(2 * FONT_ROW_BYTES + 8, static_cast<int32_t>(*size - 100)); }},
      {"negative glyph table offset", [](TableCopy *t, uint64_t *) { t->Put(8, -16); }},
      {"glyph bitmap past the end",
       [](TableCopy *t, uint64_t *size) { t->Put(t->GlyphAt(0, L'A') + 20, static_cast<int32_t>(*size - 2)); }},
      {"negative glyph width", [](TableCopy *t, uint64_t *) { t->Put(t->GlyphAt(3, L'x') + 12, -3); }},
      {"width times height past the end",
       [](TableCopy *t, uint64_t *) {
         t->Put(t->GlyphAt(0, L'i') + 12, FONT_METRIC_LIMIT);
         t->Put(t->GlyphAt(0, L'i') + 16, FONT_METRIC_LIMIT);
       }},
      {"advance that would overflow a sum", [](TableCopy *t, uint64_t *) { t->Put(t->GlyphAt(1, L'b') + 8, INT32_MAX); }},
      {"line height that would overflow", [](TableCopy *t, uint64_t *) { t->Put(4, INT32_MIN); }},
      {"no zero row before the end", [](TableCopy *, uint64_t *size) { *size = 5 * FONT_ROW_BYTES; }},
      {"shorter than one row", [](TableCopy *, uint64_t *size) { *size = FONT_ROW_BYTES - 1; }},
  };
  {
    TableCopy intact;
    EXPECT_TRUE(FontTableIsValid(intact.bytes.data(), intact.bytes.size()));
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TableCopy copy;
    uint64_t size = copy.bytes.size();
    c.damage(&copy, &size);
    // The allocation ends where the table is said to end.
    std::vector<uint8_t> exact(copy.bytes.begin(), copy.bytes.begin() + static_cast<ptrdiff_t>(size));
    EXPECT_FALSE(FontTableIsValid(exact.data(), exact.size()));
    TextGuard guard(300, exact.data(), exact.size());
    EXPECT_EQ(TextFontTable(), nullptr);
    TestSurface s(64, 32, Background);
    DrawText(&s.surface, L"Ai bx?", 0, 0, 20, 10, Ink, TEXT_ALIGN_LEFT, 0, nullptr);
    DrawText(&s.surface, L"Ai bx? Ai bx?", 0, 0, 20, 10, Ink, TEXT_ALIGN_WRAP, 2, nullptr);
    EXPECT_EQ(ChangedPixels(s, Background), 0);
    EXPECT_EQ(DrawMeasureText(L"Ai bx?", 1), 0);
    EXPECT_EQ(DrawMeasureWrappedText(L"Ai bx?", 10, 2), 0);
  }
}
