// The headless backend of the host program: any non-null window handle,
// the main loop pumped and every view's timer ticked between blocks.
#include "platform/toolkit/headless/headless.h"
#include "tools/auhost/backend.h"

void AuHostBackendStart(ToolkitWindow **window, const char **note) {
  static int headlessWindow;
  ToolkitHeadlessSetMainThread();
  *window = reinterpret_cast<ToolkitWindow *>(&headlessWindow);
  *note = "headless toolkit";
}

void AuHostBackendBetween(void *) {
  if (!ToolkitIsMainThread()) return;
  ToolkitMainThreadPump();
  for (uint64_t i = 0; i < ToolkitHeadlessViewCount(); i++) ToolkitHeadlessViewTimer(ToolkitHeadlessViewAt(i));
}

void AuHostBackendStop(ToolkitWindow *) {}
