// The recent-patch history and initialising the patch from the configured
// init patch.
#include "base/preferences.h"
#include "base/widestring.h"
#include "content/patch.h"
#include "content/editor_hook.h"
#include "engine/instance.h"

#include <stdlib.h>
#include <string.h>

namespace {

// The built-in defaults: default per-patch data, the name "init" and every
// parameter's table default. The entries after the parameters stay.
void PatchSetDefaults(MyPlugin *instance) {
  // The destroy and create messages need this lock; PatchApply releases it at the end.
  pthread_mutex_lock(&instance->instanceMutex);
  SynthEditorHookSend(instance, HOOK_EXTRAS_DESTROY, nullptr);
  SynthEditorHookSend(instance, HOOK_EXTRAS_CREATE, nullptr);
  PatchProgram *program = &instance->currentPatch.program;
  memset(program->name, 0, sizeof(program->name));
  strcpy(program->name, "init");
  for (int i = 0; i < PARAMETER_COUNT; i++) program->data[i] = ParameterTable[i].defaultValue;
  PatchApply(instance, true);
}

}  // namespace

// An entry is the name up to and including its 0, then the parameter values, then whatever the
// per-patch data writes. The name has no fixed length: after "init" the values start at byte 5.
int PatchHistoryPush(MyPlugin *instance) {
  MemoryStream *entries = instance->history.entries;
  // The last entry is about to be overwritten, so its buffer is freed first. The move copies the
  // structs bitwise, leaving entries 0 and 1 with the same buffer until entry 0 is reset.
  MemoryStreamFree(&entries[PATCH_HISTORY_SIZE - 1]);
  memmove(&entries[1], &entries[0], (PATCH_HISTORY_SIZE - 1) * sizeof(MemoryStream));
  entries[0] = MemoryStream{};
  MemoryStream *entry = &entries[0];
  PatchProgram *program = &instance->currentPatch.program;
  size_t nameLength = strnlen(program->name, PATCH_NAME_SIZE - 1);
  uint8_t zero = 0;
  MemoryStreamWrite(entry, reinterpret_cast<uint8_t *>(program->name), nameLength);
  MemoryStreamWrite(entry, &zero, 1);
  MemoryStreamWrite(entry, reinterpret_cast<uint8_t *>(program->data), PARAMETER_COUNT * sizeof(float));
  StreamCallbacks writer = MemoryStreamWriter(entry);
  return SynthEditorHookSend(instance, HOOK_EXTRAS_SAVE, &writer);
}

void PatchHistoryRestore(MyPlugin *instance, const wchar_t *title) {
  uint64_t length = WideStringLength(title);
  char *number = WideStringToBytes(title, length < 16 ? length : 16);
  // atoi stops at the first character that is not a digit, so a title starting with "3 " selects
  // entries[2]. A title without a number gives 0 and is refused below.
  int n = number ? atoi(number) : 0;
  free(number);
  if (n < 1 || n > PATCH_HISTORY_SIZE) return;
  const MemoryStream *entry = &instance->history.entries[n - 1];
  if (!entry->data || !entry->position) return;
  uint64_t size = entry->position;
  // The push below shifts the entries and frees the last one, so the chosen bytes are copied out
  // beforehand.
  uint8_t *copy = static_cast<uint8_t *>(malloc(size));
  if (!copy) return;
  memcpy(copy, entry->data, size);
  PatchHistoryPush(instance);

  pthread_mutex_lock(&instance->instanceMutex);
  SynthEditorHookSend(instance, HOOK_EXTRAS_DESTROY, nullptr);
  PatchProgram *program = &instance->currentPatch.program;
  uint64_t position = 0;
  const uint8_t *terminator = static_cast<const uint8_t *>(memchr(copy, 0, size));
  if (terminator) {
    uint64_t nameSize = static_cast<uint64_t>(terminator - copy) + 1;
    memset(program->name, 0, sizeof(program->name));
    // An overlong name is cut, and the cleared last byte terminates it. The position still moves
    // past the whole stored name, so the values are found.
    memcpy(program->name, copy, nameSize < PATCH_NAME_SIZE ? nameSize : PATCH_NAME_SIZE - 1);
    position = nameSize;
  }
  if (size - position >= PARAMETER_COUNT * sizeof(float)) {
    // The values follow a name of any length and may be unaligned, hence a byte copy.
    memcpy(program->data, copy + position, PARAMETER_COUNT * sizeof(float));
    position += PARAMETER_COUNT * sizeof(float);
  }
  MemoryStream rest = MemoryStreamForReading(copy + position, size - position);
  StreamCallbacks reader = MemoryStreamReader(&rest);
  if (SynthEditorHookSend(instance, HOOK_EXTRAS_LOAD, &reader) != 0) {
    SynthEditorHookSend(instance, HOOK_EXTRAS_DESTROY, nullptr);
    SynthEditorHookSend(instance, HOOK_EXTRAS_CREATE, nullptr);
  }
  PatchApply(instance, true);
  free(copy);
}

void PatchInitialise(MyPlugin *instance) {
  wchar_t *setting = PreferencesRead(L"CustomInitPatch", 0);
  bool builtIn = !setting || WideStringCompare(setting, L"!") == 0 || WideStringCompare(setting, L"e") == 0;
  bool loaded = false;
  // Any other setting is taken as a path. The null path keeps the patch source as it is, and a
  // failure shows no message but falls back to the defaults.
  if (!builtIn) loaded = PatchLoadFromFile(instance, FileOpenRead(setting), nullptr, false);
  free(setting);
  // "e" (every parameter's table default) and "!" (the built-in defaults) are the same values.
  if (!loaded) PatchSetDefaults(instance);
}
