// Files by wide path over POSIX descriptors. Paths are narrowed to their low
// bytes just before each call; every descriptor is close-on-exec.
#pragma once
#include <stdint.h>
#include <wchar.h>

struct MyPlugin;

typedef int FileHandle;  // a POSIX descriptor; negative is invalid

FileHandle FileOpenRead(const wchar_t *path);
FileHandle FileCreate(const wchar_t *path);           // truncates, mode 0644
FileHandle FileCreateExclusive(const wchar_t *path);  // fails if it exists
FileHandle FileOpenAppend(const wchar_t *path);
bool FileHandleIsValid(FileHandle file);
void FileClose(FileHandle file);

// Size by seeking to the end and back to the start; false when the
// descriptor cannot seek (a pipe), with size 0.
bool FileGetSize(FileHandle file, uint64_t *size);
bool FileReadExact(FileHandle file, void *buffer, uint64_t count);
// False on a read error; complete is set when exactly count bytes came.
bool FileRead(FileHandle file, void *buffer, uint64_t count, bool *complete);
bool FileWrite(FileHandle file, const void *bytes, uint64_t count);
bool FileSeekToStart(FileHandle file);
bool FileSeekToEnd(FileHandle file);
bool FileSeekRelative(FileHandle file, int64_t offset);

void FileDelete(const wchar_t *path);
bool FileRename(const wchar_t *from, const wchar_t *to);
void FolderCreate(const wchar_t *path);  // mode 0775

// Reads a whole file smaller than limit bytes into a new buffer (free with
// free()) with a 0 byte after the data. On failure returns null with size 0
// and, when message (UTF-8) is given, shows it on the instance (modal when null).
uint8_t *FileReadAll(MyPlugin *instance, const wchar_t *path, uint64_t limit, const char *message,
                     uint64_t *size);
