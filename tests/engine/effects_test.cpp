// The effect slots measured on real signals: slot codes, every effect's
// gains, delays and levels, buffer lifetime, the idle byte and steady memory.
#include "engine/patch_extras.h"
#include "engine/effects.h"
#include "engine/instance.h"
#include "engine/render.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/offline_fixture.h"
#include "tools/render/offline_host.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr float RATE = 48000;
constexpr float BEAT = 24000;  // 120 BPM at 48 kHz
constexpr double PI = 3.14159265358979323846;

constexpr int32_t EnableParameters[EFFECT_KIND_COUNT] = {
    PARAM_TRANCEGATE_ENABLE, PARAM_FIVE_BAND_EQ_ENABLE,  PARAM_BITCRUSHER_ENABLE,
    PARAM_FLANGER_ENABLE,    PARAM_PATTERN_DELAY_ENABLE, PARAM_DELAY_LINE_ENABLE,
};

struct Setting {
  int32_t index;
  float value;
};

std::vector<float> Sine(double frequency, float amplitude, size_t count, double rate = RATE) {
  std::vector<float> x(count);
  for (size_t i = 0; i < count; i++) x[i] = static_cast<float>(amplitude * sin(2 * PI * frequency * i / rate));
  return x;
}

// Uniform noise in -amplitude..amplitude from a generator of the test's own.
std::vector<float> Noise(size_t count, float amplitude, uint32_t seed = 1) {
  std::vector<float> x(count);
  for (float &v : x) {
    seed = seed * 1664525u + 1013904223u;
    v = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1);
  }
  return x;
}

// Four cycles of 2 kHz under a Hann window: narrow in time, far above the
// pattern delay's 140 Hz high pass.
std::vector<float> Burst() {
  const size_t length = 96;
  std::vector<float> x(length);
  for (size_t i = 0; i < length; i++)
    x[i] = static_cast<float>(0.5 * (1 - cos(2 * PI * i / length)) * sin(2 * PI * 2000.0 * i / RATE));
  return x;
}

double Energy(const float *x, size_t count) {
  double e = 0;
  for (size_t i = 0; i < count; i++) e += static_cast<double>(x[i]) * x[i];
  return e;
}

class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
    InstanceEngineInitialise(instance);
    instance->sampleRate = RATE;
    instance->samplesPerBeat = BEAT;
    // Start from empty slots and every effect off; each test turns on what it measures.
    for (int s = 0; s < EFFECT_SLOT_COUNT; s++) Set(PARAM_EFFECT_SLOT_1 + s, 0);
    for (int32_t enable : EnableParameters)
      for (int i = 0; i < EFFECT_INSTANCE_COUNT; i++) Set(enable + i, 0);
  }
  void TearDown() override {
    SynthEffectsReset(&effects);
    InstanceEngineDestroy(instance);
    free(instance);
  }

  void Set(int32_t index, float value) { instance->renderParameters[index] = value; }
  void Apply(const std::vector<Setting> &settings) {
    for (const Setting &s : settings) Set(s.index, s.value);
  }
  // Puts kind's instance in slot 1 and enables it.
  void Use(int32_t kind, int32_t i = 0) {
    Set(PARAM_EFFECT_SLOT_1, static_cast<float>(EffectSlotCode(kind, i)));
    Set(EnableParameters[kind] + i, 1);
  }
  // Runs the slots over both channels in blocks, as the render does.
  void Process(std::vector<float> &left, std::vector<float> &right, uint32_t block = SYNTH_CONTROL_BLOCK) {
    for (size_t at = 0; at < left.size(); at += block) {
      uint32_t n = static_cast<uint32_t>(std::min<size_t>(block, left.size() - at));
      SynthEffectsProcess(instance, &effects, timeline, left.data() + at, right.data() + at, n);
      timeline += n;
    }
  }
  // Mono input on both channels; returns the left output (right in *right).
  std::vector<float> Run(const std::vector<float> &input, std::vector<float> *right = nullptr) {
    std::vector<float> l = input, r = input;
    Process(l, r);
    if (right) *right = r;
    return l;
  }

  MyPlugin *instance = nullptr;
  SynthEffectsState effects = {};
  double timeline = 0;
};

}  // namespace

TEST(EffectSlots, CodesDecodeToKindAndInstance) {
  struct Case {
    float value;
    bool valid;
    int32_t kind, instance;
  } cases[] = {
      {0, false, 0, 0},   {0.5f, false, 0, 0}, {1, true, EFFECT_TRANCEGATE, 0}, {5, true, EFFECT_PATTERN_DELAY, 0},
      {6, true, 5, 0},    {7, false, 0, 0},    {32, false, 0, 0},               {33, true, EFFECT_TRANCEGATE, 1},
      {35, true, 2, 1},   {38, true, 5, 1},    {65, true, 0, 2},                {70, true, EFFECT_DELAY_LINE, 2},
      {71, false, 0, 0},  {96, false, 0, 0},   {97, false, 0, 0},               {4095, false, 0, 0},
      {-3, false, 0, 0},  {NAN, false, 0, 0},  {INFINITY, false, 0, 0},         {5.9f, true, EFFECT_PATTERN_DELAY, 0},
  };
  for (const Case &c : cases) {
    EffectSlotTarget target = {-1, -1};
    EXPECT_EQ(EffectSlotDecode(c.value, &target), c.valid) << c.value;
    if (!c.valid) continue;
    EXPECT_EQ(target.kind, c.kind) << c.value;
    EXPECT_EQ(target.instance, c.instance) << c.value;
  }
  EXPECT_EQ(EffectSlotCode(EFFECT_BITCRUSHER, 1), 35);
  EXPECT_EQ(EffectSlotCode(EFFECT_PATTERN_DELAY, 0), 5);
  const char *names[] = {"Trancegate", "Five-band EQ", "Bitcrusher", "Flanger", "Pattern Delay", "Delay Line"};
  for (int k = 0; k < EFFECT_KIND_COUNT; k++) EXPECT_STREQ(EffectKindNames[k], names[k]);
}

// Every effect of every instance enabled with audible settings: only a slot
// that names one of them changes the signal.
// A read takes the sample at or below its position and the one after it,
// also just below a power of two, where the position plus one rounds up to
// two past the first.
TEST(EffectRings, ReadsTakeTheSampleAfterTheFirst) {
  struct Case {
    uint32_t capacity;
    float position;
    uint32_t i0, i1;
  };
  const Case cases[] = {
      {8, 1.5f, 1, 2},
      {8, nextafterf(1.0f, 0.0f), 0, 1},
      {8, nextafterf(2.0f, 0.0f), 1, 2},
      {8, nextafterf(4.0f, 0.0f), 3, 4},
      {100000, nextafterf(65536.0f, 0.0f), 65535, 65536},
      {8, nextafterf(8.0f, 0.0f), 7, 0},
      {8, -0.5f, 7, 0},
      {8, NAN, 0, 1},
      {8, 9.0f, 0, 1},
  };
  for (const Case &c : cases) {
    SynthRingSpot spot = SynthRingSpotAt(c.capacity, c.position);
    EXPECT_EQ(spot.i0, c.i0) << c.position;
    EXPECT_EQ(spot.i1, c.i1) << c.position;
    EXPECT_TRUE(spot.fraction >= 0 && spot.fraction < 1) << c.position;
  }
}

