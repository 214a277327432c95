// MenuStringPool: a growable list of owned wide strings, emptied whole.
#include "base/string_pool.h"
#include "base/widestring.h"

#include <stdint.h>
#include <stdlib.h>

#include "base/array.h"

namespace {

// Every kept string is a separate heap block whose pointer sits in one static list. Both add
// functions build their text, then pass it to StringPoolKeep, which owns it from there. Callers
// only borrow the result, and MenuStringPoolClear ends all those loans at once.
struct StringPool {
  wchar_t **items;
  uint64_t count;
  uint64_t capacity;
};

StringPool pool;

// Takes ownership even on failure: if the list cannot grow, the text is freed here, so callers
// have nothing to clean up. A null from a failed copy passes straight through.
wchar_t *StringPoolKeep(wchar_t *text) {
  if (!text) return nullptr;
  if (!ArrayReserve(&pool.items, &pool.capacity, pool.count + 1, 64)) {
    free(text);
    return nullptr;
  }
  pool.items[pool.count++] = text;
  return text;
}

}  // namespace

wchar_t *MenuStringPoolAdd(const wchar_t *text) {
  wchar_t *copy = static_cast<wchar_t *>(malloc((WideStringLength(text) + 1) * sizeof(wchar_t)));
  if (copy) WideStringCopy(copy, text);
  return StringPoolKeep(copy);
}

wchar_t *MenuStringPoolAddSubfolder(const wchar_t *parent, const wchar_t *name) {
  uint64_t parentLength = WideStringLength(parent);
  // An empty parent gives 0 here; subtracting 1 from its unsigned length would wrap.
  uint64_t base = parentLength ? parentLength - 1 : 0;
  uint64_t nameLength = WideStringLength(name);
  // The 3 covers the slash, the star and the terminator.
  wchar_t *text = static_cast<wchar_t *>(malloc((base + nameLength + 3) * sizeof(wchar_t)));
  if (!text) return nullptr;
  for (uint64_t i = 0; i < base; i++) text[i] = parent[i];
  for (uint64_t i = 0; i < nameLength; i++) text[base + i] = name[i];
  text[base + nameLength] = '/';
  text[base + nameLength + 1] = '*';
  text[base + nameLength + 2] = 0;
  return StringPoolKeep(text);
}

void MenuStringPoolClear() {
  for (uint64_t i = 0; i < pool.count; i++) free(pool.items[i]);
  free(pool.items);
  // Zeroing the record leaves an empty pool that can be filled again.
  pool = StringPool{};
}
