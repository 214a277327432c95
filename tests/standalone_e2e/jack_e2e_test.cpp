// The standalone end to end on a private JACK server: notes through its JACK
// MIDI input heard against the offline render, the buffer menu, devices that go and come back.
#include <gtest/gtest.h>
#include <math.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "editor/editor_page.h"
#include "engine/instance.h"
#include "engine/note.h"
#include "hosts/standalone/device_watch.h"
#include "hosts/standalone/settings_page.h"
#include "hosts/standalone/shell.h"
#include "platform/toolkit/toolkit.h"
#include "base/preferences.h"
#include "base/widestring.h"
#include "tests/standalone_e2e/standalone_session.h"
#include "tests/support/audio_analysis.h"
#include "tools/render/offline_host.h"
#include "ui/editor_state.h"
#include "ui/element.h"
#include "ui/menu.h"
#include "ui/menu_context.h"

namespace {

constexpr double RATE = 48000;
constexpr uint8_t KEY = 69;
constexpr double HOLD_SECONDS = 1.5, TAIL_SECONDS = 1.5;

// The same note from the offline host at the standalone's tempo, after as
// many notes as the standalone played before it (each voice of the engine
// has its own slight detune, and voices are taken in turn): where its sound
// starts, its pitch over a second, and how long it sounds on after the release.
struct Reference {
  uint64_t onset;
  AudioFrequency pitch;
  uint64_t releaseTail;
};

Reference ReferenceRender(int notesBefore) {
  Reference reference = {};
  OfflineHost host = {};
  std::string error;
  EXPECT_TRUE(OfflineHostCreate(&host, static_cast<float>(RATE), 256, 135, &error)) << error;
  uint64_t hold = static_cast<uint64_t>(HOLD_SECONDS * RATE), frames = hold + static_cast<uint64_t>(TAIL_SECONDS * RATE);
  std::vector<float> out(frames * 2);
  for (int i = 0; i <= notesBefore; i++) {
    OfflineEvent events[] = {{host.position, 0x90, KEY, 100}, {host.position + hold, 0x80, KEY, 0}};
    EXPECT_TRUE(OfflineHostRender(&host, events, 2, frames, out.data(), nullptr, &error)) << error;
  }
  OfflineHostDestroy(&host);
  std::vector<float> left = AudioChannel(out.data(), frames, 0);
  reference.onset = AudioOnset(left.data(), left.size(), SESSION_SOUND_THRESHOLD);
  size_t start = reference.onset + static_cast<size_t>(0.1 * RATE);
  reference.pitch = AudioFrequencyEstimate(left.data() + start, static_cast<size_t>(RATE), RATE);
  uint64_t last = frames;
  while (last > hold && !(fabsf(out[2 * (last - 1)]) > SESSION_SOUND_THRESHOLD ||
                          fabsf(out[2 * (last - 1) + 1]) > SESSION_SOUND_THRESHOLD))
    last--;
  reference.releaseTail = last - hold;
  return reference;
}

// The frames of one pull of the standalone's output, and the server's period.
uint64_t PeriodFrames(const StandaloneSession *session) {
  uint64_t pull = StandaloneShell.scratchFrames;
  return pull > session->recorder->period ? pull : session->recorder->period;
}

class StandaloneJackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!StandaloneSessionPossible(&why)) GTEST_SKIP() << why;
    // The shell starts once in a process and is never torn down.
    static bool started = false;
    if (started) GTEST_SKIP() << "one standalone per process: run each test alone (as ctest does)";
    started = true;
    // A test that hangs in a sound library ends here, with its server, not at ctest's timeout.
    alarm(180);
    ASSERT_TRUE(StandaloneSessionStart(&session, 60, &why)) << why;
    instance = session.instance;
  }
  void TearDown() override {
    if (instance) StandaloneSessionStop(&session);
  }

  // Plays the note and checks it against the offline render; the latency in frames.
  // notesBefore: notes the standalone played before this call.
  uint64_t PlayAndCompare(int notesBefore) {
    SessionNote note = {};
    EXPECT_TRUE(StandaloneSessionPlayNoteWhole(&session, KEY, HOLD_SECONDS, TAIL_SECONDS, 6, &note));
    EXPECT_EQ(note.xruns, 0u) << "every attempt lost periods to a busy machine";
    Reference reference = ReferenceRender(notesBefore + note.attempt);
    EXPECT_TRUE(reference.pitch.found);
    EXPECT_NEAR(reference.pitch.frequency, 440.0, 1.0);
    if (note.onset == UINT64_MAX) {
      ADD_FAILURE() << "the note was never heard";
      return UINT64_MAX;
    }
    uint64_t period = PeriodFrames(&session);
    // Sound starts no earlier than the event's own period and at most two
    // periods after it (beyond the patch's own attack).
    EXPECT_GE(note.onset, note.on + reference.onset);
    uint64_t latency = note.onset - note.on - reference.onset;
    EXPECT_LE(latency, 2 * period) << "period " << period;
    const float *left = session.recorder->left.data();
    AudioFrequency pitch = AudioFrequencyEstimate(left + note.onset + static_cast<size_t>(0.1 * RATE),
                                                  static_cast<size_t>(RATE), RATE);
    EXPECT_TRUE(pitch.found);
    EXPECT_NEAR(pitch.frequency, reference.pitch.frequency, 0.02);
    EXPECT_LT(pitch.phaseError, 0.1);
    // Sounding until the release, silent within the render's release tail
    // and two periods after it.
    EXPECT_GT(AudioRms(left, session.recorder->recorded, note.off - 4800, 4800), 0.01);
    EXPECT_GT(note.lastSound, note.off);
    EXPECT_LE(note.lastSound, note.off + reference.releaseTail + 2 * period);
    EXPECT_LT(note.lastSound + 4800, note.end) << "the note never ended";
    return latency;
  }

  StandaloneSession session = {};
  MyPlugin *instance = nullptr;
};

