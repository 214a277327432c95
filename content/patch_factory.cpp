// Factory patches: the category names and loading a directory row from the
// resource pack.
#include "content/factory_directory.h"

#include <stdlib.h>

#include "base/respack.h"
#include "base/stream.h"
#include "content/patch.h"
#include "engine/instance.h"

// Holds the category labels and turns a directory row into the current patch: the row's bytes in
// the pack are wrapped as a stream for PatchLoadFromStream, then the source and the name are taken
// from the row.
const wchar_t *const FactoryCategories[FACTORY_CATEGORY_COUNT] = {
    L"Factory Arps",        L"Factory Basses",      L"Factory Chorders",   L"Factory Drums",
    L"Factory Effects",     L"Factory Hard Leads",  L"Factory Instruments", L"Factory Leads",
    L"Factory Pads",        L"Factory Plucks",      L"Factory Sequences",  L"Factory Soft Leads",
    L"Factory Trancegates",
};

void PatchLoadFactory(MyPlugin *instance, int32_t row) {
  if (row < 0 || row >= FactoryDirectoryCount || !ResPackIsLoaded()) return;
  const FactoryDirectoryRow &entry = FactoryDirectory[row];
  MemoryStream stream = MemoryStreamForReading(ResPack(FactoryDirectoryOffsets[row]), entry.size);
  PatchLoadFromStream(instance, &stream);
  free(instance->patchSource.path);
  instance->patchSource = PatchSource{PATCH_SOURCE_FACTORY, row, nullptr};
  // Naming follows the load, because a load replaces the whole program, its name included.
  PatchNameFromPath(instance, entry.path);
}
