// Modulators: envelope timing and shapes, LFO rates free and synced, Math
// units, and how the slots add to and restore the snapshot.
#include "engine/patch_extras.h"
#include "engine/instance.h"
#include "engine/modulation.h"
#include "engine/render.h"
#include "tests/support/audio_analysis.h"
#include "tools/render/offline_host.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// Steps a voice's modulators directly, in pieces of usually 32 frames, and compares their state
// with values worked out by hand or with a second way of stepping. A test writes settings into the
// snapshot in renderParameters, then calls Start, which sets up the modulators and the slot table
// from it, and then Step, which applies the slots and takes them out again. Settings changed later
// reach running modulators only through SynthModulatorsLoad or a new Start. Further tests call the
// envelope functions alone, measure an attack in rendered audio, and check that a run of many
// pieces matches single steps bit for bit.
class ModulationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
    InstanceEngineInitialise(instance);
    instance->sampleRate = 48000;
    instance->samplesPerBeat = 24000;  // 120 BPM
  }
  void TearDown() override {
    InstanceEngineDestroy(instance);
    free(instance);
  }
  // Starts a first note's modulators from the snapshot.
  void Start() {
    // Some tests call Start several times, so phases, held values and stages from the round before
    // must be cleared.
    memset(&modulators, 0, sizeof(modulators));
    SynthVoiceModulatorsStart(&modulators, instance, true, nullptr);
    SynthSlotTableBuild(&slots, instance->renderParameters);
  }
  float Step(uint32_t n = 32, bool released = false) {
    float saved[SYNTH_SLOT_COUNT];
    float start = SynthModulatorsStep(&modulators, released, n, instance, &slots, saved);
    // The step writes modulated values into the snapshot itself. Without putting the saved ones
    // back, the next piece would add its modulation on top of this one's.
    SynthModulatorsRestore(&slots, saved, instance->renderParameters);
    return start;
  }
  MyPlugin *instance;
  SynthModulators modulators;
  SynthSlotTable slots;
};

// Seconds of an envelope time setting: 32 t^5.
double EnvelopeSeconds(double t) { return 32 * pow(t, 5); }

}  // namespace

TEST_F(ModulationTest, EnvelopeFollowsItsStagesAtTheirTimes) {
  float *p = instance->renderParameters;
  const int e = 1;  // Envelope 1
  p[PARAM_ENVELOPE_1_DELAY_TIME] = 0.5f;    // 1 s
  p[PARAM_ENVELOPE_1_ATTACK_TIME] = 0.5f;   // 1 s
  p[PARAM_ENVELOPE_1_HOLD_TIME] = 0.4f;     // 0.32768 s
  p[PARAM_ENVELOPE_1_DECAY_TIME] = 0.5f;    // 1 s
  p[PARAM_ENVELOPE_1_SUSTAIN_LEVEL] = 0.25f;
  p[PARAM_ENVELOPE_1_ATTACK_CURVE] = 0.5f;  // straight
  p[PARAM_ENVELOPE_1_DECAY_CURVE] = 0.5f;
  Start();
  const double D = EnvelopeSeconds(0.5), A = D, H = EnvelopeSeconds(0.4), Dc = D;
  // The checks must be in rising time order, because one envelope is stepped onward from each to
  // the next. Halfway through the decay from 1 to 0.25 the level is 1 - 0.5 * 0.75 = 0.625.
  struct Check {
    double seconds;
    float value;
  } checks[] = {{0.5, 0}, {D + 0.5 * A, 0.5f}, {D + A + 0.5 * H, 1}, {D + A + H + 0.5 * Dc, 1 - 0.5f * 0.75f},
                {D + A + H + Dc + 0.1, 0.25f}};
  double t = 0;
  for (const Check &c : checks) {
    // Steps while a whole piece still fits before the check. The 1e-9 absorbs rounding in the
    // summed time, and stopping up to one piece early, 0.67 ms, moves a 1 s ramp by less than the
    // 0.002 tolerance.
    while (t + 32 / 48000.0 <= c.seconds + 1e-9) {
      Step();
      t += 32 / 48000.0;
    }
    EXPECT_NEAR(modulators.envelope[e].value, c.value, 0.002) << c.seconds;
  }
  // Release: an exponent-6 curve (0.4 × 10 = 4 < 5: 1 − (1 − p)^2) from the sustain level.
  p[PARAM_ENVELOPE_1_RELEASE_TIME] = 0.5f;
  p[PARAM_ENVELOPE_1_RELEASE_CURVE] = 0.4f;
  // The modulators work from loaded settings. Loading takes in the new release time and curve but
  // keeps the running state, so the release starts from the sustain level, where Start would begin
  // the note again.
  SynthModulatorsLoad(&modulators, p);
  double released = 0;
  while (released < 0.5) {
    Step(32, true);
    released += 32 / 48000.0;
  }
  double progress = released / EnvelopeSeconds(0.5);
  // Halfway through the 1 s release the curve has covered 1 - 0.5^2 = 0.75 of the fall, which
  // leaves 0.25 * 0.25 = 0.0625.
  EXPECT_NEAR(modulators.envelope[e].value, 0.25 * (1 - (1 - pow(1 - progress, 2))), 0.002);
}

