// The stretch-at-a-time paths of the pattern delay, delay line and flanger
// against the sample-by-sample references: the same samples, bit for bit, over tempos, rates, settings and pieces.
#include "engine/effects.h"
#include "engine/instance.h"
#include "engine/patch_extras.h"
#include "tests/engine/effects_reference.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

// The layouts differ in how the two channels use the taps, which is what decides how much work
// they can share: equal levels, equal taps at unequal levels, no tap in common, or all taps in
// use.
enum Levels { LEVELS_DEFAULT, LEVELS_MONO, LEVELS_STEREO_SAME, LEVELS_STEREO_APART, LEVELS_EVERY_TAP };

// Levels by step and channel, tap 0 being the dry signal.
void LevelsFill(Levels kind, float levels[PATTERN_DELAY_STEP_COUNT][PATTERN_DELAY_CHANNEL_COUNT]) {
  // The sizes are taken from the default table because levels is a pointer here, as any array
  // parameter is, and its own sizeof would be that of a pointer.
  memcpy(levels, PatternDelayDefaultLevels, sizeof(PatternDelayDefaultLevels));
  if (kind == LEVELS_DEFAULT) return;
  // From here the layouts start from silence, so a tap that a case does not set has level 0 on
  // both channels.
  memset(levels, 0, sizeof(PatternDelayDefaultLevels));
  switch (kind) {
    case LEVELS_MONO:  // the nearest and the farthest taps, and the dry signal
      levels[0][0] = levels[0][1] = 0.5f;
      levels[1][0] = levels[1][1] = 0.9f;
      levels[6][0] = levels[6][1] = 0.35f;
      levels[15][0] = levels[15][1] = 0.3f;
      break;
    case LEVELS_STEREO_SAME:  // the same taps at other levels: the channels share their spots
      levels[2][0] = 0.7f, levels[2][1] = 0.2f;
      levels[9][0] = 0.1f, levels[9][1] = 0.6f;
      levels[14][0] = 0.45f, levels[14][1] = 0.8f;
      break;
    // Left has taps 1, 8 and 15, right has 3 and 11 and the dry signal, so no step is heard on
    // both channels.
    case LEVELS_STEREO_APART:  // taps of their own
      levels[0][1] = 0.25f;
      levels[1][0] = 0.6f;
      levels[3][1] = 0.9f;
      levels[8][0] = 0.4f;
      levels[11][1] = 0.55f;
      levels[15][0] = 0.2f;
      break;
    case LEVELS_EVERY_TAP:
      // Left rises with the step while right falls, so a mix-up of taps or channels changes the
      // sum: step 10 has 0.35 on the left and 0.3 on the right.
      for (int k = 0; k < PATTERN_DELAY_STEP_COUNT; k++) {
        levels[k][0] = 0.05f + 0.03f * static_cast<float>(k);
        levels[k][1] = 0.5f - 0.02f * static_cast<float>(k);
      }
      break;
    // The early return has already dealt with this value; the label keeps the switch complete over
    // the enum.
    case LEVELS_DEFAULT: break;
  }
}

struct Case {
  const char *name;
  float rate;
  float bpm;
  float mix;
  Levels levels;
  bool stereo;
  float phase;              // the LFO's phase at the start
  std::vector<uint32_t> pieces;  // lengths taken in turn
  double seconds;
  bool gap;  // silence long enough for every echo to die between two bursts of noise
};

// Piece lengths taken in turn: the control block, odd lengths around the
// stretches, and long ones.
const std::vector<uint32_t> ControlPieces = {32};
// One round adds up to 306 samples, which is not a multiple of 32, so successive rounds begin at
// other offsets from a 32-sample grid.
const std::vector<uint32_t> OddPieces = {1, 7, 64, 33, 100, 3, 31, 65, 2};
const std::vector<uint32_t> LongPieces = {256, 1000, 4096};

// Calls step(at, n) for consecutive pieces covering count samples.
template <typename Step>
void PiecesRun(const std::vector<uint32_t> &pieces, size_t count, Step step) {
  // The list must not be empty and needs a length above 0, or the loop could not advance. The last
  // piece is cut to fit: 100 samples in OddPieces run as 1, 7, 64 and 28. A count of 0 makes no
  // call.
  size_t at = 0;
  for (size_t k = 0; at < count; k++) {
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(pieces[k % pieces.size()], count - at));
    step(at, n);
    at += n;
  }
}

