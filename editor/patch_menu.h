// The patch menu: patch commands, recent patches, the factory patches by
// category and the user's patch folders, sub-menus filled as they open.
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "ui/menu_context.h"
#include "ui/menu_item.h"

struct MyPlugin;
struct UIElement;

// Item tags: the command an item runs.
constexpr uint64_t PATCH_MENU_SELECT = 0;
constexpr uint64_t PATCH_MENU_SAVE = 1;
constexpr uint64_t PATCH_MENU_SHOW_FOLDER = 3;
constexpr uint64_t PATCH_MENU_IMPORT_BANK = 4;
constexpr uint64_t PATCH_MENU_INITIALISE = 5;
constexpr uint64_t PATCH_MENU_EXPORT_BANK = 6;

// Sub-menu data: a category number 1..13, the recent patches, or else a
// folder pattern ending in "/*" kept in MenuStringPool.
constexpr uintptr_t PATCH_MENU_RECENT = 14;

// The menu's records (the caller frees the array; labels are borrowed): the
// top level with top set and data the user folder pattern, else the sub-menu
// that data names. Null with count 0 when memory runs out.
MenuItemRecord *PatchMenuBuild(MyPlugin *instance, bool top, const void *data, int unused, uint64_t *count);
// The same, for the platform's filler of sub-menus as they open.
MenuItemRecord *PatchMenuGetItems(MyPlugin *instance, bool top, const void *data, int unused, uint64_t *count);
// The menu's callback: context->chosen is the tag and context->user the data
// of the menu that held the item (the user folder pattern at the top level).
void PatchMenuCommand(MenuContext *context, const wchar_t *label);
// Loads the patch the label names in the menu of data.
void PatchMenuSelect(MyPlugin *instance, const void *data, const wchar_t *label);
// Shows the whole menu below anchor; nothing when no user patch folder is set.
void PatchMenuShow(MyPlugin *instance, UIElement *anchor);
