// The view factory: its class entries, one editor view per instance, the
// view's removal tearing the editor down, and views opened and closed while
// the instance renders on its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/instance.h"
#include "engine/parameter_ids.h"
#include "engine/parameter_table.h"
#include "hosts/audiounit/instrument.h"
#include "platform/macos/editor_view.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/audiounit/plugin_fixture.h"
#include "ui/editor_state.h"

namespace {

class ViewTest : public PluginTest {
 protected:
  // A view through the class, as a host asks for it; false when refused.
  bool ViewOpen(AudioUnit unit, AUCocoaView *view) {
    void *object = module->viewClass->create();
    EXPECT_NE(object, nullptr);
    bool made = module->viewClass->uiViewForAudioUnit(object, unit, AUCocoaSize{800, 600}, view);
    module->viewClass->release(object);
    return made;
  }
  void ViewRemove(const AUCocoaView &view) {
    ToolkitViewSetParent(view.view, nullptr);
    view.removedFromWindow(view.user);
  }
};

TEST_F(ViewTest, ClassDescribesItself) {
  void *object = module->viewClass->create();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(module->viewClass->interfaceVersion(object), 0u);
  CFStringRef description = module->viewClass->description(object);
  EXPECT_STREQ(CFStringGetCStringPtr(description), "Solvane GUI");
  CFRelease(description);
  module->viewClass->release(object);
}

TEST_F(ViewTest, OpenCloseAndReopenRebuildTheEditor) {
  AudioUnit unit = Open();
  MyPlugin *plugin = Plugin(unit);
  ASSERT_EQ(Midi(unit, 0x90, 60, 100), noErr);
  uint64_t firstCount = 0;
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(round);
    AUCocoaView view = {};
    ASSERT_TRUE(ViewOpen(unit, &view));
    ASSERT_NE(view.view, nullptr);
    ToolkitWindow *window = reinterpret_cast<ToolkitWindow *>(&firstCount);
    ToolkitViewSetParent(view.view, window);
    EXPECT_EQ(plugin->editor->editorOpen, 1);
    EXPECT_EQ(plugin->feedback.editorVisible.load(), 1);
    ASSERT_NE(plugin->platformWindow, nullptr);
    const ToolkitHeadlessViewState *state = ToolkitHeadlessViewStateOf(view.view);
    EXPECT_FALSE(state->hidden);
    EXPECT_GT(state->timerSeconds, 0.0);
    if (round == 0) firstCount = plugin->editor->main.count;
    EXPECT_EQ(plugin->editor->main.count, firstCount);
    EXPECT_GT(firstCount, 0u);
    // The editor draws, and its timer applies what the host set.
    ToolkitHeadlessViewDraw(view.view, true);
    EXPECT_EQ(state->presented.size(), static_cast<size_t>(state->width) * state->height);
    ASSERT_EQ(AudioUnitSetParameter(unit, PARAM_MASTER_VOLUME, kAudioUnitScope_Global, 0, 0.2f + round * 0.1f, 0),
              noErr);
    ToolkitHeadlessViewTimer(view.view);
    EXPECT_EQ(plugin->hostParametersPending, 0);
    EXPECT_EQ(plugin->parameters[PARAM_MASTER_VOLUME], 0.2f + round * 0.1f);
    EXPECT_EQ(Render(unit, 256).status, noErr);
    ViewRemove(view);
    EXPECT_EQ(plugin->editor->editorOpen, 0);
    EXPECT_EQ(plugin->feedback.editorVisible.load(), 0);
    EXPECT_EQ(plugin->platformWindow, nullptr);
    EXPECT_EQ(plugin->editor->main.count, 0u);
  }
  EXPECT_EQ(plugin->noteCount, 1u) << "the instance plays on";
}

