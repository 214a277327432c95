// The trancegate and pattern-delay step editors on a live editor: which step a
// press reaches, mono and stereo rows, level drags on both channels, the
// disabled cover, the painted steps, and trancegate steps heard in the audio.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "editor/synth_panels.h"
#include "engine/parameter_ids.h"
#include "engine/parameter_table.h"
#include "engine/patch_extras.h"
#include "tests/editor/panel_support.h"
#include "tests/support/audio_analysis.h"
#include "ui/colour.h"
#include "ui/palette.h"

namespace {

constexpr int32_t X = 300, Y = 400;

// A palette colour as the fill rule lays it on black.
uint32_t OnBlack(int32_t entry) {
  uint32_t pixel = 0xff000000;
  DrawBlendPixel(&pixel, Palette[entry]);
  return pixel;
}

class StepEditorTest : public PanelTest {
 protected:
  uint16_t &Mask(int32_t n, int32_t m) { return instance->extras->trancegateMasks[n][m]; }
  float &Level(int32_t n, int32_t step, int32_t channel) {
    return instance->extras->patternDelayLevels[n][step][channel];
  }
  UIElement *Gate(int32_t n) { return Place(TrancegateHandler, X, Y, 160, 28, static_cast<float>(n), PARAM_TRANCEGATE_MIX + n); }
  UIElement *Delay(int32_t n) {
    return Place(PatternDelayEditorHandler, X, Y, 160, 28, static_cast<float>(n), PARAM_PATTERN_DELAY_MIX + n);
  }
};

TEST_F(StepEditorTest, StepUnderThePointer) {
  struct Case {
    int32_t dx, step;
  } cases[] = {{-11, -1}, {-10, 0}, {-5, 0}, {0, 0}, {8, 0}, {9, 1}, {149, 15}, {155, 15}, {158, 15}, {159, -1}};
  for (const Case &c : cases) EXPECT_EQ(StepEditorStepAt(c.dx), c.step) << c.dx;
}

TEST_F(StepEditorTest, APressFlipsTheStepOfItsRow) {
  UIElement *gate = Gate(1);
  Mask(1, 0) = 0;
  Mask(1, 1) = 0;
  struct Case {
    int32_t dx, dy;
    bool stereo;
    uint16_t mask0, mask1;  // after the press, from both masks clear
  } cases[] = {
      {-5, 0, false, 0x0001, 0},  {155, 0, false, 0x8000, 0}, {159, 0, false, 0, 0},  {-11, 0, false, 0, 0},
      {45, -13, false, 0x0010, 0}, {45, -14, false, 0, 0},    {45, 240, false, 0x0010, 0}, {45, 241, false, 0, 0},
      {45, 20, false, 0x0010, 0}, {45, 15, true, 0x0010, 0},  {45, 16, true, 0, 0x0010}, {45, 240, true, 0, 0x0010},
  };
  for (const Case &c : cases) {
    Mask(1, 0) = 0;
    Mask(1, 1) = 0;
    Set(PARAM_TRANCEGATE_STEREO_2, c.stereo ? 1 : 0);
    SendAt(gate, MSG_LEFT_DOWN, X + c.dx, Y + c.dy);
    EXPECT_EQ(Mask(1, 0), c.mask0) << c.dx << "," << c.dy << " stereo " << c.stereo;
    EXPECT_EQ(Mask(1, 1), c.mask1) << c.dx << "," << c.dy << " stereo " << c.stereo;
    // The other instances keep their default masks.
    EXPECT_EQ(Mask(0, 0), TRANCEGATE_MASK_DEFAULT);
    EXPECT_EQ(Mask(2, 1), TRANCEGATE_MASK_DEFAULT);
  }
}

TEST_F(StepEditorTest, ClicksThroughTheWindowToggleAndADisabledGateIgnoresThem) {
  UIElement *gate = Gate(0);
  ASSERT_EQ(ParameterTable[PARAM_TRANCEGATE_MIX].enableParameter, PARAM_TRANCEGATE_ENABLE);
  Set(PARAM_TRANCEGATE_ENABLE, 1);
  PaintAll();
  ASSERT_EQ(gate->disabled, 0);
  Click(X + 3, Y + 5);   // step 0 row 0
  Click(X + 33, Y + 20);  // step 3, row 1 while mono: mask 0
  EXPECT_EQ(Mask(0, 0), TRANCEGATE_MASK_DEFAULT ^ 0x0009);
  EXPECT_EQ(Mask(0, 1), TRANCEGATE_MASK_DEFAULT);
  Click(X + 3, Y + 5);
  EXPECT_EQ(Mask(0, 0), TRANCEGATE_MASK_DEFAULT ^ 0x0008);

  Set(PARAM_TRANCEGATE_ENABLE, 0);
  PaintAll();
  ASSERT_EQ(gate->disabled, 1);
  Click(X + 63, Y + 5);
  EXPECT_EQ(Mask(0, 0), TRANCEGATE_MASK_DEFAULT ^ 0x0008);
}

TEST_F(StepEditorTest, GatePaintsBothRowsAndMirrorsRowZeroWhileMono) {
  UIElement *gate = Gate(2);
  Mask(2, 0) = 0x0001;
  Mask(2, 1) = 0x0002;
  uint32_t on = OnBlack(PAL_TRANCEGATE_STEP_ON), off = OnBlack(PAL_TRANCEGATE_STEP_OFF);
  for (bool stereo : {false, true}) {
    Set(PARAM_TRANCEGATE_STEREO_3, stereo ? 1 : 0);
    ClearSurface(0xff000000);
    Send(gate, MSG_PAINT);
    EXPECT_EQ(Pixel(X + 3, Y + 6), on);
    EXPECT_EQ(Pixel(X + 13, Y + 6), off);
    EXPECT_EQ(Pixel(X + 3, Y + 21), stereo ? off : on) << stereo;
    EXPECT_EQ(Pixel(X + 13, Y + 21), stereo ? on : off) << stereo;
    EXPECT_EQ(Pixel(X + 156, Y + 6), off);
    EXPECT_EQ(Pixel(X + 157, Y + 6), 0xff000000u);
    // Gaps between steps and rows stay untouched.
    EXPECT_EQ(Pixel(X + 8, Y + 6), 0xff000000u);
    EXPECT_EQ(Pixel(X + 3, Y + 14), 0xff000000u);
  }
  gate->disabled = 1;
  ClearSurface(0xff000000);
  Send(gate, MSG_PAINT);
  uint32_t cover = OnBlack(PAL_TRANCEGATE_DISABLED);
  EXPECT_EQ(Pixel(X - 4, Y - 4), cover);
  EXPECT_EQ(Pixel(X + 163, Y + 31), cover);
  EXPECT_EQ(Pixel(X + 3, Y + 6), cover);
  EXPECT_EQ(Pixel(X + 164, Y + 32), 0xff000000u);
}

TEST_F(StepEditorTest, LevelFollowsThePointerHeight) {
  struct Case {
    int32_t dy;
    float level;
  } cases[] = {{-20, 1}, {0, 1}, {1, 1}, {15, 0.5f}, {22, 0.25f}, {29, 0}, {100, 0}};
  for (const Case &c : cases) EXPECT_FLOAT_EQ(PatternDelayLevelAt(c.dy), c.level) << c.dy;
}

TEST_F(StepEditorTest, LeftDragSetsChannelZeroAcrossSteps) {
  Delay(0);
  Set(PARAM_PATTERN_DELAY_ENABLE, 1);
  PaintAll();
  Level(0, 3, 0) = 0.9f;
  Level(0, 15, 0) = 0.9f;
  Press(X + 3, Y + 15);  // step 0 at 0.5
  EXPECT_EQ(editor->captureElement, Element(0));
  EXPECT_FLOAT_EQ(Level(0, 0, 0), 0.5f);
  MoveTo(X + 13, Y + 1);    // step 1 at 1
  MoveTo(X + 23, Y + 29);   // step 2 at 0
  MoveTo(X + 33, Y + 300);  // far below: step 3 at 0
  MoveTo(X + 300, Y + 1);   // beyond the steps: nothing
  Release(X + 300, Y + 1);
  EXPECT_EQ(editor->captureElement, nullptr);
  EXPECT_FLOAT_EQ(Level(0, 1, 0), 1);
  EXPECT_FLOAT_EQ(Level(0, 2, 0), 0);
  EXPECT_FLOAT_EQ(Level(0, 3, 0), 0);
  EXPECT_FLOAT_EQ(Level(0, 15, 0), 0.9f);
  EXPECT_FLOAT_EQ(Level(0, 4, 0), 0.8f);  // untouched default
  for (int32_t step = 0; step < 16; step++)
    EXPECT_EQ(Level(0, step, 1), PatternDelayDefaultLevels[step][1]) << step;
}

TEST_F(StepEditorTest, RightDragEditsChannelOneWhileTheBarsStillShowChannelZero) {
  UIElement *delay = Delay(1);
  Set(PARAM_PATTERN_DELAY_ENABLE_2, 1);
  ASSERT_LT(Live(PARAM_PATTERN_DELAY_STEREO_2), 0.5f);
  PaintAll();
  Press(X + 53, Y + 22, MOUSE_BUTTON_RIGHT);  // step 5 at 0.25
  MoveTo(X + 63, Y + 8);                      // step 6 at 0.75
  Release(X + 63, Y + 8, MOUSE_BUTTON_RIGHT);
  EXPECT_EQ(ToolkitHeadlessMenuCount(), 0u);  // the release opened no parameter menu
  EXPECT_FLOAT_EQ(Level(1, 5, 1), 0.25f);
  EXPECT_FLOAT_EQ(Level(1, 6, 1), 0.75f);
  EXPECT_EQ(Level(1, 5, 0), 0.0f);
  EXPECT_EQ(Level(1, 6, 0), 0.0f);

  uint32_t on = OnBlack(PAL_TRANCEGATE_STEP_ON), off = OnBlack(PAL_TRANCEGATE_STEP_OFF);
  Level(1, 5, 0) = 0.5f;  // bar from y + 14
  ClearSurface(0xff000000);
  Send(delay, MSG_PAINT);
  int32_t x = X + 50;
  EXPECT_EQ(Pixel(x + 1, Y + 13), off);
  EXPECT_EQ(Pixel(x + 1, Y + 14), on);
  EXPECT_EQ(Pixel(x + 5, Y + 13), off);  // mono: the second bar shows channel 0 too
  EXPECT_EQ(Pixel(x + 5, Y + 14), on);
  EXPECT_EQ(Pixel(x + 3, Y + 20), off);  // between the bars
  EXPECT_EQ(Pixel(x + 8, Y + 20), 0xff000000u);

  Set(PARAM_PATTERN_DELAY_STEREO_2, 1);
  ClearSurface(0xff000000);
  Send(delay, MSG_PAINT);
  EXPECT_EQ(Pixel(x + 5, Y + 20), off);  // channel 1 at 0.25: bar from y + 21
  EXPECT_EQ(Pixel(x + 5, Y + 21), on);
  EXPECT_EQ(Pixel(x + 1, Y + 14), on);
}

TEST_F(StepEditorTest, ADisabledDelayShowsItsCoverAndStillTakesDrags) {
  UIElement *delay = Delay(2);
  Set(PARAM_PATTERN_DELAY_ENABLE_3, 0);
  PaintAll();
  ASSERT_EQ(delay->disabled, 1);
  Press(X + 93, Y + 8);
  Release(X + 93, Y + 8);
  EXPECT_FLOAT_EQ(Level(2, 9, 0), 0.75f);
  ClearSurface(0xff000000);
  Send(delay, MSG_PAINT);
  uint32_t cover = OnBlack(PAL_TRANCEGATE_DISABLED);
  EXPECT_EQ(Pixel(X + 91, Y + 27), cover);
  EXPECT_EQ(Pixel(X - 4, Y + 31), cover);
}

TEST_F(StepEditorTest, BarsOfLevelsOutsideTheRangeAreFull) {
  UIElement *delay = Delay(0);
  uint32_t on = OnBlack(PAL_TRANCEGATE_STEP_ON);
  Level(0, 0, 0) = NAN;
  Level(0, 1, 0) = -0.5f;
  Level(0, 2, 0) = 0;
  ClearSurface(0xff000000);
  Send(delay, MSG_PAINT);
  EXPECT_EQ(Pixel(X + 1, Y), on);
  EXPECT_EQ(Pixel(X + 11, Y), on);
  EXPECT_EQ(Pixel(X + 21, Y + 27), OnBlack(PAL_TRANCEGATE_STEP_OFF));  // level 0: no bar
}

TEST_F(StepEditorTest, AnElementForNoInstanceDoesNothing) {
  for (float which : {-1.0f, 3.0f, NAN}) {
    Unplace();
    Place(TrancegateHandler, X, Y, 160, 28, which);
    Place(PatternDelayEditorHandler, X, Y + 100, 160, 28, which);
    UIElement *gate = Element(0), *delay = Element(1);
    ClearSurface(0xff000000);
    Send(gate, MSG_PAINT);
    Send(delay, MSG_PAINT);
    SendAt(gate, MSG_LEFT_DOWN, X + 3, Y + 3);
    SendAt(delay, MSG_LEFT_DOWN, X + 3, Y + 103);
    EXPECT_EQ(Pixel(X + 3, Y + 3), 0xff000000u);
    EXPECT_EQ(editor->captureElement, nullptr);
  }
  for (int32_t n = 0; n < 3; n++) EXPECT_EQ(Mask(n, 0), TRANCEGATE_MASK_DEFAULT);
}

// Trancegate instance 0 alone in slot 1 at full mix: closed steps are silent.
// At 120 BPM and 48 kHz a step lasts 3000 frames; each step is measured away
// from its edges, in the second cycle of sixteen steps.
TEST_F(StepEditorTest, StepsToggledByClicksMuteExactlyThoseSteps) {
  Gate(0);
  Set(PARAM_EFFECT_SLOT_1, 1);
  Set(PARAM_TRANCEGATE_ENABLE, 1);
  Set(PARAM_TRANCEGATE_MIX, 1);
  PaintAll();
  // From the default 0x7575: open steps 1 and 3, close steps 0 and 12.
  for (int32_t step : {1, 3, 0, 12}) Click(X + 10 * step + 3, Y + 5);
  const uint16_t mask = TRANCEGATE_MASK_DEFAULT ^ 0x100b;
  ASSERT_EQ(Mask(0, 0), mask);

  PanelRenderStart(instance);
  constexpr uint64_t Step = 3000;
  std::vector<float> out = PanelRender(instance, 32 * Step, 60);
  ASSERT_EQ(AudioNonFiniteCount(out.data(), out.size()), 0u);
  std::vector<float> left = AudioChannel(out.data(), 32 * Step, 0);
  std::vector<float> right = AudioChannel(out.data(), 32 * Step, 1);
  double loudest = 0;
  for (int32_t step = 0; step < 16; step++) {
    size_t start = (16 + step) * Step + 300;
    double l = AudioRms(left.data(), left.size(), start, Step - 600);
    double r = AudioRms(right.data(), right.size(), start, Step - 600);
    if ((mask >> step) & 1) {
      EXPECT_GT(l, 1e-3) << "step " << step << " should sound";
      EXPECT_GT(r, 1e-3) << "step " << step << " should sound";
      loudest = l > loudest ? l : loudest;
    } else {
      EXPECT_LT(l, 1e-6) << "step " << step << " should be silent";
      EXPECT_LT(r, 1e-6) << "step " << step << " should be silent";
    }
  }
  EXPECT_GT(loudest, 0.01);
}

}  // namespace

