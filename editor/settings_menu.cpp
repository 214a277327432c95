// The settings button and the settings menu body with its dialog callbacks:
// the custom skin folder and the custom init patch file.
#include "editor/settings_menu.h"

#include <stdlib.h>
#include <unistd.h>

#include "base/dialog.h"
#include "base/preferences.h"
#include "base/web_addresses.h"
#include "base/widestring.h"
#include "editor/editor_page.h"
#include "editor/standalone.h"
#include "engine/instance.h"
#include "ui/editor_state.h"
#include "ui/menu.h"
#include "ui/platform_services.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"

// Builds the settings menu and carries out its choices with the same code, run twice.
// SettingsMenuShow first runs SettingsMenu to collect the items into a list for the platform menu,
// then SettingsMenuTrampoline runs it again for the answer, and there a MenuItem call that returns
// true leads to its action. MenuOptions and MenuSkins hold the arguments between the two passes,
// so the second offers by the same conditions as the first. Choices that need a path only open a
// dialog; CustomSkinChosen and CustomInitPatchChosen store the result.
const wchar_t *const SettingsSkinNames[] = {L"Default skin", nullptr};

namespace {

// Kept by SettingsMenuShow for the pass that answers the choice.
int32_t MenuOptions = 0;
// Only the pointer is kept, so the caller's array must outlive the open menu.
const wchar_t *const *MenuSkins = nullptr;

struct ScaleItem {
  int32_t percent;
  const wchar_t *text;
  bool large;  // offered only with SETTINGS_LARGE_SCALES
};

// Must stay in ascending order with the large scales last, because ScaleItemsAdd stops at the
// first entry it can't offer.
const ScaleItem ScaleItems[] = {
    {100, L"100% scale", false}, {125, L"125% scale", false}, {150, L"150% scale", false},
    {175, L"175% scale", false}, {200, L"200% scale", false}, {250, L"250% scale", true},
    {300, L"300% scale", true},
};

struct RefreshItem {
  int32_t milliseconds;
  const wchar_t *text;
};

const RefreshItem RefreshItems[] = {
    {17, L"Fast UI refresh"},
    {50, L"Normal UI refresh"},
    {200, L"Slow UI refresh"},
};

const char InitPatchNotAccessible[] = "The selected file could not be accessed. The init patch was not changed.";

int32_t Mark(bool marked) { return marked ? MENU_ITEM_CHECKED : 0; }

void Separator(MenuContext *context) { MenuItem(context, nullptr, MENU_ITEM_SEPARATOR); }

// The path is written first, so the preference already names the new folder when UIScaleAndSkinSet
// runs.
void CustomSkinChosen(MenuContext *, const wchar_t *path) {
  PreferencesWrite(L"CustomSkin", path);
  UIScaleAndSkinSet(UISettings.UIScale, UI_SKIN_CUSTOM);
}

// A negative descriptor means the file could not be opened; the error is shown and the stored
// preference stays as it was.
void CustomInitPatchChosen(MyPlugin *instance, uint64_t, int file, const wchar_t *path) {
  if (file < 0) {
    DialogShowError(instance, InitPatchNotAccessible);
    return;
  }
  // Only the path is kept, so the descriptor has done its work and would leak if left open.
  close(file);
  PreferencesWrite(L"CustomInitPatch", path);
}

// Each scale is offered only when the one before it was.
bool ScaleItemsAdd(MenuContext *context) {
  int32_t maximum = PlatformCalculateMaximumScale(context->instance);
  bool acted = false;
  for (const ScaleItem &item : ScaleItems) {
    // The maximum itself is not offered: with a maximum of 200 the list ends at 175%. With 260 it
    // ends at 250%, or at 200% without SETTINGS_LARGE_SCALES. A maximum of 100 or less gives no
    // scale items.
    if (!(maximum > item.percent) || (item.large && !(MenuOptions & SETTINGS_LARGE_SCALES))) break;
    if (!MenuItem(context, item.text, Mark(UISettings.UIScale == item.percent))) continue;
    UIScaleAndSkinSet(item.percent, UISettings.UISkin);
    acted = true;
  }
  return acted;
}

bool SkinItemsAdd(MenuContext *context) {
  // Leaves before the separator and the custom item too, so a null list removes the whole section.
  if (!MenuSkins) return false;
  bool acted = false;
  Separator(context);
  for (int32_t i = 0; MenuSkins[i]; i++) {
    // Skin numbers start at 1, so entry 0 is ticked when UISkin is 1.
    if (!MenuItem(context, MenuSkins[i], Mark(UISettings.UISkin == i + 1))) continue;
    UIScaleAndSkinSet(UISettings.UIScale, i + 1);
    acted = true;
  }
  if (MenuItem(context, L"Custom skin...", Mark(UISettings.UISkin == UI_SKIN_CUSTOM))) {
    // The skin does not change yet; CustomSkinChosen switches it once there is a folder.
    DialogBrowseFolder(context->instance, CustomSkinChosen, nullptr);
    acted = true;
  }
  return acted;
}

// "!" (or no key) the built-in defaults, "e" the empty patch, else a file.
bool InitPatchItemsAdd(MenuContext *context) {
  wchar_t *value = PreferencesRead(L"CustomInitPatch", 0);
  // Both flags are worked out before the string is freed, as the items below need them. A stored
  // "e" ticks only the empty patch item; a value that is neither mark is taken as a path and ticks
  // the custom item.
  bool builtIn = !value || WideStringCompare(value, L"!") == 0;
  bool empty = value && WideStringCompare(value, L"e") == 0;
  free(value);
  Separator(context);
  if (MenuItem(context, L"Init to default", Mark(builtIn))) {
    PreferencesWrite(L"CustomInitPatch", L"!");
    return true;
  }
  if (MenuItem(context, L"Init to empty patch", Mark(empty))) {
    PreferencesWrite(L"CustomInitPatch", L"e");
    return true;
  }
  if (MenuItem(context, L"Custom init patch...", Mark(!builtIn && !empty))) {
    DialogBrowseFile2(context->instance, ".synthpatch", nullptr, "Patch files", false, true, CustomInitPatchChosen, 0);
    return true;
  }
  return false;
}

}  // namespace

