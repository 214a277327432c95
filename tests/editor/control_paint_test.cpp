// Painting of the parameter controls through the real skin images: dial
// frames for values, steps, inversion and synced LFO rates, the modulation
// layer following the feedback, the used indicators, disabled and unbound
// dials, the tiny variants, slider frames and the xy pad's lines. Each
// expected picture is drawn with DrawImage on a second surface.
#include <gtest/gtest.h>

#include <string>

#include "editor/parameter_controls.h"
#include "editor/parameter_kinds.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "tests/editor/control_support.h"
#include "ui/palette.h"
#include "ui/skin.h"
#include "ui/surface.h"
#include "ui/ui_settings.h"

namespace {

// Each case takes the same path: a control is added at X, Y, its parameter and the feedback are
// set on the live instance, Paint sends it a paint message, and the wanted picture is composed on
// the reference surface; then the two surfaces are compared whole. The surfaces, the element list
// and the instance outlive a case, so a case has to reset what it relies on before it paints.
constexpr int32_t X = 100, Y = 100;
constexpr int32_t Resonance = PARAM_FILTER_RESONANCE;
constexpr int32_t Coarse = PARAM_GENERATOR_1_COARSE_PITCH;

class ControlPaintTest : public ControlTest {
 protected:
  void ExpectImage(int32_t image, int32_t x, int32_t y) { DrawImage(&reference, &SkinImages[image], x, y, true); }
  // The expected layers of a bound dial: modulation frame q, then value frame p.
  void ExpectDial(int32_t variant, int32_t p, int32_t q) {
    const DialVariant &v = DialVariants[variant];
    // The value frame is drawn second, so it lies over the modulation frame; the other order could
    // give a different picture wherever both have pixels.
    ExpectImage(v.modulationLayer + q, X + v.frameDx, Y + v.frameDy);
    ExpectImage(v.valueLayer + p, X + v.frameDx, Y + v.frameDy);
  }
  bool Same() const { return pixels == expected; }
  // Guards against an empty success: if neither surface had been drawn on, Same would still be
  // true.
  bool Painted() const {
    for (uint32_t pixel : pixels)
      if (pixel != Background) return true;
    return false;
  }
};

// Indexed by the DIAL_VARIANT values, like DialVariants, so the order here must match theirs or a
// case would paint one variant and expect another.
const UIElementHandler VariantHandlers[DIAL_VARIANT_COUNT] = {
    DialHandler, DialSmallHandler, DialTinyHandler, DialBipolarHandler, DialSmallBipolarHandler,
    DialTinyBipolarHandler};

}  // namespace

// The table's frames are offsets from the layer constants and run from 0 to 80. A stepped
// parameter is snapped first: 0.7 of 73 steps is step 51, and 51 / 72 × 80 = 56.67 is cut to 56. A
// synced rate snaps to its divisions: 9 / 26 × 80 = 27.69 gives 27, where the free rate gives 28.
TEST_F(ControlPaintTest, DialShowsFrameTenPlusTruncatedValueTimesEighty) {
  struct Case {
    int32_t param;
    float value;
    uint16_t flags;
    float sync;
    int32_t frame;
  } cases[] = {
      {Resonance, 0.0f, 0, 0, 0},
      {Resonance, 0.5f, 0, 0, 40},
      {Resonance, 1.0f, 0, 0, 80},
      {Resonance, 0.26f, 0, 0, 20},                    // 20.8
      {Resonance, 0.25f, ELEMENT_INVERT_DIAL, 0, 60},  // shows 1 - v
      {Coarse, 0.5f, 0, 0, 40},                        // 73 steps: step 36 of 72
      {Coarse, 0.7f, 0, 0, 56},                        // step 51: 56.67
      {Coarse, 1.0f, 0, 0, 80},
      {PARAM_LFO_1_RATE, 0.35f, 0, 0.0f, 28},          // free: plain value
      {PARAM_LFO_1_RATE, 0.35f, 0, 1.0f, 27},          // synced: division 9 of 26
      {PARAM_LFO_1_RATE, 1.0f, 0, 1.0f, 80},
  };
  for (const Case &c : cases) {
    Clear();
    editor->main.count = 0;
    UIElement *dial = Add(DialHandler, X, Y, c.param, c.flags);
    Set(PARAM_LFO_1_RATE_TEMPO_SYNC, c.sync);
    Set(c.param, c.value);
    Paint(dial);
    ExpectDial(DIAL_VARIANT_NORMAL, c.frame, c.frame);
    EXPECT_TRUE(Painted());
    EXPECT_TRUE(Same()) << c.param << " at " << c.value;
  }
  // Neighbouring frames differ, so the comparison tells frames apart.
  Clear();
  UIElement *dial = Add(DialHandler, X, Y, Resonance);
  Set(Resonance, 0.5f);
  Paint(dial);
  ExpectDial(DIAL_VARIANT_NORMAL, 41, 41);
  EXPECT_FALSE(Same());
}