// The echoes died away to exact zeros before the second burst.
void ExpectSilentBefore(const std::vector<float> &left, const std::vector<float> &right, size_t gapEnd) {
  // The assertion ends only this helper, so a caller has to check HasFatalFailure to stop as well.
  // gapEnd must be at least 64, since the subtraction is unsigned.
  for (size_t i = gapEnd - 64; i < gapEnd; i++) ASSERT_TRUE(left[i] == 0 && right[i] == 0) << i;
}

// Noise on both channels (the right one quieter and of its own), or bursts
// of it around a long silence.
void InputFill(bool gap, size_t count, size_t gapStart, size_t gapEnd, std::vector<float> *left,
               std::vector<float> *right) {
  left->assign(count, 0.0f);
  right->assign(count, 0.0f);
  // The fixed seed gives every render of a case, and every repeat of the test, the same noise.
  uint32_t seed = 12345;
  for (size_t i = 0; i < count; i++) {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits of the seed fit a float exactly, and dividing by 2^23 puts them in 0 to 2,
    // so the result runs from -1 up to just under 1: a seed of 0x80000000 gives 0.
    float a = static_cast<float>(seed >> 8) / 8388608.0f - 1;
    seed = seed * 1664525u + 1013904223u;
    float b = static_cast<float>(seed >> 8) / 8388608.0f - 1;
    // Skipping only after both draws keeps the generator in step, so the noise outside the gap is
    // the same as it would be without one.
    if (gap && i >= gapStart && i < gapEnd) continue;
    (*left)[i] = 0.8f * a;
    (*right)[i] = 0.4f * b;
  }
}

// The first sample whose bits differ in either channel, or count.
size_t FirstDifference(const std::vector<float> &left, const std::vector<float> &right,
                       const std::vector<float> &expectLeft, const std::vector<float> &expectRight) {
  // The four vectors must have the same length. Since feedback carries one wrong sample into many
  // later ones, the first index is the useful one to report.
  for (size_t i = 0; i < left.size(); i++)
    if (memcmp(&left[i], &expectLeft[i], sizeof(float)) != 0 || memcmp(&right[i], &expectRight[i], sizeof(float)) != 0)
      return i;
  return left.size();
}

// Holds one engine instance and one effects state for the tests below. A render goes through
// Start, which clears the state and picks the effect, then the test sets its parameters, and
// Process changes the buffers in place.
class EffectPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // The instance is zeroed raw memory that no constructor has run on, so it is set up and torn
    // down by the engine's own calls and ends with free, not delete.
    instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
    InstanceEngineInitialise(instance);
  }
  void TearDown() override {
    SynthEffectsReset(&effects);
    // The switch takes no instance, so its setting outlasts this fixture; it is turned on again
    // for the tests that follow.
    SynthEffectsSilenceSkipSetForTests(true);
    InstanceEngineDestroy(instance);
    free(instance);
  }

  // Fresh effect states and the rate, tempo and slot 1 for a render.
  float *Start(float rate, float bpm, int32_t kind, bool skip) {
    // The reset has to come before the zeroing, which overwrites whatever the state still holds
    // from the last render.
    SynthEffectsReset(&effects);
    effects = {};
    SynthEffectsSilenceSkipSetForTests(skip);
    instance->sampleRate = rate;
    // A beat at 48 kHz and 120 BPM is 24000 samples.
    instance->samplesPerBeat = rate * 60 / bpm;
    float *p = instance->renderParameters;
    for (int s = 0; s < EFFECT_SLOT_COUNT; s++) p[PARAM_EFFECT_SLOT_1 + s] = 0;
    // The 1 must match the index the tests use elsewhere, as in PARAM_PATTERN_DELAY_MIX + 1 and
    // effects.flanger[1]; otherwise the settings would go to a unit that the slot does not run.
    p[PARAM_EFFECT_SLOT_1] = static_cast<float>(EffectSlotCode(kind, 1));
    return p;
  }
  // Runs slot 1 over both channels in the pieces given, taken in turn.
  void Process(const std::vector<uint32_t> &pieces, std::vector<float> *left, std::vector<float> *right) {
    // The same state serves all the pieces, so echoes cross their borders, and each call is told
    // its position from the start of the render.
    PiecesRun(pieces, left->size(), [&](size_t at, uint32_t n) {
      SynthEffectsProcess(instance, &effects, static_cast<double>(at), left->data() + at, right->data() + at, n);
    });
  }
  // The engine's output for the case, in the case's pieces.
  void RenderEngine(const Case &c, bool skip, std::vector<float> *left, std::vector<float> *right) {
    // Start comes first because it zeroes the effects state, which would undo the phase set below.
    float *p = Start(c.rate, c.bpm, EFFECT_PATTERN_DELAY, skip);
    p[PARAM_PATTERN_DELAY_ENABLE + 1] = 1;
    p[PARAM_PATTERN_DELAY_MIX + 1] = c.mix;
    p[PARAM_PATTERN_DELAY_STEREO + 1] = c.stereo ? 1.0f : 0.0f;
    LevelsFill(c.levels, instance->extras->patternDelayLevels[1]);
    effects.patternDelay[1].phase = c.phase;
    Process(c.pieces, left, right);
  }

  MyPlugin *instance = nullptr;
  // Zeroed here so that the first Start resets an empty state and not stray memory.
  SynthEffectsState effects = {};
};

}  // namespace

