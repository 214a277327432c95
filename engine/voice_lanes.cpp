// The voice loop in vector lanes: four voices at a time on any processor, and
// eight with AVX2 on x86-64, compiled for it here and chosen at run time.
#include "engine/dsp.h"
#include "engine/voice_setup.h"

namespace {
namespace lanes4 {
#define LANES 4
#include "engine/voice_lanes.inc"
#undef LANES
}  // namespace lanes4
}  // namespace

void SynthVoiceLanes4(SynthVoice *const *voices, const SynthVoiceSetup *const *setups, int count, uint32_t n,
                      float (*out)[2][SYNTH_CONTROL_BLOCK]) {
  lanes4::VoiceLanesRender(voices, setups, count, n, out);
}

#if defined(__x86_64__)
// Everything from here on may use AVX2; it runs only where the processor
// reports it. Only code of this file follows, so nothing shared is compiled
// for AVX2 by accident.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace {
namespace lanes8 {
#define LANES 8
#include "engine/voice_lanes.inc"
#undef LANES
}  // namespace lanes8
}  // namespace

void SynthVoiceLanes8Avx2(SynthVoice *const *voices, const SynthVoiceSetup *const *setups, int count, uint32_t n,
                          float (*out)[2][SYNTH_CONTROL_BLOCK]) {
  lanes8::VoiceLanesRender(voices, setups, count, n, out);
}
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
