// The phase of the effects' LFOs: one step per sample, and many steps taken at
// once with the same result, for the silence the effects skip.
#pragma once
#include <stdint.h>

// One sample: the phase moves by increment and wraps at 1; a phase that is not
// in 0..1 after it (from a non-finite or negative rate) restarts at 0.
inline float LfoPhaseStep(float phase, float increment) {
  phase += increment;
  if (phase >= 1) phase -= 1;
  return phase >= 0 && phase < 1 ? phase : 0;
}

// What n calls of LfoPhaseStep give, bit for bit, in time that grows with the
// binades the phase passes through rather than with n.
float LfoPhaseSkip(float phase, float increment, uint64_t n);
