// Drawing skin images: blended, faded and opaque copies, each placed in
// design units (or pixels); an image that would leave the surface is skipped
// or, where the caller asks for it, cut at the surface's edges.
#include <string.h>

#include "base/clamp.h"
#include "ui/colour.h"
#include "ui/design_units.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"

namespace {

// Whether a w × h image at (x, y) lies wholly inside the surface.
bool ImageFits(const DrawSurface *surface, int x, int y, int w, int h) {
  // The sums are taken in 64 bits so that a large x or y cannot overflow and pass the test.
  // Touching the edge counts as fitting: x = 90 and w = 10 on a surface 100 wide give 100 <= 100.
  return w > 0 && h > 0 && x >= 0 && y >= 0 && static_cast<int64_t>(x) + w <= surface->width &&
         static_cast<int64_t>(y) + h <= surface->height;
}

}  // namespace

void DrawImage(DrawSurface *surface, SkinImage *image, int x, int y, bool scaled) {
  // Loading has to come first, since the pixel size is only provisional and the pixels may be
  // absent until the image is decoded.
  SkinImageLoad(image);
  // The offsets join the position before conversion, so their sum is rounded once; without scaling
  // they count as pixels.
  int px = x + image->xOffset, py = y + image->yOffset;
  if (scaled) {
    px = DesignToPixels(px, UISettings.UIScale);
    py = DesignToPixels(py, UISettings.UIScale);
  }
  int w = image->pixelWidth, h = image->pixelHeight;
  if (!image->pixels || !ImageFits(surface, px, py, w, h)) return;
  for (int row = 0; row < h; row++) {
    const uint32_t *from = image->pixels + static_cast<int64_t>(row) * w;
    uint32_t *to = surface->pixels + static_cast<int64_t>(py + row) * surface->width + px;
    for (int col = 0; col < w; col++) DrawBlendPixel(to + col, from[col]);
  }
}

void DrawImageClipped(DrawSurface *surface, SkinImage *image, int x, int y) {
  SkinImageLoad(image);
  int scale = UISettings.UIScale;
  int64_t px = DesignToPixels(x + image->xOffset, scale), py = DesignToPixels(y + image->yOffset, scale);
  int64_t w = image->pixelWidth, h = image->pixelHeight;
  if (!image->pixels || !surface->pixels || w <= 0 || h <= 0) return;
  // With px = -5 and w = 20, left is 0 and right is 15, so col - px starts at 5 and the image's
  // first five columns are skipped.
  int64_t left = px < 0 ? 0 : px, top = py < 0 ? 0 : py;
  int64_t right = px + w < surface->width ? px + w : surface->width;
  int64_t bottom = py + h < surface->height ? py + h : surface->height;
  // An image wholly off the surface ends with right <= left or bottom <= top, so the loops simply
  // do not run.
  for (int64_t row = top; row < bottom; row++) {
    const uint32_t *from = image->pixels + (row - py) * w;
    uint32_t *to = surface->pixels + row * surface->width;
    for (int64_t col = left; col < right; col++) DrawBlendPixel(to + col, from[col - px]);
  }
}

void DrawImageFaded(DrawSurface *surface, SkinImage *image, int x, int y, int opacity) {
  SkinImageLoad(image);
  int px = DesignToPixels(x + image->xOffset, UISettings.UIScale);
  int py = DesignToPixels(y + image->yOffset, UISettings.UIScale);
  int w = image->pixelWidth, h = image->pixelHeight;
  if (!image->pixels || !ImageFits(surface, px, py, w, h)) return;
  uint32_t factor = static_cast<uint32_t>(Clamp(opacity, 0, 255));
  for (int row = 0; row < h; row++) {
    const uint32_t *from = image->pixels + static_cast<int64_t>(row) * w;
    uint32_t *to = surface->pixels + static_cast<int64_t>(py + row) * surface->width + px;
    // The product is formed before the shift: opacity 128 on alpha 255 gives 32640 >> 8 = 127, and
    // opacity 255 gives 254, so full opacity still lowers an opaque pixel by one.
    for (int col = 0; col < w; col++)
      DrawBlendPixel(to + col, ColourWithAlpha(from[col], factor * ColourAlpha(from[col]) >> 8));
  }
}

void DrawImageCopy(DrawSurface *target, SkinImage *image, int x, int y) {
  SkinImageLoad(image);
  int px = DesignToPixels(x + image->xOffset, UISettings.UIScale);
  int py = DesignToPixels(y + image->yOffset, UISettings.UIScale);
  // Only the right and bottom edges are cut below, so a negative position draws nothing.
  if (px < 0 || py < 0 || !image->pixels) return;
  int w = image->pixelWidth, h = image->pixelHeight;
  if (w > target->width - px) w = target->width - px;
  if (h > target->height - py) h = target->height - py;
  // A position past the right edge leaves w negative, which would become a huge byte count in
  // memcpy; a negative h just ends the loop at once.
  if (w <= 0) return;
  for (int row = 0; row < h; row++)
    memcpy(&target->pixels[static_cast<int64_t>(py + row) * target->width + px],
           &image->pixels[static_cast<int64_t>(row) * image->pixelWidth], static_cast<size_t>(w) * sizeof(uint32_t));
}

void DrawImageCopyRegion(DrawSurface *target, SkinImage *image, int x, int y, int w, int h) {
  SkinImageLoad(image);
  int scale = UISettings.UIScale;
  int px = DesignToPixels(x, scale), py = DesignToPixels(y, scale);
  int pw = DesignToPixels(w, scale), ph = DesignToPixels(h, scale);
  if (pw < 1 || ph < 1 || px < 0 || py < 0 || !image->pixels) return;
  int64_t right = static_cast<int64_t>(px) + pw, bottom = static_cast<int64_t>(py) + ph;
  // The same coordinates index both buffers, without the image's offsets, so the rectangle must
  // fit each of them before any row is copied.
  if (right > target->width || bottom > target->height || right > image->pixelWidth || bottom > image->pixelHeight)
    return;
  for (int row = py; row < bottom; row++)
    memcpy(&target->pixels[static_cast<int64_t>(row) * target->width + px],
           &image->pixels[static_cast<int64_t>(row) * image->pixelWidth + px], static_cast<size_t>(pw) * sizeof(uint32_t));
}
