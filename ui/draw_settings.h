// The process-wide values the drawing core reads from subsystems that are
// not part of it: the UI scale percent, the pop-up shadow and accent colours.
#pragma once
#include <stdint.h>

// The UI scale percent the Scaled drawing functions convert with; it mirrors
// UISettings.UIScale (100 until set).
int DrawUIScale(void);
void DrawUIScaleSet(int percent);

// The colour of pop-up drop shadows; it mirrors Palette[PAL_POPUP_SHADOW]
// (0x7f000000 until set).
uint32_t DrawPopupShadowColour(void);
void DrawPopupShadowColourSet(uint32_t colour);

// The border colour of accent boxes; it mirrors the copy of PAL_ACCENT_COLOR
// that the skin loader keeps (0xff9c68e8, the palette default in surface
// order, until set).
uint32_t DrawAccentColour(void);
void DrawAccentColourSet(uint32_t colour);