TEST_F(ModulationTest, ZeroTimesStartInHoldAndFallToSustainWithinAPiece) {
  float *p = instance->renderParameters;
  p[PARAM_ENVELOPE_2_DECAY_TIME] = 0;
  p[PARAM_ENVELOPE_2_SUSTAIN_LEVEL] = 0;
  Start();
  EXPECT_EQ(modulators.envelope[2].value, 1.0f);
  EXPECT_EQ(modulators.envelope[2].stage, ENVELOPE_HOLD);
  Step();
  EXPECT_EQ(modulators.sources[MOD_SOURCE_ENVELOPE_1 + 1], 1.0f);  // the value at the start of the piece
  // One step gives two readings: the source keeps the value from the start of the piece, while the
  // state has already gone through hold and decay to the sustain level of 0.
  EXPECT_EQ(modulators.envelope[2].value, 0.0f);
}

TEST_F(ModulationTest, EnvelopeShapes) {
  // Curve 1 raises progress to the 6th power, 0.5^6 = 0.015625, curve 0 mirrors that, and 0.5 is
  // straight. Progress 0 and 1 map to themselves whatever the curve.
  struct Case {
    float progress, curve, value;
  } cases[] = {{0.5f, 0.5f, 0.5f}, {0.5f, 1.0f, 0.015625f}, {0.5f, 0.0f, 1 - 0.015625f}, {0, 0.9f, 0}, {1, 0.1f, 1}};
  for (const Case &c : cases) EXPECT_NEAR(SynthEnvelopeShape(c.progress, c.curve), c.value, 1e-4f) << c.curve;
}

