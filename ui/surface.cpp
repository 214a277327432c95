// Solid fills, outlines, rounded fills and pop-up shadows on the draw surface.
// Edges are computed in 64 bits so that huge or wrapped lengths only clip.
#include "ui/surface.h"

#include "ui/colour.h"
#include "ui/design_units.h"
#include "ui/palette.h"
#include "ui/ui_settings.h"

#include <math.h>

namespace {

// The rectangle clipped to the surface, through the blend rule, row by row:
// opaque colours are stored, alpha 0 draws nothing.
void FillClipped(DrawSurface *surface, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t colour) {
  int64_t left = x < 0 ? 0 : x;
  int64_t top = y < 0 ? 0 : y;
  int64_t right = x + w > surface->width ? surface->width : x + w;
  int64_t bottom = y + h > surface->height ? surface->height : y + h;
  // A zero or negative length also ends here, because x + w is then no greater than left.
  // OutlineBars relies on this when its side bars have no height.
  if (right <= left || bottom <= top) return;
  uint32_t a = colour >> 24;
  if (a == 0) return;
  // The narrowing is lossless, as the clipped span is no wider than the surface.
  int count = static_cast<int>(right - left);
  for (int64_t row = top; row < bottom; row++) {
    uint32_t *pixel = surface->pixels + row * surface->width + left;
    // Opaque colours bypass the blend because its >> 8 would darken them: 255 * 255 >> 8 is 254,
    // not 255.
    if (a == 255) {
      for (int i = 0; i < count; i++) pixel[i] = colour;
      continue;
    }
    // The colour's share of both channel pairs is computed once per row.
    uint32_t redBlue = (colour & 0xff00ff) * a;
    // Masking leaves eight empty bits above each channel, enough room for its product with an
    // 8-bit alpha, so red and blue can share one word.
    uint32_t green = (colour & 0xff00) * a;
    // The two weights add up to 255, so a channel's weighted sum is at most 65025 and never
    // carries into its neighbour.
    uint32_t keep = 255 - a;
    for (int i = 0; i < count; i++) {
      uint32_t d = pixel[i];
      // Colour 200 at alpha 128 over 100 gives (200 * 128 + 100 * 127) >> 8 = 149. The result is
      // always stored with alpha 255.
      pixel[i] = (((redBlue + (d & 0xff00ff) * keep) >> 8) & 0xff00ff) |
                 (((green + (d & 0xff00) * keep) >> 8) & 0xff00) | 0xff000000;
    }
  }
}

// Four bars inside the edge of (x, y, w, h): top and bottom across the whole
// width, the sides only between them.
void OutlineBars(DrawSurface *surface, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t colour, int64_t line) {
  FillClipped(surface, x, y, w, line, colour);
  FillClipped(surface, x, y + h - line, w, line, colour);
  // The sides leave out the corners so that a translucent colour is not blended there a second
  // time. With h = 10 and line = 1 they are 8 pixels high.
  FillClipped(surface, x, y + line, line, h - 2 * line, colour);
  FillClipped(surface, x + w - line, y + line, line, h - 2 * line, colour);
}

// a + b in the wrapping 32-bit arithmetic of the conversions, without
// signed overflow.
int AddWrapping(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

}  // namespace

void DrawFillRect(DrawSurface *surface, int x, int y, int w, int h, uint32_t colour) {
  FillClipped(surface, x, y, w, h, colour);
}

void DrawFillRectScaled(DrawSurface *surface, int x, int y, int w, int h, uint32_t colour) {
  int s = UISettings.UIScale;
  FillClipped(surface, DesignToPixels(x, s), DesignToPixels(y, s), DesignToPixels(w, s), DesignToPixels(h, s), colour);
}

void DrawPopupShadow(DrawSurface *surface, int x, int y, int w, int h) {
  int s = UISettings.UIScale;
  uint32_t colour = Palette[PAL_POPUP_SHADOW];
  // The thickness is converted once, so both bars come out equally thick wherever they lie.
  int three = DesignToPixels(3, s);
  // Sums of design values are converted as sums.
  FillClipped(surface, DesignToPixels(AddWrapping(x, w), s), DesignToPixels(AddWrapping(y, 3), s), three,
              DesignToPixels(h, s), colour);
  // This bar stops where the right one begins, leaving the corner to that one. For x = 10, y = 20,
  // w = 100, h = 50 at 100 %, the right bar covers 110 to 113 by 23 to 73 and this one 13 to 110
  // by 70 to 73.
  FillClipped(surface, DesignToPixels(AddWrapping(x, 3), s), DesignToPixels(AddWrapping(y, h), s),
              DesignToPixels(AddWrapping(w, -3), s), three, colour);
}

void DrawFillRoundedRect(DrawSurface *surface, int x, int y, int w, int h, uint32_t colour, int radius) {
  if (radius <= 0) {
    FillClipped(surface, x, y, w, h, colour);
    return;
  }
  if (w < 1 || h < 1) return;
  // Clipping comes before rounding, so the corners are those of the visible part, and the corner
  // loops can write pixels without bounds tests.
  int64_t left = x < 0 ? 0 : x;
  int64_t top = y < 0 ? 0 : y;
  int64_t right = static_cast<int64_t>(x) + w > surface->width ? surface->width : static_cast<int64_t>(x) + w;
  int64_t bottom = static_cast<int64_t>(y) + h > surface->height ? surface->height : static_cast<int64_t>(y) + h;
  if (right <= left || bottom <= top) return;
  int x0 = static_cast<int>(left), y0 = static_cast<int>(top);
  int W = static_cast<int>(right - left), H = static_cast<int>(bottom - top);
  int r = radius;
  // Half the shorter side is the limit, which keeps the corner squares from overlapping. A side of
  // 1 pixel gives r = 0, and the middle band then fills everything.
  if (r > W / 2) r = W / 2;
  if (r > H / 2) r = H / 2;

  // Three bands cover all but the four r × r corner squares, without overlap, so translucent
  // colours blend once per pixel. For W = 20, H = 10, r = 3 they are 14 × 3, 20 × 4 and 14 × 3.
  FillClipped(surface, x0 + r, y0, W - 2 * r, r, colour);
  FillClipped(surface, x0, y0 + r, W, H - 2 * r, colour);
  FillClipped(surface, x0 + r, y0 + H - r, W - 2 * r, r, colour);

  uint32_t alpha = colour >> 24;
  // Squared integer distances settle the pixels well outside or well inside the arc, so the square
  // root is taken only near it.
  int outside = (r + 1) * (r + 1), inside = (r - 1) * (r - 1);
  for (int corner = 0; corner < 4; corner++) {
    // Bit 0 picks the right side and bit 1 the bottom, so corner 2 is the bottom left.
    bool rightSide = corner & 1, bottomSide = corner & 2;
    int cx = rightSide ? W - r : r, cy = bottomSide ? H - r : r;
    int column0 = rightSide ? W - r : 0, row0 = bottomSide ? H - r : 0;
    for (int py = row0; py < row0 + r; py++) {
      uint32_t *row = surface->pixels + static_cast<int64_t>(y0 + py) * surface->width + x0;
      for (int px = column0; px < column0 + r; px++) {
        int dx = cx - px, dy = cy - py;
        int d2 = dx * dx + dy * dy;
        if (d2 > outside) continue;
        if (d2 < inside) {
          DrawBlendPixel(row + px, colour);
          continue;
        }
        // The half moves the measure to the pixel's centre, which makes left and right mirror each
        // other: with r = 4, column 0 gives 3.5 and column W - 1 gives -3.5.
        float fx = static_cast<float>(dx) - 0.5f, fy = static_cast<float>(dy) - 0.5f;
        float g = sqrtf(fx * fx + fy * fy);
        if (g < static_cast<float>(r) - 0.5f) {
          DrawBlendPixel(row + px, colour);
        } else if (g < static_cast<float>(r) + 0.5f) {
          // Coverage falls linearly from full at r - 0.5 to none at r + 0.5. With r = 4, g = 4.25
          // and alpha 255 it is 0.25 * 255, cut to 63.
          uint32_t edge = static_cast<uint32_t>((0.5f - g + static_cast<float>(r)) * static_cast<float>(alpha));
          if (edge) DrawBlendPixel(row + px, ColourWithAlpha(colour, edge));
        }
      }
    }
  }
}

void DrawFillRoundedRectScaled(DrawSurface *surface, int x, int y, int w, int h, uint32_t colour, int radius) {
  int s = UISettings.UIScale;
  DrawFillRoundedRect(surface, DesignToPixels(x, s), DesignToPixels(y, s), DesignToPixels(w, s), DesignToPixels(h, s),
                      colour, DesignToPixelsUnsigned(radius, s));
}

void DrawRectOutline(DrawSurface *surface, int x, int y, int w, int h, uint32_t colour, int lineWidth) {
  // Without this test a zero width would still draw the two side bars, since their thickness does
  // not depend on w.
  if (w == 0 || h == 0) return;
  int s = UISettings.UIScale;
  OutlineBars(surface, DesignToPixels(x, s), DesignToPixels(y, s), DesignToPixelsUnsigned(w, s),
              DesignToPixelsUnsigned(h, s), colour, lineWidth);
}

void DrawRectOutlinePixels(DrawSurface *surface, int x, int y, int w, int h, uint32_t colour, int lineWidth) {
  if (w == 0 || h == 0) return;
  OutlineBars(surface, x, y, w, h, colour, lineWidth);
}

void DrawRectOutlineOutside(DrawSurface *surface, int x, int y, int w, int h, uint32_t colour) {
  if (w == 0 || h == 0) return;
  int s = UISettings.UIScale;
  // The 64-bit variables keep the one-pixel steps outward from overflowing.
  int64_t X = DesignToPixels(x, s), Y = DesignToPixels(y, s);
  int64_t W = DesignToPixelsUnsigned(w, s), H = DesignToPixelsUnsigned(h, s);
  // The top and bottom bars are two pixels longer to take in the corners, and the sides span only
  // H, so no pixel is blended twice.
  FillClipped(surface, X - 1, Y - 1, W + 2, 1, colour);
  FillClipped(surface, X - 1, Y + H, W + 2, 1, colour);
  FillClipped(surface, X - 1, Y, 1, H, colour);
  FillClipped(surface, X + W, Y, 1, H, colour);
}
