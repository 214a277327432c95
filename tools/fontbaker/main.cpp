// solvane_fontbaker: renders the editor's bitmap font table with FreeType,
// every pixel size the three font classes need at every UI scale.

// Usage: solvane_fontbaker FONT.ttf OUT.bin
// The output is the layout ui/text.h reads: FontRow records in ascending
// size and a zero row, then per size its 96 glyph records (characters
// 32..127) followed by their coverage bytes. All fields are 32-bit
// little-endian; offsets count from the start of the table.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// The nominal sizes of font classes 0, 1 and 2 and the UI scale range;
// each class renders at nominal × scale / 100 (integer division).
const int BakeNominalSizes[] = {8, 9, 11};
constexpr int BAKE_SCALE_LOWEST = 100;
constexpr int BAKE_SCALE_HIGHEST = 300;

constexpr int BAKE_FIRST_CHARACTER = 32;
constexpr int BAKE_GLYPH_COUNT = 96;
constexpr int BAKE_ROW_BYTES = 16;
constexpr int BAKE_GLYPH_BYTES = 24;

struct BakeGlyph {
  int32_t xOffset, yOffset, advance, width, height;
  std::vector<uint8_t> coverage;  // width × height, rows top to bottom
};

struct BakeSize {
  int32_t size, lineHeight, textHeight;
  std::vector<BakeGlyph> glyphs;
};

bool BakeFail(const std::string &what, const std::string &why) {
  fprintf(stderr, "fontbaker: %s: %s\n", what.c_str(), why.c_str());
  return false;
}

struct BakeErrorText {
  int code;
  const char *text;
};

// FreeType's own error messages, from its error list (FT_Error_String is
// empty unless FreeType was built with them).
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST const BakeErrorText BakeErrorTexts[] = {
#define FT_ERROR_END_LIST {0, nullptr}};
#include FT_ERRORS_H

std::string BakeFreeTypeError(FT_Error error) {
  char line[64];
  snprintf(line, sizeof(line), "FreeType error %d", static_cast<int>(error));
  for (const BakeErrorText *e = BakeErrorTexts; e->text; e++)
    if (e->code == error) return std::string(e->text) + " (" + line + ")";
  return line;
}

// Every size of {nominal × s / 100 : s in the scale range}, ascending, once each.
std::vector<int> BakeSizeList() {
  std::vector<bool> wanted;
  for (int nominal : BakeNominalSizes)
    for (int s = BAKE_SCALE_LOWEST; s <= BAKE_SCALE_HIGHEST; s++) {
      size_t size = static_cast<size_t>(nominal * s / 100);
      if (size >= wanted.size()) wanted.resize(size + 1, false);
      wanted[size] = true;
    }
  std::vector<int> sizes;
  for (size_t size = 1; size < wanted.size(); size++)
    if (wanted[size]) sizes.push_back(static_cast<int>(size));
  return sizes;
}

// Font units scaled to pixels at this size, rounded half away from zero, in
// integers so that the result never depends on floating point.
int32_t BakeUnitsToPixels(int64_t units, int size, int unitsPerEm) {
  int64_t scaled = units * size;
  int64_t half = unitsPerEm / 2;
  return static_cast<int32_t>(scaled >= 0 ? (scaled + half) / unitsPerEm : -((-scaled + half) / unitsPerEm));
}

// Renders the 96 glyphs at one pixel size. Line height is the rounded
// ascender − descender + line gap (the face's height); text height is the
// rounded ascender plus the rounded depth of the descender, the box a single
// line is centred in. y offsets are measured from the line top, which lies
// one rounded ascender above the baseline.
bool BakeSizeRender(FT_Face face, const std::string &fontPath, int size, BakeSize *out) {
  FT_Error error = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
  if (error)
    return BakeFail(fontPath, "cannot set pixel size " + std::to_string(size) + ": " + BakeFreeTypeError(error));
  int unitsPerEm = face->units_per_EM;
  int32_t ascender = BakeUnitsToPixels(face->ascender, size, unitsPerEm);
  int32_t descent = BakeUnitsToPixels(-static_cast<int64_t>(face->descender), size, unitsPerEm);
  out->size = size;
  out->lineHeight = BakeUnitsToPixels(face->height, size, unitsPerEm);
  out->textHeight = ascender + descent;
  out->glyphs.clear();
  for (int i = 0; i < BAKE_GLYPH_COUNT; i++) {
    FT_ULong c = static_cast<FT_ULong>(BAKE_FIRST_CHARACTER + i);
    // Characters the face lacks (usually 127) load its .notdef glyph.
    error = FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL);
    if (error)
      return BakeFail(fontPath, "cannot render character " + std::to_string(c) + " at size " + std::to_string(size) +
                                    ": " + BakeFreeTypeError(error));
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap &bitmap = slot->bitmap;
    BakeGlyph glyph;
    glyph.xOffset = slot->bitmap_left;
    glyph.yOffset = ascender - slot->bitmap_top;
    glyph.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    glyph.width = static_cast<int32_t>(bitmap.width);
    glyph.height = static_cast<int32_t>(bitmap.rows);
    if (glyph.width > 0 && glyph.height > 0) {
      if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256)
        return BakeFail(fontPath, "character " + std::to_string(c) + " did not render as 8-bit coverage");
      // The pitch may pad rows or run bottom-up; copy row by row, top first.
      for (unsigned row = 0; row < bitmap.rows; row++) {
        const unsigned char *from = bitmap.pitch >= 0 ? bitmap.buffer + static_cast<size_t>(row) * bitmap.pitch
                                                      : bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - row) *
                                                                            static_cast<size_t>(-bitmap.pitch);
        glyph.coverage.insert(glyph.coverage.end(), from, from + bitmap.width);
      }
    } else {
      glyph.width = 0;
      glyph.height = 0;
    }
    out->glyphs.push_back(glyph);
  }
  return true;
}

