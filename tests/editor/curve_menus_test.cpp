// The curve shapes and the copy menus of the unit and curve copy buttons,
// shown through the headless toolkit and answered by its scripts.
#include "editor/curve_menus.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "editor/choice_controls.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "engine/render.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/editor/curve_support.h"
#include "ui/editor_state.h"

namespace {

// Checks the titles the copy menus list and what a chosen shape, curve copy or unit copy writes
// into the live instance. The fixture queues an answer path, shows the unit's menu through the
// headless toolkit and hands back the recorded titles. Several tests first show a menu with an
// empty path to read its titles, look up the wanted one, then show the menu again with that index
// as the answer. Curves are filled by hand through the shared fixture and read back as copies, so
// a test can compare them after further edits.
class CurveMenuTest : public CurveEditorTest {
 protected:
  // Shows the copy button's menu for the unit, answered by the path.
  std::vector<std::string> ShowCopyMenu(int32_t unit, const std::vector<int> &path) {
    // Null for a unit without a copy menu. EXPECT_NE records the failure but carries on, so the
    // return below is what keeps a null body from being shown.
    void (*body)(MenuContext *) = CopyMenuTrampolineFor(unit);
    EXPECT_NE(body, nullptr) << unit;
    if (!body) return {};
    UIElement *button = Add(ElementBaseHandler, 600, 100, -1);
    button->which = static_cast<float>(unit);
    // The answer has to be queued before the show, because the menu takes its script while it is
    // being shown.
    ToolkitHeadlessExpectMenu(path);
    EditorMenuShow(instance, button, body);
    std::vector<std::string> titles;
    // The toolkit keeps earlier menus of the test as well, so the one just shown is the last.
    const ToolkitHeadlessMenu *menu = ToolkitHeadlessMenuAt(ToolkitHeadlessMenuCount() - 1);
    for (const ToolkitHeadlessMenuItem &item : menu->items) titles.push_back(item.separator ? "-" : item.title);
    return titles;
  }
  // The index counts separators, which appear as "-", and so can be used directly as a path.
  // Returns -1 when the title is absent, which the tests also use to prove an item is missing.
  static int IndexOf(const std::vector<std::string> &titles, const std::string &title) {
    for (size_t i = 0; i < titles.size(); i++)
      if (titles[i] == title) return static_cast<int>(i);
    return -1;
  }
  // Copies the points out, since a later fill or menu choice may reallocate the curve's own array.
  std::vector<CurvePoint> Points(int32_t which) {
    const Curve *curve = CurveAt(which);
    return std::vector<CurvePoint>(curve->points, curve->points + curve->count);
  }
};

// The titles a curve's menu opens with, before its first separator.
const std::vector<std::string> Shapes = {"Triangle",    "Ramp up",     "Ramp down",     "Sine",         "Pulse (25%)",
                                         "Pulse (50%)", "Pulse (75%)", "Random spikes", "Random hills", "Random steps"};

}  // namespace

// A pulse is two points at the same x, so the value drops from 1 to 0 at that position.
TEST_F(CurveMenuTest, FixedShapesReplaceTheCurveAndItsLoopStart) {
  struct Case {
    int32_t preset;
    std::vector<CurvePoint> points;
  } cases[] = {
      {CURVE_PRESET_TRIANGLE, {{0, 0, 0}, {0.5f, 1, 0}, {1, 0, 0}}},
      {CURVE_PRESET_RAMP_UP, {{0, 0, 0}, {1, 1, 0}}},
      {CURVE_PRESET_RAMP_DOWN, {{0, 1, 0}, {1, 0, 0}}},
      {CURVE_PRESET_PULSE_25, {{0.25f, 1, 0}, {0.25f, 0, 0}}},
      {CURVE_PRESET_PULSE_50, {{0.5f, 1, 0}, {0.5f, 0, 0}}},
      {CURVE_PRESET_PULSE_75, {{0.75f, 1, 0}, {0.75f, 0, 0}}},
  };
  for (const Case &c : cases) {
    // Four points with curvature and loop start 2, refilled for each preset, so anything a shape
    // fails to replace shows up in the checks below.
    Fill(13, {{0, 0.3f, 4}, {0.4f, 0.3f, 2}, {0.7f, 0.3f, 1}, {1, 0.2f, 0}}, 2);
    ASSERT_TRUE(CurveMakeShape(instance, instance, editor, c.preset, 13));
    std::vector<CurvePoint> got = Points(13);
    ASSERT_EQ(got.size(), c.points.size()) << c.preset;
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_FLOAT_EQ(got[i].x, c.points[i].x) << c.preset << " " << i;
      EXPECT_FLOAT_EQ(got[i].y, c.points[i].y);
      EXPECT_FLOAT_EQ(got[i].curvature, 0);
    }
    EXPECT_EQ(CurveAt(13)->loopStart, 0);
  }
  ASSERT_TRUE(CurveMakeShape(instance, instance, editor, CURVE_PRESET_SINE, 13));
  std::vector<CurvePoint> sine = Points(13);
  // 29 points make 28 equal steps: index 7 is x = 7/28 = 1/4, the crest, and index 21 is x = 3/4,
  // the trough.
  ASSERT_EQ(sine.size(), 29u);
  EXPECT_NEAR(sine[7].y, 1.0f, 1e-6);  // x = 1/4
  EXPECT_NEAR(sine[21].y, 0.0f, 1e-6);
  // One past the last preset, then one past the last curve, 31: both are refused by returning
  // false.
  EXPECT_FALSE(CurveMakeShape(instance, instance, editor, CURVE_PRESET_COUNT, 13));
  EXPECT_FALSE(CurveMakeShape(instance, instance, editor, 0, 32));
}

