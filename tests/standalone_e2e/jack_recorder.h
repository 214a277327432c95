// The end-to-end tests' JACK client: it records what reaches its two audio
// inputs from its first period on, and plays MIDI messages at period starts.
#pragma once
#include <jack/jack.h>
#include <stdint.h>

#include <atomic>
#include <vector>

constexpr uint64_t JACK_RECORDER_XRUNS_MAX = 256;

struct JackRecorder {
  jack_client_t *client;
  jack_port_t *inputs[2];
  std::atomic<jack_port_t *> midiOut;  // null once unregistered
  jack_nframes_t period;
  std::vector<float> left, right;    // room for the whole recording, never grown
  std::atomic<uint64_t> recorded;    // frames recorded so far
  // Messages waiting to be played: the test writes one and raises pending;
  // the process callback plays it at offset 0 of its next period and notes
  // the recorded frame at which that period begins.
  uint8_t message[3];
  std::atomic<bool> pending;
  std::atomic<uint64_t> sentAt;
  std::atomic<bool> serverGone;  // the server shut down under the client
  std::atomic<uint64_t> xruns;   // periods the server reported late
  uint64_t xrunAt[JACK_RECORDER_XRUNS_MAX];  // the recorded frame at each of the first ones
};

// Opens the client under the name with ports "in_1", "in_2" and "midi_out",
// room for seconds of recording, and activates it; null on failure.
JackRecorder *JackRecorderOpen(const char *name, double seconds);
// Closes the client; one whose server went away is only let go of, since
// libjack crashes on a client of a dead server.
void JackRecorderClose(JackRecorder *recorder);
// The MIDI output's full port name ("client:midi_out").
const char *JackRecorderMidiPortName(const JackRecorder *recorder);
// Connects every audio output port of the clients whose names start with
// prefix to the inputs, in order; how many were connected.
int JackRecorderConnectFrom(JackRecorder *recorder, const char *prefix);
// Plays the message in the next period and waits until it went out; the
// recorded frame of its period's start, or UINT64_MAX after five seconds.
uint64_t JackRecorderSend(JackRecorder *recorder, uint8_t status, uint8_t data1, uint8_t data2);
// Waits until at least frames more frames are recorded; false after frames
// plus five seconds of waiting, or when the recording is full.
bool JackRecorderWaitFrames(JackRecorder *recorder, uint64_t frames);
// Late periods reported while frames from..to were recorded (all of them
// once more than JACK_RECORDER_XRUNS_MAX came).
uint64_t JackRecorderXrunsWithin(const JackRecorder *recorder, uint64_t from, uint64_t to);
// Takes the MIDI output away, as a keyboard that is unplugged.
void JackRecorderMidiUnregister(JackRecorder *recorder);
