// The patch menu: building its records, answering the sub-menus, running the
// chosen command and loading the chosen patch.
#include "editor/patch_menu.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/array.h"
#include "base/dialog.h"
#include "base/folder.h"
#include "base/preferences.h"
#include "base/string_pool.h"
#include "base/widestring.h"
#include "content/bank.h"
#include "content/factory_directory.h"
#include "content/patch.h"
#include "editor/patch_commands.h"
#include "engine/instance.h"
#include "ui/platform_services.h"

namespace {

// Builds the patch menu one level at a time as an array of records and carries out what the user
// picks. PatchMenuShow builds the top level; PatchMenuGetItems fills a sub-menu from the data its
// parent record carried, which is a small number or a folder pattern. A chosen item reaches
// PatchMenuCommand with its tag and the data of the menu that held it, and PatchMenuSelect turns
// that data and the label back into a patch. Labels and patterns are borrowed, so those made here
// live in the menu string pool, which is cleared before a new menu is built.
struct RecordList {
  MenuItemRecord *items;
  uint64_t count;
  uint64_t capacity;
  bool failed;
};

void Append(RecordList *list, const MenuItemRecord &record) {
  // A failure sticks: once one reservation fails, later appends do nothing. The builders can
  // therefore append without checking, and PatchMenuBuild tests the flag once at the end.
  if (list->failed || !ArrayReserve(&list->items, &list->capacity, list->count + 1, 16)) {
    list->failed = true;
    return;
  }
  list->items[list->count++] = record;
}

void AppendItem(RecordList *list, const wchar_t *label, uint64_t tag, bool disabled = false) {
  MenuItemRecord record = {};
  record.label = label;
  record.tag = tag;
  record.disabled = disabled;
  Append(list, record);
}

void AppendSubmenu(RecordList *list, const wchar_t *label, const void *data) {
  MenuItemRecord record = {};
  record.label = label;
  record.hasSubmenu = 1;
  record.submenuData = const_cast<void *>(data);
  Append(list, record);
}

void AppendSeparator(RecordList *list) {
  MenuItemRecord record = {};
  record.separator = 1;
  Append(list, record);
}

// Sub-menu data mixes small numbers with pointers, so this test has to come before the data is
// used as a string. PATCH_MENU_RECENT must stay above the last category number, or the recent
// patches would be taken for a category.
bool IsCategory(uintptr_t data) { return data >= 1 && data <= FACTORY_CATEGORY_COUNT; }

// "patches/" + category + suffix as bytes; false when the category is 64
// characters or more.
bool CategoryPrefix(int32_t category, const char *suffix, char *out, size_t size) {
  const wchar_t *name = FactoryCategories[category - 1];
  if (WideStringLength(name) >= 64) return false;
  char *bytes = WideStringToBytes(name, WIDE_STRING_WHOLE);
  if (!bytes) return false;
  int written = snprintf(out, size, "patches/%s%s", bytes, suffix);
  free(bytes);
  // snprintf returns the length it needed, so a result of size or more means the prefix was cut
  // and is rejected.
  return written > 0 && static_cast<size_t>(written) < size;
}

void BuildCategory(RecordList *list, int32_t category) {
  char prefix[128];
  // The trailing slash stops a category from also collecting the rows of another whose name merely
  // begins with the same letters.
  if (!CategoryPrefix(category, "/", prefix, sizeof(prefix))) return;
  size_t length = strlen(prefix);
  uint64_t first = list->count;
  for (int32_t row = 0; row < FactoryDirectoryCount; row++)
    if (strlen(FactoryDirectory[row].path) > length && strncmp(FactoryDirectory[row].path, prefix, length) == 0)
      AppendItem(list, FactoryDirectory[row].name, PATCH_MENU_SELECT);
  // Sorts only the records added by this call, starting at first; with fewer than two there is
  // nothing to order.
  if (!list->failed && list->count - first > 1)
    qsort(list->items + first, list->count - first, sizeof(MenuItemRecord), MenuItemCompare);
}

void BuildRecent(MyPlugin *instance, RecordList *list) {
  for (int i = 0; i < PATCH_HISTORY_SIZE; i++) {
    const MemoryStream &entry = instance->history.entries[i];
    // The history is filled from the front, so the first empty entry ends the list.
    if (!entry.data || entry.position == 0) break;
    char title[128];
    // The stream's data begins with the patch name; strnlen bounded by position keeps the read
    // inside the written bytes even without a terminator. A first entry named Pad becomes "1 Pad",
    // and that label is all PatchHistoryRestore later gets to find the entry.
    snprintf(title, sizeof(title), "%d %.*s", i + 1, static_cast<int>(strnlen(reinterpret_cast<const char *>(entry.data),
                                                                                entry.position)),
             reinterpret_cast<const char *>(entry.data));
    wchar_t *wide = WideStringFromBytes(title, -1);
    // The record only borrows its label, so the text moves to the pool and outlives this function;
    // the converted string itself is freed.
    wchar_t *kept = wide ? MenuStringPoolAdd(wide) : nullptr;
    free(wide);
    if (kept) AppendItem(list, kept, PATCH_MENU_SELECT);
  }
}

void BuildFolder(RecordList *list, const wchar_t *pattern, bool top) {
  WideStringList folders = {}, files = {};
  FolderList(pattern, L".synthpatch", &folders, &files, false);
  for (uint64_t i = 0; i < folders.count; i++) {
    // The sub-menu's pattern must still exist when the user opens it, after this call has
    // returned, hence the pool. A folder whose pattern cannot be stored is left out.
    const wchar_t *data = MenuStringPoolAddSubfolder(pattern, folders.items[i]);
    if (data) AppendSubmenu(list, folders.items[i], data);
  }
  for (uint64_t i = 0; i < files.count; i++) AppendItem(list, files.items[i], PATCH_MENU_SELECT);
  bool empty = folders.count == 0 && files.count == 0;
  // The records appended above still point at the listed strings, so the emptiness test is taken
  // before the lists go, and the strings must outlast them.
  WideStringListFree(&folders);
  WideStringListFree(&files);
  if (empty) {
    AppendItem(list, top ? L"(no user patches)" : L"(no patches in folder)", PATCH_MENU_SELECT, true);
  } else if (!top) {
    AppendSeparator(list);
    AppendItem(list, L"Export as bank...", PATCH_MENU_EXPORT_BANK);
  }
}

bool CategoryHasPatches(int32_t category) {
  char prefix[128];
  if (!CategoryPrefix(category, "", prefix, sizeof(prefix))) return false;
  size_t length = strlen(prefix);
  for (int32_t row = 0; row < FactoryDirectoryCount; row++)
    if (strncmp(FactoryDirectory[row].path, prefix, length) == 0) return true;
  return false;
}

// A copy of text without its last character; null when out of memory.
wchar_t *WithoutLast(const wchar_t *text) {
  uint64_t length = WideStringLength(text);
  wchar_t *copy = static_cast<wchar_t *>(malloc((length + 1) * sizeof(wchar_t)));
  if (!copy) return nullptr;
  WideStringCopy(copy, text);
  if (length > 0) copy[length - 1] = 0;
  return copy;
}

}  // namespace

