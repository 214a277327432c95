// Reading the five UI settings from the preferences file into UISettings,
// once, when the first instance starts.
#include "base/preferences.h"
#include "ui/ui_settings.h"

void UISettingsRead(void) {
  struct Setting {
    const wchar_t *key;
    int *field;
    int fallback;  // used when the key is absent or holds 0
  };
  const Setting settings[] = {
      {L"UIRefresh", &UISettings.UIRefresh, UI_SETTINGS_DEFAULTS.UIRefresh},
      {L"UIScale", &UISettings.UIScale, UI_SETTINGS_DEFAULTS.UIScale},
      {L"UISkin", &UISettings.UISkin, UI_SETTINGS_DEFAULTS.UISkin},
      {L"DialSmoothing", &UISettings.DialSmoothing, UI_SETTINGS_DEFAULTS.DialSmoothing},
      {L"LFOPhaseIndicator", &UISettings.LFOPhaseIndicator, UI_SETTINGS_DEFAULTS.LFOPhaseIndicator},
  };
  for (const Setting &setting : settings) {
    int value = PreferencesReadInteger(setting.key);
    *setting.field = value ? value : setting.fallback;
  }
}
