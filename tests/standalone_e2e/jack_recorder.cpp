// The end-to-end tests' JACK client: a process callback that records both
// inputs into preallocated room and plays one waiting MIDI message per period.
#include "tests/standalone_e2e/jack_recorder.h"

#include "tests/platform/desktop/jack_client.h"

#include <jack/midiport.h>
#include <string.h>

#include <chrono>
#include <thread>

namespace {

// Port buffers are shared memory the JACK server hands between clients with
// its own locking, which ThreadSanitizer cannot see.
__attribute__((no_sanitize("thread"))) int RecorderProcess(jack_nframes_t frames, void *data) {
  JackRecorder *recorder = static_cast<JackRecorder *>(data);
  // The frame at which this period starts. A relaxed load is enough, since only this callback
  // writes the count once the client runs.
  uint64_t at = recorder->recorded.load(std::memory_order_relaxed);
  // Null once JackRecorderMidiUnregister has taken the port away; audio is still recorded then.
  jack_port_t *midiOut = recorder->midiOut.load(std::memory_order_acquire);
  if (midiOut) {
    void *midi = jack_port_get_buffer(midiOut, frames);
    // JACK wants the output buffer cleared in every period, even with nothing to send, or old
    // events could be played again.
    jack_midi_clear_buffer(midi);
    if (recorder->pending.load(std::memory_order_acquire)) {
      // Offset 0 puts the event at the period's first frame, which is the value stored. On failure
      // sentAt keeps UINT64_MAX. It is stored before pending is cleared, so a sender that sees the
      // flag drop reads the final result.
      if (jack_midi_event_write(midi, 0, recorder->message, 3) == 0) recorder->sentAt.store(at);
      recorder->pending.store(false, std::memory_order_release);
    }
  }
  // Recording stops at the end of the room: with 100 frames left, a period of 256 stores 100, and
  // later ones store none.
  uint64_t room = recorder->left.size() - at;
  uint64_t count = frames < room ? frames : room;
  // Sample by sample through volatile reads: a memcpy would be seen by the
  // sanitizer's interceptor all the same.
  const volatile float *left = static_cast<const float *>(jack_port_get_buffer(recorder->inputs[0], frames));
  const volatile float *right = static_cast<const float *>(jack_port_get_buffer(recorder->inputs[1], frames));
  float *leftOut = recorder->left.data() + at, *rightOut = recorder->right.data() + at;
  for (uint64_t i = 0; i < count; i++) {
    leftOut[i] = left[i];
    rightOut[i] = right[i];
  }
  // Published after the samples, so a reader that loads this count may read every frame below it.
  recorder->recorded.store(at + count, std::memory_order_release);
  return 0;
}

// Recorders whose server went away: libjack crashes on any call with their
// client, so they are kept, never closed (a plain array: it outlives exit).
JackRecorder *abandonedRecorders[16];
// Counts the used entries; past 16 a recorder is still left unclosed, just not listed.
int abandonedCount = 0;

// Only the first JACK_RECORDER_XRUNS_MAX positions are kept, while the count goes on. The position
// is written before the count is raised, so entries below the count are filled.
int RecorderXrun(void *data) {
  JackRecorder *recorder = static_cast<JackRecorder *>(data);
  uint64_t index = recorder->xruns.load();
  if (index < JACK_RECORDER_XRUNS_MAX) recorder->xrunAt[index] = recorder->recorded.load();
  recorder->xruns.store(index + 1);
  return 0;
}

// Only sets a flag, which JackRecorderClose reads to decide whether the client may still be used.
void RecorderShutdown(void *data) { static_cast<JackRecorder *>(data)->serverGone.store(true); }

}  // namespace

