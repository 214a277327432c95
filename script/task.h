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
