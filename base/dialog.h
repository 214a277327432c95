// The dialog entry points that foundation and engine code call; the platform
// layer defines them.
#pragma once
#include <wchar.h>

struct MyPlugin;

// Shows an error message on the instance's editor, or modally when null.
void DialogShowError(MyPlugin *instance, const wchar_t *message);
