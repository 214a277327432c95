// The skin image records and the table that binds them to the pack's PNGs,
// as the generated tables fill them; the loader and drawing are in skin.h.
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "ui/skin_ids.h"

struct SkinImage {
  int designWidth, designHeight;  // design units (constant)
  int pixelWidth, pixelHeight;    // provisional after SkinLoad, exact after decoding
  int xOffset, yOffset;           // design units added to every drawing position
  uint32_t *pixels;               // surface order, stride pixelWidth; owned by SkinPixelBuffers
  const wchar_t *name;            // key of the custom skin file (constant)
  const uint8_t *png;             // bound PNG in the pack; non-null means not yet decoded
  uint64_t pngLength;
  int nativeScale;                // 100, 200 or 300: the UI scale the bound PNG was drawn for
  uint8_t grey;                   // turn to grey at decoding time
};

// One row of the SkinTable: the PNG of one image for one scale band.
struct SkinImageEntry {
  SkinImage *image;
  uint64_t start, end;  // byte range in the resource pack
  int scaleMin, scaleMax;  // the band, inclusive; scaleMax is the PNG's native scale
  int skin;                // 1 for the built-in skin, -1 for images every skin shares
};

constexpr int SKIN_BAND_COUNT = 3;
constexpr int SKIN_TABLE_ROWS = SKIN_IMAGE_COUNT * SKIN_BAND_COUNT;

// The records in image order (generated with the identifiers of skin_ids.h).
extern SkinImage SkinImages[SKIN_IMAGE_COUNT];
// Whether image i is shared by every skin (skin -1 in its rows).
extern const bool SkinImageShared[SKIN_IMAGE_COUNT];
// Rows 3i, 3i + 1, 3i + 2 serve image i at 1-100, 101-200 and 201-300 %;
// generated with the resource pack, whose first item ("skin") holds the PNGs
// back to back in row order.
extern const SkinImageEntry SkinTable[SKIN_TABLE_ROWS];
