// The shared parameter drag through the window core: press, drag and release
// on the virtual pointer with gestures, the start-value correction, inverted
// dials, wheel, reset, double click, refusals, dragged-parameter smoothing,
// the xy pad's drag, and the setter's host notification.
#include <gtest/gtest.h>

#include <vector>

#include "editor/parameter_controls.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "tests/editor/control_support.h"
#include "ui/editor_entry.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"

namespace {

// Drives dials, sliders and the xy pad through press, move, release, wheel and double click, then
// checks the stored parameter, the drag's start values and the calls made to the host. A dragged
// value is the start value plus the total travel since the press, at 0.005 per design unit for an
// ordinary parameter and 0.003 for semitones. HostCalls keeps gestures and value changes in one
// ordered list. Set reports to the host as well, so tests that check a drag's calls clear the list
// after it. Loops empty editor->main before adding the next element, so the press reaches the new
// one.
constexpr int32_t Resonance = PARAM_FILTER_RESONANCE;
constexpr int32_t Coarse = PARAM_GENERATOR_1_COARSE_PITCH;  // semitones, 73 steps

// The tests add their elements at (100, 100), so the fixed point used by Press and Release falls
// inside them. An element placed elsewhere would need its own Button calls.
class ParameterDragTest : public ControlTest {
 protected:
  // Presses the element at (120, 120) design units, 100 % scale.
  void Press() { Button(120, 120, MOUSE_BUTTON_LEFT, true); }
  void Release() { Button(120, 120, MOUSE_BUTTON_LEFT, false); }
  // Picks the begin and end calls out of HostCalls in their original order. In each entry, end is
  // 0 for a begin and 1 for an end.
  std::vector<HostCall> Gestures() const {
    std::vector<HostCall> gestures;
    for (const HostCall &call : HostCalls)
      if (call.gesture) gestures.push_back(call);
    return gestures;
  }
};

}  // namespace

// Moving up 100 units takes resonance from 0.3 to 0.3 + 0.5 = 0.8, while moving down 50 takes the
// coarse pitch from 0.6 to 0.6 - 0.15 = 0.45. The result must show in the live parameters and in
// the patch data alike.
TEST_F(ParameterDragTest, VerticalDragMovesByKindWithGesturesAroundIt) {
  struct Case {
    int32_t param;
    float start;
    int32_t dy;  // downwards positive
    float reached;
  } cases[] = {
      {Resonance, 0.3f, -100, 0.8f},  // upward raises by 0.5 per 100 units
      {Coarse, 0.3f, -100, 0.6f},     // semitones move 0.3
      {Resonance, 0.6f, 40, 0.4f},    // downward lowers
      {Coarse, 0.6f, 50, 0.45f},
  };
  for (const Case &c : cases) {
    editor->main.count = 0;
    UIElement *dial = Add(DialHandler, 100, 100, c.param);
    Set(c.param, c.start);
    // Without this the first entry would be the host call made by Set, not the begin of the
    // gesture.
    HostCalls.clear();
    Press();
    EXPECT_EQ(editor->hiddenPointerElement, dial);
    // A single-value control starts from index 1, the vertical axis; index 0 holds the horizontal
    // start of the xy pad.
    EXPECT_FLOAT_EQ(editor->dragStartValues[1], c.start);
    // Two moves check that travel adds up from the press. The second takes what integer division
    // left over, so the parts sum to dy for odd values too.
    Move(0, c.dy / 2);
    Move(0, c.dy - c.dy / 2);
    EXPECT_NEAR(Live(c.param), c.reached, 1e-6) << c.param << " " << c.dy;
    EXPECT_NEAR(instance->currentPatch.program.data[c.param], c.reached, 1e-6);
    Release();
    EXPECT_EQ(editor->hiddenPointerElement, nullptr);
    std::vector<HostCall> gestures = Gestures();
    ASSERT_EQ(gestures.size(), 2u);
    EXPECT_EQ(gestures[0].index, c.param);
    EXPECT_EQ(gestures[0].end, 0);
    EXPECT_EQ(gestures[1].index, c.param);
    EXPECT_EQ(gestures[1].end, 1);
    EXPECT_FALSE(HostCalls.front().gesture == false);  // the begin comes first
    EXPECT_FALSE(HostCalls[1].gesture);                // then the value changes
    // The last call is the end of the gesture, so the one before it must have carried the final
    // value to the host.
    EXPECT_NEAR(HostCalls[HostCalls.size() - 2].value, c.reached, 1e-6);
  }
}

