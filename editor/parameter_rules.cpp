// Randomising, mutating and mixing single parameters by their kind, and
// copying values between parameters by name patterns.
#include "editor/parameter_rules.h"

#include <stdlib.h>
#include <string.h>

#include "editor/parameter_kinds.h"
#include "engine/instance.h"
#include "engine/parameter_set.h"
#include "engine/parameter_table.h"

namespace {

// Changes parameters by rules that depend on their kind, and copies values between parameters
// whose names match a pattern. Randomising and mutating first check the index and that the kind is
// host-writable, then draw from the kind's own randomiser or the generic rule and set the result
// only when it differs from the live value. The copy splits both patterns into head and tail and
// scans the parameter table for pairs of names that share the same middle.
constexpr size_t PATTERN_PART_SIZE = 80;

// A pattern cut at its first run of '*': the text before it and, without any
// further '*', the text after it; parts are cut to 79 bytes.
struct NamePattern {
  char head[PATTERN_PART_SIZE];
  char tail[PATTERN_PART_SIZE];
  size_t headLength, tailLength;
};

NamePattern NamePatternSplit(const char *pattern) {
  // The zeroed struct keeps both parts terminated. For "a*b*c" the first loop stops with head "a"
  // and the second collects tail "bc"; a null pattern gives two empty parts, which match every
  // non-empty name.
  NamePattern split = {};
  const char *c = pattern ? pattern : "";
  for (; *c && *c != '*'; c++)
    if (split.headLength + 1 < PATTERN_PART_SIZE) split.head[split.headLength++] = *c;
  for (; *c; c++)
    if (*c != '*' && split.tailLength + 1 < PATTERN_PART_SIZE) split.tail[split.tailLength++] = *c;
  return split;
}

bool KindHasOwnRandomiser(int32_t kind) { return ((PARAM_KINDS_GENERIC_RANDOM >> kind) & 1) == 0; }

void SetWhenChanged(MyPlugin *instance, int32_t index, float live, float value) {
  if (value != live) EditorSetParameter(nullptr, instance, index, value);
}

}  // namespace

void ParameterRandomise(MyPlugin *instance, int32_t index) {
  if (!instance || !ParameterIndexIsValid(index)) return;
  int32_t kind = ParameterTable[index].kind;
  if (!ParameterIsHostWritableKind(kind)) return;
  float value = ParameterKindRandomValue(kind);
  // Only a kind's own randomiser uses -1 for "leave it alone"; in a generic discrete range -1
  // could be a real value, so it is not filtered there.
  if (KindHasOwnRandomiser(kind) && value == -1.0f) return;
  SetWhenChanged(instance, index, instance->parameters[index], value);
}

void ParameterMutate(MyPlugin *instance, int32_t index, bool mutate) {
  if (!mutate) {
    ParameterRandomise(instance, index);
    return;
  }
  if (!instance || !ParameterIndexIsValid(index)) return;
  int32_t kind = ParameterTable[index].kind;
  if (!ParameterIsHostWritableKind(kind)) return;
  float live = instance->parameters[index];
  if (KindHasOwnRandomiser(kind)) {
    if (rand() % 10 != 0) return;
    float value = ParameterKindRandomValue(kind);
    if (value != -1.0f) SetWhenChanged(instance, index, live, value);
  } else if (!ParameterIsContinuousKind(kind)) {
    if (rand() % 50 == 0) SetWhenChanged(instance, index, live, ParameterKindRandomValue(kind));
  } else {
    bool landmark = live == 0.0f || live == 0.5f || live == 1.0f;
    if (rand() % (landmark ? 20 : 10) != 0) return;
    // The step is centred on zero: live 0.98 with a draw of 0.9 gives 0.98 + 0.09 - 0.05 = 1.02,
    // which is clamped to 1.
    float value = live + ParameterRandomUnit() * 0.1f - 0.05f;
    SetWhenChanged(instance, index, live, value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value);
  }
}

int32_t ParameterRandomModulatable() {
  int32_t index;
  // Redraws until a row qualifies, so the table must hold at least one modulatable row for the
  // loop to end.
  do index = rand() % PARAMETER_COUNT;
  while (!ParameterTable[index].modulatable);
  return index;
}

void ParametersCopyByPattern(MyPlugin *source, MyPlugin *target, const char *from, const char *to) {
  if (!source || !target) return;
  NamePattern in = NamePatternSplit(from), out = NamePatternSplit(to);
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) {
    const char *name = ParameterTable[i].name;
    size_t length = strlen(name);
    // Leaves at least one character for the middle, which also keeps head and tail from
    // overlapping inside the name.
    if (length <= in.headLength + in.tailLength) continue;
    if (memcmp(name, in.head, in.headLength) != 0) continue;
    if (memcmp(name + length - in.tailLength, in.tail, in.tailLength) != 0) continue;
    const char *middle = name + in.headLength;
    size_t middleLength = length - in.headLength - in.tailLength;
    for (int32_t j = 0; j < PARAMETER_COUNT; j++) {
      const char *candidate = ParameterTable[j].name;
      if (strlen(candidate) != out.headLength + middleLength + out.tailLength) continue;
      if (memcmp(candidate, out.head, out.headLength) != 0) continue;
      if (memcmp(candidate + out.headLength, middle, middleLength) != 0) continue;
      if (memcmp(candidate + out.headLength + middleLength, out.tail, out.tailLength) != 0) continue;
      EditorSetParameter(nullptr, target, j, source->parameters[i]);
    }
  }
}
