// The sample library index: parsing "index.ini" sections into entries,
// sorting by id, and the lookups and name lists the pickers and imports use.
#include "content/sample_index.h"

#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/array.h"
#include "base/file.h"
#include "base/ini.h"
#include "base/natural.h"
#include "base/preferences.h"
#include "base/widestring.h"

// Keeps one process-wide array of sample entries, filled from INI text and read by the lookups and
// name lists. A load reads the text, IndexParse turns a named section into an entry that owns its
// name, and a sort by id follows so that IndexFind can bisect. Entries appended outside a load
// stay unsorted until the next one, which is why SampleDatabaseFindEntry walks the array while
// SampleDatabaseGetName and SampleDatabaseContains rely on the order. The public functions that
// touch the array take one mutex; the unnamed-namespace helpers expect it to be held already.
SampleIndexRecord SampleIndex;

namespace {

// Not recursive: a function holding it must call the Index helpers, not another public function
// that locks again.
pthread_mutex_t sampleIndexLock = PTHREAD_MUTEX_INITIALIZER;

// Holds the lock for the enclosing scope, so the early returns below release it too.
struct IndexLock {
  IndexLock() { pthread_mutex_lock(&sampleIndexLock); }
  ~IndexLock() { pthread_mutex_unlock(&sampleIndexLock); }
};

// Appends without locking; false (entry unchanged) when memory runs out.
bool IndexAppend(const SampleIndexEntry *entry) {
  SampleIndexRecord *index = &SampleIndex;
  if (!ArrayReserve(&index->items, &index->capacity, index->count + 1)) return false;
  // The struct copy carries the name pointer, so the index owns the string from here on and
  // IndexClear frees it.
  index->items[index->count++] = *entry;
  return true;
}

// Adds the terminator itself, so the source need not end at length; length 0 gives an empty
// string, not null. The caller owns the copy.
char *TextCopy(const char *text, uint64_t length) {
  char *copy = static_cast<char *>(malloc(length + 1));
  if (!copy) return nullptr;
  memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

// Frees the names before the array that holds their pointers. Zeroing the record leaves a null
// array with capacity 0, so a later append starts afresh and a second clear does nothing.
void IndexClear() {
  for (uint64_t i = 0; i < SampleIndex.count; i++) free(SampleIndex.items[i].name);
  free(SampleIndex.items);
  SampleIndex = SampleIndexRecord{};
}

// atoi's reading, saturating instead of overflowing.
int32_t SubcategoryParse(const char *text) {
  // Text without a leading number gives 0, and "3000000000" is cut to 2147483647.
  long long value = strtoll(text, nullptr, 10);
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// Collects one section at a time in pending and appends it when the next section starts. Only a
// section with a name becomes an entry; category and subcategory may come before or after the
// name.
void IndexParse(char *text, uint64_t length, bool factory) {
  IniState state = IniStateForText(text, length);
  SampleIndexEntry pending = {};
  pending.factory = factory;
  while (IniReadLine(&state, true)) {
    if (state.keyLength == 0) {
      // A successful append hands the name to the index; after a failed one it still belongs to
      // pending and must be freed here.
      if (pending.name && !IndexAppend(&pending)) free(pending.name);
      pending = SampleIndexEntry{};
      pending.factory = factory;
    } else if (strcmp(state.key, "name") == 0) {
      // The first name in a section wins, so a repeated key cannot leak the earlier copy. The
      // section title is the id as 16 hex digits: "00000000000000ff" gives 255.
      if (!pending.name && state.sectionLength == 16) {
        pending.name = TextCopy(state.value, state.valueLength);
        pending.id = strtoull(state.section, nullptr, 16);
      }
    } else if (strcmp(state.key, "category") == 0) {
      if (strcmp(state.value, "sample") == 0) pending.kind = SAMPLE_KIND_SAMPLE;
      if (strcmp(state.value, "wavetable") == 0) pending.kind = SAMPLE_KIND_WAVETABLE;
    } else if (strcmp(state.key, "subcategory") == 0) {
      pending.subcategory = SubcategoryParse(state.value);
    }
  }
  // No further section start follows the last section, so it is appended here.
  if (pending.name && !IndexAppend(&pending)) free(pending.name);
}

// Bisects the half-open range from low to high, so the array must be sorted by id. With ids 2, 5,
// 9 and a search for 9, middle 1 finds 5, low becomes 2 and the next probe hits. Of entries
// sharing an id, whichever is probed first is returned.
const SampleIndexEntry *IndexFind(uint64_t id) {
  uint64_t low = 0, high = SampleIndex.count;
  while (low < high) {
    uint64_t middle = low + (high - low) / 2;
    uint64_t found = SampleIndex.items[middle].id;
    if (found == id) return &SampleIndex.items[middle];
    if (found < id) low = middle + 1;
    else high = middle;
  }
  return nullptr;
}

bool EntryMatches(const SampleIndexEntry &entry, int32_t kind, int32_t subcategory) {
  return entry.kind == kind && entry.subcategory == subcategory;
}

}  // namespace

// Compares instead of subtracting, because a 64-bit difference does not fit the int result: ids 0
// and 4294967296 could come out equal.
int SampleIndexEntryCompare(const void *a, const void *b) {
  uint64_t x = static_cast<const SampleIndexEntry *>(a)->id, y = static_cast<const SampleIndexEntry *>(b)->id;
  return x < y ? -1 : x > y ? 1 : 0;
}

// Appends to what the index already holds, so a reload needs SampleDatabaseClear first or the
// entries appear twice.
void SampleDatabaseLoadIndex(void) {
  // The factory directory of this build lists no sample index, so every entry is the user's.
  wchar_t *folder = PreferencesRead(L"UserContentStore", 16 * sizeof(wchar_t));
  IndexLock lock;
  if (folder) {
    // Writes 10 characters and a terminator behind the folder, within the 16 characters of room
    // asked for in the read.
    wcscat(folder, L"/index.ini");
    uint64_t size = 0;
    uint8_t *text = FileReadAll(folder, SAMPLE_INDEX_FILE_LIMIT, &size);
    if (text) IndexParse(reinterpret_cast<char *>(text), size, false);
    // The kept names are copies, so the text can go right after parsing.
    free(text);
    free(folder);
  }
  // Runs even when no file was read, since entries parsed or added earlier need the order too.
  if (SampleIndex.count > 1) qsort(SampleIndex.items, SampleIndex.count, sizeof(SampleIndexEntry), SampleIndexEntryCompare);
}

void SampleDatabaseClear(void) {
  IndexLock lock;
  IndexClear();
}

// Leaves the new entries unsorted; the next SampleDatabaseLoadIndex brings them into id order.
void SampleDatabaseParseIndex(char *text, uint64_t length, bool factory) {
  IndexLock lock;
  IndexParse(text, length, factory);
}

const char *SampleDatabaseGetName(uint64_t id, int32_t *subcategory) {
  if (id == 0) return nullptr;
  IndexLock lock;
  const SampleIndexEntry *entry = IndexFind(id);
  if (!entry) return nullptr;
  // Written only when the entry is found; otherwise the caller's value stays as it was.
  if (subcategory) *subcategory = entry->subcategory;
  return entry->name;
}

bool SampleDatabaseContains(uint64_t id) {
  IndexLock lock;
  return IndexFind(id) != nullptr;
}

// After a load the array is in id order, so the match with the lowest id wins.
uint64_t SampleDatabaseFindByName(const char *name, int32_t subcategory) {
  if (!name) return 0;
  IndexLock lock;
  for (uint64_t i = 0; i < SampleIndex.count; i++)
    if (SampleIndex.items[i].subcategory == subcategory && strcmp(SampleIndex.items[i].name, name) == 0)
      return SampleIndex.items[i].id;
  return 0;
}

bool SampleDatabaseHasName(const char *name) {
  if (!name) return false;
  IndexLock lock;
  for (uint64_t i = 0; i < SampleIndex.count; i++)
    if (strcmp(SampleIndex.items[i].name, name) == 0) return true;
  return false;
}

bool SampleDatabaseFindEntry(uint64_t id, bool *factory) {
  IndexLock lock;
  for (uint64_t i = 0; i < SampleIndex.count; i++) {
    if (SampleIndex.items[i].id != id) continue;
    if (factory) *factory = SampleIndex.items[i].factory != 0;
    return true;
  }
  return false;
}

void SampleDatabaseAddEntry(const SampleIndexEntry *entry) {
  if (!entry->name) return;
  // The copy gets its own name, so the caller keeps ownership of the one passed in. It is made
  // before the lock is taken, which keeps the allocation out of the locked part.
  SampleIndexEntry copy = *entry;
  copy.name = TextCopy(entry->name, strlen(entry->name));
  if (!copy.name) return;
  IndexLock lock;
  if (!IndexAppend(&copy)) free(copy.name);
}

wchar_t **SampleDatabaseListNamesWide(uint64_t *count, int32_t kind, int32_t subcategory) {
  *count = 0;
  IndexLock lock;
  uint64_t n = 0;
  // Counts first, then fills, under one hold of the lock, so the second pass cannot find more than
  // n names.
  for (uint64_t i = 0; i < SampleIndex.count; i++) n += EntryMatches(SampleIndex.items[i], kind, subcategory);
  if (n == 0) return nullptr;
  wchar_t **names = static_cast<wchar_t **>(calloc(n, sizeof(wchar_t *)));
  if (!names) return nullptr;
  uint64_t made = 0;
  for (uint64_t i = 0; i < SampleIndex.count; i++) {
    if (!EntryMatches(SampleIndex.items[i], kind, subcategory)) continue;
    wchar_t *wide = WideStringFromBytes(SampleIndex.items[i].name, -1);
    // A name that fails to convert is left out, so count can be below n. Even with count 0 a
    // non-null array must be freed by the caller.
    if (wide) names[made++] = wide;
  }
  qsort(names, made, sizeof(wchar_t *), WideStringCompareNaturalForSort);
  *count = made;
  return names;
}

SampleNameList SampleDatabaseListNames(int32_t kind, int32_t subcategory) {
  SampleNameList list = {};
  IndexLock lock;
  for (uint64_t i = 0; i < SampleIndex.count; i++) {
    if (!EntryMatches(SampleIndex.items[i], kind, subcategory)) continue;
    // When memory runs out the list is cut short and the names gathered so far are still sorted
    // and returned.
    if (!ArrayReserve(&list.items, &list.capacity, list.count + 1, 16)) break;
    list.items[list.count++] = SampleIndex.items[i].name;
  }
  if (list.count > 1) qsort(list.items, list.count, sizeof(char *), StringCompareNaturalForSort);
  return list;
}

uint64_t SampleDatabaseRandomId(void) {
  IndexLock lock;
  // Also keeps the modulo below from dividing by zero. With 5 entries, a rand() of 17 picks index
  // 2.
  if (SampleIndex.count == 0) return 0;
  return SampleIndex.items[static_cast<uint64_t>(rand()) % SampleIndex.count].id;
}
