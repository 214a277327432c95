// Tests of the hook's preview and value-popup painting (messages 21 and 22):
// each expected picture is drawn with the drawing functions on a second surface.
#include <gtest/gtest.h>

#include <vector>

#include "ui/fft.h"
#include "content/editor_hook.h"
#include "editor/hook_paint.h"
#include "editor/parameter_kinds.h"
#include "editor/preview.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "tests/support/instance_fixture.h"
#include "ui/editor_entry.h"
#include "ui/element.h"
#include "ui/palette.h"
#include "ui/skin.h"
#include "ui/surface.h"
#include "ui/text.h"

namespace {

// The popup position test asserts that these equal the main page's design size, because its edge
// cases are computed from them.
constexpr int Width = 1381, Height = 702;
// Painted() treats this colour as untouched, so a pixel painted with exactly this value would not
// be counted.
constexpr uint32_t Background = 0xff101010;
constexpr int32_t Percent = PARAM_FILTER_RESONANCE;            // no tooltip
constexpr int32_t Semitones = PARAM_GENERATOR_1_COARSE_PITCH;  // no tooltip
constexpr int32_t Amount = 87;     // Envelope 1 Assignment 1 Amount, no tooltip
constexpr int32_t Explained = 3;   // Filter Drive, with a tooltip

// Each test compares two buffers of the same size. The hook paints into pixels, which SetUp
// installs as the instance's framebuffer, while Expect() points the editor at expected so the
// reference is drawn under the same editor state. A test that paints several cases has to reset
// both buffers between them, since drawing accumulates.
class HookPaintTest : public LiveInstanceTest {
 protected:
  void SetUp() override {
    LiveInstanceTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // lines below would go on to use an instance or editor that may not exist.
    if (HasFatalFailure()) return;
    pixels.assign(static_cast<size_t>(Width) * Height, Background);
    expected.assign(static_cast<size_t>(Width) * Height, Background);
    EditorSetFramebuffer(instance, pixels.data(), Width, Height);
    ASSERT_TRUE(FftPlanInitialise(&editor->fftPlan, PREVIEW_FFT_SIZE));
    // The slots cover x 100 to 299 and 400 to 599, leaving a gap in which stray drawing can be
    // detected.
    editor->previewSlots[4] = {100, 500, 200, 80, &Palette[PAL_PREVIEW_BACKGROUND_GRID], PREVIEW_MODE_OSCILLOSCOPE};
    editor->previewSlots[5] = {400, 500, 200, 80, nullptr, PREVIEW_MODE_HARMONIC_LEVELS};
    // The four rings carry different waveforms so that a swapped channel or slot changes the
    // picture: a ramp from -0.4 to 0.35 over 16 samples, a square of 0.3 over 32, a square of 0.5
    // over 8, and a four-step ramp from -0.4 to 0.2.
    for (int i = 0; i < FEEDBACK_SCOPE_SIZE; i++) {
      FeedbackSet(instance->feedback.scopePreLeft[i], 0.4f * ((i % 16) - 8) / 8.0f);
      FeedbackSet(instance->feedback.scopePreRight[i], (i % 32) < 16 ? 0.3f : -0.3f);
      FeedbackSet(instance->feedback.scopePostLeft[i], (i % 8) < 4 ? 0.5f : -0.5f);
      FeedbackSet(instance->feedback.scopePostRight[i], 0.2f * ((i % 4) - 2));
    }
    // With a zero level no clip frame is expected, so tests that don't set it compare the plain
    // slots.
    FeedbackSet(instance->feedback.clip, 0);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when editor can still be null. The plan goes first
    // because it is reached through the editor, which the base class may release.
    if (editor) FftPlanDestroy(&editor->fftPlan);
    LiveInstanceTest::TearDown();
  }

