// The element model on a real instance and editor state: generic buttons and
// labels in the panel arrays, their painting, the base press-and-release
// behaviour, hover, the drag formula and the parameter setter.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <vector>

#include "editor/parameter_controls.h"
#include "engine/instance.h"
#include "platform/macos/respack.h"
#include "tests/support/instance_fixture.h"
#include "ui/editor_state.h"
#include "ui/element.h"
#include "ui/menu_context.h"
#include "ui/palette.h"
#include "ui/text.h"
#include "ui/ui_settings.h"

namespace {

// Drives interface elements without a window. The fixture points the editor's surface at a pixel
// buffer that starts out black, Send calls an element's handler directly, and the tests then read
// the panel arrays, the captured element or the pixels. RecordActivation is the callback given to
// the buttons and keeps what it receives in the global activation. The last tests paint nothing
// and check hovering, the value of a drag, and the setting and resetting of parameters on the
// instance.
constexpr uint32_t Black = 0xff000000;

class ElementTest : public LiveInstanceTest {
 protected:
  void SetUp() override {
    LiveInstanceTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // lines below could use an editor that was never made.
    if (HasFatalFailure()) return;
    pixels.assign(static_cast<size_t>(Width) * Height, Black);
    // The surface points into the vector's storage, so the vector must not change its size after
    // this; tests that need a clean surface refill it in place.
    editor->surface = DrawSurface{Width, Height, pixels.data()};
  }
  int Send(UIElement *element, int message, void *data = nullptr) {
    return element->handler(instance, editor, instance, element, message, data);
  }
  // There is no bounds check, so callers must stay within 300 by 120.
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * Width + x]; }
  // Columns in [x0, x1) of rows [y0, y1) holding a pixel whose green is above level.
  std::vector<int> BrightColumns(int x0, int x1, int y0, int y1, uint32_t level) const {
    std::vector<int> columns;
    for (int x = x0; x < x1; x++)
      for (int y = y0; y < y1; y++)
        if ((At(x, y) >> 8 & 0xff) > level) {
          columns.push_back(x);
          // One bright pixel is enough for a column. Each column is thus listed once, from left to
          // right, and the front and back of the result are the edges of the ink.
          break;
        }
    return columns;
  }

  static const int Width = 300, Height = 120;
  std::vector<uint32_t> pixels;
};

struct Activation {
  int count;
  MenuContext context;
};
Activation activation;

int RecordActivation(MenuContext *context) {
  activation.count++;
  // The context is copied so that the test can look at it after the callback has returned.
  activation.context = *context;
  // A value other than 0 shows whether the callback's result leaks out: the release of the button
  // is expected to return 0.
  return 7;
}

}  // namespace

TEST_F(ElementTest, ButtonAndLabelLiveInThePanelWithTheirTexts) {
  int user = 0;
  UIButton *button = UIAddButton(editor, 10, 20, 80, 24, L"Open", RecordActivation, &user, UI_BUTTON_MENU);
  ASSERT_NE(button, nullptr);
  ASSERT_EQ(editor->panel.count, 1u);
  const UIElement &e = editor->panel.items[0];
  EXPECT_EQ(e.x, 10);
  EXPECT_EQ(e.y, 20);
  EXPECT_EQ(e.w, 80);
  EXPECT_EQ(e.h, 24);
  // -1 means bound to no parameter, and likewise to no page.
  EXPECT_EQ(e.param, -1);
  EXPECT_EQ(e.page, -1);
  EXPECT_EQ(e.handler, UIButtonHandler);
  EXPECT_EQ(e.data, button);
  // The combined value is 0 only if each of these fields is 0.
  EXPECT_EQ(e.flags | e.tabMask | e.cluster | e.matchP | e.disabled, 0);
  EXPECT_STREQ(button->label, L"Open");
  EXPECT_EQ(editor->panelOwned.count, 2u);  // the record and its label

  UIButtonSetLabel(editor, button, L"Close");
  // A null label is turned into an empty text, so the label can still be read as a string.
  UIButtonSetLabel(editor, button, nullptr);
  EXPECT_STREQ(button->label, L"");
  EXPECT_EQ(editor->panelOwned.count, 2u);  // still one label text

  UIAddLabel(editor, 0, 0, 50, 10, L"Name", TEXT_ALIGN_LEFT, 1);
  ASSERT_EQ(editor->panel.count, 2u);
  const UILabel *label = static_cast<const UILabel *>(editor->panel.items[1].data);
  EXPECT_EQ(editor->panel.items[1].handler, UILabelHandler);
  // Two entries belong to the button and two to the label, each a record and its text.
  ASSERT_EQ(editor->panelOwned.count, 4u);
  EXPECT_EQ(editor->panelOwned.items[2], label);  // the record, then its text
  EXPECT_EQ(editor->panelOwned.items[3], label->text);
  EXPECT_STREQ(label->text, L"Name");
}