void BakePutInt32(std::string *bytes, size_t at, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int k = 0; k < 4; k++) (*bytes)[at + k] = static_cast<char>(v >> (8 * k));
}

// Lays the sizes out: the rows and the zero row, then for each size its
// glyph records followed by their coverage bytes.
std::string BakeTableWrite(const std::vector<BakeSize> &sizes) {
  std::string table((sizes.size() + 1) * BAKE_ROW_BYTES, '\0');
  for (size_t r = 0; r < sizes.size(); r++) {
    const BakeSize &size = sizes[r];
    size_t glyphTable = table.size();
    table.resize(glyphTable + BAKE_GLYPH_COUNT * BAKE_GLYPH_BYTES, '\0');
    size_t row = r * BAKE_ROW_BYTES;
    BakePutInt32(&table, row, size.size);
    BakePutInt32(&table, row + 4, size.lineHeight);
    BakePutInt32(&table, row + 8, static_cast<int32_t>(glyphTable));
    BakePutInt32(&table, row + 12, size.textHeight);
    for (int i = 0; i < BAKE_GLYPH_COUNT; i++) {
      const BakeGlyph &glyph = size.glyphs[i];
      size_t record = glyphTable + static_cast<size_t>(i) * BAKE_GLYPH_BYTES;
      BakePutInt32(&table, record, glyph.xOffset);
      BakePutInt32(&table, record + 4, glyph.yOffset);
      BakePutInt32(&table, record + 8, glyph.advance);
      BakePutInt32(&table, record + 12, glyph.width);
      BakePutInt32(&table, record + 16, glyph.height);
      BakePutInt32(&table, record + 20, static_cast<int32_t>(table.size()));
      table.append(reinterpret_cast<const char *>(glyph.coverage.data()), glyph.coverage.size());
    }
  }
  return table;
}

bool BakeWriteFile(const std::string &path, const std::string &bytes) {
  // Written beside the target and renamed, so a failed build never leaves half a table.
  std::string temporary = path + ".part";
  FILE *file = fopen(temporary.c_str(), "wb");
  if (!file) return BakeFail(temporary, strerror(errno));
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = fclose(file) == 0 && ok;
  if (!ok) {
    remove(temporary.c_str());
    return BakeFail(temporary, "write error");
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) return BakeFail(path, strerror(errno));
  return true;
}

bool BakeFont(const std::string &fontPath, const std::string &outPath) {
  // Opened once first for a plain message when the font is missing.
  FILE *probe = fopen(fontPath.c_str(), "rb");
  if (!probe) return BakeFail(fontPath, strerror(errno));
  fclose(probe);

  FT_Library library;
  FT_Error error = FT_Init_FreeType(&library);
  if (error) return BakeFail("FreeType", "cannot start: " + BakeFreeTypeError(error));
  FT_Face face;
  error = FT_New_Face(library, fontPath.c_str(), 0, &face);
  if (error) {
    FT_Done_FreeType(library);
    return BakeFail(fontPath, "not a font FreeType can read: " + BakeFreeTypeError(error));
  }
  bool ok = true;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) ok = BakeFail(fontPath, "not a scalable font");
  std::vector<BakeSize> sizes;
  for (int size : BakeSizeList()) {
    if (!ok) break;
    sizes.push_back({});
    ok = BakeSizeRender(face, fontPath, size, &sizes.back());
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return ok && BakeWriteFile(outPath, BakeTableWrite(sizes));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: solvane_fontbaker FONT.ttf OUT.bin\n");
    return 2;
  }
  return BakeFont(argv[1], argv[2]) ? 0 : 1;
}
