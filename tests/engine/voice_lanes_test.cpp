// The lane forms of floor, exp2, sine and the fractional part against the
// scalar approximations, bit for bit, on the inputs where their branches turn,
// in every lane width the processor runs (4; 8 with AVX2; 16 with AVX-512).
#include "engine/dsp.h"
#include "engine/fast_math.h"
#include "engine/voice.h"
#include "engine/voice_setup.h"

#include <gtest/gtest.h>
#include <float.h>
#include <math.h>
#include <string.h>

#include <utility>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <vector>

// Each width's forms applied to LANES inputs: which is 0 floor, 1 sine, 2 frac, 3 exp2,
// 4 the short frac of a phase step's sum, 5 a lookup in TestTable.
#define LANES_APPLY                                                   \
  void Apply(int which, const float *x, float *y) {                  \
    VF v;                                                             \
    for (int l = 0; l < LANES; l++) v[l] = x[l];                      \
    VF r = which == 0 ? FloorLanes(v) : which == 1 ? SineLanes(v) : which == 2 ? FracLanes(v)       \
         : which == 3 ? Exp2Lanes(v) : which == 4 ? SimpleFracLanes(v) : TableLookupLanes(&TestTable, v); \
    for (int l = 0; l < LANES; l++) y[l] = r[l];                      \
  }

namespace {
SynthCurveTable TestTable;
namespace lanes4 {
#define LANES 4
#include "engine/voice_lanes.inc"
LANES_APPLY
#undef LANES
}  // namespace lanes4
}  // namespace

#if defined(__x86_64__)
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
LANES_APPLY
#undef LANES
}  // namespace lanes8
}  // namespace
#if defined(__clang__)
#pragma clang attribute pop
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))), apply_to = function)
#else
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl")
#endif
namespace {
namespace lanes16 {
#define LANES 16
#include "engine/voice_lanes.inc"
LANES_APPLY
#undef LANES
}  // namespace lanes16
}  // namespace
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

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

float TestTableLookup(float x) { return SynthCurveTableLookup(&TestTable, x); }

struct Width {
  int lanes;
  int32_t path;  // the voice path that runs this width
  void (*apply)(int which, const float *x, float *y);
};

const Width Widths[] = {
    {4, SYNTH_VOICE_PATH_LANES_4, lanes4::Apply},
#if defined(__x86_64__)
    {8, SYNTH_VOICE_PATH_LANES_8_AVX2, lanes8::Apply},
    {16, SYNTH_VOICE_PATH_LANES_16_AVX512, lanes16::Apply},
#endif
};

void ExpectSame(const char *name, int which, std::vector<float> xs, float (*scalar)(float)) {
  for (const Width &w : Widths) {
    if (!SynthVoicePathSupported(w.path)) continue;
    std::vector<float> in = xs;
    while (in.size() % w.lanes) in.push_back(0);
    int differences = 0;
    float out[16];
    for (size_t i = 0; i < in.size(); i += w.lanes) {
      w.apply(which, &in[i], out);
      for (int l = 0; l < w.lanes; l++) {
        float expected = scalar(in[i + l]), actual = out[l];
        bool same = memcmp(&expected, &actual, sizeof(float)) == 0 || (isnan(expected) && isnan(actual));
        if (!same && differences++ < 5)
          ADD_FAILURE() << name << " in " << w.lanes << " lanes (" << in[i + l] << "): " << expected << " expected, "
                        << actual;
      }
    }
    EXPECT_EQ(differences, 0) << name << " in " << w.lanes << " lanes";
  }
}

}  // namespace

TEST(VoiceLanes, ApproximationsMatchTheScalarFormsBitForBit) {
  std::vector<float> xs = Inputs();
  ExpectSame("floor", 0, xs, FastFloor);
  ExpectSame("sine", 1, xs, FastSine);
  ExpectSame("frac", 2, xs, Frac);
  // The drive stage hands exp2 values clamped to -50..50 only.
  std::vector<float> clamped;
  for (float x : xs)
    if (x >= -50 && x <= 50) clamped.push_back(x);
  ExpectSame("exp2", 3, clamped, FastExp2Guarded);

  // A phase in 0..1 plus an increment in 0..1, at the ends of both ranges.
  std::vector<float> ends = {0.0f, -0.0f, FLT_MIN, 1e-30f, 0.25f, 0.5f, 0.75f, nextafterf(1.0f, 0.0f)};
  for (int i = 1; i < 200; i++) ends.push_back(i * 0.00497f);
  std::vector<float> sums;
  for (float phase : ends)
    for (float increment : ends) sums.push_back(phase + increment);
  ExpectSame("frac of a phase step", 4, sums, Frac);

  // Lookups wrap modulo 1 on both sides of 0; every entry of both rows differs.
  for (int j = 0; j < SYNTH_CURVE_TABLE_SIZE; j++) {
    TestTable.value[j] = sinf(0.37f * j) + j;
    TestTable.next[j] = cosf(0.91f * j) - j;
  }
  std::vector<float> places;
  for (float x : xs)
    if (x > -1e6f && x < 1e6f) places.push_back(x);
  ExpectSame("table lookup", 5, places, TestTableLookup);
}
