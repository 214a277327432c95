// The plug-in's two exported entries, the component factory and the view
// factory class, and the opening and closing of an instance's editor.
#pragma once

#include "platform/audiounit/audio_unit_types.h"
#include "platform/audiounit/cocoa_view.h"

struct MyPlugin;

extern "C" {
// The component's entry: a new plug-in interface for MyInstrument.
__attribute__((visibility("default"))) AudioComponentPlugInInterface *MyInstrumentFactory(
    const AudioComponentDescription *description);
// The view factory class the CocoaUI property names.
__attribute__((visibility("default"))) extern const AUCocoaUIClass solvane_ViewFactory;
}

// Builds the instance's editor and shows its view; false, with nothing
// changed, while a view of the instance is already open.
bool EditorOpen(MyPlugin *plugin);
// Hides the view and tears the editor down.
void EditorClose(MyPlugin *plugin);
