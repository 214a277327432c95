// The slider: its modulation and value frames (positions 0..100) or its
// disabled image; every other message is the shared parameter drag.
#include "base/clamp.h"
#include "editor/parameter_controls.h"
#include "editor/parameter_kinds.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "ui/editor_state.h"
#include "ui/skin.h"

namespace {

constexpr int32_t SLIDER_LAST_POSITION = 100;

int32_t SliderPosition(float value) {
  int32_t p = ParameterTruncate(value * static_cast<float>(SLIDER_LAST_POSITION));
  return Clamp(p, 0, SLIDER_LAST_POSITION);
}

void SliderPaint(MyPlugin *instance, EditorState *editor, const UIElement *element) {
  // The disabled image has the frames' size and place, so the slider keeps its look's extent.
  int32_t x = element->x - 3, y = element->y + 1;
  if (element->disabled || !ParameterIndexIsValid(element->param)) {
    DrawImage(&editor->surface, &SkinImages[SKIN_SLIDER_DISABLED], x, y, true);
    return;
  }
  float v = ParameterLiveValue(instance, element->param);
  float total = v + ParameterDisplayModulation(instance, element->param);
  DrawImage(&editor->surface, &SkinImages[SKIN_SLIDER_MOD_LAYER + SliderPosition(total)], x, y, true);
  DrawImage(&editor->surface, &SkinImages[SKIN_SLIDER + SliderPosition(v)], x, y, true);
}

}  // namespace

int SliderHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                  void *data) {
  if (message == MSG_PAINT) {
    SliderPaint(instance, editor, element);
    return 0;
  }
  return ParameterDragHandler(instance, editor, owner, element, message, data);
}
