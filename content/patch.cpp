// Patch files: normalising, loading from bytes, files and paths, applying to
// the live values, saving, and naming a patch after its file.
#include "content/patch.h"
#include "base/dialog.h"
#include "base/widestring.h"
#include "content/editor_hook.h"
#include "engine/instance.h"
#include "base/dialog.h"

#include <stdlib.h>
#include <string.h>

// Moves a patch between ".synthpatch" bytes and the instance's current patch. A load narrows from
// path to descriptor to memory stream, and PatchLoadFromStream then swaps the per-patch data and
// the program under the instance mutex before PatchApply copies the values to the live parameters.
// PatchSave runs the other way, writing the header and then the per-patch data into a replacement
// file. The per-patch data is reached only by editor hook messages, so its layout is unknown here.
void (*PatchHostParametersChanged)(MyPlugin *instance) = nullptr;

namespace {

const char MessageNotLoaded[] = "The selected file could not be accessed. The patch was not loaded.";
const char MessageNotSupported[] = "The selected file did not contain a supported patch.";
const char MessageNotWritten[] = "The selected file could not be written. The patch was not saved.";
const char MessageNotAccessedForSave[] = "The selected file could not be accessed. The patch was not saved.";

void ShowIf(bool show, MyPlugin *instance, const char *message) {
  if (show) DialogShowError(instance, message);
}

}  // namespace

bool PatchRecordIsValid(const PatchRecord *record) {
  // Older versions pass because normalising stamps the current one; a newer version is refused.
  return record->magic == MAGIC_PATCH_RECORD && record->version <= PATCH_VERSION;
}

bool PatchFileHeaderIsValid(const PatchFileHeader *header) {
  return header->magic == MAGIC_PATCH_FILE && header->version <= PATCH_VERSION;
}

void PatchRecordNormalise(PatchRecord *record) {
  record->program.name[PATCH_NAME_SIZE - 1] = 0;
  for (int i = 0; i < PARAMETER_COUNT; i++)
    record->program.data[i] = ParameterNormaliseValue(i, record->program.data[i]);
  record->version = PATCH_VERSION;
}

// Takes ParameterMutex while the caller may hold the instance mutex, so that is the lock order to
// keep. With unlock, both are released before the host callback runs, so the callback does not
// start under either of them.
void PatchApply(MyPlugin *instance, bool unlock) {
  pthread_mutex_lock(&ParameterMutex);
  instance->resetRequested = 1;
  memcpy(instance->parameters, instance->currentPatch.program.data, sizeof(instance->parameters));
  pthread_mutex_unlock(&ParameterMutex);
  if (unlock) pthread_mutex_unlock(&instance->instanceMutex);
  if (PatchHostParametersChanged) PatchHostParametersChanged(instance);
}

bool PatchLoadFromStream(MyPlugin *instance, MemoryStream *stream) {
  PatchHistoryPush(instance);
  PatchFileHeader header;
  if (!MemoryStreamRead(stream, reinterpret_cast<uint8_t *>(&header), sizeof(header))) return false;

  pthread_mutex_lock(&instance->instanceMutex);
  // The old block goes first, and the messages that destroy, load or create it need the instance
  // mutex held.
  SynthEditorHookSend(instance, HOOK_EXTRAS_DESTROY, nullptr);
  // The reader goes on where the header read stopped, which is byte 16,120 for a stream taken from
  // its start.
  StreamCallbacks reader = MemoryStreamReader(stream);
  // A refused header short-circuits, so the load message is not sent for it.
  if (!PatchFileHeaderIsValid(&header) || SynthEditorHookSend(instance, HOOK_EXTRAS_LOAD, &reader) != 0) {
    // Create puts defaults in place without releasing a block, so destroy is sent before it. The
    // program has not been touched yet, which is why the values survive a refused file.
    SynthEditorHookSend(instance, HOOK_EXTRAS_DESTROY, nullptr);
    SynthEditorHookSend(instance, HOOK_EXTRAS_CREATE, nullptr);
    pthread_mutex_unlock(&instance->instanceMutex);
    return false;
  }
  // The file header and the record carry different magics, so the program is wrapped in a record
  // to go through the shared normalising before it reaches the current patch.
  PatchRecord record;
  record.magic = MAGIC_PATCH_RECORD;
  record.version = header.version;
  record.programIndex = 0;
  record.zero = 0;
  record.program = header.program;
  PatchRecordNormalise(&record);
  instance->currentPatch.program = record.program;
  PatchApply(instance, true);
  return true;
}