// An envelope at the end of its release keeps its value without shaping it
// again; a twin that always takes the full step must give the same bits, also
// when the curve or the time changes there (0 and odd times included).
TEST(EnvelopeRelease, TheEndOfTheReleaseGivesTheFullStepsBits) {
  struct Case {
    float release, curve, start;
    uint32_t piece;
  };
  // Most of these releases end within the first 6000 steps, before the settings change. Release
  // 1.0 lasts 32 s, or 48000 pieces of 32 frames, so that case is still falling when the changes
  // come.
  const Case cases[] = {{0.2f, 0.5f, 1.0f, 32}, {0.0f, 0.9f, 0.7f, 32}, {0.35f, 0.1f, 0.25f, 7},
                        {0.05f, 0.62f, 1.0f, 1},  {1.0f, 0.3f, 0.9f, 32}, {0.1f, 0.0f, 1e-20f, 31}};
  const float laterCurves[] = {0.5f, 0.77f, 0.0f, 1.0f};
  const float laterTimes[] = {0.0f, 0.4f, -0.1f, NAN};
  int differences = 0;
  for (const Case &c : cases) {
    SynthEnvelopeSettings settings = {0, 0, 0, 0, 0.5f, c.release, 0.5f, 0.5f, c.curve};
    // Both envelopes begin in sustain at the case's start value, so the first released step enters
    // the release stage from there.
    SynthEnvelopeState fast = {c.start, 0, 0, ENVELOPE_SUSTAIN, 0, 0}, full = fast;
    for (int step = 0; step < 12000; step++) {
      if (step == 6000) settings.releaseCurve = laterCurves[step % 4];
      if (step > 6000 && step % 1000 == 0) settings.releaseCurve = laterCurves[(step / 1000) % 4];
      // The first change of time comes at step 9500, where 19 % 4 = 3 picks NaN. Then follow 0,
      // 0.4, -0.1 and NaN again, 500 steps apart.
      if (step > 9000 && step % 500 == 0) settings.release = laterTimes[(step / 500) % 4];
      // Clearing the flag before each step keeps the twin from taking the short way at the end of
      // the release. The flag therefore differs between the two on purpose and is left out of the
      // comparison.
      full.releaseEnded = 0;
      float a = SynthEnvelopeStep(&fast, &settings, true, c.piece, 48000);
      float b = SynthEnvelopeStep(&full, &settings, true, c.piece, 48000);
      // Comparing bytes lets equal NaNs pass and tells 0 from -0, which == would do the other way
      // round.
      bool same = memcmp(&a, &b, sizeof(a)) == 0 && memcmp(&fast.value, &full.value, sizeof(float)) == 0 &&
                  memcmp(&fast.progress, &full.progress, sizeof(float)) == 0 && fast.stage == full.stage;
      if (!same && differences++ < 3)
        ADD_FAILURE() << "release " << c.release << ", curve " << c.curve << ", step " << step << ": " << fast.value
                      << " against " << full.value;
    }
    EXPECT_EQ(fast.stage, ENVELOPE_RELEASE);
  }
  EXPECT_EQ(differences, 0);
}

// Once in sustain and not released, an envelope stays there at its level
// whatever the stage times (huge, infinite, NaN), piece lengths and rates.
TEST(EnvelopeSustain, HoldsUntilReleased) {
  const float times[][4] = {{0, 0, 0, 0}, {0.3f, 0.5f, 0.1f, 0.9f}, {1, 1, 1, 1}, {1e30f, 0, 2, 0},
                            {INFINITY, 0.2f, 0, INFINITY}, {NAN, 0.1f, 0.1f, 0.1f}, {-0.0f, 0, 0, 0}};
  const float sustains[] = {0.0f, 0.4f, 1.0f, 1.7f, NAN};
  for (const auto &t : times)
    for (float sustain : sustains) {
      SynthEnvelopeSettings settings = {t[0], t[1], t[2], t[3], sustain, 0.3f, 0.5f, 0.5f, 0.5f};
      // The value starts at 0.5, which is none of the sustain levels, so the step has to set it.
      // Progress 0.25 is a marker that must come through untouched.
      SynthEnvelopeState state = {0.5f, 0, 0.25f, ENVELOPE_SUSTAIN, 0, 0};
      for (uint32_t piece : {32u, 1u, 17u, 32u})
        for (float rate : {48000.0f, 1.0f, 9999999.0f}) SynthEnvelopeStep(&state, &settings, false, piece, rate);
      // The form of the comparison matters for NaN: NaN < 1 is false, so a NaN sustain gives level
      // 1, as 1.7 does.
      float level = sustain < 1 ? sustain : 1;
      EXPECT_EQ(state.stage, ENVELOPE_SUSTAIN) << t[0] << " " << sustain;
      EXPECT_EQ(memcmp(&state.value, &level, sizeof(float)), 0) << t[0] << " " << sustain << ": " << state.value;
      EXPECT_EQ(state.progress, 0.25f);
      // One released step must leave sustain whatever the stage times, NaN and infinity included.
      SynthEnvelopeStep(&state, &settings, true, 32, 48000);
      EXPECT_EQ(state.stage, ENVELOPE_RELEASE);
    }
}

