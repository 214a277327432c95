// Cooperative tasks of a script run: task records, the list of all tasks,
// the ready queue, starting tasks with :async() and waiting with await.
#include "script/task.h"

#include <string.h>

#include "script/heap.h"
#include "script/print.h"
#include "script/types.h"
#include "script/vm.h"

// {====== Records and lists ======}

ScriptTask *ScriptTaskNew(ScriptContext *context) {
  ScriptTask *task = static_cast<ScriptTask *>(ScriptMemoryAllocate(context, sizeof(ScriptTask)));
  if (!task) return nullptr;
  // Zeroing leaves the array pointers null with capacity 0, so the first growth of each one starts
  // from nothing. It also leaves suspended false, which ScriptTaskResume reads as a task that has
  // not started.
  memset(task, 0, sizeof *task);
  task->capacity = ScriptStackCapacity;
  task->wakeValue = -1;
  return task;
}

// The sizes passed here must match those allocated: 8 bytes per local value and one byte per flag.
// Wait slots of other tasks that point at this task are not touched, so they must be cleared
// before the call.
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

// A task without a previous one is normally the head, so the head moves on to its successor. The
// comparison with context->tasks keeps a task that was never linked, whose links are null, from
// changing the list.
void ScriptTaskListRemove(ScriptContext *context, ScriptTask *task) {
  if (task->previous) {
    task->previous->next = task->next;
  } else if (context->tasks == task) {
    context->tasks = task->next;
  }
  if (task->next) task->next->previous = task->previous;
  task->next = task->previous = nullptr;
}

// The task must not be in the queue already, since its links are overwritten without being
// unhooked. Pushing A and then B makes ScriptReadyPop give B first.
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
  // Both new arrays are obtained before the task is changed, so a failure leaves the old locals in
  // use. A null flags pointer stands for either allocation having failed.
  uint8_t *flags = values ? static_cast<uint8_t *>(ScriptMemoryAllocate(context, count)) : nullptr;
  if (!flags) {
    ScriptMemoryFree(context, values, count * 8);
    return false;
  }
  // With no locals the old arrays may still be null, and memcpy must not be given null even for
  // zero bytes. Entries from localCount up are not filled in here.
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

// {====== Scheduling ======}

static bool ScriptTaskAddWaiter(ScriptContext *context, ScriptTask *awaited, ScriptTask *waiter) {
  // A registration is held on both sides, and both arrays are grown before either entry is
  // written, so running out of memory cannot leave one side without the other. Capacities go from
  // 0 to 4, 8, 16 and so on.
  if (awaited->waiterCount == awaited->waiterCapacity) {
    uint64_t capacity = awaited->waiterCapacity ? awaited->waiterCapacity * 2 : 4;
    ScriptTask **grown = static_cast<ScriptTask **>(ScriptMemoryReallocate(
        context, awaited->waiters, awaited->waiterCapacity * sizeof(ScriptTask *), capacity * sizeof(ScriptTask *)));
    if (!grown) return false;
    awaited->waiters = grown;
    awaited->waiterCapacity = capacity;
  }
  if (waiter->waitSlotCount == waiter->waitSlotCapacity) {
    uint64_t capacity = waiter->waitSlotCapacity ? waiter->waitSlotCapacity * 2 : 4;
    ScriptWaitSlot *grown = static_cast<ScriptWaitSlot *>(
        ScriptMemoryReallocate(context, waiter->waitSlots, waiter->waitSlotCapacity * sizeof(ScriptWaitSlot),
                               capacity * sizeof(ScriptWaitSlot)));
    if (!grown) return false;
    waiter->waitSlots = grown;
    waiter->waitSlotCapacity = capacity;
  }
  // The slot records the index that the next line fills: with waiterCount 2 it holds 2, waiters[2]
  // becomes the waiter and the count goes to 3.
  waiter->waitSlots[waiter->waitSlotCount++] = {awaited, awaited->waiterCount};
  awaited->waiters[awaited->waiterCount++] = waiter;
  return true;
}

// Clears every registration of a waiter with the tasks it waited on.
static void ScriptTaskClearWaitSlots(ScriptTask *waiter) {
  for (uint64_t i = 0; i < waiter->waitSlotCount; i++) {
    const ScriptWaitSlot *slot = &waiter->waitSlots[i];
    // The entry is set to null and not removed, because the slots of other waiters hold indexes
    // into the same array and shifting it would make them wrong. Code that walks waiters must
    // therefore skip nulls. The awaited task is dereferenced here, so this has to run before that
    // task is freed.
    if (slot->index < slot->task->waiterCount) slot->task->waiters[slot->index] = nullptr;
  }
  waiter->waitSlotCount = 0;
}

