// The plug-in's saved state: writing the blob, restoring it as outside input
// (checked before anything changes, every value normalised), and the default patch.
#include "hosts/audiounit/state.h"

#include <stdlib.h>
#include <string.h>

#include "content/editor_hook.h"
#include "content/patch.h"
#include "engine/instance.h"
#include "ui/editor_entry.h"

bool StateBlobWrite(MyPlugin *instance, MemoryStream *stream) {
  EditorSyncHostParameters(instance);
  stream->data = static_cast<uint8_t *>(malloc(STATE_INITIAL_CAPACITY));
  if (!stream->data) return false;
  stream->capacity = STATE_INITIAL_CAPACITY;
  stream->position = 0;
  uint8_t zero[STATE_ZERO_SIZE] = {};
  PatchRecord record;
  pthread_mutex_lock(&ParameterMutex);
  memcpy(static_cast<void *>(&record), &instance->currentPatch, sizeof(record));
  pthread_mutex_unlock(&ParameterMutex);
  bool written = MemoryStreamWrite(stream, zero, sizeof(zero)) &&
                 MemoryStreamWrite(stream, reinterpret_cast<uint8_t *>(&record), sizeof(record));
  if (written) {
    StreamCallbacks writer = MemoryStreamWriter(stream);
    InstanceRenderLock(instance);
    written = SynthEditorHookSend(instance, HOOK_EXTRAS_SAVE, &writer) == 0;
    InstanceRenderUnlock(instance);
  }
  if (!written) MemoryStreamFree(stream);
  return written;
}

namespace {

bool StateHeaderIsValid(const uint8_t *bytes, uint64_t size, PatchRecord *record) {
  static const uint8_t zero[STATE_ZERO_SIZE] = {};
  if (!bytes || size < STATE_EXTRAS_OFFSET || memcmp(bytes, zero, sizeof(zero)) != 0) return false;
  memcpy(static_cast<void *>(record), bytes + STATE_ZERO_SIZE, sizeof(*record));
  return PatchRecordIsValid(record) && record->programIndex == 0;
}

// Host values set before a state arrived would otherwise be applied over it
// later (by the editor) or sound over it (in the render). Inside ParameterMutex.
void HostInboxDiscard(MyPlugin *instance) {
  pthread_mutex_lock(&instance->hostParameterMutex);
  memset(instance->hostParameterDirty, 0, sizeof(instance->hostParameterDirty));
  instance->hostParametersPending = 0;
  pthread_mutex_unlock(&instance->hostParameterMutex);
}

}  // namespace

void StateResetToDefaultPatchLocked(MyPlugin *instance) {
  SynthEditorHookSend(instance, HOOK_EXTRAS_DESTROY, nullptr);
  SynthEditorHookSend(instance, HOOK_EXTRAS_CREATE, nullptr);
  pthread_mutex_lock(&ParameterMutex);
  PatchRecordSetDefault(&instance->currentPatch);
  instance->resetRequested = 1;
  memcpy(instance->parameters, instance->currentPatch.program.data, sizeof(instance->parameters));
  HostInboxDiscard(instance);
  pthread_mutex_unlock(&ParameterMutex);
}

StateRestoreResult StateBlobRestore(MyPlugin *instance, const uint8_t *bytes, uint64_t size) {
  PatchRecord record;
  if (!StateHeaderIsValid(bytes, size, &record)) return STATE_REFUSED;
  PatchRecordNormalise(&record);
  MemoryStream stream = MemoryStreamForReading(bytes, size);
  stream.position = STATE_EXTRAS_OFFSET;
  StreamCallbacks reader = MemoryStreamReader(&stream);
  // The render reads the curves every block: they are replaced under its lock,
  // and a failed read is reset in the same hold, never by locking again.
  InstanceRenderLock(instance);
  if (SynthEditorHookSend(instance, HOOK_EXTRAS_LOAD, &reader) != 0) {
    StateResetToDefaultPatchLocked(instance);
    InstanceRenderUnlock(instance);
    return STATE_EXTRAS_FAILED;
  }
  pthread_mutex_lock(&ParameterMutex);
  memcpy(static_cast<void *>(&instance->currentPatch), &record, sizeof(record));
  memcpy(instance->parameters, record.program.data, sizeof(instance->parameters));
  memcpy(instance->renderParameters, record.program.data, sizeof(instance->renderParameters));
  HostInboxDiscard(instance);
  pthread_mutex_unlock(&ParameterMutex);
  InstanceRenderUnlock(instance);
  return STATE_RESTORED;
}
