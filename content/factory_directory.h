// The factory patches: the directory of the ".synthpatch" files in the
// resource pack (generated with the pack), their categories, and loading one.
#pragma once
#include <stdint.h>
#include <wchar.h>

struct MyPlugin;

struct FactoryDirectoryRow {
  uint32_t size;        // bytes of the patch file in the pack
  const char *path;     // "patches/" + category + "/" + display name + ".synthpatch"
  const wchar_t *name;  // the display name
};

// Defined by the tables the pack builder writes: rows in byte order of their
// paths, closed by a row with a null path; the offsets run parallel.
extern const int32_t FactoryDirectoryCount;
extern const FactoryDirectoryRow FactoryDirectory[];
extern const uint64_t FactoryDirectoryOffsets[];

// The categories, numbered 1 to 13 in this order (entry 0 is category 1).
constexpr int32_t FACTORY_CATEGORY_COUNT = 13;
extern const wchar_t *const FactoryCategories[FACTORY_CATEGORY_COUNT];

// Loads row of the directory from the pack (pushing the history), makes the
// row the patch source and names the patch after the row's file name.
// Nothing happens for a row outside the directory.
void PatchLoadFactory(MyPlugin *instance, int32_t row);