TEST_F(EffectsTest, SlotsThatNameNothingLeaveTheSignalAlone) {
  for (int32_t enable : EnableParameters)
    for (int i = 0; i < EFFECT_INSTANCE_COUNT; i++) Set(enable + i, 1);
  for (int i = 0; i < EFFECT_INSTANCE_COUNT; i++) {
    Set(PARAM_FIVE_BAND_EQ_MID + i, 1);
    Set(PARAM_BITCRUSHER_BITS + i, 0);
    Set(PARAM_PATTERN_DELAY_MIX + i, 1);
  }
  const std::vector<float> input = Noise(4800, 0.5f);
  const float values[] = {0, 0.5f, 7, 32, 40, 96, 97, 200, -1, NAN};
  for (float value : values) {
    SCOPED_TRACE(value);
    for (int s = 0; s < EFFECT_SLOT_COUNT; s++) Set(PARAM_EFFECT_SLOT_1 + s, value);
    std::vector<float> right;
    std::vector<float> left = Run(input, &right);
    EXPECT_EQ(memcmp(left.data(), input.data(), input.size() * sizeof(float)), 0);
    EXPECT_EQ(memcmp(right.data(), input.data(), input.size() * sizeof(float)), 0);
  }
  SynthEffectsState empty = {};
  EXPECT_EQ(memcmp(&effects, &empty, sizeof(effects)), 0);  // nothing ran, nothing allocated
}

TEST_F(EffectsTest, SlotCodeFiveRunsPatternDelayOfInstanceZero) {
  Set(PARAM_PATTERN_DELAY_ENABLE, 1);
  Set(PARAM_EFFECT_SLOT_2, 5);
  std::vector<float> out = Run(Noise(960, 0.5f));
  EXPECT_GT(effects.patternDelay[0].left.capacity, 0u);
  EXPECT_EQ(effects.patternDelay[1].left.capacity, 0u);
  EXPECT_EQ(effects.patternDelay[2].left.capacity, 0u);
  EXPECT_NE(memcmp(out.data(), Noise(960, 0.5f).data(), out.size() * sizeof(float)), 0);
}

// 35 is the Bitcrusher of instance 1: only that instance's settings count.
TEST_F(EffectsTest, SlotCodeThirtyFiveRunsBitcrusherOfInstanceOne) {
  Set(PARAM_EFFECT_SLOT_3, 35);
  Apply({{PARAM_BITCRUSHER_MIX_2, 1}, {PARAM_BITCRUSHER_BITS_2, 0}, {PARAM_BITCRUSHER_RATE_REDUCER_2, 1}});
  const std::vector<float> input = Sine(440, 0.9f, 4800);
  Set(PARAM_BITCRUSHER_ENABLE, 1);  // instance 0 on, instance 1 off: nothing
  std::vector<float> out = Run(input);
  EXPECT_EQ(memcmp(out.data(), input.data(), input.size() * sizeof(float)), 0);

  Set(PARAM_BITCRUSHER_ENABLE, 0);
  Set(PARAM_BITCRUSHER_ENABLE_2, 1);
  out = Run(input);
  std::set<float> levels(out.begin(), out.end());
  EXPECT_EQ(levels.size(), 3u);  // Bits 0: three levels (see the quantisation test)
  EXPECT_EQ(effects.crusher[0].phase, 0.0f);
  EXPECT_GT(effects.crusher[1].phase, 0.0f);
}

// Two slots naming one instance share its state: its ring is written twice
// per sample.
TEST_F(EffectsTest, SlotsNamingOneInstanceShareItsState) {
  struct Case {
    int32_t kind;
    SynthRingBuffer *ring;
  } cases[] = {{EFFECT_FLANGER, &effects.flanger[1].left}, {EFFECT_DELAY_LINE, &effects.delayLine[1].left}};
  for (const Case &c : cases) {
    SCOPED_TRACE(EffectKindNames[c.kind]);
    Use(c.kind, 1);
    for (int shared = 1; shared <= 2; shared++) {
      Set(PARAM_EFFECT_SLOT_2, shared == 2 ? static_cast<float>(EffectSlotCode(c.kind, 1)) : 0);
      SynthEffectsReset(&effects);
      Run(Noise(1000, 0.5f));
      EXPECT_EQ(c.ring->writePosition, (shared * 1000u) % c.ring->capacity);
    }
    Set(EnableParameters[c.kind] + 1, 0);
    Set(PARAM_EFFECT_SLOT_2, 0);
  }
}

// Enable at 0 or 0.5 is off, for every kind and instance, whatever the other
// settings: the output is the input, bit for bit.
TEST_F(EffectsTest, DisabledEffectsAreBitIdenticalToDry) {
  for (int32_t kind = 0; kind < EFFECT_KIND_COUNT; kind++)
    for (int i = 0; i < EFFECT_INSTANCE_COUNT; i++)
      for (float enable : {0.0f, 0.5f}) {
        SCOPED_TRACE(std::string(EffectKindNames[kind]) + " instance " + std::to_string(i));
        Use(kind, i);
        Set(EnableParameters[kind] + i, enable);
        Set(PARAM_TRANCEGATE_MIX + i, 1);
        Set(PARAM_FIVE_BAND_EQ_BASS + i, 1);
        Set(PARAM_PATTERN_DELAY_MIX + i, 1);
        const std::vector<float> input = Noise(2000, 0.7f, 7 + kind);
        std::vector<float> right;
        std::vector<float> left = Run(input, &right);
        EXPECT_EQ(memcmp(left.data(), input.data(), input.size() * sizeof(float)), 0);
        EXPECT_EQ(memcmp(right.data(), input.data(), input.size() * sizeof(float)), 0);
      }
}

TEST_F(EffectsTest, TrancegateFullMaskPassesAndEmptyMaskSilences) {
  Use(EFFECT_TRANCEGATE);
  Set(PARAM_TRANCEGATE_MIX, 1);
  const std::vector<float> input = Noise(2 * static_cast<size_t>(BEAT), 0.5f);
  instance->extras->trancegateMasks[0][0] = instance->extras->trancegateMasks[0][1] = 0xFFFF;
  std::vector<float> out = Run(input);
  EXPECT_EQ(memcmp(out.data(), input.data(), input.size() * sizeof(float)), 0);

  instance->extras->trancegateMasks[0][0] = instance->extras->trancegateMasks[0][1] = 0;
  std::vector<float> right;
  out = Run(input, &right);
  EXPECT_EQ(AudioPeak(out.data(), out.size()), 0.0f);
  EXPECT_EQ(AudioPeak(right.data(), right.size()), 0.0f);
}

// A step is an eighth of a beat. On DC the output is the gain: 1 on open
// steps, 1 - Mix on closed ones, with a linear ramp from the previous step's
// gain over the first 3% of each step.
TEST_F(EffectsTest, TrancegateStepsAtKnownTempos) {
  struct Case {
    float rate, tempo, mix;
    uint16_t mask;
    bool withoutExtras;  // then the default 0x7575 applies
  } cases[] = {
      {48000, 120, 1, 0x7575, false}, {44100, 90, 0.5f, 0x00FF, false},
      {48000, 140, 0.75f, 0x8001, false}, {48000, 120, 1, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.tempo) + " BPM, mask " + std::to_string(c.mask));
    instance->sampleRate = c.rate;
    instance->samplesPerBeat = c.rate * 60 / c.tempo;
    Use(EFFECT_TRANCEGATE);
    Set(PARAM_TRANCEGATE_MIX, c.mix);
    uint16_t mask = c.mask;
    if (c.withoutExtras) {
      PatchExtrasDestroy(&instance->extras);
      mask = 0x7575;
    } else {
      instance->extras->trancegateMasks[0][0] = instance->extras->trancegateMasks[0][1] = mask;
    }
    timeline = 0;
    double step = instance->samplesPerBeat / 8.0;
    size_t count = static_cast<size_t>(18 * step);
    std::vector<float> out = Run(std::vector<float>(count, 1.0f));
    auto gain = [&](int s) { return (mask >> (s & 15)) & 1 ? 1.0 : 1.0 - c.mix; };
    for (int s = 0; s < 18; s++) {
      size_t start = static_cast<size_t>(ceil(s * step));
      double previous = gain(s + 15), current = gain(s);
      // The ramp: at offset k into the step the gain is k / (0.03 × step) of the way.
      for (size_t k = 0; k < static_cast<size_t>(0.03 * step); k++) {
        double fraction = (start + k - s * step) / step;
        ASSERT_NEAR(out[start + k], previous + fraction / 0.03 * (current - previous), 2e-4) << s << " " << k;
      }
      for (size_t j = start + static_cast<size_t>(0.03 * step) + 1; j < static_cast<size_t>((s + 1) * step); j++)
        ASSERT_NEAR(out[j], current, 1e-6) << "step " << s << " sample " << j;
    }
  }
}

