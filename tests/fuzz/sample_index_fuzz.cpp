// Fuzz target for the sample index text: arbitrary bytes parsed as "index.ini"
// (twice, the second time as factory entries), every entry checked, then the lookups run.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "content/sample_index.h"

namespace {

void FuzzCheck(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "sample_index_fuzz: invariant broken: %s\n", what);
  abort();
}

// The text in a buffer of exactly its length and the 0 the parser expects.
char *FuzzTextCopy(const uint8_t *data, size_t size) {
  char *text = static_cast<char *>(malloc(size + 1));
  if (size) memcpy(text, data, size);
  text[size] = 0;
  return text;
}

// Every entry has a zero-terminated name of one line, no longer than the
// text, a known kind and the factory flag of the parse that made it.
void FuzzCheckEntries(uint64_t from, uint64_t to, size_t size, bool factory) {
  FuzzCheck(SampleIndex.count == to && SampleIndex.count <= SampleIndex.capacity, "count within capacity");
  for (uint64_t i = from; i < to; i++) {
    const SampleIndexEntry &entry = SampleIndex.items[i];
    FuzzCheck(entry.name != nullptr, "an entry has a name");
    size_t length = strlen(entry.name);
    FuzzCheck(length <= size, "a name is no longer than the text");
    FuzzCheck(memchr(entry.name, '\n', length) == nullptr, "a name holds no line feed");
    FuzzCheck(entry.kind == 0 || entry.kind == SAMPLE_KIND_SAMPLE || entry.kind == SAMPLE_KIND_WAVETABLE,
              "a known kind");
    FuzzCheck(entry.factory == (factory ? 1 : 0), "the factory flag of its parse");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The text is parsed as the user's index, then again as factory entries.
  char *text = FuzzTextCopy(data, size);
  SampleDatabaseParseIndex(text, size, false);
  free(text);
  uint64_t user = SampleIndex.count;
  FuzzCheckEntries(0, user, size, false);
  text = FuzzTextCopy(data, size);
  SampleDatabaseParseIndex(text, size, true);
  free(text);
  FuzzCheck(SampleIndex.count == 2 * user, "the same text gives the same entries");
  FuzzCheckEntries(user, SampleIndex.count, size, true);

  // Sorted as a load leaves it, every entry is found by its id and its name.
  if (SampleIndex.count > 1)
    qsort(SampleIndex.items, SampleIndex.count, sizeof(SampleIndexEntry), SampleIndexEntryCompare);
  for (uint64_t i = 0; i < SampleIndex.count; i++) {
    const SampleIndexEntry entry = SampleIndex.items[i];
    FuzzCheck(i == 0 || SampleIndex.items[i - 1].id <= entry.id, "sorted by id");
    int32_t subcategory = 0;
    const char *name = SampleDatabaseGetName(entry.id, &subcategory);
    FuzzCheck((name != nullptr) == (entry.id != 0), "every id but 0 is found");
    FuzzCheck(SampleDatabaseContains(entry.id), "contained");
    FuzzCheck(SampleDatabaseHasName(entry.name), "its name is known");
    uint64_t named = SampleDatabaseFindByName(entry.name, entry.subcategory);
    FuzzCheck(named == 0 || SampleDatabaseFindEntry(named, nullptr), "a name leads to an entry");
    bool factory = false;
    FuzzCheck(SampleDatabaseFindEntry(entry.id, &factory), "found by walking");
  }

  // The listings of the first entry's kind and subcategory hold every match.
  if (SampleIndex.count) {
    const SampleIndexEntry first = SampleIndex.items[0];
    uint64_t matches = 0;
    for (uint64_t i = 0; i < SampleIndex.count; i++)
      matches += SampleIndex.items[i].kind == first.kind && SampleIndex.items[i].subcategory == first.subcategory;
    SampleNameList list = SampleDatabaseListNames(first.kind, first.subcategory);
    FuzzCheck(list.count == matches, "the byte listing holds every match");
    free(list.items);
    uint64_t count = 0;
    wchar_t **names = SampleDatabaseListNamesWide(&count, first.kind, first.subcategory);
    FuzzCheck(count == matches, "the wide listing holds every match");
    for (uint64_t i = 0; i < count; i++) free(names[i]);
    free(names);
    FuzzCheck(SampleDatabaseContains(SampleDatabaseRandomId()), "a random id is an entry's");
  } else {
    FuzzCheck(SampleDatabaseRandomId() == 0, "an empty index gives id 0");
  }
  SampleDatabaseClear();
  FuzzCheck(SampleIndex.count == 0 && SampleIndex.items == nullptr, "cleared");
  return 0;
}
