// Every voice path the processor supports against the reference voice render:
// a table of patches, voice counts, block sizes and curves, sample for sample.
#include "engine/instance.h"
#include "engine/note.h"
#include "engine/patch_extras.h"
#include "engine/render.h"
#include "engine/voice.h"
#include "tests/engine/voice_reference.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

// One write into the engine's parameter table. A list of these is applied front to back, so when
// an index appears twice the later value is the one rendered.
struct Setting {
  int32_t index;
  float value;
};

// The cases fill this by position, so a new field belongs at the end with a default, or every row
// shifts.
struct PatchCase {
  const char *name;
  std::vector<Setting> settings;
  int voices;
  int curvePoints;  // 0: the block's default curves, else every curve this long
  float sampleRate;
  bool silent = false;  // a filter mode that passes nothing
  bool shown = false;   // the editor is visible: every modulator is evaluated
  std::vector<Setting> later = {};  // set before block 10, with the notes sounding
  float laterRate = 0;              // the sample rate from block 15, when not 0
};

// Generator 1's first distortion is left at the engine's default here; the two "distortion all"
// cases append their own values for it.
const std::vector<Setting> Heavy = {
    {PARAM_GENERATOR_2_ENABLE, 1},          {PARAM_GENERATOR_1_DISTORTION_2, 0.7f},
    {PARAM_GENERATOR_1_DISTORTION_3, 0.5f}, {PARAM_GENERATOR_2_DISTORTION_1, 0.8f},
    {PARAM_GENERATOR_2_DISTORTION_2, 0.6f}, {PARAM_GENERATOR_2_DISTORTION_3, 0.4f},
    {PARAM_GENERATOR_1_SYNC_AMOUNT, 0.6f},  {PARAM_GENERATOR_2_SYNC_AMOUNT, 0.3f},
    {PARAM_FILTER_RESONANCE, 0.5f},         {PARAM_FILTER_DRIVE, 0.4f},
};

