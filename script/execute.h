// Running a script: compiling its text with the base module, binding its
// host functions, running every Initialise and then Start, and freeing the run.
#pragma once
#include <stdint.h>

#include "script/context.h"

// Compiles source as "__input__" and runs it with the host functions given
// (names[i] for functions[i]), after the built-in rows "Log" and
// "RandomInt". 0 when the script compiled and Start ran to its end, 1 on
// any failure (every problem printed to standard error).
int ScriptExecute(const char *source, const ScriptHostFunction *functions, const char *const *names, uint64_t count);
// The same with the host's memory cap and step limit.
int ScriptExecuteWithLimits(const char *source, const ScriptHostFunction *functions, const char *const *names,
                            uint64_t count, const ScriptLimits *limits);