TEST_F(ModulationTest, SlotsAddUpClampAndAreRestored) {
  float *p = instance->renderParameters;
  // LFO 1 assignment 1 and Envelope 1 assignment 1 both on Filter Resonance.
  p[PARAM_LFO_1_ASSIGNMENT_1_DESTINATION] = PARAM_FILTER_RESONANCE + 1;
  p[PARAM_ENVELOPE_1_ASSIGNMENT_1_DESTINATION] = PARAM_FILTER_RESONANCE + 1;
  p[PARAM_FILTER_RESONANCE] = 0.25f;
  struct Case {
    float lfoAmount, envelopeAmount;
  } cases[] = {{0.5f, 0.5f}, {1.0f, 0.5f}, {1.0f, 1.0f}, {0.0f, 0.5f}};
  for (const Case &c : cases) {
    p[PARAM_LFO_1_ASSIGNMENT_1_AMOUNT] = c.lfoAmount;
    p[PARAM_ENVELOPE_1_ASSIGNMENT_1_AMOUNT] = c.envelopeAmount;
    Start();
    float saved[SYNTH_SLOT_COUNT];
    // Calls the step directly instead of the fixture's Step, because the modulated value has to be
    // read before the restore.
    SynthModulatorsStep(&modulators, false, 32, instance, &slots, saved);
    float lfo = modulators.sources[MOD_SOURCE_LFO_1], envelope = modulators.sources[MOD_SOURCE_ENVELOPE_1];
    // An amount from 0 to 1 stands for a depth from -1 to 1, so 0.5 adds nothing and 0 subtracts
    // the whole source. The sum is clamped after each slot, not once at the end, so the order of
    // the slots counts: the LFO comes first, then the envelope.
    float expected = 0.25f + (2 * c.lfoAmount - 1) * lfo;
    expected = expected < 0 ? 0 : expected > 1 ? 1 : expected;
    expected += (2 * c.envelopeAmount - 1) * envelope;
    expected = expected < 0 ? 0 : expected > 1 ? 1 : expected;
    EXPECT_NEAR(p[PARAM_FILTER_RESONANCE], expected, 1e-6f) << c.lfoAmount << " " << c.envelopeAmount;
    SynthModulatorsRestore(&slots, saved, p);
    EXPECT_EQ(p[PARAM_FILTER_RESONANCE], 0.25f);
  }
  // Amount 1 with a source of 1 adds 1, clamped: Envelope 1 starts at 1 (all times 0).
  p[PARAM_ENVELOPE_1_DECAY_TIME] = 0.9f;
  p[PARAM_LFO_1_ASSIGNMENT_1_AMOUNT] = 0.5f;
  p[PARAM_ENVELOPE_1_ASSIGNMENT_1_AMOUNT] = 1.0f;
  Start();
  float saved[SYNTH_SLOT_COUNT];
  SynthModulatorsStep(&modulators, false, 32, instance, &slots, saved);
  EXPECT_EQ(p[PARAM_FILTER_RESONANCE], 1.0f);
  SynthModulatorsRestore(&slots, saved, p);
}

