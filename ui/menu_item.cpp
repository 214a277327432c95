// Natural-order comparators of menu items.
#include "ui/menu_item.h"
#include "base/natural.h"

// Compares one text field of two whole records for both comparators here; qsort passes element
// addresses, so an array of record pointers does not fit.
int MenuItemCompareNatural(const void *a, const void *b) {
  return WideStringCompareNatural(static_cast<const MenuItemRecord *>(a)->text,
                                  static_cast<const MenuItemRecord *>(b)->text);
}

int MenuItemCompare(const void *a, const void *b) {
  return WideStringCompareNatural(static_cast<const MenuItemRecord *>(a)->label,
                                  static_cast<const MenuItemRecord *>(b)->label);
}