TEST_F(ControlPaintTest, ModulationLayerFollowsTheFeedback) {
  struct Case {
    float value;
    uint8_t visible;
    float modulation;
    int64_t dragged;
    float draggedValue;
    uint16_t flags;
    int32_t p, q;
  } cases[] = {
      {0.5f, 0, 0.25f, -1, 0, 0, 40, 40},                   // hidden editor: no modulation shown
      {0.5f, 1, 0.25f, -1, 0, 0, 40, 60},
      {0.5f, 1, -0.75f, -1, 0, 0, 40, 0},                   // held at frame 10
      {0.75f, 1, 0.5f, -1, 0, 0, 60, 80},                   // held at frame 90
      {0.5f, 0, 0, Resonance, 0.25f, 0, 40, 20},            // smoothing: the value the render plays
      {0.5f, 1, 0.125f, Resonance, 0.25f, 0, 40, 30},
      {0.5f, 1, 0, PARAM_FILTER_DRIVE, 0.25f, 0, 40, 40},   // another parameter is smoothed
      {0.25f, 1, 0.125f, -1, 0, ELEMENT_INVERT_DIAL, 60, 50},  // inverted: a raise turns it down
  };
  for (const Case &c : cases) {
    Clear();
    editor->main.count = 0;
    UIElement *dial = Add(DialHandler, X, Y, Resonance, c.flags);
    Set(Resonance, c.value);
    // All four feedback fields are written for each row, because they live in the instance and
    // keep the previous row's values.
    instance->feedback.editorVisible.store(c.visible);
    FeedbackSet(instance->feedback.modulationOffset[Resonance], c.modulation);
    instance->feedback.draggedParameter.store(c.dragged);
    FeedbackSet(instance->feedback.draggedValue, c.draggedValue);
    Paint(dial);
    ExpectDial(DIAL_VARIANT_NORMAL, c.p, c.q);
    EXPECT_TRUE(Same()) << c.value << " " << c.modulation << " " << c.dragged;
  }
  instance->feedback.draggedParameter.store(-1);
}

// Neutral is 0 for a unipolar dial and 0.5 for a bipolar one, compared after snapping: Coarse at
// 0.505 lands on step 36 of 72, exactly 0.5, and still counts as unused. The used picture is
// placed 3 units further up and left than the unused one in each size.
TEST_F(ControlPaintTest, UsedIndicatorShowsWhetherTheValueLeftNeutral) {
  struct Case {
    int32_t variant;
    int32_t param;
    float value;
    bool differs;
    int32_t dx, dy;
  } cases[] = {
      {DIAL_VARIANT_NORMAL, Resonance, 0.0f, false, 6, 7},
      {DIAL_VARIANT_NORMAL, Resonance, 0.3f, true, 3, 4},
      {DIAL_VARIANT_BIPOLAR, Resonance, 0.5f, false, 6, 7},
      {DIAL_VARIANT_BIPOLAR, Resonance, 0.6f, true, 3, 4},
      {DIAL_VARIANT_BIPOLAR, Coarse, 0.505f, false, 6, 7},  // stepped to 36 of 72: neutral
      {DIAL_VARIANT_BIPOLAR, Coarse, 0.52f, true, 3, 4},    // step 37
      {DIAL_VARIANT_SMALL, Resonance, 0.0f, false, 2, 3},
      {DIAL_VARIANT_SMALL_BIPOLAR, Resonance, 0.9f, true, -1, 0},
      {DIAL_VARIANT_TINY, Resonance, 0.0f, false, 4, 5},
      {DIAL_VARIANT_TINY_BIPOLAR, Resonance, 0.1f, true, 1, 2},
  };
  for (const Case &c : cases) {
    Clear();
    editor->main.count = 0;
    UIElement *dial = Add(VariantHandlers[c.variant], X, Y, c.param, ELEMENT_HAS_USED_INDICATOR);
    Set(c.param, c.value);
    Paint(dial);
    // The frame comes from the editor's own DialShownValue, so this test checks the indicator
    // alone; the frames are pinned by the constants of the dial test above.
    int32_t p = ParameterTruncate(DialShownValue(instance, dial) * 80);
    ExpectDial(c.variant, p, p);
    ExpectImage(c.differs ? SKIN_USED_INDICATOR : SKIN_UNUSED_INDICATOR, X + c.dx, Y + c.dy);
    EXPECT_TRUE(Same()) << c.variant << " " << c.value;
  }
}

