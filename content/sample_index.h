// The sample library index: the process-wide list of the samples in the
// content store folder, loaded from its "index.ini", with lookups and listings.
#pragma once
#include <stdint.h>
#include <wchar.h>

constexpr int32_t SAMPLE_KIND_SAMPLE = 1;
constexpr int32_t SAMPLE_KIND_WAVETABLE = 2;
constexpr uint64_t SAMPLE_INDEX_FILE_LIMIT = 268435456;

struct SampleIndexEntry {
  char *name;  // owned
  uint64_t id;
  int32_t kind;         // SAMPLE_KIND_..., 0 when the section named none
  int32_t subcategory;
  uint8_t factory;      // from the resource pack: cannot be deleted
};

struct SampleIndexRecord {
  SampleIndexEntry *items;
  uint64_t count;
  uint64_t capacity;
};

// Sorted by id after every load. Every function below takes the index's one
// lock, so a worker's lookup never overlaps a reload on the main thread.
extern SampleIndexRecord SampleIndex;

// Adds the user index (the "index.ini" of UserContentStore) and sorts.
void SampleDatabaseLoadIndex(void);
void SampleDatabaseClear(void);
// Appends the entries of one index text (writable, followed by a 0 byte).
void SampleDatabaseParseIndex(char *text, uint64_t length, bool factory);
int SampleIndexEntryCompare(const void *a, const void *b);
// The entry's name (valid until the index changes), or null for id 0 or an unknown id.
const char *SampleDatabaseGetName(uint64_t id, int32_t *subcategory);
// Whether an entry has this id (the bisection imports use to skip known samples).
bool SampleDatabaseContains(uint64_t id);
// The id of the first entry with exactly this name and subcategory, or 0.
uint64_t SampleDatabaseFindByName(const char *name, int32_t subcategory);
// Whether any entry has exactly this name.
bool SampleDatabaseHasName(const char *name);
// Whether an entry has this id, walking the whole index (entries added since
// the last load are not sorted); its factory flag when asked.
bool SampleDatabaseFindEntry(uint64_t id, bool *factory);
// Appends a copy when its name is set; the index is not re-sorted.
void SampleDatabaseAddEntry(const SampleIndexEntry *entry);
// New wide copies of the names of that kind and subcategory in natural order;
// the caller frees each and the array. Null with count 0 when there are none.
wchar_t **SampleDatabaseListNamesWide(uint64_t *count, int32_t kind, int32_t subcategory);

struct SampleNameList {
  const char **items;  // borrowed from the index
  uint64_t count;
  uint64_t capacity;
};
// The same names as borrowed byte strings; free the list's items array.
SampleNameList SampleDatabaseListNames(int32_t kind, int32_t subcategory);
// The id at rand() modulo the count; 0 when the index is empty.
uint64_t SampleDatabaseRandomId(void);
