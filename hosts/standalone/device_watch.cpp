// The device watch: a thread that asks the main thread, every period, whether
// the audio output still pulls blocks and the MIDI source is still there.
#include "hosts/standalone/device_watch.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <atomic>

#include "base/thread.h"
#include "editor/editor_page.h"
#include "engine/instance.h"
#include "engine/note.h"
#include "hosts/standalone/shell.h"
#include "platform/toolkit/midi.h"
#include "platform/toolkit/toolkit.h"
#include "ui/editor_state.h"

const wchar_t STANDALONE_WARNING_AUDIO_STOPPED[] =
    L"The audio output stopped. \"Refresh devices\" opens it again.";
const wchar_t STANDALONE_WARNING_MIDI_GONE[] =
    L"The MIDI input device went away; its held notes were released.";

namespace {

constexpr int LISTING_MAX = 256;
// Listing the MIDI sources makes a client of each MIDI system, so it is done
// less often than the output is checked.
constexpr double MIDI_CHECK_PERIODS = 2.5;

struct DeviceWatchRecord {
  WorkerThread thread;
  std::atomic<uint8_t> stop;
  double stallSeconds;
  double period;
  // Main thread only: the pull count last seen and since when it stood still.
  uint64_t lastPulls;
  double stillSince;
  double lastMidiCheck;
};

DeviceWatchRecord Watch;

double Seconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The open settings page shows the new warning at once.
void PageRefresh() {
  MyPlugin *instance = StandaloneShell.instance;
  EditorState *editor = instance ? instance->editor : nullptr;
  if (!editor || editor->page != EDITOR_PAGE_AUDIO_MIDI) return;
  EditorSetPage(editor, EDITOR_PAGE_NONE);
  EditorSetPage(editor, EDITOR_PAGE_AUDIO_MIDI);
}

bool MidiSourcePresent(const char *name) {
  static ToolkitMidiSource sources[LISTING_MAX];
  int count = ToolkitMidiListSources(sources, LISTING_MAX);
  if (count > LISTING_MAX) count = LISTING_MAX;
  for (int i = 0; i < count; i++)
    if (strcmp(sources[i].name, name) == 0) return true;
  return false;
}

void DeviceWatchCheck(void *) {
  StandaloneShellRecord *shell = &StandaloneShell;
  double now = Seconds();
  uint64_t pulls = StandaloneAudioPullCount();
  if (!shell->started || pulls != Watch.lastPulls) {
    Watch.lastPulls = pulls;
    Watch.stillSince = now;
  } else if (now - Watch.stillSince >= Watch.stallSeconds) {
    // Its server may be gone: the stream is dropped, unclosed, by the next opening.
    shell->started = 0;
    shell->streamLost = 1;
    StandaloneWarningAdd(STANDALONE_WARNING_AUDIO_STOPPED);
    PageRefresh();
  }
  if (shell->midiInput && shell->midiName && now - Watch.lastMidiCheck >= Watch.stallSeconds * MIDI_CHECK_PERIODS) {
    Watch.lastMidiCheck = now;
    if (!MidiSourcePresent(shell->midiName)) {
      ToolkitMidiInputClose(shell->midiInput);
      shell->midiInput = nullptr;
      MyPlugin *instance = shell->instance;
      pthread_mutex_lock(&instance->noteListMutex);
      NotesReleaseAll(instance);
      pthread_mutex_unlock(&instance->noteListMutex);
      StandaloneWarningAdd(STANDALONE_WARNING_MIDI_GONE);
      PageRefresh();
    }
  }
}

bool DeviceWatchStopping(void *) { return Watch.stop.load(std::memory_order_acquire) != 0; }

void DeviceWatchRun(void *) {
  while (!DeviceWatchStopping(nullptr)) {
    ToolkitRunOnMainThreadAndWait(DeviceWatchCheck, nullptr, DeviceWatchStopping, nullptr);
    struct timespec pause = {static_cast<time_t>(Watch.period),
                             static_cast<long>((Watch.period - static_cast<double>(static_cast<time_t>(Watch.period))) * 1e9)};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

bool StandaloneDeviceWatchStart(double stallSeconds) {
  Watch.stop.store(0, std::memory_order_release);
  Watch.stallSeconds = stallSeconds;
  Watch.period = stallSeconds / 4;
  Watch.lastPulls = StandaloneAudioPullCount();
  Watch.stillSince = Seconds();
  Watch.lastMidiCheck = Watch.stillSince;
  return WorkerThreadStart(&Watch.thread, DeviceWatchRun, nullptr) == 0;
}

void StandaloneDeviceWatchStop() {
  Watch.stop.store(1, std::memory_order_release);
  if (!WorkerThreadIsStarted(&Watch.thread)) return;
  WorkerThreadJoin(&Watch.thread);
  WorkerThreadFreeJob(&Watch.thread);
  Watch.thread = WorkerThread{};
}