// The button of the open page whose label is text, or null.
UIElement *PageButton(EditorState *editor, const wchar_t *text) {
  for (uint64_t i = 0; i < editor->panel.count; i++) {
    UIElement *element = &editor->panel.items[i];
    if (element->handler != UIButtonHandler || !element->data) continue;
    const UIButton *button = static_cast<const UIButton *>(element->data);
    if (button->label && WideStringCompare(button->label, text) == 0) return element;
  }
  return nullptr;
}

// The page's menu answered with the item of that index, as a pick from the
// menu the button opens does.
void PageMenuPick(MyPlugin *instance, UIElement *anchor, void (*menu)(MenuContext *), int32_t index) {
  MenuContext context = {};
  MenuContextBind(instance, &context);
  context.anchor = anchor;
  context.chosen = index;
  context.user = nullptr;
  menu(&context);
}

// Presses the open page's button of that label, as a click on it does.
void PagePress(MyPlugin *instance, const wchar_t *label) {
  UIElement *element = PageButton(instance->editor, label);
  ASSERT_NE(element, nullptr) << "no button on the page";
  MenuContext context = {};
  MenuContextBind(instance, &context);
  context.anchor = element;
  static_cast<UIButton *>(element->data)->callback(&context);
}

bool WarningShown(const wchar_t *text) {
  for (uint64_t i = 0; i < StandaloneShell.warnings.count; i++)
    if (WideStringCompare(StandaloneShell.warnings.items[i], text) == 0) return true;
  return false;
}

// Pumps the main thread until the condition holds; false after ten seconds.
template <typename Condition>
bool PumpUntil(Condition condition) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    ToolkitMainThreadPump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

TEST_F(StandaloneJackTest, ANoteSoundsAtTheRenderedPitchSoonAfterItsEventAndEndsAfterItsRelease) {
  EXPECT_EQ(StandaloneShell.bufferSizeIndex, STANDALONE_BUFFER_SIZE_DEFAULT);
  uint64_t latency = PlayAndCompare(0);
  RecordProperty("latency_frames", std::to_string(latency));
}

TEST_F(StandaloneJackTest, ABufferSizePickedOnTheSettingsPageSoundsTheSame) {
  EditorState *editor = instance->editor;
  EditorSetPage(editor, EDITOR_PAGE_AUDIO_MIDI);
  UIElement *button = PageButton(editor, L"1024 samples");
  ASSERT_NE(button, nullptr) << "the page shows the buffer size";
  PageMenuPick(instance, button, AudioMidiSettingsBufferMenu, 0);
  EXPECT_NE(PageButton(editor, L"256 samples"), nullptr) << "the page shows the new size";
  wchar_t *stored = PreferencesRead(L"StandaloneHostBufferSize", 0);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(WideStringCompare(stored, L"256 samples"), 0);
  free(stored);
  ASSERT_TRUE(StandaloneShell.started);
  ASSERT_TRUE(StandaloneSessionConnect(&session));
  uint64_t latency = PlayAndCompare(0);
  EXPECT_EQ(StandaloneShell.scratchFrames, 1024u) << "the scratch keeps its largest size";
  EXPECT_LE(latency, 2 * session.recorder->period);
}

