// Tests of the preview display: the FFT plan, the oscilloscope and harmonic
// plots in real preview slots of a real instance, and their clipping.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <complex>
#include <vector>

#include "ui/fft.h"
#include "engine/patch_extras.h"
#include "editor/preview.h"
#include "engine/feedback.h"
#include "engine/instance.h"
#include "engine/render.h"
#include "tests/support/instance_fixture.h"
#include "ui/editor_entry.h"
#include "ui/palette.h"
#include "ui/ui_settings.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// ---- FFT plan ----

TEST(FftPlan, MatchesDirectTransformForEveryPowerOfTwo) {
  for (int32_t n : {1, 2, 4, 8, 16, 128, 1024}) {
    SCOPED_TRACE(n);
    FftPlan plan = {};
    ASSERT_TRUE(FftPlanInitialise(&plan, n));
    EXPECT_EQ(plan.size, n);
    EXPECT_EQ(1 << plan.log2Size, n);
    std::vector<FftComplex> input(n), output(n);
    srand(7 + n);
    for (auto &c : input) c = {rand() / float(RAND_MAX) - 0.5f, rand() / float(RAND_MAX) - 0.5f};
    std::vector<FftComplex> copy = input;
    FftPlanExecute(&plan, input.data(), output.data());
    for (int32_t k = 0; k < n; k++) {
      std::complex<double> sum = 0;
      for (int32_t t = 0; t < n; t++)
        sum += std::complex<double>(input[t].re, input[t].im) * std::polar(1.0, -2 * Pi * k * t / n);
      EXPECT_NEAR(output[k].re, sum.real(), 1e-4 * n) << "bin " << k;
      EXPECT_NEAR(output[k].im, sum.imag(), 1e-4 * n) << "bin " << k;
    }
    for (int32_t i = 0; i < n; i++) EXPECT_TRUE(input[i].re == copy[i].re && input[i].im == copy[i].im);
    FftPlanDestroy(&plan);
  }
}

TEST(FftPlan, TablesAreRotationsAndReversals) {
  FftPlan plan = {};
  ASSERT_TRUE(FftPlanInitialise(&plan, 128));
  EXPECT_EQ(plan.log2Size, 7);
  for (int k = 0; k < 64; k++) {
    EXPECT_NEAR(plan.twiddles[k].re, cos(-2 * Pi * k / 128), 1e-5);
    EXPECT_NEAR(plan.twiddles[k].im, sin(-2 * Pi * k / 128), 1e-5);
  }
  const struct {
    int i;
    uint64_t reversed;
  } cases[] = {{0, 0}, {1, 64}, {2, 32}, {3, 96}, {64, 1}, {127, 127}, {0x55, 0x55}};
  for (auto c : cases) EXPECT_EQ(plan.bitReverse[c.i], c.reversed) << c.i;
  FftPlanDestroy(&plan);
  EXPECT_EQ(plan.size, 0);
  EXPECT_EQ(plan.log2Size, -1);
}

TEST(FftPlan, SizesThatAreNotPowersOfTwoAreRefused) {
  for (int32_t n : {3, 6, 100, 127, -1, -128}) {
    FftPlan plan = {};
    ASSERT_TRUE(FftPlanInitialise(&plan, 8));
    EXPECT_FALSE(FftPlanInitialise(&plan, n)) << n;
    EXPECT_EQ(plan.size, 0);
    EXPECT_EQ(plan.twiddles, nullptr);
    FftComplex in[8] = {}, out[8] = {{9, 9}};
    FftPlanExecute(&plan, in, out);  // an empty plan writes nothing
    EXPECT_EQ(out[0].re, 9);
  }
  FftPlan empty = {};
  EXPECT_TRUE(FftPlanInitialise(&empty, 0));
  EXPECT_EQ(empty.log2Size, -1);
  FftPlanDestroy(&empty);
}

// ---- Plots on a real editor surface ----

constexpr int Width = 400, Height = 300;
constexpr uint32_t Sentinel = 0xff123456;
constexpr uint32_t White = 0xffffffff;

