// Stand-ins for the UI scale, the pop-up shadow and the accent colour, kept
// here until the UI settings record and the palette take them over.
#include "ui/draw_settings.h"

namespace {

int uiScale = 100;
uint32_t popupShadowColour = 0x7f000000;
uint32_t accentColour = 0xff9c68e8;

}  // namespace

int DrawUIScale(void) { return uiScale; }

void DrawUIScaleSet(int percent) { uiScale = percent; }

uint32_t DrawPopupShadowColour(void) { return popupShadowColour; }

void DrawPopupShadowColourSet(uint32_t colour) { popupShadowColour = colour; }

uint32_t DrawAccentColour(void) { return accentColour; }

void DrawAccentColourSet(uint32_t colour) { accentColour = colour; }