  // Runs draw with the editor's drawing aimed at the reference surface.
  template <typename Draw>
  void Expect(Draw draw) {
    // Only the surface is swapped, so slots, FFT plan and clip state stay as the hook sees them.
    // It must be put back, or the next hook call would paint into expected.
    DrawSurface own = editor->surface;
    editor->surface = DrawSurface{Width, Height, expected.data()};
    draw();
    editor->surface = own;
  }
  void ExpectSlot(int32_t index, const FeedbackFloat *first, const FeedbackFloat *second) {
    const PreviewSlot *slot = &editor->previewSlots[index];
    Expect([&] {
      PreviewDrawBackground(editor, slot->x, slot->y, slot->w, slot->h);
      float samples[PREVIEW_VALUE_COUNT];
      // The background is drawn once and the second ring goes over the first. Drawing it per ring
      // would cover the first trace, and reversing the rings could change the pixels where they
      // cross.
      for (const FeedbackFloat *ring : {first, second}) {
        PreviewSamplesFromRing(ring, samples);
        PreviewSlotDraw(editor, slot, samples, false, 0.8f, 0.25f, 0.5f);
      }
    });
  }
  void ExpectBothSlots() {
    ExpectSlot(4, instance->feedback.scopePreLeft, instance->feedback.scopePreRight);
    ExpectSlot(5, instance->feedback.scopePostLeft, instance->feedback.scopePostRight);
  }
  int PaintPreviews() { return SynthEditorHook(instance, editor, instance, HOOK_PAINT_PREVIEWS, 0, nullptr); }
  // The parameter index is taken from the element, so element must not be null here.
  int PaintPopup(UIElement *element) {
    return SynthEditorHook(instance, editor, instance, HOOK_PAINT_VALUE_POPUP, element->param, element);
  }
  // The popup box drawn by hand for the box (x, y, w, h) with the given texts.
  void ExpectPopup(int32_t parameter, int32_t x, int32_t y, int32_t w, int32_t h, const wchar_t *second,
                   const wchar_t *tooltip) {
    Expect([&] {
      DrawSurface *s = &editor->surface;
      DrawFillRectScaled(s, x, y, w, h, Palette[PAL_DRAG_OVERLAY_FILL]);
      DrawRectOutline(s, x, y, w, h, Palette[PAL_DRAG_OVERLAY_BORDER], 1);
      char value[200];
      ParameterFormatValue(instance, parameter, value, sizeof value, false, -1);
      wchar_t text[200];
      size_t i = 0;
      // The cast keeps bytes above 127 from being sign-extended into wrong wide characters. Both
      // arrays hold 200 entries, so the terminator always fits.
      for (; value[i]; i++) text[i] = static_cast<unsigned char>(value[i]);
      text[i] = 0;
      DrawText(s, text, x, y, w, 20, Palette[PAL_TXT_DEFAULT], TEXT_ALIGN_CENTRE, 0, nullptr);
      // The second line starts 15 down and is 20 high, so it ends at 35, inside the 40 high box.
      if (second) DrawText(s, second, x, y + 15, w, 20, Palette[PAL_TXT_DEFAULT], TEXT_ALIGN_CENTRE, 0, nullptr);
      if (tooltip)
        DrawText(s, tooltip, x + 10, y + 18, w - 20, h - 23, Palette[PAL_TXT_DRAG_OVERLAY_SECONDARY], TEXT_ALIGN_WRAP,
                 0, nullptr);
    });
  }
  // The fixed 40 by 40 size puts the control's centre at x + 20 and its bottom at y + 40, which
  // the expected box positions rely on.
  UIElement Element(int32_t x, int32_t y, int32_t param) {
    UIElement e = {};
    e.x = x;
    e.y = y;
    e.w = 40;
    e.h = 40;
    e.param = param;
    return e;
  }
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(x) + static_cast<size_t>(y) * Width]; }
  size_t Painted() const {
    size_t n = 0;
    for (uint32_t p : pixels) n += p != Background;
    return n;
  }

  std::vector<uint32_t> pixels, expected;
};

}  // namespace

TEST_F(HookPaintTest, PreviewsDrawGriddedBackgroundsAndBothTracesOfEachSlot) {
  EXPECT_EQ(PaintPreviews(), 0);
  ExpectBothSlots();
  EXPECT_TRUE(pixels == expected);
  // The grid dot sits on the slot's top-left pixel and on every second one.
  EXPECT_NE(At(100, 500), Background);
  // Something beyond the background was drawn: the traces.
  std::vector<uint32_t> backgroundsOnly(pixels.size(), Background);
  // The surface is swapped by hand because Expect() would draw into expected instead of this third
  // buffer.
  DrawSurface own = editor->surface;
  editor->surface = DrawSurface{Width, Height, backgroundsOnly.data()};
  PreviewDrawBackground(editor, 100, 500, 200, 80);
  PreviewDrawBackground(editor, 400, 500, 200, 80);
  editor->surface = own;
  EXPECT_FALSE(pixels == backgroundsOnly);
  // Nothing outside the two slots.
  EXPECT_EQ(At(99, 500), Background);
  // 300 and 600 are the first columns past the right edges of the two slots.
  EXPECT_EQ(At(300, 540), Background);
  EXPECT_EQ(At(600, 540), Background);
}

TEST_F(HookPaintTest, PreviewsFollowEachSlotsModeAndNothingWhileAPanelIsOpen) {
  editor->previewSlots[4].harmonicMode = PREVIEW_MODE_HARMONIC_LEVELS;
  editor->previewSlots[5].harmonicMode = PREVIEW_MODE_OSCILLOSCOPE;
  PaintPreviews();
  ExpectBothSlots();
  EXPECT_TRUE(pixels == expected);

  pixels.assign(pixels.size(), Background);
  PanelTemplate panel = {};
  editor->openPanel = &panel;
  PaintPreviews();
  // The panel is a local variable, so the pointer is cleared before it goes out of scope and
  // before TearDown runs.
  editor->openPanel = nullptr;
  EXPECT_EQ(Painted(), 0u);
}

