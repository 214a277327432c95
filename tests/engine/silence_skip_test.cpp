// Silence after the last voice: effects whose input and state are silent skip
// their samples, whole renders of silence skip their pieces, and the render
// matches, sample for sample, one that never skips.
#include "engine/effects.h"
#include "engine/instance.h"
#include "engine/note.h"
#include "engine/render.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <vector>

namespace {

struct Setting {
  int32_t index;
  float value;
};

struct SilenceCase {
  const char *name;
  std::vector<Setting> settings;
  bool wholeRendersSkip = true;     // some renders of the silence skip their pieces
  std::vector<Setting> later = {};  // set in the silence, at block 900
};

MyPlugin *RigCreate(const SilenceCase &c) {
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  InstanceEngineInitialise(instance);
  instance->sampleRate = 48000;
  instance->samplesPerBeat = 48000 * 60 / 133.0f;
  for (const Setting &s : c.settings) instance->renderParameters[s.index] = s.value;
  return instance;
}

void RigDestroy(MyPlugin *instance) {
  InstanceEngineDestroy(instance);
  free(instance);
}

void RigRender(MyPlugin *instance, float *out, uint64_t frames, bool skip) {
  SynthEffectsSilenceSkipSetForTests(skip);
  SynthRender(instance, out, frames);
  SynthEffectsSilenceSkipSetForTests(true);
  instance->noteEventCount = 0;
  NotesFreeFinished(instance, nullptr, nullptr);
}

// Both rings of every delay of the instance hold only zeros.
bool DelaysSilent(const MyPlugin *instance) {
  const SynthEffectsState &e = instance->renderState->effects;
  for (int i = 0; i < EFFECT_INSTANCE_COUNT; i++)
    for (const SynthRingBuffer *ring : {&e.flanger[i].left, &e.flanger[i].right, &e.patternDelay[i].left,
                                        &e.patternDelay[i].right, &e.delayLine[i].left, &e.delayLine[i].right})
      if (ring->quiet < ring->capacity) return false;
  return true;
}

}  // namespace