TEST_F(ElementTest, ButtonLabelAndMarkSitWhereTheKindSays) {
  struct Case {
    int32_t kind;
    bool centred;
    bool mark;
  } cases[] = {{UI_BUTTON_PLAIN, true, false}, {UI_BUTTON_MENU, false, true}, {UI_BUTTON_CHECK, false, true}};
  for (const Case &c : cases) {
    // Each case paints at the same place, so what the previous button left has to be wiped first.
    std::fill(pixels.begin(), pixels.end(), Black);
    UIButton *button = UIAddButton(editor, 20, 20, 120, 24, L"Mm", RecordActivation, nullptr, c.kind);
    // The buttons of earlier cases stay in the panel, so the new one is the last item.
    UIElement *element = &editor->panel.items[editor->panel.count - 1];
    Send(element, MSG_PAINT, nullptr);
    ASSERT_NE(button, nullptr);
    // The label's ink lies between the left padding and the mark's area.
    std::vector<int> ink = BrightColumns(20, 20 + 120 - 14, 22, 42, 0xc0);
    ASSERT_FALSE(ink.empty()) << c.kind;
    int centre = (ink.front() + ink.back()) / 2;
    if (c.centred) {
      // The text area is the button less 8 units on each side, so its middle is 20 + 8 + 104 / 2 =
      // 80. The tolerance allows for the empty margins of the glyphs.
      EXPECT_NEAR(centre, 20 + 8 + (120 - 16) / 2, 2) << c.kind;
    } else {
      // A label that is not centred starts at the padding, column 28, or up to two columns later
      // because of the first glyph's own margin.
      EXPECT_GE(ink.front(), 20 + 8) << c.kind;
      EXPECT_LE(ink.front(), 20 + 10) << c.kind;
    }
    // The mark lies in the last 13 units, around the vertical middle.
    std::vector<int> mark = BrightColumns(20 + 120 - 13, 20 + 120 - 3, 20 + 12 - 4, 20 + 12 + 5, 0xc0);
    EXPECT_EQ(!mark.empty(), c.mark) << c.kind;
  }
}

