// Reading the five UI settings from the preferences file into UISettings,
// once, when the first instance starts.
#include "base/preferences.h"
#include "ui/ui_settings.h"

namespace {

bool AnyValue(int) { return true; }

// A scale the skin has images for; outside it the editor would have no size.
bool ScaleKnown(int percent) { return percent >= UI_SCALE_LOWEST && percent <= UI_SCALE_HIGHEST; }

// The built-in skin or the custom one; any other number has no images.
bool SkinKnown(int skin) { return skin == UI_SKIN_BUILT_IN || skin == UI_SKIN_CUSTOM; }

}  // namespace

void UISettingsRead(void) {
  struct Setting {
    const wchar_t *key;
    int *field;
    int fallback;  // used when the key is absent, holds 0 or fails the check
    bool (*usable)(int value);
  };
  const Setting settings[] = {
      {L"UIRefresh", &UISettings.UIRefresh, UI_SETTINGS_DEFAULTS.UIRefresh, AnyValue},
      {L"UIScale", &UISettings.UIScale, UI_SETTINGS_DEFAULTS.UIScale, ScaleKnown},
      {L"UISkin", &UISettings.UISkin, UI_SETTINGS_DEFAULTS.UISkin, SkinKnown},
      {L"DialSmoothing", &UISettings.DialSmoothing, UI_SETTINGS_DEFAULTS.DialSmoothing, AnyValue},
      {L"LFOPhaseIndicator", &UISettings.LFOPhaseIndicator, UI_SETTINGS_DEFAULTS.LFOPhaseIndicator, AnyValue},
  };
  for (const Setting &setting : settings) {
    int value = PreferencesReadInteger(setting.key);
    *setting.field = value && setting.usable(value) ? value : setting.fallback;
  }
}
