// Parameter controls: the one setter of parameters from the editor, the host
// notifications, the button base, the shared drag, the dials, slider and xy pad.
#pragma once
#include <stdint.h>

struct MyPlugin;
struct EditorState;
struct UIElement;

// Set by the plug-in shell: sends the host a begin (end 0) or end (end 1)
// gesture event for a parameter. Null in the standalone, where no host is told.
extern void (*EditorParameterGesture)(MyPlugin *instance, int32_t index, int32_t end);
// Set by the plug-in shell: sets the host's parameter (global scope, element 0)
// and sends a value-change event; called by EditorSetParameter after it
// released the lock. Null in the standalone.
extern void (*EditorHostParameterChanged)(MyPlugin *instance, int32_t index, float value);

// Sets a live parameter and the current patch's value under the global lock,
// then tells the host (plug-in). Indexes outside 0..275 are ignored;
// continuous kinds are clamped to 0..1 (not-a-number counts as 0), discrete
// values are stored unchanged.
void EditorSetParameter(void *unused, MyPlugin *instance, int32_t index, float value);

// Press capture, MSG_ACTIVATE on a release inside the element, painting
// through MSG_PAINT_CONTENT and the pressed highlight through MSG_GET_HIGHLIGHT.
int ElementBaseHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                       void *data);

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

// MSG_PAINT goes to DialPaint with the handler's own variant, every other
// message to ParameterDragHandler.
int DialHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                void *data);
int DialSmallHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                     void *data);
int DialTinyHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                    void *data);
int DialBipolarHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                       void *data);
int DialSmallBipolarHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                            int message, void *data);
int DialTinyBipolarHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                           void *data);

// MSG_PAINT paints the slider frames, every other message goes to ParameterDragHandler.
int SliderHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                  void *data);

// The xy pad over parameters p (x) and p + 1 (y): two indicator lines, a
// hidden-pointer drag of both values, gestures for both.
int XyPadHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                 void *data);
