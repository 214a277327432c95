// The standalone application's delegate: the instance whose editor fills the
// application's one window, the window's set-up and the event loop.
#pragma once

struct MyPlugin;
struct ToolkitWindow;

// Remembers the instance as the standalone instance. Before the message loop.
void StandaloneHostInitialise(MyPlugin *instance);
// The window about to be shown: sized to the editor, the editor view
// attached, shown and its refresh timer started, the window centred.
void AppDelegateWillFinishLaunching(ToolkitWindow *window);
// Desktop only: makes the window, shows it and runs the application until its
// window closes; returns 0 then, 1 when no window can be made.
int StandaloneHostMessageLoop(MyPlugin *instance);
