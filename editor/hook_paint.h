// The instrument hook's painting of the two feedback previews and of the
// value popup beside a dragged control (messages 21 and 22).
#pragma once
#include <stdint.h>

struct MyPlugin;
struct EditorState;
struct UIElement;

// Size of the popup box (design units).
constexpr int32_t HOOK_POPUP_WIDTH = 120;
constexpr int32_t HOOK_POPUP_TOOLTIP_WIDTH = 180;
constexpr int32_t HOOK_POPUP_VALUE_BUFFER = 200;
// The preview slots the hook paints: the first shows the two rings before the
// effects, the second the two after them and the clip frame.
constexpr int32_t HOOK_PREVIEW_SLOT_PRE = 4;
constexpr int32_t HOOK_PREVIEW_SLOT_POST = 5;

// Message 21: nothing while a panel is open; else each of slots 4 and 5 gets
// its gridded background and its two scope traces in the slot's mode, and
// slot 5 a clip frame while the feedback's clip level is above 0. Returns 0.
int HookPaintPreviews(MyPlugin *instance, EditorState *editor);

// The popup box for element's parameter: its rectangle (design units).
// False for an element without a valid parameter.
bool HookValuePopupBox(const UIElement *element, int32_t parameter, int32_t *x, int32_t *y, int32_t *w, int32_t *h);

// Message 22: the value popup of the dragged element for parameter (nothing
// for -1 or any index outside 0..275). Returns 0.
int HookPaintValuePopup(MyPlugin *instance, EditorState *editor, int32_t parameter, const UIElement *element);
