// File operations by wide path, and reading a whole file with a size limit.
#include "base/file.h"
#include "base/dialog.h"
#include "base/widestring.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileHandle FileOpenWith(const wchar_t *path, int flags) {
  char *bytes = WideStringToBytes(path, WIDE_STRING_WHOLE);
  if (!bytes) return -1;
  int file = open(bytes, flags | O_CLOEXEC, 0644);
  free(bytes);
  return file;
}

}  // namespace

FileHandle FileOpenRead(const wchar_t *path) { return FileOpenWith(path, O_RDONLY); }
FileHandle FileCreate(const wchar_t *path) { return FileOpenWith(path, O_WRONLY | O_CREAT | O_TRUNC); }
FileHandle FileCreateExclusive(const wchar_t *path) { return FileOpenWith(path, O_WRONLY | O_CREAT | O_EXCL); }
FileHandle FileOpenAppend(const wchar_t *path) { return FileOpenWith(path, O_WRONLY | O_CREAT | O_APPEND); }
bool FileHandleIsValid(FileHandle file) { return file >= 0; }

void FileClose(FileHandle file) {
  if (file >= 0) close(file);
}

bool FileGetSize(FileHandle file, uint64_t *size) {
  off_t end = lseek(file, 0, SEEK_END);
  if (end < 0 || lseek(file, 0, SEEK_SET) < 0) {
    *size = 0;
    return false;
  }
  *size = static_cast<uint64_t>(end);
  return true;
}

bool FileReadExact(FileHandle file, void *buffer, uint64_t count) {
  return read(file, buffer, count) == static_cast<ssize_t>(count);
}

bool FileRead(FileHandle file, void *buffer, uint64_t count, bool *complete) {
  ssize_t got = read(file, buffer, count);
  *complete = got == static_cast<ssize_t>(count);
  return got >= 0;
}

bool FileWrite(FileHandle file, const void *bytes, uint64_t count) {
  return write(file, bytes, count) == static_cast<ssize_t>(count);
}

bool FileSeekToStart(FileHandle file) { return lseek(file, 0, SEEK_SET) >= 0; }
bool FileSeekToEnd(FileHandle file) { return lseek(file, 0, SEEK_END) >= 0; }
bool FileSeekRelative(FileHandle file, int64_t offset) { return lseek(file, offset, SEEK_CUR) >= 0; }

void FileDelete(const wchar_t *path) {
  char *bytes = WideStringToBytes(path, WIDE_STRING_WHOLE);
  if (!bytes) return;
  unlink(bytes);
  free(bytes);
}

bool FileRename(const wchar_t *from, const wchar_t *to) {
  char *a = WideStringToBytes(from, WIDE_STRING_WHOLE);
  char *b = WideStringToBytes(to, WIDE_STRING_WHOLE);
  bool ok = a && b && rename(a, b) == 0;
  free(a);
  free(b);
  return ok;
}

void FolderCreate(const wchar_t *path) {
  char *bytes = WideStringToBytes(path, WIDE_STRING_WHOLE);
  if (!bytes) return;
  mkdir(bytes, 0775);
  free(bytes);
}

uint8_t *FileReadAll(MyPlugin *instance, const wchar_t *path, uint64_t limit, const char *message,
                     uint64_t *size) {
  *size = 0;
  uint8_t *buffer = nullptr;
  uint64_t length = 0;
  FileHandle file = FileOpenRead(path);
  bool ok = FileHandleIsValid(file) && FileGetSize(file, &length) && length < limit;
  if (ok) {
    buffer = static_cast<uint8_t *>(malloc(length + 1));
    ok = buffer && FileReadExact(file, buffer, length);
  }
  FileClose(file);
  if (!ok) {
    free(buffer);
    if (message) DialogShowError(instance, message);
    return nullptr;
  }
  buffer[length] = 0;
  *size = length;
  return buffer;
}
