// Bitmap font text: reads the font table, selects a size, measures and lays
// out single-line and wrapped texts and blends glyph coverage into the surface.
#include "ui/text.h"

#include "ui/colour.h"
#include "ui/design_units.h"
#include "ui/ui_settings.h"

namespace {

// Draws and measures bitmap text from one packed font table that the whole process shares through
// fontTableBase. TextFontTableSet checks the table once, and the later reads skip bounds checks
// because of that, so the bytes must stay alive and unchanged while they are set. FontSelect turns
// a font class and the UI scale into a glyph table, which measuring, wrapping and drawing then
// index by character. Layout runs in whole pixels: design units are converted on the way in, and
// measured sizes are converted back on the way out.
const uint8_t *fontTableBase = nullptr;

// A 32-bit little-endian int at any alignment.
int32_t ReadInt32(const uint8_t *p) {
  // Each byte is widened to unsigned before its shift; promoted to plain int, a top byte of 128 or
  // more would be shifted into the sign bit.
  uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(v);
}

// Index 0..95 of c's glyph; "?" for everything outside 32..127 (the
// unsigned compare also catches negative wide characters).
int GlyphIndex(wchar_t c) {
  // A character below 32 wraps round to a huge value, so one compare rejects both ends: a tab (9)
  // gives 4294967273 and becomes "?", index 63 - 32 = 31. A newline is substituted the same way
  // and does not break a line.
  uint32_t index = static_cast<uint32_t>(c) - FONT_FIRST_CHARACTER;
  if (index >= FONT_GLYPH_COUNT) index = FONT_SUBSTITUTE - FONT_FIRST_CHARACTER;
  return static_cast<int>(index);
}

bool MetricInRange(int32_t v) { return v >= -FONT_METRIC_LIMIT && v <= FONT_METRIC_LIMIT; }

int GlyphAdvance(const uint8_t *glyphTable, wchar_t c) {
  // Reads just the advance, at byte 8 of the record; this offset has to agree with the field order
  // in FontGlyphRead.
  return ReadInt32(glyphTable + GlyphIndex(c) * FONT_GLYPH_BYTES + 8);
}

// design × s / 200, the half sizes of the box, in the conversions' wrapping
// 32-bit arithmetic.
int HalfToPixels(int design, int s) {
  // The product goes back to int before the division so that a negative size divides as a signed
  // number: 25 at 150 % gives 3750 / 200 = 18, and -10 at 100 % gives -5.
  return static_cast<int>(static_cast<uint32_t>(design) * static_cast<uint32_t>(s)) / 200;
}

// pixels × 100 / s.
int PixelsToDesign(int pixels, int s) { return static_cast<int>(static_cast<uint32_t>(pixels) * 100u) / s; }

int TextAdvance(const uint8_t *glyphTable, const wchar_t *text) {
  int sum = 0;
  for (const wchar_t *c = text; *c; c++) sum += GlyphAdvance(glyphTable, *c);
  return sum;
}

// Draws text[start, end) with the pen starting at (x, top).
void DrawRun(DrawSurface *surface, const uint8_t *glyphTable, const wchar_t *text, int start, int end, int x, int top,
             uint32_t colour, const TextClip *clip) {
  // DrawGlyph returns the advance of clipped glyphs too, so a run that starts outside the clip
  // still puts its visible glyphs in the right place.
  for (int i = start; i < end; i++) x += DrawGlyph(surface, fontTableBase, glyphTable, x, top, text[i], colour, clip);
}

}  // namespace

bool FontTableIsValid(const uint8_t *fontTable, uint64_t size) {
  if (!fontTable) return false;
  constexpr uint64_t GlyphTableBytes = static_cast<uint64_t>(FONT_GLYPH_COUNT) * FONT_GLYPH_BYTES;
  for (uint64_t at = 0;; at += FONT_ROW_BYTES) {
    // Tested before the row is read, so a partial row at the end is never touched.
    if (at + FONT_ROW_BYTES > size) return false;  // no zero row before the end
    FontRow row = FontRowRead(fontTable + at, 0);
    if (row.size == 0) return true;
    // The sign test must come before the cast: an offset of -1 cast to 64 bits plus the 2304 table
    // bytes wraps to 2303 and would pass the size test.
    if (!MetricInRange(row.size) || !MetricInRange(row.lineHeight) || !MetricInRange(row.textHeight) || row.glyphTableOffset < 0 ||
        static_cast<uint64_t>(row.glyphTableOffset) + GlyphTableBytes > size)
      return false;
    const uint8_t *glyphs = fontTable + row.glyphTableOffset;
    for (int c = FONT_FIRST_CHARACTER; c <= FONT_LAST_CHARACTER; c++) {
      FontGlyph g = FontGlyphRead(glyphs, static_cast<wchar_t>(c));
      // With width and height limited to 65536 their product is at most 2^32, so the 64-bit sum
      // with the offset cannot wrap. A glyph of zero width or height passes as long as its offset
      // is not beyond the end.
      if (!MetricInRange(g.xOffset) || !MetricInRange(g.yOffset) || !MetricInRange(g.advance) || g.width < 0 || g.height < 0 ||
          g.width > FONT_METRIC_LIMIT || g.height > FONT_METRIC_LIMIT || g.bitmapOffset < 0 ||
          static_cast<uint64_t>(g.bitmapOffset) + static_cast<uint64_t>(g.width) * static_cast<uint64_t>(g.height) > size)
        return false;
    }
  }
}

