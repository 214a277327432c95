// Banks: starting the job from the patch menu's file panels, the export that
// writes a folder tree into a ".synthbank" file and the two-pass import.
#include "content/bank.h"

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "base/dialog.h"
#include "base/folder.h"
#include "base/preferences.h"
#include "base/thread.h"
#include "base/widestring.h"
#include "content/bank_reader.h"
#include "content/sample_import.h"
#include "content/sample_index.h"
#include "engine/instance.h"

namespace {

const char *const BANK_FILE_ACCESS = "The selected file could not be accessed.";
const char *const EXPORT_OUTPUT = "The selected output file could not be accessed. The bank was not saved.";
const char *const EXPORT_EMPTY = "No patches were found in the folder. The bank was not saved.";
const char *const EXPORT_FOLDER = "The selected patch folder could not be accessed. The bank was not saved.";
const char *const IMPORT_READ = "The bank file could not be accessed. The bank was not imported.";
const char *const IMPORT_INVALID =
    "The selected file does not contain a valid Solvane bank.\r\nMaybe it was saved by a newer version?";
const char *const IMPORT_SAVE = "The files to extract could not be saved. The bank was not imported.";
const wchar_t *const EXPORT_TITLE = L"Bank export in progress.";
const wchar_t *const IMPORT_TITLE = L"Bank import in progress.";

constexpr int BANK_FOLDER_DEPTH = BANK_SEPARATOR_LIMIT;  // folders entered below the exported one
constexpr uint32_t PAUSE_STEP_MILLISECONDS = 10;

std::atomic<uint32_t> BankPauseMilliseconds{BANK_PAUSE_MILLISECONDS};

bool BankCancelled(MyPlugin *instance) {
  return std::atomic_ref<uint8_t>(instance->bankCancel).load(std::memory_order_acquire) != 0;
}

// The pause after a successful job, cut short when the instance goes away.
void BankPause(MyPlugin *instance) {
  uint32_t total = BankPauseMilliseconds.load(std::memory_order_relaxed);
  for (uint32_t slept = 0; slept < total && !BankCancelled(instance); slept += PAUSE_STEP_MILLISECONDS)
    usleep(PAUSE_STEP_MILLISECONDS * 1000);
}

void BankJobArgumentFree(BankJobArgument *job) {
  free(job->path);
  free(job->pattern);
  free(job);
}

wchar_t *WideCopy(const wchar_t *text) {
  uint64_t length = WideStringLength(text);
  wchar_t *copy = static_cast<wchar_t *>(malloc((length + 1) * sizeof(wchar_t)));
  if (copy) wmemcpy(copy, text, length + 1);
  return copy;
}

// a followed by b, as new bytes; null when out of memory.
char *Join(const char *a, const char *b) {
  size_t size = strlen(a) + strlen(b) + 1;
  char *text = static_cast<char *>(malloc(size));
  if (text) snprintf(text, size, "%s%s", a, b);
  return text;
}

enum CopyResult : uint8_t { COPY_OK, COPY_READ, COPY_WRITE, COPY_CANCELLED };

// Copies size bytes in chunks of at most bufferSize, feeding a stored-sample
// check when one is given; stops between chunks when the job is cancelled.
CopyResult BankCopy(FileHandle from, FileHandle to, uint64_t size, uint8_t *buffer, uint64_t bufferSize,
                    MyPlugin *instance, StoredSampleCheck *check) {
  for (uint64_t left = size; left > 0;) {
    if (BankCancelled(instance)) return COPY_CANCELLED;
    uint64_t chunk = left < bufferSize ? left : bufferSize, got = 0;
    if (!FileReadUpTo(from, buffer, chunk, &got) || got < chunk) return COPY_READ;
    if (check) StoredSampleCheckFeed(check, buffer, chunk);
    if (!FileWrite(to, buffer, chunk)) return COPY_WRITE;
    left -= chunk;
  }
  return COPY_OK;
}

// ===================== Export =====================

bool EntryWrite(FileHandle output, uint64_t kind, uint64_t size, const char *path) {
  uint8_t header[BANK_HEADER_SIZE];
  BankEntryEncode(kind, size, path, header);
  return FileWrite(output, header, BANK_HEADER_SIZE);
}

// One regular file of the folder: a patch entry when its name and path fit.
void PatchWrite(const char *folder, const char *name, const char *relative, bool *folderFailed, bool *outputFailed,
                MyPlugin *instance, FileHandle output, uint8_t *buffer, uint64_t bufferSize, uint64_t *patchCount) {
  if (!BankPatchNameIsValid(name, strlen(name)) || strlen(relative) > BANK_EXPORT_PATH_LIMIT) return;
  char *joined = Join(folder, "/");
  char *path = joined ? Join(joined, name) : nullptr;
  free(joined);
  FileHandle file = path ? FileOpenRegular(path, O_RDONLY) : -1;
  free(path);
  uint64_t size = 0;
  if (!FileHandleIsValid(file) || !FileGetSize(file, &size)) {
    *folderFailed = true;
  } else if (size <= BANK_DATA_LIMIT) {  // a larger file could never be imported
    (*patchCount)++;
    if (!EntryWrite(output, BANK_ENTRY_PATCH, size, relative)) {
      *outputFailed = true;
    } else {
      CopyResult copied = BankCopy(file, output, size, buffer, bufferSize, instance, nullptr);
      if (copied == COPY_READ) *folderFailed = true;
      if (copied == COPY_WRITE) *outputFailed = true;
    }
  }
  FileClose(file);
}

// The pattern of a sub-folder: the pattern without its '*', the name and "/*".
wchar_t *SubfolderPattern(const wchar_t *pattern, const wchar_t *name) {
  uint64_t base = WideStringLength(pattern) - 1, length = WideStringLength(name);
  wchar_t *text = static_cast<wchar_t *>(malloc((base + length + 3) * sizeof(wchar_t)));
  if (!text) return nullptr;
  wmemcpy(text, pattern, base);
  wmemcpy(text + base, name, length);
  wmemcpy(text + base + length, L"/*", 3);
  return text;
}

// ===================== Import =====================

struct ImportState {
  MyPlugin *instance;
  FileHandle bank;
  uint64_t fileSize;
  char *destination;  // ends in '/'
  char *staging;      // a new hidden folder beside the destination, or null
  const char *root;   // where the entries go: the staging folder or the destination, ending in '/'
  uint8_t buffer[BANK_COPY_SIZE];
  uint64_t *writtenIds;  // samples this import stored, not in the index until it is reloaded
  uint64_t writtenCount, writtenCapacity;
  bool saveError, readError, invalid;
};

// The root plus a relative path, 0x1C turned into '/'.
char *DestinationPath(const ImportState *state, const char *relative) {
  char *path = Join(state->root, relative);
  if (path)
    for (char *c = path + strlen(state->root); *c; c++)
      if (*c == BANK_SEPARATOR) *c = '/';
  return path;
}

// The bank's file name from after its last '/' up to its last '.', control
// bytes and '\\' made '_'; null when that leaves no usable folder name.
char *BankFolderName(const char *bankPath) {
  const char *start = strrchr(bankPath, '/');
  start = start ? start + 1 : bankPath;
  const char *end = strrchr(start, '.');
  size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
  char *name = static_cast<char *>(malloc(length + 1));
  if (!name) return nullptr;
  memcpy(name, start, length);
  name[length] = 0;
  for (size_t i = 0; i < length; i++) {
    uint8_t byte = static_cast<uint8_t>(name[i]);
    if (byte < 0x20 || byte == 0x7f || byte == '\\') name[i] = '_';
  }
  if (!BankComponentIsValid(name, length)) {
    free(name);
    return nullptr;
  }
  return name;
}

bool SampleWrittenBefore(const ImportState *state, uint64_t id) {
  for (uint64_t i = 0; i < state->writtenCount; i++)
    if (state->writtenIds[i] == id) return true;
  return false;
}

void SampleWrittenAdd(ImportState *state, uint64_t id) {
  if (state->writtenCount == state->writtenCapacity) {
    uint64_t capacity = state->writtenCapacity ? state->writtenCapacity * 2 : 16;
    void *grown = realloc(state->writtenIds, capacity * sizeof(uint64_t));
    if (!grown) return;  // a repeat is then refused by the exclusive create
    state->writtenIds = static_cast<uint64_t *>(grown);
    state->writtenCapacity = capacity;
  }
  state->writtenIds[state->writtenCount++] = id;
}

bool Skip(ImportState *state, uint64_t size) {
  if (FileSeekRelative(state->bank, static_cast<int64_t>(size))) return true;
  state->readError = true;
  return false;
}

// Records a copy's failure; true when it succeeded.
bool CopyRecord(ImportState *state, CopyResult result) {
  if (result == COPY_READ) state->readError = true;
  if (result == COPY_WRITE) state->saveError = true;
  return result == COPY_OK;
}

// Creates the folders along a relative path below the root, up to its
// last component (errors are ignored; the create that follows reports them).
void ParentFoldersCreate(const ImportState *state, const char *relative) {
  char *path = DestinationPath(state, relative);
  if (!path) return;
  for (char *c = path + strlen(state->root); *c; c++) {
    if (*c != '/') continue;
    *c = 0;
    mkdir(path, 0775);
    *c = '/';
  }
  free(path);
}

// A patch goes to a new file renamed over any existing one, so an existing
// patch stays whole until its replacement is complete.
void PatchExtract(ImportState *state, const BankEntry *entry) {
  ParentFoldersCreate(state, entry->path);
  char *path = DestinationPath(state, entry->path);
  FileReplacement replacement;
  if (!path || !FileReplaceBegin(&replacement, path)) {
    free(path);
    state->saveError = true;
    return;
  }
  free(path);
  CopyResult copied = BankCopy(state->bank, replacement.file, entry->size, state->buffer, BANK_COPY_SIZE,
                               state->instance, nullptr);
  if (!CopyRecord(state, copied)) FileReplaceAbort(&replacement);
  else if (!FileReplaceCommit(&replacement)) state->saveError = true;
}

// A sample not yet in the library: its ".dat" file created exclusively, the
// data checked again while copied, then its index section. On any failure
// the file is removed again, so no unindexed or partial sample stays.
void SampleExtract(ImportState *state, const BankEntry *entry) {
  if ((entry->sampleId != 0 && SampleDatabaseContains(entry->sampleId)) || SampleWrittenBefore(state, entry->sampleId)) {
    Skip(state, entry->size);
    return;
  }
  char fileName[24];
  snprintf(fileName, sizeof(fileName), "%.16llX.dat", static_cast<unsigned long long>(entry->sampleId));
  char *path = SampleLibraryPath(fileName);
  int file = path ? open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644) : -1;
  if (file < 0) {
    free(path);
    state->saveError = true;
    return;
  }
  StoredSampleCheck check = StoredSampleCheckBegin();
  bool ok = CopyRecord(state, BankCopy(state->bank, file, entry->size, state->buffer, BANK_COPY_SIZE,
                                       state->instance, &check));
  if (ok && !StoredSampleCheckEnd(&check)) {
    state->invalid = true;
    ok = false;
  }
  ok = close(file) == 0 && ok;
  if (ok) {
    char section[BANK_SAMPLE_NAME_SIZE + 96];
    snprintf(section, sizeof(section), "\n[%.16llX]\ncategory=%s\nsubcategory=%d\nname=%s\n",
             static_cast<unsigned long long>(entry->sampleId),
             entry->sampleKind == SAMPLE_KIND_SAMPLE ? "sample" : "wavetable", entry->subcategory, entry->name);
    ok = SampleIndexAppend(section) == nullptr;
  }
  if (ok) {
    SampleWrittenAdd(state, entry->sampleId);
  } else {
    if (!state->readError && !state->invalid && !BankCancelled(state->instance)) state->saveError = true;
    unlink(path);
  }
  free(path);
}