// Returns a running recorder that the caller ends with JackRecorderClose, or null on failure.
JackRecorder *JackRecorderOpen(const char *name, double seconds) {
  jack_client_t *client = JackClientOpenPatiently(name);
  if (!client) return nullptr;
  JackRecorder *recorder = new JackRecorder{};
  recorder->client = client;
  recorder->period = jack_get_buffer_size(client);
  // Fixed room per channel, filled before activation because the callback must not allocate: 30
  // seconds at 48000 is 1,440,000 frames.
  size_t frames = static_cast<size_t>(seconds * jack_get_sample_rate(client));
  recorder->left.assign(frames, 0.0f);
  recorder->right.assign(frames, 0.0f);
  // Stands for "not sent", as 0 is a valid frame.
  recorder->sentAt = UINT64_MAX;
  recorder->inputs[0] = jack_port_register(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  recorder->inputs[1] = jack_port_register(client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  recorder->midiOut = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  // Callbacks have to be set before jack_activate, after which they may run at once.
  jack_set_process_callback(client, RecorderProcess, recorder);
  jack_on_shutdown(client, RecorderShutdown, recorder);
  jack_set_xrun_callback(client, RecorderXrun, recorder);
  // Activates only when all three ports exist. The client is closed before the delete, so no
  // callback can meet a freed recorder.
  if (!recorder->inputs[0] || !recorder->inputs[1] || !recorder->midiOut || jack_activate(client) != 0) {
    jack_client_close(client);
    delete recorder;
    return nullptr;
  }
  return recorder;
}

void JackRecorderClose(JackRecorder *recorder) {
  if (!recorder) return;
  if (recorder->serverGone.load()) {
    if (abandonedCount < 16) abandonedRecorders[abandonedCount++] = recorder;
    return;
  }
  // Ends the callbacks before their data is deleted.
  jack_deactivate(recorder->client);
  jack_client_close(recorder->client);
  delete recorder;
}

const char *JackRecorderMidiPortName(const JackRecorder *recorder) {
  return recorder->midiOut ? jack_port_name(recorder->midiOut) : "";
}

int JackRecorderConnectFrom(JackRecorder *recorder, const char *prefix) {
  return JackClientConnectFrom(recorder->client, recorder->inputs, prefix);
}

uint64_t JackRecorderSend(JackRecorder *recorder, uint8_t status, uint8_t data1, uint8_t data2) {
  // Cleared before the message is offered, so an earlier send's frame is never returned for this
  // one. There is a single message slot, so only one thread may send at a time.
  recorder->sentAt = UINT64_MAX;
  recorder->message[0] = status;
  recorder->message[1] = data1;
  recorder->message[2] = data2;
  recorder->pending.store(true, std::memory_order_release);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Waits up to five seconds for a period to take the message; without a MIDI port none does, and
  // the result is UINT64_MAX.
  while (recorder->pending.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return recorder->sentAt.load();
}

bool JackRecorderWaitFrames(JackRecorder *recorder, uint64_t frames) {
  uint64_t target = recorder->recorded.load() + frames;
  // Recording never passes the room, so such a target could not be reached.
  if (target > recorder->left.size()) return false;
  // The frames' own duration plus five seconds of grace: 24000 frames at 48000 allow 5.5 seconds.
  double seconds = static_cast<double>(frames) / jack_get_sample_rate(recorder->client) + 5.0;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
  while (recorder->recorded.load() < target) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void JackRecorderMidiUnregister(JackRecorder *recorder) {
  // Hidden from the callback first, so later periods skip MIDI; only after the pause is the port
  // unregistered.
  jack_port_t *port = recorder->midiOut.exchange(nullptr);
  // The process callback may still hold the old pointer for this period.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  jack_port_unregister(recorder->client, port);
}

uint64_t JackRecorderXrunsWithin(const JackRecorder *recorder, uint64_t from, uint64_t to) {
  uint64_t count = recorder->xruns.load();
  // Positions beyond the limit were not kept, so the full count is returned, which may exceed the
  // number in the range. Both ends of the range are inclusive.
  if (count > JACK_RECORDER_XRUNS_MAX) return count;
  uint64_t within = 0;
  for (uint64_t i = 0; i < count; i++)
    if (recorder->xrunAt[i] >= from && recorder->xrunAt[i] <= to) within++;
  return within;
}
