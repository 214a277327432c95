// One voice's render for a piece of a control block: pitch, glide, amplitude,
// the two phase-distortion generators, the ladder filter, drive and DC blocker.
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

// Steps the voice's modulators, renders it into the buses and restores the
// snapshot values its slots modulated.
void SynthVoiceRender(MyPlugin *instance, SynthRenderState *state, SynthVoice *voice, bool newest,
                      const SynthSlotTable *slots, const SynthPiece *piece);

// Renders every active voice of a piece into its buses, oldest first.
void SynthVoicesRender(MyPlugin *instance, SynthRenderState *state, const SynthSlotTable *slots,
                       const SynthPiece *piece);
using SynthVoicesRenderer = void (*)(MyPlugin *instance, SynthRenderState *state, const SynthSlotTable *slots,
                                     const SynthPiece *piece);
// For tests: every render from now on renders its voices with renderer; null
// puts SynthVoicesRender back.
void SynthVoicesRendererSetForTests(SynthVoicesRenderer renderer);

// Left and right gains of a pan value 0..1.
void SynthPanGains(float pan, float *left, float *right);
