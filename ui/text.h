// Bitmap font text: the font table layout of the resource pack, font size
// selection, measuring, and centred, left, right and word-wrapped drawing.
#pragma once
#include <stdint.h>

#include "ui/surface.h"

// The font table: FontRow records in ascending size, ended by a row whose
// size is 0, each pointing at 96 FontGlyph records (characters 32..127), each
// pointing at width × height coverage bytes, rows top to bottom. Every field
// is a 32-bit little-endian int read unaligned; offsets count from the start
// of the font table.
constexpr int FONT_ROW_BYTES = 16;    // size, line height, glyph table offset, text height
constexpr int FONT_GLYPH_BYTES = 24;  // x offset, y offset, advance, width, height, bitmap offset
constexpr int FONT_GLYPH_COUNT = 96;
constexpr int FONT_FIRST_CHARACTER = 32;
constexpr int FONT_LAST_CHARACTER = 127;
constexpr wchar_t FONT_SUBSTITUTE = L'?';  // drawn for characters outside 32..127

struct FontRow {
  int32_t size;              // nominal pixel size
  int32_t lineHeight;        // pixels between the tops of two wrapped lines
  int32_t glyphTableOffset;  // of this size's 96 FontGlyph records
  int32_t textHeight;        // pixels, to centre a single line vertically
};

struct FontGlyph {
  int32_t xOffset;  // pen position to the bitmap's left column, pixels
  int32_t yOffset;  // line top to the bitmap's top row, pixels
  int32_t advance;  // pixels the pen moves after the glyph
  int32_t width, height;
  int32_t bitmapOffset;  // of the coverage bytes (0 transparent .. 255 full)
};

// Alignment codes of DrawText; any other code draws like TEXT_ALIGN_LEFT.
constexpr int TEXT_ALIGN_CENTRE = 0;
constexpr int TEXT_ALIGN_LEFT = 1;
constexpr int TEXT_ALIGN_RIGHT = 2;
constexpr int TEXT_ALIGN_WRAP = 3;

// The clip rectangle of a text: the x, y, w, h (design units) of the element
// whose rectangle limits the glyphs.
struct TextClip {
  int x, y, w, h;
};

// Whether the size bytes at fontTable hold a whole table: the zero row comes
// before the end, every row's glyph table and every glyph's coverage bytes
// lie inside, and sizes and metrics are within +-FONT_METRIC_LIMIT, so that
// nothing read or summed through the table can leave it or overflow.
constexpr int32_t FONT_METRIC_LIMIT = 65536;
bool FontTableIsValid(const uint8_t *fontTable, uint64_t size);

// The font table the text functions read, when FontTableIsValid; the product
// sets the pack's item "fonts", tests a table of their own. Null until set,
// or after a table that is not valid: then nothing is drawn and texts
// measure 0 wide and 0 high.
void TextFontTableSet(const uint8_t *fontTable, uint64_t size);
const uint8_t *TextFontTable(void);

// Row `index` of the table (no bounds check: the table was checked when set).
FontRow FontRowRead(const uint8_t *fontTable, int index);
// The glyph record of c from a glyph table; characters outside 32..127 give
// the glyph of "?".
FontGlyph FontGlyphRead(const uint8_t *glyphTable, wchar_t c);

// Font class 0 asks for size 8, 1 for 9, any other for 11, each × UIScale /
// 100; the first row at least that big is used, else the largest row. Returns
// its glyph table and writes its line height and (when asked) its text height;
// null, with 0 written, when no table is set or the table has no row.
const uint8_t *FontSelect(int fontClass, int *lineHeight, int *textHeight);
// The same at an explicit scale percent (build tools painting several scales at once).
const uint8_t *FontSelectAtScale(int fontClass, int scale, int *lineHeight, int *textHeight);

// Draws the text in the box (design units) in the colour's red, green and
// blue with the coverage as alpha. Codes 0, 1, 2 (and others) draw one line,
// vertically centred, never truncated; code 3 wraps at spaces, lines
// top-aligned at y. A null text draws nothing; a null clip clips to the
// surface only.
void DrawText(DrawSurface *surface, const wchar_t *text, int x, int y, int w, int h, uint32_t colour, int align,
              int fontClass, const TextClip *clip);

// Width of the text on one line in design units (null counts as empty).
int DrawMeasureText(const wchar_t *text, int fontClass);
// Height in design units of the text wrapped to width (design units) as
// DrawText code 3 wraps it: lines × line height; an empty text is one line.
int DrawMeasureWrappedText(const wchar_t *text, int width, int fontClass);

// Blends the glyph of c with its pen at pixel (x, y), y being the line top,
// clipped to the surface and the clip rectangle. Returns the glyph's advance,
// also when nothing was drawn.
int DrawGlyph(DrawSurface *surface, const uint8_t *fontTable, const uint8_t *glyphTable, int x, int y, wchar_t c,
              uint32_t colour, const TextClip *clip);

// One line of wrapped text from index start: the characters [start, *end)
// are drawn; the next line begins at *next. Returns false when this line is
// the last. A line ends at its last space once the running advance exceeds
// lineWidth (the space is not drawn); a line with no space that overflows
// ends before the character that overflowed it, keeping at least one
// character, so a word wider than the line is broken at the line width.
// Drawing and measuring both lay out lines with this function.
bool TextWrapLine(const uint8_t *glyphTable, const wchar_t *text, int start, int lineWidth, int *end, int *next);