TEST_F(EffectsTest, TrancegateStereoUsesTheRightMask) {
  Use(EFFECT_TRANCEGATE);
  Set(PARAM_TRANCEGATE_MIX, 1);
  instance->extras->trancegateMasks[0][0] = 0xFFFF;
  instance->extras->trancegateMasks[0][1] = 0;
  for (float stereo : {0.0f, 0.49f, 0.5f, 1.0f}) {
    Set(PARAM_TRANCEGATE_STEREO, stereo);
    std::vector<float> right;
    std::vector<float> left = Run(std::vector<float>(6000, 1.0f), &right);
    EXPECT_EQ(AudioRms(left.data(), left.size(), 0, left.size()), 1.0) << stereo;
    EXPECT_EQ(AudioRms(right.data(), right.size(), 0, right.size()), stereo >= 0.5f ? 0.0 : 1.0) << stereo;
  }
}

// The position wraps every two beats, from any timeline, negative included;
// a timeline that is not finite gates as position 0.
TEST_F(EffectsTest, TrancegatePositionWraps) {
  Use(EFFECT_TRANCEGATE);
  Set(PARAM_TRANCEGATE_MIX, 1);
  instance->extras->trancegateMasks[0][0] = instance->extras->trancegateMasks[0][1] = 0x8000;  // step 15 only
  const double cycle = 2 * BEAT, step = BEAT / 8;
  struct Case {
    double start;
    double firstOpen;  // where step 15 begins, from the first sample
  } cases[] = {
      {-step, 0}, {cycle * 1e6 - step, 0}, {-cycle * 3 - 2 * step, step}, {0, 15 * step}, {cycle + step, 14 * step},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.start);
    timeline = c.start;
    std::vector<float> out = Run(std::vector<float>(static_cast<size_t>(cycle + 2 * step), 1.0f));
    size_t open = static_cast<size_t>(c.firstOpen);
    EXPECT_EQ(out[open + static_cast<size_t>(0.03 * step) + 1], 1.0f);
    EXPECT_EQ(out[open + static_cast<size_t>(step) - 1], 1.0f);
    EXPECT_LT(out[open + static_cast<size_t>(step) + 200], 1e-6f);  // step 0 is closed
    if (open > 200) {
      EXPECT_EQ(out[open - 200], 0.0f);
    }
  }
  timeline = NAN;
  std::vector<float> out = Run(std::vector<float>(64, 1.0f));
  EXPECT_EQ(AudioPeak(out.data(), out.size()), 1.0f);  // ramping into step 0 from the open step 15
  EXPECT_EQ(AudioNonFiniteCount(out.data(), out.size()), 0u);
}

// At gain 0.5 (A = 1) every band's numerator equals its denominator, so the
// chain passes the signal with only the rounding of float arithmetic, which
// the poles near the unit circle amplify most at high sample rates.
TEST_F(EffectsTest, EqualiserAtHalfGainsIsTransparent) {
  Use(EFFECT_FIVE_BAND_EQ);
  struct Case {
    float rate;
    double decibels;  // the largest difference allowed, relative to the input
  } cases[] = {{22050, -80}, {44100, -80}, {48000, -80}, {96000, -70}, {192000, -60}};
  for (const Case &c : cases) {
    SynthEffectsReset(&effects);
    instance->sampleRate = c.rate;
    const std::vector<float> input = Noise(static_cast<size_t>(c.rate), 0.8f, 3);
    std::vector<float> out = Run(input);
    std::vector<float> difference(input.size());
    for (size_t i = 0; i < input.size(); i++) difference[i] = out[i] - input[i];
    double relative = AudioRms(difference.data(), difference.size(), 0, difference.size()) /
                      AudioRms(input.data(), input.size(), 0, input.size());
    double peak = AudioPeak(difference.data(), difference.size()) / 0.8;
    EXPECT_LT(AudioDecibels(peak), c.decibels) << c.rate;
    EXPECT_LT(AudioDecibels(relative), c.decibels - 5) << c.rate;
  }
  for (int32_t type : {EQ_BAND_PEAKING, EQ_BAND_LOW_SHELF, EQ_BAND_HIGH_SHELF})
    for (float frequency : {0.001f, 0.02f, 0.3f, 0.48f}) {
      SynthEQBand band = {};
      SynthEQBandCoefficients(&band, type, frequency, 0.5f, 0.5f);
      EXPECT_EQ(band.b0, 1.0f);
      EXPECT_EQ(band.b1, band.a1);
      EXPECT_EQ(band.b2, band.a2);
    }
}

// Each band's gain on a steady sine, the other bands flat.
TEST_F(EffectsTest, EqualiserBandGainsOnSines) {
  struct Case {
    int32_t parameter;
    float gain;
    double frequency, decibels, tolerance;
  } cases[] = {
      {PARAM_FIVE_BAND_EQ_BASS, 1, 20, 20, 1},           {PARAM_FIVE_BAND_EQ_BASS, 0, 20, -20, 1},
      {PARAM_FIVE_BAND_EQ_BASS, 1, 5000, 0, 0.1},        {PARAM_FIVE_BAND_EQ_LOW_MID, 1, 263.73853, 20, 0.05},
      {PARAM_FIVE_BAND_EQ_MID, 1, 927.3618, 20, 0.05},   {PARAM_FIVE_BAND_EQ_MID, 0, 927.3618, -20, 0.05},
      {PARAM_FIVE_BAND_EQ_MID, 0.75, 927.3618, 10, 0.05}, {PARAM_FIVE_BAND_EQ_HIGH_MID, 1, 3260.8054, 20, 0.05},
      {PARAM_FIVE_BAND_EQ_HIGH, 1, 20000, 20, 1},        {PARAM_FIVE_BAND_EQ_HIGH, 0, 20000, -20, 1},
      {PARAM_FIVE_BAND_EQ_HIGH, 1, 200, 0, 0.1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.parameter) + " at " + std::to_string(c.gain) + ", " + std::to_string(c.frequency));
    SynthEffectsReset(&effects);
    Use(EFFECT_FIVE_BAND_EQ, 2);
    for (int b = 0; b < 5; b++) Set(PARAM_FIVE_BAND_EQ_BASS + 3 * b + 2, 0.5f);
    Set(c.parameter + 2, c.gain);
    const size_t count = 3 * static_cast<size_t>(RATE), skip = static_cast<size_t>(RATE);
    std::vector<float> right;
    std::vector<float> out = Run(Sine(c.frequency, 0.01f, count), &right);
    double in = AudioGoertzelAmplitude(Sine(c.frequency, 0.01f, count).data() + skip, count - skip, c.frequency, RATE,
                                       AUDIO_WINDOW_HANN);
    double left = AudioGoertzelAmplitude(out.data() + skip, count - skip, c.frequency, RATE, AUDIO_WINDOW_HANN);
    EXPECT_NEAR(AudioDecibels(left / in), c.decibels, c.tolerance);
    EXPECT_EQ(memcmp(out.data(), right.data(), count * sizeof(float)), 0);  // channels alike
  }
}

TEST(EffectsEQ, CoefficientsForOtherTypesChangeNothing) {
  for (int32_t type : {0, 4, -1, 100}) {
    SynthEQBand band;
    memset(&band, 0x5A, sizeof(band));
    SynthEQBand before = band;
    SynthEQBandCoefficients(&band, type, 0.1f, 0.5f, 1);
    EXPECT_EQ(memcmp(&band, &before, sizeof(band)), 0) << type;
  }
}

