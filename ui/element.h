// The element model: the element record, its messages and their data, the
// handler signature, panel templates, and the generic buttons and labels.
#pragma once
#include <stdint.h>
#include <wchar.h>

struct MyPlugin;
struct EditorState;
struct MenuContext;

struct UIElement;

// Every handler: (instance, editor, instance again, element, message, data).
// A handler ignores messages it does not know and returns 0.
typedef int (*UIElementHandler)(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                                int message, void *data);

// Element flag bits.
constexpr uint16_t ELEMENT_HAS_USED_INDICATOR = 0x01;
constexpr uint16_t ELEMENT_RADIO = 0x02;
constexpr uint16_t ELEMENT_INVERT_DIAL = 0x04;
constexpr uint16_t ELEMENT_NO_HIT = 0x08;
constexpr uint16_t ELEMENT_ALLOW_IN_MOD_ASSIGN = 0x10;
constexpr uint16_t ELEMENT_NO_PARAMETER_MENU = 0x20;

// A rectangle in design units with a handler; copied by value.
struct UIElement {
  int32_t x, y;  // left and top edges, design units (y grows downwards)
  int32_t param;  // bound parameter 0..275, -1 for none
  UIElementHandler handler;
  union {
    float which;     // the value a radio element stands for, or a handler's index
    uint32_t value;  // a raw 32-bit pattern
  };
  int32_t w, h;
  int32_t page;  // the editor page showing it; -1 on every page
  uint8_t disabled;  // recomputed by every full paint
  uint16_t flags;
  uint32_t tabMask;  // bit n: belongs to tab n (0: no tab)
  int32_t matchP;    // visibility condition parameter; 0 for none
  float matchI;      // visible while the live value of matchP equals it exactly
  int32_t cluster;   // 0 none
  void *data;        // handler-specific
};

// An element over the rectangle with the handler, without a parameter and
// shown on every page; every other field 0.
constexpr UIElement UIElementPlain(int32_t x, int32_t y, int32_t w, int32_t h, UIElementHandler handler) {
  UIElement element = {};
  element.x = x;
  element.y = y;
  element.w = w;
  element.h = h;
  element.param = -1;
  element.page = -1;
  element.handler = handler;
  return element;
}

// The element messages; the instrument hook's messages continue at 20.
enum UIMessage : int {
  MSG_PAINT = 0,
  MSG_LEFT_DOWN = 1,
  MSG_RIGHT_DOWN = 2,
  MSG_RIGHT_UP = 3,
  MSG_RESET = 4,
  MSG_DOUBLE_CLICK = 5,
  MSG_DRAG = 6,
  MSG_RELEASE = 8,
  MSG_WHEEL = 9,
  MSG_DROP_FILE = 10,
  MSG_HOVER = 11,
  MSG_DRAG_OVER = 13,
  MSG_PAINT_TOOLTIP = 14,
  MSG_ACTIVATE = 17,
  MSG_PAINT_CONTENT = 18,
  MSG_GET_HIGHLIGHT = 19,
};

// Cursor kinds a handler answers MSG_HOVER with.
constexpr int32_t CURSOR_ARROW = 0;
constexpr int32_t CURSOR_CROSSHAIR = 1;
constexpr int32_t CURSOR_POINTING_HAND = 2;

// The data of pointer messages, zeroed for each message.
struct UIMouseEvent {
  int32_t x, y;  // design units
  uint8_t shift;
  uint8_t control;
  int32_t wheel;        // platform delta × 72
  const wchar_t *path;  // MSG_DROP_FILE only
  int32_t result;       // written by the handler
};

// MSG_GET_HIGHLIGHT's record: the pressed highlight relative to the element.
struct UIHighlight {
  int32_t dx, dy, w, h;
  uint32_t colour;
  int32_t radius;
};

// A growable array of elements; appending grows to twice the capacity or the
// needed count.
struct UIElementArray {
  UIElement *items;
  uint64_t count;
  uint64_t capacity;
};

// A growable list of owned pointers, freed with the array they belong to.
struct UIOwnedList {
  void **items;
  uint64_t count;
  uint64_t capacity;
};

// A modal page over the editor.
struct PanelTemplate {
  const UIElement *elements;
  uint64_t count;
  uint8_t closeOnDestroy;  // the editor's teardown closes this panel first
  void (*init)(EditorState *editor);  // after the elements were copied in; may be null
  void (*paint)(MyPlugin *instance, MyPlugin *owner, EditorState *editor);  // before they paint; may be null
};

constexpr int32_t UI_BUTTON_PLAIN = 0;  // centred label
constexpr int32_t UI_BUTTON_MENU = 1;   // left label, a down-pointing triangle at the right
constexpr int32_t UI_BUTTON_CHECK = 2;  // left label, a check mark at the right

struct UIButton {
  wchar_t *label;  // owned by the panel
  int (*callback)(MenuContext *context);
  void *user;
  int32_t kind;
};

struct UILabel {
  wchar_t *text;  // owned by the panel
  int32_t align;      // DrawText alignment
  int32_t fontClass;  // DrawText font class
};

// Appends a copy of the element; false (nothing changed) when memory runs out.
bool UIElementArrayAppend(UIElementArray *array, const UIElement *element);
void UIElementArrayFree(UIElementArray *array);
bool UIOwnedListAppend(UIOwnedList *list, void *pointer);
// Takes the pointer out of the list (without freeing it); false when absent.
bool UIOwnedListRemove(UIOwnedList *list, void *pointer);
// Frees every pointer and the list.
void UIOwnedListFree(UIOwnedList *list);

// A button in the panel element array with its record in the panel-owned
// list; null when memory runs out.
UIButton *UIAddButton(EditorState *editor, int32_t x, int32_t y, int32_t w, int32_t h, const wchar_t *label,
                      int (*callback)(MenuContext *context), void *user, int32_t kind);
// Replaces the label (an empty text for null); the old text leaves the panel-owned list.
void UIButtonSetLabel(EditorState *editor, UIButton *button, const wchar_t *label);
void UIAddLabel(EditorState *editor, int32_t x, int32_t y, int32_t w, int32_t h, const wchar_t *text, int32_t align,
                int32_t fontClass);

int UIButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                    void *data);
int UILabelHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                   void *data);
// Press capture, MSG_ACTIVATE on a release inside the element, painting
// through MSG_PAINT_CONTENT and the pressed highlight through MSG_GET_HIGHLIGHT.
int ElementBaseHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                       void *data);
// Paints nothing and ignores everything (the element behind a text box that must take the pointer).
int UIInertHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                   void *data);
// Paints a button's body, label and mark.
void UIButtonPaint(EditorState *editor, UIElement *element, const UIButton *button);

// Whether the element is the hovered main element.
bool ElementIsHovered(const EditorState *editor, const UIElement *element);
// The hovered main element, or null (also while modulation-assign mode is on).
UIElement *EditorHoveredElement(EditorState *editor);
// The vertical drag formula: start value + (y − virtual pointer y × 100 / UIScale) × sensitivity / 100.
float DragValueFromPointer(int32_t y, const EditorState *editor, float sensitivity);
