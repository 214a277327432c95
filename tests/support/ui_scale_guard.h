// UIScaleGuard: sets the UI scale for one scope of a test and puts the
// default back at its end, so that no scale leaks into other tests.
#pragma once
#include "ui/ui_settings.h"

struct UIScaleGuard {
  explicit UIScaleGuard(int percent) { UISettings.UIScale = percent; }
  ~UIScaleGuard() { UISettings.UIScale = UI_SETTINGS_DEFAULTS.UIScale; }
  UIScaleGuard(const UIScaleGuard &) = delete;
  UIScaleGuard &operator=(const UIScaleGuard &) = delete;
};