// With Bits b the levels are Lv = 2048 b^7 + 1.5 and the output takes the
// values ((int)(Lv + Lv x / 32767) - (int)Lv) / Lv. Flipper 0 flips bit 0,
// which pairs each even word with the next odd one, so x still covers
// -32768..32767: the integers 0 .. (int)(2 Lv), the top one above 1.
TEST_F(EffectsTest, BitcrusherQuantisationLevels) {
  struct Case {
    float bits;
    size_t levels;
  } cases[] = {{0, 4}, {0.5f, 36}, {0.75f, 550}, {1, 4100}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bits);
    Use(EFFECT_BITCRUSHER);
    Apply({{PARAM_BITCRUSHER_BITS, c.bits}, {PARAM_BITCRUSHER_MIX, 1}, {PARAM_BITCRUSHER_FLIPPER, 0},
           {PARAM_BITCRUSHER_RATE_REDUCER, 1}});
    // A slow ramp over the whole range, resting at both ends.
    std::vector<float> ramp(100, -1.0f);
    for (int i = 0; i <= 400000; i++) ramp.push_back(-1.0f + 2.0f * i / 400000);
    ramp.insert(ramp.end(), 100, 1.0f);
    std::vector<float> out = Run(ramp);
    std::set<float> values(out.begin(), out.end());
    EXPECT_EQ(values.size(), c.levels);
    float levels = 2048 * powf(c.bits, 7) + 1.5f;
    EXPECT_FLOAT_EQ(*values.rbegin(), (floorf(2 * levels) - floorf(levels)) / levels);
    EXPECT_FLOAT_EQ(*values.begin(), -floorf(levels) / levels);
  }
}

// DC 0.5 is the 16-bit word 0x3FFF; the flip bit changes its value, but a
// held 0 stays 0 whatever the bit.
TEST_F(EffectsTest, BitcrusherFlipBitAndHeldZero) {
  Use(EFFECT_BITCRUSHER);
  Apply({{PARAM_BITCRUSHER_BITS, 1}, {PARAM_BITCRUSHER_MIX, 1}, {PARAM_BITCRUSHER_RATE_REDUCER, 1}});
  struct Case {
    float flipper;
    int32_t word;  // 0x3FFF with the flipped bit, as a signed 16-bit value
  } cases[] = {{0, 0x3FFE}, {0.5f, 0x3FFF ^ (1 << 7)}, {14.5f / 15.9984f, 0x7FFF}, {1, -16385}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flipper);
    Set(PARAM_BITCRUSHER_FLIPPER, c.flipper);
    std::vector<float> out = Run(std::vector<float>(200, 0.5f));
    EXPECT_NEAR(out[199], c.word / 32767.0, 1 / 2049.5 + 1e-6);
    // The first sample or two may still show the value held before.
    out = Run(std::vector<float>(200, 0.0f));
    EXPECT_EQ(AudioPeak(out.data() + 2, out.size() - 2), 0.0f);
    out = Run(std::vector<float>(200, 1e-5f));  // k = 0 too
    EXPECT_EQ(AudioPeak(out.data() + 2, out.size() - 2), 0.0f);
  }
  Set(PARAM_BITCRUSHER_MIX, 0.25f);
  std::vector<float> out = Run(std::vector<float>(200, 1e-5f));
  EXPECT_FLOAT_EQ(out[199], 0.75e-5f);  // only the dry part
}

// The held value is taken 80 × 2^(9.070121 × Rate) times a second: on noise
// the output changes about that often.
TEST_F(EffectsTest, BitcrusherRateReducerHoldsAtItsRate) {
  Use(EFFECT_BITCRUSHER);
  Apply({{PARAM_BITCRUSHER_BITS, 1}, {PARAM_BITCRUSHER_MIX, 1}});
  for (float rate : {0.0f, 0.25f, 0.5f, 0.9f}) {
    Set(PARAM_BITCRUSHER_RATE_REDUCER, rate);
    std::vector<float> out = Run(Noise(static_cast<size_t>(RATE), 0.9f, 11));
    size_t changes = 0;
    for (size_t i = 1; i < out.size(); i++) changes += out[i] != out[i - 1];
    double expected = 80 * pow(2.0, 9.070121 * rate);
    EXPECT_NEAR(static_cast<double>(changes), expected, 2 + expected * 2e-3) << rate;
  }
}

// Mix 1 and feedback 0 leave only the delayed read: the delay is
// (minimum + depth + depth × tri) × rate on the left and 0.75 of it on the right.
TEST_F(EffectsTest, FlangerDelayFollowsItsTriangle) {
  Use(EFFECT_FLANGER);
  struct Case {
    float delay, depth, speed;
  } cases[] = {{1, 0, 0.338f}, {0.5f, 0, 0.2f}, {0, 1, 0.1f}, {0.3f, 0.5f, 0.6f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.delay) + " " + std::to_string(c.depth) + " " + std::to_string(c.speed));
    SynthEffectsReset(&effects);
    effects.flanger[0].phase = 0;
    Apply({{PARAM_FLANGER_MIX, 1}, {PARAM_FLANGER_FEEDBACK, 0.5f}, {PARAM_FLANGER_DELAY, c.delay},
           {PARAM_FLANGER_DEPTH, c.depth}, {PARAM_FLANGER_SPEED, c.speed}});
    const size_t spacing = 2400, count = 40;
    std::vector<float> impulses(spacing * count, 0.0f);
    for (size_t k = 0; k < count; k++) impulses[k * spacing] = 1;
    std::vector<float> right;
    std::vector<float> left = Run(impulses, &right);

    double minimum = pow(c.delay, 4) * 0.0199 + 0.0001, depth = pow(c.depth, 4) * 0.00995 + 0.00005;
    // The LFO phase as a 32-bit accumulator: its rounding drifts by a few
    // samples of delay over these two seconds.
    float speed = c.speed < 0.5f ? 5 * c.speed : 95 * c.speed - 45, increment = 2 * speed / RATE;
    std::vector<float> phases(impulses.size());
    float phase = 0;
    for (float &p : phases) {
      p = phase;
      phase += increment;
      if (phase >= 1) phase -= 1;
    }
    auto delayAt = [&](double t) {  // in samples, at output sample t (between two samples: linear)
      auto at = [&](size_t j) {
        double tri = phases[j] < 0.5f ? 4.0 * phases[j] - 1 : 3 - 4.0 * phases[j];
        return (minimum + depth + depth * tri) * RATE;
      };
      size_t j = static_cast<size_t>(t);
      return at(j) + (t - j) * (at(j + 1) - at(j));
    };
    for (int channel = 0; channel < 2; channel++) {
      const std::vector<float> &out = channel ? right : left;
      double scale = channel ? 0.75 : 1.0;
      for (size_t k = 0; k < count; k++) {
        // The impulse lands between two samples: its centre of mass. Read at
        // a moving position its samples sum to 1 within twice the delay's
        // slope, at most 0.07 samples per sample here.
        size_t start = k * spacing;
        double mass = 0, moment = 0;
        for (size_t j = start; j < start + 1100; j++) {
          mass += out[j];
          moment += out[j] * (j - start);
        }
        ASSERT_NEAR(mass, 1.0, 0.15) << channel << " " << k;
        double arrival = moment / mass;
        ASSERT_NEAR(arrival, scale * delayAt(start + arrival), 1.0) << channel << " " << k;
      }
    }
  }
}

// Echoes of an impulse every D samples, each feedback × the one before.
TEST_F(EffectsTest, FlangerFeedbackScalesEachPass) {
  Use(EFFECT_FLANGER);
  for (float setting : {1.0f, 0.0f, 0.75f, 0.5f}) {
    SCOPED_TRACE(setting);
    SynthEffectsReset(&effects);
    Apply({{PARAM_FLANGER_MIX, 1}, {PARAM_FLANGER_FEEDBACK, setting}, {PARAM_FLANGER_DELAY, 1},
           {PARAM_FLANGER_DEPTH, 0}, {PARAM_FLANGER_SPEED, 0.01f}});
    std::vector<float> input(5000, 0.0f);
    input[0] = 1;
    std::vector<float> out = Run(input);
    double feedback = 1.8 * setting - 0.9;
    for (int pass = 1; pass <= 4; pass++) {
      size_t centre = static_cast<size_t>(pass * 960.5);
      double sum = 0;
      for (size_t j = centre - 30; j < centre + 30; j++) sum += out[j];
      EXPECT_NEAR(sum, pow(feedback, pass - 1), 2e-3) << pass;
    }
  }
}

