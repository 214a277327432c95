// Pop-up menus: MenuItemRecords become a toolkit menu placed below their
// anchor element; the choice comes back to the caller's callback.
#include "platform/macos/menu.h"

#include <stdlib.h>

#include <vector>

#include "engine/instance.h"
#include "platform/macos/editor_window.h"
#include "platform/macos/utf8.h"
#include "editor/patch_menu.h"
#include "platform/toolkit/toolkit.h"
#include "ui/editor_entry.h"

namespace {

// The filler of one patch-menu sub-menu: its data and instance, alive until
// the patch menu closed.
struct PatchSubmenuDelegate {
  // Compared with the menu of a choice to find which sub-menu, and so which data, the choice came
  // from.
  ToolkitMenu *menu;
  void *data;
  MyPlugin *instance;
};

// The delegates of the open patch menu; only ShowPatchMenuWithData makes it,
// so only that function accepts records with a sub-menu.
std::vector<PatchSubmenuDelegate *> *patchDelegates = nullptr;

// Called by the toolkit when a sub-menu opens. Its records are requested only then, so a sub-menu
// that is never opened is never built.
void PatchSubmenuOpening(ToolkitMenu *menu, void *user) {
  PatchSubmenuDelegate *delegate = static_cast<PatchSubmenuDelegate *>(user);
  // A sub-menu that is opened again keeps the items of its first filling.
  if (ToolkitMenuItemCount(menu) != 0) return;
  uint64_t count = 0;
  MenuItemRecord *records = PatchMenuGetItems(delegate->instance, false, delegate->data, 0, &count);
  // Nested sub-menus among these records get delegates too, because patchDelegates is still set
  // while the patch menu is up.
  if (records) PlatformMenuPopulate(delegate->instance, menu, records, count, true);
  free(records);
}

}  // namespace

void PlatformMenuPopulate(MyPlugin *instance, ToolkitMenu *menu, const MenuItemRecord *records, uint64_t count,
                          bool useTags) {
  for (uint64_t i = 0; i < count; i++) {
    const MenuItemRecord &record = records[i];
    // Handled before the separator test, so a separator can also be the first entry of a column.
    if (record.newColumn) ToolkitMenuStartColumn(menu);
    if (record.separator) {
      ToolkitMenuAddSeparator(menu);
      continue;
    }
    ToolkitMenu *submenu = nullptr;
    PatchSubmenuDelegate *delegate = nullptr;
    if (record.hasSubmenu && patchDelegates) {
      submenu = ToolkitMenuCreate();
      // On the heap, since the toolkit keeps this pointer as the callback's user value and a
      // growing vector would move delegates stored by value.
      delegate = new PatchSubmenuDelegate{submenu, record.submenuData, instance};
      ToolkitMenuSetOpening(submenu, PatchSubmenuOpening, delegate);
      patchDelegates->push_back(delegate);
    }
    char *title = UTF8StringFromWideString(record.label ? record.label : record.text);
    // Without tags the index counts separators as well: for item, separator, item, the last one
    // gets 2, its position in records.
    ToolkitMenuAddItem(menu, title ? title : "", useTags ? record.tag : i, record.checked != 0, !record.disabled,
                       submenu);
    free(title);
  }
}

// Returns once the menu is closed and the callback has run. The records' texts are freed here
// whether or not something was chosen; the array and the borrowed labels stay with the caller.
void PlatformMenuShow2(MyPlugin *instance, UIElement *anchor, MenuItemRecord *records, uint64_t count,
                       MenuCallback callback, void *user, bool useTags, bool) {
  ToolkitMenu *menu = ToolkitMenuCreate();
  PlatformMenuPopulate(instance, menu, records, count, useTags);
  int32_t x = 0, y = 0, h = 0;
  EditorElementBounds(instance, anchor, &x, &y, nullptr, &h);
  // Just below the anchor's lower edge, left-aligned with it (top-down pixels).
  ToolkitMenuChoice choice;
  bool chosen = ToolkitMenuPopUp(PlatformEditorSheetWindow(instance), menu, x, y + h, &choice);
  if (chosen) {
    MenuContext context = {instance, anchor, static_cast<int32_t>(choice.tag), nullptr, nullptr, user};
    MenuContextBind(instance, &context);
    if (callback) callback(&context);
    // Reports the pointer outside the view after the callback, so that no element stays hovered
    // from before the menu.
    EditorMouseMove(instance, -1, -1, 0, 0, false, false);
  }
  ToolkitMenuDestroy(menu);
  for (uint64_t i = 0; i < count; i++) {
    free(records[i].text);
    // Cleared because the caller still holds the array and must not free the text twice.
    records[i].text = nullptr;
  }
}

void ShowPatchMenuWithData(MyPlugin *instance, UIElement *anchor, MenuItemRecord *records, uint64_t count,
                           PatchMenuCallback callback, void *user) {
  std::vector<PatchSubmenuDelegate *> delegates;
  // Set before populating, which drops the sub-menus of records while this is null.
  patchDelegates = &delegates;
  ToolkitMenu *menu = ToolkitMenuCreate();
  PlatformMenuPopulate(instance, menu, records, count, true);
  int32_t x = 0, y = 0, h = 0;
  EditorElementBounds(instance, anchor, &x, &y, nullptr, &h);
  ToolkitMenuChoice choice;
  bool chosen = ToolkitMenuPopUp(PlatformEditorSheetWindow(instance), menu, x, y + h, &choice);
  if (chosen) {
    void *data = nullptr;
    for (PatchSubmenuDelegate *delegate : delegates)
      if (delegate->menu == choice.menu) data = delegate->data;
    // A choice in the top-level menu matches no delegate, so the callback gets user; one in a
    // sub-menu gets that sub-menu's data, or user if the data is null.
    MenuContext context = {instance, anchor, static_cast<int32_t>(choice.tag), nullptr, nullptr, data ? data : user};
    MenuContextBind(instance, &context);
    wchar_t *title = WideStringFromUTF8(choice.title);
    if (callback && title) callback(&context, title);
    // The title lives only during the callback, which must copy what it wants to keep.
    free(title);
    EditorMouseMove(instance, -1, -1, 0, 0, false, false);
  }
  ToolkitMenuDestroy(menu);
  // Only after the menu is gone, as its sub-menus hold these pointers.
  for (PatchSubmenuDelegate *delegate : delegates) delete delegate;
  // The vector is local, so a later PlatformMenuPopulate must not find its address here.
  patchDelegates = nullptr;
}

void PlatformOpenURL(const wchar_t *text) {
  if (!text) return;
  char *address = UTF8StringFromWideString(text);
  if (!address) return;
  // The flag tells a text that starts with a slash, a folder path, from a web address.
  ToolkitOpenURL(address, text[0] == L'/');
  free(address);
}
