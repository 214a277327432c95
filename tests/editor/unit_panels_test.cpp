// Unit backgrounds and the modulator tab switcher on a live editor: the
// images by unit, tab presses and the tab mask, in-use tabs with their
// activity traces, and the target hint of the hovered control.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "editor/synth_panels.h"
#include "engine/parameter_ids.h"
#include "tests/editor/panel_support.h"
#include "ui/colour.h"
#include "ui/palette.h"
#include "ui/skin.h"

namespace {

constexpr int32_t X = 200, Y = 100;
constexpr uint32_t Black = 0xff000000;

uint32_t Over(uint32_t pixel, uint32_t colour) {
  DrawBlendPixel(&pixel, colour);
  return pixel;
}

class UnitPanelTest : public PanelTest {
 protected:
  // The surface after the element painted on black, and a reference surface
  // with the images drawn by hand.
  std::vector<uint32_t> PaintOnBlack(UIElement *element) {
    ClearSurface(Black);
    Send(element, MSG_PAINT);
    const DrawSurface &s = editor->surface;
    return std::vector<uint32_t>(s.pixels, s.pixels + static_cast<size_t>(s.width) * s.height);
  }
  std::vector<uint32_t> Reference(const std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> &images) {
    ClearSurface(Black);
    for (const auto &image : images)
      DrawImage(&editor->surface, &SkinImages[image.first], image.second.first, image.second.second, true);
    const DrawSurface &s = editor->surface;
    return std::vector<uint32_t>(s.pixels, s.pixels + static_cast<size_t>(s.width) * s.height);
  }
  UIElement *Tabs(float family) { return Place(TabSwitcherHandler, X, Y, 80, 138, family); }
  void InUse(int32_t unit, bool used) { instance->feedback.modulatorInUse[unit - 8].store(used); }
};

TEST_F(UnitPanelTest, BackgroundsAndHeadingsByUnit) {
  struct Case {
    float which;
    std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> images;
  } cases[] = {
      {8, {{SKIN_BACKGROUND_ENVELOPE_MODULATOR, {X - 6, Y - 2}}, {SKIN_HEADING_ENVELOPE1, {X + 101, Y + 11}}}},
      {10, {{SKIN_BACKGROUND_ENVELOPE_MODULATOR, {X - 6, Y - 2}}, {SKIN_HEADING_ENVELOPE3, {X + 101, Y + 11}}}},
      {14, {{SKIN_BACKGROUND_MATH_MODULATOR, {X - 6, Y - 2}}, {SKIN_HEADING_MATH2, {X + 101, Y + 11}}}},
      {15, {{SKIN_BACKGROUND_MATRIX, {X - 6, Y - 2}}}},
      {19, {{SKIN_BACKGROUND_LFO_MODULATOR, {X - 6, Y - 2}}, {SKIN_HEADING_LFO2, {X + 101, Y + 11}}}},
      {102, {{SKIN_EFFECT_UNIT_BACKGROUND_TRANCEGATE, {X, Y}}}},
      {106, {{SKIN_EFFECT_UNIT_BACKGROUND_PATTERN_DELAY, {X, Y}}}},
      {134, {{SKIN_EFFECT_UNIT_BACKGROUND_TRANCEGATE, {X, Y}}}},  // kind 0 of instance 1
      {135, {{SKIN_EFFECT_UNIT_BACKGROUND_FIVE_BAND_EQ, {X, Y}}}},
      {171, {{SKIN_EFFECT_UNIT_BACKGROUND_DELAY_LINE, {X, Y}}}},
      {108, {{SKIN_EFFECT_UNIT_BACKGROUND_TRANCEGATE, {X, Y}}}},  // kind 6: the first background
      {197, {{SKIN_EFFECT_UNIT_BACKGROUND_TRANCEGATE, {X, Y}}}},
      {0, {}}, {11, {}}, {50, {}}, {101, {}}, {198, {}}, {-1, {}}, {NAN, {}},
  };
  for (const Case &c : cases) {
    Unplace();
    UIElement *background = Place(UnitBackgroundHandler, X, Y, 300, 200, c.which);
    std::vector<uint32_t> painted = PaintOnBlack(background);
    EXPECT_TRUE(painted == Reference(c.images)) << c.which;
  }
  EXPECT_TRUE(Reference({{SKIN_BACKGROUND_MATRIX, {X - 6, Y - 2}}}) != Reference({}));
}

TEST_F(UnitPanelTest, DefaultMaskShowsTheFirstEnvelopeAndLFO) {
  ASSERT_EQ(editor->tabMask, EDITOR_INITIAL_TAB_MASK);
  for (int32_t unit : {8, 9, 10, 13, 14, 15, 18, 19, 20}) {
    UIElement control = {};
    control.page = -1;
    control.tabMask = 1u << unit;
    EXPECT_EQ(ElementVisible(instance->parameters, editor, &control), unit == 8 || unit == 18) << unit;
  }
}

TEST_F(UnitPanelTest, TabPressesChooseOneUnitPerPlace) {
  Tabs(2);
  Place(TabSwitcherHandler, X + 100, Y, 80, 138, 3);
  Place(TabSwitcherHandler, X + 200, Y, 80, 138, 20);
  UIElement *envelopes = Element(0), *maths = Element(1), *lfos = Element(2);
  struct Step {
    const UIElement *tabs;
    int32_t dy;
    uint32_t mask;
  } steps[] = {
      {envelopes, 100, 0x40400},  // Envelope 3
      {maths, 50, 0x44000},       // Math 2 hides the envelopes
      {lfos, 137, 0x104000},      // LFO 3 leaves Math alone
      {envelopes, 0, 0x100100},   // Envelope 1 hides Math
      {maths, 120, 0x108000},     // the matrix
      {lfos, 46, 0x88000},
  };
  for (const Step &s : steps) {
    Click(s.tabs->x + 40, s.tabs->y + s.dy);
    EXPECT_EQ(editor->tabMask, s.mask) << s.dy;
  }
  // Outside the element's height the tab is held to 0..2; bits of other units stay.
  editor->tabMask = 0x800000ffu | 1u << 9;
  SendAt(lfos, MSG_LEFT_DOWN, lfos->x + 3, lfos->y + 500);
  EXPECT_EQ(editor->tabMask, 0x800000ffu | 1u << 9 | 1u << 20);
  SendAt(envelopes, MSG_LEFT_DOWN, X + 3, Y - 50);
  EXPECT_EQ(editor->tabMask, 0x800000ffu | 1u << 20 | 1u << 8);
  envelopes->h = 0;
  SendAt(envelopes, MSG_LEFT_DOWN, X + 3, Y + 100);
  EXPECT_EQ(editor->tabMask, 0x800000ffu | 1u << 20 | 1u << 8);
}

TEST_F(UnitPanelTest, IdleTabsShowTheirImagesUnderTheOverlay) {
  struct Case {
    float which;
    int32_t notFocused, overlay;
    uint32_t mask;
    int32_t focused;  // tab index
  } cases[] = {
      {2, SKIN_MODULATOR_BUTTON_NOT_FOCUSED, SKIN_MODULATORS_OVERLAY1, 1u << 9, 1},
      {3, SKIN_MODULATOR_BUTTON_NOT_FOCUSED_FLIPPED, SKIN_MODULATORS_OVERLAY2, 1u << 15, 2},
      {7, SKIN_MODULATOR_BUTTON_NOT_FOCUSED, SKIN_MODULATORS_OVERLAY3, 1u << 18, 0},
  };
  for (const Case &c : cases) {
    Unplace();
    editor->tabMask = c.mask;
    UIElement *tabs = Tabs(c.which);
    std::vector<uint32_t> painted = PaintOnBlack(tabs);
    std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> images;
    for (int32_t i = 0; i < 3; i++)
      images.push_back({i == c.focused ? SKIN_MODULATOR_BUTTON_FOCUSED : c.notFocused, {X, Y + 46 * i}});
    images.push_back({c.overlay, {X, Y}});
    EXPECT_TRUE(painted == Reference(images)) << c.which;
  }
}

// Whichever tab is shown is the one lit in the accent, idle or in use (where
// the activity trace runs over it); the family's overlay only carries the
// three captions and marks no tab itself.
TEST_F(UnitPanelTest, TheShownTabIsTheOneLit) {
  const uint32_t accent = Palette[PAL_ACCENT_COLOR];
  auto nearAccent = [accent](uint32_t pixel) {
    for (int shift = 0; shift < 24; shift += 8)
      if (abs(static_cast<int>(pixel >> shift & 0xff) - static_cast<int>(accent >> shift & 0xff)) > 12) return false;
    return true;
  };
  struct Family {
    float which;
    int32_t base, overlay;
  } families[] = {{2, 8, SKIN_MODULATORS_OVERLAY1}, {3, 13, SKIN_MODULATORS_OVERLAY2}, {20, 18, SKIN_MODULATORS_OVERLAY3}};
  for (const Family &f : families) {
    for (bool used : {false, true}) {
      for (int32_t shown = 0; shown < 3; shown++) {
        Unplace();
        for (int32_t i = 0; i < 3; i++) InUse(f.base + i, used);
        editor->tabMask = 1u << (f.base + shown);
        std::vector<uint32_t> painted = PaintOnBlack(Tabs(f.which));
        int32_t width = editor->surface.width;
        for (int32_t tab = 0; tab < 3; tab++) {
          int32_t lit = 0;
          for (int32_t y = Y + 46 * tab; y < Y + 46 * (tab + 1); y++)
            for (int32_t x = X; x < X + 80; x++) lit += nearAccent(painted[static_cast<size_t>(y) * width + x]);
          if (tab == shown)
            EXPECT_GT(lit, 100) << f.which << " shown " << shown << (used ? " in use" : " idle");
          else
            EXPECT_EQ(lit, 0) << f.which << " shown " << shown << " tab " << tab << (used ? " in use" : " idle");
        }
      }
    }
    // Each tab's caption: light text in each third of the overlay.
    SkinImage *overlay = &SkinImages[f.overlay];
    SkinImageLoad(overlay);
    for (int32_t tab = 0; tab < 3; tab++) {
      int32_t ink = 0;
      for (int32_t y = 46 * tab; y < 46 * (tab + 1); y++)
        for (int32_t x = 0; x < overlay->pixelWidth; x++) {
          uint32_t pixel = overlay->pixels[static_cast<size_t>(y) * overlay->pixelWidth + x];
          ink += ColourAlpha(pixel) > 200 && ColourGreen(pixel) > 160;
        }
      EXPECT_GT(ink, 10) << f.which << " caption " << tab;
    }
  }
}

// A card reaching past the window's edges still shows its background's part
// inside the window, pixel for pixel, instead of nothing at all.
TEST_F(UnitPanelTest, BackgroundsPastTheWindowEdgeAreCutNotDropped) {
  const DrawSurface &s = editor->surface;
  struct Case {
    float which;
    int32_t x, y;       // the element
    int32_t image, dx, dy;
  } cases[] = {
      {15, 2, 300, SKIN_BACKGROUND_MATRIX, -6, -2},              // 4 units past the left edge
      {15, 700, 1, SKIN_BACKGROUND_MATRIX, -6, -2},              // past the top and the right
      {102, s.width - 300, s.height - 50, SKIN_EFFECT_UNIT_BACKGROUND_TRANCEGATE, 0, 0},  // past the right and the bottom
  };
  for (const Case &c : cases) {
    Unplace();
    std::vector<uint32_t> painted = PaintOnBlack(Place(UnitBackgroundHandler, c.x, c.y, 100, 50, c.which));
    SkinImage *image = &SkinImages[c.image];
    int32_t left = c.x + c.dx, top = c.y + c.dy, drawn = 0;
    for (int32_t y = 0; y < s.height; y++)
      for (int32_t x = 0; x < s.width; x++) {
        int32_t col = x - left, row = y - top;
        bool inside = col >= 0 && row >= 0 && col < image->pixelWidth && row < image->pixelHeight;
        uint32_t expected = inside ? Over(Black, image->pixels[static_cast<size_t>(row) * image->pixelWidth + col]) : Black;
        uint32_t got = painted[static_cast<size_t>(y) * s.width + x];
        if (got != expected) {
          ADD_FAILURE() << c.which << " at " << x << ", " << y;
          y = s.height;
          break;
        }
        drawn += inside;
      }
    EXPECT_GT(drawn, image->pixelWidth * image->pixelHeight / 4) << c.which;
  }
}

// The tab and overlay images left out, so that the fill, bar and trace of
// in-use tabs can be read pixel by pixel.
class TraceTest : public UnitPanelTest {
 protected:
  void SetUp() override {
    UnitPanelTest::SetUp();
    if (HasFatalFailure()) return;
    for (int32_t image : Images) {
      SkinImageLoad(&SkinImages[image]);
      saved.push_back(SkinImages[image].pixels);
      SkinImages[image].pixels = nullptr;
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < saved.size(); i++) SkinImages[Images[i]].pixels = saved[i];
    UnitPanelTest::TearDown();
  }
  static constexpr int32_t Images[] = {SKIN_MODULATOR_BUTTON_FOCUSED, SKIN_MODULATOR_BUTTON_NOT_FOCUSED,
                                       SKIN_MODULATOR_BUTTON_NOT_FOCUSED_FLIPPED, SKIN_MODULATORS_OVERLAY1,
                                       SKIN_MODULATORS_OVERLAY2, SKIN_MODULATORS_OVERLAY3};
  std::vector<uint32_t *> saved;
};

TEST_F(TraceTest, TabsInUseDrawTheirActivity) {
  UIElement *tabs = Tabs(20);  // LFOs
  editor->tabMask = 1u << 18;
  InUse(18, true);
  InUse(20, true);
  for (int32_t i = 0; i < 128; i++) {
    FeedbackSet(instance->feedback.modulatorRing[10][i], 1.0f);                // LFO 1 at its top
    FeedbackSet(instance->feedback.modulatorRing[12][i], i % 2 ? NAN : 7.0f);  // counts as 0 and 1
  }
  instance->feedback.ringPosition.store(17);
  std::vector<uint32_t> p = PaintOnBlack(tabs);
  int32_t width = editor->surface.width;
  auto at = [&](int32_t x, int32_t y) { return p[static_cast<size_t>(y) * width + x]; };

  const uint32_t fill = Over(Black, Palette[PAL_PREVIEW_BACKGROUND_NORMAL]);
  const uint32_t first = Palette[PAL_MOD_LFO_1_COL_1], second = Palette[PAL_MOD_LFO_1_COL_2];
  // Band of tab 0: rows Y .. Y + 45; v = 1 puts the line at row Y + 9 (0.2 × 46).
  EXPECT_EQ(at(X + 40, Y + 9), Over(fill, ColourWithAlpha(first, 255)));
  EXPECT_EQ(at(X + 78, Y + 9), 0xffffffffu);  // t > 0.94: white
  EXPECT_EQ(at(X + 40, Y + 10), fill);         // the row under the line is left
  EXPECT_EQ(at(X + 40, Y + 4), Over(fill, ColourWithAlpha(second, static_cast<uint32_t>(255 * (4 / 46.0f)))));
  EXPECT_EQ(at(X + 40, Y + 20),
            Over(fill, ColourWithAlpha(second, static_cast<uint32_t>(255 * (25 / 46.0f + 0.2f)))));
  EXPECT_EQ(at(X + 40, Y + 45), Over(fill, ColourWithAlpha(second, static_cast<uint32_t>(255 * 0.2f))));
  EXPECT_EQ(at(X, Y + 9), fill);  // the first column has alpha 0
  // Column 10 fades in at alpha 127.
  EXPECT_EQ(at(X + 10, Y + 9), Over(fill, ColourWithAlpha(first, static_cast<uint32_t>(255 * (4 * (10 / 80.0f))))));
  // Tab 1 is idle: with its image left out, nothing at all.
  EXPECT_EQ(at(X + 40, Y + 46 + 20), Black);
  // Tab 2 alternates between rows 9 and 36 of its band, so every column after
  // the first is drawn across the whole span.
  const uint32_t third = Palette[PAL_MOD_LFO_3_COL_1];
  for (int32_t row = 9; row <= 36; row++) EXPECT_EQ(at(X + 40, Y + 92 + row), Over(fill, ColourWithAlpha(third, 255))) << row;
  // Only the shown tab has its focus bar: under the trace's white end it
  // still shows between the rows the trace leaves.
  EXPECT_EQ(at(X + 77, Y + 10), Over(fill, Palette[PAL_TAB_ACTIVE_LINE]));
  EXPECT_EQ(at(X + 75, Y + 10), fill);
  EXPECT_EQ(at(X + 77, Y + 92 + 37), fill);
}

TEST_F(TraceTest, MathBarSitsAtTheLeftEdgeAndTheTraceScales) {
  UIElement *tabs = Tabs(3);
  editor->tabMask = 1u << 13;
  InUse(13, true);
  for (int32_t i = 0; i < 128; i++) FeedbackSet(instance->feedback.modulatorRing[5][i], 0.0f);
  std::vector<uint32_t> p = PaintOnBlack(tabs);
  int32_t width = editor->surface.width;
  const uint32_t fill = Over(Black, Palette[PAL_PREVIEW_BACKGROUND_NORMAL]);
  EXPECT_EQ(p[static_cast<size_t>(Y + 37) * width + X + 1], Over(fill, Palette[PAL_TAB_ACTIVE_LINE]));
  EXPECT_EQ(p[static_cast<size_t>(Y + 37) * width + X + 78], fill);

  // At 200 % the band is 92 pixels high from row 2Y and v = 0 puts the line at
  // row 2Y + 73 (0.8 × 92 = 73.6).
  UISettings.UIScale = 200;
  p = PaintOnBlack(tabs);
  const uint32_t first = Palette[PAL_MOD_MATH_1_COL_1];
  EXPECT_EQ(p[static_cast<size_t>(2 * Y + 73) * width + 2 * X + 80], Over(fill, ColourWithAlpha(first, 255)));
  EXPECT_EQ(p[static_cast<size_t>(2 * Y + 74) * width + 2 * X + 80], fill);
  UISettings.UIScale = 100;
}

TEST_F(UnitPanelTest, HoveredControlMarksTheHiddenTabsThatModulateIt) {
  Tabs(2);
  Place(UnitBackgroundHandler, 600, 500, 40, 40, 0, PARAM_FILTER_CUTOFF);
  UIElement *tabs = Element(0);
  editor->tabMask = 1u << 8;
  Set(PARAM_ENVELOPE_1_ASSIGNMENT_1_DESTINATION, PARAM_FILTER_CUTOFF + 1);  // shown tab: no hint
  Set(PARAM_ENVELOPE_1_ASSIGNMENT_1_DESTINATION + 5, PARAM_FILTER_CUTOFF + 1);  // Envelope 3, second destination

  std::vector<uint32_t> plain = PaintOnBlack(tabs);
  MoveTo(610, 510);
  ASSERT_EQ(editor->hoveredIndex, 1);
  std::vector<uint32_t> hinted = PaintOnBlack(tabs);
  int32_t width = editor->surface.width;
  auto at = [&](const std::vector<uint32_t> &p, int32_t x, int32_t y) { return p[static_cast<size_t>(y) * width + x]; };
  // Envelope 3's tab (y + 92 .. y + 137) is framed 3 units deep; the others are not.
  const uint32_t hint = Palette[PAL_TARGET_HINT_BORDER_BRIGHT];
  for (int32_t d : {0, 1, 2}) {
    EXPECT_EQ(at(hinted, X + 40, Y + 92 + d), Over(at(plain, X + 40, Y + 92 + d), hint));
    EXPECT_EQ(at(hinted, X + 40, Y + 137 - d), Over(at(plain, X + 40, Y + 137 - d), hint));
    EXPECT_EQ(at(hinted, X + d, Y + 115), Over(at(plain, X + d, Y + 115), hint));
    EXPECT_EQ(at(hinted, X + 79 - d, Y + 115), Over(at(plain, X + 79 - d, Y + 115), hint));
  }
  EXPECT_TRUE(hinted != plain);
  EXPECT_EQ(at(hinted, X + 40, Y + 115), at(plain, X + 40, Y + 115));
  EXPECT_EQ(at(hinted, X + 3, Y + 115), at(plain, X + 3, Y + 115));
  for (int32_t y = Y; y < Y + 92; y++)
    for (int32_t x = X; x < X + 80; x++) ASSERT_EQ(at(hinted, x, y), at(plain, x, y)) << x << "," << y;

  // Modulation-assign mode hides the hint.
  editor->assignSlot = PARAM_MATRIX_DESTINATION_1;
  EXPECT_TRUE(PaintOnBlack(tabs) == plain);
  editor->assignSlot = -1;
  // A control without a parameter hovers without a hint.
  Element(1)->param = -1;
  EXPECT_TRUE(PaintOnBlack(tabs) == plain);
}

TEST_F(UnitPanelTest, MatrixTabAnswersToAnyOfItsEighteenDestinations) {
  Tabs(3);
  Place(UnitBackgroundHandler, 600, 500, 40, 40, 0, PARAM_MATRIX_AMOUNT_1);
  UIElement *tabs = Element(0);
  editor->tabMask = 1u << 13;
  Set(PARAM_MATRIX_DESTINATION_18, PARAM_MATRIX_AMOUNT_1 + 1);
  std::vector<uint32_t> plain = PaintOnBlack(tabs);
  MoveTo(610, 510);
  std::vector<uint32_t> hinted = PaintOnBlack(tabs);
  int32_t width = editor->surface.width;
  size_t matrixEdge = static_cast<size_t>(Y + 93) * width + X + 40;
  size_t mathEdge = static_cast<size_t>(Y + 47) * width + X + 40;
  EXPECT_EQ(hinted[matrixEdge], Over(plain[matrixEdge], Palette[PAL_TARGET_HINT_BORDER_BRIGHT]));
  EXPECT_EQ(hinted[mathEdge], plain[mathEdge]);
}

}  // namespace
