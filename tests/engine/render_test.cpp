// The render driver: voice allocation, stealing, mono and legato, pieces of
// control blocks, the sound tail and its silence, resets, curve tables, the
// random draws, the rate guard and the floating-point mode.
#include "engine/patch_extras.h"
#include "engine/effects.h"
#include "engine/fast_math.h"
#include "engine/float_mode.h"
#include "engine/instance.h"
#include "engine/modulation.h"
#include "engine/render.h"
#include "tests/support/offline_fixture.h"

#include <gtest/gtest.h>
#include <float.h>
#include <math.h>
#include <string>
#include <vector>

namespace {

class RenderTest : public OfflineFixture {
 protected:
  SynthRenderState *State() { return host.instance->renderState; }
  uint64_t Voices() { return State() ? State()->activeCount : 0; }
};

OfflineEvent On(uint8_t key, uint8_t velocity = 100, uint64_t frame = 0) { return {frame, 0x90, key, velocity}; }
OfflineEvent Off(uint8_t key, uint64_t frame = 0) { return {frame, 0x80, key, 0}; }

}  // namespace

TEST_F(RenderTest, StealsTheOldestVoiceAtTheLimit) {
  Set(PARAM_MAXIMUM_POLYPHONIC_VOICES, 5);  // holds voices + 1
  Render(256);
  for (uint8_t k = 0; k < 8; k++) {
    Render(256, {On(60 + k)});
    EXPECT_EQ(Voices(), std::min<uint64_t>(k + 1, 4));
  }
  EXPECT_EQ(FeedbackGet(host.instance->feedback.stealFlash), 1.0f);  // editor hidden: it does not fall
  // The four newest notes play, oldest first.
  for (int v = 0; v < 4; v++) EXPECT_EQ(State()->voices[v].note->key, 64u + v);
}

TEST_F(RenderTest, VoiceLimitTable) {
  struct Case {
    float mono, voices;
    uint64_t limit;
  } cases[] = {{0, 0, 32}, {0, 1, 32}, {0, 3, 2}, {0, 33, 32}, {0, 34, 32}, {0, 17, 16}, {1, 17, 1}, {0.4f, 9, 8}};
  float p[PARAMETER_COUNT] = {};
  for (const Case &c : cases) {
    p[PARAM_MASTER_MONO] = c.mono;
    p[PARAM_MAXIMUM_POLYPHONIC_VOICES] = c.voices;
    EXPECT_EQ(SynthVoiceLimit(p), c.limit) << c.mono << " " << c.voices;
  }
}

TEST_F(RenderTest, LoweringTheLimitWithoutResetDropsOnlyOnNewNotes) {
  for (uint8_t k = 0; k < 10; k++) Render(64, {On(50 + k)});
  ASSERT_EQ(Voices(), 10u);
  host.instance->parameters[PARAM_MAXIMUM_POLYPHONIC_VOICES] = 5;  // no reset requested
  Render(64);
  EXPECT_EQ(Voices(), 10u);
  Render(64, {On(70)});
  EXPECT_EQ(Voices(), 10u);  // one dropped, one started
  EXPECT_EQ(State()->voices[0].note->key, 51u);

  Set(PARAM_MAXIMUM_POLYPHONIC_VOICES, 5);  // a reset trims to the limit, keeping the oldest
  Render(64);
  ASSERT_EQ(Voices(), 4u);
  EXPECT_EQ(State()->voices[0].note->key, 51u);
  EXPECT_EQ(State()->voices[3].note->key, 54u);
}

TEST_F(RenderTest, MonoReturnsToTheHeldNoteAndReleasesWhenNoneIsLeft) {
  Set(PARAM_MASTER_MONO, 1);
  Set(PARAM_PORTAMENTO_TIME, 0.5f);
  Render(256, {On(60)});
  Render(256, {On(64)});
  ASSERT_EQ(Voices(), 1u);
  EXPECT_EQ(State()->voices[0].note->key, 64u);
  Render(256, {Off(64)});
  ASSERT_EQ(Voices(), 1u);
  EXPECT_EQ(State()->voices[0].note->key, 60u);
  EXPECT_FALSE(State()->voices[0].released);
  EXPECT_EQ(State()->voices[0].pitch, 0.0f);
  // It glides from where the glide towards E had got to, down towards C.
  EXPECT_GT(State()->voices[0].glideStart, 0.0f);
  EXPECT_LT(State()->voices[0].glideStart, 400.0f);
  EXPECT_GT(State()->voices[0].glideOffset, 0.0f);
  Render(256, {Off(60)});
  ASSERT_EQ(Voices(), 1u);
  EXPECT_TRUE(State()->voices[0].released);
}

