// Desktop toolkit backend (GTK 3 on X11, PortAudio, RtMidi): start-up, the
// top-level windows that carry views and sheets, and the main loop.
#pragma once
#include "platform/toolkit/toolkit.h"

// Connects to the display through GDK's X11 backend (pointer warping needs it)
// and makes the calling thread the main thread. False when there is no display:
// then no window can be made, views only keep their state, modal alerts return
// -1, sheets and pop-up menus are refused; audio and MIDI still work.
bool ToolkitDesktopInitialise();
bool ToolkitDesktopIsReady();

typedef void (*ToolkitWindowClosing)(void *user);

// A top-level window, not shown yet, titled (UTF-8), of fixed size around its
// content. closing (may be null) is called when the user closes it; the window
// stays until ToolkitDesktopWindowDestroy. Null without a display.
ToolkitWindow *ToolkitDesktopWindowCreate(const char *title, ToolkitWindowClosing closing, void *user);
// Takes its views out first (they stay alive); null does nothing.
void ToolkitDesktopWindowDestroy(ToolkitWindow *window);
void ToolkitDesktopWindowShow(ToolkitWindow *window);

// Runs the main loop until ToolkitDesktopQuit. Main thread only.
void ToolkitDesktopRun();
void ToolkitDesktopQuit();