TEST_F(ModulationTest, SlotTableMapsTheFixedAssignments) {
  // The parameter numbers are written out as plain integers so that a shift in the parameter list
  // or the slot order fails here. A source of -1 marks a slot without a fixed source, and such a
  // slot takes its source from a parameter, as slot 4 shows below.
  struct Case {
    int slot, source, destinationParameter, amountParameter;
  } cases[] = {
      {0, -1, 150, 168}, {1, -1, 151, 169}, {2, -1, 153, 171}, {5, -1, 157, 175}, {6, 0, 108, 117},
      {7, 0, 111, 120},  {9, 1, 109, 118},  {14, 2, 116, 125}, {15, 4, 78, 87},   {23, 6, 86, 95},
      {24, 14, 132, 138}, {25, 14, 134, 140}, {27, 15, 133, 139}, {29, 15, 137, 143},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(SynthSlots[c.slot].fixedSource, c.source) << c.slot;
    EXPECT_EQ(SynthSlots[c.slot].destinationParameter, c.destinationParameter) << c.slot;
    EXPECT_EQ(SynthSlots[c.slot].amountParameter, c.amountParameter) << c.slot;
  }
  EXPECT_EQ(SynthSlots[4].sourceParameter, PARAM_MATRIX_SOURCE_1 + 2);
}

TEST_F(ModulationTest, LfoRatesFreeAndTempoSynced) {
  float *p = instance->renderParameters;
  // Free: 100 × rate^4 Hz.
  p[PARAM_LFO_1_RATE_TEMPO_SYNC] = 0;
  p[PARAM_LFO_1_RATE] = 0.5f;  // 6.25 Hz
  Start();
  for (int i = 0; i < 150; i++) Step();  // 0.1 s
  // 150 pieces of 32 frames are 4800 frames or 0.1 s, which at 6.25 Hz gives a phase of 0.625.
  EXPECT_NEAR(modulators.lfo[0].phase, fmod(0.1 * 6.25, 1), 1e-3);
  // Synced at 120 BPM: the default rate selects "1/4", one cycle per beat.
  p[PARAM_LFO_1_RATE_TEMPO_SYNC] = 1;
  p[PARAM_LFO_1_RATE] = 0.5925926f;
  Start();
  // 375 pieces are 12000 frames, half of the 24000 samples per beat set in SetUp.
  for (int i = 0; i < 375; i++) Step();  // 0.25 s, half a beat
  EXPECT_NEAR(modulators.lfo[0].phase, 0.5, 1e-3);
  // The index is cut off, not rounded: 0.5925926 * 26.9973 is about 15.998 and gives entry 15,
  // which is one beat long.
  EXPECT_EQ(static_cast<int>(0.5925926f * 26.9973f), 15);
  EXPECT_EQ(SynthLfoBeats[15], 1.0f);
  // Rate 0 stands still.
  p[PARAM_LFO_1_RATE_TEMPO_SYNC] = 0;
  p[PARAM_LFO_1_RATE] = 0;
  Start();
  for (int i = 0; i < 100; i++) Step();
  EXPECT_EQ(modulators.lfo[0].phase, 0.0f);
}

TEST_F(ModulationTest, OneShotLfoStopsAtItsEnd) {
  float *p = instance->renderParameters;
  p[PARAM_LFO_2_LOOP] = 0;
  p[PARAM_LFO_2_RATE_TEMPO_SYNC] = 0;
  p[PARAM_LFO_2_RATE] = 0.6f;  // 12.96 Hz
  Start();
  // At 12.96 Hz a cycle takes about 116 pieces, so 300 pieces would wrap a looping LFO more than
  // twice. The one-shot must stand at exactly 1.
  for (int i = 0; i < 300; i++) Step();
  EXPECT_EQ(modulators.lfo[1].phase, 1.0f);
  EXPECT_TRUE(modulators.lfo[1].looped);
  Step();
  // The default LFO curve ends at (1, 0).
  EXPECT_NEAR(modulators.sources[MOD_SOURCE_LFO_1 + 1], 0.0f, 1e-6f);
}

