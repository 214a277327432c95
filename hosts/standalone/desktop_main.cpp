// The desktop standalone's entry point: one instance whose editor fills a
// window, playing through the chosen audio output and taking the chosen MIDI input.
#include <stdio.h>
#include <stdlib.h>

#include "engine/instance.h"
#include "hosts/standalone/device_watch.h"
#include "hosts/standalone/shell.h"
#include "platform/macos/app_delegate.h"
#include "platform/macos/respack.h"
#include "platform/toolkit/desktop/desktop.h"

namespace {

MyPlugin standaloneInstance;

}  // namespace

int main() {
  if (!ToolkitDesktopInitialise()) {
    const char *display = getenv("DISPLAY");
    fprintf(stderr, "Solvane needs a display: %s.\n",
            display && *display ? "the display in DISPLAY cannot be opened" : "DISPLAY is not set");
    return 1;
  }
  if (!StandaloneHostStart(&standaloneInstance)) {
    fprintf(stderr, "%s\n", RESPACK_MESSAGE_DAMAGED);
    return 1;
  }
  // A stopped sound server or a MIDI source that went away shows on the settings page.
  StandaloneDeviceWatchStart(2.0);
  int result = StandaloneHostMessageLoop(&standaloneInstance);
  StandaloneDeviceWatchStop();
  // The window closed: the devices stop before the process ends, so no
  // callback runs into the program's exit.
  StandaloneHostCloseDevices();
  return result;
}