// A dial whose index names no parameter, as -1, -7 and 276 do here, shows the same image as a
// disabled one. The two cases part only at the indicator, which is faded on a disabled dial and
// plain on an unbound one.
TEST_F(ControlPaintTest, DisabledAndUnboundDialsShowTheDisabledImage) {
  struct Case {
    int32_t variant;
    int32_t param;
    uint8_t disabled;
    int32_t image, dx, dy;
  } cases[] = {
      // Where the variant's layers are drawn, so the dial keeps its place.
      {DIAL_VARIANT_NORMAL, Resonance, 1, SKIN_DIAL_DISABLED_NORMAL, 0, 1},
      {DIAL_VARIANT_BIPOLAR, -1, 0, SKIN_DIAL_DISABLED_NORMAL, 0, 1},
      {DIAL_VARIANT_SMALL, Resonance, 1, SKIN_DIAL_DISABLED_SMALL, 0, 0},
      {DIAL_VARIANT_SMALL_BIPOLAR, 276, 0, SKIN_DIAL_DISABLED_SMALL, 0, 0},
      {DIAL_VARIANT_TINY, Resonance, 1, SKIN_DIAL_DISABLED_SMALL, 0, 7},
      {DIAL_VARIANT_TINY_BIPOLAR, -7, 0, SKIN_DIAL_DISABLED_SMALL, 0, 7},
  };
  const int32_t normalUnused[2] = {6, 7}, smallUnused[2] = {2, 3}, tinyUnused[2] = {4, 5};
  for (const Case &c : cases) {
    Clear();
    editor->main.count = 0;
    UIElement *dial = Add(VariantHandlers[c.variant], X, Y, c.param, ELEMENT_HAS_USED_INDICATOR);
    dial->disabled = c.disabled;
    Set(Resonance, 0.8f);  // a value that differs: the indicator still reads as unused
    Paint(dial);
    ExpectImage(c.image, X + c.dx, Y + c.dy);
    const DialVariant &variant = DialVariants[c.variant];
    const int32_t *at = variant.small ? smallUnused : variant.tiny ? tinyUnused : normalUnused;
    if (c.disabled)
      DrawImageFaded(&reference, &SkinImages[SKIN_UNUSED_INDICATOR], X + at[0], Y + at[1], 0x60);
    else
      ExpectImage(SKIN_UNUSED_INDICATOR, X + at[0], Y + at[1]);
    EXPECT_TRUE(Same()) << c.variant << " " << c.param;
  }
  // Faded is not plain: the two pictures differ.
  Clear();
  UIElement *dial = Add(DialHandler, X, Y, Resonance, ELEMENT_HAS_USED_INDICATOR);
  dial->disabled = 1;
  Paint(dial);
  ExpectImage(SKIN_DIAL_DISABLED_NORMAL, X, Y + 1);
  ExpectImage(SKIN_UNUSED_INDICATOR, X + 6, Y + 7);
  EXPECT_FALSE(Same());
}

// The skin images are named outright instead of being read from DialVariants, so a wrong layer or
// offset in that table is caught here; ExpectDial would take it over and agree with it.
TEST_F(ControlPaintTest, TinyDialsShowTheSmallLayersAtTheirOffset) {
  for (int32_t variant : {DIAL_VARIANT_TINY, DIAL_VARIANT_TINY_BIPOLAR}) {
    Clear();
    editor->main.count = 0;
    UIElement *dial = Add(VariantHandlers[variant], X, Y, Resonance);
    Set(Resonance, 0.5f);
    Paint(dial);
    int32_t layer = variant == DIAL_VARIANT_TINY ? SKIN_DIAL_SMALL_UNI_MAIN_LAYER : SKIN_DIAL_SMALL_BI_MAIN_LAYER;
    int32_t mod = variant == DIAL_VARIANT_TINY ? SKIN_DIAL_SMALL_UNI_MOD_LAYER : SKIN_DIAL_SMALL_BI_MOD_LAYER;
    ExpectImage(mod + 40, X, Y + 7);
    ExpectImage(layer + 40, X, Y + 7);
    EXPECT_TRUE(Same()) << variant;
  }
}

