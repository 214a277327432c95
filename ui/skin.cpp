// Skin images and the palette: binding to the resource pack's PNGs per scale
// band, the custom skin folder, deferred decoding, shrinking and drawing.
#include "ui/skin.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "base/array.h"
#include "base/file.h"
#include "base/ini.h"
#include "base/preferences.h"
#include "base/respack.h"
#include "ui/colour.h"
#include "ui/design_units.h"
#include "ui/palette.h"
#include "ui/png.h"
#include "ui/ui_settings.h"

// Binds skin images to PNG data for the current scale and skin, fills the palette, and decodes an
// image only when it is first needed. SkinLoad comes first: it drops earlier buffers, points
// matching images at their PNGs and rebuilds the palette. SkinImageLoad later turns such a binding
// into pixels, shrinks them if the scale calls for it and hands the buffer to this list, which
// owns it until SkinPixelBuffersFree. SkinImageFrame runs that step itself and returns a view into
// the same pixels, so a view must not outlive the next SkinLoad.
SkinPixelBufferList SkinPixelBuffers;

// A zero size still yields a block, so a null result means only that the allocation failed.
void *PNGAllocate(uint64_t size) { return malloc(size ? size : 1); }

void PNGFree(void *block) { free(block); }

namespace {

uint32_t SwapRedBlue(uint32_t pixel) { return PaletteSwapRedBlue(pixel); }

bool CustomSkinActive() { return UISettings.UISkin == UI_SKIN_CUSTOM; }

// The pack holds the skin as its first item, the PNGs back to back in row
// order; a pack that does not is not bound from (a test fixture, for instance).
bool SkinPackMatches() {
  if (!ResPackIsLoaded()) return false;
  const ResPackItem *item = ResPackFind("skin");
  // Comparing both the first row's start and the last row's end ties the table's offsets to this
  // pack; SkinLoad passes those offsets to ResPack without further checks.
  return item && item->offset == SkinTable[0].start && item->offset + item->size == SkinTable[SKIN_TABLE_ROWS - 1].end;
}

// Base detection as C does it (0x hexadecimal, leading 0 octal, else decimal),
// stopping at the first character that is not part of the number, the value
// truncated to 32 bits.
uint32_t PaletteParseNumber(const char *text, uint64_t length) {
  // Examples: "0x1F" gives 1 × 16 + 15 = 31, "017" gives 15 and "12px" gives 12. "08" gives 0,
  // because 8 is not an octal digit and ends the number. Text that starts with no digit gives 0 as
  // well.
  uint64_t i = 0;
  uint32_t base = 10;
  if (length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  } else if (length >= 1 && text[0] == '0') {
    base = 8;
  }
  uint32_t value = 0;
  for (; i < length; i++) {
    char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
    else break;
    if (digit >= base) break;
    value = value * base + digit;
  }
  return value;
}

// folder + "/" + file, or null.
wchar_t *SkinPath(const wchar_t *folder, const wchar_t *file) {
  size_t a = wcslen(folder), b = wcslen(file);
  wchar_t *path = static_cast<wchar_t *>(malloc((a + b + 2) * sizeof(wchar_t)));
  if (!path) return nullptr;
  wmemcpy(path, folder, a);
  path[a] = L'/';
  // Copying b + 1 characters brings the terminator along.
  wmemcpy(path + a + 1, file, b + 1);
  return path;
}

// The palette.ini of the custom skin folder, when it can be read.
void PaletteApplyCustom(const wchar_t *folder) {
  wchar_t *path = SkinPath(folder, L"palette.ini");
  if (!path) return;
  uint64_t size = 0;
  uint8_t *text = FileReadAll(path, SKIN_FILE_LIMIT, &size);
  free(path);
  if (!text) return;
  PaletteApplyIni(reinterpret_cast<char *>(text), size);
  free(text);
}

// On true the list owns the pixels; on false the caller still does and must free them.
bool PixelBuffersAppend(uint32_t *pixels) {
  SkinPixelBufferList *list = &SkinPixelBuffers;
  if (!ArrayReserve(&list->items, &list->capacity, list->count + 1)) return false;
  list->items[list->count++] = pixels;
  return true;
}

// The custom file of the image at its native scale, decoded when its IHDR size
// equals the built-in PNG's; the pixels (decoder order) or null.
uint32_t *CustomImageDecode(const SkinImage *image, const wchar_t *folder, uint32_t *width, uint32_t *height) {
  PNGReader builtIn = PNGReaderMake(image->png, image->pngLength);
  int builtInWidth, builtInHeight;
  if (!PNGReadDimensions(&builtIn, &builtInWidth, &builtInHeight)) return nullptr;
  wchar_t file[256];
  // A nativeScale of 200 gives the suffix "_2x". A name too long for the buffer makes swprintf
  // return a negative value, and the custom file is then passed over.
  int written = swprintf(file, 256, L"%ls_%dx.png", image->name, image->nativeScale / 100);
  if (written < 0) return nullptr;
  wchar_t *path = SkinPath(folder, file);
  if (!path) return nullptr;
  uint64_t size = 0;
  uint8_t *bytes = FileReadAll(path, SKIN_FILE_LIMIT, &size);
  free(path);
  if (!bytes) return nullptr;
  uint32_t *pixels = nullptr;
  PNGReader header = PNGReaderMake(bytes, size);
  int customWidth, customHeight;
  // The size is compared before decoding, so a file of the wrong size costs no pixel buffer. Frame
  // offsets and the shrink from nativeScale both rely on the built-in dimensions.
  if (PNGReadDimensions(&header, &customWidth, &customHeight) && customWidth == builtInWidth &&
      customHeight == builtInHeight) {
    PNGReader reader = PNGReaderMake(bytes, size);
    if (!PNGDecode(&reader, &pixels, width, height, PNGAllocate, PNGFree)) pixels = nullptr;
  }
  free(bytes);
  return pixels;
}

}  // namespace

