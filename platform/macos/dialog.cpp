// Dialogs of the platform layer over the stand-in toolkit.
#include "base/dialog.h"
#include "platform/toolkit/toolkit.h"

void DialogShowError(MyPlugin *instance, const wchar_t *message) {
  ToolkitAlertShow(L"Solvane", message);
}
