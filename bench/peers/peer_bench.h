// The common driver of the engine comparison: held notes in 256-frame blocks at
// 48 kHz through any synthesizer a small host wraps, timed per voice-sample.
#pragma once
#include <stdint.h>

constexpr float PEER_RATE = 48000;
constexpr uint32_t PEER_BLOCK = 256;

// One synthesizer under a host: notes are queued for the next render; render
// (the part that is timed) leaves the block in the synthesizer's own buffers
// and output copies it out for the level check.
struct PeerSynth {
  void *state;
  void (*noteOn)(void *state, int key, int velocity);
  void (*render)(void *state, uint32_t frames);
  void (*output)(void *state, float *left, float *right, uint32_t frames);
  void (*destroy)(void *state);
};

// Makes the synthesizer with the named patch ("default" or "heavy"); false,
// with a message printed, when it cannot.
using PeerCreate = bool (*)(PeerSynth *synth, const char *patch);

// Usage: PROGRAM default|heavy VOICES [SECONDS]. Holds VOICES notes (keys 36
// up, velocity 100), renders a quarter of a second, then times SECONDS of
// blocks and prints "ns-per-voice-sample X" (with no voices "ns-per-frame X")
// and the peak level. Exit status 1 when the synthesizer stays silent under
// held notes or cannot be made.
int PeerBenchMain(int argc, char **argv, PeerCreate create);