TEST_F(ElementTest, PressAndReleaseInsideActivatesOnce) {
  int user = 0;
  UIAddButton(editor, 10, 10, 50, 20, L"Go", RecordActivation, &user, UI_BUTTON_PLAIN);
  UIElement *button = &editor->panel.items[0];
  // The record is global and may hold counts from another test.
  activation = {};
  UIMouseEvent press = {15, 15, 0, 0, 0, nullptr, 0};
  Send(button, MSG_LEFT_DOWN, &press);
  // The press only captures the button; the callback waits for a release inside it.
  EXPECT_EQ(editor->captureElement, button);
  EXPECT_EQ(Send(button, MSG_RELEASE, &press), 0);
  ASSERT_EQ(activation.count, 1);
  EXPECT_EQ(activation.context.instance, instance);
  EXPECT_EQ(activation.context.anchor, button);
  EXPECT_EQ(activation.context.chosen, 0);
  EXPECT_EQ(activation.context.editor, editor);
  EXPECT_EQ(activation.context.instanceAgain, instance);
  EXPECT_EQ(activation.context.user, &user);

  // Dragged out before the release: no activation; back in at the edge: one.
  Send(button, MSG_LEFT_DOWN, &press);
  // The button covers x from 10 up to but not including 10 + 50 = 60, so this point is just
  // outside.
  UIMouseEvent outside = {60, 15, 0, 0, 0, nullptr, 0};  // right edge is exclusive
  Send(button, MSG_DRAG, &outside);
  Send(button, MSG_RELEASE, &outside);
  EXPECT_EQ(activation.count, 1);
  // The left and top edges belong to the button, so its corner at 10, 10 counts as inside.
  UIMouseEvent corner = {10, 10, 0, 0, 0, nullptr, 0};
  Send(button, MSG_LEFT_DOWN, &press);
  Send(button, MSG_DRAG, &corner);
  Send(button, MSG_RELEASE, &corner);
  EXPECT_EQ(activation.count, 2);

  button->disabled = 1;
  // The capture is cleared by hand so that the null found below proves that the disabled button
  // did not take it.
  editor->captureElement = nullptr;
  Send(button, MSG_LEFT_DOWN, &press);
  EXPECT_EQ(editor->captureElement, nullptr);
}

TEST_F(ElementTest, PressedButtonPaintsItsHighlight) {
  // With an empty label no glyph covers the sampled point 40, 20, the middle of the button, so
  // only the body's colour is compared.
  UIAddButton(editor, 10, 10, 60, 20, L"", RecordActivation, nullptr, UI_BUTTON_PLAIN);
  UIElement *button = &editor->panel.items[0];
  Send(button, MSG_PAINT);
  uint32_t normal = At(40, 20);
  UIMouseEvent press = {15, 15, 0, 0, 0, nullptr, 0};
  Send(button, MSG_LEFT_DOWN, &press);
  Send(button, MSG_PAINT);
  uint32_t pressed = At(40, 20);
  EXPECT_LT(pressed >> 8 & 0xff, normal >> 8 & 0xff);  // the pressed overlay darkens the body
}

TEST_F(ElementTest, LabelDrawsOnlyWhenPainted) {
  UIAddLabel(editor, 10, 10, 100, 20, L"Level", TEXT_ALIGN_LEFT, 1);
  UIElement *label = &editor->panel.items[0];
  for (int message : {MSG_LEFT_DOWN, MSG_HOVER, MSG_PAINT_CONTENT}) Send(label, message, nullptr);
  // The whole surface is searched with a low threshold, so even faint drawing outside the label's
  // rectangle would be found.
  EXPECT_TRUE(BrightColumns(0, Width, 0, Height, 0x20).empty());
  Send(label, MSG_PAINT);
  EXPECT_FALSE(BrightColumns(10, 110, 10, 30, 0x80).empty());
}

TEST_F(ElementTest, HoverNeedsAValidMainIndexAndNoAssignMode) {
  UIElement element = {};
  UIElementArrayAppend(&editor->main, &element);
  UIElementArrayAppend(&editor->main, &element);
  // With two elements, index 2 is just past the end and must give null, as -1 does. The last case
  // has a valid index, but an assign slot other than -1 hides the hovered element.
  struct Case {
    int32_t index, assign;
    int hovered;  // index of the element reported, -1 for none
  } cases[] = {{-1, -1, -1}, {0, -1, 0}, {1, -1, 1}, {2, -1, -1}, {1, 5, -1}};
  for (const Case &c : cases) {
    editor->hoveredIndex = c.index;
    editor->assignSlot = c.assign;
    UIElement *hovered = EditorHoveredElement(editor);
    EXPECT_EQ(hovered, c.hovered < 0 ? nullptr : &editor->main.items[c.hovered]) << c.index;
    // Unlike EditorHoveredElement, this test looks at the index alone: in the last case it still
    // holds although the assign slot is set.
    EXPECT_EQ(ElementIsHovered(editor, &editor->main.items[1]), c.index == 1) << c.index;
  }
  EXPECT_FALSE(ElementIsHovered(editor, &element));  // a copy is not the main element
}