// ScriptTaskAwait takes null to mean that there is nothing left to wait for, as ScriptTaskEnd
// unlinks a task before waking its waiters.
static ScriptTask *ScriptTaskFind(ScriptContext *context, uint64_t id) {
  for (ScriptTask *task = context->tasks; task; task = task->next) {
    if (task->id == id) return task;
  }
  return nullptr;
}

// The deadlock report: the error at the await, then every task with the
// tasks waiting for it and its back trace.
static void ScriptTaskReportDeadlock(ScriptMachine *machine, uint64_t offset, uint64_t id) {
  ScriptContext *context = machine->context;
  ScriptReportRuntimeError(context, offset, "No tasks can run if this task (ID %ld) starts waiting.\n",
                           static_cast<long>(id));
  ScriptPrint("All tasks:\n");
  for (ScriptTask *task = context->tasks; task; task = task->next) {
    ScriptPrint("\t%ld blocks ", static_cast<long>(task->id));
    const char *separator = "";
    for (uint64_t i = 0; i < task->waiterCount; i++) {
      // Cleared registrations are passed over without a separator: waiters 2, null, 5 print as "2,
      // 5".
      if (!task->waiters[i]) continue;
      ScriptPrint("%s%ld", separator, static_cast<long>(task->waiters[i]->id));
      separator = ", ";
    }
    ScriptPrint("\n");
    ScriptPrintBackTrace(context, task->savedPosition - 1, task, "\t");
  }
}

// Makes a task current and resumes it: a new task calls its function, a
// suspended one continues where it stopped, its await giving the wake value.
static int ScriptTaskResume(ScriptMachine *machine, ScriptTask *task) {
  ScriptContext *context = machine->context;
  context->currentTask = task;
  machine->task = task;
  if (!task->suspended) {
    if (task->depth == 0 || !task->stackFlags[task->depth - 1]) return SCRIPT_MALFORMED;
    // Popping the function value of a task made by ScriptTaskStart leaves just the -1 marker, at
    // depth 1, for ScriptTaskAwait to find when the function is done.
    uint64_t function = task->stack[--task->depth];
    machine->base = static_cast<int64_t>(task->localCount) - 1;
    machine->offset = 0;
    return ScriptMachineCall(machine, function, 1);
  }
  task->suspended = false;
  machine->position = task->savedPosition;
  machine->base = task->savedBase;
  // A task stopped by an await still has its list of ids on top. The wake value replaces it, so
  // the depth stays the same, and the flag is cleared because the value is a plain number and not
  // a heap index. A task stopped inside a built-in keeps its stack untouched.
  if (!task->blockedInBuiltin) {
    if (task->depth == 0) return SCRIPT_MALFORMED;
    task->stack[task->depth - 1] = static_cast<uint64_t>(task->wakeValue);
    task->stackFlags[task->depth - 1] = 0;
  }
  return SCRIPT_CONTINUE;
}

// Switches to the head of the ready queue, or reports the deadlock.
static int ScriptTaskSwitch(ScriptMachine *machine, uint64_t offset, uint64_t id) {
  ScriptContext *context = machine->context;
  ScriptTask *next = ScriptReadyPop(context);
  if (!next) {
    ScriptTaskReportDeadlock(machine, offset, id);
    return SCRIPT_STOP;
  }
  return ScriptTaskResume(machine, next);
}

int ScriptTaskStart(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  ScriptTask *current = machine->task;
  if (current->depth == 0 || !current->stackFlags[current->depth - 1]) return SCRIPT_MALFORMED;
  ScriptTask *task = ScriptTaskNew(context);
  if (!task) return SCRIPT_STOP;
  task->id = ++context->lastTaskId;
  task->startedByAsync = true;
  // The new stack is the end marker -1, unflagged, below the function value, flagged: depth 2. The
  // marker's flag must be 0, since the end test in ScriptTaskAwait requires it.
  task->stack[0] = static_cast<uint64_t>(-1);
  task->stackFlags[0] = 0;
  task->stack[1] = current->stack[current->depth - 1];
  task->stackFlags[1] = 1;
  task->depth = 2;
  ScriptTaskListInsert(context, task);
  // The new task only becomes ready here. The current task keeps running, with the new id in place
  // of the function value, until it awaits or blocks.
  ScriptReadyPush(context, task);
  current->stack[current->depth - 1] = task->id;
  current->stackFlags[current->depth - 1] = 0;
  return SCRIPT_CONTINUE;
}

