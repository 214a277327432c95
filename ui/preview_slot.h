// One preview area of the editor: its rectangle, colour and mode. Kept apart
// from the drawing functions so the editor state can hold the 32 slots.
#pragma once
#include <stdint.h>

constexpr int32_t PREVIEW_SLOT_COUNT = 32;

enum PreviewMode : uint8_t {
  PREVIEW_MODE_OSCILLOSCOPE = 0,
  PREVIEW_MODE_HARMONIC_LEVELS = 1,
};

// Filled by preview_configuration; a slot never configured has w and h 0 and
// draws nothing.
struct PreviewSlot {
  int32_t x, y, w, h;      // design units
  const uint32_t *colour;  // a Palette entry, so palette reloads show; null for none
  uint8_t harmonicMode;    // PreviewMode; set only by the slot's mode menu
};
