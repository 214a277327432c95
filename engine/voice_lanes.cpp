// The voice loop in vector lanes: four voices at a time on any processor, and
// eight with AVX2 or sixteen with AVX-512 on x86-64, compiled for them here
// and chosen at run time.
#include "engine/dsp.h"
#include "engine/voice_setup.h"

#include <string.h>

#include <utility>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
namespace lanes4 {
#define LANES 4
#include "engine/voice_lanes.inc"
#include "engine/voice_channel_lanes.inc"
#undef LANES
}  // namespace lanes4
}  // namespace

void SynthVoiceLanes4(SynthVoice *const *voices, const SynthVoiceSetup *const *setups, int count, uint32_t n,
                      float *left, float *right) {
  lanes4::VoiceLanesRender(voices, setups, count, n, left, right);
}

void SynthVoiceChannelLanes4(SynthVoice *const *voices, const SynthVoiceSetup *const *setups, int count, uint32_t n,
                             float *left, float *right) {
  lanes4::ChannelLanesRender(voices, setups, count, n, left, right);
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
#include "engine/voice_channel_lanes.inc"
#undef LANES
}  // namespace lanes8
}  // namespace

void SynthVoiceLanes8Avx2(SynthVoice *const *voices, const SynthVoiceSetup *const *setups, int count, uint32_t n,
                          float *left, float *right) {
  lanes8::VoiceLanesRender(voices, setups, count, n, left, right);
}

void SynthVoiceChannelLanes8Avx2(SynthVoice *const *voices, const SynthVoiceSetup *const *setups, int count, uint32_t n,
                                 float *left, float *right) {
  lanes8::ChannelLanesRender(voices, setups, count, n, left, right);
}
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// The same for AVX-512 (foundation, with the byte, word, doubleword and
// vector-length extensions the compiler uses for masks and conversions).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl")
#endif
namespace {
namespace lanes16 {
#define LANES 16
#include "engine/voice_lanes.inc"
#include "engine/voice_channel_lanes.inc"
#undef LANES
}  // namespace lanes16
}  // namespace

void SynthVoiceLanes16Avx512(SynthVoice *const *voices, const SynthVoiceSetup *const *setups, int count, uint32_t n,
                             float *left, float *right) {
  lanes16::VoiceLanesRender(voices, setups, count, n, left, right);
}

void SynthVoiceChannelLanes16Avx512(SynthVoice *const *voices, const SynthVoiceSetup *const *setups, int count, uint32_t n,
                                    float *left, float *right) {
  lanes16::ChannelLanesRender(voices, setups, count, n, left, right);
}
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
