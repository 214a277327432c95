// Element arrays and owned-pointer lists, the generic buttons and labels that
// panels add at run time, and the small functions element code shares.
#include "ui/element.h"

#include <stdlib.h>
#include <string.h>

#include "base/array.h"
#include "base/widestring.h"
#include "ui/editor_state.h"
#include "ui/menu_context.h"
#include "ui/palette.h"
#include "ui/text.h"
#include "ui/ui_settings.h"

namespace {

// Builds the run-time part of a panel from two stores: the element array holds records by value,
// and the owned list holds the heap blocks they point to. A button or label record is allocated,
// entered in the owned list, filled in, and then reached through the data pointer of a new
// element. The handlers read it back from there when messages arrive. Texts are private copies, so
// callers keep their own strings, and a null text is copied as an empty one.
wchar_t *TextCopy(const wchar_t *text) {
  if (!text) text = L"";
  uint64_t length = WideStringLength(text);
  wchar_t *copy = static_cast<wchar_t *>(malloc((length + 1) * sizeof(wchar_t)));
  if (copy) WideStringCopy(copy, text);
  return copy;
}

// A panel element over the rectangle with the handler and data; every other field 0 (param and page -1).
bool PanelElementAdd(EditorState *editor, int32_t x, int32_t y, int32_t w, int32_t h, UIElementHandler handler,
                     void *data) {
  UIElement element = UIElementPlain(x, y, w, h, handler);
  element.data = data;
  return UIElementArrayAppend(&editor->panel, &element);
}

}  // namespace

// Growing may move the items, so pointers to elements of this array must not be kept across an
// append, and the element passed in must not lie in the array itself.
bool UIElementArrayAppend(UIElementArray *array, const UIElement *element) {
  if (!ArrayReserve(&array->items, &array->capacity, array->count + 1)) return false;
  array->items[array->count++] = *element;
  return true;
}

void UIElementArrayFree(UIElementArray *array) {
  free(array->items);
  *array = UIElementArray{};
}

bool UIOwnedListAppend(UIOwnedList *list, void *pointer) {
  if (!ArrayReserve(&list->items, &list->capacity, list->count + 1)) return false;
  list->items[list->count++] = pointer;
  return true;
}

// Removes the first match and closes the gap, keeping the order of the rest: with 5 entries and a
// match at index 1, 3 pointers move down.
bool UIOwnedListRemove(UIOwnedList *list, void *pointer) {
  for (uint64_t i = 0; i < list->count; i++) {
    if (list->items[i] != pointer) continue;
    memmove(list->items + i, list->items + i + 1, (list->count - i - 1) * sizeof(void *));
    list->count--;
    return true;
  }
  return false;
}

// A pointer must be listed once only, and one freed elsewhere must be removed first, or it would
// be freed twice here.
void UIOwnedListFree(UIOwnedList *list) {
  for (uint64_t i = 0; i < list->count; i++) free(list->items[i]);
  free(list->items);
  *list = UIOwnedList{};
}

UIButton *UIAddButton(EditorState *editor, int32_t x, int32_t y, int32_t w, int32_t h, const wchar_t *label,
                      int (*callback)(MenuContext *context), void *user, int32_t kind) {
  UIButton *button = static_cast<UIButton *>(calloc(1, sizeof(UIButton)));
  if (!button) return nullptr;
  // Once listed, the record belongs to the panel; until then a failure has to free it here.
  if (!UIOwnedListAppend(&editor->panelOwned, button)) {
    free(button);
    return nullptr;
  }
  button->callback = callback;
  button->user = user;
  button->kind = kind;
  UIButtonSetLabel(editor, button, label);
  // Without its element the record stays in the owned list and goes with the panel.
  if (!PanelElementAdd(editor, x, y, w, h, UIButtonHandler, button)) return nullptr;
  return button;
}

// The old text leaves the list before it is freed, so that closing the panel does not free it
// again. It is gone before the new copy is made, so the new label must not point at the button's
// current text.
void UIButtonSetLabel(EditorState *editor, UIButton *button, const wchar_t *label) {
  if (button->label) {
    UIOwnedListRemove(&editor->panelOwned, button->label);
    free(button->label);
    button->label = nullptr;
  }
  wchar_t *copy = TextCopy(label);
  if (copy && !UIOwnedListAppend(&editor->panelOwned, copy)) {
    free(copy);
    copy = nullptr;
  }
  button->label = copy;  // null (nothing drawn) only when memory ran out
}