// When travel passes an end, the start value shifts until start plus travel equals that end. From
// 0.3, 100 units down give -0.2, so the start becomes 0.5 and 10 units back up give 0.5 - 0.45 =
// 0.05. Without the shift, the pointer would have to retrace the 40 surplus units before the value
// moved.
TEST_F(ParameterDragTest, PastEitherEndTheStartValueMovesSoAReversalRespondsAtOnce) {
  struct Case {
    float start;
    int32_t beyond, back;
    float clampedAt, startAfter, afterBack;
  } cases[] = {
      {0.3f, 100, -10, 0.0f, 0.5f, 0.05f},    // 0.2 below 0: the start rises by 0.2
      {0.9f, -100, 10, 1.0f, 0.5f, 0.95f},    // 0.4 above 1: the start falls by 0.4
      {0.5f, 300, -2, 0.0f, 1.5f, 0.01f},     // far below and back
  };
  for (const Case &c : cases) {
    editor->main.count = 0;
    Add(SliderHandler, 100, 100, Resonance);
    Set(Resonance, c.start);
    Press();
    Move(0, c.beyond);
    EXPECT_FLOAT_EQ(Live(Resonance), c.clampedAt);
    EXPECT_NEAR(editor->dragStartValues[1], c.startAfter, 1e-6);
    Move(0, c.back);
    EXPECT_NEAR(Live(Resonance), c.afterBack, 1e-6) << c.start;
    Release();
  }
}

// The drag works on the shown value, 1 minus the parameter, and so does the correction at the
// ends. After 120 units up in total, 0.75 + 0.6 = 1.35 is 0.35 too far, so the start drops to 0.4.
TEST_F(ParameterDragTest, InvertedDialStartsFromTheShownValueAndStoresItsInverse) {
  Add(DialHandler, 100, 100, Resonance, ELEMENT_INVERT_DIAL);
  Set(Resonance, 0.25f);
  Press();
  EXPECT_FLOAT_EQ(editor->dragStartValues[1], 0.75f);
  Move(0, -20);  // up: the shown value rises to 0.85
  EXPECT_NEAR(Live(Resonance), 0.15f, 1e-6);
  Move(0, -100);  // shown 1.35: held at 1, so the parameter at 0
  EXPECT_FLOAT_EQ(Live(Resonance), 0.0f);
  EXPECT_NEAR(editor->dragStartValues[1], 0.4f, 1e-6);
  Release();
}

// A wheel of 72 adds 72 * 0.0002 = 0.0144. From 0.995, 144 would give 1.0238, which is held at 1.
TEST_F(ParameterDragTest, WheelMovesByTwoTenThousandthsPerUnitWithinTheRange) {
  UIElement *dial = Add(DialHandler, 100, 100, Resonance);
  struct Case {
    float start;
    int32_t wheel;
    float reached;
  } cases[] = {{0.5f, 72, 0.5144f}, {0.5f, -144, 0.4712f}, {0.995f, 144, 1.0f}, {0.01f, -144, 0.0f}};
  for (const Case &c : cases) {
    Set(Resonance, c.start);
    UIMouseEvent event = {};
    event.wheel = c.wheel;
    Send(dial, MSG_WHEEL, &event);
    EXPECT_NEAR(Live(Resonance), c.reached, 1e-6) << c.wheel;
  }
  // Through the window core: one step up over the dial.
  Set(Resonance, 0.5f);
  // The wheel call carries no position, so this move first puts the pointer over the dial. The
  // entry points count y from the bottom, hence the flip.
  EditorMouseMove(instance, 120, SkinImages[SKIN_PAGE_MAIN].pixelHeight - 1 - 120, 0, 0, false, false);
  EditorMouseWheel(instance, 1);
  EXPECT_NEAR(Live(Resonance), 0.5144f, 1e-6);
}

