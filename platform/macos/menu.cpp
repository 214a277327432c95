// Pop-up menus: MenuItemRecords become a toolkit menu placed below their
// anchor element; the choice comes back to the caller's callback.
#include "platform/macos/menu.h"

#include <stdlib.h>

#include "engine/instance.h"
#include "platform/macos/editor_window.h"
#include "platform/macos/utf8.h"
#include "platform/toolkit/toolkit.h"
#include "ui/editor_entry.h"

void PlatformMenuPopulate(MyPlugin *, ToolkitMenu *menu, const MenuItemRecord *records, uint64_t count,
                          bool useTags) {
  for (uint64_t i = 0; i < count; i++) {
    const MenuItemRecord &record = records[i];
    if (record.separator) {
      ToolkitMenuAddSeparator(menu);
      continue;
    }
    char *title = UTF8StringFromWideString(record.label ? record.label : record.text);
    ToolkitMenuAddItem(menu, title ? title : "", useTags ? record.tag : i, record.checked != 0, !record.disabled,
                       nullptr);
    free(title);
  }
}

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
    EditorMouseMove(instance, -1, -1, 0, 0, false, false);
  }
  ToolkitMenuDestroy(menu);
  for (uint64_t i = 0; i < count; i++) {
    free(records[i].text);
    records[i].text = nullptr;
  }
}

void PlatformOpenURL(const wchar_t *text) {
  if (!text) return;
  char *address = UTF8StringFromWideString(text);
  if (!address) return;
  ToolkitOpenURL(address, text[0] == L'/');
  free(address);
}
