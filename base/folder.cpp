// Folder walking, naturally sorted folder listings and path creation.
#include "base/folder.h"
#include "base/natural.h"
#include "base/string_pool.h"
#include "base/widestring.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "base/array.h"

// Turns folder contents into sorted name lists and creates missing folders. FolderList drives one
// iterator from open through next to close, puts the accepted names into the string pool and keeps
// the pointers in growable lists, which it sorts at the end. An iterator whose folder could not be
// opened stays usable: it delivers nothing, but must still be closed, since it may own the folder
// string.
DirectoryIterator DirectoryIteratorOpen(const wchar_t *pattern) {
  DirectoryIterator iterator = {};
  uint64_t length = WideStringLength(pattern);
  if (length < 2) return iterator;
  iterator.folder = WideStringToBytes(pattern, length - 2);
  if (iterator.folder) iterator.stream = opendir(iterator.folder);
  return iterator;
}

bool DirectoryIteratorNext(DirectoryIterator *iterator, const wchar_t **name, bool *isFolder, bool *isFile) {
  if (!iterator->stream) return false;
  struct dirent *entry = readdir(iterator->stream);
  if (!entry) return false;
  uint64_t n = 0;
  // Bytes are sign-extended, so 0xC3 becomes -61 in a signed wchar_t; masking with 0xFF, as
  // PathCreate does, gives the byte back.
  for (; n < 255 && entry->d_name[n]; n++) iterator->name[n] = static_cast<signed char>(entry->d_name[n]);
  iterator->name[n] = 0;
  *name = iterator->name;

  *isFolder = *isFile = false;
  size_t size = strlen(iterator->folder) + strlen(entry->d_name) + 2;
  char *path = static_cast<char *>(malloc(size));
  struct stat info;
  // Without memory, or when stat fails, both flags stay false and the walk goes on.
  if (path) {
    snprintf(path, size, "%s/%s", iterator->folder, entry->d_name);
    if (stat(path, &info) == 0) {
      *isFolder = S_ISDIR(info.st_mode);
      *isFile = S_ISREG(info.st_mode);
    }
    free(path);
  }
  return true;
}

void DirectoryIteratorClose(DirectoryIterator *iterator) {
  if (iterator->stream) closedir(iterator->stream);
  free(iterator->folder);
  *iterator = DirectoryIterator{};
}

bool WideStringListAppend(WideStringList *list, wchar_t *text) {
  // Capacity grows 1, 2, 4, 8, so repeated appends seldom reallocate.
  if (!ArrayReserve(&list->items, &list->capacity, list->count + 1)) return false;
  list->items[list->count++] = text;
  return true;
}

void WideStringListFree(WideStringList *list) {
  free(list->items);
  *list = WideStringList{};
}

namespace {

bool FolderNameHasSuffix(const wchar_t *name, const wchar_t *suffix, uint64_t *nameLength) {
  uint64_t n = WideStringLength(name), s = WideStringLength(suffix);
  *nameLength = n;
  // A name that is nothing but the suffix is refused, as removing the suffix would leave it empty.
  if (n <= s) return false;
  for (uint64_t i = 0; i < s; i++)
    if (name[n - s + i] != suffix[i]) return false;
  return true;
}

}  // namespace

void FolderList(const wchar_t *pattern, const wchar_t *suffix, WideStringList *folders, WideStringList *files,
                bool fullPath) {
  DirectoryIterator iterator = DirectoryIteratorOpen(pattern);
  const wchar_t *base = fullPath ? pattern : L"*";
  uint64_t suffixLength = WideStringLength(suffix);
  const wchar_t *name;
  bool isFolder, isFile;
  while (DirectoryIteratorNext(&iterator, &name, &isFolder, &isFile)) {
    if (name[0] == '.') continue;
    uint64_t nameLength;
    if (isFolder) {
      wchar_t *text = MenuStringPoolAddSubfolder(base, name);
      if (!text) continue;
      text[WideStringLength(text) - 2] = 0;
      WideStringListAppend(folders, text);
    } else if (isFile && FolderNameHasSuffix(name, suffix, &nameLength)) {
      wchar_t *text = MenuStringPoolAddSubfolder(base, name);
      if (!text) continue;
      uint64_t length = WideStringLength(text);
      // With length 8 and a suffix of 2, a full path is cut at 6 and a bare name at 4.
      text[fullPath ? length - 2 : length - 2 - suffixLength] = 0;
      WideStringListAppend(files, text);
    }
  }
  // The lists are not cleared first, so items already there are sorted along with the new ones. An
  // empty list may have a null array, which qsort must not be given.
  if (folders->count) qsort(folders->items, folders->count, sizeof(wchar_t *), WideStringCompareNaturalForSort);
  if (files->count) qsort(files->items, files->count, sizeof(wchar_t *), WideStringCompareNaturalForSort);
  DirectoryIteratorClose(&iterator);
}

void PathCreate(const wchar_t *path) {
  char buffer[4096];
  uint64_t n = 0;
  for (; n < sizeof(buffer) - 1 && path[n]; n++) buffer[n] = static_cast<char>(path[n] & 0xFF);
  buffer[n] = 0;
  bool cut = n >= sizeof(buffer) - 1;  // too long: created only up to its last '/'
  for (uint64_t i = 0; i < n; i++) {
    if (buffer[i] != '/') continue;
    char kept = buffer[i + 1];
    // Cutting after the slash creates parents before children: "/a/b" tries "/", "/a/" and finally
    // "/a/b".
    buffer[i + 1] = 0;
    mkdir(buffer, 0775);
    buffer[i + 1] = kept;
  }
  if (!cut && n) mkdir(buffer, 0775);
}