TEST_F(ParameterDragTest, ResetAndDoubleClickSetTheTableDefaultAndTakeTheEvent) {
  UIElement *dial = Add(DialHandler, 100, 100, PARAM_LFO_1_RATE);
  for (int message : {MSG_RESET, MSG_DOUBLE_CLICK}) {
    Set(PARAM_LFO_1_RATE, 0.1f);
    UIMouseEvent event = {};
    Send(dial, message, &event);
    EXPECT_FLOAT_EQ(Live(PARAM_LFO_1_RATE), ParameterTable[PARAM_LFO_1_RATE].defaultValue);
    EXPECT_EQ(event.result, 1);
  }
  // A double click through the window core resets and starts no drag.
  Set(PARAM_LFO_1_RATE, 0.1f);
  HostCalls.clear();
  // No release follows, so a drag wrongly started here would still hold the pointer when the
  // checks run.
  Button(120, 120, MOUSE_BUTTON_LEFT_DOUBLE, true);
  EXPECT_FLOAT_EQ(Live(PARAM_LFO_1_RATE), ParameterTable[PARAM_LFO_1_RATE].defaultValue);
  EXPECT_EQ(editor->hiddenPointerElement, nullptr);
  for (const HostCall &call : HostCalls) EXPECT_FALSE(call.gesture);
}

// Messages go straight to the handlers, and the element is never added to the editor. Each handler
// must therefore check disabled and param itself, without help from the window core, and leave
// event.result at 0.
TEST_F(ParameterDragTest, DisabledElementsAndParametersOutsideTheTableDoNothing) {
  struct Case {
    int32_t param;
    uint8_t disabled;
  } cases[] = {{Resonance, 1}, {-1, 0}, {276, 0}, {-5, 1}, {0x7fffffff, 0}};
  for (const Case &c : cases) {
    for (UIElementHandler handler : {DialHandler, DialTinyBipolarHandler, SliderHandler}) {
      UIElement element = {};
      element.param = c.param;
      element.disabled = c.disabled;
      element.handler = handler;
      element.w = element.h = 40;
      Set(Resonance, 0.4f);
      HostCalls.clear();
      UIMouseEvent event = {};
      event.wheel = 720;
      for (int message : {MSG_LEFT_DOWN, MSG_WHEEL, MSG_RESET, MSG_DOUBLE_CLICK, MSG_DRAG})
        Send(&element, message, &event);
      EXPECT_EQ(event.result, 0);
      EXPECT_EQ(editor->hiddenPointerElement, nullptr);
      EXPECT_FLOAT_EQ(Live(Resonance), 0.4f);
      EXPECT_TRUE(HostCalls.empty()) << c.param;
    }
  }
}

// Disabling freezes the value but must not swallow the release: the host has seen a begin and
// needs the matching end, and draggedParameter must return to -1, which names no parameter.
TEST_F(ParameterDragTest, ADragThatBecomesDisabledStillEndsItsGesture) {
  UIElement *dial = Add(DialHandler, 100, 100, Resonance);
  Press();
  Move(0, -10);
  dial->disabled = 1;  // the enable switch went off during the drag
  float held = Live(Resonance);
  Move(0, -10);
  EXPECT_FLOAT_EQ(Live(Resonance), held);
  Release();
  std::vector<HostCall> gestures = Gestures();
  ASSERT_EQ(gestures.size(), 2u);
  EXPECT_EQ(gestures[1].end, 1);
  EXPECT_EQ(instance->feedback.draggedParameter.load(), -1);
}

