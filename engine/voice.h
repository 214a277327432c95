// The voices' render for a piece of a control block (pitch, glide, amplitude,
// generators, ladder filter, drive, DC blocker) and the paths its samples take.
#pragma once
#include <stdint.h>

#include "engine/render.h"

struct MyPlugin;

struct SynthPiece {
  uint32_t length;      // samples in this piece, 1..32
  bool completesBlock;  // the piece ends its control block
  float *left;          // the piece's mix buses, added into
  float *right;
};

// Renders every active voice of a piece into its buses, oldest first.
void SynthVoicesRender(MyPlugin *instance, SynthRenderState *state, const SynthSlotTable *slots,
                       const SynthPiece *piece);
using SynthVoicesRenderer = void (*)(MyPlugin *instance, SynthRenderState *state, const SynthSlotTable *slots,
                                     const SynthPiece *piece);
// For tests: every render from now on renders its voices with renderer; null
// puts SynthVoicesRender back.
void SynthVoicesRendererSetForTests(SynthVoicesRenderer renderer);

// The ways SynthVoicesRender can run the voices' samples: one voice at a
// time, four voices in vector lanes (SSE2 on x86-64, NEON on arm64), eight
// with AVX2, sixteen with AVX-512. The fastest one the processor offers is
// chosen at the first render.
enum SynthVoicePath : int32_t {
  SYNTH_VOICE_PATH_SCALAR = 0,
  SYNTH_VOICE_PATH_LANES_4 = 1,
  SYNTH_VOICE_PATH_LANES_8_AVX2 = 2,
  SYNTH_VOICE_PATH_LANES_16_AVX512 = 3,
  SYNTH_VOICE_PATH_COUNT = 4,
};
bool SynthVoicePathSupported(int32_t path);
// A short name of a path for reports ("4 lanes (SSE2)"); "?" outside the range.
const char *SynthVoicePathName(int32_t path);
// The path in use; for tests, a supported path replaces it (false otherwise).
int32_t SynthVoicePathCurrent();
bool SynthVoicePathSetForTests(int32_t path);

// Left and right gains of a pan value 0..1.
void SynthPanGains(float pan, float *left, float *right);