TEST_F(ModulationTest, MathUnitsSampleSmoothAndShape) {
  float *p = instance->renderParameters;
  // No source: the output curve at 0.
  p[PARAM_MATH_1_SOURCE] = 0;
  Start();
  Step();
  EXPECT_EQ(modulators.sources[MOD_SOURCE_MATH_1], 0.0f);
  // S&H rate 1 samples every piece; smoothing 0 gives f = n × 200 / rate.
  p[PARAM_MATH_1_SOURCE] = MOD_SOURCE_VELOCITY + 1;
  p[PARAM_MATH_1_SH_RATE] = 1;
  p[PARAM_MATH_1_SMOOTHING] = 0;
  Start();
  // The source is written by hand after Start, since Start clears the whole struct. The step
  // leaves it as written.
  modulators.sources[MOD_SOURCE_VELOCITY] = 0.8f;
  Step();
  EXPECT_EQ(modulators.math[0].held, 0.8f);
  // f is 32 * 200 / 48000 = 0.1333, so t is about 0.445 and the coefficient t / (1 + t) about
  // 0.308. Even at smoothing 0 the output therefore needs several pieces to reach the held value.
  float f = 32 * 200 / 48000.0f;
  float t = tanf(3.1415925f * f);
  EXPECT_NEAR(modulators.math[0].smoothCoefficient, t / (1 + t), 1e-6f);
  modulators.sources[MOD_SOURCE_VELOCITY] = 0.2f;
  Step();
  EXPECT_EQ(modulators.math[0].held, 0.2f);
  // S&H rate 0 holds what it sampled first.
  p[PARAM_MATH_1_SH_RATE] = 0;
  Start();
  modulators.sources[MOD_SOURCE_VELOCITY] = 0.7f;
  Step();
  modulators.sources[MOD_SOURCE_VELOCITY] = 0.1f;
  // Fifty pieces let the smoother settle on the held 0.7, although the source has since dropped to
  // 0.1.
  for (int i = 0; i < 50; i++) Step();
  EXPECT_EQ(modulators.math[0].held, 0.7f);
  EXPECT_NEAR(modulators.sources[MOD_SOURCE_MATH_1], 0.7f, 1e-3f);  // default curve is the diagonal
}

TEST(ModulationAudio, AmpEnvelopeAttackTimeMeasuredInTheOutput) {
  OfflineHost host = {};
  std::string error;
  ASSERT_TRUE(OfflineHostCreate(&host, 48000, 256, 120, &error));
  OfflineHostSetParameter(&host, PARAM_AMP_ATTACK_TIME, 0.4f);  // 0.32768 s
  // A hold of 0.6 lasts about 2.5 s, longer than the 1 s rendered, so the level stays full after
  // the attack and can serve as the reference.
  OfflineHostSetParameter(&host, PARAM_AMP_HOLD_TIME, 0.6f);
  std::vector<float> out(48000 * 2);
  OfflineEvent on = {0, 0x90, 69, 127};
  ASSERT_TRUE(OfflineHostRender(&host, &on, 1, 48000, out.data(), nullptr, &error));
  std::vector<float> left = AudioChannel(out.data(), 48000, 0);
  // Attack curve 0.5: linear. The level over 10 ms windows rises in proportion to time.
  double full = AudioRms(left.data(), left.size(), 16500, 960);
  double quarter = AudioRms(left.data(), left.size(), 3452, 960);  // around 0.082 s
  double half = AudioRms(left.data(), left.size(), 7384, 960);     // around 0.164 s
  EXPECT_NEAR(quarter / full, 0.25, 0.02);
  EXPECT_NEAR(half / full, 0.5, 0.02);
  OfflineHostDestroy(&host);
}

