// Effect chain cost: nanoseconds per stereo frame of the effect slots on noise
// at 48 kHz and 120 BPM in 32-frame pieces (the fastest of several runs).
#include "engine/effects.h"
#include "engine/instance.h"
#include "engine/patch_extras.h"
#include "engine/render.h"

#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <vector>

namespace {

struct Setting {
  int32_t index;
  float value;
};

struct Chain {
  const char *name;
  // Room for eight settings; the longest chain uses seven.
  Setting settings[8];
  // Has to match the number of settings written out. A larger count would also apply the
  // zero-filled rest, setting parameter 0 to 0, and a smaller one would drop settings silently.
  int count;
};

const Chain Chains[] = {
    {"default patch (pattern delay)", {}, 0},
    {"pattern delay, stereo levels",
     {{PARAM_PATTERN_DELAY_STEREO, 1}, {PARAM_PATTERN_DELAY_MIX, 0.5f}},
     2},
    {"delay line",
     {{PARAM_EFFECT_SLOT_1, EffectSlotCode(EFFECT_DELAY_LINE, 0)}, {PARAM_DELAY_LINE_ENABLE, 1}},
     2},
    {"flanger", {{PARAM_EFFECT_SLOT_1, EffectSlotCode(EFFECT_FLANGER, 0)}, {PARAM_FLANGER_ENABLE, 1}}, 2},
    {"pattern delay, delay line, flanger",
     {{PARAM_EFFECT_SLOT_1, EffectSlotCode(EFFECT_PATTERN_DELAY, 0)},
      {PARAM_EFFECT_SLOT_2, EffectSlotCode(EFFECT_DELAY_LINE, 0)},
      {PARAM_EFFECT_SLOT_3, EffectSlotCode(EFFECT_FLANGER, 0)},
      {PARAM_PATTERN_DELAY_ENABLE, 1},
      {PARAM_PATTERN_DELAY_MIX, 0.4f},
      {PARAM_DELAY_LINE_ENABLE, 1},
      {PARAM_FLANGER_ENABLE, 1}},
     7},
};

// Builds a new instance for each chain, so no parameter or delay tail carries over from the chain
// before.
double Measure(const Chain &chain) {
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  InstanceEngineInitialise(instance);
  instance->sampleRate = 48000;
  // At 120 BPM a beat lasts half a second, which is 24000 samples at 48 kHz.
  instance->samplesPerBeat = 24000;
  // The extra levels of the stereo case: the right channel's taps apart.
  for (int k = 0; k < PATTERN_DELAY_STEP_COUNT; k++) instance->extras->patternDelayLevels[0][k][1] = k % 5 == 2 ? 0.5f : 0.0f;
  // Runs after the initialisation so that these values replace the ones it left.
  for (int i = 0; i < chain.count; i++) instance->renderParameters[chain.settings[i].index] = chain.settings[i].value;
  SynthEffectsState *effects = static_cast<SynthEffectsState *>(calloc(1, sizeof(SynthEffectsState)));
  // Four seconds. It must stay a multiple of SYNTH_CONTROL_BLOCK, because each call is given a
  // full block and the last would otherwise run past the vectors.
  const uint32_t frames = 48000 * 4;
  std::vector<float> left(frames), right(frames);
  uint32_t seed = 1;
  double best = 1e30;
  // The effect state is kept between runs, so only the first starts from zeroed memory.
  for (int run = 0; run < 7; run++) {
    for (uint32_t i = 0; i < frames; i++) {
      seed = seed * 1664525u + 1013904223u;
      // The upper 24 bits fit a float exactly. Dividing by 2^23 and subtracting 1 gives -1 up to
      // just below 1: 12582912 becomes 0.5.
      left[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1;
      right[i] = 0.5f * left[i];
    }
    auto start = std::chrono::steady_clock::now();
    for (uint32_t at = 0; at < frames; at += SYNTH_CONTROL_BLOCK)
      SynthEffectsProcess(instance, effects, at, left.data() + at, right.data() + at, SYNTH_CONTROL_BLOCK);
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / frames;
    if (ns < best) best = ns;
  }
  SynthEffectsReset(effects);
  free(effects);
  InstanceEngineDestroy(instance);
  free(instance);
  return best;
}

}  // namespace

int main() {
  for (const Chain &chain : Chains) printf("%-36s %7.2f ns per frame\n", chain.name, Measure(chain));
  return 0;
}
