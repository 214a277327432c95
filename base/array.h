// Growable heap arrays: one rule for making an array of records hold more,
// shared by every list that appends one item (or a few) at a time.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <limits>

// Header-only, so that the drawing core and the build tools that compile its
// sources use it without linking the foundation library.

// Makes *items (capacity items of itemSize bytes) hold at least needed items.
// Nothing happens while needed fits; otherwise the new capacity is the largest
// of twice the old one, needed and least, and the array is reallocated. False,
// with items and capacity unchanged, when memory runs out or the capacity
// would pass most or the byte size would overflow.
inline bool ArrayReserveBytes(void **items, uint64_t *capacity, uint64_t needed, uint64_t least, uint64_t most,
                              size_t itemSize) {
  if (needed <= *capacity) return true;
  uint64_t wanted = *capacity > most / 2 ? most : *capacity * 2;
  if (wanted < needed) wanted = needed;
  if (wanted < least) wanted = least;
  if (wanted > most || itemSize == 0 || wanted > SIZE_MAX / itemSize) return false;
  void *grown = realloc(*items, static_cast<size_t>(wanted) * itemSize);
  if (!grown) return false;
  *items = grown;
  *capacity = wanted;
  return true;
}

// The same for a record's typed pointer and its capacity field, whatever the
// field's integer type (the capacity never grows past what that type holds).
template <typename Item, typename Count>
bool ArrayReserve(Item **items, Count *capacity, uint64_t needed, uint64_t least = 0) {
  if (needed <= static_cast<uint64_t>(*capacity)) return true;
  void *grown = *items;
  uint64_t grownCapacity = static_cast<uint64_t>(*capacity);
  uint64_t most = static_cast<uint64_t>(std::numeric_limits<Count>::max());
  if (!ArrayReserveBytes(&grown, &grownCapacity, needed, least, most, sizeof(Item))) return false;
  *items = static_cast<Item *>(grown);
  *capacity = static_cast<Count>(grownCapacity);
  return true;
}
