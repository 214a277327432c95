// The unit menu: randomising one unit, the unit preset name prompt, and the
// family's preset files listed from the unit preset folder and loaded.
#include <pthread.h>
#include <stdlib.h>

#include "base/folder.h"
#include "base/preferences.h"
#include "base/widestring.h"
#include "content/editor_hook.h"
#include "editor/parameter_menu.h"
#include "editor/parameter_rules.h"
#include "editor/unit_preset.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "ui/editor_state.h"
#include "ui/menu.h"
#include "ui/platform_services.h"

namespace {

const wchar_t UnitPresetFolderKey[] = L"UserUnitPresets";
constexpr uint64_t PRESET_NAME_EXTRA = 4 * 260;  // room for '/' and a file name

// The folder of the preference, or null when it is not set (an empty value
// counts as not set, so "" never lists the root folder).
wchar_t *UnitPresetFolder() {
  wchar_t *folder = PreferencesRead(UnitPresetFolderKey, PRESET_NAME_EXTRA);
  if (folder && !folder[0]) {
    free(folder);
    folder = nullptr;
  }
  return folder;
}

void UnitRandomise(MyPlugin *instance, int32_t unit) {
  for (int32_t i = 0; i < PARAMETER_COUNT; i++)
    if (ParameterTable[i].unit == unit) ParameterRandomise(instance, i);
  pthread_mutex_lock(&instance->instanceMutex);
  SynthEditorHook(instance, instance->editor, instance, HOOK_EXTRAS_RANDOMISE, unit, nullptr);
  pthread_mutex_unlock(&instance->instanceMutex);
}

// One item per preset file of the family, in directory order; the chosen
// one is loaded. False when no file was listed.
bool UnitPresetItems(MenuContext *context, const wchar_t *folder, int32_t family, int32_t unit, bool *acted) {
  uint64_t length = WideStringLength(folder);
  wchar_t *pattern = static_cast<wchar_t *>(malloc((length + 3) * sizeof(wchar_t)));
  if (!pattern) return false;
  WideStringCopy(pattern, folder);
  WideStringAppend(pattern, L"/*");
  DirectoryIterator iterator = DirectoryIteratorOpen(pattern);
  free(pattern);
  bool listed = false;
  const wchar_t *name;
  bool isFolder, isFile;
  while (DirectoryIteratorNext(&iterator, &name, &isFolder, &isFile)) {
    if (!isFile || !UnitPresetNameMatches(name, family)) continue;
    listed = true;
    wchar_t label[256];
    uint64_t labelLength = WideStringLength(name) - 7;
    for (uint64_t i = 0; i < labelLength; i++) label[i] = name[3 + i];
    label[labelLength] = 0;
    if (!MenuItem(context, label, 0)) continue;
    uint64_t nameLength = WideStringLength(name);
    wchar_t *path = static_cast<wchar_t *>(malloc((length + nameLength + 2) * sizeof(wchar_t)));
    if (path) {
      WideStringCopy(path, folder);
      WideStringAppend(path, L"/");
      WideStringAppend(path, name);
      UnitPresetLoadFile(context->instance, unit, path);
      free(path);
    }
    *acted = true;
  }
  DirectoryIteratorClose(&iterator);
  return listed;
}

void UnitMenuOpen(MenuContext *context) {
  UnitMenu(context, context->editor->menuUnitFamily, context->editor->menuUnit);
}

}  // namespace

uint64_t UnitPresetPromptValue(int32_t family, int32_t unit) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(unit)) << 16) | (static_cast<uint32_t>(family) & 0xffff);
}

bool UnitMenu(MenuContext *context, int32_t family, int32_t unit) {
  MyPlugin *instance = context->instance;
  bool acted = false;
  if (MenuItem(context, L"Randomize unit", 0)) {
    UnitRandomise(instance, unit);
    acted = true;
  }
  if (MenuItem(context, L"Save as unit preset...", 0)) {
    DialogShowTextPrompt(instance, "Enter the name for the unit preset:", "", UnitPresetSave,
                         UnitPresetPromptValue(family, unit), nullptr);
    acted = true;
  }
  MenuItem(context, nullptr, MENU_ITEM_SEPARATOR);
  wchar_t *folder = UnitPresetFolder();
  bool listed = folder && UnitPresetItems(context, folder, family, unit, &acted);
  free(folder);
  if (!listed) MenuItem(context, L"(no unit presets)", MENU_ITEM_DISABLED);
  return acted;
}

void UnitMenuShow(MyPlugin *instance, UIElement *anchor, int32_t family, int32_t unit) {
  EditorState *editor = instance->editor;
  editor->menuUnitFamily = family;
  editor->menuUnit = unit;
  editor->separatorSeen = 0;
  MenuItemList list = {};
  MenuContext building = {instance, anchor, -1, editor, instance, &list};
  UnitMenuOpen(&building);
  MenuItemListDropTrailingSeparator(&list);
  PlatformMenuShow2(instance, anchor, list.items, list.count, UnitMenuOpen, nullptr, false, false);
  MenuItemListFree(&list);
}

void UnitPresetSave(MenuContext *context, const char *name) {
  uint64_t value = reinterpret_cast<uintptr_t>(context->user);
  int32_t family = static_cast<int32_t>(value & 0xffff);
  int32_t unit = static_cast<int32_t>(static_cast<uint32_t>(value >> 16));
  wchar_t *folder = UnitPresetFolder();
  if (!folder) return;
  char *bytes = WideStringToBytes(folder, WIDE_STRING_WHOLE);
  free(folder);
  // A file that cannot be written is passed over without a message.
  if (bytes) UnitPresetSaveToFolder(context->instance, bytes, family, unit, name ? name : "");
  free(bytes);
}