TEST_F(StandaloneJackTest, TheMidiSourceGoingAwayReleasesItsHeldNotes) {
  ASSERT_TRUE(StandaloneDeviceWatchStart(0.4));
  JackRecorder *recorder = session.recorder;
  ASSERT_NE(JackRecorderSend(recorder, 0x90, KEY, 100), UINT64_MAX);
  ASSERT_TRUE(JackRecorderWaitFrames(recorder, static_cast<uint64_t>(0.5 * RATE)));
  uint64_t held = recorder->recorded.load();
  EXPECT_GT(AudioRms(recorder->left.data(), held, held - 4800, 4800), 0.01) << "the note sounds";
  JackRecorderMidiUnregister(recorder);
  EXPECT_TRUE(PumpUntil([] { return WarningShown(STANDALONE_WARNING_MIDI_GONE); }));
  EXPECT_EQ(StandaloneShell.midiInput, nullptr);
  pthread_mutex_lock(&instance->noteListMutex);
  for (uint64_t i = 0; i < instance->noteCount; i++) EXPECT_TRUE(instance->notes[i]->released);
  pthread_mutex_unlock(&instance->noteListMutex);
  uint64_t released = recorder->recorded.load();
  ASSERT_TRUE(JackRecorderWaitFrames(recorder, static_cast<uint64_t>(TAIL_SECONDS * RATE)));
  uint64_t end = recorder->recorded.load();
  EXPECT_LT(SessionSoundLast(recorder, released, end) + 4800, end) << "the held note ended";
  StandaloneDeviceWatchStop();
}

// The server stops while a note plays: a warning, no crash, and nothing to
// open; once it is back, "Refresh devices" plays on it again.
TEST_F(StandaloneJackTest, TheServerStoppingWhilePlayingLeavesAWarningAndTheRefreshPlaysOnItWhenItIsBack) {
  ASSERT_TRUE(StandaloneDeviceWatchStart(0.4));
  ASSERT_NE(JackRecorderSend(session.recorder, 0x90, KEY, 100), UINT64_MAX);
  ASSERT_TRUE(JackRecorderWaitFrames(session.recorder, static_cast<uint64_t>(0.3 * RATE)));
  std::string name = session.jack.name;
  TestServerStop(&session.jack);
  EXPECT_TRUE(PumpUntil([] { return WarningShown(STANDALONE_WARNING_AUDIO_STOPPED); }));
  EXPECT_FALSE(StandaloneShell.started);
  StandaloneDeviceWatchStop();
  EXPECT_TRUE(session.recorder->serverGone.load());

  EditorState *editor = instance->editor;
  EditorSetPage(editor, EDITOR_PAGE_AUDIO_MIDI);
  // Another test's server may take the freed name at once, and the refresh
  // rightly plays on it; only while the name is free does it find nothing.
  bool nameFree = !JackServerAnswers(name.c_str());
  PagePress(instance, L"Refresh devices");
  if (nameFree && !JackServerAnswers(name.c_str())) {
    EXPECT_FALSE(StandaloneShell.started);
    EXPECT_TRUE(WarningShown(STANDALONE_WARNING_NO_AUDIO));
    EXPECT_TRUE(WarningShown(STANDALONE_WARNING_NO_MIDI));
  }

  // A server comes back, with the keyboard's client.
  JackRecorderClose(session.recorder);
  session.recorder = nullptr;
  ASSERT_TRUE(JackStartPooled(&session.jack));
  session.recorder = JackRecorderOpen("solvane-recorder", 30);
  ASSERT_NE(session.recorder, nullptr);
  PagePress(instance, L"Refresh devices");
  EXPECT_NE(StandaloneShell.midiInput, nullptr);
  EXPECT_FALSE(WarningShown(STANDALONE_WARNING_AUDIO_STOPPED));
  EXPECT_FALSE(WarningShown(STANDALONE_WARNING_NO_AUDIO));
  EXPECT_TRUE(StandaloneShell.started);
  // A note from the keyboard is heard again.
  ASSERT_TRUE(StandaloneSessionConnect(&session));
  uint64_t on = JackRecorderSend(session.recorder, 0x90, KEY, 100);
  ASSERT_NE(on, UINT64_MAX);
  uint64_t window = static_cast<uint64_t>(0.3 * RATE);
  ASSERT_TRUE(JackRecorderWaitFrames(session.recorder, window));
  EXPECT_LT(SessionSoundFirst(session.recorder, on, on + window), on + window) << "the note is heard";
  JackRecorderSend(session.recorder, 0x80, KEY, 0);
}