// The checks look at positions, repeated heights and quantisation rather than drawn values, so
// they don't depend on the random sequence.
TEST_F(CurveMenuTest, RandomShapesFollowTheGrid) {
  srand(7);
  editor->curveGrids[18] = {4, 0};
  ASSERT_TRUE(CurveMakeShape(instance, instance, editor, CURVE_PRESET_RANDOM_STEPS, 18));
  std::vector<CurvePoint> steps = Points(18);
  // Four divisions give two points each. The inner borders 0.25, 0.5 and 0.75 occur twice, which
  // makes the jumps between steps vertical.
  ASSERT_EQ(steps.size(), 8u);
  const float xs[] = {0, 0.25f, 0.25f, 0.5f, 0.5f, 0.75f, 0.75f, 1};
  for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(steps[i].x, xs[i]) << i;
  for (int i = 1; i < 8; i += 2) EXPECT_FLOAT_EQ(steps[i].y, steps[i - 1].y) << i;

  editor->curveGrids[18] = {0, 0};
  ASSERT_TRUE(CurveMakeShape(instance, instance, editor, CURVE_PRESET_RANDOM_HILLS, 18));
  std::vector<CurvePoint> hills = Points(18);
  // Without a grid the shape still has 33 points: sixteen pairs of equal height and a closing
  // point that repeats the first height, so the ends meet when looped.
  ASSERT_EQ(hills.size(), 33u);
  EXPECT_FLOAT_EQ(hills.back().x, 1);
  EXPECT_FLOAT_EQ(hills.back().y, hills.front().y);
  for (int i = 1; i + 1 < 33; i += 2) EXPECT_FLOAT_EQ(hills[i].y, hills[i - 1].y);

  editor->curveGrids[18] = {3, 4};
  ASSERT_TRUE(CurveMakeShape(instance, instance, editor, CURVE_PRESET_RANDOM_SPIKES, 18));
  std::vector<CurvePoint> spikes = Points(18);
  // Three horizontal divisions have four borders: 0, 1/3, 2/3 and 1.
  ASSERT_EQ(spikes.size(), 4u);
  for (int i = 0; i < 4; i++) {
    EXPECT_FLOAT_EQ(spikes[i].x, i / 3.0f);
    EXPECT_FLOAT_EQ(spikes[i].y * 4, floorf(spikes[i].y * 4)) << "quantised to quarters";
  }
  ExpectCurveValid(CurveAt(18));
}

// The order is shapes, other curves, other units, then the randomize and preset items. The unit's
// own curve is left out of the copies.
TEST_F(CurveMenuTest, CurveCopyMenusListEveryOtherCurve) {
  std::vector<std::string> math1 = ShowCopyMenu(UNIT_MATH_1, {});
  std::vector<std::string> want = Shapes;
  want.push_back("-");
  for (const char *t :
       {"Copy Math 2 curve", "Copy LFO 1 curve", "Copy LFO 2 curve", "Copy LFO 3 curve", "Copy Gen 1/1 curve",
        "Copy Gen 1/2 curve", "Copy Gen 1/3 curve", "Copy Gen 2/1 curve", "Copy Gen 2/2 curve", "Copy Gen 2/3 curve"})
    want.push_back(t);
  for (const char *t :
       {"-", "Copy from Math 2", "-", "Randomize unit", "Save as unit preset...", "-", "(no unit presets)"})
    want.push_back(t);
  EXPECT_EQ(math1, want);

  // Generators have three curves each, so offset 5 = 1 * 3 + 2 is the third curve of generator 2.
  std::vector<std::string> gen23 = ShowCopyMenu(UNIT_GENERATOR_CURVE + 5, {});
  EXPECT_EQ(IndexOf(gen23, "Copy Gen 2/3 curve"), -1);
  EXPECT_NE(IndexOf(gen23, "Copy Math 1 curve"), -1);
  EXPECT_EQ(IndexOf(gen23, "Copy from Math 2"), -1);  // a single curve copies no unit
  std::vector<std::string> lfo2 = ShowCopyMenu(UNIT_LFO_2, {});
  EXPECT_NE(IndexOf(lfo2, "Copy from LFO 1"), -1);
  EXPECT_NE(IndexOf(lfo2, "Copy from LFO 3"), -1);
  EXPECT_EQ(CopyMenuTrampolineFor(UNIT_EFFECT), nullptr);
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
}

