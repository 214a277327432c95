// Small arithmetic the render shares: the fractional part of a phase, the
// trapezoidal one-pole step, the settling of tiny states, the rate guard.
#pragma once
#include <float.h>
#include <stdint.h>
#include <string.h>

#include "base/clamp.h"

// The render accepts rates from 1 Hz up to (not including) 10 MHz; anything
// else, NaN included, renders silence.
constexpr float SYNTH_SAMPLE_RATE_MINIMUM = 1.0f;
constexpr float SYNTH_SAMPLE_RATE_LIMIT = 1e7f;

inline bool SynthSampleRateIsValid(float rate) {
  return rate >= SYNTH_SAMPLE_RATE_MINIMUM && rate < SYNTH_SAMPLE_RATE_LIMIT;
}

// The same bits (-0 is not +0; a NaN is itself): a step that gives back its
// state's bits is a fixed point, and every later step leaves it there too.
inline bool FloatSame(float a, float b) { return memcmp(&a, &b, sizeof(float)) == 0; }

// Fractional part, truncated toward zero (negative values keep their sign).
// Non-finite or huge values (a zero tempo, say) give 0; above 2^24 every float
// is whole, so the cut at 1e9 changes no result and keeps the conversion defined.
inline float Frac(float p) {
  if (!(p >= -1e9f && p <= 1e9f)) return 0;
  return p - static_cast<float>(static_cast<int32_t>(p));
}

// A sample count after n more samples, as adding 1 once per sample gives it:
// a whole count that stays below 2^24 takes the n at once (every step is
// exact there), any other count takes them one by one (they stop at 2^24).
inline float SampleCountAdvance(float count, uint32_t n) {
  if (n > 0 && count >= 0 && count <= 16777216.0f - static_cast<float>(n) &&
      count == static_cast<float>(static_cast<int32_t>(count)))
    return count + static_cast<float>(n);
  for (uint32_t i = 0; i < n; i++) count += 1;
  return count;
}

// One trapezoidal one-pole low-pass step: v = (in - s) G, y = v + s, s <- y + v.
// Returns y. The operation order is part of the sound: keep it.
inline float OnePoleStep(float in, float *s, float G) {
  float v = (in - *s) * G;
  float y = v + *s;
  *s = y + v;
  return y;
}

// A one-pole state that decays toward a silent input stops moving once its
// step (s × G) is below the smallest normal float, where flushing makes the
// step 0; left alone it would stay on that tiny value for ever. Such a state,
// also below 1e-30 (some 600 dB under full scale), is set to exactly 0. Until
// then the state runs exactly as it would without this.
constexpr float SYNTH_STATE_SETTLED = 1e-30f;

inline void OnePoleSettle(float *s, float G) {
  float magnitude = *s < 0 ? -*s : *s;
  if (magnitude < SYNTH_STATE_SETTLED && magnitude * G < FLT_MIN) *s = 0;
}