TEST_F(ViewTest, SecondViewIsRefusedWhileTheFirstIsShown) {
  AudioUnit unit = Open();
  MyPlugin *plugin = Plugin(unit);
  uint64_t views = ToolkitHeadlessViewCount();
  AUCocoaView first = {};
  ASSERT_TRUE(ViewOpen(unit, &first));
  PlatformEditorWindow *record = plugin->platformWindow;
  uint64_t elements = plugin->editor->main.count;
  AUCocoaView second = {};
  EXPECT_FALSE(ViewOpen(unit, &second));
  EXPECT_EQ(second.view, nullptr);
  EXPECT_EQ(ToolkitHeadlessViewCount(), views + 1);
  // The first keeps its record, elements and timer, and still paints.
  EXPECT_EQ(plugin->platformWindow, record);
  EXPECT_EQ(plugin->editor->main.count, elements);
  EXPECT_GT(ToolkitHeadlessViewStateOf(first.view)->timerSeconds, 0.0);
  uint64_t presents = ToolkitHeadlessViewStateOf(first.view)->presentCount;
  ToolkitHeadlessViewDraw(first.view, true);
  EXPECT_EQ(ToolkitHeadlessViewStateOf(first.view)->presentCount, presents + 1);
  ViewRemove(first);
  EXPECT_EQ(plugin->platformWindow, nullptr);
  EXPECT_EQ(ToolkitHeadlessViewCount(), views);
  // Once it is gone a view can be had again.
  AUCocoaView again = {};
  ASSERT_TRUE(ViewOpen(unit, &again));
  ViewRemove(again);

  // Views of two instances are independent.
  AudioUnit other = Open();
  AUCocoaView mine = {}, theirs = {};
  ASSERT_TRUE(ViewOpen(unit, &mine));
  ASSERT_TRUE(ViewOpen(other, &theirs));
  ViewRemove(mine);
  EXPECT_NE(Plugin(other)->platformWindow, nullptr);
  ToolkitHeadlessViewTimer(theirs.view);
  ToolkitHeadlessViewDraw(theirs.view, true);
  ViewRemove(theirs);
  EXPECT_EQ(ToolkitHeadlessViewCount(), views);
}

// Disposing of a unit whose view is still shown takes the view, its editor
// and its timer with it: nothing is left to draw into the freed instance.
TEST_F(ViewTest, DisposingWithTheViewShownClosesTheView) {
  uint64_t views = ToolkitHeadlessViewCount();
  AudioUnit unit = Open();
  AUCocoaView view = {};
  ASSERT_TRUE(ViewOpen(unit, &view));
  ToolkitHeadlessViewTimer(view.view);
  EXPECT_EQ(ToolkitHeadlessViewCount(), views + 1);
  Close(unit);
  EXPECT_EQ(ToolkitHeadlessViewCount(), views);
  // Another unit opens its own view afterwards as usual.
  AudioUnit next = Open();
  AUCocoaView again = {};
  ASSERT_TRUE(ViewOpen(next, &again));
  ToolkitHeadlessViewDraw(again.view, true);
  ViewRemove(again);
  EXPECT_EQ(ToolkitHeadlessViewCount(), views);
}

struct HostEvent {
  uint32_t type;
  AudioUnitParameterID parameter;
};

void HostEventRecord(void *user, const AudioUnitEvent *event) {
  static_cast<std::vector<HostEvent> *>(user)->push_back({event->mEventType, event->mArgument.mParameter.mParameterID});
}