// A real instance as the shared fixture makes it (editor_tests has an
// InstanceTest of its own, so the fixture class is not reused by name).
class PreviewTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    instance = TestInstanceNew();
    ASSERT_NE(instance, nullptr);
    editor = instance->editor;
    pixels.assign(Width * Height, Sentinel);
    EditorSetFramebuffer(instance, pixels.data(), Width, Height);
    ASSERT_TRUE(FftPlanInitialise(&editor->fftPlan, PREVIEW_FFT_SIZE));
  }
  void TearDown() override {
    if (editor) FftPlanDestroy(&editor->fftPlan);
    TestInstanceDelete(instance);
    UISettings.UIScale = UI_SETTINGS_DEFAULTS.UIScale;
    TempHome::TearDown();
  }
  MyPlugin *instance = nullptr;
  EditorState *editor = nullptr;
  uint32_t At(int x, int y) const { return pixels[x + y * Width]; }
  // Fills the slot's pixels with the normal background.
  void Black(int x, int y, int w, int h) {
    for (int r = y; r < y + h; r++)
      for (int c = x; c < x + w; c++) pixels[c + r * Width] = 0xff000000;
  }
  // Rows of column x within top..bottom - 1 that hold the opaque colour.
  void LineRows(int x, int top, int bottom, uint32_t colour, int *first, int *last) const {
    *first = -1, *last = -1;
    for (int r = top; r < bottom; r++)
      if (At(x, r) == colour) {
        if (*first < 0) *first = r;
        *last = r;
      }
  }
  // Pixels outside the rectangle that are not the sentinel.
  int ChangedOutside(int x, int y, int w, int h) const {
    int changed = 0;
    for (int r = 0; r < Height; r++)
      for (int c = 0; c < Width; c++)
        if (!(c >= x && c < x + w && r >= y && r < y + h) && At(c, r) != Sentinel) changed++;
    return changed;
  }
  std::vector<uint32_t> pixels;
};

// A line over column c crosses the row the function gives there.
TEST_F(PreviewTest, OscilloscopeOfASineFollowsTheFunction) {
  const int X = 20, Y = 30, W = 256, H = 101;
  float samples[128];
  for (int i = 0; i < 128; i++) samples[i] = 0.4f * sinf(2 * float(Pi) * i / 128);
  PreviewSlot slot = {X, Y, W, H, nullptr, PREVIEW_MODE_OSCILLOSCOPE};
  Black(X, Y, W, H);
  PreviewSlotDraw(editor, &slot, samples, false, 0.8f, 0.25f, 0.5f);
  const uint32_t magenta = PREVIEW_NO_COLOUR | 0xff000000;
  for (int c = 0; c < W; c++) {
    double expected = Y + 50 - 0.8 * sin(2 * Pi * (c / 2.0) / 128) * 50;
    int first, last;
    LineRows(X + c, Y, Y + H, magenta, &first, &last);
    ASSERT_GE(first, 0) << c;
    EXPECT_GE(expected, first - 1.0) << c;
    EXPECT_LE(expected, last + 1.0) << c;
  }
  // The crest is 40 rows above the centre, the trough 40 below.
  int first, last;
  LineRows(X + 64, Y, Y + H, magenta, &first, &last);
  EXPECT_EQ(first, Y + 10);
  LineRows(X + 192, Y, Y + H, magenta, &first, &last);
  EXPECT_EQ(last, Y + 90);
  EXPECT_EQ(ChangedOutside(X, Y, W, H), 0);
}

TEST_F(PreviewTest, ZerosDrawTheCentreLineBetweenTwoFaintGradients) {
  const int X = 10, Y = 10, W = 128, H = 100;
  float zeros[128] = {};
  Black(X, Y, W, H);
  PreviewPlot(editor, X, Y, W, H, zeros, PREVIEW_BASELINE_CENTRE, 0.8f, 0.5f, false, White, false);
  for (int c : {0, 1, 64, 127}) {
    int first, last;
    LineRows(X + c, Y, Y + H, White, &first, &last);
    EXPECT_EQ(first, Y + 50);
    EXPECT_EQ(last, Y + 50);
    // White over black: the channel shows alpha × 255 >> 8.
    EXPECT_EQ(At(X + c, Y), 0xff000000u);
    int previous = -1;
    for (int r = Y; r < Y + 50; r++) {  // rising toward the centre
      int level = At(X + c, r) & 0xff;
      EXPECT_GE(level, previous);
      previous = level;
    }
    EXPECT_EQ(At(X + c, Y + 49) & 0xff, (66u * 255) >> 8);  // trunc(85 × 49 / 50 × 0.8)
    for (int r = Y + 52; r < Y + H; r++)                    // falling toward the bottom
      EXPECT_LE(At(X + c, r) & 0xff, At(X + c, r - 1) & 0xff);
    EXPECT_EQ(At(X + c, Y + H - 1) & 0xff, (1u * 255) >> 8);  // trunc(2 × 0.8)
    EXPECT_LT(At(X + c, Y + 51) & 0xff, (72u * 255) >> 8);
  }
}

