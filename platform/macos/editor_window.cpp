// The sheet window of an instance's editor. The view record does not hold a
// toolkit window yet, so its own address stands for the window it will hold.
#include "platform/macos/editor_window.h"
#include "engine/instance.h"

ToolkitWindow *PlatformEditorSheetWindow(MyPlugin *instance) {
  if (!instance || !instance->editor.editorOpen || !instance->platformWindow) return nullptr;
  // The view code replaces this with the window of the record's view.
  return reinterpret_cast<ToolkitWindow *>(instance->platformWindow);
}
