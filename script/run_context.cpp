// Setting up and tearing down the run-time context of a script run: the
// heap, the first task, the globals and the limits.
#include "script/run_context.h"

#include <stdlib.h>
#include <string.h>

#include "script/heap.h"
#include "script/task.h"
#include "script/vm_prepare.h"

const ScriptExternalFunction *ScriptHostFunctionTable = nullptr;
uint64_t ScriptHostFunctionCount = 0;

ScriptLimits ScriptDefaultLimits() {
  ScriptLimits limits;
  limits.memoryLimit = ScriptDefaultMemoryLimit;
  limits.stepLimit = 0;
  return limits;
}

bool ScriptContextInitialise(ScriptContext *context, const ScriptLimits *limits) {
  // Null pointers and zero counts from here on are what let ScriptContextDestroy run after a
  // failure at a later step. Earlier contents are overwritten without being freed.
  memset(context, 0, sizeof *context);
  context->memoryLimit = limits->memoryLimit;
  // A step limit of 0 means no limit, so stepsLeft counts only while stepLimited is set.
  context->stepLimited = limits->stepLimit != 0;
  context->stepsLeft = limits->stepLimit;
  if (!ScriptHeapInitialise(context)) return false;
  ScriptTask *first = ScriptTaskNew(context);
  if (!first) return false;
  ScriptTaskListInsert(context, first);
  context->currentTask = first;
  return true;
}

// Globals are sized by module compilation with plain allocations, outside the counted memory.
bool ScriptContextSetGlobalCount(ScriptContext *context, uint64_t count) {
  // At least one element is requested, because calloc may return null for a size of zero and that
  // would look like running out of memory.
  uint64_t *values = static_cast<uint64_t *>(calloc(count ? count : 1, 8));
  uint8_t *flags = static_cast<uint8_t *>(calloc(count ? count : 1, 1));
  if (!values || !flags) {
    free(values);
    free(flags);
    ScriptReportOutOfMemory(context);
    return false;
  }
  // The old arrays go only after both new ones exist, so a failure leaves the globals and their
  // count as they were.
  free(context->globals);
  free(context->globalFlags);
  context->globals = values;
  context->globalFlags = flags;
  context->globalCount = count;
  return true;
}

void ScriptContextDestroy(ScriptContext *context) {
  ScriptPreparedCodeFree(context);
  if (context->heap) ScriptHeapDestroy(context);
  // Each task is unlinked before it is freed, and the loop ends only because the removal moves the
  // head of the list on.
  while (context->tasks) {
    ScriptTask *task = context->tasks;
    ScriptTaskListRemove(context, task);
    ScriptTaskFree(context, task);
  }
  free(context->globals);
  free(context->globalFlags);
  context->globals = nullptr;
  context->globalFlags = nullptr;
  context->globalCount = 0;
  context->currentTask = nullptr;
  context->readyTasks = nullptr;
}
