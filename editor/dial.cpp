// The six dial variants: their image table, the shown value with steps, the
// modulation and value layers, the used indicator, and their handlers.
#include "base/clamp.h"
#include "editor/parameter_controls.h"
#include "editor/parameter_kinds.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "ui/editor_state.h"
#include "ui/skin.h"

namespace {

constexpr int32_t DIAL_LAST_POSITION = 80;  // positions 0..80, frames 10..90
constexpr int INDICATOR_FADED_OPACITY = 0x60;

// Used indicator offsets: the first pair when the value differs from neutral.
constexpr int32_t IndicatorOffsetSmall[2][2] = {{-1, 0}, {2, 3}};
constexpr int32_t IndicatorOffsetNormal[2][2] = {{3, 4}, {6, 7}};
constexpr int32_t INDICATOR_TINY_SHIFT = 2;

int32_t DialPosition(float value) {
  int32_t p = ParameterTruncate(value * static_cast<float>(DIAL_LAST_POSITION));
  return Clamp(p, 0, DIAL_LAST_POSITION);
}

void DialPaintIndicator(EditorState *editor, const UIElement *element, const DialVariant &variant, bool differs,
                        bool faded) {
  const int32_t(*offsets)[2] = variant.small ? IndicatorOffsetSmall : IndicatorOffsetNormal;
  const int32_t *offset = offsets[differs ? 0 : 1];
  int32_t shift = variant.tiny ? INDICATOR_TINY_SHIFT : 0;
  SkinImage *image = &SkinImages[differs ? SKIN_USED_INDICATOR : SKIN_UNUSED_INDICATOR];
  int32_t x = element->x + offset[0] - shift, y = element->y + offset[1] - shift;
  if (faded)
    DrawImageFaded(&editor->surface, image, x, y, INDICATOR_FADED_OPACITY);
  else
    DrawImage(&editor->surface, image, x, y, true);
}

// The body of every dial handler; each handler passes its own variant, so no
// handler is ever told apart by its address.
int DialVariantHandle(int32_t variant, MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                      int message, void *data) {
  if (message == MSG_PAINT) {
    DialPaint(instance, element, editor, variant);
    return 0;
  }
  return ParameterDragHandler(instance, editor, owner, element, message, data);
}

}  // namespace

// The tiny variants have no images of their own; they show the small
// variant's layers (uni- or bipolar) at their own frame offset. Each disabled
// image is the dial of its layers' size, drawn where the layers are drawn, so
// a dial keeps its size and place when its switch turns it off.
const DialVariant DialVariants[DIAL_VARIANT_COUNT] = {
    /* NORMAL         */ {SKIN_DIAL_NORMAL_UNI_MAIN_LAYER, SKIN_DIAL_NORMAL_UNI_MOD_LAYER, 0, 1,
                          SKIN_DIAL_DISABLED_NORMAL, 0, 1, 0.0f, 0, 0},
    /* SMALL          */ {SKIN_DIAL_SMALL_UNI_MAIN_LAYER, SKIN_DIAL_SMALL_UNI_MOD_LAYER, 0, 0,
                          SKIN_DIAL_DISABLED_SMALL, 0, 0, 0.0f, 1, 0},
    /* TINY           */ {SKIN_DIAL_SMALL_UNI_MAIN_LAYER, SKIN_DIAL_SMALL_UNI_MOD_LAYER, 0, 7,
                          SKIN_DIAL_DISABLED_SMALL, 0, 7, 0.0f, 0, 1},
    /* BIPOLAR        */ {SKIN_DIAL_NORMAL_BI_MAIN_LAYER, SKIN_DIAL_NORMAL_BI_MOD_LAYER, 0, 1,
                          SKIN_DIAL_DISABLED_NORMAL, 0, 1, 0.5f, 0, 0},
    /* SMALL_BIPOLAR  */ {SKIN_DIAL_SMALL_BI_MAIN_LAYER, SKIN_DIAL_SMALL_BI_MOD_LAYER, 0, 0,
                          SKIN_DIAL_DISABLED_SMALL, 0, 0, 0.5f, 1, 0},
    /* TINY_BIPOLAR   */ {SKIN_DIAL_SMALL_BI_MAIN_LAYER, SKIN_DIAL_SMALL_BI_MOD_LAYER, 0, 7,
                          SKIN_DIAL_DISABLED_SMALL, 0, 7, 0.5f, 0, 1},
};

float DialShownValue(MyPlugin *instance, const UIElement *element) {
  float v = ParameterLiveValue(instance, element->param);
  if (element->flags & ELEMENT_INVERT_DIAL) v = 1 - v;
  int32_t steps = 0;
  ParameterDisplayKind(instance, element->param, &steps);  // 27 for a synced LFO rate
  if (steps > 0) v = ParameterStepPosition(v, steps);
  return v;
}

void DialPaint(MyPlugin *instance, UIElement *element, EditorState *editor, int32_t variantIndex) {
  if (static_cast<uint32_t>(variantIndex) >= DIAL_VARIANT_COUNT) variantIndex = DIAL_VARIANT_NORMAL;
  const DialVariant &variant = DialVariants[variantIndex];
  bool bound = ParameterIndexIsValid(element->param);
  bool differs = false;
  if (element->disabled || !bound) {
    DrawImage(&editor->surface, &SkinImages[variant.disabledImage], element->x + variant.disabledDx,
              element->y + variant.disabledDy, true);
  } else {
    float v = DialShownValue(instance, element);
    differs = v != variant.neutralValue;
    // The mod layer shows the value the engine plays; on an inverted dial a
    // raise of the parameter turns the dial down.
    float modulation = ParameterDisplayModulation(instance, element->param);
    float total = element->flags & ELEMENT_INVERT_DIAL ? v - modulation : v + modulation;
    int32_t x = element->x + variant.frameDx, y = element->y + variant.frameDy;
    DrawImage(&editor->surface, &SkinImages[variant.modulationLayer + DialPosition(total)], x, y, true);
    DrawImage(&editor->surface, &SkinImages[variant.valueLayer + DialPosition(v)], x, y, true);
  }
  if (element->flags & ELEMENT_HAS_USED_INDICATOR)
    DialPaintIndicator(editor, element, variant, differs, element->disabled);
}

int DialHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                void *data) {
  return DialVariantHandle(DIAL_VARIANT_NORMAL, instance, editor, owner, element, message, data);
}

int DialSmallHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                     void *data) {
  return DialVariantHandle(DIAL_VARIANT_SMALL, instance, editor, owner, element, message, data);
}

int DialTinyHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                    void *data) {
  return DialVariantHandle(DIAL_VARIANT_TINY, instance, editor, owner, element, message, data);
}

int DialBipolarHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                       void *data) {
  return DialVariantHandle(DIAL_VARIANT_BIPOLAR, instance, editor, owner, element, message, data);
}

int DialSmallBipolarHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                            int message, void *data) {
  return DialVariantHandle(DIAL_VARIANT_SMALL_BIPOLAR, instance, editor, owner, element, message, data);
}

int DialTinyBipolarHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                           void *data) {
  return DialVariantHandle(DIAL_VARIANT_TINY_BIPOLAR, instance, editor, owner, element, message, data);
}