namespace {

// Where tap j's echo of an input at sample t0 comes out: it is read at the
// next write position less j sixteenths and 0.001 × rate × (1 + tri).
double PatternDelayArrival(double t0, int tap, double beat = BEAT, double rate = RATE) {
  double t = t0 + tap * beat / 4;
  for (int iteration = 0; iteration < 4; iteration++) {
    double phase = fmod(t * 0.19468 / rate, 1.0);
    double tri = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
    t = t0 + tap * beat / 4 - 1 + 0.001 * rate * (1 + tri);
  }
  return t;
}

struct Echo {
  double lag, level, correlation;
};

// The echo of reference near an expected lag: where it correlates best and
// its level from the energy in a window around it.
Echo EchoMeasure(const std::vector<float> &reference, const std::vector<float> &out, double expected) {
  size_t start = static_cast<size_t>(expected) - 200, length = reference.size() + 400;
  AudioLag lag = AudioLagFind(reference.data(), reference.size(), out.data() + start, length, 0, 400);
  double level = sqrt(Energy(out.data() + start, length) / Energy(reference.data(), reference.size()));
  return {static_cast<double>(start) + lag.refinedLag, level, lag.correlation};
}

}  // namespace

// The default levels 0.8, 0.4 and 0.2 at sixteenths 4, 8 and 12, with no
// per-patch block as with the default one; Mix 1 leaves only the high-passed wet.
TEST_F(EffectsTest, PatternDelayDefaultEchoes) {
  for (bool withoutExtras : {false, true}) {
    SCOPED_TRACE(withoutExtras ? "no per-patch data" : "default per-patch data");
    if (withoutExtras) PatchExtrasDestroy(&instance->extras);
    SynthEffectsReset(&effects);
    effects.patternDelay[0].phase = 0;
    Use(EFFECT_PATTERN_DELAY);
    Set(PARAM_PATTERN_DELAY_MIX, 1);
    const std::vector<float> burst = Burst();
    std::vector<float> input(80000, 0.0f);
    std::copy(burst.begin(), burst.end(), input.begin());
    std::vector<float> right;
    std::vector<float> out = Run(input, &right);
    EXPECT_EQ(memcmp(out.data(), right.data(), out.size() * sizeof(float)), 0);
    const struct {
      int tap;
      double level;
    } echoes[] = {{4, 0.8}, {8, 0.4}, {12, 0.2}};
    for (const auto &e : echoes) {
      double expected = PatternDelayArrival(0, e.tap);
      Echo echo = EchoMeasure(burst, out, expected);
      EXPECT_NEAR(echo.lag, expected, 0.5) << e.tap;
      EXPECT_NEAR(echo.level, e.level, 0.025 * e.level) << e.tap;
      EXPECT_GT(echo.correlation, 0.97) << e.tap;
    }
    // Nothing between the echoes: tap 0 and the other taps are 0.
    EXPECT_LT(AudioRms(out.data(), out.size(), 0, 23000), 1e-4);
    EXPECT_LT(AudioRms(out.data(), out.size(), 25000, 22000), 1e-4);
    EXPECT_LT(AudioRms(out.data(), out.size(), 49000, 22000), 1e-4);
  }
}

// Levels from the per-patch block: the right channel takes its own column
// only with Stereo above 0.5; tap 0 passes the dry signal through the high pass.
TEST_F(EffectsTest, PatternDelayLevelsStereoAndHighPass) {
  Use(EFFECT_PATTERN_DELAY, 1);
  Set(PARAM_PATTERN_DELAY_MIX_2, 1);
  float(*levels)[2] = instance->extras->patternDelayLevels[1];
  memset(instance->extras->patternDelayLevels[1], 0, sizeof(instance->extras->patternDelayLevels[1]));
  levels[2][0] = 0.5f;
  levels[6][1] = 1.0f;
  const std::vector<float> burst = Burst();
  std::vector<float> input(40000, 0.0f);
  std::copy(burst.begin(), burst.end(), input.begin());
  for (float stereo : {0.5f, 1.0f}) {
    SCOPED_TRACE(stereo);
    SynthEffectsReset(&effects);
    effects.patternDelay[1].phase = 0;
    Set(PARAM_PATTERN_DELAY_STEREO_2, stereo);
    std::vector<float> right;
    std::vector<float> left = Run(input, &right);
    Echo l = EchoMeasure(burst, left, PatternDelayArrival(0, 2));
    EXPECT_NEAR(l.level, 0.5, 0.0125);
    EXPECT_NEAR(l.lag, PatternDelayArrival(0, 2), 0.5);
    Echo r2 = EchoMeasure(burst, right, PatternDelayArrival(0, 2));
    Echo r6 = EchoMeasure(burst, right, PatternDelayArrival(0, 6));
    EXPECT_NEAR(r2.level, stereo > 0.5f ? 0.0 : 0.5, 0.0125);
    EXPECT_NEAR(r6.level, stereo > 0.5f ? 1.0 : 0.0, 0.025);
  }

  // Tap 0 alone: the output is the input through the 140 Hz high pass.
  memset(instance->extras->patternDelayLevels[1], 0, sizeof(instance->extras->patternDelayLevels[1]));
  levels[0][0] = levels[0][1] = 1;
  struct Case {
    double frequency, low, high;
  } cases[] = {{30, 0.15, 0.28}, {140.65, 0.65, 0.76}, {2000, 0.99, 1.0}};
  for (const Case &c : cases) {
    std::vector<float> out = Run(Sine(c.frequency, 0.5f, 96000));
    double gain = AudioGoertzelAmplitude(out.data() + 48000, 48000, c.frequency, RATE, AUDIO_WINDOW_HANN) / 0.5;
    EXPECT_GT(gain, c.low) << c.frequency;
    EXPECT_LT(gain, c.high) << c.frequency;
  }
}

// Each channel echoes only its own input, bit for bit as when both channels
// carry it: with the same taps on both sides (the default levels, mono, or
// stereo with equal columns) and with taps of their own.
TEST_F(EffectsTest, PatternDelayChannelsEchoOnlyTheirOwnInput) {
  struct Case {
    const char *name;
    float stereo;
    bool equalColumns, ownTaps;
  } cases[] = {{"default levels", 0, false, false},
               {"stereo, equal columns", 1, true, false},
               {"mono, own columns", 0, false, true},
               {"stereo, own taps", 1, false, true}};
  const std::vector<float> a = Noise(20000, 0.5f), b = Sine(310, 0.4f, 20000);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Use(EFFECT_PATTERN_DELAY, 1);
    Set(PARAM_PATTERN_DELAY_MIX_2, 0.8f);
    Set(PARAM_PATTERN_DELAY_STEREO_2, c.stereo);
    float(*levels)[2] = instance->extras->patternDelayLevels[1];
    memcpy(levels, PatternDelayDefaultLevels, sizeof(instance->extras->patternDelayLevels[1]));
    if (c.equalColumns) levels[1][0] = levels[1][1] = 0.3f;
    if (c.ownTaps) {
      levels[3][0] = 0.6f;
      levels[5][1] = 0.7f;
    }
    auto render = [&](const std::vector<float> &l, const std::vector<float> &r, std::vector<float> *outLeft,
                      std::vector<float> *outRight) {
      SynthEffectsReset(&effects);
      effects.patternDelay[1] = {};  // the high pass and the phase from the start too
      timeline = 0;
      *outLeft = l;
      *outRight = r;
      Process(*outLeft, *outRight, 37);
    };
    std::vector<float> left, right, aLeft, aRight, bLeft, bRight;
    render(a, b, &left, &right);
    render(a, a, &aLeft, &aRight);
    render(b, b, &bLeft, &bRight);
    EXPECT_EQ(memcmp(left.data(), aLeft.data(), left.size() * sizeof(float)), 0);
    EXPECT_EQ(memcmp(right.data(), bRight.data(), right.size() * sizeof(float)), 0);
    EXPECT_GT(AudioRms(right.data(), right.size(), 15000, 5000), 0.05);
  }
}

