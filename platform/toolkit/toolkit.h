// The stand-in toolkit: the small windowing, dialog and device API that the
// platform layer is written against. One backend is linked: headless (tests)
// or desktop.
#pragma once
#include <wchar.h>

// A message box with one button. Blocks until dismissed (headless: recorded).
void ToolkitAlertShow(const wchar_t *title, const wchar_t *message);