TEST_F(PreviewTest, FullScaleReachesTheTopAndTheLastRow) {
  const struct {
    float value;
    int mode;
    int row;
  } cases[] = {
      {1.0f, PREVIEW_BASELINE_CENTRE, 0},   {-1.0f, PREVIEW_BASELINE_CENTRE, 99}, {1.0f, PREVIEW_BASELINE_BOTTOM, 0},
      {-1.0f, PREVIEW_BASELINE_BOTTOM, 99}, {0.25f, PREVIEW_BASELINE_CENTRE, 25}, {1e30f, PREVIEW_BASELINE_CENTRE, 0},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.value);
    pixels.assign(Width * Height, Sentinel);
    float values[128];
    for (float &v : values) v = c.value;
    Black(50, 50, 64, 100);
    PreviewPlot(editor, 50, 50, 64, 100, values, c.mode, 0.8f, 0.5f, false, White, true);
    int first, last;
    LineRows(80, 50, 150, White, &first, &last);
    EXPECT_EQ(first, 50 + c.row);
    EXPECT_EQ(last, 50 + c.row);
  }
}

// A pure tone of harmonic k lights the four plot points of bin k.
TEST_F(PreviewTest, HarmonicLevelsOfAPureTonePeakAtItsBin) {
  for (int k : {1, 2, 5, 17, 31}) {
    SCOPED_TRACE(k);
    float samples[128], levels[32];
    for (int i = 0; i < 128; i++) samples[i] = sinf(2 * float(Pi) * k * i / 128);
    ASSERT_TRUE(PreviewHarmonicLevels(&editor->fftPlan, samples, 0.25f, levels));
    for (int b = 0; b < 32; b++) {
      if (b == k)
        EXPECT_FLOAT_EQ(levels[b], 0.99f);
      else
        EXPECT_LT(levels[b], -0.5f) << b;
    }
    // Drawn 128 wide: the bars of bin k's columns reach the top, the others stay low.
    pixels.assign(Width * Height, Sentinel);
    const int X = 100, Y = 100, H = 80;
    PreviewSlot slot = {X, Y, 128, H, &Palette[PAL_PREVIEW_AFTER_FX], PREVIEW_MODE_HARMONIC_LEVELS};
    Black(X, Y, 128, H);
    PreviewSlotDraw(editor, &slot, samples, false, 0.8f, 0.25f, 0.5f);
    uint32_t colour = Palette[PAL_PREVIEW_AFTER_FX] | 0xff000000;
    for (int c = 0; c < 128; c++) {
      int first, last;
      LineRows(X + c, Y, Y + H, colour, &first, &last);
      ASSERT_GE(first, 0) << c;
      if (c / 4 == k) {
        EXPECT_EQ(At(X + c, Y), colour) << c;
      } else if (c / 4 != k + 1) {  // the column after the peak carries the line back down
        EXPECT_GT(last, Y + H / 2) << c;
      }
    }
    EXPECT_EQ(ChangedOutside(X, Y, 128, H), 0);
  }
}

// Bin 0 of a sine of period 128 is low, bin 1 full: the bar heights show it.
TEST_F(PreviewTest, HarmonicBarsRiseFromTheBottom) {
  float samples[128];
  for (int i = 0; i < 128; i++) samples[i] = sinf(2 * float(Pi) * i / 128);
  Black(0, 0, 128, 100);
  PreviewDrawSpectrum(editor, 0, 0, 128, 100, samples, false, 0.25f, 0.5f, White);
  // Rows between the value and the bottom carry the band (alpha 90 or more) in bin 1's columns.
  for (int c = 4; c < 8; c++)
    for (int r = 0; r < 100; r++) EXPECT_GE(At(c, r) & 0xff, (90u * 255) >> 8) << c << "," << r;
  // Bin 0 sits at the last row, no band above it.
  EXPECT_EQ(At(1, 99), White);
  EXPECT_LT(At(1, 90) & 0xff, (90u * 255) >> 8);
}

