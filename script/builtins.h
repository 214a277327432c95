// The two built-in functions behind rows 0 and 1 of every host-function
// table: Log and RandomInt, with the process-wide random generator.
#pragma once
#include <stdint.h>

#include "script/context.h"

// void Log(str x): writes the text, the reset sequence and a line break to standard error.
int ScriptBuiltinLog(ScriptContext *context, uint64_t *result);
// int RandomInt(int min, int max): a value in min..max from xoshiro256**.
int ScriptBuiltinRandomInt(ScriptContext *context, uint64_t *result);

// For tests: seeds the generator's four state words from one value (never all zero).
void ScriptRandomSeed(uint64_t seed);
// The next 64-bit output of the generator, seeding it from the clock first if needed.
uint64_t ScriptRandomNext();
