// Setting up and tearing down the run-time context of a script run: the
// heap, the first task, the globals and the limits.
#pragma once
#include "script/context.h"

// A context with a two-entry heap and the first task (id 0) as the current
// task and only member of the task list. False on out-of-memory (the
// message is printed); ScriptContextDestroy still frees what was made.
bool ScriptContextInitialise(ScriptContext *context, const ScriptLimits *limits);
// Frees every heap entry (running handle destructors), every task, the
// table and the globals. Leaves the builder and the compiler's state alone.
void ScriptContextDestroy(ScriptContext *context);
// Sizes the globals of a run, all zero with clear flags; false on out-of-memory.
bool ScriptContextSetGlobalCount(ScriptContext *context, uint64_t count);

// The limits ScriptExecute uses unless told otherwise: the default memory
// cap and no step limit.
ScriptLimits ScriptDefaultLimits();
