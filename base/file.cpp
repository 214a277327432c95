// File operations by wide path, whole-buffer transfers, regular-file opens,
// replacing a file through a new one and a rename, and advisory locks.
#include "base/file.h"
#include "base/widestring.h"

#include <atomic>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One transfer is at most 1 GiB; Linux moves at most about 2 GiB per call.
constexpr uint64_t FileChunk = 0x40000000;

// Advances once per attempted name, across all threads, so concurrent replacements in one process
// get different names; no other data depends on it, so relaxed order is enough.
std::atomic<uint32_t> replacementCount{0};

// Gives no guarantee about the kind of file opened, unlike FileOpenRegular; the mode 0644 counts
// when the flags create a file.
FileHandle FileOpenWith(const wchar_t *path, int flags) {
  char *bytes = WideStringToBytes(path, WIDE_STRING_WHOLE);
  if (!bytes) return -1;
  int file = open(bytes, flags | O_CLOEXEC, 0644);
  free(bytes);
  return file;
}

// The folder part of path up to its last '/', "." when there is none.
char *FileFolderOf(const char *path) {
  const char *slash = strrchr(path, '/');
  if (!slash) return strdup(".");
  // A slash in first place is kept, so "/a" gives "/" and not an empty name; "/a/b" gives length
  // 2, "/a".
  size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
  char *folder = static_cast<char *>(malloc(length + 1));
  if (!folder) return nullptr;
  memcpy(folder, path, length);
  folder[length] = 0;
  return folder;
}

// Makes the rename itself durable; a folder that cannot be flushed is no
// reason to fail, the file's own data is already on the disk.
void FileFolderFlush(const char *path) {
  char *folder = FileFolderOf(path);
  if (!folder) return;
  int file = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  free(folder);
  if (file < 0) return;
  fsync(file);
  close(file);
}

// Frees the strings and sets the descriptor to -1 without closing it, so the caller must have
// closed the file first. A released record can be released again.
void FileReplacementRelease(FileReplacement *replacement) {
  free(replacement->path);
  free(replacement->temporary);
  *replacement = FileReplacement{-1, nullptr, nullptr};
}

}  // namespace

FileHandle FileOpenRegular(const char *path, int flags) {
  // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer before the type check
  // below could refuse it.
  int file = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0644);
  if (file < 0) return -1;
  struct stat info;
  int status = fcntl(file, F_GETFL);
  // The type is checked on the open descriptor, so it concerns the very file that will be used;
  // clearing just O_NONBLOCK keeps other status flags such as O_APPEND.
  if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
      fcntl(file, F_SETFL, status & ~O_NONBLOCK) != 0) {
    close(file);
    // Set after close(), which may itself change errno, so a refused file is not mistaken for a
    // missing one.
    errno = EINVAL;
    return -1;
  }
  return file;
}

FileHandle FileOpenRead(const wchar_t *path) {
  char *bytes = WideStringToBytes(path, WIDE_STRING_WHOLE);
  if (!bytes) return -1;
  int file = FileOpenRegular(bytes, O_RDONLY);
  free(bytes);
  return file;
}

FileHandle FileCreate(const wchar_t *path) { return FileOpenWith(path, O_WRONLY | O_CREAT | O_TRUNC); }
FileHandle FileCreateExclusive(const wchar_t *path) { return FileOpenWith(path, O_WRONLY | O_CREAT | O_EXCL); }
FileHandle FileOpenAppend(const wchar_t *path) { return FileOpenWith(path, O_WRONLY | O_CREAT | O_APPEND); }
bool FileHandleIsValid(FileHandle file) { return file >= 0; }

void FileClose(FileHandle file) {
  if (file >= 0) close(file);
}

bool FileGetSize(FileHandle file, uint64_t *size) {
  // The position moves to the start, so calling this halfway through a read loses the place.
  off_t end = lseek(file, 0, SEEK_END);
  if (end < 0 || lseek(file, 0, SEEK_SET) < 0) {
    *size = 0;
    return false;
  }
  *size = static_cast<uint64_t>(end);
  return true;
}

bool FileReadUpTo(FileHandle file, void *buffer, uint64_t count, uint64_t *got) {
  uint8_t *p = static_cast<uint8_t *>(buffer);
  *got = 0;
  while (*got < count) {
    uint64_t left = count - *got;
    // Asking for 0x50000000 bytes requests 0x40000000 first and, if that arrives whole, 0x10000000
    // next.
    ssize_t done = read(file, p + *got, left > FileChunk ? FileChunk : left);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return false;
    if (done == 0) break;
    *got += static_cast<uint64_t>(done);
  }
  return true;
}

bool FileReadExact(FileHandle file, void *buffer, uint64_t count) {
  uint64_t got;
  // A file that ends early counts as failure here, while FileReadUpTo alone reports success.
  return FileReadUpTo(file, buffer, count, &got) && got == count;
}