MenuItemRecord *PatchMenuBuild(MyPlugin *instance, bool top, const void *data, int, uint64_t *count) {
  RecordList list = {};
  // The same argument is read as a number or a pointer. With top set it is the user folder
  // pattern; otherwise the category and recent numbers are ruled out before it is treated as a
  // string.
  uintptr_t value = reinterpret_cast<uintptr_t>(data);
  if (top) {
    AppendItem(&list, L"Save patch...", PATCH_MENU_SAVE);
    AppendItem(&list, L"Initialise patch", PATCH_MENU_INITIALISE);
    AppendSubmenu(&list, L"Recent patches", reinterpret_cast<const void *>(PATCH_MENU_RECENT));
    AppendItem(&list, L"Show patches folder", PATCH_MENU_SHOW_FOLDER);
    AppendItem(&list, L"Import bank...", PATCH_MENU_IMPORT_BANK);
    AppendSeparator(&list);
    for (int32_t category = 1; category <= FACTORY_CATEGORY_COUNT; category++)
      if (CategoryHasPatches(category))
        AppendSubmenu(&list, FactoryCategories[category - 1], reinterpret_cast<const void *>(uintptr_t(category)));
    AppendSeparator(&list);
    if (data) BuildFolder(&list, static_cast<const wchar_t *>(data), true);
  } else if (IsCategory(value)) {
    BuildCategory(&list, static_cast<int32_t>(value));
  } else if (value == PATCH_MENU_RECENT) {
    BuildRecent(instance, &list);
  } else if (data) {
    BuildFolder(&list, static_cast<const wchar_t *>(data), false);
  }
  // Drops a partly built array rather than show an incomplete menu. A sub-menu without records
  // also yields null with count 0, because nothing was ever reserved.
  if (list.failed) {
    free(list.items);
    *count = 0;
    return nullptr;
  }
  *count = list.count;
  return list.items;
}

