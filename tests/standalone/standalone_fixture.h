// Fixture of the standalone's tests: the whole start-up in a temporary HOME on
// the headless backend's fake audio devices and MIDI sources, torn down after.
#pragma once
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/preferences.h"
#include "editor/editor_page.h"
#include "editor/editor_lifecycle.h"
#include "editor/standalone.h"
#include "engine/instance.h"
#include "hosts/standalone/device_watch.h"
#include "hosts/standalone/shell.h"
#include "platform/instance_lifecycle.h"
#include "platform/macos/editor_view.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/support/temp_home.h"
#include "ui/editor_state.h"
#include "ui/element.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"
#include "ui/user_folders.h"

// Runs the standalone's start-up for one instance at a time and undoes it again, so several starts
// can follow each other within a test. A test sets the fake devices and preferences first, since
// Start reads them, then inspects StandaloneShell or uses the helpers. Stop frees that run and
// resets the process-wide records; TearDown calls it for a test that did not. Helpers that read
// instance or editor need a successful Start before them.
class StandaloneTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    ToolkitHeadlessReset();
    ToolkitHeadlessSetMainThread();
  }
  // Stops first, while the fake devices still exist; the temporary HOME goes last.
  void TearDown() override {
    Stop();
    ToolkitHeadlessAudioSetDevices({});
    ToolkitHeadlessMidiSetSources({});
    ToolkitHeadlessReset();
    TempHome::TearDown();
  }

  static ToolkitHeadlessAudioDevice Device(const char *name, bool isDefault = false, int channels = 2) {
    ToolkitHeadlessAudioDevice device = {};
    device.name = name;
    device.outputChannels = channels;
    device.sampleRate = 48000;
    device.isDefault = isDefault;
    return device;
  }
  // snprintf cuts a name too long for the field and still terminates it.
  static ToolkitMidiSource Source(const char *name, ToolkitMidiSystem system = TOOLKIT_MIDI_ALSA) {
    ToolkitMidiSource source = {};
    source.system = system;
    snprintf(source.name, sizeof(source.name), "%s", name);
    return source;
  }

  // A failed assertion leaves only this function, not the test. The instance comes from calloc, so
  // Stop pairs it with free and no constructor runs.
  void Start() {
    instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
    ASSERT_TRUE(StandaloneHostStart(instance));
    editor = instance->editor;
    // Minus one marks none here, as 0 is a valid index.
    editor->hoveredIndex = -1;
    editor->assignSlot = -1;
  }
  // Everything the start-up made, freed, so the next start begins afresh.
  void Stop() {
    if (!instance) return;
    // Open devices close before the instance is freed, because the MIDI input puts notes into it.
    StandaloneDeviceWatchStop();
    StandaloneHostCloseDevices();
    EditorDestroy(instance->editor, instance);
    StandaloneAudioDeviceListFree();
    StandaloneMidiSourceListFree();
    StandaloneWarningsClear();
    StandaloneCurrentOutputSet(nullptr, 0);
    StandaloneCurrentMidiSet(nullptr, nullptr);
    // Must come before the record is overwritten below, which would lose the pointer.
    free(StandaloneShell.scratch);
    pthread_mutex_destroy(&instance->noteListMutex);
    InstanceDestroy(instance);
    free(instance);
    instance = nullptr;
    editor = nullptr;
    StandaloneShell = StandaloneShellRecord{};
    EditorStandalone = EditorStandaloneRecord{};
    PlatformStandaloneInstance = nullptr;
    UISettings.UIScale = UI_SETTINGS_DEFAULTS.UIScale;
  }

  // Keeps order and duplicates: opening twice without a source lists that warning twice.
  std::vector<std::wstring> Warnings() const {
    std::vector<std::wstring> texts;
    for (uint64_t i = 0; i < StandaloneShell.warnings.count; i++) texts.push_back(StandaloneShell.warnings.items[i]);
    return texts;
  }
  // The marker tells a missing key from an empty value.
  std::wstring Preference(const wchar_t *key) const {
    wchar_t *value = PreferencesRead(key, 0);
    std::wstring text = value ? value : L"(absent)";
    free(value);
    return text;
  }
  bool Stream(ToolkitHeadlessAudioStreamState *state) const {
    // The newest stream is the last. The count is tested first because 0 - 1 would wrap.
    uint64_t count = ToolkitHeadlessAudioStreamCount();
    return count > 0 && ToolkitHeadlessAudioStreamStateOf(count - 1, state);
  }

  // A click at the middle of a panel element, through the view (y counts up).
  void ClickPanel(uint64_t index) {
    const UIElement *element = &editor->panel.items[index];
    int scale = UISettingsScale();
    // Design units times a percentage: x 10, w 40 at scale 150 gives (10 + 20) * 150 / 100 = 45.
    int x = (element->x + element->w / 2) * scale / 100;
    // Flipped from the panel's downward y: design height 400, y 20, h 20 at 150 gives 600 - 1 - 45
    // = 554.
    int y = SkinImages[SKIN_PAGE_MAIN].designHeight * scale / 100 - 1 - (element->y + element->h / 2) * scale / 100;
    ToolkitView *view = PlatformGetEditorHandle(instance);
    ToolkitHeadlessViewButton(view, x, y, TOOLKIT_MOUSE_LEFT, true, 1, false, false);
    ToolkitHeadlessViewButton(view, x, y, TOOLKIT_MOUSE_LEFT, false, 1, false, false);
  }
  // The index of the panel button with this label; -1 when there is none.
  int64_t PanelButtonIndex(const wchar_t *label) const {
    for (uint64_t i = 0; i < editor->panel.count; i++) {
      const UIElement *element = &editor->panel.items[i];
      // The handler tells what data points to, so it is tested before the cast. The first match
      // wins.
      if (element->handler == UIButtonHandler && std::wstring(static_cast<UIButton *>(element->data)->label) == label)
        return static_cast<int64_t>(i);
    }
    return -1;
  }
  // Unchecked: index must be a button's, so rule out the -1 of PanelButtonIndex first.
  const UIButton *PanelButton(uint64_t index) const {
    return static_cast<const UIButton *>(editor->panel.items[index].data);
  }
  // The texts of the page's labels, in order.
  std::vector<std::wstring> LabelTexts() const {
    std::vector<std::wstring> texts;
    for (uint64_t i = 0; i < editor->panel.count; i++) {
      const UIElement *element = &editor->panel.items[i];
      if (element->handler == UILabelHandler) texts.push_back(static_cast<UILabel *>(element->data)->text);
    }
    return texts;
  }

  MyPlugin *instance = nullptr;
  EditorState *editor = nullptr;
};
