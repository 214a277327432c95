// The effect slots. The effects themselves are not built yet: the mix passes
// through unchanged, and reset frees whatever buffers exist.
#include "engine/effects.h"

#include <stdlib.h>
#include <string.h>

void SynthEffectsProcess(MyPlugin *instance, SynthRenderState *state, float *left, float *right, uint32_t length) {}

void SynthEffectsReset(SynthEffectsState *effects) {
  for (int i = 0; i < 3; i++) {
    free(effects->delayBuffer[i]);
    effects->delayBuffer[i] = nullptr;
    effects->delayLength[i] = 0;
  }
  memset(effects->equaliserHistory, 0, sizeof(effects->equaliserHistory));
}
