// The dialog entry points that foundation and engine code call; the platform
// layer defines them.
#pragma once

struct MyPlugin;

// Shows an error message (UTF-8) as a sheet on the instance's open editor,
// returning at once; modally, returning after OK, when instance is null or
// its editor is closed.
void DialogShowError(MyPlugin *instance, const char *message);