MenuItemRecord *PatchMenuGetItems(MyPlugin *instance, bool top, const void *data, int unused, uint64_t *count) {
  return PatchMenuBuild(instance, top, data, unused, count);
}

void PatchMenuSelect(MyPlugin *instance, const void *data, const wchar_t *label) {
  uintptr_t value = reinterpret_cast<uintptr_t>(data);
  if (!label) return;
  if (IsCategory(value)) {
    char path[256];
    if (WideStringLength(label) >= 64) return;
    char *name = WideStringToBytes(label, WIDE_STRING_WHOLE);
    char prefix[128];
    // Rebuilds the directory path from category and label, so a factory row's name must equal its
    // file name without the extension. For category Bass and label Deep the path is
    // "patches/Bass/Deep.synthpatch".
    bool made = name && CategoryPrefix(static_cast<int32_t>(value), "/", prefix, sizeof(prefix)) &&
                snprintf(path, sizeof(path), "%s%s.synthpatch", prefix, name) < static_cast<int>(sizeof(path));
    free(name);
    if (!made) return;
    for (int32_t row = 0; row < FactoryDirectoryCount; row++)
      if (strcmp(FactoryDirectory[row].path, path) == 0) PatchLoadFactory(instance, row);
    return;
  }
  if (value == PATCH_MENU_RECENT) {
    PatchHistoryRestore(instance, label);
    return;
  }
  if (!data) return;
  wchar_t *folder = WithoutLast(static_cast<const wchar_t *>(data));
  if (!folder) return;
  wchar_t *path = static_cast<wchar_t *>(
      malloc((WideStringLength(folder) + WideStringLength(label) + 12) * sizeof(wchar_t)));
  if (path) {
    WideStringCopy(path, folder);
    WideStringAppend(path, label);
    WideStringAppend(path, L".synthpatch");
  }
  free(folder);
  if (!path) return;
  PatchLoadFromPath(instance, path, true);
  PatchNameFromWidePath(instance, path);
  free(path);
}

void PatchMenuCommand(MenuContext *context, const wchar_t *label) {
  MyPlugin *instance = context->instance;
  uint64_t tag = static_cast<uint64_t>(context->chosen);
  // Save and initialise share the numbers 1 and 5 with the generic commands, so they finish here.
  // The other menu tags are no command numbers and fall through; a new tag must avoid 7, 10, 11
  // and 12 as well.
  if (PatchCommandRun(instance, static_cast<int32_t>(context->chosen))) return;
  if (tag == PATCH_MENU_SELECT) {
    PatchMenuSelect(instance, context->user, label);
  } else if (tag == PATCH_MENU_SHOW_FOLDER) {
    if (!context->user || IsCategory(reinterpret_cast<uintptr_t>(context->user))) return;
    wchar_t *folder = WithoutLast(static_cast<const wchar_t *>(context->user));
    if (folder) PlatformOpenURL(folder);
    free(folder);
  } else if (tag == PATCH_MENU_IMPORT_BANK || tag == PATCH_MENU_EXPORT_BANK) {
    bool exportBank = tag == PATCH_MENU_EXPORT_BANK;
    DialogBrowseFile2(instance, ".synthbank", nullptr, "Bank files", false, !exportBank, BankJobStart,
                      BankJobValue(static_cast<const wchar_t *>(context->user), exportBank));
  }
}

void PatchMenuShow(MyPlugin *instance, UIElement *anchor) {
  wchar_t *folder = PreferencesRead(L"UserPatches", 0);
  if (!folder) return;
  // Invalidates every string of the previous menu, so it must run before the new pattern is added.
  // The pool is not cleared on the way out because sub-menus and the callback still use the
  // pattern.
  MenuStringPoolClear();
  const wchar_t *pattern = MenuStringPoolAddSubfolder(L"*", folder);
  free(folder);
  if (!pattern) return;
  uint64_t count = 0;
  MenuItemRecord *records = PatchMenuBuild(instance, true, pattern, 0, &count);
  if (records) ShowPatchMenuWithData(instance, anchor, records, count, PatchMenuCommand, const_cast<wchar_t *>(pattern));
  free(records);
}
