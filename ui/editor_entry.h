// Editor entry points the platform layer calls: the window size, the frame
// buffer, element bounds for pop-up menus, the patch name and the timer interval.
#pragma once
#include <stdint.h>
#include <wchar.h>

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
// Pointer input in platform pixels (y up from the bottom edge).
void EditorMouseMove(MyPlugin *instance, int32_t x, int32_t y, int32_t dx, int32_t dy, bool control, bool shift);
// True while a hidden-pointer drag is in progress.
bool EditorMouseButton(MyPlugin *instance, int32_t x, int32_t y, int32_t button, bool pressed, bool shift,
                       bool option);
void EditorMouseWheel(MyPlugin *instance, int32_t delta);
// (-1, -1): a file drag entered; (-1, -2): it left or ended; else whether the
// element under the point would take the file.
bool EditorDragOver(MyPlugin *instance, int32_t x, int32_t y);
void EditorDrop(MyPlugin *instance, int32_t x, int32_t y, const wchar_t *path);
// A full paint when the editor is dirty, then clean.
void EditorPaintIfDirty(MyPlugin *instance);
// Copies pending host values into the live values; whether any were pending.
bool EditorSyncHostParameters(MyPlugin *instance);
// Paints while sound plays or host values arrived; true when it painted.
bool EditorTimerTick(MyPlugin *instance);
// UIRefresh in seconds.
double EditorTimerInterval(void);