namespace {

struct RunCase {
  const char *name;
  // Pairs of parameter index and value, written into the snapshot before the modulators start.
  std::vector<std::pair<int32_t, float>> settings;
  int lead;  // pieces stepped one by one before the run
  std::vector<std::pair<int32_t, float>> reload = {};  // then set and loaded
};

// Every field a later piece or the unit displays can read.
std::string ModulatorsDifference(const SynthModulators &a, const SynthModulators &b) {
  // Compares bits, so that a NaN equals itself and 0 differs from -0. The function returns the
  // name of the first part that differs, or an empty string when all of them match.
  auto same = [](float x, float y) { return memcmp(&x, &y, sizeof(float)) == 0; };
  for (int k = 0; k < 3; k++)
    if (!same(a.lfo[k].phase, b.lfo[k].phase) || a.lfo[k].looped != b.lfo[k].looped)
      return "LFO " + std::to_string(k + 1);
  for (int e = 0; e < 4; e++) {
    const SynthEnvelopeState &x = a.envelope[e], &y = b.envelope[e];
    if (!same(x.value, y.value) || !same(x.releaseStart, y.releaseStart) || !same(x.progress, y.progress) ||
        x.stage != y.stage || x.releaseEnded != y.releaseEnded || !same(x.releaseEndCurve, y.releaseEndCurve))
      return "envelope " + std::to_string(e);
  }
  for (int m = 0; m < 2; m++) {
    const SynthMathState &x = a.math[m], &y = b.math[m];
    if (!same(x.phase, y.phase) || !same(x.held, y.held) || !same(x.smoothState, y.smoothState) ||
        !same(x.smoothCoefficient, y.smoothCoefficient) || x.coefficientLength != y.coefficientLength ||
        x.started != y.started)
      return "Math " + std::to_string(m + 1);
  }
  for (int s = 0; s < SYNTH_SOURCE_COUNT; s++)
    if (!same(a.sources[s], b.sources[s])) return "source " + std::to_string(s);
  if (a.noiseSeed != b.noiseSeed) return "noise seed";
  if (!same(a.ampEnd, b.ampEnd)) return "amp envelope end";
  return "";
}

}  // namespace