void UIAddLabel(EditorState *editor, int32_t x, int32_t y, int32_t w, int32_t h, const wchar_t *text, int32_t align,
                int32_t fontClass) {
  UILabel *label = static_cast<UILabel *>(calloc(1, sizeof(UILabel)));
  if (!label) return;
  if (!UIOwnedListAppend(&editor->panelOwned, label)) {
    free(label);
    return;
  }
  label->align = align;
  label->fontClass = fontClass;
  label->text = TextCopy(text);
  // A text that cannot be listed would have no owner, so it is freed and left null, which
  // UILabelHandler takes as nothing to draw.
  if (label->text && !UIOwnedListAppend(&editor->panelOwned, label->text)) {
    free(label->text);
    label->text = nullptr;
  }
  PanelElementAdd(editor, x, y, w, h, UILabelHandler, label);
}

int UIButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                    void *data) {
  // Read first: a callback run from the base handler's release may close the
  // panel, freeing this element and its record.
  UIButton *button = static_cast<UIButton *>(element->data);
  ElementBaseHandler(instance, editor, owner, element, message, data);
  switch (message) {
    case MSG_GET_HIGHLIGHT:
      static_cast<UIHighlight *>(data)->radius = 3;
      return 0;
    case MSG_PAINT_CONTENT:
      UIButtonPaint(editor, element, button);
      return 0;
    case MSG_ACTIVATE: {
      if (!button->callback) return 0;
      MenuContext context = {instance, element, 0, editor, instance, button->user};
      return button->callback(&context);
    }
    // A release ends here without touching the element or its record, which the callback may
    // already have freed.
    default:
      return 0;
  }
}

int UILabelHandler(MyPlugin *, EditorState *editor, MyPlugin *, UIElement *element, int message, void *) {
  if (message != MSG_PAINT) return 0;
  const UILabel *label = static_cast<const UILabel *>(element->data);
  if (!label->text) return 0;
  const UIElement *clip = editor->textClip;
  // The clip element's rectangle is copied into the form DrawText takes; without a clip element
  // null is passed instead.
  TextClip rectangle = clip ? TextClip{clip->x, clip->y, clip->w, clip->h} : TextClip{};
  DrawText(&editor->surface, label->text, element->x, element->y, element->w, element->h,
           Palette[PAL_TXT_WIDGET_LABEL], label->align, label->fontClass, clip ? &rectangle : nullptr);
  return 0;
}

int UIInertHandler(MyPlugin *, EditorState *, MyPlugin *, UIElement *, int, void *) { return 0; }

// Compares addresses, so a copy of the hovered element or an element of the panel array does not
// count. The index is checked against the count before it is used.
bool ElementIsHovered(const EditorState *editor, const UIElement *element) {
  int32_t index = editor->hoveredIndex;
  return index >= 0 && static_cast<uint64_t>(index) < editor->main.count && element == &editor->main.items[index];
}

// Unlike ElementIsHovered, this also gives nothing while a parameter is being assigned.
UIElement *EditorHoveredElement(EditorState *editor) {
  int32_t index = editor->hoveredIndex;
  if (index < 0 || static_cast<uint64_t>(index) >= editor->main.count || editor->assignSlot != -1) return nullptr;
  return &editor->main.items[index];
}

// The virtual pointer is in pixels and is brought to design units first. With a pointer of 300 at
// scale 150, the position is 200; y = 180, sensitivity 0.5 and a start of 0.5 then give 0.5 − 20 ×
// 0.5 / 100 = 0.4. The scale must not be 0, and the result is not limited to a range here.
float DragValueFromPointer(int32_t y, const EditorState *editor, float sensitivity) {
  int32_t scale = UISettingsScale();
  int32_t pointer = editor->virtualPointer[1] * 100 / scale;
  return editor->dragStartValues[1] + static_cast<float>(y - pointer) * sensitivity / 100;
}
