// Pointer input of the editor: the entry points for moves, buttons, the wheel,
// file drags and drops, the routing of presses and hovers, and the hover step.
#include <pthread.h>

#include "engine/parameter_set.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "ui/platform_services.h"
#include "ui/design_units.h"
#include "ui/editor_entry.h"
#include "ui/editor_state.h"
#include "ui/menu.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"
#include "ui/window.h"

namespace {

// An element without a handler answers 0 and leaves data untouched. The instance is passed twice
// because the third argument is the owner, which the paint code passes separately.
int Send(MyPlugin *instance, UIElement *element, int message, void *data) {
  if (!element->handler) return 0;
  return element->handler(instance, instance->editor, instance, element, message, data);
}

// Platform pixels (y up from the bottom edge) to top-down pixels.
int32_t FlipY(int32_t y) { return SkinImages[SKIN_PAGE_MAIN].pixelHeight - 1 - y; }

// An event at a top-down pixel point, in design units.
UIMouseEvent EventAt(int32_t x, int32_t y, bool shift) {
  // Zeroed first, so result reads 0 when no handler answers, and control, wheel and path stay off
  // or null unless a caller fills them in afterwards.
  UIMouseEvent event = {};
  event.x = DesignFromPixels(x, UISettings.UIScale);
  event.y = DesignFromPixels(y, UISettings.UIScale);
  event.shift = shift;
  return event;
}

// Uses the stored top-down pixels, so the event is only as fresh as the last move or button that
// wrote them. The wheel and the hover step get no position of their own and rely on this.
UIMouseEvent EventAtPointer(MyPlugin *instance, bool shift) {
  return EventAt(instance->lastPointerX, instance->lastPointerY, shift);
}

// The element under the event's point, or null.
UIElement *ElementUnder(MyPlugin *instance, const UIMouseEvent *event) {
  // Not initialised here, so the hit test must write it on every path. Null means a miss, and
  // index counts only when array is set.
  UIElementArray *array;
  int32_t index = EditorHitTest({event->x, event->y}, instance->editor, instance, &array);
  return array ? &array->items[index] : nullptr;
}

// True while one element owns the pointer, by capture or by a hidden-pointer drag. Callers test it
// so that a hit test cannot hand input to another element in mid-drag.
bool PointerBusy(const EditorState *editor) { return editor->hiddenPointerElement || editor->captureElement; }

// The first preview slot whose rectangle holds the point (design units), or -1.
int32_t PreviewSlotAt(const EditorState *editor, int32_t x, int32_t y) {
  for (int32_t i = 0; i < PREVIEW_SLOT_COUNT; i++) {
    const PreviewSlot &slot = editor->previewSlots[i];
    // Right and bottom edges are exclusive: a slot with x 10 and w 20 holds 10 to 29, so slots
    // that touch never share a point.
    if (x >= slot.x && x < slot.x + slot.w && y >= slot.y && y < slot.y + slot.h) return i;
  }
  return -1;
}

// Builds the body's items, drops a trailing separator and shows them at the
// pointer with the body as the answering callback.
void MenuShowAtPointer(MyPlugin *instance, void (*body)(MenuContext *context)) {
  EditorState *editor = instance->editor;
  editor->separatorSeen = 0;
  MenuItemList list = {};
  // The body runs here once to fill the list and is then passed on to answer the choice, so it has
  // to cope with both kinds of call. The list is a local that is freed below, so its items must
  // not be kept.
  MenuContext building = {instance, nullptr, -1, editor, instance, &list};
  body(&building);
  MenuItemListDropTrailingSeparator(&list);
  PlatformMenuShow2(instance, nullptr, list.items, list.count, body, nullptr, false, false);
  MenuItemListFree(&list);
}

// The range test comes first because an element's param may be no valid index, and the table must
// not be read with it.
bool ParameterIsModulatable(int32_t index) {
  return ParameterIndexIsValid(index) && ParameterTable[index].modulatable;
}

}  // namespace