void PaletteApplyIni(char *text, uint64_t size) {
  IniState state = IniStateForText(text, size);
  while (true) {
    // The section pointer is kept from before the read, since IniReadLine may change it.
    char *section = state.section;
    if (!IniReadLine(&state, false)) break;
    if (state.section != section) break;  // a [section] line: nothing after it counts
    if (state.keyLength == 0 || state.valueLength == 0) continue;
    for (int i = 0; i < PALETTE_COUNT; i++) {
      if (strlen(PaletteNames[i]) == state.keyLength && memcmp(PaletteNames[i], state.key, state.keyLength) == 0) {
        // The number is stored as parsed, without the red-blue swap that SkinLoad gives the
        // defaults. When a key appears twice, the later line wins.
        Palette[i] = PaletteParseNumber(state.value, state.valueLength);
        break;
      }
    }
  }
}

void SkinPixelBuffersFree(void) {
  for (uint64_t i = 0; i < SkinPixelBuffers.count; i++) PNGFree(SkinPixelBuffers.items[i]);
  free(SkinPixelBuffers.items);
  SkinPixelBuffers = {};
  // The images pointed into the buffers just freed. Clearing png too leaves an image unbound when
  // no table row matches it in the next SkinLoad.
  for (SkinImage &image : SkinImages) {
    image.pixels = nullptr;
    image.png = nullptr;
  }
}

void SkinLoad(void) {
  SkinPixelBuffersFree();
  int scale = UISettings.UIScale;
  int skin = UISettings.UISkin;
  if (SkinPackMatches()) {
    // Scale bounds are inclusive. If several rows match one image, the last in the table wins,
    // since each overwrites the fields of the one before.
    for (const SkinImageEntry &row : SkinTable) {
      if (scale < row.scaleMin || scale > row.scaleMax) continue;
      // A row with skin -1 serves every skin. The custom skin also takes the built-in rows, which
      // supply the PNG wherever the folder has no usable file.
      if (row.skin != -1 && row.skin != skin && !(row.skin == UI_SKIN_BUILT_IN && skin == UI_SKIN_CUSTOM)) continue;
      SkinImage *image = row.image;
      image->grey = 0;
      image->png = ResPack(row.start);
      image->pngLength = row.end - row.start;
      image->nativeScale = row.scaleMax;
      // The size is set from design units here so that it is known before decoding; SkinImageLoad
      // replaces it with the real pixel size.
      image->pixelWidth = DesignToPixels(image->designWidth, scale);
      image->pixelHeight = DesignToPixels(image->designHeight, scale);
    }
  }
  // Every entry is reset before palette.ini is applied, so keys the file leaves out hold their
  // defaults and nothing remains of a previous skin.
  for (int i = 0; i < PALETTE_COUNT; i++) Palette[i] = PaletteSwapRedBlue(PaletteDefaults[i]);
  if (CustomSkinActive()) {
    wchar_t *folder = PreferencesRead(L"CustomSkin", 0);
    if (folder) {
      if (folder[0]) PaletteApplyCustom(folder);
      free(folder);
    }
  }
  // Read last, so that a custom accent colour is picked up.
  UISettings.AccentColour = Palette[PAL_ACCENT_COLOR];
}

