// The generic patch commands and the whole-patch randomiser.
#include "editor/patch_commands.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include "base/dialog.h"
#include "content/patch.h"
#include "editor/parameter_rules.h"
#include "engine/diagnostics.h"
#include "engine/instance.h"
#include "engine/patch_extras.h"

namespace {

// Both generators' three curves, Math 1 and 2, and LFO 1 to 3.
const int32_t RandomisedCurves[] = {0, 1, 2, 3, 4, 5, 13, 14, 18, 19, 20};

float RandomFraction() { return static_cast<float>(rand()) / 2147483648.0f; }

void ParametersMutate(MyPlugin *instance, bool mutate) {
  for (int32_t index = 0; index < PARAMETER_COUNT; index++) ParameterMutate(instance, index, mutate);
}

}  // namespace

// The history push has to precede the first change, or it would record the randomised patch. The
// lock covers the curve edits only; without extras the curves are skipped, but the parameters and
// the name still change.
void PatchRandomise(MyPlugin *instance) {
  PatchHistoryPush(instance);
  ParametersMutate(instance, false);
  pthread_mutex_lock(&instance->instanceMutex);
  if (instance->extras) {
    for (int32_t index : RandomisedCurves) {
      Curve &curve = instance->extras->curves[index];
      for (uint16_t i = 0; i < curve.count; i++) {
        curve.points[i].y = RandomFraction();
        // Maps the fraction onto -20 to 20: 0.25 gives 0.25 * 40 - 20 = -10. The points' x
        // positions and their count stay as they are.
        curve.points[i].curvature = RandomFraction() * 40.0f - 20.0f;
      }
      CurveChanged(&curve);
    }
  }
  pthread_mutex_unlock(&instance->instanceMutex);
  char *name = instance->currentPatch.program.name;
  // Clears the whole field first, so nothing of a longer earlier name remains behind the new
  // terminator.
  memset(name, 0, PATCH_NAME_SIZE);
  strcpy(name, "random");
}

// Initialise and mutate push the history here, while PatchRandomise pushes its own, so a push in
// its case would record the patch twice. Mix changes nothing yet: it hands PatchMixFromFile to the
// file dialog.
bool PatchCommandRun(MyPlugin *instance, int32_t command) {
  switch (command) {
    case PATCH_COMMAND_SAVE:
      PatchSaveDialogShow(instance, 1);
      return true;
    case PATCH_COMMAND_INITIALISE:
      PatchHistoryPush(instance);
      PatchInitialise(instance);
      return true;
    case PATCH_COMMAND_BUG_REPORT:
      BugReportShow(instance);
      return true;
    case PATCH_COMMAND_MUTATE:
      PatchHistoryPush(instance);
      ParametersMutate(instance, true);
      return true;
    case PATCH_COMMAND_MIX:
      DialogBrowseFile2(instance, ".synthpatch", nullptr, "Patch files", false, true, PatchMixFromFile, 0);
      return true;
    case PATCH_COMMAND_RANDOMISE:
      PatchRandomise(instance);
      return true;
    default:
      return false;
  }
}
