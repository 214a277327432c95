// The engine's fast approximations against libm, within stated bounds.
#include "engine/fast_math.h"

#include <gtest/gtest.h>
#include <math.h>

TEST(FastMath, FloorMatchesLibmAcrossRangesAndEdges) {
  const float cases[] = {0.0f, 0.5f, 0.999999f, 1.0f, 1.5f, -0.5f, -1.0f, -1.5f, -0.000001f, 8388607.5f, 8388608.0f,
                         -8388607.5f, 1e20f, -1e20f, 123.999f, -123.001f, 2.0f, -2.0f};
  for (float x : cases) EXPECT_EQ(FastFloor(x), floorf(x)) << x;
  for (int i = -200000; i <= 200000; i++) {
    float x = i * 0.0137f;
    ASSERT_EQ(FastFloor(x), floorf(x)) << x;
  }
}

TEST(FastMath, ApproximationsStayWithinTheirErrorBounds) {
  struct Bound {
    const char *name;
    float (*fast)(float);
    double (*exact)(double);
    float from, to;
    double maximumError;  // relative for exp2 and pow-like, absolute otherwise
    bool relative;
    bool logarithmicSteps;
  } bounds[] = {
      {"exp2", FastExp2, exp2, -60.0f, 60.0f, 2e-6, true, false},
      {"log2", FastLog2, log2, 1e-6f, 1e6f, 2e-5, false, true},
      {"atan unit", FastAtanUnit, atan, -0.5f, 0.5f, 1e-6, false, false},
      {"atan", FastAtan, atan, 0.0f, 1000.0f, 1e-6, false, false},
      {"sine", FastSine, sin, -100.0f, 100.0f, 1e-5, false, false},
  };
  for (const Bound &b : bounds) {
    double worst = 0;
    const int steps = 200000;
    for (int i = 0; i <= steps; i++) {
      float x = b.from + (b.to - b.from) * (static_cast<float>(i) / steps);
      if (b.logarithmicSteps) x = b.from * powf(b.to / b.from, static_cast<float>(i) / steps);
      double exact = b.exact(x);
      double error = fabs(b.fast(x) - exact);
      if (b.relative) error /= fabs(exact);
      worst = error > worst ? error : worst;
    }
    EXPECT_LT(worst, b.maximumError) << b.name;
    printf("%-10s worst error %.3g\n", b.name, worst);
  }
}

// The unit polynomial drifts near 1 (over 0.01 off at 1), so FastAtan reduces
// arguments of 0.5 and above to a small one before using it.
TEST(FastMath, UnitAtanNearOneIsTheReducedFormsJob) {
  EXPECT_GT(fabsf(FastAtanUnit(1.0f) - atanf(1.0f)), 0.01f);
  EXPECT_NEAR(FastAtan(1.0f), atanf(1.0f), 1e-6f);
}

TEST(FastMath, GuardedFormsAndPow) {
  EXPECT_EQ(FastExp2Guarded(-128.5f), 0.0f);
  EXPECT_EQ(FastExp2Guarded(-1000.0f), 0.0f);
  for (float x = -127.0f; x <= -125.0f; x += 0.01f) {  // never NaN at the edge of the exponent range
    float v = FastExp2Guarded(x);
    EXPECT_TRUE(v >= 0.0f && v < 1e-37f) << x;
  }
  EXPECT_TRUE(isinf(FastExp2(200.0f)));
  EXPECT_EQ(FastExp2(-300.0f), 0.0f);
  EXPECT_TRUE(isnan(FastExp2(NAN)));
  EXPECT_NEAR(FastPow(0.5f, 3.0f), 0.125f, 1e-6f);
  EXPECT_NEAR(FastPow(0.9f, 21.0f), powf(0.9f, 21.0f), 1e-5f);
  // The envelope and curve shapes raise 0 to a power: always exactly 0 or tiny, never NaN.
  for (float b = 1.0f; b <= 21.0f; b += 0.25f) {
    float v = FastPow(0.0f, b);
    EXPECT_TRUE(v >= 0.0f && v < 1e-30f) << b;
  }
  EXPECT_NEAR(FastPow(1.0f, 7.0f), 1.0f, 1e-5f);
}
