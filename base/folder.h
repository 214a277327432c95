// Folders by wide path: walking a folder, listing it into naturally sorted
// name lists for menus, and creating a whole folder path.
#pragma once
#include <dirent.h>
#include <stdint.h>
#include <wchar.h>

// Walks the folder a pattern ending in "/*" names. The pattern's last two
// characters are dropped to get the folder; a pattern shorter than that names
// no folder and iterates nothing.
struct DirectoryIterator {
  wchar_t name[256];  // current entry, at most 255 characters
  char *folder;       // narrowed folder path, owned
  DIR *stream;        // null when the folder could not be opened
};

DirectoryIterator DirectoryIteratorOpen(const wchar_t *pattern);
// Delivers every entry, "." and ".." included. The name points into the
// iterator and changes with the next call. A symbolic link counts as what it
// points to; anything neither folder nor regular file clears both flags.
bool DirectoryIteratorNext(DirectoryIterator *iterator, const wchar_t **name, bool *isFolder, bool *isFile);
void DirectoryIteratorClose(DirectoryIterator *iterator);

// A growable list of borrowed wide strings.
struct WideStringList {
  wchar_t **items;
  uint64_t count;
  uint64_t capacity;
};

bool WideStringListAppend(WideStringList *list, wchar_t *text);
void WideStringListFree(WideStringList *list);  // frees the array, not the strings

// Lists the folder of a pattern: sub-folders into folders, regular files
// ending in suffix into files, each sorted in natural order; names starting
// with '.' are hidden. The texts live in MenuStringPool. With fullPath the
// texts are full paths (files keep their suffix), else bare names (files
// without the suffix).
void FolderList(const wchar_t *pattern, const wchar_t *suffix, WideStringList *folders, WideStringList *files,
                bool fullPath);

// Creates every folder along a path, ignoring errors (existing folders are fine).
void PathCreate(const wchar_t *path);
