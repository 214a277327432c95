// Files by wide path over POSIX descriptors, and the byte-path primitives under
// them: regular-file opens, whole-buffer transfers, atomic replacement, locks.
#pragma once
#include <stdint.h>
#include <wchar.h>

typedef int FileHandle;  // a POSIX descriptor; negative is invalid

// Opens path (bytes) with the open flags (access mode included) without
// blocking in open, and refuses anything but a regular file (a FIFO, device
// or folder); the descriptor is then blocking again and close-on-exec.
// Invalid on failure, with errno ENOENT for a missing file.
FileHandle FileOpenRegular(const char *path, int flags);

FileHandle FileOpenRead(const wchar_t *path);         // a regular file only
FileHandle FileCreate(const wchar_t *path);           // truncates, mode 0644
FileHandle FileCreateExclusive(const wchar_t *path);  // fails if it exists
FileHandle FileOpenAppend(const wchar_t *path);
bool FileHandleIsValid(FileHandle file);
void FileClose(FileHandle file);

// Size by seeking to the end and back to the start; false when the
// descriptor cannot seek (a pipe), with size 0.
bool FileGetSize(FileHandle file, uint64_t *size);
// Transfers loop over short reads and writes and interrupted calls.
bool FileReadExact(FileHandle file, void *buffer, uint64_t count);
// False on a read error; complete is set when exactly count bytes came
// before the end of the file.
bool FileRead(FileHandle file, void *buffer, uint64_t count, bool *complete);
// Reads until count bytes came or the file ended; got counts them.
bool FileReadUpTo(FileHandle file, void *buffer, uint64_t count, uint64_t *got);
bool FileWrite(FileHandle file, const void *bytes, uint64_t count);
bool FileSeekToStart(FileHandle file);
bool FileSeekToEnd(FileHandle file);
bool FileSeekRelative(FileHandle file, int64_t offset);

void FileDelete(const wchar_t *path);
bool FileRename(const wchar_t *from, const wchar_t *to);
void FolderCreate(const wchar_t *path);  // mode 0775

// Reads a whole regular file smaller than limit bytes into a new buffer
// (free with free()) with a 0 byte after the data. Null with size 0 when the
// file is missing, not a regular file, too large or cannot be read; the
// caller reports it.
uint8_t *FileReadAll(const wchar_t *path, uint64_t limit, uint64_t *size);

// Rewriting a file whole: the bytes go to a new file in the same folder,
// which is flushed to the disk and renamed over the old one, so the old file
// stays whole until the new one is complete and a failed write leaves no
// partial file behind.
struct FileReplacement {
  FileHandle file;  // the new file (mode 0644), written by the caller
  char *path;       // the file replaced
  char *temporary;  // the new file's path, beside it
};
// False, with nothing created, when the folder cannot take a new file.
bool FileReplaceBegin(FileReplacement *replacement, const char *path);
// Flushes, closes and renames; on any failure removes the new file. Either
// way the record is released.
bool FileReplaceCommit(FileReplacement *replacement);
// Removes the new file and releases the record; the old file stays.
void FileReplaceAbort(FileReplacement *replacement);
// Begin, one write and commit.
bool FileWriteAtomic(const char *path, const void *bytes, uint64_t count);

// The path with symbolic links resolved, so that a replacement keeps a link
// a link and rewrites its target; a copy of path when it cannot be resolved
// (a missing file). Free with free(); null when out of memory.
char *FilePathResolve(const char *path);
// Opens (creating, mode 0644) the file and waits for an exclusive advisory
// lock on it, held until the descriptor is closed. Each call opens the file
// anew, so threads of one process exclude each other too.
FileHandle FileLockExclusive(const char *path);
