// The render's shared arithmetic: Frac against truncation, Clamp's NaN rule,
// the one-pole step settling at zero, and the flushing float mode.
#include "engine/dsp.h"
#include "engine/fast_math.h"
#include "engine/float_mode.h"

#include <gtest/gtest.h>
#include <float.h>
#include <math.h>

// The guard must not change any result the plain 32-bit truncation defined
// (-0 included): every float of magnitude 2^24 and more is whole, so both
// give 0 up to 2^31.
TEST(Dsp, FracMatchesTruncationWhereverItIsDefinedAndGivesZeroElsewhere) {
  const float defined[] = {0.0f, -0.0f, 0.25f, -0.25f, 0.999999f, 1.0f, 7.5f, -7.5f, 16777215.5f, 16777216.0f,
                           999999999.0f, 1e9f, 1.5e9f, -1.5e9f, 2147483520.0f, -2147483648.0f, FLT_MIN, -FLT_MIN};
  auto truncated = [](float p) { return p - static_cast<float>(static_cast<int64_t>(p)); };
  for (float p : defined) EXPECT_EQ(FloatBits(Frac(p)), FloatBits(truncated(p))) << p;
  for (int i = -100000; i <= 100000; i++) {
    float p = i * 0.0173f;
    ASSERT_EQ(FloatBits(Frac(p)), FloatBits(truncated(p))) << p;
  }
  for (float p : {NAN, INFINITY, -INFINITY, 3e9f, -3e9f, FLT_MAX}) EXPECT_EQ(FloatBits(Frac(p)), 0u) << p;
}

TEST(Dsp, SampleCountAdvanceEqualsAddingOnePerSample) {
  const float counts[] = {0.0f, -0.0f, 1.0f, 4095.0f, 16777184.0f, 16777185.0f, 16777215.0f, 16777216.0f,
                          0.5f, 8388607.5f, -1.0f, -3.5f, 1e30f, INFINITY, -INFINITY, NAN};
  for (float count : counts)
    for (uint32_t n : {0u, 1u, 7u, 31u, 32u}) {
      float stepped = count;
      for (uint32_t i = 0; i < n; i++) stepped += 1;
      float advanced = SampleCountAdvance(count, n);
      EXPECT_TRUE(FloatBits(advanced) == FloatBits(stepped) || (isnan(advanced) && isnan(stepped)))
          << count << " + " << n << ": " << advanced << " against " << stepped;
    }
}

TEST(Dsp, ClampKeepsTheRangeAndReadsNaNAsTheLowerBound) {
  struct Case {
    float x, lo, hi, expected;
  } cases[] = {{0.5f, 0, 1, 0.5f},   {-2, 0, 1, 0},          {3, 0, 1, 1},    {NAN, 0, 1, 0},
               {NAN, -50, 50, -50},  {INFINITY, 0, 0.48f, 0.48f}, {-INFINITY, 0, 1, 0}, {1, 0, 1, 1}};
  for (const Case &c : cases) EXPECT_EQ(Clamp(c.x, c.lo, c.hi), c.expected) << c.x;
  EXPECT_TRUE(signbit(Clamp(-0.0f, 0.0f, 1.0f)));  // the callers' old forms kept -0 as well
  EXPECT_EQ(Clamp(-5, 0, 127), 0);
  EXPECT_EQ(Clamp(200, 0, 127), 127);
}

// With flushing a decaying state stops on a tiny normal value; the settle
// step takes it to exact zero, and leaves states that still move alone.
TEST(Dsp, OnePoleStatesSettleAtZeroOnlyOnceTheyStopMoving) {
  FloatMode caller = FloatModeEnterFlush();
  for (float G : {0.0091f, 0.002f, 0.3f}) {
    float s = 0.5f;
    int steps = 0;
    while (s != 0 && steps < 1000000) {
      float before = s;
      OnePoleStep(0, &s, G);
      if (++steps % 32 == 0) OnePoleSettle(&s, G);
      EXPECT_FALSE(fpclassify(s) == FP_SUBNORMAL) << G;
      if (s != 0 && fabsf(s) >= 1e-30f) {
        EXPECT_LT(fabsf(s), fabsf(before)) << G;
      }
    }
    EXPECT_EQ(FloatBits(s), 0u) << G;
  }
  for (float s : {1e-29f, -1e-20f, 0.5f}) {
    float kept = s;
    OnePoleSettle(&kept, 0.01f);
    EXPECT_EQ(kept, s);
  }
  FloatModeRestore(caller);
}

// Volatile operands and results keep the arithmetic between the mode changes.
TEST(Dsp, FlushingModeTreatsSubnormalsAsZeroAndIsUndone) {
  volatile float tiny = FLT_MIN;
  volatile float subnormal = FLT_MIN / 4;
  FloatMode caller = FloatModeEnterFlush();
  volatile float flushedProduct = tiny * 0.5f;
  volatile float flushedInput = subnormal * 8.0f;  // FLT_MIN × 2 unless the input reads as 0
  FloatModeRestore(caller);
  uint64_t restored = FloatModeCurrent().bits;
  volatile float product = tiny * 0.5f;
  EXPECT_EQ(restored, caller.bits);
  EXPECT_EQ(FloatBits(flushedProduct), 0u);
  EXPECT_EQ(FloatBits(flushedInput), 0u);
  EXPECT_EQ(fpclassify(product), FP_SUBNORMAL);
}