TEST_F(HookPaintTest, ClipFramesTheSecondSlotWithTheLevelAsAlpha) {
  struct Case {
    float clip;
    uint32_t alpha;
  } cases[] = {{0.5f, 127}, {1.0f, 255}, {3.0f, 255}, {0.01f, 2}};
  for (const Case &c : cases) {
    pixels.assign(pixels.size(), Background);
    expected.assign(expected.size(), Background);
    FeedbackSet(instance->feedback.clip, c.clip);
    PaintPreviews();
    ExpectBothSlots();
    uint32_t colour = (Palette[PAL_PREVIEW_CLIP_BORDER] & 0xffffffu) | (c.alpha << 24);
    // The frame comes after both slots because a partly transparent colour blends with what is
    // already there.
    Expect([&] { DrawRectOutline(&editor->surface, 400, 500, 200, 80, colour, 1); });
    EXPECT_TRUE(pixels == expected) << c.clip;
  }
  // No frame at 0: only the slots' own pictures.
  pixels.assign(pixels.size(), Background);
  expected.assign(expected.size(), Background);
  FeedbackSet(instance->feedback.clip, 0);
  PaintPreviews();
  ExpectBothSlots();
  EXPECT_TRUE(pixels == expected);
}

TEST_F(HookPaintTest, PopupWithoutTooltipIsOneHundredTwentyWideBelowTheControl) {
  instance->parameters[Percent] = 0.65f;
  UIElement e = Element(500, 200, Percent);
  int32_t x, y, w, h;
  ASSERT_TRUE(HookValuePopupBox(&e, Percent, &x, &y, &w, &h));
  // The box is centred on the control, 500 + 20 - 60 = 460, and overlaps its bottom edge by 5.
  EXPECT_EQ(x, 500 + 20 - 60);
  EXPECT_EQ(y, 200 + 40 - 5);
  EXPECT_EQ(w, 120);
  EXPECT_EQ(h, 20);
  EXPECT_EQ(PaintPopup(&e), 0);
  ExpectPopup(Percent, x, y, w, h, nullptr, nullptr);
  EXPECT_TRUE(pixels == expected);
}

TEST_F(HookPaintTest, SemitoneAndAmountPopupsAreFortyHighWithTheirShiftLine) {
  struct Case {
    int32_t param;
    const wchar_t *line;
  } cases[] = {{Semitones, L"(hold shift for octaves)"}, {Amount, L"(hold shift to snap)"}};
  for (const Case &c : cases) {
    // A tooltip would select the wider wrapped box, so the sizes below hold only for parameters
    // without one.
    ASSERT_EQ(ParameterTable[c.param].tooltip, nullptr);
    pixels.assign(pixels.size(), Background);
    expected.assign(expected.size(), Background);
    UIElement e = Element(700, 300, c.param);
    int32_t x, y, w, h;
    ASSERT_TRUE(HookValuePopupBox(&e, c.param, &x, &y, &w, &h));
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 40);
    PaintPopup(&e);
    ExpectPopup(c.param, x, y, w, h, c.line, nullptr);
    EXPECT_TRUE(pixels == expected);
    // The line is really there: the box without it differs.
    expected.assign(expected.size(), Background);
    ExpectPopup(c.param, x, y, w, h, nullptr, nullptr);
    EXPECT_FALSE(pixels == expected);
  }
}

TEST_F(HookPaintTest, TooltipPopupIsWiderAndAsHighAsTheWrappedLines) {
  const wchar_t *tooltip = ParameterTable[Explained].tooltip;
  ASSERT_NE(tooltip, nullptr);
  for (int scale : {100, 150, 200}) {
    UISettings.UIScale = scale;
    pixels.assign(pixels.size(), Background);
    expected.assign(expected.size(), Background);
    UIElement e = Element(600, 100, Explained);
    int32_t x, y, w, h;
    ASSERT_TRUE(HookValuePopupBox(&e, Explained, &x, &y, &w, &h));
    int lineHeight;
    const uint8_t *glyphs = FontSelect(0, &lineHeight, nullptr);
    ASSERT_NE(glyphs, nullptr);
    int lines = 1, start = 0, end, next;
    // The count starts at 1 because each successful call reports that another line begins at next.
    // The wrap width is the 180 wide box less 10 on each side, in scaled pixels.
    while (TextWrapLine(glyphs, tooltip, start, 160 * scale / 100, &end, &next)) {
      lines++;
      start = next;
    }
    EXPECT_GT(lines, 1);
    EXPECT_EQ(w, 180);
    // Lines are multiplied before dividing, so rounding happens once: three lines of 25 pixels at
    // 150 give 50, whereas rounding each line first would give 48.
    EXPECT_EQ(h, lines * lineHeight * 100 / scale + 25) << scale;
    EXPECT_EQ(x, 620 - 90);
    EXPECT_EQ(y, 135);
    PaintPopup(&e);
    ExpectPopup(Explained, x, y, w, h, nullptr, tooltip);
    EXPECT_TRUE(pixels == expected) << scale;
  }
}