// The pixels keep the decoder's channel order and do not enter SkinPixelBuffers, so
// SkinPixelBuffersFree does not release them. On failure the image is left unchanged.
bool SkinImageDecodeMemory(SkinImage *image, const uint8_t *png, uint64_t length) {
  PNGReader reader = PNGReaderMake(png, length);
  uint32_t *pixels;
  uint32_t width, height;
  if (!PNGDecode(&reader, &pixels, &width, &height, PNGAllocate, PNGFree)) return false;
  image->pixels = pixels;
  image->pixelWidth = static_cast<int>(width);
  image->pixelHeight = static_cast<int>(height);
  return true;
}

void SkinImageLoad(SkinImage *image) {
  // A non-null png marks an image that is bound but not yet decoded. It is cleared below even when
  // decoding fails, so later calls neither repeat the work nor retry.
  if (image->png) {
    uint32_t *pixels = nullptr;
    uint32_t width = 0, height = 0;
    if (CustomSkinActive()) {
      wchar_t *folder = PreferencesRead(L"CustomSkin", 0);
      if (folder) {
        if (folder[0]) pixels = CustomImageDecode(image, folder, &width, &height);
        free(folder);
      }
    }
    // Reached with null pixels when the skin is not custom or when any step of the custom file
    // failed.
    if (!pixels) {
      PNGReader reader = PNGReaderMake(image->png, image->pngLength);
      if (!PNGDecode(&reader, &pixels, &width, &height, PNGAllocate, PNGFree)) {
        pixels = nullptr;
        width = height = 0;
      }
    }
    image->pixels = pixels;
    image->pixelWidth = static_cast<int>(width);
    image->pixelHeight = static_cast<int>(height);
    // After a failed decode both sizes are 0, so the loop never touches the null pointer.
    uint64_t count = static_cast<uint64_t>(width) * height;
    for (uint64_t i = 0; i < count; i++) pixels[i] = SwapRedBlue(pixels[i]);
    // Shrinking must precede the append to the list: SkinImageRescale frees the old buffer and
    // installs a new one, so a pointer listed earlier would be freed twice.
    if (pixels && UISettings.UIScale < image->nativeScale)
      SkinImageRescale(image, image->nativeScale, UISettings.UIScale);
    // A buffer the list cannot take is freed rather than leaked: the image then draws nothing.
    if (image->pixels && !PixelBuffersAppend(image->pixels)) {
      PNGFree(image->pixels);
      image->pixels = nullptr;
      image->pixelWidth = image->pixelHeight = 0;
    }
    image->png = nullptr;
  }
  // Outside the png test, so a grey request made after decoding is still honoured. The shared
  // pixels are overwritten: channels 10, 20 and 60 all become 30, alpha stays, and the colours
  // return only with a fresh decode.
  if (image->grey) {
    uint64_t count = image->pixels ? static_cast<uint64_t>(image->pixelWidth) * image->pixelHeight : 0;
    for (uint64_t i = 0; i < count; i++) {
      uint32_t p = image->pixels[i];
      uint32_t grey = (ColourRed(p) + ColourGreen(p) + ColourBlue(p)) / 3;
      image->pixels[i] = ColourMake(grey, grey, grey, ColourAlpha(p));
    }
    image->grey = 0;
  }
}

