// The base module: the standard library every script imports inline, kept
// in the program as constant script source.
#pragma once
#include <stdint.h>

extern const char ScriptBaseModuleText[];
extern const uint64_t ScriptBaseModuleLength;
