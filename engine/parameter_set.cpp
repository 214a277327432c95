// The one setter of live parameters: the value under the global lock, then
// the host told after the lock is released.
#include "engine/parameter_set.h"

#include <pthread.h>
#include <stdlib.h>

#include "engine/instance.h"
#include "engine/parameter_table.h"

// Writes a parameter value into both the live array and the current patch, then tells the host
// through a hook that may be null; ParameterMix computes a mixed value and goes through the same
// setter.
void (*EditorParameterGesture)(MyPlugin *instance, int32_t index, int32_t end) = nullptr;
void (*EditorHostParameterChanged)(MyPlugin *instance, int32_t index, float value) = nullptr;

void EditorSetParameter(void *, MyPlugin *instance, int32_t index, float value) {
  if (!ParameterIndexIsValid(index)) return;
  // Both -0.2 and NaN fail value >= 0 and become 0; 1.5 becomes 1.
  if (ParameterIsContinuousKind(ParameterTable[index].kind)) value = !(value >= 0) ? 0 : value > 1 ? 1 : value;
  pthread_mutex_lock(&ParameterMutex);
  instance->currentPatch.program.data[index] = value;
  instance->parameters[index] = value;
  pthread_mutex_unlock(&ParameterMutex);
  if (EditorHostParameterChanged) EditorHostParameterChanged(instance, index, value);
}

void ParameterMix(MyPlugin *instance, int32_t index, float value) {
  if (!instance || !ParameterIndexIsValid(index)) return;
  int32_t kind = ParameterTable[index].kind;
  if (!ParameterIsHostWritableKind(kind)) return;
  float live = instance->parameters[index];
  // A mean would break discrete kinds: filter modes 1 and 4 would give 2.5, so one of the two is
  // picked instead.
  float mixed = ParameterIsContinuousKind(kind) ? (live + value) * 0.5f : (rand() % 2 == 0 ? value : live);
  if (mixed != live) EditorSetParameter(nullptr, instance, index, mixed);
}
