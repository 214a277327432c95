// One standalone on a private JACK server: start-up with its devices chosen
// through the preferences, the wiring to the recorder, and notes played.
#include "tests/standalone_e2e/standalone_session.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/preferences.h"
#include "base/widestring.h"
#include "engine/instance.h"
#include "hosts/standalone/settings_page.h"
#include "hosts/standalone/shell.h"
#include "platform/toolkit/audio.h"
#include "platform/toolkit/desktop/desktop.h"
#include "ui/menu_context.h"

namespace {

// Runs the plugin's standalone inside the test process against a private JACK server, plays notes
// into it over MIDI and measures what the recorder hears. Start has to come first: it brings up
// the server and the recorder, writes their device names into the preferences and only then starts
// the host that is to use them. The play functions work on the recorder it leaves in the session,
// timing everything in recorded frames. Stop takes things down with the server last. The plugin
// instance is one static object, so sessions in a process share it.
MyPlugin sessionInstance;

// When the conversion gives null the key stays unwritten and the caller is not told.
void PreferenceSet(const wchar_t *key, const char *value) {
  wchar_t *wide = WideStringFromBytes(value, -1);
  if (!wide) return;
  PreferencesWrite(key, wide);
  free(wide);
}

// The JACK output device of a fresh listing. A server busy with other test
// processes may turn the audio system's client away: then it is tried again.
bool JackDeviceFind(std::string *name) {
  // Twenty tries with 100 ms pauses give a busy server about two seconds, besides the time the
  // listings take.
  for (int attempt = 0; attempt < 20; attempt++) {
    static ToolkitAudioDevice devices[64];
    int count = ToolkitAudioListDevices(devices, 64);
    for (int i = 0; i < count && i < 64; i++) {
      if (!strstr(devices[i].system, "JACK")) continue;
      *name = devices[i].name;
      // The name is already copied into the caller's string, so shutting the audio system down
      // cannot take it away. Both paths terminate, so each try lists from a new start.
      ToolkitAudioTerminate();
      return true;
    }
    ToolkitAudioTerminate();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// One channel over the threshold is enough, and a sample exactly on it is silence. The frame is
// not checked against the buffers, so callers must keep it below the recorded count.
bool SampleIsSound(const JackRecorder *recorder, uint64_t frame) {
  return fabsf(recorder->left[frame]) > SESSION_SOUND_THRESHOLD || fabsf(recorder->right[frame]) > SESSION_SOUND_THRESHOLD;
}

}  // namespace

bool StandaloneSessionPossible(std::string *why) { return JackUsable(why); }

bool StandaloneSessionStart(StandaloneSession *session, double recordSeconds, std::string *why) {
  session->jack = {-1, ""};
  session->recorder = nullptr;
  session->instance = &sessionInstance;
  if (!StandaloneSessionPossible(why)) return false;
  if (!PrivateHomeMake()) {
    *why = "no private HOME could be made";
    return false;
  }
  bool jackStarted = JackStartPooled(&session->jack);
  if (!jackStarted) {
    *why = "jackd did not start with the dummy driver";
    return false;
  }
  // The shell's main thread is this one; there is no display to open.
  unsetenv("DISPLAY");
  ToolkitDesktopInitialise();
  session->recorder = JackRecorderOpen("solvane-recorder", recordSeconds);
  if (!session->recorder) {
    *why = "the recording client could not join the server";
    return false;
  }
  if (!JackDeviceFind(&session->audioDevice)) {
    *why = "the audio system lists no JACK output device";
    return false;
  }
  // The folder and both preferences must be in place before StandaloneHostStart, and the recorder
  // must be open by now because its port name is the MIDI value.
  StandalonePreferencesFolderMake();
  PreferenceSet(L"StandaloneHostAudioOutputDevice", session->audioDevice.c_str());
  PreferenceSet(L"StandaloneHostMIDIInputDevice", JackRecorderMidiPortName(session->recorder));
  if (!StandaloneHostStart(session->instance)) {
    *why = "the standalone did not start (resource pack)";
    return false;
  }
  // A server busy with other test processes may turn the audio or the MIDI
  // system's client away: the devices are then refreshed, as the settings page does.
  for (int attempt = 0; attempt < 10 && !(StandaloneShell.started && StandaloneShell.midiInput); attempt++) {
    // Up to ten refreshes, two seconds of pauses in all; the loop ends as soon as both the output
    // and the MIDI input are up.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    MenuContext context = {};
    MenuContextBind(session->instance, &context);
    AudioMidiSettingsRefreshDevices(&context);
  }
  if (!StandaloneShell.started) {
    *why = "the standalone's output did not start";
    return false;
  }
  if (!StandaloneShell.midiInput) {
    *why = "the standalone's MIDI input did not open";
    return false;
  }
  if (!StandaloneSessionConnect(session)) {
    *why = "the standalone's outputs could not be connected to the recorder";
    return false;
  }
  return true;
}

// Only the two audio connections and the final wait decide the result. They get 50 tries 20 ms
// apart, about a second.
bool StandaloneSessionConnect(StandaloneSession *session) {
  int connected = 0;
  for (int attempt = 0; attempt < 50 && connected < 2; attempt++) {
    connected = JackRecorderConnectFrom(session->recorder, "Solvane");
    if (connected < 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The MIDI input connects itself to the recorder's port; notes go out once it has.
  jack_port_t *midi = session->recorder->midiOut.load();
  // Waits at most five seconds for the MIDI connection; running out of time does not fail the
  // call, and a null port (already unregistered) skips the wait.
  for (int attempt = 0; attempt < 250 && midi && jack_port_connected(midi) == 0; attempt++)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Eight periods of 256 frames are 2048 frames, about 43 ms at 48 kHz. They are not waited for
  // when the connections failed.
  return connected == 2 && JackRecorderWaitFrames(session->recorder, 8 * session->recorder->period);
}

// The recorder must close while the server still runs, so the server is stopped last.
void StandaloneSessionStop(StandaloneSession *session) {
  StandaloneHostCloseDevices();
  ToolkitAudioTerminate();
  JackRecorderClose(session->recorder);
  session->recorder = nullptr;
  TestServerStop(&session->jack);
}

bool StandaloneSessionPlayNote(StandaloneSession *session, uint8_t key, double holdSeconds, double tailSeconds,
                               SessionNote *note) {
  JackRecorder *recorder = session->recorder;
  double rate = jack_get_sample_rate(recorder->client);
  note->on = JackRecorderSend(recorder, 0x90, key, 100);
  // Seconds become frames, cut to whole ones: 0.5 s at 48 kHz waits for 24000. The count starts
  // once the note-on went out, so the note is held at least that long.
  if (note->on == UINT64_MAX || !JackRecorderWaitFrames(recorder, static_cast<uint64_t>(holdSeconds * rate)))
    return false;
  note->off = JackRecorderSend(recorder, 0x80, key, 0);
  if (note->off == UINT64_MAX || !JackRecorderWaitFrames(recorder, static_cast<uint64_t>(tailSeconds * rate)))
    return false;
  // Recording goes on during the scans; this snapshot gives them all the same end.
  note->end = recorder->recorded.load();
  note->onset = SessionSoundFirst(recorder, note->on, note->end);
  // The scan answers its upper bound for silence, which becomes UINT64_MAX here. lastSound has no
  // such mark: for a silent note it equals on.
  if (note->onset == note->end) note->onset = UINT64_MAX;
  note->lastSound = SessionSoundLast(recorder, note->on, note->end);
  // Late periods are reported a little after they happened: a period's margin.
  uint64_t margin = 2 * recorder->period, second = static_cast<uint64_t>(rate);
  uint64_t start = note->onset == UINT64_MAX ? note->on : note->onset;
  // Two stretches count: from the note-on to 1.25 s past the onset plus the margin, and from an
  // eighth of a second before the note-off to the end. At 48 kHz with 256 frames, an onset at
  // 10000 ends the first at 70512. With a short hold they overlap and a late period may count
  // twice, so only zero or non-zero is exact.
  note->xruns = JackRecorderXrunsWithin(recorder, note->on, start + second + second / 4 + margin) +
                JackRecorderXrunsWithin(recorder, note->off - second / 8, note->end);
  note->attempt = 0;
  return true;
}

// True does not promise a clean note: after the last attempt the note is returned with its xruns
// still set, so callers must look at them. Every attempt uses up recording room.
bool StandaloneSessionPlayNoteWhole(StandaloneSession *session, uint8_t key, double holdSeconds, double tailSeconds,
                                    int attempts, SessionNote *note) {
  for (int attempt = 0; attempt < attempts; attempt++) {
    if (!StandaloneSessionPlayNote(session, key, holdSeconds, tailSeconds, note)) return false;
    note->attempt = attempt;
    if (note->xruns == 0) return true;
  }
  return true;
}

uint64_t SessionSoundFirst(const JackRecorder *recorder, uint64_t from, uint64_t to) {
  for (uint64_t frame = from; frame < to; frame++)
    if (SampleIsSound(recorder, frame)) return frame;
  return to;
}

// The counter stays one above the frame tested, so the unsigned value cannot wrap when from is 0.
// A result of from means either sound there or none at all.
uint64_t SessionSoundLast(const JackRecorder *recorder, uint64_t from, uint64_t to) {
  for (uint64_t frame = to; frame > from; frame--)
    if (SampleIsSound(recorder, frame - 1)) return frame - 1;
  return from;
}
