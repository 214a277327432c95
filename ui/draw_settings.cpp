// Stand-ins for the UI scale and the pop-up shadow colour, kept here until the
// UI settings record and the palette take them over.
#include "ui/draw_settings.h"

namespace {

int uiScale = 100;
uint32_t popupShadowColour = 0x7f000000;

}  // namespace

int DrawUIScale(void) { return uiScale; }

void DrawUIScaleSet(int percent) { uiScale = percent; }

uint32_t DrawPopupShadowColour(void) { return popupShadowColour; }

void DrawPopupShadowColourSet(uint32_t colour) { popupShadowColour = colour; }
