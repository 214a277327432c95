// The instrument hook's drag messages: the dragged value with its shift
// snapping (message 25) and the display kind of a parameter (message 42).
#pragma once
#include <stdint.h>

struct MyPlugin;
struct EditorState;

// The data of HOOK_DRAG_VALUE: the pointer as the drag message gave it.
struct DragValueRequest {
  uint8_t shift;
  uint8_t control;
  int32_t x, y;  // design units
  float result;  // out
};

// Vertical drag sensitivities: semitone controls move slower.
constexpr float DRAG_SENSITIVITY_SEMITONES = -0.3f;
constexpr float DRAG_SENSITIVITY_DEFAULT = -0.5f;

// The value of a drag of parameter index (argument of message 25): the drag
// start value moved by the virtual pointer's vertical travel (upward raises),
// then snapped while shift is held: semitones to whole octaves from the
// bottom of the range, modulation amounts to the 15 fractions. Not clamped.
// -1 without an editor or request.
int HookDragValue(MyPlugin *instance, EditorState *editor, int32_t index, DragValueRequest *request);

// Semitone snapping: the value whose step index is the whole octave (12 k)
// below the value's step; n is the row's step count (no snapping for n <= 0).
float DragSnapSemitones(float value, int32_t stepCount);
// Modulation amount snapping: the nearest of the 15 fractions of -1..1,
// earlier candidates winning ties, mapped back to 0..1.
float DragSnapModulationAmount(float value);

// HOOK_GET_DISPLAY_KIND: the i32 kind at data becomes PARAM_KIND_NOTE_DIVISION
// for LFO 1..3 Rate (argument 102..104) while its Rate Tempo Sync is above
// 0.5; otherwise it stays.
int HookDisplayKind(MyPlugin *instance, int32_t index, int32_t *kind);
