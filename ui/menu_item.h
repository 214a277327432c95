// Pop-up menu items: the records the shared code hands to the platform's
// native menus.
#pragma once
#include <stdint.h>
#include <wchar.h>

struct MenuItemRecord {
  const wchar_t *label;  // shown when not null; borrowed
  wchar_t *text;         // shown when label is null; owned, freed after the menu closed
  uint8_t hasSubmenu;    // opens a sub-menu filled on demand from submenuData
  uint8_t separator;
  uint8_t disabled;
  uint8_t checked;
  void *submenuData;
  uint64_t tag;          // reported as the chosen value for menus shown with tags
  uint8_t newColumn;     // the item starts a new column of the menu
};

// qsort comparators in natural order: by the owned text, and by the borrowed label.
int MenuItemCompareNatural(const void *a, const void *b);
int MenuItemCompare(const void *a, const void *b);
