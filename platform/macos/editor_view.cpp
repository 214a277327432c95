// The editor view's cursor and pointer requests, passed to the toolkit for
// the window of the instance's editor.
#include "platform/macos/editor_view.h"

#include "platform/macos/editor_window.h"
#include "platform/toolkit/toolkit.h"

void PlatformCursorSet(MyPlugin *instance, int32_t kind) {
  static const ToolkitCursor cursors[] = {TOOLKIT_CURSOR_ARROW, TOOLKIT_CURSOR_CROSSHAIR, TOOLKIT_CURSOR_POINTING_HAND};
  if (static_cast<uint32_t>(kind) >= 3) return;
  ToolkitCursorSet(PlatformEditorSheetWindow(instance), cursors[kind]);
}

void PlatformMoveMouseRelative(MyPlugin *instance, int32_t dx, int32_t dy) {
  ToolkitPointerMoveRelative(PlatformEditorSheetWindow(instance), dx, dy);
}