// Appending is what makes an override work: With(Heavy, {{PARAM_GENERATOR_1_DISTORTION_2, 1}})
// writes 0.7 and then 1 to the same slot. Both lists are taken by value, so the shared constants
// stay as they are.
std::vector<Setting> With(std::vector<Setting> base, std::vector<Setting> more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// LFO 1 on the cutoff, Envelope 1 on generator 1's distortion, Math 1 (reading
// LFO 2) on the resonance and the mod wheel through the matrix on the drive.
const std::vector<Setting> Modulated = {
    {PARAM_LFO_1_ASSIGNMENT_1_DESTINATION, 2},  {PARAM_LFO_1_ASSIGNMENT_1_AMOUNT, 0.2f},
    {PARAM_LFO_1_RATE, 0.6f},                   {PARAM_LFO_1_RATE + 1, 0.5f},
    {PARAM_ENVELOPE_1_ASSIGNMENT_1_DESTINATION, 1 + PARAM_GENERATOR_1_DISTORTION_1},
    {PARAM_MATH_1_SOURCE, 1 + 1},               {PARAM_MATH_1_ASSIGNMENT_1_DESTINATION, 3},
    {PARAM_MATH_1_SH_RATE, 0.7f},               {PARAM_MATRIX_SOURCE_1, 1 + 9},
    {PARAM_MATRIX_DESTINATION_1, 4},            {PARAM_MATRIX_AMOUNT_1, 0.9f},
    {PARAM_GENERATOR_2_ENABLE, 1},
};

// The voice counts include 3, 5, 7 and 9 beside 1, 8 and 32, so a path that handles voices in
// groups of four or eight must also cope with a partly filled group.
std::vector<PatchCase> Cases() {
  std::vector<PatchCase> cases = {
      {"default 1", {}, 1, 0, 48000},
      {"default 8", {}, 8, 0, 48000},
      {"default 32", {}, 32, 0, 48000},
      {"heavy 1", Heavy, 1, 0, 48000},
      {"heavy 32", Heavy, 32, 0, 48000},
      {"heavy 5 at 44.1 kHz", Heavy, 5, 0, 44100},
      {"heavy 3 at 96 kHz", Heavy, 3, 0, 96000},
      {"mono", {{PARAM_MASTER_MONO, 1}}, 4, 0, 48000},
      {"mono legato glide", {{PARAM_MASTER_MONO, 1}, {PARAM_LEGATO, 1}, {PARAM_PORTAMENTO_TIME, 0.5f}}, 4, 0, 48000},
      {"glide by rate", {{PARAM_PORTAMENTO_TIME, 0.7f}, {PARAM_PORTAMENTO_RATE, 1}, {PARAM_ALWAYS_GLIDE, 1}}, 6, 0,
       48000},
      {"sync full", {{PARAM_GENERATOR_1_SYNC_AMOUNT, 1}, {PARAM_GENERATOR_2_ENABLE, 1}, {PARAM_GENERATOR_2_SYNC_AMOUNT, 1}},
       3, 0, 48000},
      {"distortion all 1",
       With(Heavy, {{PARAM_GENERATOR_1_DISTORTION_1, 1}, {PARAM_GENERATOR_1_DISTORTION_2, 1},
                    {PARAM_GENERATOR_1_DISTORTION_3, 1}, {PARAM_GENERATOR_2_DISTORTION_1, 1},
                    {PARAM_GENERATOR_2_DISTORTION_2, 1}, {PARAM_GENERATOR_2_DISTORTION_3, 1}}),
       7, 0, 48000},
      {"distortion all 0",
       With(Heavy, {{PARAM_GENERATOR_1_DISTORTION_1, 0}, {PARAM_GENERATOR_1_DISTORTION_2, 0},
                    {PARAM_GENERATOR_1_DISTORTION_3, 0}, {PARAM_GENERATOR_2_DISTORTION_1, 0},
                    {PARAM_GENERATOR_2_DISTORTION_2, 0}, {PARAM_GENERATOR_2_DISTORTION_3, 0}}),
       2, 0, 48000},
      {"drive full, resonance full", {{PARAM_FILTER_DRIVE, 1}, {PARAM_FILTER_RESONANCE, 1}}, 9, 0, 48000},
      {"inverted, panned, no key track",
       {{PARAM_GENERATOR_2_ENABLE, 1}, {PARAM_GENERATOR_1_INVERT, 1}, {PARAM_GENERATOR_1_PAN, 0},
        {PARAM_GENERATOR_2_PAN, 1}, {PARAM_GENERATOR_2_KEY_TRACK, 0}, {PARAM_GENERATOR_1_RETRIGGER, 1}},
       4, 0, 48000},
      {"modulated", Modulated, 12, 0, 48000},
      {"modulated, long curves", Modulated, 6, CURVE_POINTS_MAX, 48000},
      {"heavy, long curves", Heavy, 4, 5000, 48000},
      {"modulated, shown", Modulated, 5, 0, 48000, false, true},
      {"assigned while playing", {{PARAM_GENERATOR_2_ENABLE, 1}}, 5, 0, 48000, false, false,
       With(Modulated, {{PARAM_LFO_1_ASSIGNMENT_1_DESTINATION + 2, 1 + PARAM_GENERATOR_2_FINE_PITCH},
                        {PARAM_MATH_1_SOURCE + 1, 1 + MOD_SOURCE_NOISE_1},
                        {PARAM_MATH_1_ASSIGNMENT_1_DESTINATION + 1, 1 + PARAM_GENERATOR_2_VOLUME}})},
      {"assigned while playing, long curves", {}, 3, 3000, 48000, false, false, Modulated},
      {"rate changed while playing", Modulated, 4, 0, 48000, false, false, {}, 44100},
      // Phase steps of more than a whole period take the general fractional part.
      {"generators above the rate",
       {{PARAM_GENERATOR_1_COARSE_PITCH, 1}, {PARAM_MASTER_COARSE_PITCH, 1}, {PARAM_GENERATOR_2_ENABLE, 1}}, 8, 0,
       2000},
  };
  // Modes 0 and 5 are marked silent, which drops only the check for a minimum peak; their samples
  // are still compared bit for bit.
  for (int mode = 0; mode <= 5; mode++)
    cases.push_back({"filter mode", With(Heavy, {{PARAM_FILTER_MODE, static_cast<float>(mode)},
                                                 {PARAM_FILTER_KEY_TRACK, 0.7f}, {PARAM_FILTER_CUTOFF, 0.6f}}),
                     5, 0, 48000, mode == 0 || mode == 5});
  return cases;
}

// Every curve of the block replaced by count points along a wavy line, with
// some curved segments; written as a curve writer does.
void CurvesFill(MyPlugin *instance, int count) {
  // count must be at least 2, because the spacing below divides by count - 1, and at most 65535,
  // because it is stored in 16 bits.
  for (int c = 0; c < CURVE_COUNT; c++) {
    Curve *curve = &instance->extras->curves[c];
    CurveRelease(curve);
    curve->points = static_cast<CurvePoint *>(calloc(count, sizeof(CurvePoint)));
    // A fatal assertion returns from this function alone, which is also why the function has to
    // return void.
    ASSERT_NE(curve->points, nullptr);
    for (int i = 0; i < count; i++) {
      float x = static_cast<float>(i) / static_cast<float>(count - 1);
      // The height stays between 0.05 and 0.95. Each curve gets its own wave length, and every
      // third point a bend of 0.5 - 0.1c, so 0.2 for curve 3 and a negative value from curve 6 on.
      curve->points[i] = CurvePoint{x, 0.5f + 0.45f * sinf((7 + c) * x), i % 3 == 0 ? 0.5f - c * 0.1f : 0.0f};
    }
    curve->count = static_cast<uint16_t>(count);
    // Every fourth curve starts its loop a third of the way in, at point 1666 of 5000; the others
    // start it at point 0.
    curve->loopStart = static_cast<uint16_t>(c % 4 == 0 ? count / 3 : 0);
    // Called last, when points, count and loopStart all describe the new curve.
    CurveChanged(curve);
  }
}

// Called twice per case with the same patch, so that both instances start from equal state. The
// caller owns the result and gives it back through RigDestroy.
MyPlugin *RigCreate(const PatchCase &patch) {
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  InstanceEngineInitialise(instance);
  instance->sampleRate = patch.sampleRate;
  // Half a second per beat, which is 120 beats per minute: 24000 samples at 48 kHz.
  instance->samplesPerBeat = patch.sampleRate / 2;
  for (const Setting &s : patch.settings) instance->renderParameters[s.index] = s.value;
  // Written after the patch's own settings, so every case has the same release time whatever its
  // list says.
  instance->renderParameters[PARAM_AMP_RELEASE_TIME] = 0.3f;
  instance->feedback.editorVisible.store(patch.shown ? 1 : 0);
  if (patch.curvePoints) CurvesFill(instance, patch.curvePoints);
  return instance;
}

// The engine is torn down while the struct still exists; only then is the memory itself freed.
void RigDestroy(MyPlugin *instance) {
  InstanceEngineDestroy(instance);
  free(instance);
}

// What happens before block b: notes on, a bend, the mod wheel, releases.
void RigEvents(MyPlugin *instance, const PatchCase &patch, int b) {
  // Each voice gets its own key and velocity: 32 voices take keys 40 to 71 at velocities 60 to 91.
  if (b == 0)
    for (int v = 0; v < patch.voices; v++) MidiHandleMessage(instance, 0x90, 40 + v, 60 + v);
  // The bend value is 90 * 128 = 11520, above the centre of 8192; the one before block 16 is 20 *
  // 128 = 2560, below it.
  if (b == 5) MidiHandleMessage(instance, 0xE0, 0, 90);
  if (b == 7) MidiHandleMessage(instance, 0xB0, 1, 100);
  if (b == 10)
    for (const Setting &s : patch.later) instance->renderParameters[s.index] = s.value;
  // Key 90 gets no note off, since the releases below reach key 71 at most.
  if (b == 9) MidiHandleMessage(instance, 0x90, 90, 127);  // steals at the limit, glides in mono
  // Every second key is let go, so released and held voices sound side by side: of five voices,
  // 40, 42 and 44 end while 41 and 43 go on.
  if (b == 12)
    for (int v = 0; v < patch.voices; v += 2) MidiHandleMessage(instance, 0x80, 40 + v, 0);
  // Only the sample rate changes here; samplesPerBeat keeps the value from RigCreate.
  if (b == 15 && patch.laterRate) instance->sampleRate = patch.laterRate;
  if (b == 16) MidiHandleMessage(instance, 0xE0, 0, 20);
  // The keys released before block 12 get a second note off here.
  if (b == 20)
    for (int v = 0; v < patch.voices; v++) MidiHandleMessage(instance, 0x80, 40 + v, 0);
}

void RigRender(MyPlugin *instance, float *out, uint64_t frames) {
  SynthRender(instance, out, frames);
  instance->noteEventCount = 0;
  NotesFreeFinished(instance, nullptr, nullptr);
}

// Block sizes that cut control blocks at every kind of place.
const uint64_t BlockSizes[] = {256, 1, 7, 31, 33, 100, 257, 64, 13, 32, 500, 2, 3, 128};

// Renders the case with the reference and with the engine's own voices on
// path, block by block, and compares each sample's bits.
void CompareWithReference(const PatchCase &patch, int32_t path) {
  // Two instances are needed because rendering advances an instance's state; each one is moved on
  // by its own renderer only.
  MyPlugin *reference = RigCreate(patch);
  MyPlugin *engine = RigCreate(patch);
  const int blocks = 40;
  uint64_t differences = 0;
  float peak = 0;
  // Stops after the first block that differs, since everything rendered later would build on
  // states that may already have parted.
  for (int b = 0; b < blocks && differences == 0; b++) {
    // The 14 sizes repeat, so block 14 is 256 frames again. The 40 blocks add up to 4150 frames,
    // about 86 ms at 48 kHz.
    uint64_t frames = BlockSizes[b % (sizeof(BlockSizes) / sizeof(BlockSizes[0]))];
    std::vector<float> expected(2 * frames), actual(2 * frames);
    RigEvents(reference, patch, b);
    RigEvents(engine, patch, b);
    // The renderer and the path are set without naming an instance, so they apply to both rigs and
    // have to be switched before each render.
    SynthVoicesRendererSetForTests(ReferenceVoicesRender);
    RigRender(reference, expected.data(), frames);
    SynthVoicesRendererSetForTests(nullptr);
    ASSERT_TRUE(SynthVoicePathSetForTests(path));
    RigRender(engine, actual.data(), frames);
    for (uint64_t i = 0; i < 2 * frames; i++) {
      peak = fmaxf(peak, fabsf(expected[i]));
      // Comparing bits is stricter than ==: 0.0 and -0.0 count as different, while two NaNs with
      // the same bits count as equal.
      if (memcmp(&expected[i], &actual[i], sizeof(float)) == 0) continue;
      if (differences++ == 0)
        ADD_FAILURE() << SynthVoicePathName(path) << ", " << patch.name << " (" << patch.voices << " voices): block " << b << " sample " << i / 2
                      << (i % 2 ? " right" : " left") << ": " << expected[i] << " expected, " << actual[i];
    }
    // Catches a voice that ends in a different block even when it was too quiet to change a
    // sample.
    ASSERT_EQ(reference->renderState->activeCount, engine->renderState->activeCount) << patch.name << " block " << b;
  }
  EXPECT_EQ(differences, 0u) << patch.name;
  // Two silent outputs would match as well, so the reference must have reached an audible peak for
  // the match to mean something.
  if (!patch.silent) {
    EXPECT_GT(peak, 0.01f) << patch.name;
  }
  RigDestroy(reference);
  RigDestroy(engine);
}

// The chosen path outlives a test, so it is saved before and put back after each one. That lets
// the test of the initial choice run in any order with the one that switches paths.
class VoicePathTest : public ::testing::Test {
 protected:
  void SetUp() override { chosen = SynthVoicePathCurrent(); }
  void TearDown() override {
    SynthVoicesRendererSetForTests(nullptr);
    SynthVoicePathSetForTests(chosen);
  }
  int32_t chosen = SYNTH_VOICE_PATH_SCALAR;
};

}  // namespace

