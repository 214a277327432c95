// Immediate-mode menus: one body declares and answers its items. The body
// runs once to build the item list and again, after the choice, to act on it.
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "ui/menu_context.h"
#include "ui/menu_item.h"

constexpr int32_t MENU_ITEM_CHECKED = 0x1;
constexpr int32_t MENU_ITEM_SEPARATOR = 2;  // exactly 2; 2 with other bits is an ordinary item
constexpr int32_t MENU_ITEM_DISABLED = 0x4;

// The records a building pass appends to (grows to twice its capacity or the
// needed size). While building, MenuContext.user points at it.
struct MenuItemList {
  MenuItemRecord *items;
  uint64_t count;
  uint64_t capacity;
};

// Building pass (the context's list set): appends the item (consecutive
// separators merge; the text loses its '&' characters) and returns false.
// Answering pass (list null): true for the chosen item unless it is disabled.
bool MenuItemAdd(MenuContext *context, const wchar_t *text, int32_t flags);
// The same under the name menu bodies use.
inline bool MenuItem(MenuContext *context, const wchar_t *text, int32_t flags) {
  return MenuItemAdd(context, text, flags);
}

// Appends a record; false (nothing changed) when memory runs out.
bool MenuItemListAppend(MenuItemList *list, const MenuItemRecord *record);
// Drops a separator at the end of the list.
void MenuItemListDropTrailingSeparator(MenuItemList *list);
// Frees the owned texts of the records.
void MenuItemRecordsFreeTexts(MenuItemRecord *records, uint64_t count);
// Frees the records array (not the texts).
void MenuItemListFree(MenuItemList *list);
// A copy of the text without its '&' characters; null when memory runs out.
wchar_t *MenuTextWithoutAccelerators(const wchar_t *text);

struct MyPlugin;
struct UIElement;

// A tagged menu of strings: a string starting with '-' gets a separator
// before it (the '-' is dropped), '&' characters are dropped, each item's tag
// is its string's index, and an item is checked when its index is one of the
// four (-1 where fewer are needed). The callback reads the chosen index from
// the context.
void EditorMenuFromStrings(MyPlugin *instance, UIElement *anchor, const wchar_t *const *strings, uint64_t count,
                           const int64_t checked[4], void (*callback)(MenuContext *context), void *user);
