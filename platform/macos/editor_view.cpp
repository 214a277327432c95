// The editor view: the platform record and pixel buffer of an instance's
// editor, its timer, cursor and pointer capture, and the toolkit's pointer,
// wheel, timer and file-drag events passed on to the editor entry points.
#include "platform/macos/editor_view.h"

#include <atomic>
#include <stdlib.h>
#include <string.h>

#include "base/widestring.h"
#include "editor/editor_page.h"
#include "engine/instance.h"
#include "ui/editor_state.h"
#include "platform/toolkit/toolkit.h"
#include "ui/editor_entry.h"
#include "ui/user_folders.h"

// Connects an instance's editor to a toolkit view. PlatformGraphicsInitialiseInstance builds the
// record, the pixel buffer and the view; from then on the toolkit calls the View handlers with the
// instance as user pointer, and they forward events to the editor and request redraws, which
// ViewDraw paints and presents. The record and the editor share one pixel buffer, so
// FrameBufferMake replaces it in both. Attaching the view to a window and showing it are separate
// steps, and showing or hiding starts or stops the refresh timer.
MyPlugin *PlatformStandaloneInstance = nullptr;

namespace {

// Null means no editor exists for the instance. The public functions below test for that, while
// the View handlers use the result directly, so the record has to outlive the view's events.
PlatformEditorWindow *Record(MyPlugin *instance) { return instance ? instance->platformWindow : nullptr; }

void ViewDraw(void *user) {
  MyPlugin *instance = static_cast<MyPlugin *>(user);
  PlatformEditorWindow *record = Record(instance);
  EditorPaintIfDirty(instance);
  ToolkitViewPresent(record->view, record->frameBuffer, record->width, record->height);
}

void ViewButton(void *user, int x, int y, ToolkitMouseButton button, bool pressed, int clickCount, bool shift,
                bool option) {
  MyPlugin *instance = static_cast<MyPlugin *>(user);
  PlatformEditorWindow *record = Record(instance);
  // Only a left press with a click count of exactly 2 is a double click; its release, and a third
  // press in a row, are sent as plain left.
  int32_t code = button == TOOLKIT_MOUSE_LEFT ? (pressed && clickCount == 2 ? MOUSE_BUTTON_LEFT_DOUBLE : MOUSE_BUTTON_LEFT)
                 : button == TOOLKIT_MOUSE_RIGHT ? MOUSE_BUTTON_RIGHT
                                                 : MOUSE_BUTTON_OTHER;
  bool hidden = EditorMouseButton(instance, x, y, code, pressed, shift, option);
  ToolkitViewNeedsDisplay(record->view);
  // The flag keeps capture and release paired: a second button pressed while the pointer is
  // captured does not capture it again.
  if (pressed && hidden && !record->pointerCaptured) {
    record->pointerCaptured = 1;
    ToolkitViewCapturePointer(record->view, true);
  } else if (!pressed && record->pointerCaptured) {
    // Any release ends the hiding.
    record->pointerCaptured = 0;
    ToolkitViewCapturePointer(record->view, false);
  }
}

void ViewMove(void *user, int x, int y, int dx, int dy, bool control, bool shift) {
  MyPlugin *instance = static_cast<MyPlugin *>(user);
  EditorMouseMove(instance, x, y, dx, dy, control, shift);
  ToolkitViewNeedsDisplay(Record(instance)->view);
}

void ViewWheel(void *user, double deltaY) {
  MyPlugin *instance = static_cast<MyPlugin *>(user);
  // The limit keeps the cast within int32_t, since converting an out-of-range double is undefined.
  // The cast drops fractions, so 2.9 becomes 2 and 0.4 becomes 0.
  double limited = deltaY > 1e6 ? 1e6 : deltaY < -1e6 ? -1e6 : deltaY;  // NaN passes as 0 below
  EditorMouseWheel(instance, limited == limited ? static_cast<int32_t>(limited) : 0);
  ToolkitViewNeedsDisplay(Record(instance)->view);
}

void ViewTimer(void *user) {
  MyPlugin *instance = static_cast<MyPlugin *>(user);
  if (EditorTimerTick(instance)) ToolkitViewNeedsDisplay(Record(instance)->view);
}

bool ViewDragUpdated(void *user, int x, int y) {
  MyPlugin *instance = static_cast<MyPlugin *>(user);
  ToolkitViewNeedsDisplay(Record(instance)->view);
  return EditorDragOver(instance, x, y);
}

// Entering is reported as -1, -1 and leaving as -1, -2; real positions arrive through
// ViewDragUpdated.
void ViewDragEntered(void *user) { EditorDragOver(static_cast<MyPlugin *>(user), -1, -1); }

void ViewDragExited(void *user) {
  MyPlugin *instance = static_cast<MyPlugin *>(user);
  EditorDragOver(instance, -1, -2);
  ToolkitViewNeedsDisplay(Record(instance)->view);
}

bool ViewDrop(void *user, int x, int y, const char *path) {
  MyPlugin *instance = static_cast<MyPlugin *>(user);
  if (!path || !path[0]) return false;
  wchar_t *wide = WideStringFromBytes(path, -1);
  if (!wide) return false;
  EditorDrop(instance, x, y, wide);
  free(wide);
  // A drop ends the drag as well, so the editor gets the same leaving signal and a redraw.
  ViewDragExited(user);
  return true;
}

const ToolkitViewHandlers ViewHandlers = {ViewDraw,       ViewButton,       ViewMove,       ViewWheel, ViewTimer,
                                          ViewDragEntered, ViewDragUpdated, ViewDragExited, ViewDrop};

// A zeroed buffer for the editor's current size; false (nothing changed) when it cannot be had.
bool FrameBufferMake(MyPlugin *instance, PlatformEditorWindow *record) {
  int32_t width = 0, height = 0;
  EditorWindowSize(instance, &width, &height);
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  // The extra pixel keeps the request above zero, because calloc may return null for an empty one
  // and that would look like failure: 0 by 0 asks for 1 element, 800 by 600 for 480001. Widening
  // to size_t first keeps the product out of 32-bit arithmetic.
  uint32_t *pixels = static_cast<uint32_t *>(calloc(static_cast<size_t>(width) * height + 1, sizeof(uint32_t)));
  if (!pixels) return false;
  // The old buffer goes only once the new one exists. Until EditorSetFramebuffer runs below, the
  // editor still points at the freed pixels, so nothing may paint in between.
  free(record->frameBuffer);
  record->frameBuffer = pixels;
  record->width = width;
  record->height = height;
  EditorSetFramebuffer(instance, pixels, width, height);
  return true;
}

}  // namespace

