// The shared drag of dials and sliders (press, drag, wheel, reset, release)
// and the two-parameter drag of the xy pad, both on the virtual pointer.
#include <atomic>

#include "content/editor_hook.h"
#include "editor/hook_drag.h"
#include "editor/parameter_controls.h"
#include "editor/parameter_kinds.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "ui/editor_state.h"
#include "ui/palette.h"
#include "ui/surface.h"
#include "ui/ui_settings.h"

namespace {

// Turns presses, drags, wheel steps and resets on dials, sliders and the xy pad into
// EditorSetParameter calls. A press opens a gesture and stores the start value in
// editor->dragStartValues, entry 0 for horizontal and 1 for vertical travel; a drag works from
// that start, so it relies on the press before it, and release closes the gesture. Dials and
// sliders get their dragged value through the hook and announce the parameter in the feedback for
// smoothing, while the xy pad computes both values here and does neither.
constexpr int32_t DIAL_SMOOTHING_DRAGGED = 2;  // the DialSmoothing setting that smooths a dragged parameter
constexpr float XY_PAD_SENSITIVITY = 0.5f;

// An end of 0 opens the gesture and 1 closes it; with no callback installed nothing happens.
void Gesture(MyPlugin *instance, int32_t index, int32_t end) {
  if (EditorParameterGesture) EditorParameterGesture(instance, index, end);
}

void SetResult(void *data, int32_t result) {
  if (data) static_cast<UIMouseEvent *>(data)->result = result;
}

// Lets the render smooth the change when the row is smooth and modulatable.
void DragSmoothingStart(MyPlugin *instance, int32_t index) {
  const ParameterInfo &row = ParameterTable[index];
  SynthFeedback *feedback = &instance->feedback;
  if (row.stepCount != 0 || !row.modulatable || UISettings.DialSmoothing != DIAL_SMOOTHING_DRAGGED) return;
  // The first move of a drag claims the slot and later moves stop here, so draggedValue isn't
  // overwritten mid-drag. DragSmoothingEnd frees it.
  if (feedback->draggedParameter.load(std::memory_order_relaxed) != -1) return;
  // The value first, so the render never smooths from a stale one.
  FeedbackSet(feedback->draggedValue, ParameterLiveValue(instance, index));
  // Release order makes the value stored above visible to a reader that loads this index with
  // acquire.
  feedback->draggedParameter.store(index, std::memory_order_release);
}

// The horizontal drag formula: start value + (x − virtual pointer x × 100 /
// UIScale) × sensitivity / 100, rightward positive.
float DragValueFromPointerX(int32_t x, const EditorState *editor, float sensitivity) {
  int32_t scale = UISettingsScale();
  // Multiplied before dividing to keep precision: pointer 310 at scale 150 gives 206, where
  // dividing first would give 200.
  int32_t pointer = editor->virtualPointer[0] * 100 / scale;
  return editor->dragStartValues[0] + static_cast<float>(x - pointer) * sensitivity / 100;
}

void XyPadPaint(MyPlugin *instance, EditorState *editor, UIElement *element) {
  // Set ahead of the validity check, so a pad without valid parameters carries the flag as well.
  element->flags |= ELEMENT_NO_PARAMETER_MENU;
  // Widened to 64 bits because param + 1 could overflow at the largest int32_t.
  if (!ParameterIndexIsValid(element->param) || !ParameterIndexIsValid(int64_t{element->param} + 1)) return;
  float vx = ParameterLiveValue(instance, element->param);
  float vy = ParameterLiveValue(instance, element->param + 1);
  uint32_t colour = Palette[PAL_XY_PAD_INDICATOR_LINES];
  // The travel is h - 12: the inner height h - 10 less the line's own 2 units. With h 112, a value
  // of 1 puts the line at y + 5 and 0 at y + 105, its lower edge meeting the inner border.
  int32_t lineY = element->y + 5 + ParameterTruncate((1 - vy) * static_cast<float>(element->h - 12));
  int32_t lineX = element->x + 5 + ParameterTruncate(vx * static_cast<float>(element->w - 12));
  DrawFillRectScaled(&editor->surface, element->x + 5, lineY, element->w - 10, 2, colour);
  DrawFillRectScaled(&editor->surface, lineX, element->y + 5, 2, element->h - 10, colour);
}

void DragSmoothingEnd(MyPlugin *instance) { instance->feedback.draggedParameter.store(-1, std::memory_order_release); }

void ParameterDragMove(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                       const UIMouseEvent *event) {
  if (!event) return;
  // Has to run before EditorSetParameter, since it records the live value from before the first
  // move as the point smoothing starts from.
  DragSmoothingStart(instance, element->param);
  DragValueRequest request = {};
  request.shift = event->shift;
  request.control = event->control;
  request.x = event->x;
  request.y = event->y;
  // Preset to the start value, so the drag holds still if the hook leaves the result alone.
  request.result = editor->dragStartValues[1];
  SynthEditorHook(instance, editor, owner, HOOK_DRAG_VALUE, element->param, &request);
  // Limited while still in the dial's shown direction, as the start value was stored that way at
  // the press; the inversion back to the parameter's direction follows.
  float r = ParameterDragLimit(request.result, &editor->dragStartValues[1]);
  if (element->flags & ELEMENT_INVERT_DIAL) r = 1 - r;
  EditorSetParameter(nullptr, instance, element->param, r);
}

}  // namespace