TEST_F(RenderTest, LegatoKeepsTheEnvelopesRunning) {
  Set(PARAM_MASTER_MONO, 1);
  Set(PARAM_AMP_ATTACK_TIME, 0.5f);  // 1 second
  for (float legato : {0.0f, 1.0f}) {
    SCOPED_TRACE(legato);
    Set(PARAM_LEGATO, legato);
    Render(256, {On(60)});
    Render(4096);
    float before = State()->voices[0].modulators.envelope[0].value;
    Render(256, {On(62)});
    float after = State()->voices[0].modulators.envelope[0].value;
    if (legato > 0)
      EXPECT_GT(after, before);
    else
      EXPECT_LT(after, before);  // restarted from 0
    Render(256, {Off(60), Off(62)});
    Render(48000 * 3);
  }
}

TEST_F(RenderTest, PiecesFollowTheControlBlockPattern) {
  Render(40);
  EXPECT_EQ(State()->lastPieceLength, 8u);
  for (int i = 0; i < 3; i++) {
    Render(64);  // 24, 8, 24, 8
    EXPECT_EQ(State()->lastPieceLength, 8u);
  }
  Render(1);
  EXPECT_EQ(State()->lastPieceLength, 1u);
  Render(100);  // 31, 1, 31, 1, 31, 1, 4: a misaligned block keeps alternating
  EXPECT_EQ(State()->lastPieceLength, 4u);
  Render(64);  // 28, 4, 28, 4
  EXPECT_EQ(State()->lastPieceLength, 4u);
}

TEST_F(RenderTest, SoundActiveStaysForTwoSecondsAfterTheLastVoice) {
  Set(PARAM_AMP_RELEASE_TIME, 0);
  Render(48000 * 3);  // let the reset's own tail run out
  EXPECT_FALSE(host.instance->feedback.soundActive.load());
  Render(256, {On(60)});
  Render(256, {Off(60)});
  Render(1024);
  ASSERT_EQ(Voices(), 0u);
  EXPECT_TRUE(host.instance->feedback.soundActive.load());
  Render(48000 * 2 - 2048);
  EXPECT_TRUE(host.instance->feedback.soundActive.load());
  Render(2048);
  EXPECT_FALSE(host.instance->feedback.soundActive.load());
}

TEST_F(RenderTest, ReleasedVoiceEndsAndItsNoteIsFreed) {
  Set(PARAM_AMP_RELEASE_TIME, 0.3f);  // 32 × 0.3^5 s = 78 ms
  Render(256, {On(60)});
  EXPECT_EQ(host.instance->noteCount, 1u);
  Render(256, {Off(60)});
  EXPECT_EQ(Voices(), 1u);
  Render(48000 / 4);
  EXPECT_EQ(Voices(), 0u);
  EXPECT_EQ(host.instance->noteCount, 0u);
}

TEST_F(RenderTest, VoiceStartDrawsRandomValuesInOrder) {
  Render(256, {On(60)});
  uint32_t seed = 0x12345678;
  const SynthVoice &voice = State()->voices[0];
  for (int r = 0; r < 3; r++)
    EXPECT_EQ(voice.modulators.sources[MOD_SOURCE_PER_NOTE_RND_1 + r], SynthRandomUniform(&seed)) << r;
  uint32_t fourth = SynthRandomNext(&seed);
  EXPECT_EQ(voice.detune, (fourth & 0xFFFF) / 16384.0f - 2);
  EXPECT_GE(voice.detune, -2.0f);
  EXPECT_LT(voice.detune, 2.0f);
  // Both generators free-run (retrigger off): one draw each for their start phases.
  float phase1 = SynthRandomUniform(&seed);
  float phase2 = SynthRandomUniform(&seed);
  EXPECT_EQ(State()->seed, seed);
  EXPECT_NE(phase1, phase2);

  Set(PARAM_GENERATOR_1_RETRIGGER, 1);
  Set(PARAM_GENERATOR_2_RETRIGGER, 1);
  Render(256, {On(62)});
  SynthRandomNext(&seed), SynthRandomNext(&seed), SynthRandomNext(&seed), SynthRandomNext(&seed);
  EXPECT_EQ(State()->seed, seed);  // no phase draws
}

