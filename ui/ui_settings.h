// The process-wide UI settings: the five values read from the preferences
// when the first instance starts, and the accent colour the skin loader copies.
#pragma once
#include <stdint.h>

constexpr int UI_SKIN_BUILT_IN = 1;
constexpr int UI_SKIN_CUSTOM = 65535;

struct UISettingsRecord {
  int UIScale;            // percent; design units × UIScale / 100 are pixels
  int UISkin;             // UI_SKIN_BUILT_IN, or UI_SKIN_CUSTOM for the custom skin folder
  int UIRefresh;          // editor timer period, milliseconds
  int DialSmoothing;
  int LFOPhaseIndicator;
  uint32_t AccentColour;  // the border of accent boxes: PAL_ACCENT_COLOR as SkinLoad left it
};

// Main thread only; the render never reads it. Holds the defaults (scale 100,
// built-in skin, 50 ms, 2, 2, the default accent) until the settings are read.
extern UISettingsRecord UISettings;

// Reads UIRefresh, UIScale, UISkin, DialSmoothing and LFOPhaseIndicator from
// the preferences, in that order; 0 or absent gives 50, 100, 1, 2, 2. Values
// are not validated.
void UISettingsRead(void);
// Store the new scale and skin, reload the skin and palette, write both as
// numbers, and resize every instance's editor, in instance-list order.
void UIScaleAndSkinSet(int scale, int skin);
// Store and write the refresh period; every running editor timer restarts with it.
void UIRefreshSet(int milliseconds);
