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
      {L"UIRefresh", &UISettings.UIRefresh, 50},
      {L"UIScale", &UISettings.UIScale, 100},
      {L"UISkin", &UISettings.UISkin, UI_SKIN_BUILT_IN},
      {L"DialSmoothing", &UISettings.DialSmoothing, 2},
      {L"LFOPhaseIndicator", &UISettings.LFOPhaseIndicator, 2},
  };
  for (const Setting &setting : settings) {
    int value = PreferencesReadInteger(setting.key);
    *setting.field = value ? value : setting.fallback;
  }
}
