// Random values of the parameter kinds: the four kinds with a rule of their
// own and the generic rule for the rest, all drawn from rand().
#include <stdlib.h>

#include "editor/parameter_kinds.h"
#include "editor/parameter_rules.h"

float ParameterRandomUnit() {
  float r = static_cast<float>(rand()) / 2147483648.0f;
  // The largest rand() values round up to 2^31 as floats; keep the draw below 1.
  return r < 1.0f ? r : 0x1.fffffep-1f;
}

float ParameterRandomVolume() { return 0.5f; }

float ParameterRandomEnable() { return rand() % 5 != 0 ? 1.0f : 0.0f; }

float ParameterRandomBypass() { return rand() % 10 == 0 ? 1.0f : 0.0f; }

float ParameterRandomDestination() { return static_cast<float>(ParameterRandomModulatable() + 1); }

float ParameterKindRandomValue(int32_t kind) {
  if (static_cast<uint32_t>(kind) >= PARAM_KIND_COUNT) return -1.0f;
  const ParameterKindBehaviour &row = ParameterKindBehaviourTable[kind];
  if (row.randomValue) return row.randomValue();
  if (ParameterIsContinuousKind(kind)) return ParameterRandomUnit();
  return static_cast<float>(row.minimum + rand() % (row.maximum - row.minimum + 1));
}