// A dial dragged in the plug-in's editor tells the host: a begin gesture,
// value changes of that parameter (the host's view of it follows), an end gesture.
TEST_F(ViewTest, DraggingADialSendsTheHostGesturesAndValues) {
  // Folders already chosen, so the view opens on the main page.
  WriteFile("Library/Preferences/kovel.audio.ini",
            "[Solvane]\nUserPatches=" + Path("Patches") + "\nUserUnitPresets=" + Path("Unit Presets") + "\n");
  AudioUnit unit = Open();
  MyPlugin *plugin = Plugin(unit);
  std::vector<HostEvent> events;
  unit->eventUser = &events;
  unit->eventNotify = HostEventRecord;
  AUCocoaView view = {};
  ASSERT_TRUE(ViewOpen(unit, &view));
  const ToolkitHeadlessViewState *state = ToolkitHeadlessViewStateOf(view.view);
  ToolkitHeadlessViewDraw(view.view, true);
  float before = plugin->parameters[PARAM_MASTER_VOLUME];
  // The master volume dial on the page, pressed at its centre (the view's
  // y runs upwards) and dragged upwards; one view pixel per design unit at 100 %.
  bool dragged = false;
  for (uint64_t i = 0; i < plugin->editor->main.count && !dragged; i++) {
    const UIElement &dial = plugin->editor->main.items[i];
    if (dial.param != PARAM_MASTER_VOLUME) continue;
    int x = dial.x + dial.w / 2, y = state->height - 1 - (dial.y + dial.h / 2);
    events.clear();
    ToolkitHeadlessViewButton(view.view, x, y, TOOLKIT_MOUSE_LEFT, true, 1, false, false);
    if (events.empty()) continue;
    for (int step = 0; step < 5; step++) ToolkitHeadlessViewMove(view.view, x, y, 0, -4, false, false);
    ToolkitHeadlessViewButton(view.view, x, y, TOOLKIT_MOUSE_LEFT, false, 1, false, false);
    dragged = true;
  }
  ASSERT_TRUE(dragged) << "no master volume dial answered a press on page " << plugin->editor->page;
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().type, uint32_t(kAudioUnitEvent_BeginParameterChangeGesture));
  EXPECT_EQ(events.back().type, uint32_t(kAudioUnitEvent_EndParameterChangeGesture));
  for (const HostEvent &event : events) EXPECT_EQ(event.parameter, AudioUnitParameterID(PARAM_MASTER_VOLUME));
  size_t changes = 0;
  for (const HostEvent &event : events) changes += event.type == kAudioUnitEvent_ParameterValueChange;
  EXPECT_GE(changes, 1u);
  float after = plugin->parameters[PARAM_MASTER_VOLUME];
  EXPECT_NE(after, before);
  AudioUnitParameterValue hostValue = -1;
  ASSERT_EQ(AudioUnitGetParameter(unit, PARAM_MASTER_VOLUME, kAudioUnitScope_Global, 0, &hostValue), noErr);
  EXPECT_EQ(hostValue, after);
  ViewRemove(view);
  unit->eventNotify = nullptr;
}

// A unit whose interface answers nothing: the property cannot be read.
AudioComponentMethod LookupNothing(int16_t) { return nullptr; }

TEST_F(ViewTest, UnitThatIsNotOursGetsNoView) {
  AudioComponentPlugInInterface foreign = {nullptr, nullptr, LookupNothing, nullptr};
  AudioComponentInstanceRecord record = {&foreign, {}, nullptr, nullptr};
  AUCocoaView view = {};
  EXPECT_FALSE(ViewOpen(&record, &view));
  EXPECT_EQ(view.view, nullptr);
}

TEST_F(ViewTest, HundredViewsWhileRenderingNeverStopTheRender) {
  AudioUnit unit = Open();
  MyPlugin *plugin = Plugin(unit);
  ASSERT_EQ(Midi(unit, 0x90, 60, 100), noErr);
  std::atomic<bool> done{false};
  std::atomic<uint64_t> renders{0};
  std::atomic<bool> failed{false};
  uint64_t views = ToolkitHeadlessViewCount();
  std::thread render([&] {
    while (!done.load()) {
      RenderedBlock block = Render(unit, 128);
      if (block.status != noErr) failed = true;
      renders++;
    }
  });
  for (int round = 0; round < 100; round++) {
    AUCocoaView view = {};
    ASSERT_TRUE(ViewOpen(unit, &view)) << round;
    ToolkitHeadlessViewTimer(view.view);
    ToolkitHeadlessViewDraw(view.view, true);
    uint64_t before = renders.load();
    ViewRemove(view);
    // The render keeps going while views come and go.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (renders.load() < before + 2 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    ASSERT_GE(renders.load(), before + 2) << round;
  }
  done = true;
  render.join();
  EXPECT_FALSE(failed.load());
  EXPECT_EQ(ToolkitHeadlessViewCount(), views) << "every view was destroyed";
  EXPECT_EQ(plugin->platformWindow, nullptr);
  EXPECT_EQ(plugin->editor->editorOpen, 0);
}

}  // namespace
