// Modulation feedback for the editor: the rings of recent modulator values,
// which modulator units are in use, and the engine state dump.
#include "engine/feedback.h"
#include "engine/instance.h"
#include "engine/modulation.h"
#include "engine/render.h"

namespace {

// Ring index (unit kind - 8) of the source a ring column shows, -1 for none.
int FeedbackRingSource(int ring) {
  if (ring >= 0 && ring <= 2) return MOD_SOURCE_ENVELOPE_1 + ring;
  if (ring >= 5 && ring <= 6) return MOD_SOURCE_MATH_1 + ring - 5;
  if (ring >= 10 && ring <= 12) return MOD_SOURCE_LFO_1 + ring - 10;
  return -1;
}

// The ring a modulation source marks as in use, -1 for sources without a unit.
int FeedbackRingOfSource(int source) {
  if (source >= MOD_SOURCE_LFO_1 && source <= MOD_SOURCE_LFO_1 + 2) return 10 + source - MOD_SOURCE_LFO_1;
  if (source >= MOD_SOURCE_LFO_1_BIPOLAR && source <= MOD_SOURCE_LFO_1_BIPOLAR + 2)
    return 10 + source - MOD_SOURCE_LFO_1_BIPOLAR;
  if (source >= MOD_SOURCE_ENVELOPE_1 && source <= MOD_SOURCE_ENVELOPE_1 + 2) return source - MOD_SOURCE_ENVELOPE_1;
  if (source >= MOD_SOURCE_MATH_1 && source <= MOD_SOURCE_MATH_1 + 1) return 5 + source - MOD_SOURCE_MATH_1;
  return -1;
}

}  // namespace

void SynthModulationFeedback(const SynthModulators *global, MyPlugin *instance, uint64_t frames,
                             const SynthSlotTable *slots) {
  SynthFeedback *feedback = &instance->feedback;
  if (!feedback->editorVisible.load(std::memory_order_relaxed) || !feedback->soundActive.load(std::memory_order_relaxed))
    return;
  float column = instance->sampleRate / 64;
  if (!(column >= 1)) column = 1;  // a column per sample at the least, so the loop ends
  int64_t countdown = feedback->ringCountdown.load(std::memory_order_relaxed) - static_cast<int64_t>(frames);
  int32_t position = feedback->ringPosition.load(std::memory_order_relaxed) & (FEEDBACK_SCOPE_SIZE - 1);
  bool wrote = false;
  while (countdown < 0) {
    countdown = static_cast<int64_t>(countdown + column);
    for (int ring = 0; ring < FEEDBACK_UNIT_COUNT; ring++) {
      int source = FeedbackRingSource(ring);
      FeedbackSet(feedback->modulatorRing[ring][position], source >= 0 ? global->sources[source] : 0.0f);
    }
    position = (position + 1) % FEEDBACK_SCOPE_SIZE;
    wrote = true;
  }
  feedback->ringCountdown.store(static_cast<int32_t>(countdown), std::memory_order_relaxed);
  feedback->ringPosition.store(position, std::memory_order_relaxed);
  if (!wrote) return;

  uint8_t inUse[FEEDBACK_UNIT_COUNT] = {};
  for (int s = 0; s < SYNTH_SLOT_COUNT; s++) {
    if (!SynthSlotIsActive(slots, s)) continue;
    int ring = FeedbackRingOfSource(slots->source[s]);
    if (ring >= 0) inUse[ring] = 1;
  }
  for (int m = 0; m < 2; m++) {
    int ring = FeedbackRingOfSource(SynthParameterIndex(instance->renderParameters[PARAM_MATH_1_SOURCE + m]) - 1);
    if (ring >= 0) inUse[ring] = 1;
  }
  for (int ring = 0; ring < FEEDBACK_UNIT_COUNT; ring++)
    feedback->modulatorInUse[ring].store(inUse[ring], std::memory_order_relaxed);
}

void SynthDumpState(MyPlugin *instance, void (*append)(void *user, const void *bytes, uint64_t length), void *user) {
  if (instance->renderState) append(user, instance->renderState, sizeof(SynthRenderState));
}
