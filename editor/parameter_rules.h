// The per-parameter rules that randomise, mutate and mix patches, and
// copying values between parameters whose names correspond.
#pragma once
#include <stdint.h>

#include "engine/parameter_set.h"

struct MyPlugin;

// Host-writable kinds only: a generic kind draws a uniform value (continuous)
// or a uniform whole number of its range; another kind takes its own
// randomiser's value unless that is -1. A changed value is set.
void ParameterRandomise(MyPlugin *instance, int32_t index);
// Without the flag, ParameterRandomise. With it, a rare small change: a kind
// with its own randomiser one time in 10, a generic discrete kind one time in
// 50, a continuous value one time in 10 (in 20 when exactly 0, 0.5 or 1) by
// up to ±0.05, clamped to 0..1.
void ParameterMutate(MyPlugin *instance, int32_t index, bool mutate);
// A random parameter index whose table row is modulatable.
int32_t ParameterRandomModulatable();

// For every source parameter whose name is longer than the from-pattern's
// head and tail and starts and ends with them, the target parameter named
// to-head + the middle + to-tail gets the source's live value. A pattern is
// split at its first run of '*'; later '*' are dropped.
void ParametersCopyByPattern(MyPlugin *source, MyPlugin *target, const char *from, const char *to);
