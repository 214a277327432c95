// The lane forms of floor, exp2, sine and the fractional part against the
// scalar approximations, bit for bit, on the inputs where their branches turn.
#include "engine/dsp.h"
#include "engine/fast_math.h"
#include "engine/voice_setup.h"

#include <gtest/gtest.h>
#include <float.h>
#include <math.h>
#include <string.h>
#include <vector>

namespace {
namespace lanes4 {
#define LANES 4
#include "engine/voice_lanes.inc"
#undef LANES
}  // namespace lanes4
}  // namespace

namespace {

// Values at and around every boundary the scalar forms test, signed zeros,
// subnormals, infinities and NaN.
std::vector<float> Inputs() {
  std::vector<float> xs = {0.0f, -0.0f, FLT_MIN, -FLT_MIN, 1e-40f, -1e-40f, INFINITY, -INFINITY, NAN, -NAN,
                           8388608.0f, -8388608.0f, 8388607.5f, -8388607.5f, 1e9f, -1e9f, 1.0000001e9f, 3e38f,
                           -3e38f, 0.5f, -0.5f, 1.0f, -1.0f, 0.7853982f, 1.5707964f, 3.1415927f, 4.712389f,
                           6.2831855f, 50.0f, -50.0f, 126.5f, -126.5f};
  for (float x : std::vector<float>(xs)) {
    xs.push_back(nextafterf(x, INFINITY));
    xs.push_back(nextafterf(x, -INFINITY));
  }
  for (int i = -2000; i <= 2000; i++) xs.push_back(i * 0.0137f);
  uint32_t seed = 5;
  for (int i = 0; i < 4000; i++) {
    seed = seed * 1103515245u + 12345u;
    xs.push_back(FloatFromBits(seed));
  }
  return xs;
}

template <typename Lanes, typename Scalar>
void ExpectSame(const char *name, const std::vector<float> &xs, Lanes lanes, Scalar scalar) {
  int differences = 0;
  for (size_t i = 0; i + 4 <= xs.size(); i += 4) {
    lanes4::VF v = {xs[i], xs[i + 1], xs[i + 2], xs[i + 3]};
    lanes4::VF r = lanes(v);
    for (int l = 0; l < 4; l++) {
      float expected = scalar(xs[i + l]), actual = r[l];
      bool same = memcmp(&expected, &actual, sizeof(float)) == 0 || (isnan(expected) && isnan(actual));
      if (!same && differences++ < 5)
        ADD_FAILURE() << name << "(" << xs[i + l] << "): " << expected << " expected, " << actual;
    }
  }
  EXPECT_EQ(differences, 0) << name;
}

}  // namespace

TEST(VoiceLanes, ApproximationsMatchTheScalarFormsBitForBit) {
  std::vector<float> xs = Inputs();
  ExpectSame("floor", xs, lanes4::FloorLanes, FastFloor);
  ExpectSame("sine", xs, lanes4::SineLanes, FastSine);
  ExpectSame("frac", xs, lanes4::FracLanes, Frac);
  // The drive stage hands exp2 values clamped to -50..50 only.
  std::vector<float> clamped;
  for (float x : xs)
    if (x >= -50 && x <= 50) clamped.push_back(x);
  while (clamped.size() % 4) clamped.push_back(0);
  ExpectSame("exp2", clamped, lanes4::Exp2Lanes, FastExp2Guarded);
}