TEST_F(PreviewTest, HarmonicModeWithoutAPlanDrawsOnlyTheBackground) {
  FftPlanDestroy(&editor->fftPlan);
  float samples[128] = {1};
  PreviewSlot slot = {10, 10, 50, 50, nullptr, PREVIEW_MODE_HARMONIC_LEVELS};
  PreviewSlotDraw(editor, &slot, samples, true, 0.8f, 0.25f, 0.5f);
  for (int r = 10; r < 60; r++)
    for (int c = 10; c < 60; c++) ASSERT_EQ(At(c, r), Palette[PAL_PREVIEW_BACKGROUND_NORMAL]);
  EXPECT_EQ(ChangedOutside(10, 10, 50, 50), 0);
}

// Whatever the values, divisor and alpha factor, nothing is drawn outside the
// slot, including slots that touch the surface's last row and column.
TEST_F(PreviewTest, NothingIsDrawnOutsideTheSlot) {
  const float nan = NAN, inf = INFINITY;
  const float inputs[] = {0, 1, -1, nan, inf, -inf, 1e30f, -1e30f, 3e-39f};
  const struct {
    float divisor, alpha;
  } settings[] = {{0.5f, 0.8f}, {0, 0.8f}, {-0.5f, 1e9f}, {nan, 0.8f}, {1e-30f, nan}, {0.5f, -1}};
  const struct {
    int x, y, w, h;
  } rects[] = {{0, 0, 400, 300}, {399, 299, 1, 1}, {350, 250, 50, 50}, {0, 298, 7, 2}, {100, 100, 3, 1}, {5, 5, 1, 90}};
  for (auto rect : rects)
    for (int mode : {0, 1, 7})
      for (float input : inputs)
        for (auto setting : settings) {
          float divisor = setting.divisor, alpha = setting.alpha;
          pixels.assign(Width * Height, Sentinel);
          float values[128];
          for (int i = 0; i < 128; i++) values[i] = i % 3 == 0 ? input : -input;
          PreviewPlot(editor, rect.x, rect.y, rect.w, rect.h, values, mode, alpha, divisor, false, White, mode == 1);
          PreviewSlot slot = {rect.x, rect.y, rect.w, rect.h, nullptr, uint8_t(mode != 0)};
          PreviewSlotDraw(editor, &slot, values, false, alpha, alpha, divisor);
          ASSERT_EQ(ChangedOutside(rect.x, rect.y, rect.w, rect.h), 0)
              << rect.x << "," << rect.y << " " << rect.w << "x" << rect.h << " mode " << mode << " input " << input
              << " divisor " << divisor << " alpha " << alpha;
        }
}

TEST_F(PreviewTest, ARectangleOutsideTheSurfaceDrawsOnlyItsBackground) {
  const struct { int x, y, w, h; } rects[] = {{351, 10, 50, 40}, {10, 261, 50, 40}, {-1, 10, 50, 40}, {10, -1, 50, 40}};
  float samples[128];
  for (int i = 0; i < 128; i++) samples[i] = sinf(i * 0.3f);
  for (auto rect : rects) {
    for (uint8_t mode : {0, 1}) {
      pixels.assign(Width * Height, Sentinel);
      PreviewSlot slot = {rect.x, rect.y, rect.w, rect.h, &Palette[PAL_PREVIEW_BEFORE_FX], mode};
      PreviewSlotDraw(editor, &slot, samples, true, 0.8f, 0.25f, 0.5f);
      for (int r = 0; r < Height; r++)
        for (int c = 0; c < Width; c++) {
          bool inside = c >= rect.x && c < rect.x + rect.w && r >= rect.y && r < rect.y + rect.h;
          ASSERT_EQ(At(c, r), inside ? Palette[PAL_PREVIEW_BACKGROUND_NORMAL] : Sentinel) << c << "," << r;
        }
    }
  }
  // Huge design units: nothing at all beyond the clipped fill, and no fault.
  pixels.assign(Width * Height, Sentinel);
  PreviewSlot huge = {2147483000, 2147483000, 2147483647, 2147483647, nullptr, 1};
  PreviewSlotDraw(editor, &huge, samples, false, 0.8f, 0.25f, 0.5f);
  PreviewDrawDisabled(editor, huge.x, huge.y, huge.w, huge.h);
  PreviewPlot(editor, -2147483647, -2147483647, 2147483647, 2147483647, samples, 1, 0.8f, 0.5f, false, White, true);
  EXPECT_EQ(ChangedOutside(0, 0, 0, 0), 0);
}