TEST_F(EffectPaths, PatternDelayRendersTheReferenceSamplesBitForBit) {
  const Case cases[] = {
      {"default patch, 48 kHz, 120 BPM", 48000, 120, 0.13f, LEVELS_DEFAULT, false, 0, ControlPieces, 4.2, false},
      {"default levels, odd pieces", 48000, 120, 0.5f, LEVELS_DEFAULT, false, 0.3f, OddPieces, 4.2, false},
      {"mono levels with dry, full mix", 44100, 97, 1, LEVELS_MONO, false, 0.7f, OddPieces, 5.0, false},
      {"mix 0 leaves the input", 48000, 120, 0, LEVELS_MONO, true, 0, OddPieces, 0.5, false},
      {"stereo, shared spots, 22.05 kHz", 22050, 140, 0.5f, LEVELS_STEREO_SAME, true, 0.49f, OddPieces, 4.0, false},
      {"stereo, taps apart, 96 kHz", 96000, 133, 0.5f, LEVELS_STEREO_APART, true, 0.1f, LongPieces, 3.0, false},
      {"stereo taps read as mono without Stereo", 48000, 150, 0.5f, LEVELS_STEREO_APART, false, 0, OddPieces, 2.5,
       false},
      {"every tap, 192 kHz, slowest tempo", 192000, 20, 0.5f, LEVELS_EVERY_TAP, true, 0.9f, LongPieces, 13.0, false},
      {"ring too long for the stretches", 384000, 20, 0.5f, LEVELS_EVERY_TAP, true, 0.3f, OddPieces, 0.2, false},
      {"every tap, 22.05 kHz, fastest tempo", 22050, 999, 0.75f, LEVELS_EVERY_TAP, true, 0.2f, OddPieces, 1.5, false},
      {"small ring, taps near the write position", 1000, 999, 0.5f, LEVELS_EVERY_TAP, true, 0.6f, OddPieces, 20, false},
      {"tiny ring, taps within a sample", 60, 999, 0.5f, LEVELS_MONO, false, 0, OddPieces, 30, false},
      {"modulation wraps at the start", 48000, 180, 0.5f, LEVELS_MONO, false, 0.99995f, ControlPieces, 2.0, false},
      {"silence between bursts, 22.05 kHz", 22050, 999, 0.5f, LEVELS_STEREO_APART, true, 0.4f, OddPieces, 3.0, true},
      {"silence between bursts, default patch", 48000, 120, 0.13f, LEVELS_DEFAULT, false, 0, ControlPieces, 6.0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // 4.2 seconds at 48 kHz make 201600 samples.
    const size_t count = static_cast<size_t>(c.seconds * c.rate);
    // The gap outlasts the ring and the high pass's tail.
    const float samplesPerBeat = c.rate * 60 / c.bpm;
    // Four beats, a margin of 32 samples and 6 ms more: about 96320 samples at 48 kHz and 120 BPM.
    const size_t ring = static_cast<size_t>(4 * samplesPerBeat + 32 + 0.006f * c.rate);
    const size_t gapStart = count / 8, gapEnd = gapStart + ring + static_cast<size_t>(0.5 * c.rate);
    // The second burst has to last longer than the ring, so that its own echoes are compared too.
    ASSERT_TRUE(!c.gap || gapEnd + ring < count);
    std::vector<float> inputLeft, inputRight;
    InputFill(c.gap, count, gapStart, gapEnd, &inputLeft, &inputRight);

    float levels[PATTERN_DELAY_STEP_COUNT][PATTERN_DELAY_CHANNEL_COUNT];
    LevelsFill(c.levels, levels);
    ReferencePatternDelay reference = {};
    // Both sides must start at the same phase, or the modulated taps would read different spots
    // from the first sample.
    reference.phase = c.phase;
    const ReferencePatternDelaySettings settings = {c.rate, samplesPerBeat, c.mix, c.stereo, levels};
    std::vector<float> expectLeft = inputLeft, expectRight = inputRight;
    // The reference takes the same pieces as the engine, so both are called at the same positions.
    PiecesRun(c.pieces, count, [&](size_t at, uint32_t n) {
      ReferencePatternDelayProcess(&reference, &settings, expectLeft.data() + at, expectRight.data() + at, n);
    });
    if (c.gap) {
      ExpectSilentBefore(expectLeft, expectRight, gapEnd);
      // The helper's failed assertion returned only from the helper; without this check the test
      // would go on to compare renders whose gap never fell silent.
      if (HasFatalFailure()) return;
    } else if (c.mix > 0) {
      // Guards against a match that proves nothing, with both sides handing back the input. Mix 0
      // is exempt because there the input is the right answer.
      ASSERT_NE(memcmp(expectLeft.data(), inputLeft.data(), count * sizeof(float)), 0);
    }

    // One expected result serves both settings: skipping silence may save work but must not alter
    // a bit.
    for (bool skip : {true, false}) {
      SCOPED_TRACE(skip ? "silence skipped" : "silence processed");
      std::vector<float> left = inputLeft, right = inputRight;
      RenderEngine(c, skip, &left, &right);
      size_t first = FirstDifference(left, right, expectLeft, expectRight);
      // A mismatch is not fatal, so the other setting and the remaining cases still run.
      EXPECT_EQ(first, count) << "first difference at sample " << first << " of " << count;
    }
  }
}

TEST_F(EffectPaths, DelayLineRendersTheReferenceSamplesBitForBit) {
  struct LineCase {
    const char *name;
    float rate, bpm;
    // The time is a fraction of four beats: at 48 kHz and 120 BPM those are 96000 samples, so
    // 0.000375 is a delay of 36.
    float time, pan, dry, wet, feedback;
    std::vector<uint32_t> pieces;
    double seconds;
    bool gap;  // silence long enough for the echoes to die between two bursts of noise
  };
  const LineCase cases[] = {
      {"quarter bar, 48 kHz, 120 BPM", 48000, 120, 0.25f, 0.5f, 1, 0.5f, 0.5f, ControlPieces, 4.0, false},
      {"shortest delay, inside a stretch", 48000, 120, 0, 0.3f, 0.8f, 0.9f, 0.7f, OddPieces, 1.0, false},
      {"delay near a stretch's length", 48000, 120, 0.000375f, 0, 0.5f, 1, 0.6f, OddPieces, 1.0, false},
      {"whole bar, close to the ring's end", 44100, 133, 1, 1, 0.7f, 0.8f, 0.9f, LongPieces, 5.0, false},
      {"fractional delay, panned, odd pieces", 96000, 97, 0.3137f, 0.8f, 0.6f, 0.7f, 0.95f, OddPieces, 4.0, false},
      {"small ring, fastest tempo, 22.05 kHz", 22050, 999, 0.6f, 0.2f, 1, 1, 1, OddPieces, 2.0, false},
      {"slowest tempo, 192 kHz", 192000, 20, 0.05f, 0.5f, 0.5f, 0.5f, 0.8f, LongPieces, 3.0, false},
      {"ring too long for the stretches", 384000, 20, 0.01f, 0.5f, 0.5f, 0.5f, 0.8f, OddPieces, 0.2, false},
      {"tiny ring at a very low rate", 200, 999, 0.5f, 0.5f, 1, 1, 0.9f, OddPieces, 20, false},
      {"silence between bursts", 22050, 999, 0.1f, 0.4f, 0.9f, 0.6f, 0.3f, OddPieces, 5.0, true},
  };
  for (const LineCase &c : cases) {
    SCOPED_TRACE(c.name);
    const size_t count = static_cast<size_t>(c.seconds * c.rate);
    const float samplesPerBeat = c.rate * 60 / c.bpm;
    const size_t ring = static_cast<size_t>(4 * samplesPerBeat + 32);
    // The 4 added samples keep the estimate above 0 when the time is 0. The gap case gets 533
    // samples, from 0.1 of about 5297 plus 4.
    const size_t delay = static_cast<size_t>(c.time * 4 * samplesPerBeat + 4);
    // Each pass through the ring at most a third as loud: a hundred passes reach zero.
    const size_t gapStart = count / 8, gapEnd = gapStart + ring + 100 * delay;
    // With the gap case's feedback of 0.3, a hundred passes leave about 5e-53 of the level, below
    // the smallest float, so exact zeros can be expected. The gap ends near sample 72410 of
    // 110250, leaving more than a ring's length for the second burst.
    ASSERT_TRUE(!c.gap || gapEnd + ring < count);
    std::vector<float> inputLeft, inputRight;
    InputFill(c.gap, count, gapStart, gapEnd, &inputLeft, &inputRight);

    ReferenceDelayLine reference = {};
    const ReferenceDelayLineSettings settings = {samplesPerBeat, c.time, c.pan, c.dry, c.wet, c.feedback};
    std::vector<float> expectLeft = inputLeft, expectRight = inputRight;
    PiecesRun(c.pieces, count, [&](size_t at, uint32_t n) {
      ReferenceDelayLineProcess(&reference, &settings, expectLeft.data() + at, expectRight.data() + at, n);
    });
    if (c.gap) {
      ExpectSilentBefore(expectLeft, expectRight, gapEnd);
      if (HasFatalFailure()) return;
    }

    for (bool skip : {true, false}) {
      SCOPED_TRACE(skip ? "silence skipped" : "silence processed");
      // Each setting starts from a cleared state, so the first render leaves no echoes in the
      // second.
      float *p = Start(c.rate, c.bpm, EFFECT_DELAY_LINE, skip);
      p[PARAM_DELAY_LINE_ENABLE + 1] = 1;
      p[PARAM_DELAY_LINE_TIME + 1] = c.time;
      p[PARAM_DELAY_LINE_PAN + 1] = c.pan;
      p[PARAM_DELAY_LINE_DRY + 1] = c.dry;
      p[PARAM_DELAY_LINE_WET + 1] = c.wet;
      p[PARAM_DELAY_LINE_FEEDBACK + 1] = c.feedback;
      std::vector<float> left = inputLeft, right = inputRight;
      Process(c.pieces, &left, &right);
      size_t first = FirstDifference(left, right, expectLeft, expectRight);
      EXPECT_EQ(first, count) << "first difference at sample " << first << " of " << count;
    }
  }
}

TEST_F(EffectPaths, FlangerRendersTheReferenceSamplesBitForBit) {
  struct FlangerCase {
    const char *name;
    float rate;
    // Feedback is a setting and not a gain: the case with strong negative feedback has 0, and the
    // gap case's 0.6 counts as at most 0.18 a pass.
    float delay, depth, speed, feedback, mix;
    float phase;  // the LFO's phase at the start
    std::vector<uint32_t> pieces;
    double seconds;
    bool gap;  // silence long enough for the echoes to die between two bursts of noise
  };
  const FlangerCase cases[] = {
      {"default settings, 48 kHz", 48000, 0.3f, 0.5f, 0.338f, 0.5f, 0.5f, 0, ControlPieces, 3.0, false},
      {"shortest delays, a few samples", 48000, 0, 0, 0.2f, 0.8f, 0.7f, 0.25f, OddPieces, 1.0, false},
      {"longest delays, close to the ring's end", 44100, 1, 1, 0.1f, 0.9f, 1, 0.6f, LongPieces, 3.0, false},
      {"fastest sweep, wrapping every few pieces", 96000, 0.6f, 0.9f, 1, 1, 0.5f, 0.999f, OddPieces, 2.0, false},
      {"22.05 kHz, strong negative feedback", 22050, 0.45f, 0.7f, 0.6f, 0, 0.8f, 0.45f, OddPieces, 3.0, false},
      {"192 kHz, slow sweep", 192000, 0.5f, 0.3f, 0.05f, 0.7f, 0.5f, 0.1f, LongPieces, 1.5, false},
      {"mix 0 still fills the rings", 48000, 0.4f, 0.6f, 0.4f, 0.75f, 0, 0.3f, OddPieces, 1.0, false},
      {"very low rate, delays under a sample", 200, 0.5f, 0.5f, 0.5f, 0.9f, 0.5f, 0, OddPieces, 30, false},
      {"silence between bursts", 48000, 0.3f, 0.5f, 0.338f, 0.6f, 0.5f, 0.7f, OddPieces, 3.0, true},
  };
  for (const FlangerCase &c : cases) {
    SCOPED_TRACE(c.name);
    const size_t count = static_cast<size_t>(c.seconds * c.rate);
    // The ring is sized by time alone, 40 ms and a margin, so no tempo enters: about 1952 samples
    // at 48 kHz.
    const size_t ring = static_cast<size_t>(c.rate * 0.04f + 32);
    // Feedback at most 0.18 each pass of at least a few samples: half a second reaches zero.
    const size_t gapStart = count / 8, gapEnd = gapStart + ring + static_cast<size_t>(0.5 * c.rate);
    ASSERT_TRUE(!c.gap || gapEnd + ring < count);
    std::vector<float> inputLeft, inputRight;
    InputFill(c.gap, count, gapStart, gapEnd, &inputLeft, &inputRight);

    ReferenceFlanger reference = {};
    reference.phase = c.phase;
    const ReferenceFlangerSettings settings = {c.rate, c.delay, c.depth, c.speed, c.feedback, c.mix};
    std::vector<float> expectLeft = inputLeft, expectRight = inputRight;
    PiecesRun(c.pieces, count, [&](size_t at, uint32_t n) {
      ReferenceFlangerProcess(&reference, &settings, expectLeft.data() + at, expectRight.data() + at, n);
    });
    if (c.gap) {
      ExpectSilentBefore(expectLeft, expectRight, gapEnd);
      if (HasFatalFailure()) return;
    }

    for (bool skip : {true, false}) {
      SCOPED_TRACE(skip ? "silence skipped" : "silence processed");
      // The cases have no tempo of their own and the reference takes none; 120 only fills the
      // argument that Start needs.
      float *p = Start(c.rate, 120, EFFECT_FLANGER, skip);
      p[PARAM_FLANGER_ENABLE + 1] = 1;
      p[PARAM_FLANGER_DELAY + 1] = c.delay;
      p[PARAM_FLANGER_DEPTH + 1] = c.depth;
      p[PARAM_FLANGER_SPEED + 1] = c.speed;
      p[PARAM_FLANGER_FEEDBACK + 1] = c.feedback;
      p[PARAM_FLANGER_MIX + 1] = c.mix;
      // The phase is set after Start, which would have put it back to 0, and it matches the
      // reference's.
      effects.flanger[1].phase = c.phase;
      std::vector<float> left = inputLeft, right = inputRight;
      Process(c.pieces, &left, &right);
      size_t first = FirstDifference(left, right, expectLeft, expectRight);
      EXPECT_EQ(first, count) << "first difference at sample " << first << " of " << count;
    }
  }
}
