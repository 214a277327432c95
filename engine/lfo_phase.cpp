// Many LFO phase steps at once. Within one binade of the phase every float is
// a multiple of the same unit, so adding a fixed increment rounds the same way
// each time (unless the increment lies exactly halfway between two multiples,
// where the rounding goes by parity): the phase moves by one fixed step until
// a sum would reach the binade's end. Those runs are taken whole; every other
// step (a wrap, a binade's end, a tie, an odd phase or increment) is taken one
// at a time with the stepper itself.
#include "engine/lfo_phase.h"

#include <float.h>
#include <math.h>
#include <string.h>

namespace {

// 2^e for an exponent in the normal range of a double, built from its bits.
inline double PowerOfTwo(int e) {
  uint64_t bits = static_cast<uint64_t>(e + 1023) << 52;
  double value;
  memcpy(&value, &bits, sizeof(value));
  return value;
}

}  // namespace

float LfoPhaseSkipWith(float phase, float increment, uint64_t n, LfoPhaseStepper stepper) {
  // Runs only for an increment of normal size below a quarter of a cycle.
  const bool runs = increment >= FLT_MIN && increment < 0.25f;
  // A few steps cost less than finding a run.
  if (n <= 8) {
    for (; n > 0; n--) phase = stepper(phase, increment);
    return phase;
  }
  while (n > 0) {
    if (runs && phase >= FLT_MIN && phase < 1) {
      uint32_t bits;
      memcpy(&bits, &phase, sizeof(bits));
      const int exponent = static_cast<int>(bits >> 23) - 126;  // phase in [2^(e-1), 2^e), e <= 0
      const double top = PowerOfTwo(exponent);                  // the binade's end, at most 1
      const double q = increment * PowerOfTwo(24 - exponent);  // increment / unit, exact
      if (q - floor(q) != 0.5) {
        float next = phase + increment;
        const double step = static_cast<double>(next) - static_cast<double>(phase);
        if (step == 0) return phase;  // the increment rounds away: the phase stays for good
        // Steps k = 0 .. m-1 are safe while phase + k step + max(increment, step)
        // stays below the binade's end (so neither the sum nor the result can
        // reach it, nor wrap at 1). These sums are exact in double.
        const double reach = step > increment ? step : static_cast<double>(increment);
        const double start = phase;
        double m = floor((top - reach - start) / step);
        if (m < 0) m = 0;
        while (m > 0 && !(start + (m - 1) * step + reach < top)) m--;
        while (start + m * step + reach < top) m++;
        if (m > 0) {
          uint64_t taken = static_cast<double>(n) < m ? n : static_cast<uint64_t>(m);
          phase = static_cast<float>(start + static_cast<double>(taken) * step);
          n -= taken;
          if (n == 0) break;
        }
      }
    }
    phase = stepper(phase, increment);
    n--;
  }
  return phase;
}