void TextFontTableSet(const uint8_t *fontTable, uint64_t size) {
  // A table that fails the check also replaces an earlier good one, leaving null.
  fontTableBase = FontTableIsValid(fontTable, size) ? fontTable : nullptr;
}

const uint8_t *TextFontTable(void) { return fontTableBase; }

FontRow FontRowRead(const uint8_t *fontTable, int index) {
  const uint8_t *p = fontTable + static_cast<intptr_t>(index) * FONT_ROW_BYTES;
  return FontRow{ReadInt32(p), ReadInt32(p + 4), ReadInt32(p + 8), ReadInt32(p + 12)};
}

FontGlyph FontGlyphRead(const uint8_t *glyphTable, wchar_t c) {
  const uint8_t *p = glyphTable + GlyphIndex(c) * FONT_GLYPH_BYTES;
  return FontGlyph{ReadInt32(p),      ReadInt32(p + 4),  ReadInt32(p + 8),
                   ReadInt32(p + 12), ReadInt32(p + 16), ReadInt32(p + 20)};
}

const uint8_t *FontSelect(int fontClass, int *lineHeight, int *textHeight) {
  return FontSelectAtScale(fontClass, UISettingsScale(), lineHeight, textHeight);
}

const uint8_t *FontSelectAtScale(int fontClass, int scale, int *lineHeight, int *textHeight) {
  *lineHeight = 0;
  if (textHeight) *textHeight = 0;
  if (!fontTableBase) return nullptr;
  // At 150 % the three classes ask for 12, 13 and 16 pixels, the fractions being cut. With rows of
  // 10, 14 and 20, class 0 then gets the 14 row.
  int nominal = fontClass == 0 ? 8 : fontClass == 1 ? 9 : 11;
  int target = nominal * scale / 100;
  // A short walk: the first row big enough, or the last row before the end.
  int chosen = -1;
  for (int i = 0;; i++) {
    FontRow row = FontRowRead(fontTableBase, i);
    if (row.size == 0) break;
    // Stored before the size test, so when no row is big enough the last one read remains the
    // choice.
    chosen = i;
    if (row.size >= target) break;
  }
  if (chosen < 0) return nullptr;
  FontRow row = FontRowRead(fontTableBase, chosen);
  *lineHeight = row.lineHeight;
  if (textHeight) *textHeight = row.textHeight;
  return fontTableBase + static_cast<uint32_t>(row.glyphTableOffset);
}

bool TextWrapLine(const uint8_t *glyphTable, const wchar_t *text, int start, int lineWidth, int *end, int *next) {
  int width = 0, lastSpace = -1;
  int i = start;
  for (; text[i]; i++) {
    width += GlyphAdvance(glyphTable, text[i]);
    // Noted before the width test, so a space that itself overflows can end the line. With
    // advances of 10 and a width of 30, "abc d" reaches 40 at the space and gives end 3, next 4.
    if (text[i] == L' ') lastSpace = i;
    if (width <= lineWidth) continue;
    // One space is swallowed; a second one starts the next line. Both returns of true put *next
    // beyond start, which is what makes the callers' loops end.
    if (lastSpace >= 0) {
      *end = lastSpace;
      *next = lastSpace + 1;
      return true;
    }
    // No space since the line start: the word is cut before the character
    // that overflowed, but a line always keeps its first character.
    if (i > start) {
      *end = i;
      *next = i;
      return true;
    }
  }
  *end = i;
  *next = i;
  return false;
}