// The second pass: every entry again from the start of the file, headers
// checked again in case the file changed since the first pass.
void ImportExtract(ImportState *state) {
  if (!FileSeekToStart(state->bank)) {
    state->readError = true;
    return;
  }
  uint64_t offset = 0;
  uint8_t header[BANK_HEADER_SIZE];
  while (!state->saveError && !state->readError && !state->invalid && !BankCancelled(state->instance)) {
    uint64_t got = 0;
    if (!FileReadUpTo(state->bank, header, BANK_HEADER_SIZE, &got)) {
      state->readError = true;
      return;
    }
    if (got < BANK_HEADER_SIZE) return;
    offset += BANK_HEADER_SIZE;
    BankEntry entry;
    if (!BankEntryDecode(header, state->fileSize > offset ? state->fileSize - offset : 0, &entry)) {
      state->invalid = true;
      return;
    }
    offset += entry.size;
    if (entry.kind == BANK_ENTRY_FOLDER) {
      char *path = DestinationPath(state, entry.path);
      if (path) mkdir(path, 0775);
      free(path);
    } else if (entry.kind == BANK_ENTRY_PATCH) {
      PatchExtract(state, &entry);
    } else {
      SampleExtract(state, &entry);
    }
  }
}

int StagingRemoveEntry(const char *path, const struct stat *, int, struct FTW *) {
  remove(path);
  return 0;
}

