// The reference voice render: the engine's first, scalar form of the voice
// loop, kept for tests that prove the faster paths give the same samples.
#pragma once
#include "engine/voice.h"

// Renders every active voice of the piece, oldest first, as SynthVoicesRender does.
void ReferenceVoicesRender(MyPlugin *instance, SynthRenderState *state, const SynthSlotTable *slots,
                           const SynthPiece *piece);
