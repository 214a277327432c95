// Editor entry points the platform layer calls: the window size, the frame
// buffer, element bounds for pop-up menus, the patch name and the timer interval.
#pragma once
#include <stdint.h>

struct MyPlugin;
struct PlatformEditorWindow;
struct UIElement;

enum MouseButton : int32_t {
  MOUSE_BUTTON_LEFT = 1,
  MOUSE_BUTTON_OTHER = 2,  // middle and further buttons
  MOUSE_BUTTON_RIGHT = 3,
  MOUSE_BUTTON_LEFT_DOUBLE = 4,  // a left press whose click count is 2
};

// Where the platform layer keeps its window record.
PlatformEditorWindow **EditorPlatformWindowSlot(MyPlugin *instance);
// PageMain's pixel size at the current UI scale: the editor window's size.
void EditorWindowSize(MyPlugin *instance, int32_t *width, int32_t *height);
// Makes the pixels (rows of width) the editor's surface; the platform owns them.
void EditorSetFramebuffer(MyPlugin *instance, uint32_t *pixels, int32_t width, int32_t height);
// The element's rectangle in top-down pixels; for null, the last pointer
// position with size 0. Any out pointer may be null.
void EditorElementBounds(MyPlugin *instance, const UIElement *element, int32_t *x, int32_t *y, int32_t *w, int32_t *h);
// The current patch's name (the save panel's default file name).
const char *EditorCurrentPatchName(MyPlugin *instance);
// UIRefresh in seconds.
double EditorTimerInterval(void);
