// Cooperative tasks of a script run: task records, the list of all tasks,
// the ready queue, starting tasks with :async() and waiting with await.
#include "script/task.h"

#include <string.h>

#include "script/heap.h"

// {====== Records and lists ======}

ScriptTask *ScriptTaskNew(ScriptContext *context) {
  ScriptTask *task = static_cast<ScriptTask *>(ScriptMemoryAllocate(context, sizeof(ScriptTask)));
  if (!task) return nullptr;
  memset(task, 0, sizeof *task);
  task->capacity = ScriptStackCapacity;
  task->wakeValue = -1;
  return task;
}

void ScriptTaskFree(ScriptContext *context, ScriptTask *task) {
  ScriptMemoryFree(context, task->locals, task->localCapacity * 8);
  ScriptMemoryFree(context, task->localFlags, task->localCapacity);
  ScriptMemoryFree(context, task->waiters, task->waiterCapacity * sizeof(ScriptTask *));
  ScriptMemoryFree(context, task->waitSlots, task->waitSlotCapacity * sizeof(ScriptWaitSlot));
  ScriptMemoryFree(context, task, sizeof *task);
}

void ScriptTaskListInsert(ScriptContext *context, ScriptTask *task) {
  task->previous = nullptr;
  task->next = context->tasks;
  if (context->tasks) context->tasks->previous = task;
  context->tasks = task;
}

void ScriptTaskListRemove(ScriptContext *context, ScriptTask *task) {
  if (task->previous) {
    task->previous->next = task->next;
  } else if (context->tasks == task) {
    context->tasks = task->next;
  }
  if (task->next) task->next->previous = task->previous;
  task->next = task->previous = nullptr;
}

void ScriptReadyPush(ScriptContext *context, ScriptTask *task) {
  task->readyPrevious = nullptr;
  task->readyNext = context->readyTasks;
  if (context->readyTasks) context->readyTasks->readyPrevious = task;
  context->readyTasks = task;
}

ScriptTask *ScriptReadyPop(ScriptContext *context) {
  ScriptTask *task = context->readyTasks;
  if (!task) return nullptr;
  context->readyTasks = task->readyNext;
  if (context->readyTasks) context->readyTasks->readyPrevious = nullptr;
  task->readyNext = task->readyPrevious = nullptr;
  return task;
}

bool ScriptTaskReserveLocals(ScriptContext *context, ScriptTask *task, uint64_t count) {
  if (count <= task->localCapacity) return true;
  uint64_t *values = static_cast<uint64_t *>(ScriptMemoryAllocate(context, count * 8));
  uint8_t *flags = values ? static_cast<uint8_t *>(ScriptMemoryAllocate(context, count)) : nullptr;
  if (!flags) {
    ScriptMemoryFree(context, values, count * 8);
    return false;
  }
  if (task->localCount) {
    memcpy(values, task->locals, task->localCount * 8);
    memcpy(flags, task->localFlags, task->localCount);
  }
  ScriptMemoryFree(context, task->locals, task->localCapacity * 8);
  ScriptMemoryFree(context, task->localFlags, task->localCapacity);
  task->locals = values;
  task->localFlags = flags;
  task->localCapacity = count;
  return true;
}
