// Immediate-mode menu items: the building pass appends records, the answering
// pass counts down to the chosen one, both counting a run of separators once.
#include "ui/menu.h"

#include <stdlib.h>
#include <string.h>

#include "base/array.h"
#include "base/widestring.h"
#include "ui/platform_services.h"
#include "ui/editor_state.h"

// The record is copied with its text pointer, not the text. On false the list has not taken the
// record, so the caller still has the text to free.
bool MenuItemListAppend(MenuItemList *list, const MenuItemRecord *record) {
  if (!ArrayReserve(&list->items, &list->capacity, list->count + 1)) return false;
  list->items[list->count++] = *record;
  return true;
}

void MenuItemListDropTrailingSeparator(MenuItemList *list) {
  if (list->count > 0 && list->items[list->count - 1].separator) list->count--;
}

void MenuItemRecordsFreeTexts(MenuItemRecord *records, uint64_t count) {
  for (uint64_t i = 0; i < count; i++) {
    free(records[i].text);
    records[i].text = nullptr;
  }
}

void MenuItemListFree(MenuItemList *list) {
  free(list->items);
  *list = MenuItemList{};
}

wchar_t *MenuTextWithoutAccelerators(const wchar_t *text) {
  if (!text) text = L"";
  uint64_t length = WideStringLength(text);
  wchar_t *copy = static_cast<wchar_t *>(malloc((length + 1) * sizeof(wchar_t)));
  if (!copy) return nullptr;
  uint64_t n = 0;
  // Dropping '&' can just shorten the text, so the full length is room enough: "Cu&t" becomes
  // "Cut", and "&&" vanishes entirely.
  for (uint64_t i = 0; i < length; i++)
    if (text[i] != L'&') copy[n++] = text[i];
  copy[n] = 0;
  return copy;
}

// The answering pass must meet the same items in the same order as the building pass, since an
// item is known by its position alone. With Copy, a separator and Paste, a chosen of 2 drops to 1
// at Copy and 0 at the separator, so Paste answers true.
bool MenuItemAdd(MenuContext *context, const wchar_t *text, int32_t flags) {
  MenuItemList *list = static_cast<MenuItemList *>(context->user);
  EditorState *editor = context->editor;
  if (list) {
    MenuItemRecord record = {};
    if (flags == MENU_ITEM_SEPARATOR) {
      if (list->count > 0 && list->items[list->count - 1].separator) return false;
      record.separator = 1;
      MenuItemListAppend(list, &record);
      return false;
    }
    record.text = MenuTextWithoutAccelerators(text);
    record.disabled = (flags & MENU_ITEM_DISABLED) != 0;
    record.checked = (flags & MENU_ITEM_CHECKED) != 0;
    // An item that cannot be listed would shift every later index, so a
    // record without text stands in for it.
    if (!MenuItemListAppend(list, &record)) free(record.text);
    return false;
  }
  if (flags == MENU_ITEM_SEPARATOR) {
    // A run of separators made one record in the building pass, so it may lower the count once;
    // otherwise later items would answer for the wrong index.
    if (!editor->separatorSeen) {
      editor->separatorSeen = 1;
      context->chosen--;
    }
    return false;
  }
  editor->separatorSeen = 0;
  bool chosen = context->chosen == 0;
  context->chosen--;
  return chosen && !(flags & MENU_ITEM_DISABLED);
}

void EditorMenuFromStrings(MyPlugin *instance, UIElement *anchor, const wchar_t *const *strings, uint64_t count,
                           const int64_t checked[4], void (*callback)(MenuContext *context), void *user) {
  MenuItemList list = {};
  for (uint64_t i = 0; i < count; i++) {
    const wchar_t *text = strings[i] ? strings[i] : L"";
    // The separator takes a record but no tag: "A", "-B", "C" give four records, and B and C keep
    // the tags 1 and 2.
    if (text[0] == L'-') {
      MenuItemRecord separator = {};
      separator.separator = 1;
      MenuItemListAppend(&list, &separator);
      text++;
    }
    MenuItemRecord record = {};
    record.text = MenuTextWithoutAccelerators(text);
    record.tag = i;
    // An unused -1 matches nothing, because i starts at 0.
    for (int c = 0; c < 4; c++) record.checked |= checked[c] == static_cast<int64_t>(i);
    if (!MenuItemListAppend(&list, &record)) free(record.text);
  }
  PlatformMenuShow2(instance, anchor, list.items, list.count, callback, user, true, false);
  MenuItemListFree(&list);
}