// The first move puts the parameter's index in draggedParameter, and its value from before that
// move in draggedValue, if no other parameter is named there. Release resets the index to -1 in
// every case, even when another parameter was named before the press.
TEST_F(ParameterDragTest, SmoothingNamesOnlySmoothModulatableRowsWithDialSmoothingTwo) {
  struct Case {
    int32_t param;
    int32_t smoothing;
    int64_t before;
    int64_t during;
  } cases[] = {
      {Resonance, 2, -1, Resonance},
      {Resonance, 1, -1, -1},
      {Resonance, 0, -1, -1},
      {Coarse, 2, -1, -1},                      // stepped
      {PARAM_MASTER_VOLUME, 2, -1, -1},         // not modulatable
      {Resonance, 2, PARAM_FILTER_DRIVE, PARAM_FILTER_DRIVE},  // another is already named
  };
  for (const Case &c : cases) {
    editor->main.count = 0;
    Add(DialHandler, 100, 100, c.param);
    UISettings.DialSmoothing = c.smoothing;
    Set(c.param, 0.5f);
    instance->feedback.draggedParameter.store(c.before);
    // No drag here starts from or reaches 0.125, so finding it afterwards shows that the field was
    // left alone.
    FeedbackSet(instance->feedback.draggedValue, 0.125f);
    Press();
    EXPECT_EQ(instance->feedback.draggedParameter.load(), c.before);  // the press alone names nothing
    Move(0, -20);
    EXPECT_EQ(instance->feedback.draggedParameter.load(), c.during) << c.param << " " << c.smoothing;
    // Named: the value before the move; else untouched.
    EXPECT_FLOAT_EQ(FeedbackGet(instance->feedback.draggedValue), c.during == c.param ? 0.5f : 0.125f);
    // The parameter itself moves at once whether or not smoothing names it: 20 units add 0.1, or
    // 0.06 for semitones.
    EXPECT_NEAR(Live(c.param), c.param == Coarse ? 0.56f : 0.6f, 1e-6);
    Release();
    EXPECT_EQ(instance->feedback.draggedParameter.load(), -1);
  }
}

// Step 0 is -36 semitones, so the multiples of 12 are the octaves from -36 to 36.
TEST_F(ParameterDragTest, ShiftDragOfSemitonesStopsOnlyAtWholeOctaves) {
  Add(DialHandler, 100, 100, Coarse);
  Set(Coarse, 0.0f);
  Press();
  std::vector<int32_t> seen;
  for (int i = 0; i < 80; i++) {
    Move(0, -5, true);  // with shift, upward through the whole range
    int32_t step = ParameterStepIndex(Live(Coarse), 73);
    EXPECT_EQ(step % 12, 0) << step;
    // Recording a step only when it changes lets the final comparison check the order too: a
    // skipped octave or a jump back would alter the list.
    if (seen.empty() || seen.back() != step) seen.push_back(step);
  }
  Release();
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 12, 24, 36, 48, 60, 72}));
}