// A task ends: its waiters are woken in array order (each to the head of the
// ready queue) and it is freed.
static int ScriptTaskEnd(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  ScriptTask *task = machine->task;
  ScriptTaskListRemove(context, task);
  for (uint64_t i = 0; i < task->waiterCount; i++) {
    ScriptTask *waiter = task->waiters[i];
    if (!waiter) continue;
    waiter->wakeValue = static_cast<int64_t>(task->id);
    ScriptReadyPush(context, waiter);
    // This drops the waiter's registrations with its other awaited tasks too, so a wait on [7, 9]
    // woken by 7 is not queued again when 9 ends. It must come before the ended task is freed,
    // because one of the slots points at it.
    ScriptTaskClearWaitSlots(waiter);
  }
  uint64_t id = task->id;
  ScriptTaskFree(context, task);
  machine->task = nullptr;
  context->currentTask = nullptr;
  ScriptTask *next = ScriptReadyPop(context);
  if (!next) {
    // The ended task has no frames left, so its trace is empty.
    ScriptTaskReportDeadlock(machine, 1, id);
    // The ended task is already freed, so the context is pointed at a remaining task, or null if
    // the list is empty.
    context->currentTask = context->tasks;
    return SCRIPT_STOP;
  }
  return ScriptTaskResume(machine, next);
}

int ScriptTaskAwait(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  ScriptTask *task = machine->task;
  uint64_t offset = machine->offset;
  if (task->blockedInBuiltin) return ScriptTaskBlockInBuiltin(machine);
  if (task->depth == 0) return SCRIPT_MALFORMED;
  uint64_t top = task->stack[task->depth - 1];
  // An unflagged -1 is the marker placed by ScriptTaskStart. It counts as the end only when
  // nothing else is on the stack and the task was started by async.
  if (!task->stackFlags[task->depth - 1] && top == static_cast<uint64_t>(-1)) {
    if (task->depth != 1 || !task->startedByAsync) return SCRIPT_MALFORMED;
    return ScriptTaskEnd(machine);
  }
  if (!task->stackFlags[task->depth - 1] || top >= context->heapCount) return SCRIPT_MALFORMED;
  const ScriptHeapEntry *list = &context->heap[top];
  if (list->kind != NODE_LIST_TYPE || list->referenceFlag) return SCRIPT_MALFORMED;
  // The state is saved before it is known whether the task must wait, because the early returns
  // below also go through ScriptTaskResume, which reads it. An empty list gives the wake value -1
  // at once.
  task->suspended = true;
  task->wakeValue = -1;
  task->savedPosition = machine->position;
  task->savedBase = machine->base;
  uint32_t count = ScriptListCount(list);
  const uint64_t *ids = ScriptListItems(list);
  if (count == 0) return ScriptTaskResume(machine, task);
  for (uint32_t i = 0; i < count; i++) {
    // The whole list is checked before anything is registered, so an early return has no
    // registrations to undo. For ids [7, 9] with 9 already ended, the await gives 9 without
    // waiting.
    if (!ScriptTaskFind(context, ids[i])) {
      task->wakeValue = static_cast<int64_t>(ids[i]);
      return ScriptTaskResume(machine, task);
    }
  }
  for (uint32_t i = 0; i < count; i++) {
    ScriptTask *awaited = ScriptTaskFind(context, ids[i]);
    bool registered = false;
    // A repeated id such as [7, 7] is registered once.
    for (uint64_t j = 0; j < task->waitSlotCount; j++) registered |= task->waitSlots[j].task == awaited;
    if (!registered && !ScriptTaskAddWaiter(context, awaited, task)) return SCRIPT_STOP;
  }
  // The waiting task is not put in the ready queue here; the end of an awaited task does that.
  return ScriptTaskSwitch(machine, offset, task->id);
}

int ScriptTaskBlockInBuiltin(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  ScriptTask *task = machine->task;
  // The flag keeps a task that blocks again from being counted twice in blockedCount.
  if (!task->blockedInBuiltin) {
    task->blockedInBuiltin = true;
    context->blockedCount++;
  }
  task->wakeValue = -1;
  task->suspended = true;
  // ScriptTaskResume will continue from machine->offset, whereas an await saves machine->position.
  task->savedPosition = machine->offset;
  task->savedBase = machine->base;
  ScriptTaskClearWaitSlots(task);
  // Nothing in this system makes a blocked task ready again, so with an
  // empty ready queue no task can run: that is reported as a deadlock
  // rather than proceeding without a task.
  return ScriptTaskSwitch(machine, machine->offset, task->id);
}

int ScriptTaskEndOfRun(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  machine->finished = true;
  // The run succeeds only if at most one task is left and that one was not started by async.
  if ((context->tasks && context->tasks->next) || (context->tasks && context->tasks->startedByAsync)) {
    ScriptReportGeneralError("Script ended with unfinished tasks.\n");
    machine->result = 0;
  } else {
    machine->result = 1;
  }
  return SCRIPT_FINISHED;
}