TEST_F(PreviewTest, UnconfiguredSlotsDrawNothingAndSlotsAreFoundByPoint) {
  float samples[128] = {0.5f};
  for (int i = 0; i < PREVIEW_SLOT_COUNT; i++)
    PreviewSlotDraw(editor, &editor->previewSlots[i], samples, true, 0.8f, 0.25f, 0.5f);
  EXPECT_EQ(ChangedOutside(0, 0, 0, 0), 0);
  editor->previewSlots[4] = {100, 20, 60, 30, &Palette[PAL_PREVIEW_BEFORE_FX], 0};
  editor->previewSlots[5] = {150, 20, 60, 30, &Palette[PAL_PREVIEW_AFTER_FX], 0};
  const struct {
    int x, y, slot;
  } cases[] = {{100, 20, 4}, {159, 49, 4}, {160, 49, 5}, {209, 20, 5}, {210, 20, -1}, {99, 20, -1}, {120, 50, -1}};
  for (auto c : cases) EXPECT_EQ(PreviewSlotAt(editor, c.x, c.y), c.slot) << c.x << "," << c.y;
}

TEST_F(PreviewTest, ThePlotFollowsTheUiScale) {
  UISettings.UIScale = 150;
  float samples[128];
  for (int i = 0; i < 128; i++) samples[i] = 0.5f;  // reaches the top row with divisor 0.5
  PreviewSlot slot = {20, 20, 100, 60, nullptr, 0};
  PreviewSlotDraw(editor, &slot, samples, true, 0.8f, 0.25f, 0.5f);
  const uint32_t magenta = PREVIEW_NO_COLOUR | 0xff000000;
  EXPECT_EQ(At(30, 30), magenta);
  EXPECT_EQ(At(179, 30), magenta);
  EXPECT_EQ(ChangedOutside(30, 30, 150, 90), 0);
}

TEST_F(PreviewTest, BackgroundGridAndDisabledHatch) {
  PreviewDrawBackground(editor, 10, 20, 9, 7);
  int grid = 0;
  for (int r = 20; r < 27; r++)
    for (int c = 10; c < 19; c++) {
      bool dot = (r - 20) % 2 == 0 && (c - 10) % 2 == 0;
      EXPECT_EQ(At(c, r), dot ? Palette[PAL_PREVIEW_BACKGROUND_GRID] : Palette[PAL_PREVIEW_BACKGROUND_NORMAL]);
      grid += dot;
    }
  EXPECT_EQ(grid, 5 * 4);
  EXPECT_EQ(ChangedOutside(10, 20, 9, 7), 0);
  // Poking out of the surface: the fill is clipped, no grid.
  pixels.assign(Width * Height, Sentinel);
  PreviewDrawBackground(editor, 390, 290, 20, 20);
  EXPECT_EQ(At(390, 290), Palette[PAL_PREVIEW_BACKGROUND_NORMAL]);
  EXPECT_EQ(At(399, 299), Palette[PAL_PREVIEW_BACKGROUND_NORMAL]);

  pixels.assign(Width * Height, Sentinel);
  PreviewDrawDisabled(editor, 40, 40, 24, 14);
  int hatch = 0;
  for (int r = 0; r < Height; r++)
    for (int c = 0; c < Width; c++) {
      bool in = c >= 42 && c < 62 && r >= 42 && r < 52 && (c + r) % 4 == 0;
      EXPECT_EQ(At(c, r), in ? Palette[PAL_PREVIEW_BACKGROUND_DISABLED] : Sentinel);
      hatch += in;
    }
  EXPECT_EQ(hatch, 50);
  pixels.assign(Width * Height, Sentinel);
  PreviewDrawDisabled(editor, 380, 280, 100, 100);  // clipped at the surface
  EXPECT_EQ(At(399, 297), Palette[PAL_PREVIEW_BACKGROUND_DISABLED]);
}