// Slider frames run from 0 to 100: 0.5 + 0.125 = 0.625 gives 62.5, cut to 62, and 0.75 + 0.5 is
// held at 100. A row with frames of -1 expects the single disabled image instead of the two
// layers.
TEST_F(ControlPaintTest, SliderShowsItsHundredAndOneFrames) {
  struct Case {
    float value;
    uint8_t visible;
    float modulation;
    uint8_t disabled;
    int32_t param;
    int32_t p, q;
  } cases[] = {
      {0.0f, 0, 0, 0, Resonance, 0, 0},       {0.25f, 0, 0, 0, Resonance, 25, 25},
      {1.0f, 0, 0, 0, Resonance, 100, 100},   {0.5f, 1, 0.125f, 0, Resonance, 50, 62},
      {0.5f, 1, -0.75f, 0, Resonance, 50, 0}, {0.75f, 1, 0.5f, 0, Resonance, 75, 100},
      {0.5f, 0, 0, 1, Resonance, -1, -1},     {0.5f, 0, 0, 0, -1, -1, -1},  // disabled, unbound
  };
  for (const Case &c : cases) {
    Clear();
    editor->main.count = 0;
    UIElement *slider = Add(SliderHandler, X, Y, c.param);
    slider->disabled = c.disabled;
    Set(Resonance, c.value);
    instance->feedback.editorVisible.store(c.visible);
    FeedbackSet(instance->feedback.modulationOffset[Resonance], c.modulation);
    Paint(slider);
    if (c.p < 0) {
      ExpectImage(SKIN_SLIDER_DISABLED, X - 3, Y + 1);
    } else {
      ExpectImage(SKIN_SLIDER_MOD_LAYER + c.q, X - 3, Y + 1);
      ExpectImage(SKIN_SLIDER + c.p, X - 3, Y + 1);
    }
    EXPECT_TRUE(Painted());
    EXPECT_TRUE(Same()) << c.value << " " << c.modulation;
  }
}

TEST_F(ControlPaintTest, XyPadDrawsItsTwoLinesAtTheValues) {
  struct Case {
    float vx, vy;
    int32_t lineX, lineY;  // design units
  } cases[] = {
      {0.0f, 0.0f, X + 5, Y + 40 - 7},    // vertical at x + 5, horizontal at y + h - 7
      {1.0f, 1.0f, X + 5 + 28, Y + 5},
      {0.5f, 0.25f, X + 5 + 14, Y + 5 + 21},
  };
  const uint32_t colour = Palette[PAL_XY_PAD_INDICATOR_LINES];
  for (int32_t scale : {100, 200}) {
    UISettings.UIScale = scale;
    for (const Case &c : cases) {
      Clear();
      editor->main.count = 0;
      UIElement *pad = Add(XyPadHandler, X, Y, Resonance);
      Set(Resonance, c.vx);
      Set(Resonance + 1, c.vy);
      Paint(pad);
      EXPECT_TRUE(pad->flags & ELEMENT_NO_PARAMETER_MENU);
      DrawFillRectScaled(&reference, X + 5, c.lineY, 40 - 10, 2, colour);
      DrawFillRectScaled(&reference, c.lineX, Y + 5, 2, 40 - 10, colour);
      EXPECT_TRUE(Painted());
      EXPECT_TRUE(Same()) << c.vx << " " << c.vy << " at " << scale;
      // The vertical line's left edge, measured in pixels.
      int32_t row = (Y + 10) * scale / 100;
      // Row Y + 10 lies clear of the horizontal line in all three cases, so a coloured pixel there
      // belongs to the vertical one. At scale 200 the line at 119 units starts in column 238.
      int32_t column = c.lineX * scale / 100;
      EXPECT_NE(pixels[static_cast<size_t>(row) * Width + column], Background);
      if (c.vx < 1) {
        EXPECT_EQ(pixels[static_cast<size_t>(row) * Width + column - 1], Background);
      }
    }
  }
  // Without a second parameter nothing is drawn.
  Clear();
  // The last parameter has no successor to supply y.
  UIElement *pad = Add(XyPadHandler, X, Y, PARAMETER_COUNT - 1);
  Paint(pad);
  EXPECT_FALSE(Painted());
}

TEST_F(ControlPaintTest, DialsPlaceTheirFramesInDesignUnitsAtAnyScale) {
  for (int32_t scale : {150, 200, 300}) {
    UISettings.UIScale = scale;
    SkinLoad();  // the images of the scale's band, shrunk to it
    Clear();
    editor->main.count = 0;
    UIElement *dial = Add(DialSmallBipolarHandler, X, Y, Resonance, ELEMENT_HAS_USED_INDICATOR);
    Set(Resonance, 0.75f);
    Paint(dial);
    ExpectDial(DIAL_VARIANT_SMALL_BIPOLAR, 60, 60);
    ExpectImage(SKIN_USED_INDICATOR, X - 1, Y);
    EXPECT_TRUE(Painted());
    EXPECT_TRUE(Same()) << scale;
  }
  // The setting has to go back before SkinLoad, which loads the images for the current scale; both
  // are shared by the whole process, so later tests could otherwise paint at 300.
  UISettings.UIScale = UI_SETTINGS_DEFAULTS.UIScale;
  SkinLoad();
}
