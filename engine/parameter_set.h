// The one setter of live parameters from the editor and the patch code, the
// mixing rule both use, and the host notifications the plug-in shell installs.
#pragma once
#include <stdint.h>

struct MyPlugin;

// Set by the plug-in shell: sends the host a begin (end 0) or end (end 1)
// gesture event for a parameter. Null in the standalone, where no host is told.
extern void (*EditorParameterGesture)(MyPlugin *instance, int32_t index, int32_t end);
// Set by the plug-in shell: sets the host's parameter (global scope, element 0)
// and sends a value-change event; called by EditorSetParameter after it
// released the lock. Null in the standalone.
extern void (*EditorHostParameterChanged)(MyPlugin *instance, int32_t index, float value);

// Sets a live parameter and the current patch's value under the global lock,
// then tells the host (plug-in). Indexes outside 0..275 are ignored;
// continuous kinds are clamped to 0..1 (not-a-number counts as 0), discrete
// values are stored unchanged.
void EditorSetParameter(void *unused, MyPlugin *instance, int32_t index, float value);

// Mixes value x into the live value of index (patch and unit mixing): continuous kinds take the mean with the live value, other
// host-writable kinds x or the live value by chance.
void ParameterMix(MyPlugin *instance, int32_t index, float value);
// Writes only when the value changes; read-only kinds are left alone.
