// The standalone application's event loop on the desktop backend: its one
// window, titled with the product's name, running until the user closes it.
#include "base/version.h"
#include "platform/macos/app_delegate.h"
#include "platform/toolkit/desktop/desktop.h"

namespace {

void WindowClosing(void *) { ToolkitDesktopQuit(); }

}  // namespace

int StandaloneHostMessageLoop(MyPlugin *) {
  ToolkitWindow *window = ToolkitDesktopWindowCreate(SOLVANE_PRODUCT_NAME, WindowClosing, nullptr);
  if (!window) return 1;
  AppDelegateWillFinishLaunching(window);
  ToolkitDesktopWindowShow(window);
  ToolkitDesktopRun();
  return 0;
}
