// Pop-up menus from MenuItemRecord arrays, shown below an element or at the
// pointer, and opening web addresses and folders with the system.
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "ui/menu_context.h"
#include "ui/menu_item.h"
#include "ui/platform_services.h"

struct MyPlugin;
struct ToolkitMenu;
struct UIElement;


// Appends one item per record: separators, the borrowed label or else the
// owned text as title, the tag (or the record's index when tags are off),
// checked and disabled states.
void PlatformMenuPopulate(MyPlugin *instance, ToolkitMenu *menu, const MenuItemRecord *records, uint64_t count,
                          bool useTags);