// Removes the staging folder and everything in it: all of it was made by
// this import, and links are removed, never followed.
void StagingRemove(const char *staging) { nftw(staging, StagingRemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

// A bank imported into a folder that does not exist yet is written into a
// new hidden folder beside it, renamed into place when complete, so a failed
// or cancelled import leaves nothing behind. Into an existing folder the
// entries go directly (each patch still replaced whole). The staging path
// ends in '/'; false when none could be made.
bool StagingCreate(ImportState *state) {
  static std::atomic<uint32_t> stagingCount{0};
  size_t length = strlen(state->destination) - 1;  // without the final '/'
  char *folder = static_cast<char *>(malloc(length + 1));
  if (!folder) return false;
  memcpy(folder, state->destination, length);
  folder[length] = 0;
  struct stat info;
  bool fresh = lstat(folder, &info) != 0 && errno == ENOENT;
  char *slash = strrchr(folder, '/');
  for (int attempt = 0; fresh && slash && attempt < 100; attempt++) {
    *slash = 0;
    size_t size = length + 64;
    state->staging = static_cast<char *>(malloc(size));
    if (!state->staging) break;
    snprintf(state->staging, size, "%s/.solvane-bank-%ld-%u/", folder, static_cast<long>(getpid()),
             stagingCount.fetch_add(1, std::memory_order_relaxed));
    *slash = '/';
    if (mkdir(state->staging, 0775) == 0) break;
    free(state->staging);
    state->staging = nullptr;
    if (errno != EEXIST) break;
  }
  free(folder);
  return state->staging != nullptr;
}

// Moves a complete staging folder to the destination; false when that fails
// (the staging folder is then removed).
bool StagingCommit(ImportState *state) {
  size_t length = strlen(state->destination) - 1;
  char *target = static_cast<char *>(malloc(length + 1));
  bool ok = false;
  if (target) {
    memcpy(target, state->destination, length);
    target[length] = 0;
    ok = rename(state->staging, target) == 0;
  }
  free(target);
  if (!ok) StagingRemove(state->staging);
  return ok;
}

// The question before anything is written.
wchar_t *ImportQuestion(const BankSummary *summary, const char *destination) {
  char counts[320];
  snprintf(counts, sizeof(counts), "This bank contains %d patch%s (%.2f MB), %d folder%s and %d sample%s (%.2f MB). ",
           static_cast<int>(summary->patches), summary->patches == 1 ? "" : "es",
           static_cast<double>(summary->patchBytes) / 1e6, static_cast<int>(summary->folders + 1),
           summary->folders ? "s" : "", static_cast<int>(summary->samples), summary->samples == 1 ? "" : "s",
           static_cast<double>(summary->sampleBytes) / 1e6);
  size_t size = strlen(counts) + strlen(destination) + 64;
  char *text = static_cast<char *>(malloc(size));
  if (!text) return nullptr;
  snprintf(text, size, "%sThe bank will be imported to: %s\r\nContinue?", counts, destination);
  wchar_t *wide = WideStringFromBytes(text, -1);
  free(text);
  return wide;
}

// The import up to its result text; null for none (success or cancelled).
const char *ImportRun(MyPlugin *instance, const char *bankPath, ImportState *state) {
  wchar_t *patches = PreferencesRead(L"UserPatches", 0);
  char *patchFolder = patches && patches[0] ? WideStringToBytes(patches, WIDE_STRING_WHOLE) : nullptr;
  free(patches);
  if (!patchFolder) return IMPORT_SAVE;
  char *name = BankFolderName(bankPath);
  if (!name) {
    free(patchFolder);
    return IMPORT_INVALID;
  }
  size_t size = strlen(patchFolder) + strlen(name) + 3;
  state->destination = static_cast<char *>(malloc(size));
  if (state->destination) snprintf(state->destination, size, "%s/%s/", patchFolder, name);
  free(patchFolder);
  free(name);
  if (!state->destination) return IMPORT_SAVE;

  state->bank = FileOpenRegular(bankPath, O_RDONLY);
  if (!FileHandleIsValid(state->bank) || !FileGetSize(state->bank, &state->fileSize)) return IMPORT_READ;
  BankSummary summary;
  BankScanResult scan = BankScan(state->bank, &summary);
  if (scan == BANK_SCAN_INVALID) return IMPORT_INVALID;
  if (scan == BANK_SCAN_READ_ERROR) return IMPORT_READ;
  if (BankCancelled(instance)) return nullptr;

  wchar_t *question = ImportQuestion(&summary, state->destination);
  bool yes = question && DialogShowQuestionFromWorkerThread(instance, question);
  free(question);
  if (!yes || BankCancelled(instance)) return nullptr;
  if (StagingCreate(state)) {
    state->root = state->staging;
  } else {
    mkdir(state->destination, 0775);
    state->root = state->destination;
  }
  ImportExtract(state);
  if (state->staging) {
    bool complete = !state->saveError && !state->readError && !state->invalid && !BankCancelled(instance);
    if (!complete) StagingRemove(state->staging);
    else if (!StagingCommit(state)) state->saveError = true;
  }
  if (BankCancelled(instance)) return nullptr;
  if (state->saveError) return IMPORT_SAVE;
  if (state->readError) return IMPORT_READ;
  if (state->invalid) return IMPORT_INVALID;
  BankPause(instance);
  return nullptr;
}

}  // namespace

uint64_t BankJobValue(const wchar_t *pattern, bool exportBank) {
  return reinterpret_cast<uintptr_t>(pattern) | (exportBank ? 1u : 0u);
}

void BankPauseSetForTesting(uint32_t milliseconds) {
  BankPauseMilliseconds.store(milliseconds, std::memory_order_relaxed);
}

void BankJobStart(MyPlugin *instance, uint64_t value, int file, const wchar_t *path) {
  bool exportBank = (value & 1) != 0;
  const wchar_t *pattern = reinterpret_cast<const wchar_t *>(static_cast<uintptr_t>(value & ~static_cast<uint64_t>(1)));
  // The open panel hands over the bank it opened; the save panel creates
  // nothing and gives no descriptor, only the path.
  bool usable = path && path[0] && (exportBank ? pattern != nullptr : file >= 0);
  if (file >= 0) close(file);
  if (!usable || WorkerThreadIsStarted(&instance->bankJob)) {
    if (!usable) DialogShowError(instance, BANK_FILE_ACCESS);
    return;
  }
  BankJobArgument *job = static_cast<BankJobArgument *>(calloc(1, sizeof(BankJobArgument)));
  if (job) {
    job->instance = instance;
    job->path = WideCopy(path);
    job->pattern = exportBank ? WideCopy(pattern) : nullptr;
  }
  if (!job || !job->path || (exportBank && !job->pattern)) {
    if (job) BankJobArgumentFree(job);
    DialogShowError(instance, BANK_FILE_ACCESS);
    return;
  }
  if (WorkerThreadStart(&instance->bankJob, exportBank ? BankExport : BankImport, job) != 0) {
    // The job never ran, so its argument is still ours.
    WorkerThreadFreeJob(&instance->bankJob);
    BankJobArgumentFree(job);
    DialogShowError(instance, BANK_FILE_ACCESS);
    return;
  }
  BankJobWaitPageShow(instance, exportBank ? EXPORT_TITLE : IMPORT_TITLE);
}

void BankWriteFolder(const wchar_t *pattern, bool *folderFailed, bool *outputFailed, MyPlugin *instance,
                     FileHandle output, uint8_t *buffer, uint64_t bufferSize, uint64_t *patchCount, int depth,
                     const char *prefix) {
  DirectoryIterator iterator = DirectoryIteratorOpen(pattern);
  const wchar_t *wideName;
  bool isFolder, isFile;
  while (!*folderFailed && !*outputFailed && !BankCancelled(instance) &&
         DirectoryIteratorNext(&iterator, &wideName, &isFolder, &isFile)) {
    if (wideName[0] == L'.') continue;
    char *name = WideStringToBytes(wideName, WIDE_STRING_WHOLE);
    char *relative = name ? Join(prefix, name) : nullptr;
    // Names the import would refuse are left out, with everything below them.
    if (!relative || !BankComponentIsValid(name, strlen(name))) {
    } else if (isFolder) {
      // Folders below the third level are not entered, so no path holds more
      // separators than an import accepts.
      if (depth < BANK_FOLDER_DEPTH && strlen(relative) < BANK_EXPORT_PATH_LIMIT + 1) {
        if (!EntryWrite(output, BANK_ENTRY_FOLDER, 0, relative)) {
          *outputFailed = true;
        } else {
          char separator[2] = {BANK_SEPARATOR, 0};
          char *inner = Join(relative, separator);
          wchar_t *innerPattern = SubfolderPattern(pattern, wideName);
          if (inner && innerPattern)
            BankWriteFolder(innerPattern, folderFailed, outputFailed, instance, output, buffer, bufferSize, patchCount,
                            depth + 1, inner);
          free(inner);
          free(innerPattern);
        }
      }
    } else if (isFile) {
      PatchWrite(iterator.folder, name, relative, folderFailed, outputFailed, instance, output, buffer, bufferSize,
                 patchCount);
    }
    free(name);
    free(relative);
  }
  DirectoryIteratorClose(&iterator);
}

void BankExport(void *argument) {
  BankJobArgument *job = static_cast<BankJobArgument *>(argument);
  MyPlugin *instance = job->instance;
  bool folderFailed = false, outputFailed = false;
  uint64_t patchCount = 0;
  // The bank is written to a new file renamed into place when complete, so a
  // failed export leaves no partial bank and any earlier file whole.
  char *bankPath = WideStringToBytes(job->path, WIDE_STRING_WHOLE);
  FileReplacement replacement;
  if (!bankPath || !FileReplaceBegin(&replacement, bankPath)) {
    outputFailed = true;
  } else {
    uint8_t buffer[BANK_COPY_SIZE];
    BankWriteFolder(job->pattern, &folderFailed, &outputFailed, instance, replacement.file, buffer, sizeof(buffer),
                    &patchCount, 0, "");
    if (folderFailed || outputFailed || BankCancelled(instance)) FileReplaceAbort(&replacement);
    else if (!FileReplaceCommit(&replacement)) outputFailed = true;
  }
  free(bankPath);
  BankJobArgumentFree(job);
  if (BankCancelled(instance)) return;
  const char *result = nullptr;
  if (outputFailed) result = EXPORT_OUTPUT;
  else if (patchCount == 0) result = EXPORT_EMPTY;
  else if (folderFailed) result = EXPORT_FOLDER;
  if (result) BankJobResultSet(instance, result);
  else BankPause(instance);
}

void BankImport(void *argument) {
  BankJobArgument *job = static_cast<BankJobArgument *>(argument);
  MyPlugin *instance = job->instance;
  char *bankPath = WideStringToBytes(job->path, WIDE_STRING_WHOLE);
  ImportState *state = static_cast<ImportState *>(calloc(1, sizeof(ImportState)));
  const char *result = IMPORT_SAVE;
  if (bankPath && state) {
    state->instance = instance;
    state->bank = -1;
    result = ImportRun(instance, bankPath, state);
  }
  if (state) {
    FileClose(state->bank);
    free(state->destination);
    free(state->staging);
    free(state->writtenIds);
    free(state);
  }
  free(bankPath);
  BankJobArgumentFree(job);
  if (result && !BankCancelled(instance)) BankJobResultSet(instance, result);
}
