// Patch stepping: the factory order over the directory rows and the walk
// through the user patch folders, sub-folders before files in each folder.
#include "editor/patch_step.h"

#include <stdlib.h>
#include <string.h>

#include "base/folder.h"
#include "base/natural.h"
#include "base/preferences.h"
#include "base/string_pool.h"
#include "base/widestring.h"
#include "content/factory_directory.h"
#include "content/patch.h"
#include "engine/instance.h"

namespace {

// At most this many folder listings before a walk without patch files gives up.
constexpr int PATCH_STEP_LISTINGS = 14;

// The sorted elements are row numbers, so each is looked up in the directory to compare the paths.
int FactoryRowCompare(const void *a, const void *b) {
  return StringCompareNatural(FactoryDirectory[*static_cast<const int32_t *>(a)].path,
                              FactoryDirectory[*static_cast<const int32_t *>(b)].path);
}

void PatchLoadFirstFactory(MyPlugin *instance) {
  int32_t count = 0;
  int32_t *rows = PatchFactoryOrder(&count);
  if (count > 0) PatchLoadFactory(instance, rows[0]);
  free(rows);
}

void PatchStepFactory(MyPlugin *instance, int32_t current, PatchStepDirection direction) {
  int32_t count = 0;
  int32_t *rows = PatchFactoryOrder(&count);
  // A count of 0 comes with a null array, so there is nothing to free.
  if (count == 0) return;
  int32_t target = rows[0];
  for (int32_t i = 0; i < count; i++) {
    if (rows[i] != current) continue;
    // Adding count before subtracting keeps the remainder from going negative: with 5 rows,
    // previous from i = 0 gives (0 + 5 - 1) % 5 = 4. A current row missing from the order leaves
    // the first row as target.
    target = rows[direction == PATCH_STEP_NEXT ? (i + 1) % count : (i + count - 1) % count];
    break;
  }
  free(rows);
  PatchLoadFactory(instance, target);
}

// A pool copy of path cut at its last '/' (the whole path when it has none).
wchar_t *PathParent(const wchar_t *path) {
  // Cutting happens in a pool copy, so the caller's path stays intact and the result needs no
  // free.
  wchar_t *copy = MenuStringPoolAdd(path);
  if (!copy) return nullptr;
  wchar_t *slash = wcsrchr(copy, L'/');
  if (slash) *slash = 0;
  return copy;
}

int64_t ListIndexOf(const WideStringList *list, const wchar_t *text) {
  for (uint64_t i = 0; i < list->count; i++)
    if (WideStringCompare(list->items[i], text) == 0) return static_cast<int64_t>(i);
  return -1;
}

void PatchOpenFile(MyPlugin *instance, const wchar_t *path) {
  PatchLoadFromPath(instance, path, true);
  PatchNameFromWidePath(instance, path);
}

// What one listing decided.
enum WalkMove { WALK_ENTER, WALK_OPEN, WALK_UP, WALK_LOST };

// Walks the folder tree depth first, one listing per pass, until a file is opened. Suppose the
// root holds folder A with files 1 and 2, and file x. Next from A/2 finds no later file, goes up,
// finds A in the root without a later folder, and opens x. Next from x goes up at the root, starts
// over, enters A and opens A/1. Previous takes the same order backwards. If the listing limit is
// reached, no patch is loaded.
void PatchStepFile(MyPlugin *instance, const wchar_t *source, PatchStepDirection direction) {
  bool next = direction == PATCH_STEP_NEXT;
  wchar_t *preference = PreferencesRead(L"UserPatches", 0);
  // Without a user patch folder the walk keeps to the current file's folder.
  const wchar_t *root = preference ? MenuStringPoolAdd(preference) : PathParent(source);
  free(preference);
  // Loading replaces the source, so the walk goes from a copy.
  const wchar_t *current = MenuStringPoolAdd(source);
  if (!root || !current) return;
  bool listParent = true, entering = false;
  for (int listing = 0; listing < PATCH_STEP_LISTINGS; listing++) {
    // After a file or a finished folder, its parent is listed to find its place there; a folder
    // just entered is listed itself.
    const wchar_t *folder = listParent ? PathParent(current) : current;
    if (!folder) return;
    const wchar_t *pattern = MenuStringPoolAddSubfolder(L"*", folder);
    if (!pattern) return;
    WideStringList folders = {}, files = {};
    FolderList(pattern, L".synthpatch", &folders, &files, true);
    int64_t s = static_cast<int64_t>(folders.count), f = static_cast<int64_t>(files.count);
    WalkMove move = WALK_UP;
    const wchar_t *target = nullptr;
    if (entering) {
      if (next && s > 0) move = WALK_ENTER, target = folders.items[0];
      else if (next && f > 0) move = WALK_OPEN, target = files.items[0];
      else if (!next && f > 0) move = WALK_OPEN, target = files.items[f - 1];
      else if (!next && s > 0) move = WALK_ENTER, target = folders.items[s - 1];
    } else if (int64_t k = ListIndexOf(&folders, current); k >= 0) {
      // Going forward, files follow the last sub-folder. Going back from the first sub-folder
      // there is nothing earlier here, so the move stays WALK_UP.
      if (next && k + 1 < s) move = WALK_ENTER, target = folders.items[k + 1];
      else if (next && f > 0) move = WALK_OPEN, target = files.items[0];
      else if (!next && k > 0) move = WALK_ENTER, target = folders.items[k - 1];
    } else if (int64_t i = ListIndexOf(&files, current); i >= 0) {
      if (next && i + 1 < f) move = WALK_OPEN, target = files.items[i + 1];
      else if (!next && i > 0) move = WALK_OPEN, target = files.items[i - 1];
      else if (!next && s > 0) move = WALK_ENTER, target = folders.items[s - 1];
    } else {
      // The current item is no longer in its folder, for example because it was deleted or
      // renamed, so no neighbour can be determined.
      move = WALK_LOST;
    }
    WideStringListFree(&folders);
    WideStringListFree(&files);
    switch (move) {
      case WALK_LOST:
        PatchLoadFirstFactory(instance);
        return;
      case WALK_OPEN:
        PatchOpenFile(instance, target);
        return;
      case WALK_ENTER:
        current = target;
        listParent = false;
        entering = true;
        break;
      case WALK_UP:
        // At the root the walk starts over from the root's first or last item.
        if (WideStringCompare(folder, root) == 0) {
          // current is left alone: its parent is the root, so the next pass lists the root again,
          // this time picking its first or last item.
          entering = true;
          listParent = true;
        } else {
          // The finished folder becomes the item to look up in its own parent, which continues the
          // walk beside it.
          current = folder;
          entering = false;
          listParent = true;
        }
        break;
    }
  }
}

}  // namespace

