// A private JACK server for the audio and MIDI tests, and the test's own JACK
// client that records what reaches its inputs and plays MIDI bytes.
#include "tests/platform/desktop/jack_fixture.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/platform/desktop/jack_client.h"
#include "tests/platform/desktop/servers.h"

namespace {

// Keeps one JACK server for the process and gives tests a client to listen and send with.
// JackServerReady comes first: it starts the server on its first call and afterwards only reports
// whether there is one. The client's TestProcess runs on JACK's own thread, so the test thread
// exchanges samples, period counts and the pending MIDI length with it through atomics, and polls
// for results with WaitFor.
TestServer jack = {-1, ""};
bool jackTried = false;

void JackStop() { TestServerStop(&jack); }

// The ports' buffers are shared memory that the JACK server hands from client
// to client with its own locking, which ThreadSanitizer cannot see.
__attribute__((no_sanitize("thread"))) int TestProcess(jack_nframes_t frames, void *data) {
  JackTestClient *test = static_cast<JackTestClient *>(data);
  for (int i = 0; i < 2; i++) {
    const float *samples = static_cast<const float *>(jack_port_get_buffer(test->inputs[i], frames));
    // Keeps just the period's final sample, so a test sees the latest level and not the whole
    // signal.
    test->last[i] = samples[frames - 1];
  }
  void *midi = jack_port_get_buffer(test->midiOut, frames);
  // JACK wants a MIDI output buffer cleared in every period before events are written; otherwise
  // old content could be sent again.
  jack_midi_clear_buffer(midi);
  int length = test->midiLength;
  // The length drops to zero only after a successful write, so an event that didn't fit is tried
  // again next period.
  if (length > 0 && jack_midi_event_write(midi, 0, test->midiBytes, length) == 0) test->midiLength = 0;
  // Counted last, so a rise in periods means that last already holds that period's samples.
  test->periods++;
  return 0;
}

}  // namespace

bool JackServerReady(std::string *why) {
  if (!jackTried) {
    jackTried = true;
    if (JackStartPooled(&jack)) atexit(JackStop);
  }
  if (jack.pid <= 0) {
    *why = "jackd did not start with the dummy driver";
    return false;
  }
  return true;
}

void JackServerStop() { TestServerStop(&jack); }

bool JackServerStartAgain() {
  // The name outlives a stop and is empty if no server was ever named, in which case there is
  // nothing to restart. It is copied because JackStart is handed the same struct.
  std::string name = jack.name;
  return !name.empty() && JackStart(&jack, name.c_str());
}

JackTestClient *JackTestClientOpen(const char *name) {
  jack_client_t *client = JackClientOpenPatiently(name);
  if (!client) return nullptr;
  JackTestClient *test = new JackTestClient{};
  test->client = client;
  test->inputs[0] = jack_port_register(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  test->inputs[1] = jack_port_register(client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  test->midiOut = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  // The callback and ports are set up before jack_activate, as JACK may call TestProcess from then
  // on.
  jack_set_process_callback(client, TestProcess, test);
  if (!test->inputs[0] || !test->inputs[1] || !test->midiOut || jack_activate(client) != 0) {
    jack_client_close(client);
    delete test;
    return nullptr;
  }
  return test;
}

void JackTestClientClose(JackTestClient *test) {
  if (!test) return;
  // Deactivating ends the callbacks, which use test, before it is deleted.
  jack_deactivate(test->client);
  jack_client_close(test->client);
  delete test;
}

int JackTestClientConnectFrom(JackTestClient *test, const char *prefix) {
  return JackClientConnectFrom(test->client, test->inputs, prefix);
}

void JackTestClientSendMidi(JackTestClient *test, const unsigned char *bytes, int count) {
  // The bytes go in before the length, since a length above zero is what makes TestProcess read
  // them. At most 16 fit in midiBytes.
  memcpy(test->midiBytes, bytes, count);
  test->midiLength = count;
}

bool WaitFor(const std::function<bool()> &condition) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}