namespace {

// Pattern Delay instance 0 alone in slot 1 at full mix, its levels drawn by
// drags: every step at 0 but step 4 (one beat late). Nothing sounds in the
// first beat; after it the echo follows the level of step 4.
TEST_F(StepEditorTest, DraggedLevelsAreTheEchoesHeard) {
  Delay(0);
  Set(PARAM_EFFECT_SLOT_1, 5);
  Set(PARAM_PATTERN_DELAY_ENABLE, 1);
  Set(PARAM_PATTERN_DELAY_MIX, 1);
  PaintAll();
  Press(X + 3, Y + 27);  // inside the element; the drag may leave it
  for (int32_t step = 0; step < 16; step++) MoveTo(X + 10 * step + 3, Y + 40);
  Release(X + 153, Y + 40);
  for (int32_t step = 0; step < 16; step++) ASSERT_EQ(Level(0, step, 0), 0.0f) << step;

  double echo[2];
  for (int32_t run = 0; run < 2; run++) {
    Click(X + 43, run == 0 ? Y + 1 : Y + 15);  // step 4 at 1, then at 0.5
    ASSERT_FLOAT_EQ(Level(0, 4, 0), run == 0 ? 1.0f : 0.5f);
    PanelRenderStart(instance);
    std::vector<float> out = PanelRender(instance, 48000, 60);
    ASSERT_EQ(AudioNonFiniteCount(out.data(), out.size()), 0u);
    std::vector<float> left = AudioChannel(out.data(), 48000, 0);
    EXPECT_LT(AudioRms(left.data(), left.size(), 0, 23900), 1e-7) << run;
    echo[run] = AudioRms(left.data(), left.size(), 24200, 23800);
    // The note goes on sounding in the next render; let it end.
    pthread_mutex_lock(&instance->instanceMutex);
    MidiHandleMessage(instance, 0x80, 60, 0);
    pthread_mutex_unlock(&instance->instanceMutex);
    PanelRender(instance, 96000);
  }
  EXPECT_GT(echo[0], 1e-3);
  EXPECT_NEAR(echo[1] / echo[0], 0.5, 1e-3);
}

}  // namespace
