// Sample import and delete: the WAV or SFZ bytes become "import.dat", which
// is renamed to the id's ".dat" file and indexed; deleting rewrites the index.
#include "content/sample_import.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file.h"
#include "base/hash.h"
#include "base/ini.h"
#include "base/preferences.h"
#include "base/widestring.h"
#include "content/sample_index.h"
#include "content/sfz_import.h"
#include "content/wav.h"
#include "base/dialog.h"

// Brings samples into the library folder and takes them out again. SampleDatabaseImportFile reads
// and limits the chosen file, then SampleDatabaseImport decodes it into "import.dat", derives an
// id, moves the result to the id's file and appends a section to "index.ini". Deletion rewrites
// the index without the section and then removes the file. The in-memory index is reloaded after
// each change to the file, and errors travel up as message texts, with null meaning success.
SampleImportSfzFunction SampleImportSfz = SampleDatabaseImportSfz;

namespace {

const char *const IMPORT_ACCESS = "The selected file could not be accessed.";
const char *const IMPORT_SMALL = "The file is too small to import.";
const char *const IMPORT_SFZ_LARGE = "The file is too large to import.\r\nOnly SFZ files less than 4 MB are supported.";
const char *const IMPORT_LARGE = "The file is too large to import.\r\nSamples must be less than 256 MB.";
const char *const IMPORT_MEMORY = "Insufficient memory is available. Try again later.";
const char *const IMPORT_READ = "The selected file could not be read.";
const char *const IMPORT_NO_LIBRARY = "The sample library has not been created yet. (I2)";
const char *const IMPORT_I1 = "The sample library could not be modified. (I1)";
const char *const IMPORT_DUPLICATE = "The sample has already been imported into the library.";
const char *const IMPORT_I4 = "The imported sample could not be moved into the library. (I4)";
const char *const IMPORT_STORED_LARGE = "The imported sample is too large (more than 512 MB).";
const char *const IMPORT_I5 = "The imported sample could not be moved into the library. (I5)";
const char *const IMPORT_INDEX_OPEN = "The sample library index could not be modified.";
const char *const IMPORT_INDEX_WRITE =
    "The sample library index could not be updated.\r\nTry checking if your drive is low on free space.";
const char *const DELETE_GONE = "This sample has already been deleted.";
const char *const DELETE_FACTORY = "This sample is in the factory ROM and cannot be deleted.";
const wchar_t *const DELETE_QUESTION = L"Delete the sample?\r\nAll patches that use it will break.";
const char *const DELETE_FAILED = "The sample database could not be updated.";

// The library folder followed by '/' and name, as bytes; null when the
// folder is not set (or empty) or memory runs out.
char *LibraryPath(const char *name) {
  wchar_t *folder = PreferencesRead(L"UserContentStore", 0);
  if (!folder) return nullptr;
  char *bytes = folder[0] ? WideStringToBytes(folder, WIDE_STRING_WHOLE) : nullptr;
  free(folder);
  if (!bytes) return nullptr;
  // Counts the '/' and the closing 0: "/lib" and "index.ini" need 4 + 1 + 9 + 1 = 15 bytes. The
  // caller frees the result.
  size_t size = strlen(bytes) + 1 + strlen(name) + 1;
  char *path = static_cast<char *>(malloc(size));
  if (path) snprintf(path, size, "%s/%s", bytes, name);
  free(bytes);
  return path;
}

// The stored file's name: the id as 16 upper-case hexadecimal digits.
void SampleFileName(uint64_t id, char name[24]) {
  // 16 digits, ".dat" and the closing 0 make 21 bytes, which fit the 24. Id 0x1F gives
  // "000000000000001F.dat".
  snprintf(name, 24, "%.16llX.dat", static_cast<unsigned long long>(id));
}

// Library files are never opened through a symbolic link.
int LibraryOpen(const char *path, int flags) { return open(path, flags | O_CLOEXEC | O_NOFOLLOW, 0644); }

// Rebuilds the in-memory index from the file. An import does this first, so that its duplicate and
// name checks see the sections now on disk, and again once its own section is written.
void IndexReload() {
  SampleDatabaseClear();
  SampleDatabaseLoadIndex();
}

// The display name narrowed to bytes, at most 235 of them without cutting a
// UTF-8 sequence, control bytes replaced by spaces.
void IndexNameMake(const wchar_t *displayName, char *name) {
  // Counting stops one past the limit, which is enough to tell that the name is too long and still
  // fits a buffer of limit + 1 bytes.
  uint64_t length = 0;
  if (displayName)
    while (displayName[length] && length < SAMPLE_IMPORT_NAME_LIMIT + 1) length++;
  for (uint64_t i = 0; i < length; i++) name[i] = static_cast<char>(displayName[i]);
  // name[length] is the first byte dropped. If it is a UTF-8 continuation byte, the cut moves back
  // to the lead byte: with 0xC3 at 234 and 0xA9 at 235, the length falls from 235 to 234 and both
  // bytes go.
  if (length > SAMPLE_IMPORT_NAME_LIMIT) {
    length = SAMPLE_IMPORT_NAME_LIMIT;
    while (length > 0 && (static_cast<uint8_t>(name[length]) & 0xc0) == 0x80) length--;
  }
  name[length] = 0;
  // The name becomes one line of the index, so a line break inside it would start a line of its
  // own there.
  for (uint64_t i = 0; i < length; i++) {
    uint8_t byte = static_cast<uint8_t>(name[i]);
    if (byte < 0x20 || byte == 0x7f) name[i] = ' ';
  }
}

// Whether an INI section names this id: 16 hexadecimal digits in either case,
// since the index reads lower-case ones as the same id.
bool SectionIsId(const IniState *state, uint64_t id) {
  if (state->sectionLength != 16) return false;
  for (uint64_t i = 0; i < 16; i++) {
    char c = state->section[i];
    // strtoull alone would also take leading spaces, a sign or "0x". Sixteen checked digits always
    // fit 64 bits.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return strtoull(state->section, nullptr, 16) == id;
}

// Moves "import.dat" to its place; null or the error text. Whatever fails,
// neither file is left behind.
const char *StoredFileMove(const char *from, const char *to) {
  const char *error = nullptr;
  int file = LibraryOpen(from, O_RDONLY);
  struct stat info;
  if (file < 0 || fstat(file, &info) != 0) error = IMPORT_I4;
  else if (static_cast<uint64_t>(info.st_size) >= SAMPLE_IMPORT_STORED_LIMIT) error = IMPORT_STORED_LARGE;
  if (file >= 0) close(file);
  if (!error && rename(from, to) != 0) error = IMPORT_I5;
  // A failed rename leaves the source where it was, so this one unlink covers every failure above.
  if (error) unlink(from);
  return error;
}

// Appends the section; a failed or short write cuts the index back to its
// old length, so no broken line is left for the next section to follow.
const char *IndexAppendSection(const char *section) {
  char *path = LibraryPath("index.ini");
  if (!path) return IMPORT_INDEX_OPEN;
  // O_CREAT makes the index for the first import, and O_APPEND puts the section after what is
  // already there.
  int file = FileOpenRegular(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW);
  free(path);
  if (file < 0) return IMPORT_INDEX_OPEN;
  struct stat info;
  // Without the old length a failed write could not be cut back, so nothing is written when fstat
  // fails.
  bool ok = fstat(file, &info) == 0;
  if (ok && !FileWrite(file, section, strlen(section))) {
    (void)!ftruncate(file, info.st_size);
    ok = false;
  }
  close(file);
  return ok ? nullptr : IMPORT_INDEX_WRITE;
}

}  // namespace

// Returns null or an error text, and sets id on success and also for a duplicate, where it names
// the sample already present. A temporary import is stored under one fixed id and gets no index
// section.
const char *SampleDatabaseImport(const uint8_t *data, uint64_t length, const wchar_t *displayName, uint32_t importTag,
                                 int32_t subcategory, int32_t kind, uint64_t *id, bool temporary, bool sfz,
                                 const wchar_t *sfzFolder) {
  IndexReload();
  char *importPath = LibraryPath("import.dat");
  if (!importPath) return IMPORT_NO_LIBRARY;
  // O_EXCL refuses an existing file, so one left by an earlier import has to go first.
  unlink(importPath);
  int file = LibraryOpen(importPath, O_WRONLY | O_CREAT | O_EXCL);
  if (file < 0) {
    free(importPath);
    return IMPORT_I1;
  }
  uint64_t sampleId = 0;
  const char *error;
  // An SFZ file goes to the importer only for the sample kind and while the pointer is set;
  // everything else is decoded as WAV, with any other kind treated as a wavetable.
  if (kind == SAMPLE_KIND_SAMPLE && sfz && SampleImportSfz) {
    error = SampleImportSfz(data, length, importTag, file, sfzFolder, &sampleId);
  } else {
    int32_t decodeKind = kind == SAMPLE_KIND_SAMPLE ? SAMPLE_KIND_SAMPLE : SAMPLE_KIND_WAVETABLE;
    error = SampleDatabaseDecodeWav(data, length, true, decodeKind, importTag, file, nullptr, 0, 1.0f, 0, -1);
    // The tag is hashed low byte first whatever the machine's byte order: 0x01020304 becomes 04 03
    // 02 01. The tag is part of the id's input along with the file's bytes.
    uint8_t tag[4] = {static_cast<uint8_t>(importTag), static_cast<uint8_t>(importTag >> 8),
                      static_cast<uint8_t>(importTag >> 16), static_cast<uint8_t>(importTag >> 24)};
    sampleId = HashFnv1a64(data, length, tag, 4);
  }
  close(file);
  if (!error && sampleId != 0 && SampleDatabaseContains(sampleId)) {
    *id = sampleId;
    error = IMPORT_DUPLICATE;
  }
  // Decoding failures and duplicates share this cleanup, since both leave "import.dat" behind.
  if (error) {
    unlink(importPath);
    free(importPath);
    return error;
  }

  char base[SAMPLE_IMPORT_NAME_LIMIT + 1];
  IndexNameMake(displayName, base);
  char name[SAMPLE_IMPORT_NAME_LIMIT + 32];
  snprintf(name, sizeof(name), "%s", base);
  // Each try starts again from base, so suffixes do not pile up: "Kick", then "Kick (2)", then
  // "Kick (3)". The longest suffix, with ten digits, takes 13 of the 32 spare bytes.
  for (int suffix = 2; SampleDatabaseHasName(name) && suffix > 0; suffix++) snprintf(name, sizeof(name), "%s (%d)", base, suffix);
  // The text around the name takes at most 69 bytes, so 96 leave room. The leading line break
  // keeps the heading on its own line even if the index does not end in one.
  char section[sizeof(name) + 96];
  snprintf(section, sizeof(section), "\n[%.16llX]\ncategory=%s\nsubcategory=%d\nname=%s\n",
           static_cast<unsigned long long>(sampleId), kind == SAMPLE_KIND_SAMPLE ? "sample" : "wavetable", subcategory,
           name);

  char fileName[24];
  SampleFileName(temporary ? SAMPLE_TEMPORARY_ID : sampleId, fileName);
  char *destination = LibraryPath(fileName);
  if (!destination) {
    free(importPath);
    return IMPORT_I5;
  }
  // The fixed id is used again for each temporary import, so the previous file is removed first.
  if (temporary) unlink(destination);
  // The file is moved before its section is written, so the index does not name a sample that has
  // yet to arrive.
  error = StoredFileMove(importPath, destination);
  free(importPath);
  free(destination);
  if (error) return error;
  if (temporary) {
    *id = SAMPLE_TEMPORARY_ID;
    return nullptr;
  }
  error = IndexAppendSection(section);
  if (error) {
    // Without its section the stored file could never be found again.
    char *stored = LibraryPath(fileName);
    if (stored) unlink(stored);
    free(stored);
    return error;
  }
  IndexReload();
  *id = sampleId;
  return nullptr;
}

bool SampleDatabaseImportFile(MyPlugin *instance, const wchar_t *path, const wchar_t *displayName, uint32_t importTag,
                              int32_t subcategory, int32_t kind, uint64_t *id, bool temporary) {
  uint64_t pathLength = WideStringLength(path);
  // Only all-lower or all-upper case counts as SFZ; "kit.Sfz" is handled as WAV. The length test
  // keeps the pointer from falling before the start of a short path.
  bool sfz = pathLength >= 4 && (wcscmp(path + pathLength - 4, L".sfz") == 0 || wcscmp(path + pathLength - 4, L".SFZ") == 0);
  FileHandle file = FileOpenRead(path);
  uint64_t size = 0;
  const char *error = nullptr;
  if (!FileHandleIsValid(file) || !FileGetSize(file, &size)) error = IMPORT_ACCESS;
  else if (size <= SAMPLE_IMPORT_FILE_MINIMUM) error = IMPORT_SMALL;
  else if (sfz && size > SAMPLE_IMPORT_SFZ_LIMIT) error = IMPORT_SFZ_LARGE;
  else if (size > SAMPLE_IMPORT_FILE_LIMIT) error = IMPORT_LARGE;
  uint8_t *data = nullptr;
  if (!error) {
    data = static_cast<uint8_t *>(malloc(size));
    if (!data) error = IMPORT_MEMORY;
    else if (!FileReadExact(file, data, size)) error = IMPORT_READ;
  }
  FileClose(file);
  wchar_t *folder = nullptr;
  if (!error) {
    // The SFZ file's folder, up to and including its last '/'.
    folder = static_cast<wchar_t *>(calloc(pathLength + 1, sizeof(wchar_t)));
    if (!folder) error = IMPORT_MEMORY;
    else {
      uint64_t cut = 0;
      for (uint64_t i = 0; i < pathLength; i++)
        if (path[i] == L'/') cut = i + 1;
      // calloc has already supplied the terminator. "/a/kit.sfz" gives cut = 3 and "/a/", and a
      // path without '/' gives an empty folder.
      wmemcpy(folder, path, cut);
    }
  }
  if (!error) error = SampleDatabaseImport(data, size, displayName, importTag, subcategory, kind, id, temporary, sfz, folder);
  free(data);
  free(folder);
  if (error) DialogShowError(instance, error);
  return error == nullptr;
}

// Rewrites the index before removing the file, so a failed rewrite leaves the sample both listed
// and stored.
bool SampleDatabaseDelete(MyPlugin *instance, uint64_t id) {
  bool factory = false;
  if (!SampleDatabaseFindEntry(id, &factory)) {
    DialogShowError(instance, DELETE_GONE);
    return false;
  }
  if (factory) {
    DialogShowError(instance, DELETE_FACTORY);
    return false;
  }
  if (!DialogShowQuestion(instance, DELETE_QUESTION)) return false;
  char *indexPath = LibraryPath("index.ini");
  char *backupPath = LibraryPath("index_backup.ini");
  char fileName[24];
  SampleFileName(id, fileName);
  char *samplePath = LibraryPath(fileName);
  uint8_t *text = nullptr;
  char *output = nullptr;
  bool ok = false;
  if (!indexPath || !backupPath || !samplePath) {
    DialogShowError(instance, DELETE_FAILED);
  } else {
    wchar_t *wideIndex = WideStringFromBytes(indexPath, -1);
    uint64_t size = 0;
    text = wideIndex ? FileReadAll(wideIndex, SAMPLE_DELETE_INDEX_LIMIT, &size) : nullptr;
    if (!text) DialogShowError(instance, DELETE_FAILED);
    free(wideIndex);
    if (text) {
      // The backup receives the index exactly as read, before any line is dropped.
      FileWriteAtomic(backupPath, text, size);
      // Each line becomes at most its own length plus a few bytes.
      uint64_t capacity = size * 2 + 16, stored = 0;
      output = static_cast<char *>(malloc(capacity));
      if (output) {
        IniState state = IniStateForText(reinterpret_cast<char *>(text), size);
        // The test looks at the section each line belongs to, so all lines under the id are left
        // out, also when the id has more than one section.
        while (IniReadLine(&state, true))
          if (!SectionIsId(&state, id)) stored += IniWriteLine(&state, output + stored, capacity - stored);
        ok = FileWriteAtomic(indexPath, output, stored);
      }
      if (!ok) DialogShowError(instance, DELETE_FAILED);
    }
  }
  // The sample file goes only once the index on disk no longer names it.
  if (ok) {
    unlink(samplePath);
    IndexReload();
  }
  // Pointers that were not filled are null, which free accepts, so every outcome past the question
  // ends here.
  free(text);
  free(output);
  free(indexPath);
  free(backupPath);
  free(samplePath);
  return ok;
}

// Gives code outside this file the same path building; the caller frees the result.
char *SampleLibraryPath(const char *name) { return LibraryPath(name); }

// The section is written as given, so it must bring its own line breaks at the start and the end.
const char *SampleIndexAppend(const char *section) { return IndexAppendSection(section); }