// Tells the element under the pointer that it is hovered, or the capturing element wherever the
// pointer is. During a hidden-pointer drag without capture nobody is asked, so result stays 0.
void EditorHoverStep(MyPlugin *instance) {
  EditorState *editor = instance->editor;
  UIMouseEvent event = EventAtPointer(instance, false);
  if (editor->captureElement) {
    Send(instance, editor->captureElement, MSG_HOVER, &event);
  } else if (!editor->hiddenPointerElement) {
    UIElement *element = ElementUnder(instance, &event);
    if (element) Send(instance, element, MSG_HOVER, &event);
  }
  // The hover handler's result is the cursor to show, and 0 goes out when no element answered.
  PlatformCursorSet(instance, event.result);
  editor->dirty = 1;
}

// Takes the event in top-down pixels and converts it in place to design units, so a caller must
// not pass in an event that is already converted or route the same one twice. The return value is
// whatever result the receiving handler left.
int32_t EditorMouseRoute(MyPlugin *instance, EditorState *editor, MyPlugin *, int32_t kind, UIMouseEvent *event) {
  event->x = DesignFromPixels(event->x, UISettings.UIScale);
  event->y = DesignFromPixels(event->y, UISettings.UIScale);
  // While the pointer is owned, presses and right clicks are dropped, and only a hover gets
  // through, to the capturing element.
  if (PointerBusy(editor)) {
    if (kind == MSG_HOVER && editor->captureElement) Send(instance, editor->captureElement, MSG_HOVER, event);
    return event->result;
  }
  UIElement *element = ElementUnder(instance, event);
  switch (kind) {
    case MSG_LEFT_DOWN:
      // An assignSlot of -1 means no modulation assignment is under way and the press goes
      // straight to the element. Any other value is the index of the parameter that will store the
      // chosen target.
      if (editor->assignSlot == -1) {
        if (element) Send(instance, element, MSG_LEFT_DOWN, event);
      } else if (element && ParameterIsModulatable(element->param) && !element->disabled) {
        // The target is stored as its index plus one, which keeps 0 free for no target: choosing
        // parameter 7 stores 8.
        EditorSetParameter(nullptr, instance, editor->assignSlot, static_cast<float>(element->param + 1));
        editor->assignSlot = -1;
      } else if (element && (element->flags & ELEMENT_ALLOW_IN_MOD_ASSIGN)) {
        // A flagged element gets its normal press and the assignment stays open, unlike in the
        // branches around this one.
        Send(instance, element, MSG_LEFT_DOWN, event);
      } else {
        // The box holds x, y and width. Its height is the fixed 20 that PaintAssignMode also
        // draws, so the two must change together. A press outside it just ends the assignment.
        const int32_t *box = editor->removeAssignBox;
        if (event->x >= box[0] && event->x < box[0] + box[2] && event->y >= box[1] && event->y < box[1] + 20)
          EditorSetParameter(nullptr, instance, editor->assignSlot, 0);
        editor->assignSlot = -1;
      }
      break;
    case MSG_RIGHT_UP:
      // The parameter menu takes precedence over the element's own right-click handling;
      // ELEMENT_NO_PARAMETER_MENU reverses that for one element.
      if (element && ParameterIndexIsValid(element->param) && !(element->flags & ELEMENT_NO_PARAMETER_MENU)) {
        ParameterMenuShow(instance, element->param);
      } else if (element) {
        Send(instance, element, MSG_RIGHT_UP, event);
      } else if (!editor->openPanel) {
        // Preview slots are not elements, so they are looked up only after the hit test has missed
        // and while no panel is open.
        int32_t slot = PreviewSlotAt(editor, event->x, event->y);
        if (slot >= 0) PreviewModeMenuShow(instance, slot);
      }
      break;
    case MSG_RIGHT_DOWN:
      if (element) {
        Send(instance, element, MSG_RIGHT_DOWN, event);
      } else if (event->shift && !editor->openPanel && UISettings.UISkin == UI_SKIN_CUSTOM) {
        SkinLoad();  // a skin author's refresh
      }
      break;
    case MSG_HOVER:
      if (element) Send(instance, element, MSG_HOVER, event);
      break;
    default:
      break;
  }
  return event->result;
}

