// Instance lifetime: the engine's steps of initialising and destroying an
// instance, the instance list and the global parameter lock.
#include "engine/instance.h"
#include "base/array.h"
#include "engine/mts_esp.h"
#include "engine/patch_extras.h"
#include "engine/render.h"

#include <atomic>
#include <stdlib.h>
#include <string.h>

// Sets up and takes down the engine's part of an instance, and keeps the process-wide list of
// instances in between. InstanceEngineInitialise expects a zeroed record, lists it and gives it
// the default patch; InstanceEngineDestroy stops the worker, frees what the record owns and
// unlists it. The list's count decides when the shared parameter lock is made and destroyed, and
// nothing here guards that count, so these calls must not overlap.
InstanceListRecord InstanceList;
pthread_mutex_t ParameterMutex;

namespace {

bool synthGlobalInitialised = false;

bool InstanceListAppend(MyPlugin *instance) {
  if (!ArrayReserve(&InstanceList.items, &InstanceList.capacity, InstanceList.count + 1)) return false;
  InstanceList.items[InstanceList.count++] = instance;
  return true;
}

void InstanceListRemove(MyPlugin *instance) {
  for (uint64_t i = 0; i < InstanceList.count; i++) {
    if (InstanceList.items[i] != instance) continue;
    // The last entry fills the gap, so the order is not kept: removing A from A, B, C leaves C, B.
    InstanceList.items[i] = InstanceList.items[--InstanceList.count];
    return;
  }
}

}  // namespace

void SynthGlobalInitialise() { synthGlobalInitialised = true; }

void PatchRecordSetDefault(PatchRecord *record) {
  memset(static_cast<void *>(record), 0, sizeof(*record));
  record->magic = MAGIC_PATCH_RECORD;
  record->version = PATCH_VERSION;
  strcpy(record->program.name, "init");
  for (int i = 0; i < PARAMETER_COUNT; i++) record->program.data[i] = ParameterTable[i].defaultValue;
}

void InstanceEngineInitialise(MyPlugin *instance) {
  if (InstanceList.count == 0) pthread_mutex_init(&ParameterMutex, nullptr);
  // An instance that cannot be listed still works; it only misses list-wide
  // services, and destroying it finds nothing to remove.
  InstanceListAppend(instance);
  // Both pointers lead into the record itself, so it must stay at its address from here on.
  instance->feedbackPtr = &instance->feedback;
  instance->patch = &instance->currentPatch;
  instance->feedback.draggedParameter.store(-1, std::memory_order_relaxed);
  SynthGlobalInitialise();
  pthread_mutex_init(&instance->instanceMutex, nullptr);
  PatchRecordSetDefault(&instance->currentPatch);
  // The live values and the render's copy start equal to the default patch, so this must follow
  // PatchRecordSetDefault.
  memcpy(instance->parameters, instance->currentPatch.program.data, sizeof(instance->parameters));
  memcpy(instance->renderParameters, instance->currentPatch.program.data, sizeof(instance->renderParameters));
  instance->extras = PatchExtrasCreate();
  MtsEspClientInitialise(&MtsEsp);
}

bool InstanceEngineDestroy(MyPlugin *instance) {
  if (WorkerThreadIsStarted(&instance->bankJob)) {
    // The worker reads the flag while it runs, and a question it posted polls it.
    std::atomic_ref<uint8_t>(instance->bankCancel).store(1, std::memory_order_release);
    // The join comes before the job and the patch data are freed, so the thread has ended by then.
    WorkerThreadJoin(&instance->bankJob);
    WorkerThreadFreeJob(&instance->bankJob);
  }
  NotesFreeAll(instance);
  free(instance->patchSource.path);
  instance->patchSource = PatchSource{};
  PatchExtrasDestroy(&instance->extras);
  SynthDestroyState(instance);
  pthread_mutex_destroy(&instance->instanceMutex);
  MtsEspClientRelease(&MtsEsp);
  for (MemoryStream &entry : instance->history.entries) MemoryStreamFree(&entry);
  InstanceListRemove(instance);
  if (InstanceList.count) return false;
  free(InstanceList.items);
  // Clears the freed pointer together with the capacity, so that a later first instance starts
  // from an empty list.
  InstanceList = InstanceListRecord{};
  pthread_mutex_destroy(&ParameterMutex);
  return true;
}

void InstanceRenderLock(MyPlugin *instance) { pthread_mutex_lock(&instance->instanceMutex); }

void InstanceRenderUnlock(MyPlugin *instance) { pthread_mutex_unlock(&instance->instanceMutex); }
