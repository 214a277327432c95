// The settings button and its menu: scale, skin, custom skin folder, refresh
// rate, dial smoothing, the content folders, the init patch, about and links.
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "ui/builtin_elements.h"

struct MenuContext;

// Option bits of the settings menu.
constexpr int32_t SETTINGS_CONTENT_FOLDERS = 1;  // "Change user content folders"
constexpr int32_t SETTINGS_DIAL_SMOOTHING = 2;   // "Dial smoothing"
constexpr int32_t SETTINGS_INIT_PATCH = 4;       // the three init patch items
constexpr int32_t SETTINGS_LARGE_SCALES = 8;     // "250% scale" and "300% scale" where the maximum allows
// What the settings button offers: no init patch items.
constexpr int32_t SETTINGS_BUTTON_OPTIONS = SETTINGS_CONTENT_FOLDERS | SETTINGS_DIAL_SMOOTHING | SETTINGS_LARGE_SCALES;

// The skin names, null-terminated; skin number i (from 1) is entry i - 1.
extern const wchar_t *const SettingsSkinNames[];

// SettingsButtonHandler, of the interface file's `button_settings`, is
// declared with the other built-in names in ui/builtin_elements.h.
// Keeps options and skins (null: no skin items) for the answering pass,
// builds SettingsMenu, drops a trailing separator and shows it below anchor.
void SettingsMenuShow(MyPlugin *instance, UIElement *anchor, int32_t options, const wchar_t *const *skins);
// The menu body with the options and skins SettingsMenuShow kept; true when
// an item was acted on.
bool SettingsMenu(MenuContext *context);
void SettingsMenuTrampoline(MenuContext *context);