// Mix 0 writes and changes nothing (no buffer at all); disabling frees.
TEST_F(EffectsTest, PatternDelayMixZeroAndDisableFree) {
  Use(EFFECT_PATTERN_DELAY);
  Set(PARAM_PATTERN_DELAY_MIX, 0);
  const std::vector<float> input = Noise(3000, 0.5f);
  std::vector<float> out = Run(input);
  EXPECT_EQ(memcmp(out.data(), input.data(), input.size() * sizeof(float)), 0);
  EXPECT_EQ(effects.patternDelay[0].left.data, nullptr);
  EXPECT_EQ(effects.patternDelay[0].phase, 0.0f);

  Set(PARAM_PATTERN_DELAY_MIX, 0.5f);
  Run(input);
  EXPECT_EQ(effects.patternDelay[0].left.capacity, static_cast<uint32_t>(4 * BEAT + 32 + 0.006f * RATE));
  EXPECT_NE(effects.patternDelay[0].right.data, nullptr);
  Set(PARAM_PATTERN_DELAY_ENABLE, 0);
  Run(input);
  EXPECT_EQ(effects.patternDelay[0].left.data, nullptr);
  EXPECT_EQ(effects.patternDelay[0].right.data, nullptr);
  EXPECT_EQ(effects.patternDelay[0].left.capacity, 0u);
}

// An impulse: Dry now, then echoes every D = Time × 4 beats + 4 samples, the
// first gain × Wet, each later one gain × Wet × Feedback times the one before.
TEST_F(EffectsTest, DelayLineTimeLevelsAndFeedback) {
  struct Case {
    float time, dry, wet, feedback;
  } cases[] = {{0.25f, 0.66f, 0.33f, 0}, {0.5f, 1, 0.5f, 0.5f}, {1, 0, 1, 0.9f}, {0, 0.2f, 0.8f, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.time);
    SynthEffectsReset(&effects);
    Use(EFFECT_DELAY_LINE);
    Apply({{PARAM_DELAY_LINE_TIME, c.time}, {PARAM_DELAY_LINE_DRY, c.dry}, {PARAM_DELAY_LINE_WET, c.wet},
           {PARAM_DELAY_LINE_FEEDBACK, c.feedback}, {PARAM_DELAY_LINE_PAN, 0.5f}});
    size_t d = static_cast<size_t>(c.time * 4 * BEAT + 4);
    std::vector<float> input(3 * d + 100, 0.0f);
    input[0] = 1;
    std::vector<float> right;
    std::vector<float> out = Run(input, &right);
    EXPECT_FLOAT_EQ(out[0], c.dry);
    double echo = c.wet;
    for (int pass = 1; pass <= 3; pass++) {
      EXPECT_NEAR(out[pass * d], echo, 1e-6) << pass;
      EXPECT_NEAR(right[pass * d], echo, 1e-6) << pass;
      echo *= c.wet * c.feedback;
    }
    double others = 0;  // nothing off the multiples of D
    for (size_t j = 0; j < out.size(); j++)
      if (j % d) others += out[j] * out[j];
    EXPECT_EQ(others, 0.0);
  }
}

TEST_F(EffectsTest, DelayLinePanGains) {
  struct Case {
    float pan;
    double left, right;
  } cases[] = {{0.5f, 1, 1}, {0, 1, 0}, {1, 0, 1}, {0.25f, 1, 0.5}, {0.75f, 0.5, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pan);
    SynthEffectsReset(&effects);
    Use(EFFECT_DELAY_LINE);
    Apply({{PARAM_DELAY_LINE_TIME, 0.125f}, {PARAM_DELAY_LINE_WET, 0.5f}, {PARAM_DELAY_LINE_PAN, c.pan}});
    std::vector<float> input(20000, 0.0f);
    input[0] = 1;
    std::vector<float> right;
    std::vector<float> left = Run(input, &right);
    EXPECT_NEAR(left[12004] / 0.5, c.left, 1e-6);
    EXPECT_NEAR(right[12004] / 0.5, c.right, 1e-6);
  }
}

// A new tempo changes the capacities, so the delay buffers are reallocated
// empty: what was in them is gone.
TEST_F(EffectsTest, TempoChangeReallocatesTheDelayBuffers) {
  Use(EFFECT_PATTERN_DELAY);
  Set(PARAM_PATTERN_DELAY_MIX, 1);
  Set(PARAM_EFFECT_SLOT_2, static_cast<float>(EffectSlotCode(EFFECT_DELAY_LINE, 0)));
  Apply({{PARAM_DELAY_LINE_ENABLE, 1}, {PARAM_DELAY_LINE_TIME, 0.25f}, {PARAM_DELAY_LINE_DRY, 0}});
  std::vector<float> input(24000, 0.0f);
  input[0] = 1;
  Run(input);
  EXPECT_EQ(effects.patternDelay[0].left.capacity, 96320u);
  EXPECT_EQ(effects.delayLine[0].left.capacity, 96032u);

  struct Case {
    float samplesPerBeat;
    float clampedTo;
  } cases[] = {{32000, 32000}, {24000, 24000}, {1e9f, RATE * 60 / 20}, {0, RATE * 60 / 999}, {NAN, RATE * 60 / 999},
               {-5, RATE * 60 / 999}, {INFINITY, RATE * 60 / 20}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.samplesPerBeat);
    instance->samplesPerBeat = c.samplesPerBeat;
    std::vector<float> out = Run(std::vector<float>(9000, 0.0f));
    EXPECT_EQ(effects.patternDelay[0].left.capacity, static_cast<uint32_t>(4 * c.clampedTo + 32 + 0.006f * RATE));
    EXPECT_EQ(effects.delayLine[0].right.capacity, static_cast<uint32_t>(4 * c.clampedTo + 32));
    EXPECT_EQ(AudioNonFiniteCount(out.data(), out.size()), 0u);
  }

  // An impulse comes back a beat later at a steady tempo, but not when the
  // tempo changes for a moment in between.
  for (bool change : {false, true}) {
    SCOPED_TRACE(change);
    instance->samplesPerBeat = BEAT;
    Run(std::vector<float>(32, 0.0f));
    Run(input);
    if (change) {
      instance->samplesPerBeat = 32000;
      Run(std::vector<float>(32, 0.0f));
      instance->samplesPerBeat = BEAT;
    }
    std::vector<float> out = Run(std::vector<float>(30000, 0.0f));
    // The high-pass state may keep a denormal remainder of earlier echoes.
    if (change)
      EXPECT_LT(AudioPeak(out.data(), out.size()), 1e-30f);
    else
      EXPECT_GT(AudioPeak(out.data(), out.size()), 0.1f);
  }
}