TEST_F(VoicePathTest, EveryCaseMatchesTheReferenceBitForBit) {
  int paths = 0;
  for (int32_t path = 0; path < SYNTH_VOICE_PATH_COUNT; path++) {
    if (!SynthVoicePathSupported(path)) {
      printf("voice path %s: not offered by this processor\n", SynthVoicePathName(path));
      continue;
    }
    paths++;
    for (const PatchCase &patch : Cases()) CompareWithReference(patch, path);
  }
  // With fewer than two paths compared the test fails instead of passing on little evidence.
  EXPECT_GE(paths, 2);
}

// The first render picks the widest path the processor offers.
TEST_F(VoicePathTest, TheWidestSupportedPathIsChosen) {
  int32_t widest = SYNTH_VOICE_PATH_SCALAR;
  // The last supported index wins, so this relies on the paths being numbered from narrowest to
  // widest.
  for (int32_t path = 0; path < SYNTH_VOICE_PATH_COUNT; path++)
    if (SynthVoicePathSupported(path)) widest = path;
  EXPECT_EQ(chosen, widest);
  // Valid paths run from 0 to SYNTH_VOICE_PATH_COUNT - 1; one step outside at either end must be
  // refused.
  EXPECT_FALSE(SynthVoicePathSetForTests(SYNTH_VOICE_PATH_COUNT));
  EXPECT_FALSE(SynthVoicePathSetForTests(-1));
}
