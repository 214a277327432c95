// A private JACK server for the audio and MIDI tests, one per test process,
// and a JACK client of the test that records audio or plays MIDI.
#pragma once
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// Starts the process's server once (stopped at exit); false with the reason when it did not start.
bool JackServerReady(std::string *why);
// Stops the process's server, as when a sound server goes away.
void JackServerStop();
// Starts it again under the same name; false when it did not come up.
bool JackServerStartAgain();

// The test's client: two audio inputs that keep the last samples they got, and
// a MIDI output that sends the queued bytes as one event in the next period.
struct JackTestClient {
  jack_client_t *client;
  jack_port_t *inputs[2];
  jack_port_t *midiOut;
  std::atomic<float> last[2];
  std::atomic<uint64_t> periods;
  std::atomic<int> midiLength;  // bytes waiting to be sent, 0 once sent
  unsigned char midiBytes[16];
};

// Opens the client under the name with its ports and activates it; null on failure.
JackTestClient *JackTestClientOpen(const char *name);
void JackTestClientClose(JackTestClient *test);
// Connects every output port of clients whose name starts with prefix to the test's inputs, in order.
int JackTestClientConnectFrom(JackTestClient *test, const char *prefix);
void JackTestClientSendMidi(JackTestClient *test, const unsigned char *bytes, int count);

// Polls the condition every 5 ms for up to 5 seconds; whether it came true.
bool WaitFor(const std::function<bool()> &condition);
