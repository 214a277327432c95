// The editor view's cursor and pointer functions that the editor entry points call.
#pragma once
#include <stdint.h>

struct MyPlugin;

// 0 arrow, 1 crosshair, 2 pointing hand; any other kind keeps the cursor.
void PlatformCursorSet(MyPlugin *instance, int32_t kind);
// Puts the pointer back by (dx, dy) pixels after a hidden-pointer drag, where
// the windowing system can move it.
void PlatformMoveMouseRelative(MyPlugin *instance, int32_t dx, int32_t dy);