TEST_F(HookPaintTest, PopupStaysInsideThePageAndFlipsAboveNearTheBottom) {
  const SkinImage &page = SkinImages[SKIN_PAGE_MAIN];
  ASSERT_EQ(page.designWidth, Width);
  ASSERT_EQ(page.designHeight, Height);
  struct Case {
    int32_t x, y;
    int32_t boxX, boxY;
  } cases[] = {
      {0, 100, 20, 135},                   // held 20 from the left edge
      {1360, 100, Width - 120 - 20, 135},  // held 20 from the right edge
  };
  // Below while element bottom + 20 + 30 stays within the page height.
  UIElement fits = Element(300, Height - 40 - 50, Percent);
  int32_t x, y, w, h;
  ASSERT_TRUE(HookValuePopupBox(&fits, Percent, &x, &y, &w, &h));
  EXPECT_EQ(y, Height - 50 - 5);
  UIElement over = Element(300, Height - 40 - 49, Percent);
  ASSERT_TRUE(HookValuePopupBox(&over, Percent, &x, &y, &w, &h));
  EXPECT_EQ(y, Height - 40 - 49 - 20);
  for (const Case &c : cases) {
    UIElement e = Element(c.x, c.y, Percent);
    ASSERT_TRUE(HookValuePopupBox(&e, Percent, &x, &y, &w, &h));
    EXPECT_EQ(x, c.boxX);
    EXPECT_EQ(y, c.boxY);
  }
  // Drawn where the box says, also when flipped.
  PaintPopup(&over);
  ExpectPopup(Percent, 260, Height - 40 - 49 - 20, 120, 20, nullptr, nullptr);
  EXPECT_TRUE(pixels == expected);
}

TEST_F(HookPaintTest, PopupTextIsClippedToTheTextClipElement) {
  UIElement clip = Element(0, 0, -1);
  clip.w = 470;  // cuts through the left half of the box
  clip.h = Height;
  editor->textClip = &clip;
  UIElement e = Element(450, 200, Percent);
  PaintPopup(&e);
  editor->textClip = nullptr;
  Expect([&] {
    DrawSurface *s = &editor->surface;
    // The fill and border are expected whole across the 120 units. Only the text is cut at 470.
    DrawFillRectScaled(s, 410, 235, 120, 20, Palette[PAL_DRAG_OVERLAY_FILL]);
    DrawRectOutline(s, 410, 235, 120, 20, Palette[PAL_DRAG_OVERLAY_BORDER], 1);
    char value[200];
    ParameterFormatValue(instance, Percent, value, sizeof value, false, -1);
    wchar_t text[200];
    size_t i = 0;
    for (; value[i]; i++) text[i] = static_cast<unsigned char>(value[i]);
    text[i] = 0;
    TextClip rectangle = {0, 0, 470, Height};
    DrawText(s, text, 410, 235, 120, 20, Palette[PAL_TXT_DEFAULT], TEXT_ALIGN_CENTRE, 0, &rectangle);
  });
  EXPECT_TRUE(pixels == expected);
  // Without the clip the text reaches past it.
  expected.assign(expected.size(), Background);
  ExpectPopup(Percent, 410, 235, 120, 20, nullptr, nullptr);
  EXPECT_FALSE(pixels == expected);
}

TEST_F(HookPaintTest, NoPopupWithoutAParameter) {
  // These are the values just outside the valid range on either side, and one far beyond it. The
  // hook still returns 0.
  for (int32_t param : {-1, PARAMETER_COUNT, 100000}) {
    UIElement e = Element(500, 200, param);
    int32_t x, y, w, h;
    EXPECT_FALSE(HookValuePopupBox(&e, param, &x, &y, &w, &h));
    EXPECT_EQ(PaintPopup(&e), 0);
  }
  // The hook is called directly because PaintPopup() reads the element's parameter. The index is
  // valid, so only the missing element can prevent painting.
  EXPECT_EQ(SynthEditorHook(instance, editor, instance, HOOK_PAINT_VALUE_POPUP, Percent, nullptr), 0);
  EXPECT_EQ(Painted(), 0u);
}