// Owns the descriptor from the call on: every return after the validity check closes it.
bool PatchLoadFromFile(MyPlugin *instance, FileHandle file, const wchar_t *path, bool showErrors) {
  if (!FileHandleIsValid(file)) {
    ShowIf(showErrors, instance, MessageNotLoaded);
    return false;
  }
  uint64_t size = 0;
  if (!FileGetSize(file, &size)) {
    FileClose(file);
    ShowIf(showErrors, instance, MessageNotLoaded);
    return false;
  }
  // Both limits are inclusive: 16,120 bytes (a header alone) and 16,777,215 bytes go on to the
  // loader, 16,119 and 16,777,216 do not.
  if (size < PATCH_FILE_HEADER_SIZE || size > PATCH_FILE_SIZE_MAXIMUM) {
    FileClose(file);
    ShowIf(showErrors, instance, MessageNotSupported);
    return false;
  }
  uint8_t *bytes = static_cast<uint8_t *>(malloc(size));
  if (!bytes || !FileReadExact(file, bytes, size)) {
    free(bytes);
    FileClose(file);
    ShowIf(showErrors, instance, MessageNotLoaded);
    return false;
  }
  MemoryStream stream = MemoryStreamForReading(bytes, size);
  bool loaded = PatchLoadFromStream(instance, &stream);
  // The source owns its path, so the old one is freed only once the new copy exists. A null path
  // leaves the source alone.
  if (loaded && path) {
    wchar_t *copy = static_cast<wchar_t *>(malloc((WideStringLength(path) + 1) * sizeof(wchar_t)));
    if (copy) {
      WideStringCopy(copy, path);
      free(instance->patchSource.path);
      instance->patchSource = PatchSource{PATCH_SOURCE_FILE, -1, copy};
    }
  }
  free(bytes);
  FileClose(file);
  if (!loaded) ShowIf(showErrors, instance, MessageNotSupported);
  return loaded;
}

bool PatchLoadFromPath(MyPlugin *instance, const wchar_t *path, bool showErrors) {
  return PatchLoadFromFile(instance, FileOpenRead(path), path, showErrors);
}

bool PatchSave(MyPlugin *instance, const wchar_t *path, bool rename) {
  PatchFileHeader header = {};
  header.magic = MAGIC_PATCH_FILE;
  header.version = PATCH_VERSION;
  header.program = instance->currentPatch.program;
  // A link to a patch stays a link; its target gets the new bytes.
  char *bytes = path ? WideStringToBytes(path, WIDE_STRING_WHOLE) : nullptr;
  char *target = bytes ? FilePathResolve(bytes) : nullptr;
  free(bytes);
  FileReplacement replacement;
  bool begun = target && FileReplaceBegin(&replacement, target);
  free(target);
  if (!begun) {
    DialogShowError(instance, MessageNotAccessedForSave);
    return false;
  }
  MemoryStream extras = {};
  StreamCallbacks writer = MemoryStreamWriter(&extras);
  // A block that could not be serialised whole would leave a damaged file.
  bool written = FileWrite(replacement.file, &header, sizeof(header)) &&
                 SynthEditorHookSend(instance, HOOK_EXTRAS_SAVE, &writer) == 0 &&
                 (extras.position == 0 || FileWrite(replacement.file, extras.data, extras.position));
  MemoryStreamFree(&extras);
  // A failed write aborts the replacement, and the next test then short-circuits, so commit runs
  // only on a completely written file.
  if (!written) FileReplaceAbort(&replacement);
  if (!written || !FileReplaceCommit(&replacement)) {
    DialogShowError(instance, MessageNotWritten);
    return false;
  }
  // Naming waits for the commit, so a failed save leaves the name unchanged.
  if (rename) PatchNameFromWidePath(instance, path);
  return true;
}

void PatchSaveChosenFile(MyPlugin *instance, uint64_t value, FileHandle file, const wchar_t *path) {
  // PatchSave opens its own replacement file from the path, so the panel's descriptor is not
  // needed.
  FileClose(file);
  PatchSave(instance, path, value != 0);
}

void PatchSaveDialogShow(MyPlugin *instance, uint64_t value) {
  DialogBrowseFile2(instance, ".synthpatch", nullptr, "Patch files", true, false, PatchSaveChosenFile, value);
}

void PatchNameFromWidePath(MyPlugin *instance, const wchar_t *path) {
  const wchar_t *start = path;
  for (const wchar_t *p = path; *p; p++)
    if (*p == '/' || *p == '\\') start = p + 1;
  char *name = instance->currentPatch.program.name;
  int n = 0;
  for (const wchar_t *p = start; *p && n < PATCH_NAME_SIZE - 1; p++) {
    // Only a dot followed by exactly the extension ends the name: "/x/Big.Bass.synthpatch" gives
    // "Big.Bass".
    if (*p == '.' && WideStringCompare(p + 1, L"synthpatch") == 0) break;
    name[n++] = *p < 0 || *p > 127 ? '?' : static_cast<char>(*p);
  }
  // n stops at PATCH_NAME_SIZE - 1 at the latest, so at least one zero byte is written and the
  // name is terminated.
  memset(name + n, 0, PATCH_NAME_SIZE - n);
}

void PatchNameFromPath(MyPlugin *instance, const char *path) {
  const char *start = path;
  for (const char *p = path; *p; p++)
    if (*p == '/' || *p == '\\') start = p + 1;
  char *name = instance->currentPatch.program.name;
  int n = 0;
  // Unlike the wide version, this stops at the first dot, so "a/Big.Bass.synthpatch" gives "Big".
  // Each byte above 127 becomes its own '?', two of them for a two-byte UTF-8 character.
  for (const char *p = start; *p && *p != '.' && n < PATCH_NAME_SIZE - 1; p++)
    name[n++] = static_cast<unsigned char>(*p) > 127 ? '?' : *p;
  memset(name + n, 0, PATCH_NAME_SIZE - n);
}