bool SettingsMenu(MenuContext *context) {
  EditorState *editor = context->editor;
  bool acted = false;
  if (EditorStandalone.active) {
    if (MenuItem(context, L"Audio and MIDI...", 0)) {
      EditorSetPage(editor, EDITOR_PAGE_AUDIO_MIDI);
      acted = true;
    }
    Separator(context);
  }
  // The |= operator does not short-circuit, so the sections below are still walked after an
  // earlier item was acted on.
  acted |= ScaleItemsAdd(context);
  acted |= SkinItemsAdd(context);

  Separator(context);
  for (const RefreshItem &item : RefreshItems) {
    if (!MenuItem(context, item.text, Mark(UISettings.UIRefresh == item.milliseconds))) continue;
    UIRefreshSet(item.milliseconds);
    acted = true;
  }

  Separator(context);
  if ((MenuOptions & SETTINGS_DIAL_SMOOTHING) &&
      MenuItem(context, L"Dial smoothing", Mark(UISettings.DialSmoothing == 2))) {
    // Switches between 2 (ticked) and 1; a value other than 2 shows unticked and becomes 2.
    UISettings.DialSmoothing = UISettings.DialSmoothing == 2 ? 1 : 2;
    PreferencesWriteNumber(L"DialSmoothing", static_cast<uint32_t>(UISettings.DialSmoothing));
    acted = true;
  }
  if ((MenuOptions & SETTINGS_CONTENT_FOLDERS) && MenuItem(context, L"Change user content folders", 0)) {
    EditorSetPage(editor, EDITOR_PAGE_CONTENT_FOLDERS);
    acted = true;
  }
  if (MenuOptions & SETTINGS_INIT_PATCH) acted |= InitPatchItemsAdd(context);

  Separator(context);
  if (MenuItem(context, L"About", 0)) {
    EditorSetPage(editor, EDITOR_PAGE_ABOUT);
    acted = true;
  }
  if (MenuItem(context, L"User manual", 0)) {
    PlatformOpenURL(SOLVANE_MANUAL_ADDRESS);
    acted = true;
  }
  if (MenuItem(context, L"Visit website", 0)) {
    PlatformOpenURL(SOLVANE_WEBSITE_ADDRESS);
    acted = true;
  }
  return acted;
}

void SettingsMenuTrampoline(MenuContext *context) { SettingsMenu(context); }

void SettingsMenuShow(MyPlugin *instance, UIElement *anchor, int32_t options, const wchar_t *const *skins) {
  EditorState *editor = instance->editor;
  // Both must be set before SettingsMenu runs below, since it reads them instead of taking
  // parameters.
  MenuOptions = options;
  MenuSkins = skins;
  editor->separatorSeen = 0;
  MenuItemList list = {};
  MenuContext building = {instance, anchor, -1, editor, instance, &list};
  SettingsMenu(&building);
  MenuItemListDropTrailingSeparator(&list);
  PlatformMenuShow2(instance, anchor, list.items, list.count, SettingsMenuTrampoline, nullptr, false, false);
  // The list can go once PlatformMenuShow2 returns: the answering pass takes its options and skins
  // from MenuOptions and MenuSkins.
  MenuItemListFree(&list);
}

int SettingsButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                          void *data) {
  // The shared handling runs first for every message; the cases below only add to it.
  ElementBaseHandler(instance, editor, owner, element, message, data);
  if (message == MSG_ACTIVATE) {
    SettingsMenuShow(instance, element, SETTINGS_BUTTON_OPTIONS, SettingsSkinNames);
  } else if (message == MSG_PAINT_CONTENT) {
    DrawImage(&editor->surface, &SkinImages[SKIN_SETTINGS_BUTTON], element->x, element->y, true);
  } else if (message == MSG_GET_HIGHLIGHT) {
    UIHighlight *highlight = static_cast<UIHighlight *>(data);
    highlight->dx = 2;
    highlight->dy = 5;
    highlight->w = 74;
    highlight->h = 21;
    highlight->radius = 2;
  }
  return 0;
}
