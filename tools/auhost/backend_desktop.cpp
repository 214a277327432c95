// The desktop backend of the host program: a GTK window on the display
// (when there is one) that views go in, and the GTK main loop between blocks.
#include "platform/toolkit/desktop/desktop.h"
#include "tools/auhost/backend.h"

// Fontconfig keeps the font patterns Pango asked for until the process ends.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

void AuHostBackendStart(ToolkitWindow **window, const char **note) {
  *window = nullptr;
  if (!ToolkitDesktopInitialise()) {
    *note = "desktop toolkit without a display";
    return;
  }
  *window = ToolkitDesktopWindowCreate("solvane_auhost", nullptr, nullptr);
  if (*window) ToolkitDesktopWindowShow(*window);
  *note = *window ? "desktop toolkit" : "desktop toolkit without a window";
}

void AuHostBackendBetween(void *) {
  if (ToolkitIsMainThread()) ToolkitMainThreadPump();
}

void AuHostBackendStop(ToolkitWindow *window) { ToolkitDesktopWindowDestroy(window); }
