// LFO phases of the effects and the modulators: one step at a time, and many
// steps taken at once with the same result, for the silence the render skips.
#pragma once
#include <stdint.h>

#include "engine/dsp.h"

// One sample: the phase moves by increment and wraps at 1; a phase that is not
// in 0..1 after it (from a non-finite or negative rate) restarts at 0.
inline float LfoPhaseStep(float phase, float increment) {
  phase += increment;
  if (phase >= 1) phase -= 1;
  return phase >= 0 && phase < 1 ? phase : 0;
}

// The modulators' LFOs: a phase past 1 wraps by its fraction, or stays at 1
// when the LFO does not loop; a phase of exactly 1 stays for the step.
inline float LfoPhaseStepLooping(float phase, float increment) {
  phase += increment;
  return phase > 1 ? Frac(phase) : phase;
}
inline float LfoPhaseStepOnce(float phase, float increment) {
  phase += increment;
  return phase > 1 ? 1 : phase;
}

// One step of a phase; for a phase of at least FLT_MIN below 1, an increment
// of at least FLT_MIN below 0.25 and a sum below 1 it must give the sum.
typedef float (*LfoPhaseStepper)(float phase, float increment);

// What n calls of step give, bit for bit, in time that grows with the
// binades the phase passes through rather than with n.
float LfoPhaseSkipWith(float phase, float increment, uint64_t n, LfoPhaseStepper step);
inline float LfoPhaseSkip(float phase, float increment, uint64_t n) {
  return LfoPhaseSkipWith(phase, increment, n, LfoPhaseStep);
}
