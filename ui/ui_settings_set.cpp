// Changing the UI settings for every open instance: scale and skin reload the
// skin and resize every editor; the refresh period restarts every timer.
#include "base/preferences.h"
#include "engine/instance.h"
#include "ui/platform_services.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"

void UIScaleAndSkinSet(int scale, int skin) {
  UISettings.UIScale = scale;
  UISettings.UISkin = skin;
  SkinLoad();
  PreferencesWriteNumber(L"UIScale", static_cast<uint32_t>(scale));
  PreferencesWriteNumber(L"UISkin", static_cast<uint32_t>(skin));
  for (uint64_t i = 0; i < InstanceList.count; i++) ScaleAndSkinChanged(InstanceList.items[i]);
}

void UIRefreshSet(int milliseconds) {
  UISettings.UIRefresh = milliseconds;
  PreferencesWriteNumber(L"UIRefresh", static_cast<uint32_t>(milliseconds));
  for (uint64_t i = 0; i < InstanceList.count; i++) RefreshChanged(InstanceList.items[i]);
}