TEST(SilenceSkip, RenderMatchesOneThatNeverSkips) {
  const SilenceCase cases[] = {
      {"default", {}},
      {"flanger, pattern delay, delay line",
       {{PARAM_EFFECT_SLOT_1, EffectSlotCode(EFFECT_FLANGER, 0)},
        {PARAM_EFFECT_SLOT_2, EffectSlotCode(EFFECT_PATTERN_DELAY, 1)},
        {PARAM_EFFECT_SLOT_3, EffectSlotCode(EFFECT_DELAY_LINE, 0)},
        {PARAM_FLANGER_ENABLE, 1},
        {PARAM_PATTERN_DELAY_ENABLE + 1, 1},
        {PARAM_PATTERN_DELAY_MIX + 1, 0.6f},
        {PARAM_DELAY_LINE_ENABLE, 1},
        {PARAM_DELAY_LINE_FEEDBACK, 0}}},
      {"equaliser, bitcrusher, trancegate",
       {{PARAM_EFFECT_SLOT_1, EffectSlotCode(EFFECT_FIVE_BAND_EQ, 0)},
        {PARAM_EFFECT_SLOT_2, EffectSlotCode(EFFECT_BITCRUSHER, 2)},
        {PARAM_EFFECT_SLOT_3, EffectSlotCode(EFFECT_TRANCEGATE, 0)},
        {PARAM_FIVE_BAND_EQ_ENABLE, 1},
        {PARAM_FIVE_BAND_EQ_BASS, 0.8f},
        {PARAM_BITCRUSHER_ENABLE + 2, 1},
        {PARAM_BITCRUSHER_RATE_REDUCER + 2, 0.3f},
        {PARAM_TRANCEGATE_ENABLE, 1}}},
      {"LFO on the flanger speed",
       {{PARAM_EFFECT_SLOT_1, EffectSlotCode(EFFECT_FLANGER, 0)},
        {PARAM_FLANGER_ENABLE, 1},
        {PARAM_LFO_1_ASSIGNMENT_1_DESTINATION, 1 + PARAM_FLANGER_SPEED},
        {PARAM_LFO_1_ASSIGNMENT_1_AMOUNT, 0.9f}},
       false},
      // The global LFOs and Math units ran on through the skipped renders:
      // once a slot reads them, the flanger's speed and the unit displays
      // must follow from where they would have been.
      {"LFO and Math assigned in the silence",
       {{PARAM_EFFECT_SLOT_1, EffectSlotCode(EFFECT_FLANGER, 0)},
        {PARAM_EFFECT_SLOT_3, EffectSlotCode(EFFECT_BITCRUSHER, 1)},
        {PARAM_FLANGER_ENABLE, 1},
        {PARAM_BITCRUSHER_ENABLE + 1, 1},
        {PARAM_LFO_1_RATE, 0.45f},
        {PARAM_MATH_1_SOURCE, 1 + MOD_SOURCE_LFO_1 + 1},
        {PARAM_MATH_1_SH_RATE, 0.6f}},
       true,
       {{PARAM_LFO_1_ASSIGNMENT_1_DESTINATION, 1 + PARAM_FLANGER_SPEED},
        {PARAM_LFO_1_ASSIGNMENT_1_AMOUNT, 0.9f},
        {PARAM_MATH_1_ASSIGNMENT_1_DESTINATION, 1 + PARAM_BITCRUSHER_RATE_REDUCER + 1},
        {PARAM_MATH_1_ASSIGNMENT_1_AMOUNT, 0.8f}}},
      // The global envelopes, one-shot and free LFOs and a smoothing Math
      // unit move on through the skipped renders in runs of pieces.
      {"envelopes, LFOs and Math running on in the silence",
       {{PARAM_EFFECT_SLOT_1, EffectSlotCode(EFFECT_FLANGER, 0)},
        {PARAM_EFFECT_SLOT_3, EffectSlotCode(EFFECT_BITCRUSHER, 1)},
        {PARAM_FLANGER_ENABLE, 1},
        {PARAM_BITCRUSHER_ENABLE + 1, 1},
        {PARAM_ENVELOPE_1_ATTACK_TIME, 0.62f},
        {PARAM_ENVELOPE_2_DELAY_TIME, 0.7f},
        {PARAM_LFO_2_LOOP, 0},
        {PARAM_LFO_2_RATE, 0.3f},
        {PARAM_LFO_3_RATE_TEMPO_SYNC, 0},
        {PARAM_LFO_3_RATE, 0.21f},
        {PARAM_MATH_1_SMOOTHING, 0.8f},
        {PARAM_MATH_1_SH_RATE, 0.3f}},
       true,
       {{PARAM_ENVELOPE_1_ASSIGNMENT_1_DESTINATION, 1 + PARAM_FLANGER_SPEED},
        {PARAM_ENVELOPE_1_ASSIGNMENT_1_AMOUNT, 0.7f},
        {PARAM_ENVELOPE_2_ASSIGNMENT_1_DESTINATION, 1 + PARAM_BITCRUSHER_RATE_REDUCER + 1},
        {PARAM_ENVELOPE_2_ASSIGNMENT_1_AMOUNT, 0.9f},
        {PARAM_LFO_2_ASSIGNMENT_1_DESTINATION, 1 + PARAM_FLANGER_SPEED},
        {PARAM_LFO_2_ASSIGNMENT_1_AMOUNT, 0.2f},
        {PARAM_LFO_3_ASSIGNMENT_1_DESTINATION, 1 + PARAM_FLANGER_SPEED},
        {PARAM_LFO_3_ASSIGNMENT_1_AMOUNT, 0.8f},
        {PARAM_MATH_1_SOURCE, 1 + MOD_SOURCE_LFO_1 + 2},
        {PARAM_MATH_1_ASSIGNMENT_1_DESTINATION, 1 + PARAM_BITCRUSHER_RATE_REDUCER + 1},
        {PARAM_MATH_1_ASSIGNMENT_1_AMOUNT, 0.3f}}},
      {"effects bypassed", {{PARAM_BYPASS_FX, 1}, {PARAM_EFFECT_SLOT_2, EffectSlotCode(EFFECT_DELAY_LINE, 1)},
                            {PARAM_DELAY_LINE_ENABLE + 1, 1}}},
  };
  const uint64_t sizes[] = {256, 1, 37, 500, 31, 64, 1024, 3};
  for (const SilenceCase &c : cases) {
    MyPlugin *skipping = RigCreate(c);
    MyPlugin *running = RigCreate(c);
    uint64_t differences = 0, frames = 0;
    bool silentWhileQuiet = false;
    float peakAfter = 0;
    for (int b = 0; b < 1300 && differences == 0; b++) {
      for (MyPlugin *instance : {skipping, running}) {
        if (b == 0) MidiHandleMessage(instance, 0x90, 60, 100);
        if (b == 20) MidiHandleMessage(instance, 0x80, 60, 0);
        if (b == 300) MidiHandleMessage(instance, 0xE0, 0, 100);  // the bend glides on through the silence
        if (b == 500) instance->samplesPerBeat = 48000 * 60 / 97.0f;  // the delays resize their rings
        if (b == 700) instance->feedback.editorVisible.store(1);
        if (b == 720) instance->feedback.editorVisible.store(0);
        if (b == 900)
          for (const Setting &s : c.later) instance->renderParameters[s.index] = s.value;
        if (b == 1200) MidiHandleMessage(instance, 0x90, 67, 90);
        if (b == 1250) MidiHandleMessage(instance, 0x80, 67, 0);
      }
      uint64_t n = sizes[b % 8];
      std::vector<float> expected(2 * n), actual(2 * n);
      RigRender(running, expected.data(), n, false);
      RigRender(skipping, actual.data(), n, true);
      for (uint64_t i = 0; i < 2 * n; i++) {
        if (b >= 1200) peakAfter = fmaxf(peakAfter, fabsf(expected[i]));
        // +0 and -0 are the same silence.
        if (expected[i] == actual[i] || (isnan(expected[i]) && isnan(actual[i]))) continue;
        if (differences++ == 0)
          ADD_FAILURE() << c.name << ": block " << b << " frame " << frames + i / 2 << ": " << expected[i]
                        << " expected, " << actual[i];
      }
      frames += n;
      // The global modulators' state, as the unit displays publish it.
      for (int u = 0; u < FEEDBACK_UNIT_COUNT; u++)
        if (FeedbackGet(skipping->feedback.unitValue[u]) != FeedbackGet(running->feedback.unitValue[u]) &&
            differences++ == 0)
          ADD_FAILURE() << c.name << ": block " << b << ": unit display " << u << " differs";
      if (b == 1199) silentWhileQuiet = DelaysSilent(skipping);
    }
    EXPECT_EQ(differences, 0u) << c.name;
    EXPECT_EQ(running->renderState->silentRenders, 0u) << c.name;
    if (c.wholeRendersSkip) {
      EXPECT_GT(skipping->renderState->silentRenders, 500u) << c.name;
    } else {
      EXPECT_EQ(skipping->renderState->silentRenders, 0u) << c.name;
    }
    EXPECT_TRUE(silentWhileQuiet) << c.name << ": the tails never died to zeros";
    EXPECT_GT(peakAfter, 0.01f) << c.name;
    RigDestroy(skipping);
    RigDestroy(running);
  }
}