// A run of pieces leaves the modulators as the same pieces stepped one by one:
// LFOs looping, one-shot, before their first loop, free and synced, Math units
// settled and smoothing, held values and sources that make it step piece by
// piece, envelopes in every stage.
TEST_F(ModulationTest, RunOfPiecesGivesTheStepsBitForBit) {
  const RunCase cases[] = {
      {"default", {}, 0},
      {"default, long since started", {}, 3000},
      {"one-shot and free LFOs",
       {{PARAM_LFO_1_LOOP, 0}, {PARAM_LFO_2_RATE_TEMPO_SYNC, 0}, {PARAM_LFO_2_RATE, 0.83f},
        {PARAM_LFO_3_RATE_TEMPO_SYNC, 0}, {PARAM_LFO_3_RATE, 0.07f}, {PARAM_LFO_3_LOOP, 0}},
       5},
      {"fast synced LFOs", {{PARAM_LFO_1_RATE, 1}, {PARAM_LFO_2_RATE, 0.97f}, {PARAM_LFO_3_RATE, 0}}, 1},
      {"LFO rates out of range", {{PARAM_LFO_1_RATE_TEMPO_SYNC, 0}, {PARAM_LFO_1_RATE, 0}, {PARAM_LFO_2_RATE_TEMPO_SYNC, 0},
                                  {PARAM_LFO_2_RATE, NAN}, {PARAM_LFO_3_RATE_TEMPO_SYNC, 0}, {PARAM_LFO_3_RATE, 3}},
       2},
      {"Math units sampling often and smoothing",
       {{PARAM_MATH_1_SH_RATE, 1}, {PARAM_MATH_1_SMOOTHING, 0.9f}, {PARAM_MATH_2_SH_RATE, 0.71f},
        {PARAM_MATH_2_SMOOTHING, 0.4f}},
       1},
      {"Math unit reading noise", {{PARAM_MATH_1_SOURCE, 1 + MOD_SOURCE_NOISE_1}, {PARAM_MATH_1_SMOOTHING, 0.6f}}, 1},
      {"Math unit reading the other", {{PARAM_MATH_2_SOURCE, 1 + MOD_SOURCE_MATH_1}, {PARAM_MATH_1_SH_RATE, 0.5f}}, 1},
      {"envelopes in delay, attack, hold and decay",
       {{PARAM_ENVELOPE_1_DELAY_TIME, 0.45f}, {PARAM_ENVELOPE_2_ATTACK_TIME, 0.5f}, {PARAM_ENVELOPE_3_HOLD_TIME, 0.4f},
        {PARAM_ENVELOPE_3_DECAY_TIME, 0.55f}, {PARAM_AMP_ATTACK_TIME, 0.3f}},
       2},
      {"negative envelope times", {{PARAM_ENVELOPE_1_DECAY_TIME, -0.5f}, {PARAM_ENVELOPE_2_SUSTAIN_LEVEL, 2}}, 4},
      {"settings loaded in sustain",
       {},
       400,
       {{PARAM_ENVELOPE_1_SUSTAIN_LEVEL, 0.3f}, {PARAM_AMP_SUSTAIN_LEVEL, 0.2f}, {PARAM_LFO_1_RATE, 0.8f},
        {PARAM_MATH_1_SMOOTHING, 0.5f}, {PARAM_MATH_2_SH_RATE, 0.9f}}},
  };
  // Length 7 makes the pieces shorter than the usual 32 frames, so nothing tied to the full length
  // can pass unnoticed.
  const uint32_t lengths[] = {32, 7};
  // The count of 40000 pieces of 32 frames covers about 27 s, long enough for envelopes to reach
  // sustain and LFOs to loop many times.
  const uint64_t counts[] = {2, 3, 8, 1000, 40000};
  for (const RunCase &c : cases)
    for (uint32_t length : lengths)
      for (uint64_t count : counts) {
        // Each combination gets a fresh engine, so no settings are left over from the case before.
        // The destroy must come before the memset, which would wipe what it has to release, and
        // TearDown destroys the last engine.
        InstanceEngineDestroy(instance);
        memset(static_cast<void *>(instance), 0, sizeof(MyPlugin));
        InstanceEngineInitialise(instance);
        instance->sampleRate = 48000;
        instance->samplesPerBeat = 24000;
        for (const auto &s : c.settings) instance->renderParameters[s.first] = s.second;
        slots = {};
        SynthSlotTableBuild(&slots, instance->renderParameters);
        // The set of sources the slots read is filled in separately from the table build, and both
        // ways of stepping then use this same table.
        slots.readSources = SynthSlotReadSources(&slots);
        memset(&modulators, 0, sizeof(modulators));
        SynthVoiceModulatorsStart(&modulators, instance, true, nullptr);
        // Set after the start, which would otherwise have the last word, so that the noise is the
        // same in every combination.
        modulators.noiseSeed = 0x9e3779b9u;
        for (int i = 0; i < c.lead; i++) Step();
        for (const auto &s : c.reload) instance->renderParameters[s.first] = s.second;
        // Loads in every case, also with an empty reload list. The running state survives, so the
        // settings change in the middle of a note.
        SynthModulatorsLoad(&modulators, instance->renderParameters);
        // The copy is taken only after the lead pieces and the load, so that both ways of stepping
        // begin from the same bits.
        SynthModulators expected = modulators;
        for (uint64_t i = 0; i < count; i++) {
          float saved[SYNTH_SLOT_COUNT];
          // None of the cases sets a slot destination, so the saved values are not put back here.
          // A case that did would need SynthModulatorsRestore after each step.
          SynthModulatorsStep(&expected, false, length, instance, &slots, saved);
        }
        // Covers all the pieces in one call. Any shortcut it takes over settled envelopes or LFO
        // phases has to end on the same bits as the loop above.
        SynthModulatorsStepRun(&modulators, length, count, instance, &slots);
        EXPECT_EQ(ModulatorsDifference(expected, modulators), "")
            << c.name << ", " << count << " pieces of " << length;
      }
}