// Takes y from the bottom edge and stores it top-down. A captured drag follows the real pointer,
// while a hidden-pointer drag stays at the press point.
void EditorMouseMove(MyPlugin *instance, int32_t x, int32_t y, int32_t dx, int32_t dy, bool control, bool shift) {
  EditorState *editor = instance->editor;
  instance->lastPointerX = x;
  instance->lastPointerY = FlipY(y);
  if (editor->captureElement) {
    UIMouseEvent event = EventAtPointer(instance, shift);
    Send(instance, editor->captureElement, MSG_DRAG, &event);
  } else if (editor->hiddenPointerElement) {
    // Overwrites the position stored above, so anything that builds an event from it during the
    // drag sees the press point. The movement itself is kept only in virtualPointer, in pixels.
    instance->lastPointerX = editor->pressPosition[0];
    instance->lastPointerY = editor->pressPosition[1];
    editor->virtualPointer[0] -= dx;
    editor->virtualPointer[1] -= dy;
    UIMouseEvent event = EventAt(editor->pressPosition[0], editor->pressPosition[1], shift);
    event.control = control;
    Send(instance, editor->hiddenPointerElement, MSG_DRAG, &event);
  } else if (!editor->openPanel) {
    EditorHoverUpdate(instance->lastPointerX, instance->lastPointerY, editor, instance);
  }
  // Runs after the drag message, so a capturing element gets MSG_DRAG and then MSG_HOVER for the
  // same move.
  EditorHoverStep(instance);
}

// Tries reset, then double-click, then press or release, and the first that applies ends the
// search. Returns true while a hidden-pointer drag is active once the event has been dealt with.
bool EditorMouseButton(MyPlugin *instance, int32_t x, int32_t y, int32_t button, bool pressed, bool shift,
                       bool option) {
  EditorState *editor = instance->editor;
  instance->lastPointerX = x;
  instance->lastPointerY = FlipY(y);
  UIMouseEvent event = EventAtPointer(instance, shift);
  bool left = button == MOUSE_BUTTON_LEFT || button == MOUSE_BUTTON_LEFT_DOUBLE;
  bool handled = false;
  if (pressed && (button == MOUSE_BUTTON_OTHER || (left && option))) {
    if (!PointerBusy(editor)) {
      UIElement *element = ElementUnder(instance, &event);
      if (element) Send(instance, element, MSG_RESET, &event);
    }
    // Set even if nothing was hit or the pointer was busy, so a reset click never turns into an
    // ordinary press.
    handled = true;
  }
  if (!handled && pressed && button == MOUSE_BUTTON_LEFT_DOUBLE && !PointerBusy(editor)) {
    UIElement *element = ElementUnder(instance, &event);
    if (element) {
      Send(instance, element, MSG_DOUBLE_CLICK, &event);
      // A handler that leaves result at 0 declines the double-click, and the event goes on below
      // as a normal left press.
      handled = event.result != 0;
    }
  }
  if (handled) {
  } else if (pressed && left) {
    // Recorded before routing, so the positions are already right if the press handler starts a
    // drag.
    editor->pressPosition[0] = editor->virtualPointer[0] = instance->lastPointerX;
    editor->pressPosition[1] = editor->virtualPointer[1] = instance->lastPointerY;
    // A fresh event in pixels, because EditorMouseRoute does the conversion; event above is
    // already in design units.
    UIMouseEvent route = {};
    route.x = instance->lastPointerX;
    route.y = instance->lastPointerY;
    route.shift = shift;
    EditorMouseRoute(instance, editor, instance, MSG_LEFT_DOWN, &route);
  } else if (!pressed && (left || button == MOUSE_BUTTON_RIGHT) && editor->captureElement) {
    UIElement *receiver = editor->hiddenPointerElement ? editor->hiddenPointerElement : editor->captureElement;
    // Both owners are cleared before the message goes out, so the receiver already finds the
    // pointer free. The receiver was picked first, as the fields no longer name it.
    editor->hiddenPointerElement = editor->captureElement = nullptr;
    Send(instance, receiver, MSG_RELEASE, &event);
  } else if (!pressed && left && editor->hiddenPointerElement) {
    UIElement *receiver = editor->hiddenPointerElement;
    editor->hiddenPointerElement = nullptr;
    Send(instance, receiver, MSG_RELEASE, &event);
    // Both positions top-down, so the pointer goes back where the drag began.
    PlatformMoveMouseRelative(instance, editor->pressPosition[0] - instance->lastPointerX,
                              editor->pressPosition[1] - instance->lastPointerY);
  } else if (!PointerBusy(editor) && button == MOUSE_BUTTON_RIGHT) {
    UIMouseEvent route = {};
    route.x = instance->lastPointerX;
    route.y = instance->lastPointerY;
    route.shift = pressed ? shift : 0;
    EditorMouseRoute(instance, editor, instance, pressed ? MSG_RIGHT_DOWN : MSG_RIGHT_UP, &route);
  }
  EditorHoverStep(instance);
  return editor->hiddenPointerElement != nullptr;
}

