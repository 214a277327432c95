// The reference voice render: the engine's first, scalar form of the voice
// loop, kept for tests that prove the faster paths give the same samples.
#pragma once
#include "engine/voice.h"

// Curve value by a linear search from the last point, as SynthCurveEvaluate.
float ReferenceCurveEvaluate(const Curve *curves, int index, bool loopActive, float x);
// Renders every active voice of the piece, oldest first, as SynthVoicesRender does.
void ReferenceVoicesRender(MyPlugin *instance, SynthRenderState *state, const SynthSlotTable *slots,
                           const SynthPiece *piece);