// If an allocation fails, the instance's slot is left untouched, so the functions that test the
// record find no editor and do nothing.
void PlatformGraphicsInitialiseInstance(MyPlugin *instance) {
  PlatformEditorWindow *record = static_cast<PlatformEditorWindow *>(calloc(1, sizeof(PlatformEditorWindow)));
  if (!record) return;
  if (!FrameBufferMake(instance, record)) {
    free(record);
    return;
  }
  // Comes after FrameBufferMake, which fills in the size used here.
  record->view = ToolkitViewCreate(record->width, record->height, &ViewHandlers, instance);
  // A bank job's question reads the slot on the worker thread.
  std::atomic_ref<PlatformEditorWindow *>(instance->platformWindow).store(record, std::memory_order_release);
  const char *home = getenv("HOME");
  wchar_t *wideHome = WideStringFromBytes(home ? home : "", -1);
  // Folders never chosen: the user is asked for them first.
  if (UserFoldersInitialise(instance, wideHome)) EditorSetPage(instance->editor, EDITOR_PAGE_CONTENT_FOLDERS);
  free(wideHome);
}

void PlatformGraphicsDestroyInstance(MyPlugin *instance) {
  PlatformEditorWindow *record = Record(instance);
  if (!record) return;
  ToolkitViewSetTimer(record->view, 0);
  if (record->pointerCaptured) ToolkitViewCapturePointer(record->view, false);  // never leave the pointer hidden
  // The timer and the capture are ended first because both calls need the view. The view in turn
  // goes before the buffer, which ViewDraw presents from.
  ToolkitViewDestroy(record->view);
  // The editor's drawing surface refers to the buffer about to be freed.
  instance->editor->surface = DrawSurface{};
  free(record->frameBuffer);
  free(record->chosenTitle);
  free(record);
  std::atomic_ref<PlatformEditorWindow *>(instance->platformWindow).store(nullptr, std::memory_order_release);
}