// Ignored during a drag. The position is the last one stored, since the wheel call brings none.
void EditorMouseWheel(MyPlugin *instance, int32_t delta) {
  EditorState *editor = instance->editor;
  if (PointerBusy(editor)) return;
  UIMouseEvent event = EventAtPointer(instance, false);
  event.wheel = delta * 72;
  UIElement *element = ElementUnder(instance, &event);
  if (element) Send(instance, element, MSG_WHEEL, &event);
  editor->dirty = 1;
}

bool EditorDragOver(MyPlugin *instance, int32_t x, int32_t y) {
  EditorState *editor = instance->editor;
  // These pairs are signals, not points: -1, -1 turns the file-drag overlay on and -1, -2 turns it
  // off. They must be caught before y is flipped and hit tested.
  if (x == -1 && (y == -1 || y == -2)) {
    editor->fileDragActive = y == -1;
    editor->dirty = 1;
    return true;
  }
  if (PointerBusy(editor)) return false;
  UIMouseEvent event = EventAt(x, FlipY(y), false);
  UIElement *element = ElementUnder(instance, &event);
  if (!element) return false;
  Send(instance, element, MSG_DRAG_OVER, &event);
  // A non-zero result means the element would take the file. PaintFileDrag puts the same question
  // to find the elements to highlight.
  return event.result != 0;
}

void EditorDrop(MyPlugin *instance, int32_t x, int32_t y, const wchar_t *path) {
  if (PointerBusy(instance->editor)) return;
  UIMouseEvent event = EventAt(x, FlipY(y), false);
  event.path = path;
  UIElement *element = ElementUnder(instance, &event);
  if (element) Send(instance, element, MSG_DROP_FILE, &event);
}

void ParameterMenuShow(MyPlugin *instance, int32_t index) {
  if (!ParameterIndexIsValid(index)) return;
  // Stored before the menu is shown, because the body receives only a MenuContext and already runs
  // while the items are being built.
  instance->editor->menuParameter = index;
  MenuShowAtPointer(instance, ParameterMenuOpen);
}

void PreviewModeMenuShow(MyPlugin *instance, int32_t slot) {
  // The unsigned comparison covers both ends of the range: -1 becomes 4294967295 and is rejected
  // like any slot that is too high.
  if (static_cast<uint32_t>(slot) >= static_cast<uint32_t>(PREVIEW_SLOT_COUNT)) return;
  instance->editor->menuPreviewSlot = slot;
  MenuShowAtPointer(instance, PreviewModeMenu);
}
