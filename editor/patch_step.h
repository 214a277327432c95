// Stepping to the previous or next patch: through the factory patches in
// natural order of their paths, or through the user patch folder tree.
#pragma once
#include <stdint.h>

struct MyPlugin;

enum PatchStepDirection : int32_t { PATCH_STEP_PREVIOUS = 0, PATCH_STEP_NEXT = 1 };

// The factory order: the directory rows whose path contains "patches/",
// sorted by natural order of the paths. The caller frees the array; null
// with count 0 when there are none or memory runs out.
int32_t *PatchFactoryOrder(int32_t *count);
// Loads the previous or next patch after the patch source: the first factory
// patch without a source, the neighbouring factory row (wrapping) after a
// factory patch, the neighbouring file of the user folder walk (wrapping)
// after a file.
void PatchStep(MyPlugin *instance, PatchStepDirection direction);
