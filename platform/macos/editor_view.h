// The editor view of an instance: its platform record, the pixel buffer it
// shows, its refresh timer, cursor and pointer, and the toolkit events it
// turns into editor entry-point calls.
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "ui/platform_services.h"

struct MyPlugin;
struct ToolkitView;
struct ToolkitWindow;

struct PlatformEditorWindow {
  ToolkitView *view;
  uint8_t attached;        // the view is in a parent window
  int32_t width, height;   // pixels: PageMain's size
  uint32_t *frameBuffer;   // width × height colour words, rows top to bottom
  wchar_t *chosenTitle;    // the native menu item chosen last, null when none
  uint64_t chosenTag;
  void *chosenSubmenuData;
  uint8_t timerRunning;    // the refresh timer runs while the editor is visible
  uint8_t pointerCaptured; // hidden and detached from mouse movement
};

// The standalone's one instance: only its window follows the editor's size.
extern MyPlugin *PlatformStandaloneInstance;

// PlatformGraphicsInitialiseInstance and PlatformGraphicsDestroyInstance are
// declared with the platform services, for editor initialisation.
// After a dialog's callback ran: ends the hover and redraws the view, so what
// the callback changed is shown (the dialogs' after-dialog hook).
void PlatformEditorAfterDialog(MyPlugin *instance);
// Shows the view and starts its timer, or hides it and stops the timer.
void PlatformGraphicsSetInstanceVisible(MyPlugin *instance, bool visible);
// Puts the view into the parent window, or takes it out (null).
void SetPluginWindowParent(MyPlugin *instance, ToolkitWindow *parent);
void ClosePluginWindow(MyPlugin *instance);
ToolkitView *PlatformGetEditorHandle(MyPlugin *instance);
void WarpCursor(MyPlugin *instance);