// The real feedback rings of the instance, drawn as the preview hook draws them.
TEST_F(PreviewTest, FeedbackRingsDrawAsTraces) {
  SynthFeedback *feedback = &instance->feedback;
  for (int i = 0; i < FEEDBACK_SCOPE_SIZE; i++) {
    FeedbackSet(feedback->scopePostLeft[i], 0.45f * sinf(2 * float(Pi) * 3 * i / 128));
    FeedbackSet(feedback->scopePostRight[i], 0);
  }
  float left[128], right[128];
  PreviewSamplesFromRing(feedback->scopePostLeft, left);
  PreviewSamplesFromRing(feedback->scopePostRight, right);
  EXPECT_FLOAT_EQ(left[10], 0.45f * sinf(2 * float(Pi) * 30 / 128));
  PreviewSlot slot = {60, 60, 128, 81, &Palette[PAL_PREVIEW_AFTER_FX], 0};
  PreviewDrawBackground(editor, slot.x, slot.y, slot.w, slot.h);
  PreviewSlotDraw(editor, &slot, left, false, PREVIEW_TRACE_ALPHA, PREVIEW_HARMONIC_GAIN, PREVIEW_VALUE_DIVISOR);
  uint32_t colour = Palette[PAL_PREVIEW_AFTER_FX] | 0xff000000;
  // Three crests 36 rows above the centre (0.45 / 0.5 × 40), at columns 10.67, 53.3, 96.
  int first, last;
  for (int c : {11, 53, 96}) {
    LineRows(60 + c, 60, 141, colour, &first, &last);
    EXPECT_NEAR(first, 60 + 40 - 36, 1) << c;
  }
  // The right ring's zeros, drawn over it, leave the centre row lit in every column.
  PreviewSlotDraw(editor, &slot, right, false, PREVIEW_TRACE_ALPHA, PREVIEW_HARMONIC_GAIN, PREVIEW_VALUE_DIVISOR);
  for (int c = 0; c < 128; c++) EXPECT_EQ(At(60 + c, 100), colour) << c;
  EXPECT_EQ(ChangedOutside(60, 60, 128, 81), 0);

  // In harmonic mode the same ring lights bin 3.
  slot.harmonicMode = PREVIEW_MODE_HARMONIC_LEVELS;
  PreviewDrawBackground(editor, slot.x, slot.y, slot.w, slot.h);
  PreviewSlotDraw(editor, &slot, left, false, PREVIEW_TRACE_ALPHA, PREVIEW_HARMONIC_GAIN, PREVIEW_VALUE_DIVISOR);
  for (int c = 12; c < 16; c++) EXPECT_EQ(At(60 + c, 60), colour) << c;
  EXPECT_NE(At(60 + 40, 60), colour);
}

// A user curve of the per-patch data, evaluated as the engine does, plots as a
// trace whose rows follow the curve.
TEST_F(PreviewTest, CurveValuesPlotAlongTheCurve) {
  ASSERT_NE(instance->extras, nullptr);
  Curve *curve = &instance->extras->curves[0];
  CurveRelease(curve);
  curve->points = static_cast<CurvePoint *>(calloc(3, sizeof(CurvePoint)));
  ASSERT_NE(curve->points, nullptr);
  curve->points[0] = {0, 0, 0};
  curve->points[1] = {0.5f, 1, 0};
  curve->points[2] = {1, 0, 0};
  curve->count = 3;
  CurveChanged(curve);
  float values[128];
  for (int i = 0; i < 128; i++) values[i] = SynthCurveEvaluate(instance->extras->curves, 0, false, i / 128.0f);
  Black(0, 0, 256, 101);
  PreviewPlot(editor, 0, 0, 256, 101, values, PREVIEW_BASELINE_CENTRE, 0.8f, 1.0f, false, White, true);
  for (int c = 0; c < 256; c++) {
    double x = c / 256.0, y = x < 0.5 ? 2 * x : 2 - 2 * x;
    int first, last;
    LineRows(c, 0, 101, White, &first, &last);
    double expected = 50 - y * 50;
    EXPECT_GE(expected, first - 1.0) << c;
    EXPECT_LE(expected, last + 1.0) << c;
  }
}

}  // namespace
