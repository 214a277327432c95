// The standalone application's delegate: the standalone instance and the
// set-up of the window that shows its editor.
#include "platform/macos/app_delegate.h"

#include <stdint.h>

#include "platform/macos/editor_view.h"
#include "platform/toolkit/toolkit.h"
#include "ui/editor_entry.h"

void StandaloneHostInitialise(MyPlugin *instance) { PlatformStandaloneInstance = instance; }

void AppDelegateWillFinishLaunching(ToolkitWindow *window) {
  MyPlugin *instance = PlatformStandaloneInstance;
  if (!instance || !window) return;
  int32_t width = 0, height = 0;
  EditorWindowSize(instance, &width, &height);
  SetPluginWindowParent(instance, window);
  ToolkitWindowSetContentSize(window, width, height);
  PlatformGraphicsSetInstanceVisible(instance, true);
  ToolkitWindowCentre(window);
}
