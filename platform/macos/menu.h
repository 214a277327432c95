// Pop-up menus from MenuItemRecord arrays, shown below an element or at the
// pointer, and opening web addresses and folders with the system.
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "ui/menu_context.h"
#include "ui/menu_item.h"

struct MyPlugin;
struct ToolkitMenu;
struct UIElement;

typedef void (*MenuCallback)(MenuContext *context);

// Appends one item per record: separators, the borrowed label or else the
// owned text as title, the tag (or the record's index when tags are off),
// checked and disabled states.
void PlatformMenuPopulate(MyPlugin *instance, ToolkitMenu *menu, const MenuItemRecord *records, uint64_t count,
                          bool useTags);
// Shows the records below the anchor (or at the pointer), waits until the menu
// closed, and on a choice calls callback with {instance, anchor, the tag or
// index, editor, instance, user}, then ends the hover. Frees every record's
// owned text; the array stays the caller's.
void PlatformMenuShow2(MyPlugin *instance, UIElement *anchor, MenuItemRecord *records, uint64_t count,
                       MenuCallback callback, void *user, bool useTags, bool unused);
// A text starting with '/' opens that folder; any other opens as a web address.
void PlatformOpenURL(const wchar_t *text);
