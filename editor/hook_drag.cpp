// The dragged value with its shift snapping and the display kind of a
// parameter, as the instrument hook answers messages 25 and 42.
#include "editor/hook_drag.h"

#include <math.h>

#include "editor/parameter_kinds.h"
#include "engine/parameter_table.h"
#include "ui/editor_state.h"
#include "ui/element.h"

namespace {

// Candidates in the order ties are decided: an earlier one wins.
constexpr float ModulationAmountFractions[15] = {
    -1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, -2.0f / 3, -1.0f / 3, 1.0f / 3, 2.0f / 3,
    1.0f / 6, -1.0f / 6,
};

}  // namespace

float DragSnapSemitones(float value, int32_t stepCount) {
  if (stepCount <= 0) return value;  // no steps to snap to: the value stands
  float n = static_cast<float>(stepCount);
  int32_t step = ParameterTruncate(floorf(value * n * 0.9999f));
  int32_t octave = step / 12;  // toward zero
  return static_cast<float>(12 * octave + 1) / n;
}

float DragSnapModulationAmount(float value) {
  float amount = 2 * value - 1;
  float chosen = ModulationAmountFractions[0];
  float distance = fabsf(amount - chosen);
  for (float fraction : ModulationAmountFractions) {
    float d = fabsf(amount - fraction);
    if (d < distance) {
      chosen = fraction;
      distance = d;
    }
  }
  return chosen * 0.5f + 0.5f;
}

int HookDragValue(MyPlugin *, EditorState *editor, int32_t index, DragValueRequest *request) {
  if (!editor || !request) return -1;
  bool known = ParameterIndexIsValid(index);
  ParameterKind kind = known ? ParameterTable[index].kind : PARAM_KIND_PERCENT;
  float sensitivity = kind == PARAM_KIND_SEMITONES ? DRAG_SENSITIVITY_SEMITONES : DRAG_SENSITIVITY_DEFAULT;
  float value = DragValueFromPointer(request->y, editor, sensitivity);
  if (request->shift && kind == PARAM_KIND_SEMITONES) value = DragSnapSemitones(value, ParameterTable[index].stepCount);
  if (request->shift && kind == PARAM_KIND_MOD_AMOUNT) value = DragSnapModulationAmount(value);
  request->result = value;
  return 0;
}

int HookDisplayKind(MyPlugin *instance, int32_t index, int32_t *kind) {
  if (!kind) return 0;
  if (ParameterIsSyncedRate(instance, index)) *kind = PARAM_KIND_NOTE_DIVISION;
  return 0;
}