// The pad edits param with x and param + 1 with y, and each axis corrects its own start value. The
// gestures nest: x begins, y begins, y ends, x ends.
TEST_F(ParameterDragTest, XyPadDragsBothValuesRightAndUpWithPairedGestures) {
  UIElement *pad = Add(XyPadHandler, 100, 100, Resonance);
  Set(Resonance, 0.2f);
  Set(Resonance + 1, 0.7f);
  HostCalls.clear();
  Press();
  EXPECT_EQ(editor->hiddenPointerElement, pad);
  EXPECT_FLOAT_EQ(editor->dragStartValues[0], 0.2f);
  EXPECT_FLOAT_EQ(editor->dragStartValues[1], 0.7f);
  Move(40, -20);  // right 40, up 20
  EXPECT_NEAR(Live(Resonance), 0.4f, 1e-6);
  EXPECT_NEAR(Live(Resonance + 1), 0.8f, 1e-6);
  // Travel in x is now 100 units left of the press: 0.2 - 0.5 = -0.3, so its start rises by 0.3 to
  // 0.5.
  Move(-140, 0);  // x 0.5 below 0: held at 0, its start rises
  EXPECT_FLOAT_EQ(Live(Resonance), 0.0f);
  EXPECT_NEAR(editor->dragStartValues[0], 0.5f, 1e-6);
  // Now x is 90 left of the press, 0.5 - 0.45 = 0.05, and y is 60 below it, 0.7 - 0.3 = 0.4.
  Move(10, 80);  // x responds at once; y falls by 0.4
  EXPECT_NEAR(Live(Resonance), 0.05f, 1e-6);
  EXPECT_NEAR(Live(Resonance + 1), 0.4f, 1e-6);
  Release();
  std::vector<HostCall> gestures = Gestures();
  ASSERT_EQ(gestures.size(), 4u);
  int32_t order[4][2] = {{Resonance, 0}, {Resonance + 1, 0}, {Resonance + 1, 1}, {Resonance, 1}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(gestures[i].index, order[i][0]);
    EXPECT_EQ(gestures[i].end, order[i][1]);
  }
  // The value changes come x first, then y.
  std::vector<int32_t> changes;
  for (const HostCall &call : HostCalls)
    if (!call.gesture) changes.push_back(call.index);
  ASSERT_GE(changes.size(), 2u);
  EXPECT_EQ(changes[0], Resonance);
  EXPECT_EQ(changes[1], Resonance + 1);
}

// Both param and param + 1 must lie inside the table, so the last row is refused. So is -1,
// although its second index would be valid.
TEST_F(ParameterDragTest, XyPadAtTheTableEndOrDisabledTakesNoDrag) {
  for (int32_t param : {PARAMETER_COUNT - 1, -1, PARAMETER_COUNT}) {
    editor->main.count = 0;
    Add(XyPadHandler, 100, 100, param);
    HostCalls.clear();
    Press();
    EXPECT_EQ(editor->hiddenPointerElement, nullptr);
    Move(10, 10);
    Release();
    EXPECT_TRUE(HostCalls.empty()) << param;
  }
  editor->main.count = 0;
  Add(XyPadHandler, 100, 100, Resonance)->disabled = 1;
  Press();
  EXPECT_EQ(editor->hiddenPointerElement, nullptr);
}

// The host hears the value as stored, 1.0 for a passed 1.7. An effect slot holds a code, so 37 is
// not clamped to the range 0 to 1.
TEST_F(ParameterDragTest, SetterTellsTheHostTheStoredValueAndTheStandaloneNobody) {
  struct Case {
    int32_t index;
    float value;
    bool told;
    float stored;
  } cases[] = {{Resonance, 1.7f, true, 1.0f},
               {PARAM_EFFECT_SLOT_1, 37.0f, true, 37.0f},
               {276, 0.5f, false, 0},
               {-1, 0.5f, false, 0}};
  for (const Case &c : cases) {
    HostCalls.clear();
    Set(c.index, c.value);
    ASSERT_EQ(HostCalls.size(), c.told ? 1u : 0u) << c.index;
    if (!c.told) continue;
    EXPECT_EQ(HostCalls[0].index, c.index);
    EXPECT_FLOAT_EQ(HostCalls[0].value, c.stored);
    EXPECT_FLOAT_EQ(Live(c.index), c.stored);
  }
  // Without the shell's functions a whole drag runs and tells nobody.
  EditorParameterGesture = nullptr;
  // Either pointer may be null, so the drag and the setter must test them before calling.
  EditorHostParameterChanged = nullptr;
  HostCalls.clear();
  Add(DialHandler, 100, 100, Resonance);
  Set(Resonance, 0.3f);
  Press();
  Move(0, -100);
  Release();
  EXPECT_NEAR(Live(Resonance), 0.8f, 1e-6);
  EXPECT_TRUE(HostCalls.empty());
}