bool FileRead(FileHandle file, void *buffer, uint64_t count, bool *complete) {
  uint64_t got;
  bool ok = FileReadUpTo(file, buffer, count, &got);
  *complete = got == count;
  return ok;
}

bool FileWrite(FileHandle file, const void *bytes, uint64_t count) {
  const uint8_t *p = static_cast<const uint8_t *>(bytes);
  while (count) {
    ssize_t done = write(file, p, count > FileChunk ? FileChunk : count);
    if (done < 0 && errno == EINTR) continue;
    // Zero progress counts as failure too, or the loop could run forever. Part of the data may
    // already be written.
    if (done <= 0) return false;
    p += done;
    count -= static_cast<uint64_t>(done);
  }
  return true;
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
  // A failed conversion leaves a null pointer, which stops the rename and is harmless to free.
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

uint8_t *FileReadAll(const wchar_t *path, uint64_t limit, uint64_t *size) {
  *size = 0;
  uint8_t *buffer = nullptr;
  uint64_t length = 0;
  FileHandle file = FileOpenRead(path);
  // The limit is exclusive: a limit of 100 accepts 99 bytes and refuses 100. FileGetSize has put
  // the position back at the start for the read.
  bool ok = FileHandleIsValid(file) && FileGetSize(file, &length) && length < limit;
  if (ok) {
    buffer = static_cast<uint8_t *>(malloc(length + 1));
    // A file that shrank since it was measured fails here; bytes added since then are left out.
    ok = buffer && FileReadExact(file, buffer, length);
  }
  FileClose(file);
  if (!ok) {
    free(buffer);
    return nullptr;
  }
  buffer[length] = 0;
  *size = length;
  return buffer;
}

bool FileReplaceBegin(FileReplacement *replacement, const char *path) {
  *replacement = FileReplacement{-1, strdup(path), nullptr};
  char *folder = FileFolderOf(path);
  bool ok = replacement->path && folder;
  // A name of this process and call, hidden and without the file's
  // extension, so no folder listing takes it for a file of its kind.
  for (int attempt = 0; ok && attempt < 100; attempt++) {
    char name[64];
    snprintf(name, sizeof(name), "/.solvane-%ld-%u.new", static_cast<long>(getpid()),
             replacementCount.fetch_add(1, std::memory_order_relaxed));
    size_t size = strlen(folder) + strlen(name) + 1;
    free(replacement->temporary);
    replacement->temporary = static_cast<char *>(malloc(size));
    if (!replacement->temporary) break;
    snprintf(replacement->temporary, size, "%s%s", folder, name);
    replacement->file = open(replacement->temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // A taken name leads to another attempt with a new counter value; any other error ends the
    // search.
    if (replacement->file >= 0 || errno != EEXIST) break;
  }
  free(folder);
  if (replacement->file < 0) {
    FileReplacementRelease(replacement);
    return false;
  }
  return true;
}

bool FileReplaceCommit(FileReplacement *replacement) {
  if (replacement->file < 0) {
    FileReplacementRelease(replacement);
    return false;
  }
  // The data must be on the disk before the rename, or a crash could leave the old name pointing
  // at an incomplete file.
  bool ok = fsync(replacement->file) == 0;
  // close() stands first so that it runs even when the flush failed.
  ok = close(replacement->file) == 0 && ok;
  replacement->file = -1;
  ok = ok && rename(replacement->temporary, replacement->path) == 0;
  if (ok)
    FileFolderFlush(replacement->path);
  else
    unlink(replacement->temporary);
  FileReplacementRelease(replacement);
  return ok;
}

void FileReplaceAbort(FileReplacement *replacement) {
  // After a failed begin or a finished commit the descriptor is -1, so nothing is deleted.
  if (replacement->file >= 0) {
    close(replacement->file);
    unlink(replacement->temporary);
  }
  FileReplacementRelease(replacement);
}

bool FileWriteAtomic(const char *path, const void *bytes, uint64_t count) {
  FileReplacement replacement;
  if (!FileReplaceBegin(&replacement, path)) return false;
  if (!FileWrite(replacement.file, bytes, count)) {
    FileReplaceAbort(&replacement);
    return false;
  }
  return FileReplaceCommit(&replacement);
}

char *FilePathResolve(const char *path) {
  char resolved[PATH_MAX];
  return strdup(realpath(path, resolved) ? resolved : path);
}

FileHandle FileLockExclusive(const char *path) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
  int file = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (file < 0) return -1;
  int status;
  // A signal can interrupt the wait, which is then taken up again.
  while ((status = flock(file, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (status != 0) {
    close(file);
    return -1;
  }
  return file;
}