TEST_F(ElementTest, DragValueFollowsThePointerAtTheScale) {
  UISettings.UIScale = 200;
  editor->virtualPointer[1] = 300;  // pixels: 150 design units
  editor->dragStartValues[1] = 0.5f;
  // The value is the start plus the sensitivity times the distance in hundreds of design units.
  // The pointer is at 300 / 2 = 150, so from 160 the distance is 10 and the result is 0.5 - 0.5 ×
  // 10 / 100 = 0.45.
  EXPECT_FLOAT_EQ(DragValueFromPointer(160, editor, -0.5f), 0.5f - 0.05f);
  EXPECT_FLOAT_EQ(DragValueFromPointer(150, editor, -0.5f), 0.5f);
  UISettings.UIScale = 150;
  editor->virtualPointer[1] = 301;  // 301 × 100 / 150 = 200 by integer division
  // With the pointer at 200 the distance from 190 is -10, which gives 0.4. Without the integer
  // division the pointer would be at about 200.67 and the result would miss the expected value.
  EXPECT_FLOAT_EQ(DragValueFromPointer(190, editor, 1.0f), 0.5f - 0.1f);
}

TEST_F(ElementTest, SetParameterClampsContinuousKindsAndIgnoresBadIndexes) {
  struct Case {
    int32_t index;
    float value, stored;
  } cases[] = {
      {PARAM_FILTER_CUTOFF, 0.25f, 0.25f}, {PARAM_FILTER_CUTOFF, 1.5f, 1.0f}, {PARAM_FILTER_CUTOFF, -2.0f, 0.0f},
      {PARAM_FILTER_CUTOFF, NAN, 0.0f},    {PARAM_FILTER_MODE, 3.0f, 3.0f},   {PARAM_FILTER_MODE, 7.5f, 7.5f},
  };
  for (const Case &c : cases) {
    // The cases run without an editor, so the setter has to work with a null one. NaN becomes 0
    // for a continuous kind, while a discrete kind keeps what it is given, even 7.5.
    EditorSetParameter(nullptr, instance, c.index, c.value);
    EXPECT_EQ(instance->parameters[c.index], c.stored) << c.index << " " << c.value;
    // The running value and the one in the current patch are stored together and must agree.
    EXPECT_EQ(instance->currentPatch.program.data[c.index], c.stored) << c.index << " " << c.value;
  }
  float before[PARAMETER_COUNT];
  // Both calls below use an index just outside the table, -1 and PARAMETER_COUNT. Comparing the
  // whole array also catches a write that lands on some other parameter.
  memcpy(before, instance->parameters, sizeof(before));
  EditorSetParameter(nullptr, instance, -1, 0.5f);
  EditorSetParameter(nullptr, instance, PARAMETER_COUNT, 0.5f);
  EXPECT_EQ(memcmp(before, instance->parameters, sizeof(before)), 0);
}

TEST_F(ElementTest, ResetSetsTheTableDefaultUnlessDisabledOrUnbound) {
  UIElement element = {};
  // The element belongs to no panel; the base handler needs only its parameter and its disabled
  // flag for a reset.
  element.handler = ElementBaseHandler;
  element.param = PARAM_FILTER_CUTOFF;
  EditorSetParameter(nullptr, instance, PARAM_FILTER_CUTOFF, 0.3f);
  // Disabled comes first, while the parameter still holds 0.3, so a reset that ignored the flag
  // would replace that value.
  element.disabled = 1;
  Send(&element, MSG_RESET);
  EXPECT_EQ(instance->parameters[PARAM_FILTER_CUTOFF], 0.3f);
  element.disabled = 0;
  Send(&element, MSG_RESET);
  EXPECT_EQ(instance->parameters[PARAM_FILTER_CUTOFF], ParameterTable[PARAM_FILTER_CUTOFF].defaultValue);
  element.param = -1;
  Send(&element, MSG_RESET);  // unbound: nothing to reset, nothing read
}
