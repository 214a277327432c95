// The palette: 104 named colours every drawing part reads by index, their
// names (palette.ini keys, interface-file colour names) and their defaults.
#pragma once
#include <stdint.h>

#include "ui/palette_ids.h"

// Colour words in surface order (0xAABBGGRR). Holds the defaults until the
// first SkinLoad, which rebuilds it and applies a custom palette.
extern uint32_t Palette[PALETTE_COUNT];
// The PAL_ names in index order.
extern const char *const PaletteNames[PALETTE_COUNT];
// The defaults in 0xAARRGGBB order; loading exchanges red and blue.
extern const uint32_t PaletteDefaults[PALETTE_COUNT];

// 0xAARRGGBB to the colour word and back: bits 0-7 and 16-23 exchanged.
inline uint32_t PaletteSwapRedBlue(uint32_t colour) {
  return (colour & 0xff00ff00) | (colour & 0xff) << 16 | (colour >> 16 & 0xff);
}