TEST_F(RenderTest, CurveTablesRebuildOnlyForTheChangedCurve) {
  Render(64);
  uint64_t built[SYNTH_GENERATOR_CURVES];
  for (int i = 0; i < SYNTH_GENERATOR_CURVES; i++) built[i] = State()->curveTables[i].builtFrom;
  // The default curve 0 rises from 0 to 0.5 by x = 0.0625, then to 1.
  EXPECT_NEAR(State()->curveTables[0].value[4], 0.25f, 1e-6f);
  EXPECT_NEAR(State()->curveTables[0].value[127], 0.5f + 0.5f * (127 / 128.0f - 0.0625f) / 0.9375f, 1e-6f);
  EXPECT_NEAR(State()->curveTables[0].next[127], 1.0f, 1e-6f);  // wraps from near 1 back to 0: moved up by 1

  pthread_mutex_lock(&host.instance->instanceMutex);
  host.instance->extras->curves[4].points[1].y = 0.9f;
  CurveChanged(&host.instance->extras->curves[4]);
  pthread_mutex_unlock(&host.instance->instanceMutex);
  Render(64);
  for (int i = 0; i < SYNTH_GENERATOR_CURVES; i++) {
    if (i == 4)
      EXPECT_NE(State()->curveTables[i].builtFrom, built[i]);
    else
      EXPECT_EQ(State()->curveTables[i].builtFrom, built[i]);
  }
  EXPECT_NEAR(State()->curveTables[4].value[8], 0.9f, 1e-6f);
}

TEST_F(RenderTest, WithoutPerPatchDataTheDefaultCurvesPlay) {
  std::vector<float> withData = Render(4096, {On(60)});
  OfflineHost other = {};
  std::string error;
  ASSERT_TRUE(OfflineHostCreate(&other, 48000, 256, 120, &error));
  PatchExtrasDestroy(&other.instance->extras);
  std::vector<float> without(4096 * 2);
  OfflineEvent on = On(60);
  ASSERT_TRUE(OfflineHostRender(&other, &on, 1, 4096, without.data(), nullptr, &error));
  EXPECT_EQ(withData, without);
  OfflineHostDestroy(&other);
}

TEST_F(RenderTest, SampleRatesFromOneFrameToLongRendersAndBadRates) {
  for (float rate : {8000.0f, 44100.0f, 96000.0f, 192000.0f}) {
    host.instance->sampleRate = rate;
    host.sampleRate = rate;
    std::vector<float> a = Render(1, {On(60)});
    std::vector<float> b = Render(100000);
    for (float x : b) ASSERT_TRUE(std::isfinite(x)) << rate;
    Render(64, {Off(60)});
  }
  for (float rate : {0.0f, -48000.0f, NAN}) {
    host.instance->sampleRate = rate;
    std::vector<float> out(512 * 2, 1.0f);
    SynthRender(host.instance, out.data(), 512);
    for (float x : out) ASSERT_EQ(x, 0.0f) << rate;
  }
}

// Rates below 1 Hz reach the pitch and phase arithmetic with increments far
// beyond any integer; they, and rates that are not finite or absurdly high,
// render silence with a note playing. Low rates that are accepted stay finite.
TEST_F(RenderTest, EveryRateIsRefusedOrRendersFinite) {
  struct Case {
    float rate;
    bool refused;
  } cases[] = {{0, true},          {1e-9f, true},     {1e-7f, true},  {0.5f, true},   {-1, true},
               {-INFINITY, true},  {INFINITY, true},  {NAN, true},    {1e7f, true},   {1e30f, true},
               {FLT_MAX, true},    {1, false},        {2, false},     {100, false},   {8000, false}};
  for (const Case &c : cases) {
    Render(256, {On(60)});
    host.instance->sampleRate = c.rate;
    host.sampleRate = c.rate;
    std::vector<float> out(1000 * 2, 1.0f);
    for (int block = 0; block < 4; block++) {
      SynthRender(host.instance, out.data(), 1000);
      for (float x : out) {
        if (c.refused)
          ASSERT_EQ(x, 0.0f) << c.rate;
        else
          ASSERT_TRUE(std::isfinite(x)) << c.rate;
      }
    }
    host.instance->sampleRate = host.sampleRate = 48000;
    Render(4800, {Off(60)});
  }
}

