// The effect slots: trancegate, five-band EQ, bitcrusher, flanger, pattern
// delay and delay line, processing the mix after the voices.
#pragma once
#include <stdint.h>

#include "engine/render.h"

struct MyPlugin;

// Processes one piece of the mix in place through the three effect slots.
void SynthEffectsProcess(MyPlugin *instance, SynthRenderState *state, float *left, float *right, uint32_t length);
// Frees every delay buffer (length 0) and clears the equaliser histories.
void SynthEffectsReset(SynthEffectsState *effects);
