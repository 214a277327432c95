// The component factory over the SDK's template, and the view factory: one
// editor view per instance, torn down when the host takes the view away.
#include "hosts/audiounit/factory.h"

#include <atomic>

#include "editor/editor_lifecycle.h"
#include "engine/instance.h"
#include "hosts/audiounit/instrument.h"
#include "platform/audiounit/audio_unit_calls.h"
#include "platform/audiounit/component_factory.h"
#include "platform/macos/editor_view.h"
#include "ui/editor_state.h"

AudioComponentPlugInInterface *MyInstrumentFactory(const AudioComponentDescription *description) {
  return APFactory<AUMusicLookup, MyInstrument>::Factory(description);
}

bool EditorOpen(MyPlugin *plugin) {
  if (!EditorInitialise(plugin->editor, plugin)) return false;
  plugin->feedback.editorVisible.store(1, std::memory_order_relaxed);
  PlatformGraphicsSetInstanceVisible(plugin, true);
  return true;
}

void EditorClose(MyPlugin *plugin) {
  PlatformGraphicsSetInstanceVisible(plugin, false);
  plugin->feedback.editorVisible.store(0, std::memory_order_relaxed);
  EditorDestroy(plugin->editor, plugin);
}

namespace {

// The class has no state of its own: every object is this one.
uint8_t ViewFactoryObject;

void *ViewFactoryCreate() { return &ViewFactoryObject; }

void ViewFactoryRelease(void *) {}

uint32_t ViewFactoryInterfaceVersion(void *) { return 0; }

CFStringRef ViewFactoryDescription(void *) { return CFStringCreateWithCString("Solvane GUI"); }

void ViewRemovedFromWindow(void *user) { EditorClose(static_cast<MyPlugin *>(user)); }

// A second view while one is shown is refused: the shown one keeps its
// editor, timer and pixels, and only its own removal closes them.
bool ViewFactoryViewForAudioUnit(void *, AudioUnit unit, AUCocoaSize, AUCocoaView *outView) {
  MyPlugin *plugin = nullptr;
  uint32_t size = sizeof(plugin);
  if (AudioUnitGetProperty(unit, AU_PROPERTY_PLUGIN_INSTANCE, kAudioUnitScope_Global, 0, &plugin, &size) != noErr ||
      size != sizeof(plugin) || !plugin)
    return false;
  if (!EditorOpen(plugin)) return false;
  ToolkitView *view = PlatformGetEditorHandle(plugin);
  if (!view) {
    EditorClose(plugin);
    return false;
  }
  *outView = AUCocoaView{view, ViewRemovedFromWindow, plugin};
  return true;
}

}  // namespace

const AUCocoaUIClass solvane_ViewFactory = {ViewFactoryCreate, ViewFactoryRelease, ViewFactoryInterfaceVersion,
                                            ViewFactoryDescription, ViewFactoryViewForAudioUnit};