TEST_F(EffectsTest, ResetFreesDelayBuffersAndClearsEqualiserHistories) {
  Set(PARAM_EFFECT_SLOT_1, static_cast<float>(EffectSlotCode(EFFECT_FLANGER, 0)));
  Set(PARAM_EFFECT_SLOT_2, static_cast<float>(EffectSlotCode(EFFECT_PATTERN_DELAY, 1)));
  Set(PARAM_EFFECT_SLOT_3, static_cast<float>(EffectSlotCode(EFFECT_DELAY_LINE, 2)));
  Apply({{PARAM_FLANGER_ENABLE, 1}, {PARAM_PATTERN_DELAY_ENABLE_2, 1}, {PARAM_DELAY_LINE_ENABLE_3, 1}});
  Run(Noise(2000, 0.5f));
  Set(PARAM_EFFECT_SLOT_1, static_cast<float>(EffectSlotCode(EFFECT_FIVE_BAND_EQ, 0)));
  Set(PARAM_EFFECT_SLOT_2, static_cast<float>(EffectSlotCode(EFFECT_BITCRUSHER, 0)));
  Apply({{PARAM_FIVE_BAND_EQ_ENABLE, 1}, {PARAM_FIVE_BAND_EQ_BASS, 0.8f}, {PARAM_BITCRUSHER_ENABLE, 1}});
  Run(Noise(2000, 0.5f));
  EXPECT_NE(effects.flanger[0].left.data, nullptr);
  EXPECT_NE(effects.patternDelay[1].right.data, nullptr);
  EXPECT_NE(effects.delayLine[2].left.data, nullptr);
  EXPECT_NE(effects.eq[0][0].y1[0], 0.0f);
  SynthCrusherState crusher = effects.crusher[0];
  float b0 = effects.eq[0][0].b0;

  SynthEffectsReset(&effects);
  for (int i = 0; i < EFFECT_INSTANCE_COUNT; i++) {
    const SynthRingBuffer *rings[] = {&effects.flanger[i].left,      &effects.flanger[i].right,
                                      &effects.patternDelay[i].left, &effects.patternDelay[i].right,
                                      &effects.delayLine[i].left,    &effects.delayLine[i].right};
    for (const SynthRingBuffer *ring : rings) {
      EXPECT_EQ(ring->data, nullptr);
      EXPECT_EQ(ring->capacity, 0u);
      EXPECT_EQ(ring->writePosition, 0u);
    }
    for (const SynthEQBand &band : effects.eq[i])
      for (int c = 0; c < 2; c++) EXPECT_TRUE(!band.x1[c] && !band.x2[c] && !band.y1[c] && !band.y2[c]);
  }
  EXPECT_EQ(memcmp(&effects.crusher[0], &crusher, sizeof(crusher)), 0);  // other states stay
  EXPECT_EQ(effects.eq[0][0].b0, b0);
}

TEST_F(EffectsTest, EnabledDelaysClearTheIdleByte) {
  struct Case {
    int32_t kind;
    float enable, mix;
    bool idleAfter;
  } cases[] = {{EFFECT_PATTERN_DELAY, 1, 0.5f, false}, {EFFECT_PATTERN_DELAY, 1, 0, false},
               {EFFECT_PATTERN_DELAY, 0, 0.5f, true},  {EFFECT_DELAY_LINE, 1, 0, false},
               {EFFECT_DELAY_LINE, 0.5f, 0, true},     {EFFECT_FIVE_BAND_EQ, 1, 0, true},
               {EFFECT_FLANGER, 1, 0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(EffectKindNames[c.kind]) + " " + std::to_string(c.enable));
    Use(c.kind);
    Set(EnableParameters[c.kind], c.enable);
    Set(PARAM_PATTERN_DELAY_MIX, c.mix);
    instance->feedback.idle.store(1);
    Run(std::vector<float>(64, 0.0f));
    EXPECT_EQ(instance->feedback.idle.load(), c.idleAfter ? 1 : 0);
    Set(EnableParameters[c.kind], 0);
  }
}

// Every setting NaN: no undefined conversion, no read outside a ring.
TEST_F(EffectsTest, NonFiniteSettingsStayDefined) {
  for (int s = 0; s < EFFECT_SLOT_COUNT; s++) {
    for (int32_t kind = 0; kind < EFFECT_KIND_COUNT; kind++) {
      Set(PARAM_EFFECT_SLOT_1 + s, static_cast<float>(EffectSlotCode(kind, s)));
      for (int32_t index = PARAM_TRANCEGATE_ENABLE; index < PARAMETER_COUNT; index++)
        Set(index, (index - PARAM_TRANCEGATE_ENABLE) % 3 == s ? NAN : 1.0f);
      for (int32_t enable : EnableParameters) Set(enable + s, 1);
      std::vector<float> right;
      std::vector<float> left = Run(Noise(500, 0.5f), &right);
      timeline = INFINITY;
      std::vector<float> laterRight;
      std::vector<float> later = Run(Noise(100, 0.5f), &laterRight);
      timeline = 0;
      left.insert(left.end(), right.begin(), right.end());
      left.insert(left.end(), later.begin(), later.end());
      left.insert(left.end(), laterRight.begin(), laterRight.end());
      size_t bad = 0;
      for (float v : left) bad += !isfinite(v);
      EXPECT_EQ(bad, 0u) << "slot " << s << ", kind " << kind;
    }
  }
}

// Many blocks of every length with all three delay kinds running: the
// buffers stay where they are once they exist.
TEST_F(EffectsTest, SteadyProcessingKeepsItsBuffers) {
  Set(PARAM_EFFECT_SLOT_1, static_cast<float>(EffectSlotCode(EFFECT_PATTERN_DELAY, 0)));
  Set(PARAM_EFFECT_SLOT_2, static_cast<float>(EffectSlotCode(EFFECT_FLANGER, 1)));
  Set(PARAM_EFFECT_SLOT_3, static_cast<float>(EffectSlotCode(EFFECT_DELAY_LINE, 2)));
  Apply({{PARAM_PATTERN_DELAY_ENABLE, 1}, {PARAM_FLANGER_ENABLE_2, 1}, {PARAM_DELAY_LINE_ENABLE_3, 1}});
  Run(Noise(64, 0.5f));
  const SynthRingBuffer *rings[] = {&effects.patternDelay[0].left, &effects.patternDelay[0].right,
                                    &effects.flanger[1].left,      &effects.flanger[1].right,
                                    &effects.delayLine[2].left,    &effects.delayLine[2].right};
  std::vector<SynthRingBuffer> before;
  for (const SynthRingBuffer *ring : rings) before.push_back(*ring);
  const std::vector<float> sourceLeft = Noise(32, 0.5f), sourceRight = Noise(32, 0.5f, 9);
  for (int block = 0; block < 20000; block++) {
    uint32_t n = 1 + block % 32;
    std::vector<float> l = sourceLeft, r = sourceRight;
    SynthEffectsProcess(instance, &effects, timeline, l.data(), r.data(), n);
    timeline += n;
  }
  for (size_t k = 0; k < before.size(); k++) {
    EXPECT_EQ(rings[k]->data, before[k].data) << k;
    EXPECT_EQ(rings[k]->capacity, before[k].capacity) << k;
  }
}

namespace {

class EffectsRenderTest : public OfflineFixture {
 protected:
  EffectsRenderTest() : OfflineFixture(RATE) {}
  SynthEffectsState *Effects() { return &host.instance->renderState->effects; }
};

}  // namespace

// The default patch's slot 1 is the Pattern Delay: a short note comes back a
// beat, two and three beats later, unless Bypass FX is on.
TEST_F(EffectsRenderTest, DefaultPatchEchoesANoteUnlessBypassed) {
  for (float bypass : {0.0f, 1.0f}) {
    SCOPED_TRACE(bypass);
    OfflineHostDestroy(&host);
    SetUp();
    OfflineHostSetParameter(&host, PARAM_BYPASS_FX, bypass);
    OfflineHostSetParameter(&host, PARAM_AMP_RELEASE_TIME, 0);
    std::vector<float> out = Render(static_cast<uint64_t>(2 * RATE), {{0, 0x90, 69, 100}, {2400, 0x80, 69, 0}});
    std::vector<float> left = AudioChannel(out.data(), out.size() / 2, 0);
    double tail = AudioRms(left.data(), left.size(), 12000, 12000);
    double echo = AudioRms(left.data(), left.size(), 24000, 2400);
    EXPECT_LT(tail, 1e-5);
    if (bypass < 0.5f) EXPECT_GT(echo, 1e-3);
    else EXPECT_LT(echo, 1e-5);
  }
}

