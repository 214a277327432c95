// Cooperative tasks of a script run: task records, the list of all tasks,
// the ready queue, starting tasks with :async() and waiting with await.
#pragma once
#include <stdint.h>

#include "script/context.h"

// A new zeroed task with stack capacity 50, not yet linked anywhere; null
// after printing the out-of-memory message.
ScriptTask *ScriptTaskNew(ScriptContext *context);
// Frees a task with its arrays (it must already be unlinked).
void ScriptTaskFree(ScriptContext *context, ScriptTask *task);

// Links a task at the head of the list of all tasks, or unlinks it.
void ScriptTaskListInsert(ScriptContext *context, ScriptTask *task);
void ScriptTaskListRemove(ScriptContext *context, ScriptTask *task);
// Ready queue: tasks are added at the head and taken from the head.
void ScriptReadyPush(ScriptContext *context, ScriptTask *task);
ScriptTask *ScriptReadyPop(ScriptContext *context);

// Grows a task's locals arrays to hold at least count entries (exactly count
// when they were too short). False on out-of-memory.
bool ScriptTaskReserveLocals(ScriptContext *context, ScriptTask *task, uint64_t count);

struct ScriptMachine;

// The instructions of tasks, as machine handlers (results as in vm.h).
// OP_FUNCTION_ASYNC: a new task for the function value on top, its id in its place.
int ScriptTaskStart(ScriptMachine *machine);
// TOKEN_AWAIT: the end of a task, or a wait on a list of task ids.
int ScriptTaskAwait(ScriptMachine *machine);
// A built-in returned the block kind: suspend the task inside the call and switch.
int ScriptTaskBlockInBuiltin(ScriptMachine *machine);
// The function ScriptRunFunction was called for returned, or OP_END ran:
// finishes the run with 1, or 0 after reporting unfinished tasks.
int ScriptTaskEndOfRun(ScriptMachine *machine);