TEST_F(CurveMenuTest, ChosenCurveCopyTakesThePointsAndKeepsTheLoopStart) {
  Fill(13, {{0, 0.1f, 0}, {1, 0.9f, 3}});
  Fill(
      18,
      {{0, 0.5f, 0}, {0.1f, 0.2f, 0}, {0.2f, 0.2f, 0}, {0.3f, 0.2f, 0}, {0.4f, 0.2f, 0}, {0.5f, 0.8f, 0}, {1, 0.5f, 0}},
      5);
  std::vector<std::string> titles = ShowCopyMenu(UNIT_LFO_1, {});
  int index = IndexOf(titles, "Copy Math 1 curve");
  // Stops here if the title is missing, so that -1 is not queued as an answer.
  ASSERT_GE(index, 0);
  ShowCopyMenu(UNIT_LFO_1, {index});
  std::vector<CurvePoint> got = Points(18);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FLOAT_EQ(got[1].y, 0.9f);
  EXPECT_FLOAT_EQ(got[1].curvature, 3);
  EXPECT_EQ(CurveAt(18)->loopStart, 5);  // kept; the evaluation ignores it now
  // Each curve needs its own array: with a shared one, reallocating either curve would leave the
  // other with a dangling pointer.
  EXPECT_NE(CurveAt(18)->points, CurveAt(13)->points);
  // Loop start 5 lies past the last index, 1, so curve 18 evaluated as looping has to match curve
  // 13 evaluated without a loop.
  for (float x : {0.05f, 0.5f, 0.95f})  // looping or not
    EXPECT_FLOAT_EQ(SynthCurveEvaluate(instance->extras->curves, 18, true, x),
                    SynthCurveEvaluate(instance->extras->curves, 13, false, x));

  // Unlike a curve copy, a shape also resets the loop start, here from 5 to 0.
  ShowCopyMenu(UNIT_LFO_1, {IndexOf(titles, "Ramp down")});
  EXPECT_EQ(Points(18).size(), 2u);
  EXPECT_FLOAT_EQ(Points(18)[0].y, 1);
  EXPECT_EQ(CurveAt(18)->loopStart, 0);
}

TEST_F(CurveMenuTest, UnitCopyMenusCopyTheOtherUnit) {
  std::vector<std::string> gen1 = ShowCopyMenu(UNIT_GENERATOR_1, {});
  EXPECT_EQ(gen1, (std::vector<std::string>{"Copy from Generator 2", "-", "Randomize unit", "Save as unit preset...",
                                            "-", "(no unit presets)"}));
  std::vector<std::string> env2 = ShowCopyMenu(UNIT_ENVELOPE_2, {});
  EXPECT_EQ(env2[0], "Copy from Envelope 1");
  EXPECT_EQ(env2[1], "Copy from Envelope 3");

  Set(PARAM_GENERATOR_2_VOLUME, 0.125f);
  // Curve 3 is generator 2's first curve and curve 0 generator 1's, so a unit copy has to carry
  // curves along with parameters.
  Fill(3, {{0, 0.4f, 0}, {1, 0.6f, -2}});
  ShowCopyMenu(UNIT_GENERATOR_1, {0});
  EXPECT_FLOAT_EQ(Live(PARAM_GENERATOR_1_VOLUME), 0.125f);
  ASSERT_EQ(CurveAt(0)->count, 2);
  EXPECT_FLOAT_EQ(CurveAt(0)->points[1].curvature, -2);

  Set(PARAM_LFO_3_RATE, 0.75f);
  std::vector<std::string> lfo1 = ShowCopyMenu(UNIT_LFO_1, {});
  ShowCopyMenu(UNIT_LFO_1, {IndexOf(lfo1, "Copy from LFO 3")});
  EXPECT_FLOAT_EQ(Live(PARAM_LFO_1_RATE), 0.75f);
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
}
