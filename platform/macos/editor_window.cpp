// The sheet window of an instance's editor: the window of its view while the
// editor is open.
#include "platform/macos/editor_window.h"

#include "engine/instance.h"
#include "ui/editor_state.h"
#include "platform/macos/editor_view.h"
#include "platform/toolkit/toolkit.h"

ToolkitWindow *PlatformEditorSheetWindow(MyPlugin *instance) {
  if (!instance || !instance->editor || !instance->editor->editorOpen || !instance->platformWindow) return nullptr;
  return ToolkitViewWindow(instance->platformWindow->view);
}
