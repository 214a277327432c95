// The two ends of an instance's editor: building it when its view is shown
// and tearing it down when the view goes away.
#pragma once
#include <stdint.h>

struct EditorState;
struct MyPlugin;

// Opens the editor: parses the interface file from the resource pack into the
// template and puts copies of its elements in front of the main elements,
// builds the FFT plan, the curve grids, tab mask and panel, and creates the
// platform view with its pixel buffer. False, with nothing changed, while the
// editor is already open: an instance has one view at a time.
bool EditorInitialise(EditorState *editor, MyPlugin *instance);
// Closes the editor: ends a drag in progress, closes the open panel, frees
// every element array, owned list, folder text and the FFT plan, and destroys
// the platform view. The instance's parameters and patch data are untouched;
// a closed editor may be opened again.
void EditorDestroy(EditorState *editor, MyPlugin *instance);

// Tests give the editor an interface text of their own instead of the pack's
// item (null restores the pack's). The text must outlive every open editor.
void EditorInterfaceSetForTesting(const char *text, uint64_t size);
