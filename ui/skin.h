// Skin images: the 902 named bitmaps of the editor, bound to the PNGs of the
// current scale band in the resource pack (or a custom skin folder), decoded
// on first use, shrunk to the exact UI scale and drawn.
#pragma once
#include <stdint.h>

#include "ui/skin_image.h"
#include "ui/surface.h"

// Every pixel buffer decoding produced since the last SkinLoad; images never
// free their own pixels.
struct SkinPixelBufferList {
  uint32_t **items;
  uint64_t count;
  uint64_t capacity;
};
extern SkinPixelBufferList SkinPixelBuffers;

// Largest palette.ini or custom image file read.
constexpr uint64_t SKIN_FILE_LIMIT = 4000000;

// The general-purpose allocator pair PNG decoding uses.
void *PNGAllocate(uint64_t size);
void PNGFree(void *block);

// Binds every image to the PNG of the current UIScale band and UISkin, drops
// all decoded pixels, rebuilds the Palette, applies a custom palette.ini and
// copies the accent colour into UISettings. Binds nothing while no resource
// pack with the skin is loaded. Main thread only.
void SkinLoad(void);
// Applies palette.ini text: each key = value line before the first section
// header whose key is a PAL_ name sets that entry to the value (C base
// detection, 32 bits, taken as a colour word). The text must be writable and
// followed by a 0 byte.
void PaletteApplyIni(char *text, uint64_t size);
// Frees every decoded buffer and unbinds every image (the last instance's destroy).
void SkinPixelBuffersFree(void);
// Decodes the image when it is bound and not yet decoded (from the custom
// skin folder when that file fits, else from the pack), then applies a
// pending grey request.
void SkinImageLoad(SkinImage *image);
// Decodes a PNG held in memory into the image's pixels, width and height
// (decoder order, as PNGDecode gives them); false leaves the image unchanged.
bool SkinImageDecodeMemory(SkinImage *image, const uint8_t *png, uint64_t length);
// Bilinear resampling of the pixels by toScale / fromScale (for shrinking).
void SkinImageRescale(SkinImage *image, int fromScale, int toScale);
// A copy of the record showing one frame of a vertical strip, sharing the
// pixels (its stride stays the full pixel width).
SkinImage SkinImageFrame(SkinImage *image, int frame, int frameHeight, int x, int y);

// Blends the image at (x, y) plus its offsets, in design units when scaled,
// else in pixels; only when it lies wholly inside the surface.
void DrawImage(DrawSurface *surface, SkinImage *image, int x, int y, bool scaled);
// Blends the image at the design position (x, y) plus its offsets, cut at the
// surface's edges: the part on the surface is drawn when the rest is not.
void DrawImageClipped(DrawSurface *surface, SkinImage *image, int x, int y);
// The same as DrawImage in design units with every alpha multiplied by opacity (0..255) >> 8.
void DrawImageFaded(DrawSurface *surface, SkinImage *image, int x, int y, int opacity);
// Opaque copy at the design position, cut at the target's right and bottom.
void DrawImageCopy(DrawSurface *target, SkinImage *image, int x, int y);
// Opaque copy of the design rectangle of the image into the same rectangle of
// the target, when it lies within both.
void DrawImageCopyRegion(DrawSurface *target, SkinImage *image, int x, int y, int w, int h);
