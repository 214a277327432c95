// The process-wide UI settings: the five values read from the preferences
// when the first instance starts, and the accent colour the skin loader copies.
#pragma once
#include <stdint.h>

constexpr int UI_SKIN_BUILT_IN = 1;
constexpr int UI_SKIN_CUSTOM = 65535;
// The scales the skin's three bands cover, in percent.
constexpr int UI_SCALE_LOWEST = 1;
constexpr int UI_SCALE_HIGHEST = 300;

struct UISettingsRecord {
  int UIScale;            // percent; design units × UIScale / 100 are pixels
  int UISkin;             // UI_SKIN_BUILT_IN, or UI_SKIN_CUSTOM for the custom skin folder
  int UIRefresh;          // editor timer period, milliseconds
  int DialSmoothing;
  int LFOPhaseIndicator;
  uint32_t AccentColour;  // the border of accent boxes: PAL_ACCENT_COLOR as SkinLoad left it
};

// The values before the preferences are read, and those of a setting that is
// absent or 0: scale 100, built-in skin, 50 ms, 2, 2, the default accent.
constexpr UISettingsRecord UI_SETTINGS_DEFAULTS = {100, UI_SKIN_BUILT_IN, 50, 2, 2, 0xff9c68e8};

// Main thread only; the render never reads it. Holds UI_SETTINGS_DEFAULTS
// until the settings are read.
extern UISettingsRecord UISettings;

// The scale in percent, the default one while UIScale is 0 or less, so that
// no division by it can fault.
inline int UISettingsScale(void) { return UISettings.UIScale > 0 ? UISettings.UIScale : UI_SETTINGS_DEFAULTS.UIScale; }

// Reads UIRefresh, UIScale, UISkin, DialSmoothing and LFOPhaseIndicator from
// the preferences, in that order; 0 or absent gives the default, and so do a
// scale outside 1..300 % and a skin that is neither built in nor custom
// (a hand-edited file or one from a newer version). The others are used as read.
void UISettingsRead(void);
// Store the new scale and skin, reload the skin and palette, write both as
// numbers, and resize every instance's editor, in instance-list order.
void UIScaleAndSkinSet(int scale, int skin);
// Store and write the refresh period; every running editor timer restarts with it.
void UIRefreshSet(int milliseconds);
