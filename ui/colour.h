// The colour word every drawing function shares (red in bits 0-7, green 8-15,
// blue 16-23, alpha 24-31) and the one blend rule that lays a colour on a pixel.
#pragma once
#include <stdint.h>

inline uint32_t ColourMake(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  return (red & 0xff) | (green & 0xff) << 8 | (blue & 0xff) << 16 | (alpha & 0xff) << 24;
}

inline uint32_t ColourRed(uint32_t colour) { return colour & 0xff; }
inline uint32_t ColourGreen(uint32_t colour) { return colour >> 8 & 0xff; }
inline uint32_t ColourBlue(uint32_t colour) { return colour >> 16 & 0xff; }
inline uint32_t ColourAlpha(uint32_t colour) { return colour >> 24; }

// The colour with its alpha replaced (alpha 0..255).
inline uint32_t ColourWithAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0xffffff) | alpha << 24; }

// The blend rule: alpha 255 stores the colour, alpha 0 leaves the pixel, any
// other alpha mixes each channel as (a × colour + (255 − a) × pixel) >> 8 and
// makes the pixel opaque. Red and blue share one 32-bit multiply, green the
// other; neither can carry into its neighbour.
inline void DrawBlendPixel(uint32_t *pixel, uint32_t colour) {
  uint32_t a = colour >> 24;
  if (a == 255) {
    *pixel = colour;
    return;
  }
  if (a == 0) return;
  uint32_t d = *pixel;
  uint32_t redBlue = (((colour & 0xff00ff) * a + (d & 0xff00ff) * (255 - a)) >> 8) & 0xff00ff;
  uint32_t green = (((colour & 0xff00) * a + (d & 0xff00) * (255 - a)) >> 8) & 0xff00;
  *pixel = redBlue | green | 0xff000000;
}
