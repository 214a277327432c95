// Setting up and tearing down the run-time context of a script run: the
// heap, the first task, the globals and the limits.
#include "script/run_context.h"

#include <string.h>

#include "script/heap.h"
#include "script/task.h"

const ScriptExternalFunction *ScriptHostFunctionTable = nullptr;
uint64_t ScriptHostFunctionCount = 0;

ScriptLimits ScriptDefaultLimits() {
  ScriptLimits limits;
  limits.memoryLimit = ScriptDefaultMemoryLimit;
  limits.stepLimit = 0;
  return limits;
}

bool ScriptContextInitialise(ScriptContext *context, const ScriptLimits *limits) {
  memset(context, 0, sizeof *context);
  context->memoryLimit = limits->memoryLimit;
  context->stepLimited = limits->stepLimit != 0;
  context->stepsLeft = limits->stepLimit;
  if (!ScriptHeapInitialise(context)) return false;
  ScriptTask *first = ScriptTaskNew(context);
  if (!first) return false;
  ScriptTaskListInsert(context, first);
  context->currentTask = first;
  return true;
}

bool ScriptContextSetGlobalCount(ScriptContext *context, uint64_t count) {
  uint64_t *values = static_cast<uint64_t *>(ScriptMemoryAllocate(context, count * 8));
  uint8_t *flags = static_cast<uint8_t *>(ScriptMemoryAllocate(context, count));
  if (!values || !flags) {
    ScriptMemoryFree(context, values, values ? count * 8 : 0);
    ScriptMemoryFree(context, flags, flags ? count : 0);
    return false;
  }
  memset(values, 0, count * 8);
  memset(flags, 0, count);
  ScriptMemoryFree(context, context->globals, context->globalCount * 8);
  ScriptMemoryFree(context, context->globalFlags, context->globalCount);
  context->globals = values;
  context->globalFlags = flags;
  context->globalCount = count;
  return true;
}

void ScriptContextDestroy(ScriptContext *context) {
  if (context->heap) ScriptHeapDestroy(context);
  while (context->tasks) {
    ScriptTask *task = context->tasks;
    ScriptTaskListRemove(context, task);
    ScriptTaskFree(context, task);
  }
  ScriptMemoryFree(context, context->globals, context->globalCount * 8);
  ScriptMemoryFree(context, context->globalFlags, context->globalCount);
  context->globals = nullptr;
  context->globalFlags = nullptr;
  context->globalCount = 0;
  context->currentTask = nullptr;
  context->readyTasks = nullptr;
}
