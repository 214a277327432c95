// The generic patch commands: save, initialise, bug report, mutate, mix and
// randomise, as the patch menu and the editor issue them.
#pragma once
#include <stdint.h>

struct MyPlugin;

constexpr int32_t PATCH_COMMAND_SAVE = 1;
constexpr int32_t PATCH_COMMAND_INITIALISE = 5;
constexpr int32_t PATCH_COMMAND_BUG_REPORT = 7;
constexpr int32_t PATCH_COMMAND_MUTATE = 10;
constexpr int32_t PATCH_COMMAND_MIX = 11;
constexpr int32_t PATCH_COMMAND_RANDOMISE = 12;

// Runs the command; false (nothing done) for a command that is not one of these.
bool PatchCommandRun(MyPlugin *instance, int32_t command);
// Every host-writable parameter randomised, then the y values and curvatures
// of the generator, Math and LFO curves under the render lock; the patch is
// named "random". The history is pushed first.
void PatchRandomise(MyPlugin *instance);