int DrawGlyph(DrawSurface *surface, const uint8_t *fontTable, const uint8_t *glyphTable, int x, int y, wchar_t c,
              uint32_t colour, const TextClip *clip) {
  FontGlyph g = FontGlyphRead(glyphTable, c);
  // Positions and edges are kept in 64 bits, so adding offsets and sizes to a pen far off the
  // surface cannot overflow.
  int64_t left = static_cast<int64_t>(x) + g.xOffset;
  int64_t top = static_cast<int64_t>(y) + g.yOffset;

  int64_t clipLeft = 0, clipTop = 0, clipRight = surface->width, clipBottom = surface->height;
  if (clip) {
    int s = UISettingsScale();
    int ex = DesignToPixels(clip->x, s), ey = DesignToPixels(clip->y, s);
    // Position and size are converted separately and then added, as DrawText does for right
    // alignment, so both edges round alike.
    int64_t er = static_cast<int64_t>(ex) + DesignToPixels(clip->w, s);
    int64_t eb = static_cast<int64_t>(ey) + DesignToPixels(clip->h, s);
    if (ex > clipLeft) clipLeft = ex;
    if (ey > clipTop) clipTop = ey;
    if (er < clipRight) clipRight = er;
    if (eb < clipBottom) clipBottom = eb;
  }

  int64_t fromX = left > clipLeft ? left : clipLeft;
  int64_t fromY = top > clipTop ? top : clipTop;
  int64_t toX = left + g.width < clipRight ? left + g.width : clipRight;
  int64_t toY = top + g.height < clipBottom ? top + g.height : clipBottom;
  // Covers glyphs without pixels as well as those fully clipped; the caller still needs the
  // advance to move its pen.
  if (toX <= fromX || toY <= fromY) return g.advance;

  // The colour's own alpha is dropped: the coverage is the alpha.
  uint32_t rgb = colour & 0xffffff;
  const uint8_t *bitmap = fontTable + static_cast<uint32_t>(g.bitmapOffset);
  for (int64_t row = fromY; row < toY; row++) {
    // Indexed from the unclipped top and left: a glyph whose left is -3 starts at surface column 0
    // with its own column 3.
    const uint8_t *coverage = bitmap + (row - top) * g.width;
    uint32_t *pixel = surface->pixels + row * surface->width;
    for (int64_t column = fromX; column < toX; column++)
      DrawBlendPixel(pixel + column, rgb | static_cast<uint32_t>(coverage[column - left]) << 24);
  }
  return g.advance;
}

void DrawText(DrawSurface *surface, const wchar_t *text, int x, int y, int w, int h, uint32_t colour, int align,
              int fontClass, const TextClip *clip) {
  if (!text) return;
  int lineHeight, textHeight;
  const uint8_t *glyphs = FontSelect(fontClass, &lineHeight, &textHeight);
  if (!glyphs) return;
  int s = UISettingsScale();
  int X = DesignToPixels(x, s), Y = DesignToPixels(y, s);

  if (align == TEXT_ALIGN_WRAP) {
    int lineWidth = DesignToPixels(w, s);
    int start = 0, end, next;
    // The box height plays no part here: lines go on below it until the text ends, and only the
    // clip or the surface cuts them.
    for (int v = 0;; v++) {
      bool more = TextWrapLine(glyphs, text, start, lineWidth, &end, &next);
      DrawRun(surface, glyphs, text, start, end, X, Y + v * lineHeight, colour, clip);
      if (!more) break;
      start = next;
    }
    return;
  }

  int sum = TextAdvance(glyphs, text);
  // For a box 20 high at 150 % and a text height of 13, the line top is Y + 15 - 6 = Y + 9.
  int top = Y + HalfToPixels(h, s) - textHeight / 2;
  int pen = X;
  // A text wider than its box overhangs both sides: 130 pixels in a box of 100 at 100 % start at X
  // + 50 - 65 = X - 15.
  if (align == TEXT_ALIGN_CENTRE)
    pen = X + HalfToPixels(w, s) - sum / 2;
  else if (align == TEXT_ALIGN_RIGHT)
    pen = X + DesignToPixels(w, s) - sum;
  for (const wchar_t *c = text; *c; c++) pen += DrawGlyph(surface, fontTableBase, glyphs, pen, top, *c, colour, clip);
}

int DrawMeasureText(const wchar_t *text, int fontClass) {
  int lineHeight;
  const uint8_t *glyphs = FontSelect(fontClass, &lineHeight, nullptr);
  if (!glyphs || !text) return 0;
  return PixelsToDesign(TextAdvance(glyphs, text), UISettingsScale());
}

int DrawMeasureWrappedText(const wchar_t *text, int width, int fontClass) {
  int lineHeight;
  const uint8_t *glyphs = FontSelect(fontClass, &lineHeight, nullptr);
  if (!glyphs) return 0;
  int s = UISettingsScale();
  // Starts at 1 because TextWrapLine returns false for the last line, which the loop therefore
  // does not count.
  int lines = 1;
  if (text) {
    int lineWidth = DesignToPixels(width, s);
    int start = 0, end, next;
    while (TextWrapLine(glyphs, text, start, lineWidth, &end, &next)) {
      lines++;
      start = next;
    }
  }
  // Converted once for the whole height, to lose less to rounding: three lines of 13 pixels at 150
  // % give 39 × 100 / 150 = 26, while converting each line first would give 3 × 8 = 24.
  return PixelsToDesign(lines * lineHeight, s);
}