// Starting at 0.9, a travel of 0.3 gives r 1.2: the result is 1 and the start drops to 0.7. Moving
// back by 0.1 then gives 0.9 at once.
float ParameterDragLimit(float r, float *startValue) {
  if (r < 0) {
    *startValue -= r;
    return 0;
  }
  if (r > 1) {
    *startValue -= r - 1;
    return 1;
  }
  return r;
}

float ParameterDisplayModulation(const MyPlugin *instance, int32_t index) {
  if (!instance || !ParameterIndexIsValid(index)) return 0;
  const SynthFeedback *feedback = &instance->feedback;
  float modulation = 0;
  if (feedback->editorVisible.load(std::memory_order_relaxed))
    modulation = FeedbackGet(feedback->modulationOffset[index]);
  // Added whether or not the editor counts as visible. With a live value of 0.8 and a smoothed one
  // of 0.6 this adds -0.2, so live plus result shows 0.6.
  if (feedback->draggedParameter.load(std::memory_order_relaxed) == index)
    modulation += FeedbackGet(feedback->draggedValue) - instance->parameters[index];
  return modulation;
}

int ParameterDragHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                         void *data) {
  int32_t index = element->param;
  if (!ParameterIndexIsValid(index)) return 0;
  if (message == MSG_RELEASE) {  // every begun drag ends, even if the element was disabled meanwhile
    Gesture(instance, index, 1);
    DragSmoothingEnd(instance);
    return 0;
  }
  if (element->disabled) return 0;
  UIMouseEvent *event = static_cast<UIMouseEvent *>(data);
  switch (message) {
    case MSG_WHEEL: {
      if (!event) return 0;
      float value = ParameterLiveValue(instance, index);
      // One wheel step of 72 moves the value by 72 × 0.0002 = 0.0144.
      value += static_cast<float>(event->wheel) * PARAMETER_WHEEL_SENSITIVITY;
      EditorSetParameter(nullptr, instance, index, value < 0 ? 0 : value > 1 ? 1 : value);
      return 0;
    }
    case MSG_RESET:
    case MSG_DOUBLE_CLICK:
      EditorSetParameter(nullptr, instance, index, ParameterTable[index].defaultValue);
      SetResult(data, 1);
      return 0;
    case MSG_LEFT_DOWN: {
      Gesture(instance, index, 0);
      float live = ParameterLiveValue(instance, index);
      // An inverted dial starts from its shown position: live 0.3 is stored as 0.7, and
      // ParameterDragMove turns the dragged result back.
      editor->dragStartValues[1] = element->flags & ELEMENT_INVERT_DIAL ? 1 - live : live;
      editor->hiddenPointerElement = element;
      return 0;
    }
    case MSG_DRAG:
      ParameterDragMove(instance, editor, owner, element, event);
      return 0;
    default:
      return 0;
  }
}

int XyPadHandler(MyPlugin *instance, EditorState *editor, MyPlugin *, UIElement *element, int message, void *data) {
  // Painting comes before the parameter check because XyPadPaint makes its own after setting the
  // flag.
  if (message == MSG_PAINT) {
    XyPadPaint(instance, editor, element);
    return 0;
  }
  int32_t p = element->param;
  if (!ParameterIndexIsValid(p) || !ParameterIndexIsValid(int64_t{p} + 1)) return 0;
  switch (message) {
    case MSG_LEFT_DOWN:
      if (element->disabled) return 0;
      Gesture(instance, p, 0);
      Gesture(instance, p + 1, 0);
      editor->dragStartValues[0] = ParameterLiveValue(instance, p);
      editor->dragStartValues[1] = ParameterLiveValue(instance, p + 1);
      editor->hiddenPointerElement = element;
      return 0;
    case MSG_DRAG: {
      const UIMouseEvent *event = static_cast<const UIMouseEvent *>(data);
      if (element->disabled || !event) return 0;
      float vx = DragValueFromPointerX(event->x, editor, XY_PAD_SENSITIVITY);
      float vy = DragValueFromPointer(event->y, editor, -XY_PAD_SENSITIVITY);  // upward raises y
      // The axes are limited separately, so a pointer past one edge still moves the other value.
      vx = ParameterDragLimit(vx, &editor->dragStartValues[0]);
      vy = ParameterDragLimit(vy, &editor->dragStartValues[1]);
      EditorSetParameter(nullptr, instance, p, vx);
      EditorSetParameter(nullptr, instance, p + 1, vy);
      return 0;
    }
    // Not tied to disabled, so gestures begun at the press are closed even if the pad was disabled
    // during the drag.
    case MSG_RELEASE:
      Gesture(instance, p + 1, 1);
      Gesture(instance, p, 1);
      return 0;
    default:
      return 0;
  }
}