TEST_F(EffectsRenderTest, IdleStaysClearWhileADelayIsEnabled) {
  for (float slot : {5.0f, 0.0f}) {
    SCOPED_TRACE(slot);
    OfflineHostSetParameter(&host, PARAM_EFFECT_SLOT_1, slot);
    Render(static_cast<uint64_t>(RATE / 2));  // no voice for half a second
    EXPECT_EQ(host.instance->feedback.idle.load(), slot ? 0 : 1);
  }
}

// Notes come and go over a steady render with all three delay kinds in the
// slots: after the first render their buffers never move.
TEST_F(EffectsRenderTest, SteadyRenderingKeepsTheBuffers) {
  OfflineHostSetParameter(&host, PARAM_EFFECT_SLOT_2, static_cast<float>(EffectSlotCode(EFFECT_FLANGER, 1)));
  OfflineHostSetParameter(&host, PARAM_EFFECT_SLOT_3, static_cast<float>(EffectSlotCode(EFFECT_DELAY_LINE, 2)));
  OfflineHostSetParameter(&host, PARAM_FLANGER_ENABLE_2, 1);
  OfflineHostSetParameter(&host, PARAM_DELAY_LINE_ENABLE_3, 1);
  Render(256);
  SynthEffectsState *effects = Effects();
  const SynthRingBuffer first[] = {effects->patternDelay[0].left, effects->flanger[1].right,
                                   effects->delayLine[2].left};
  for (const SynthRingBuffer &ring : first) EXPECT_NE(ring.data, nullptr);
  for (int block = 0; block < 200; block++) {
    std::vector<OfflineEvent> events;
    if (block % 5 == 0) events.push_back({0, 0x90, static_cast<uint8_t>(48 + block % 24), 100});
    if (block % 7 == 0) events.push_back({10, 0x80, static_cast<uint8_t>(48 + (block + 10) % 24), 0});
    std::vector<float> out = Render(100 + block % 300, events);
    ASSERT_EQ(AudioNonFiniteCount(out.data(), out.size()), 0u);
  }
  const SynthRingBuffer after[] = {effects->patternDelay[0].left, effects->flanger[1].right,
                                   effects->delayLine[2].left};
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(after[k].data, first[k].data) << k;
    EXPECT_EQ(after[k].capacity, first[k].capacity) << k;
  }
  // A tempo change resizes them on the next render.
  host.tempo = 90;
  Render(64);
  EXPECT_EQ(effects->patternDelay[0].left.capacity, static_cast<uint32_t>(4 * (RATE * 60 / 90) + 32 + 0.006f * RATE));
  EXPECT_EQ(effects->delayLine[2].left.capacity, static_cast<uint32_t>(4 * (RATE * 60 / 90) + 32));
  EXPECT_EQ(effects->flanger[1].left.capacity, first[1].capacity);
}

// The gate's gains, sample by sample, as fmod of the timeline gives them:
// the carried position must agree to the bit with odd tempos, fractional and
// negative timelines, odd block lengths and rates.
TEST_F(EffectsTest, TrancegateGainsMatchThePositionFormulaExactly) {
  struct Case {
    float rate, tempo;
    double start;
    uint32_t block;
  } cases[] = {
      {48000, 120, 0, 32},        {44100, 137, 12345, 7},  {48000, 91.3f, 1e9, 31}, {96000, 999, 3, 1},
      {48000, 20, 0.25, 32},      {48000, 133, -700, 13},  {22050, 177.7f, 4e15, 32}, {1, 120, 0, 5},
      {48000, 140, 9007199254740990.0, 32},
  };
  instance->extras->trancegateMasks[0][0] = 0x5A3C;
  instance->extras->trancegateMasks[0][1] = 0x0FF1;
  Use(EFFECT_TRANCEGATE);
  Set(PARAM_TRANCEGATE_MIX, 0.8f);
  Set(PARAM_TRANCEGATE_STEREO, 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.tempo) + " BPM from " + std::to_string(c.start));
    instance->sampleRate = c.rate;
    instance->samplesPerBeat = c.rate * 60 / c.tempo;
    float shortest = c.rate * 60 / 999, longest = c.rate * 60 / 20;
    double beat = std::min(std::max(instance->samplesPerBeat, shortest), longest);
    timeline = c.start;
    const size_t count = 3000;
    std::vector<float> left(count, 1.0f), right(count, 1.0f);
    Process(left, right, c.block);
    const uint32_t masks[2] = {0x5A3C, 0x0FF1};
    float closed = 1 - 0.8f;
    for (size_t j = 0; j < count; j++) {
      double position = fmod(c.start + static_cast<double>(j), 2 * beat) * 8 / beat;
      if (position < 0) position += 16;
      if (!(position >= 0 && position < 16)) position = 0;
      int32_t step = static_cast<int32_t>(position) & 15, previous = (step + 15) & 15;
      float fraction = static_cast<float>(fmod(position, 1.0));
      for (int ch = 0; ch < 2; ch++) {
        float current = (masks[ch] >> step) & 1 ? 1.0f : closed;
        float before = (masks[ch] >> previous) & 1 ? 1.0f : closed;
        float gain = fraction < 0.03f ? before + fraction * 33.333336f * (current - before) : current;
        float got = ch ? right[j] : left[j];
        ASSERT_EQ(memcmp(&gain, &got, sizeof(float)), 0) << "sample " << j << " channel " << ch;
      }
    }
  }
}

// The band coefficients are kept between blocks and follow every change of a
// band's gain and of the rate.
TEST_F(EffectsTest, EqualiserCoefficientsFollowGainAndRate) {
  Use(EFFECT_FIVE_BAND_EQ);
  const int32_t gains[EFFECT_EQ_BAND_COUNT] = {PARAM_FIVE_BAND_EQ_BASS, PARAM_FIVE_BAND_EQ_LOW_MID,
                                               PARAM_FIVE_BAND_EQ_MID, PARAM_FIVE_BAND_EQ_HIGH_MID,
                                               PARAM_FIVE_BAND_EQ_HIGH};
  const float frequencies[EFFECT_EQ_BAND_COUNT] = {140.64868f, 263.73853f, 927.3618f, 3260.8054f, 6114.526f};
  const int32_t types[EFFECT_EQ_BAND_COUNT] = {EQ_BAND_LOW_SHELF, EQ_BAND_PEAKING, EQ_BAND_PEAKING, EQ_BAND_PEAKING,
                                               EQ_BAND_HIGH_SHELF};
  struct Step {
    float rate, gain;
    int band;  // the band given the gain; the others stay
  } steps[] = {{48000, 0.7f, 0}, {48000, 0.2f, 3}, {44100, 0.2f, 3}, {44100, 0.9f, 4}, {96000, 0.9f, 4}};
  for (const Step &s : steps) {
    instance->sampleRate = s.rate;
    Set(gains[s.band], s.gain);
    std::vector<float> left(64, 0.1f), right(64, 0.1f);
    Process(left, right);
    for (int b = 0; b < EFFECT_EQ_BAND_COUNT; b++) {
      SynthEQBand expected = {};
      float frequency = std::min(frequencies[b] / s.rate, 0.48f);
      SynthEQBandCoefficients(&expected, types[b], frequency, 0.5f, instance->renderParameters[gains[b]]);
      const SynthEQBand &band = effects.eq[0][b];
      EXPECT_EQ(band.b0, expected.b0) << s.rate << " band " << b;
      EXPECT_EQ(band.b1, expected.b1) << s.rate << " band " << b;
      EXPECT_EQ(band.b2, expected.b2) << s.rate << " band " << b;
      EXPECT_EQ(band.a1, expected.a1) << s.rate << " band " << b;
      EXPECT_EQ(band.a2, expected.a2) << s.rate << " band " << b;
    }
  }
}