// A decaying one-pole (the pattern delay's high pass, the DC blocker) would
// end on a subnormal and keep every later sample subnormal; with flushing and
// settled states the tail of a note reaches exact zeros.
TEST(RenderSilence, SilenceAfterANoteIsExactlyZeroAndNeverSubnormal) {
  for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
    OfflineHost host = {};
    std::string error;
    ASSERT_TRUE(OfflineHostCreate(&host, rate, 256, 120, &error)) << error;
    uint64_t half = static_cast<uint64_t>(rate / 2);
    OfflineEvent events[] = {On(60), Off(60, half)};
    std::vector<float> note(half * 2 * 2);
    ASSERT_TRUE(OfflineHostRender(&host, events, 2, half * 2, note.data(), nullptr, &error));
    float peak = 0;
    for (float x : note) peak = fmaxf(peak, fabsf(x));
    EXPECT_GT(peak, 0.01f) << rate;
    std::vector<float> tail(static_cast<uint64_t>(rate * 3) * 2);
    ASSERT_TRUE(OfflineHostRender(&host, nullptr, 0, tail.size() / 2, tail.data(), nullptr, &error));
    for (float x : tail) ASSERT_NE(fpclassify(x), FP_SUBNORMAL) << rate;
    std::vector<float> silence(static_cast<uint64_t>(rate) * 2);
    ASSERT_TRUE(OfflineHostRender(&host, nullptr, 0, silence.size() / 2, silence.data(), nullptr, &error));
    for (float x : silence) ASSERT_EQ(FloatBits(x), 0u) << rate;
    const SynthEffectsState &effects = host.instance->renderState->effects;
    for (const SynthPatternDelayState &delay : effects.patternDelay) {
      EXPECT_EQ(FloatBits(delay.highPassLeft), 0u) << rate;
      EXPECT_EQ(FloatBits(delay.highPassRight), 0u) << rate;
    }
    OfflineHostDestroy(&host);
  }
}

// The render sets flushing for itself and hands back the caller's mode
// exactly, whichever of the flushing bits the caller had set.
TEST_F(RenderTest, CallersFloatModeIsRestored) {
  const FloatMode original = FloatModeCurrent();
  const uint64_t plain = original.bits & ~FLOAT_MODE_FLUSH;
  std::vector<uint64_t> modes = {plain, plain | FLOAT_MODE_FLUSH};
  for (uint64_t bit = 1; bit <= FLOAT_MODE_FLUSH; bit <<= 1)
    if (FLOAT_MODE_FLUSH & bit) modes.push_back(plain | bit);
  for (uint64_t mode : modes) {
    FloatModeRestore({mode});
    std::vector<float> out(512 * 2);
    SynthRender(host.instance, out.data(), 512);
    uint64_t after = FloatModeCurrent().bits;
    FloatModeRestore(original);
    EXPECT_EQ(after, mode);
  }
  Render(4096, {On(60)});
  std::vector<float> out(512 * 2);
  SynthRender(host.instance, out.data(), 512);
  EXPECT_EQ(FloatModeCurrent().bits, original.bits);
}

// The drive stage's exp2 polynomial gives 0.9999999 at 0, so a silent input
// leaves a residue far below anything audible.
TEST_F(RenderTest, SilentWhenBothGeneratorsAreOff) {
  Set(PARAM_GENERATOR_1_ENABLE, 0);
  Set(PARAM_GENERATOR_2_ENABLE, 0);
  std::vector<float> out = Render(48000, {On(60), On(64), On(67)});
  for (float x : out) ASSERT_LT(fabsf(x), 1e-6f);  // -120 dBFS
  EXPECT_EQ(Voices(), 3u);
}

TEST_F(RenderTest, SameInputRendersTheSameBytes) {
  auto play = [](OfflineHost *h) {
    std::vector<float> out(48000 * 2);
    OfflineEvent events[] = {On(60, 100, 0), On(64, 90, 1000), Off(60, 20000), {30000, 0xE0, 0, 0x60}, Off(64, 40000)};
    std::string error;
    EXPECT_TRUE(OfflineHostRender(h, events, 5, 48000, out.data(), nullptr, &error));
    return out;
  };
  OfflineHost a = {}, b = {};
  std::string error;
  ASSERT_TRUE(OfflineHostCreate(&a, 48000, 128, 120, &error));
  ASSERT_TRUE(OfflineHostCreate(&b, 48000, 128, 120, &error));
  EXPECT_EQ(play(&a), play(&b));
  OfflineHostDestroy(&a);
  OfflineHostDestroy(&b);
}
