// The voices of a piece: each one prepared in order, then their samples run
// one voice at a time or in vector lanes, and the buses summed in voice order.
#include "engine/voice.h"
#include "engine/voice_setup.h"

#include <string.h>

namespace {

bool ProcessorOffers(int32_t path) {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (path == SYNTH_VOICE_PATH_LANES_8_AVX2) return __builtin_cpu_supports("avx2");
  if (path == SYNTH_VOICE_PATH_LANES_16_AVX512)
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vl");
#endif
  return path == SYNTH_VOICE_PATH_SCALAR || path == SYNTH_VOICE_PATH_LANES_4;
}

int32_t PathChosen = -1;

int32_t PathInUse() {
  if (PathChosen < 0) {
    PathChosen = SYNTH_VOICE_PATH_LANES_4;
    for (int32_t path = SYNTH_VOICE_PATH_LANES_4; path < SYNTH_VOICE_PATH_COUNT; path++)
      if (ProcessorOffers(path)) PathChosen = path;
  }
  return PathChosen;
}

const char *const PathNames[SYNTH_VOICE_PATH_COUNT] = {
    "one voice at a time",
#if defined(__aarch64__)
    "4 lanes (NEON)",
#elif defined(__x86_64__)
    "4 lanes (SSE2)",
#else
    "4 lanes",
#endif
    "8 lanes (AVX2)",
    "16 lanes (AVX-512)",
};

// Renders count voices (1..16) of one filter mode side by side, added into the
// buses in voice order: up to half the path's width with a lane per channel,
// more with a lane per voice.
void LanesRun(int32_t path, SynthVoice *const *voices, const SynthVoiceSetup *const *setups, int count, uint32_t n,
              float *left, float *right) {
#if defined(__x86_64__)
  if (path == SYNTH_VOICE_PATH_LANES_16_AVX512) {
    if (count > 8)
      SynthVoiceLanes16Avx512(voices, setups, count, n, left, right);
    else
      SynthVoiceChannelLanes16Avx512(voices, setups, count, n, left, right);
    return;
  }
  if (path == SYNTH_VOICE_PATH_LANES_8_AVX2) {
    if (count > 4)
      SynthVoiceLanes8Avx2(voices, setups, count, n, left, right);
    else
      SynthVoiceChannelLanes8Avx2(voices, setups, count, n, left, right);
    return;
  }
#else
  (void)path;
#endif
  if (count > 2)
    SynthVoiceLanes4(voices, setups, count, n, left, right);
  else
    SynthVoiceChannelLanes4(voices, setups, count, n, left, right);
}

}  // namespace

bool SynthVoicePathSupported(int32_t path) {
  return path >= 0 && path < SYNTH_VOICE_PATH_COUNT && ProcessorOffers(path);
}

const char *SynthVoicePathName(int32_t path) {
  return path >= 0 && path < SYNTH_VOICE_PATH_COUNT ? PathNames[path] : "?";
}

int32_t SynthVoicePathCurrent() { return PathInUse(); }

bool SynthVoicePathSetForTests(int32_t path) {
  if (!SynthVoicePathSupported(path)) return false;
  PathChosen = path;
  return true;
}

void SynthVoicesRender(MyPlugin *instance, SynthRenderState *state, const SynthSlotTable *slots,
                       const SynthPiece *piece) {
  uint64_t count = state->activeCount;
  if (!count) return;
  SynthVoiceSetup setups[SYNTH_MAX_VOICES];
  for (uint64_t v = 0; v < count; v++)
    SynthVoicePrepare(instance, state, &state->voices[v], v + 1 == count, slots, piece, &setups[v]);

  const uint32_t n = piece->length;
  int32_t path = PathInUse();
  if (path == SYNTH_VOICE_PATH_SCALAR) {
    for (uint64_t v = 0; v < count; v++) SynthVoiceSamples(&state->voices[v], &setups[v], n, piece->left, piece->right);
    return;
  }
  // Runs of voices with one filter mode go through the lanes, which add their
  // voices into the buses in voice order, as adding one voice after another
  // does.
  const int widths[SYNTH_VOICE_PATH_COUNT] = {1, 4, 8, 16};
  int width = widths[path];
  uint64_t v = 0;
  while (v < count) {
    int run = 1;
    while (run < width && v + run < count && setups[v + run].filter.mode == setups[v].filter.mode) run++;
    SynthVoice *voices[SYNTH_LANES_MAX];
    const SynthVoiceSetup *setupRows[SYNTH_LANES_MAX];
    for (int l = 0; l < run; l++) {
      voices[l] = &state->voices[v + l];
      setupRows[l] = &setups[v + l];
    }
    LanesRun(path, voices, setupRows, run, n, piece->left, piece->right);
    v += run;
  }
}