int32_t *PatchFactoryOrder(int32_t *count) {
  *count = 0;
  // Asks for at least one element because malloc(0) may return null, which would look like running
  // out of memory.
  size_t capacity = FactoryDirectoryCount > 0 ? static_cast<size_t>(FactoryDirectoryCount) : 1;
  int32_t *rows = static_cast<int32_t *>(malloc(capacity * sizeof(int32_t)));
  if (!rows) return nullptr;
  int32_t n = 0;
  for (int32_t row = 0; row < FactoryDirectoryCount; row++)
    if (strstr(FactoryDirectory[row].path, "patches/")) rows[n++] = row;
  if (n == 0) {
    free(rows);
    return nullptr;
  }
  qsort(rows, n, sizeof(int32_t), FactoryRowCompare);
  *count = n;
  return rows;
}

void PatchStep(MyPlugin *instance, PatchStepDirection direction) {
  // Each step starts with an empty pool, since the walk adds paths without freeing them. Strings
  // pooled earlier, such as the patterns of a patch menu, are invalid from here on.
  MenuStringPoolClear();
  const PatchSource &source = instance->patchSource;
  if (source.kind == PATCH_SOURCE_FACTORY) {
    PatchStepFactory(instance, source.factoryRow, direction);
  } else if (source.kind == PATCH_SOURCE_FILE && source.path) {
    PatchStepFile(instance, source.path, direction);
  } else {
    PatchLoadFirstFactory(instance);
  }
}