void PlatformEditorAfterDialog(MyPlugin *instance) {
  PlatformEditorWindow *record = Record(instance);
  if (!record) return;  // the editor closed while the dialog was up
  // A position outside the view ends the hover left from before the dialog.
  EditorMouseMove(instance, -1, -1, 0, 0, false, false);
  ToolkitViewNeedsDisplay(record->view);
}

void PlatformGraphicsSetInstanceVisible(MyPlugin *instance, bool visible) {
  PlatformEditorWindow *record = Record(instance);
  if (!record) return;
  ToolkitViewSetHidden(record->view, !visible);
  // Testing timerRunning makes repeated calls harmless: showing a visible editor does not restart
  // its timer.
  if (visible && !record->timerRunning) {
    ToolkitViewSetTimer(record->view, EditorTimerInterval());
    record->timerRunning = 1;
  } else if (!visible && record->timerRunning) {
    ToolkitViewSetTimer(record->view, 0);
    record->timerRunning = 0;
  }
}

void SetPluginWindowParent(MyPlugin *instance, ToolkitWindow *parent) {
  PlatformEditorWindow *record = Record(instance);
  if (!record) return;
  ToolkitViewSetParent(record->view, parent);
  record->attached = parent != nullptr;
}

void ScaleAndSkinChanged(MyPlugin *instance) {
  PlatformEditorWindow *record = Record(instance);
  // If no new buffer can be had, the old pixels, view size and window all stay as they were and
  // still match each other.
  if (!record || !FrameBufferMake(instance, record)) return;
  ToolkitViewSetSize(record->view, record->width, record->height);
  EditorMouseMove(instance, -1, -1, 0, 0, false, false);
  ToolkitViewNeedsDisplay(record->view);
  // Only the standalone window is resized from here; a plug-in's parent window is left alone.
  if (instance == PlatformStandaloneInstance)
    ToolkitWindowSetContentSize(ToolkitViewWindow(record->view), record->width, record->height);
}

void RefreshChanged(MyPlugin *instance) {
  PlatformEditorWindow *record = Record(instance);
  // Restarts a running timer with the current interval; a hidden editor picks the interval up when
  // it is next shown.
  if (record && record->timerRunning) ToolkitViewSetTimer(record->view, EditorTimerInterval());
}

void ClosePluginWindow(MyPlugin *instance) {
  PlatformEditorWindow *record = Record(instance);
  // Only detaches the view. The record, pixels and timer stay until they are hidden or destroyed
  // separately.
  if (record) SetPluginWindowParent(instance, nullptr);
}

ToolkitView *PlatformGetEditorHandle(MyPlugin *instance) {
  PlatformEditorWindow *record = Record(instance);
  return record ? record->view : nullptr;
}

void PlatformCursorSet(MyPlugin *instance, int32_t kind) {
  static const ToolkitCursor cursors[] = {TOOLKIT_CURSOR_ARROW, TOOLKIT_CURSOR_CROSSHAIR, TOOLKIT_CURSOR_POINTING_HAND};
  // The cast turns negative kinds into large numbers, -1 into 4294967295, so one comparison
  // rejects both ends. The limit must match the length of the table.
  if (static_cast<uint32_t>(kind) >= 3) return;
  PlatformEditorWindow *record = Record(instance);
  ToolkitCursorSet(record ? ToolkitViewWindow(record->view) : nullptr, cursors[kind]);
}

void PlatformMoveMouseRelative(MyPlugin *instance, int32_t dx, int32_t dy) {
  PlatformEditorWindow *record = Record(instance);
  ToolkitPointerMoveRelative(record ? ToolkitViewWindow(record->view) : nullptr, dx, dy);
}

void WarpCursor(MyPlugin *) {}

int32_t PlatformCalculateMaximumScale(MyPlugin *) { return 200; }
