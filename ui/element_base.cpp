// The base handler of button-like elements: press capture, the pressed
// highlight, activation on a release inside, and the reset to the default.
#include "ui/element.h"

#include "engine/instance.h"
#include "engine/parameter_set.h"
#include "engine/parameter_table.h"
#include "ui/editor_state.h"
#include "ui/palette.h"
#include "ui/surface.h"

// Gives button-like elements their shared message handling around one press state kept in the
// editor. A left press captures the element and sets pressState, each drag recomputes that flag
// from the pointer, and a release sends MSG_ACTIVATE only while it is still set. Content,
// highlight shape and activation go back through element->handler, so a specific handler can
// answer them and leave the rest to this one.
int ElementBaseHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                       void *data) {
  switch (message) {
    case MSG_PAINT: {
      element->handler(instance, editor, owner, element, MSG_PAINT_CONTENT, nullptr);
      if (editor->captureElement != element || !editor->pressState) return 0;
      // The default covers the whole element with radius 0; the handler may alter it before it is
      // drawn over the content.
      UIHighlight highlight = {0, 0, element->w, element->h, Palette[PAL_BUTTON_PRESSED_OVERLAY], 0};
      element->handler(instance, editor, owner, element, MSG_GET_HIGHLIGHT, &highlight);
      DrawFillRoundedRectScaled(&editor->surface, element->x + highlight.dx, element->y + highlight.dy, highlight.w,
                                highlight.h, highlight.colour, highlight.radius);
      return 0;
    }
    case MSG_LEFT_DOWN:
      if (element->disabled) return 0;
      editor->captureElement = element;
      editor->pressState = 1;
      return 0;
    case MSG_RESET:
      if (element->disabled || !ParameterIndexIsValid(element->param)) return 0;
      EditorSetParameter(nullptr, instance, element->param, ParameterTable[element->param].defaultValue);
      return 0;
    case MSG_DRAG: {
      const UIMouseEvent *event = static_cast<const UIMouseEvent *>(data);
      // Right and bottom edges are exclusive: x 10 with w 20 accepts 10 to 29.
      editor->pressState = event->x >= element->x && event->x < element->x + element->w && event->y >= element->y &&
                           event->y < element->y + element->h;
      return 0;
    }
    case MSG_RELEASE:
      if (editor->pressState) element->handler(instance, editor, owner, element, MSG_ACTIVATE, data);
      return 0;
    default:
      return 0;
  }
}