// Replaces the image's buffer, which must come from PNGAllocate. If an allocation fails, the image
// keeps its old pixels and size.
void SkinImageRescale(SkinImage *image, int fromScale, int toScale) {
  int a = fromScale, b = toScale;
  if (a <= 0 || b <= 0 || a == b || !image->pixels) return;
  int w = image->pixelWidth, h = image->pixelHeight;
  // The 64-bit product avoids overflow and the division rounds down: 40 pixels from scale 200 to
  // 160 become 32.
  int newWidth = static_cast<int>(static_cast<int64_t>(b) * w / a);
  int newHeight = static_cast<int>(static_cast<int64_t>(b) * h / a);
  uint64_t count = static_cast<uint64_t>(newWidth) * newHeight;
  uint32_t *out = static_cast<uint32_t *>(PNGAllocate(count * sizeof(uint32_t)));
  if (!out) return;
  // Channel fractions and the per-column sampling are the same for every row,
  // so they are worked out once; the arithmetic per pixel is unchanged.
  static float fractions[256];
  // Entry 255 is written last and is 1.0 once filled, so a zero there means the table has yet to
  // be built.
  if (fractions[255] == 0)
    for (int c = 0; c < 256; c++) fractions[c] = static_cast<float>(c) / 255.0f;
  struct Column {
    int x0, x1;
    float fx;
  };
  Column *columns = static_cast<Column *>(malloc((newWidth > 0 ? newWidth : 1) * sizeof(Column)));
  if (!columns) {
    PNGFree(out);
    return;
  }
  for (int i = 0; i < newWidth; i++) {
    // Going from 200 to 160, column 1 samples at 1.25: x0 is 1, x1 is 2 and fx is 0.25. Column 4
    // lands exactly on 5, where adding 0.99 still truncates to 5, so both samples are the same
    // pixel.
    float sx = static_cast<float>(a) * static_cast<float>(i) / static_cast<float>(b);
    int x1 = static_cast<int>(sx + 0.99f);
    columns[i] = {static_cast<int>(sx), x1 > w - 1 ? w - 1 : x1, sx - floorf(sx)};  // x1 passes the edge only when enlarging
  }
  const uint32_t *in = image->pixels;
  for (int j = 0; j < newHeight; j++) {
    float sy = static_cast<float>(a) * static_cast<float>(j) / static_cast<float>(b);
    int y0 = static_cast<int>(sy), y1 = static_cast<int>(sy + 0.99f);
    if (y1 > h - 1) y1 = h - 1;
    float fy = sy - floorf(sy);
    const uint32_t *row0 = in + static_cast<int64_t>(y0) * w, *row1 = in + static_cast<int64_t>(y1) * w;
    for (int i = 0; i < newWidth; i++) {
      const Column &column = columns[i];
      float fx = column.fx;
      uint32_t p00 = row0[column.x0], p10 = row0[column.x1], p01 = row1[column.x0], p11 = row1[column.x1];
      uint32_t result = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        float c00 = fractions[p00 >> shift & 0xff], c10 = fractions[p10 >> shift & 0xff];
        float c01 = fractions[p01 >> shift & 0xff], c11 = fractions[p11 >> shift & 0xff];
        // Blends across each row by fx, then between the rows by fy. Alpha is treated like the
        // colour channels. With fy 0, fx 0.25 and values 0 and 255, the result is 63.75, stored as
        // 63.
        float c = (1.0f - fy) * ((1.0f - fx) * c00 + fx * c10) + fy * ((1.0f - fx) * c01 + fx * c11);
        result |= static_cast<uint32_t>(c * 255.0f) << shift;
      }
      out[i + static_cast<int64_t>(j) * newWidth] = result;
    }
  }
  free(columns);
  PNGFree(image->pixels);
  image->pixels = out;
  image->pixelWidth = newWidth;
  image->pixelHeight = newHeight;
}

SkinImage SkinImageFrame(SkinImage *image, int frame, int frameHeight, int x, int y) {
  SkinImageLoad(image);
  // Copied after loading, so the view has the decoded pixels and size. Its pixelWidth stays that
  // of the whole image, because it is also the step from one row to the next.
  SkinImage copy = *image;
  int scale = UISettings.UIScale;
  int height = DesignToPixels(frameHeight, scale);
  // The frame offset is rounded once, after multiplying, so rounding errors do not add up over the
  // frames: frame 3 of height 15 at scale 150 starts at 67.5, rounded to 68.
  int top = static_cast<int>((static_cast<int64_t>(frame) * frameHeight * scale + 50) / 100) + DesignToPixels(y, scale);
  copy.pixelHeight = height;
  if (copy.pixels) copy.pixels += static_cast<int64_t>(top) * image->pixelWidth + DesignToPixels(x, scale);
  // Cuts the view off at the image's last row.
  if (top + height > image->pixelHeight) copy.pixelHeight = image->pixelHeight - top;
  return copy;
}
