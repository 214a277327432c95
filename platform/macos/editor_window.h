// Which toolkit window carries the dialogs of an instance: the window of its
// editor view, while that editor is open.
#pragma once

struct MyPlugin;
struct ToolkitWindow;

// The window of the instance's editor view; null when instance is null or
// its editor is not open (not visible, or no view record). Main thread.
ToolkitWindow *PlatformEditorSheetWindow(MyPlugin *instance);
