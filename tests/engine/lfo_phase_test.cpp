// Many LFO phase steps taken at once against the same steps one by one: rates
// the effects use, increments halfway between float steps, tiny, huge and
// non-finite increments, phases at the binades' edges.
#include "engine/lfo_phase.h"

#include <gtest/gtest.h>
#include <float.h>
#include <math.h>
#include <string.h>
#include <vector>

namespace {

float Stepped(float phase, float increment, uint64_t n, LfoPhaseStepper step) {
  for (uint64_t i = 0; i < n; i++) phase = step(phase, increment);
  return phase;
}

struct Stepper {
  const char *name;
  LfoPhaseStepper step;
};

// The effects' LFOs, the modulators' looping and one-shot LFOs.
const Stepper Steppers[] = {{"wrap at 1", LfoPhaseStep}, {"wrap past 1", LfoPhaseStepLooping},
                            {"stop at 1", LfoPhaseStepOnce}};

}  // namespace

TEST(LfoPhase, SkipGivesTheStepsBitForBit) {
  std::vector<float> increments = {0.19468f / 48000, 0.19468f / 44100, 0.19468f / 96000, 0.19468f / 8000};
  for (float speed : {0.0f, 0.01f, 0.7f, 2.5f, 5.0f, 12.0f, 50.0f}) increments.push_back(2 * speed / 48000);
  // Exactly halfway between multiples of the unit of the top binades.
  for (int e : {0, -1, -2, -6})
    for (float k : {3.0f, 40.0f, 1001.0f}) increments.push_back(ldexpf(k + 0.5f, e - 24));
  increments.insert(increments.end(), {1e-12f, FLT_MIN, 0.2499999f, 0.25f, 0.3f, 0.9999f, 1.0f, 2.5f, -1e-5f,
                                       -0.0f, INFINITY, -INFINITY, NAN, ldexpf(1, -24), ldexpf(1, -25)});
  uint32_t seed = 17;
  for (int i = 0; i < 20; i++) {
    seed = seed * 1103515245u + 12345u;
    increments.push_back(ldexpf(static_cast<float>(seed >> 8), -24 - static_cast<int>(seed % 20)));
  }
  const float phases[] = {0.0f, -0.0f, 0.5f, nextafterf(0.5f, 0), nextafterf(1.0f, 0), 0.25f, 0.73f, 1e-7f,
                          1e-30f, 0.999f, 1.0f, -0.2f, NAN};
  const uint64_t counts[] = {0, 1, 2, 7, 31, 256, 4096, 100000, 1500000};
  int differences = 0;
  for (const Stepper &stepper : Steppers)
    for (float increment : increments)
      for (float phase : phases)
        for (uint64_t n : counts) {
          if (n > 4096 && !(increment > 1e-9f && increment < 0.25f)) continue;  // the loop is the slow part
          if (n > 100000 && stepper.step != LfoPhaseStep) continue;
          float expected = Stepped(phase, increment, n, stepper.step);
          float actual = stepper.step == LfoPhaseStep ? LfoPhaseSkip(phase, increment, n)
                                                      : LfoPhaseSkipWith(phase, increment, n, stepper.step);
          if (memcmp(&expected, &actual, sizeof(float)) != 0 && differences++ < 5)
            ADD_FAILURE() << stepper.name << ": phase " << phase << ", increment " << increment << ", " << n
                          << " steps: " << expected << " expected, " << actual;
        }
  EXPECT_EQ(differences, 0);
}
