// What a voice's per-sample loop reads for one piece, made by SynthVoicePrepare,
// and the scalar loop; the lane loops in voice_lanes.inc read the same records.
#pragma once
#include <stdint.h>

#include "engine/render.h"
#include "engine/voice.h"

// Piece-constant settings of one generator.
struct SynthGeneratorSetup {
  bool enabled;
  float increment;  // phase per sample
  float syncFactor;
  float distortion1, distortion2, distortion3;
  float phaseOffset;
  float volume;
  float leftGain, rightGain;
  const SynthCurveTable *tables;  // three consecutive tables
};

struct SynthFilterSetup {
  int mode;
  float G, beta, k, bandGain;
};

struct SynthVoiceSetup {
  SynthGeneratorSetup generators[2];
  SynthFilterSetup filter;
  float ampStart, ampEnd;
  float driveGain, outputGain;
};

// Steps the voice's modulators, computes its setup for the piece and restores
// the snapshot values its slots modulated; the samples are left to a loop.
void SynthVoicePrepare(MyPlugin *instance, SynthRenderState *state, SynthVoice *voice, bool newest,
                       const SynthSlotTable *slots, const SynthPiece *piece, SynthVoiceSetup *setup);
// The voice's samples for the piece, one at a time, added into the buses.
void SynthVoiceSamples(SynthVoice *voice, const SynthVoiceSetup *setup, uint32_t n, float *left, float *right);

// Lane loops: count voices (1..width) rendered side by side and added into the
// buses one voice after another; every voice has the same filter mode.
constexpr int SYNTH_LANES_MAX = 16;
void SynthVoiceLanes4(SynthVoice *const *voices, const SynthVoiceSetup *const *setups, int count, uint32_t n,
                      float *left, float *right);
// The same for count voices (1..width / 2), each voice's two channels in
// lanes of their own.
void SynthVoiceChannelLanes4(SynthVoice *const *voices, const SynthVoiceSetup *const *setups, int count, uint32_t n,
                             float *left, float *right);
#if defined(__x86_64__)
void SynthVoiceChannelLanes8Avx2(SynthVoice *const *voices, const SynthVoiceSetup *const *setups, int count,
                                 uint32_t n, float *left, float *right);
void SynthVoiceChannelLanes16Avx512(SynthVoice *const *voices, const SynthVoiceSetup *const *setups, int count,
                                    uint32_t n, float *left, float *right);
void SynthVoiceLanes8Avx2(SynthVoice *const *voices, const SynthVoiceSetup *const *setups, int count, uint32_t n,
                          float *left, float *right);
void SynthVoiceLanes16Avx512(SynthVoice *const *voices, const SynthVoiceSetup *const *setups, int count, uint32_t n,
                             float *left, float *right);
#endif
