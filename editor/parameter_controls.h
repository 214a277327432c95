// Parameter controls: the shared drag, the dials, slider and xy pad. They set
// values through EditorSetParameter and press like ElementBaseHandler.
#pragma once
#include <stdint.h>

#include "engine/parameter_set.h"
#include "ui/element.h"
#include "ui/builtin_elements.h"

struct MyPlugin;
struct EditorState;
struct UIElement;




// The shared press, drag, wheel, reset and release of dials and sliders.
// Ignores disabled elements and parameters outside 0..275, except that a
// release always ends the drag it began.
int ParameterDragHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                         void *data);

// Sensitivity of the wheel: a wheel delta (72 per step) times this.
constexpr float PARAMETER_WHEEL_SENSITIVITY = 0.0002f;

// Keeps a dragged value r in 0..1 by moving the drag's start value by the
// excess, so that a reversal responds at once; returns r limited to 0..1.
float ParameterDragLimit(float r, float *startValue);

// What the mod layer adds to a shown value: the live modulation while the
// editor is visible, plus the smoothing of the dragged parameter (the
// smoothed value the render plays minus the live value).
float ParameterDisplayModulation(const MyPlugin *instance, int32_t index);

// The six dial variants, in the order of DialVariants.
enum DialVariantIndex : int32_t {
  DIAL_VARIANT_NORMAL = 0,
  DIAL_VARIANT_SMALL = 1,
  DIAL_VARIANT_TINY = 2,
  DIAL_VARIANT_BIPOLAR = 3,
  DIAL_VARIANT_SMALL_BIPOLAR = 4,
  DIAL_VARIANT_TINY_BIPOLAR = 5,
  DIAL_VARIANT_COUNT = 6,
};

// The images and placement of one dial variant. Layers are the skin image
// of frame 10 (position 0); frames 10..90 follow it.
struct DialVariant {
  int32_t valueLayer;
  int32_t modulationLayer;
  int32_t frameDx, frameDy;
  int32_t disabledImage;
  int32_t disabledDx, disabledDy;
  float neutralValue;
  uint8_t small;  // used indicator at the small dials' offsets
  uint8_t tiny;   // used indicator 2 units up and left of the normal offsets
};

extern const DialVariant DialVariants[DIAL_VARIANT_COUNT];

// The position 0..1 a dial shows: the live value (inverted for
// ELEMENT_INVERT_DIAL), stepped for stepped rows and synced LFO rates.
float DialShownValue(MyPlugin *instance, const UIElement *element);

// Paints one dial of a variant (DIAL_VARIANT_..., normal for any other
// number): disabled image, or modulation and value layers, then the used
// indicator.
void DialPaint(MyPlugin *instance, UIElement *element, EditorState *editor, int32_t variant);

// The handlers of `dial` (DialHandler and its five variants), `slider` and
// `xy_pad` are declared in ui/builtin_elements.h. A dial's MSG_PAINT goes to
// DialPaint with the handler's own variant, every other message to
// ParameterDragHandler; the slider paints its frames and leaves the rest to
// ParameterDragHandler; the xy pad over parameters p (x) and p + 1 (y) draws
// two indicator lines and drags both values with the pointer hidden, with
// gestures for both.
