// The choice controls on a real editor: radio and toggle values and clicks,
// their images and hint box, the polyphony text and outline, the source,
// destination and pitch-quantize pickers, and entering and leaving assign mode.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/choice_controls.h"
#include "editor/parameter_controls.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/editor/control_support.h"
#include "ui/editor_entry.h"
#include "ui/palette.h"
#include "ui/skin.h"
#include "ui/surface.h"
#include "ui/text.h"

namespace {

// Position given to most test elements. Tests that leave w and h alone work with a box of 40 by
// 40, so its middle is at (320, 220).
constexpr int32_t X = 300, Y = 200;
// This parameter stores its target as parameter index plus one, which leaves 0 for "no target".
// Tests therefore write PARAM_FILTER_RESONANCE + 1 to point it at the filter resonance.
constexpr int32_t Destination = PARAM_ENVELOPE_1_ASSIGNMENT_1_DESTINATION;

// Shared steps for comparing a control's painting with a hand-built picture. The handler paints
// into pixels, the test repeats the expected drawing calls on reference, which fills expected, and
// Same compares the two. The expected calls must come in the handler's order, because later shapes
// cover or blend with earlier ones.
class ChoiceControlTest : public ControlTest {
 protected:
  void ExpectImage(int32_t image, int32_t x, int32_t y) { DrawImage(&reference, &SkinImages[image], x, y, true); }
  void ExpectText(const wchar_t *text, int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour,
                  int align = TEXT_ALIGN_CENTRE) {
    DrawText(&reference, text, x, y, w, h, Palette[colour], align, 0, nullptr);
  }
  // Exact match of every pixel, without tolerance, so a shift of one pixel or a slightly different
  // colour fails. Two empty surfaces also match, which is why some tests ask Painted first.
  bool Same() const { return pixels == expected; }
  bool Painted() const {
    for (uint32_t pixel : pixels)
      if (pixel != Background) return true;
    return false;
  }
  // Press and release at the element's middle, through the window core.
  void Click(const UIElement *element) {
    Button(element->x + element->w / 2, element->y + element->h / 2, MOUSE_BUTTON_LEFT, true);
    Button(element->x + element->w / 2, element->y + element->h / 2, MOUSE_BUTTON_LEFT, false);
  }
  // Starts a new case inside a loop. Setting the count to 0 drops the earlier elements, so the
  // next Add begins the list again. The capture has to go too, since it may point at an element of
  // the previous case. Parameter values are not set here, so each case sets those it depends on.
  void Fresh() {
    Clear();
    editor->main.count = 0;
    editor->captureElement = nullptr;
    editor->pressState = 0;
  }
};

}  // namespace

// The radio compares its parameter with which for equality and does not round: with which at 2, a
// value of 2.5 is off, just like 1 and 3.
TEST_F(ChoiceControlTest, RadioIsOnExactlyAtItsValue) {
  struct Case {
    float value;
    bool on;
  } cases[] = {{2.0f, true}, {1.0f, false}, {3.0f, false}, {2.5f, false}, {0.0f, false}};
  for (const Case &c : cases) {
    Fresh();
    UIElement *radio = Add(ToggleHandler, X, Y, PARAM_FILTER_MODE, ELEMENT_RADIO);
    radio->which = 2.0f;
    Set(PARAM_FILTER_MODE, c.value);
    Paint(radio);
    ExpectImage(c.on ? SKIN_CHECKBOX_ON : SKIN_CHECKBOX_OFF, X, Y);
    EXPECT_TRUE(Same()) << c.value;
    // Add was given only ELEMENT_RADIO, so this flag has to be set by the control's own handling.
    EXPECT_TRUE(radio->flags & ELEMENT_NO_PARAMETER_MENU);
  }
  // On and off differ, so the comparison tells them apart.
  Fresh();
  ExpectImage(SKIN_CHECKBOX_ON, X, Y);
  EXPECT_FALSE(Same());
}

// Starts once from the radio's own value and once from another. Both end at 2 with exactly one
// host call, so a click on a radio that is already on is still reported and never switches it off.
TEST_F(ChoiceControlTest, ClickingARadioSetsItsValueAgainWithoutToggling) {
  UIElement *radio = Add(ToggleHandler, X, Y, PARAM_FILTER_MODE, ELEMENT_RADIO);
  radio->which = 2.0f;
  for (float before : {2.0f, 4.0f}) {
    Set(PARAM_FILTER_MODE, before);
    // Empties the record after Set, so the count below covers only the click.
    HostCalls.clear();
    Click(radio);
    EXPECT_EQ(Live(PARAM_FILTER_MODE), 2.0f);
    ASSERT_EQ(HostCalls.size(), 1u);
    EXPECT_EQ(HostCalls[0].index, PARAM_FILTER_MODE);
    EXPECT_EQ(HostCalls[0].value, 2.0f);
  }
}

// The threshold belongs to the on side: 0.49 is off and 0.5 is on. A click writes a full 0 or 1
// and does not mirror the value, so 0.49 becomes 1 and not 0.51.
TEST_F(ChoiceControlTest, ToggleFlipsAroundOneHalf) {
  struct Case {
    float value;
    bool on;
    float after;
  } cases[] = {{0.49f, false, 1.0f}, {0.5f, true, 0.0f}, {0.0f, false, 1.0f}, {1.0f, true, 0.0f}};
  for (const Case &c : cases) {
    Fresh();
    UIElement *toggle = Add(ToggleHandler, X, Y, PARAM_VELOCITY_TO_AMP);
    Set(PARAM_VELOCITY_TO_AMP, c.value);
    // Painting comes before the click, because the click changes the value that the picture
    // depends on.
    Paint(toggle);
    ExpectImage(c.on ? SKIN_CHECKBOX_ON : SKIN_CHECKBOX_OFF, X, Y);
    EXPECT_TRUE(Same()) << c.value;
    Click(toggle);
    EXPECT_EQ(Live(PARAM_VELOCITY_TO_AMP), c.after) << c.value;
  }
}

TEST_F(ChoiceControlTest, ToggleWithoutParameterIsOffAndChangesNothing) {
  // Both ends are tried: -1 stands for an unbound element, and 276 is an index that the parameter
  // lookup rejects as well. Neither may read a value or reach the host.
  for (int32_t param : {-1, 276}) {
    Fresh();
    UIElement *toggle = Add(ToggleHandler, X, Y, param);
    Paint(toggle);
    ExpectImage(SKIN_CHECKBOX_OFF, X, Y);
    EXPECT_TRUE(Same()) << param;
    HostCalls.clear();
    Click(toggle);
    EXPECT_TRUE(HostCalls.empty()) << param;
  }
}

// The states are layers: highlight underneath, then the check image, then the pressed overlay. The
// last case combines target and disabled, showing that a faded image still gets its highlight.
TEST_F(ChoiceControlTest, ToggleShowsAssignTargetDisabledAndPressedStates) {
  struct Case {
    uint8_t asTarget;
    uint8_t disabled;
    bool pressed;
  } cases[] = {{1, 0, false}, {0, 1, false}, {0, 0, true}, {1, 1, false}};
  for (const Case &c : cases) {
    Fresh();
    UIElement *toggle = Add(ToggleHandler, X, Y, PARAM_VELOCITY_TO_AMP);
    Set(PARAM_VELOCITY_TO_AMP, 1.0f);
    toggle->disabled = c.disabled;
    if (c.pressed) {
      editor->captureElement = toggle;
      editor->pressState = 1;
    }
    // The paint message carries a pointer to this byte, which tells the handler whether to draw
    // the element as an assign target.
    uint8_t flag = c.asTarget;
    Send(toggle, MSG_PAINT, &flag);
    if (c.asTarget) DrawFillRectScaled(&reference, X + 1, Y - 1, 17, 17, Palette[PAL_MODULATABLE_CHECK_HIGHLIGHT]);
    if (c.disabled)
      DrawImageFaded(&reference, &SkinImages[SKIN_CHECKBOX_ON], X, Y, 79);
    else
      ExpectImage(SKIN_CHECKBOX_ON, X, Y);
    if (c.pressed) DrawFillRectScaled(&reference, X + 4, Y + 2, 11, 11, Palette[PAL_BUTTON_PRESSED_OVERLAY]);
    EXPECT_TRUE(Same()) << int(c.asTarget) << int(c.disabled) << c.pressed;
  }
}

// The box is 180 wide, 160 for text plus 10 on each side, and is centred on the element. Its left
// edge is held between 20 and the page width minus 200, which leaves 20 free on either side. For x
// = 40 the centre is 60, and 60 - 90 = -30 is raised to 20. Vertically it starts 15 below the
// element's top, or ends at that top when there is no room below.
TEST_F(ChoiceControlTest, HintBoxStaysBesideTheElementAndInsideTheWindow) {
  const std::wstring text = L"Lets the key velocity scale the amplifier envelope of every voice.";
  // The element's hint is a narrow string while drawing takes wide characters. The text is plain
  // ASCII, so copying it character by character loses nothing.
  std::string narrow(text.begin(), text.end());
  const int32_t lineBlock = DrawMeasureWrappedText(text.c_str(), 160, 0);  // L × H at 100 %
  ASSERT_GT(lineBlock, 0);
  const SkinImage &page = SkinImages[SKIN_PAGE_MAIN];
  struct Case {
    int32_t x, y;
    int32_t boxX, boxY;
  } cases[] = {
      {40, 200, 20, 215},                                      // centre 60 is below 110
      {X, 200, X + 20 - 90, 215},                              // centre - 90
      {1350, 200, page.designWidth - 200, 215},                // held inside the right edge
      {X, 660, X + 20 - 90, 660 - lineBlock - 10},             // would leave the bottom: above
  };
  for (const Case &c : cases) {
    Fresh();
    UIElement *toggle = Add(ToggleHandler, c.x, c.y, PARAM_VELOCITY_TO_AMP);
    toggle->data = narrow.data();
    editor->captureElement = toggle;
    editor->pressState = 1;
    Send(toggle, MSG_PAINT_TOOLTIP);
    DrawFillRectScaled(&reference, c.boxX, c.boxY, 180, lineBlock + 10, Palette[PAL_DRAG_OVERLAY_FILL]);
    DrawRectOutline(&reference, c.boxX, c.boxY, 180, lineBlock + 10, Palette[PAL_DRAG_OVERLAY_BORDER], 1);
    // The text area starts 4 below the box's top and is lineBlock + 6 high, so it ends exactly at
    // the box's bottom edge.
    ExpectText(text.c_str(), c.boxX + 10, c.boxY + 4, 160, lineBlock + 6, PAL_TXT_DRAG_OVERLAY_SECONDARY,
               TEXT_ALIGN_WRAP);
    EXPECT_TRUE(Same()) << c.x << "," << c.y;
  }
  // Makes sure the sample text is taller than a single line. Otherwise the box height would be
  // right even if wrapping were ignored.
  EXPECT_GT(lineBlock, DrawMeasureWrappedText(L"x", 160, 0));  // the text wraps
}

// The longest hint shown has 199 characters; at 200 the box is left out entirely and the text is
// not cut. A missing hint or an element that is not pressed also paints nothing.
TEST_F(ChoiceControlTest, HintBoxNeedsAShortHintAndAPress) {
  std::string limit(199, 'a'), tooLong(200, 'a');
  struct Case {
    const char *hint;
    bool pressed;
    bool shown;
  } cases[] = {{limit.c_str(), true, true}, {tooLong.c_str(), true, false}, {nullptr, true, false},
               {limit.c_str(), false, false}};
  for (const Case &c : cases) {
    Fresh();
    UIElement *toggle = Add(ToggleHandler, X, Y, PARAM_VELOCITY_TO_AMP);
    toggle->data = const_cast<char *>(c.hint);
    editor->captureElement = toggle;
    editor->pressState = c.pressed;
    Send(toggle, MSG_PAINT_TOOLTIP);
    // Nothing is drawn on the reference here, so any painted pixel makes Same false and means that
    // the box appeared.
    EXPECT_EQ(!Same(), c.shown) << (c.hint ? strlen(c.hint) : 0) << c.pressed;
  }
}

// The parameter holds the limit plus one: 9 gives 8 and 33 gives 32. A stored 2 or 34 would mean 1
// or 33, and both fall back to 32. Mono forces the limit to 1 whatever the voices value is, and
// legato appends a star. The active count is not capped, so 9/1 is a valid text.
TEST_F(ChoiceControlTest, PolyphonyTextShowsSoundingVoicesAndTheLimit) {
  struct Case {
    int32_t active;
    float mono, voices, legato;
    const wchar_t *text;
  } cases[] = {
      {3, 0, 9, 0, L"3/8"},       {12, 0, 17, 0, L"12/16"}, {1, 1, 9, 1, L"1/1*"},
      {0, 0, 33, 0, L"0/32"},     {5, 0, 2, 0, L"5/32"},    {5, 0, 34, 0, L"5/32"},  // outside 2..32: 32
      {2, 0, 3, 1, L"2/2*"},      {9, 1, 17, 0, L"9/1"},
  };
  for (const Case &c : cases) {
    Fresh();
    UIElement *button = Add(PolyphonyButtonHandler, X, Y, -1);
    button->w = 60;
    button->h = 20;
    Set(PARAM_MASTER_MONO, c.mono);
    Set(PARAM_MAXIMUM_POLYPHONIC_VOICES, c.voices);
    Set(PARAM_LEGATO, c.legato);
    instance->feedback.activeVoices.store(c.active);
    wchar_t text[16];
    PolyphonyText(instance, text, 16);
    EXPECT_STREQ(text, c.text);
    Paint(button);
    // The button first restores its piece of the page image, so a shorter text leaves no remains
    // of a longer one.
    DrawImageCopyRegion(&reference, &SkinImages[SKIN_PAGE_MAIN], X, Y, 60, 20);
    ExpectText(c.text, X + 4, Y, 60 - 19, 20, PAL_TXT_DEFAULT);
    EXPECT_TRUE(Same()) << c.active;
  }
  // Another text would have shown differently.
  std::fill(expected.begin(), expected.end(), Background);
  DrawImageCopyRegion(&reference, &SkinImages[SKIN_PAGE_MAIN], X, Y, 60, 20);
  ExpectText(L"9/2", X + 4, Y, 60 - 19, 20, PAL_TXT_DEFAULT);
  EXPECT_FALSE(Same());
}

// The outline needs both a flash above zero and a visible editor; either one missing leaves the
// plain button.
TEST_F(ChoiceControlTest, PolyphonyOutlineFollowsTheStealFlashWhileVisible) {
  struct Case {
    float flash;
    uint8_t visible;
    bool outlined;
  } cases[] = {{0.5f, 1, true}, {1.0f, 1, true}, {0.5f, 0, false}, {0.0f, 1, false}};
  for (const Case &c : cases) {
    Fresh();
    UIElement *button = Add(PolyphonyButtonHandler, X, Y, -1);
    FeedbackSet(instance->feedback.stealFlash, c.flash);
    instance->feedback.editorVisible.store(c.visible);
    Paint(button);
    wchar_t text[16];
    PolyphonyText(instance, text, 16);
    DrawImageCopyRegion(&reference, &SkinImages[SKIN_PAGE_MAIN], X, Y, 40, 40);
    ExpectText(text, X + 4, Y, 40 - 19, 40, PAL_TXT_DEFAULT);
    // The flash level becomes the outline's opacity, cut to a whole number: 0.5 * 255 = 127.5
    // gives 127. It replaces the top byte of the palette colour.
    uint32_t alpha = static_cast<uint32_t>(c.flash * 255.0f);
    if (c.outlined)
      DrawRectOutline(&reference, X, Y, 40, 40, (Palette[PAL_PREVIEW_CLIP_BORDER] & 0xffffff) | alpha << 24, 1);
    EXPECT_TRUE(Same()) << c.flash << int(c.visible);
  }
}

// On the 40 by 40 button the overlay starts one pixel in and measures 38 by 38. It is drawn last,
// over the text.
TEST_F(ChoiceControlTest, PolyphonyPressedHighlightIsInsetByOne) {
  UIElement *button = Add(PolyphonyButtonHandler, X, Y, -1);
  editor->captureElement = button;
  editor->pressState = 1;
  Paint(button);
  wchar_t text[16];
  PolyphonyText(instance, text, 16);
  DrawImageCopyRegion(&reference, &SkinImages[SKIN_PAGE_MAIN], X, Y, 40, 40);
  ExpectText(text, X + 4, Y, 40 - 19, 40, PAL_TXT_DEFAULT);
  DrawFillRoundedRectScaled(&reference, X + 1, Y + 1, 38, 38, Palette[PAL_BUTTON_PRESSED_OVERLAY], 0);
  EXPECT_TRUE(Same());
}

// Values 1 to 24 name a source. Zero and anything outside that range, such as 25 or -3, show the
// placeholder. Disabling changes only the text colour, not the name.
TEST_F(ChoiceControlTest, SourcePickerNamesItsSource) {
  struct Case {
    float value;
    uint8_t disabled;
    const wchar_t *text;
  } cases[] = {{0, 0, L"(source)"}, {9, 0, L"Velocity"}, {1, 0, L"LFO 1"}, {24, 0, L"Note Held Count"},
               {25, 0, L"(source)"}, {-3, 0, L"(source)"}, {9, 1, L"Velocity"}};
  for (const Case &c : cases) {
    Fresh();
    UIElement *picker = Add(PickModulationSourceHandler, X, Y, PARAM_MATRIX_SOURCE_1);
    picker->w = 100;
    picker->h = 20;
    picker->disabled = c.disabled;
    Set(PARAM_MATRIX_SOURCE_1, c.value);
    Paint(picker);
    EXPECT_TRUE(Painted()) << c.value;
    ExpectText(c.text, X + 6, Y, 88, 20, c.disabled ? PAL_TXT_MAIN_LABEL_DISABLED : PAL_TXT_MAIN_LABEL);
    EXPECT_TRUE(Same()) << c.value;
  }
}

// The menu is sorted for reading, so a row's position says nothing about the stored value. Sorting
// ignores case, which puts "MIDI Pressure" between "Math 2" and "Mod Wheel".
TEST_F(ChoiceControlTest, SourceMenuListsTheSourcesInNaturalOrderWithTheCurrentChecked) {
  const std::vector<std::string> order = {
      "Amp Envelope",   "Envelope 1",     "Envelope 2",     "Envelope 3",      "Key Track",    "LFO 1",
      "LFO 1 (bi)",     "LFO 2",          "LFO 2 (bi)",     "LFO 3",           "LFO 3 (bi)",   "Math 1",
      "Math 2",         "MIDI Pressure",  "Mod Wheel",      "Noise 1",         "Noise 2",      "Noise 3",
      "Note Held Count", "Note Is Held",  "Per Note Rnd 1", "Per Note Rnd 2",  "Per Note Rnd 3", "Velocity",
  };
  UIElement *picker = Add(PickModulationSourceHandler, X, Y, PARAM_MATRIX_SOURCE_1);
  Set(PARAM_MATRIX_SOURCE_1, 9);
  // The answer must be queued before the click, because the menu opens while the click is handled.
  // 4 is the row to choose, not the value to store.
  ToolkitHeadlessExpectMenu({4});  // "Key Track"
  Click(picker);
  ASSERT_EQ(ToolkitHeadlessMenuCount(), 1u);
  const ToolkitHeadlessMenu *menu = ToolkitHeadlessMenuAt(0);
  ASSERT_EQ(menu->items.size(), order.size());
  for (size_t i = 0; i < order.size(); i++) {
    EXPECT_EQ(menu->items[i].title, order[i]);
    // The record keeps the menu as it was opened, when the value was still 9, so Velocity is the
    // checked row although the choice has since changed the parameter.
    EXPECT_EQ(menu->items[i].checked, order[i] == "Velocity") << order[i];
  }
  EXPECT_EQ(menu->items[4].tag, 7u);  // its place in the kind's names
  // The stored value is the chosen row's tag plus one, 7 + 1 = 8, because 0 is kept for no source.
  EXPECT_EQ(Live(PARAM_MATRIX_SOURCE_1), 8.0f);
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);

  // Disabled: no menu.
  picker->disabled = 1;
  Send(picker, MSG_ACTIVATE);
  EXPECT_EQ(ToolkitHeadlessMenuCount(), 1u);
}

// The name comes from parameter value - 1, so 277 means index 276, which is no parameter and reads
// as unassigned. If the target has an enable parameter that is off, the name is dimmed and
// outlined. The resonance case runs with generator 1 off and stays normal, since it does not
// depend on it.
TEST_F(ChoiceControlTest, DestinationPickerNamesItsTarget) {
  struct Case {
    float value;
    float enable;
    const wchar_t *text;
    int32_t colour;
    bool outlined;
  } cases[] = {
      {0, 1, L"(assign)", PAL_TXT_MAIN_LABEL_DIM, false},
      {277, 1, L"(assign)", PAL_TXT_MAIN_LABEL_DIM, false},
      {PARAM_FILTER_RESONANCE + 1, 0, L"FltRes", PAL_TXT_MAIN_LABEL, false},  // no enable parameter
      {PARAM_GENERATOR_1_INVERT + 1, 1, L"Gen1Inv", PAL_TXT_MAIN_LABEL, false},
      {PARAM_GENERATOR_1_INVERT + 1, 0, L"Gen1Inv", PAL_TXT_MAIN_LABEL_DISABLED, true},  // its generator is off
  };
  // Pins the table's short name, so a renamed parameter fails here and not as an unexplained pixel
  // difference below.
  ASSERT_STREQ(ParameterTable[PARAM_FILTER_RESONANCE].shortName, "FltRes");
  for (const Case &c : cases) {
    Fresh();
    UIElement *picker = Add(PickModulationDestinationHandler, X, Y, Destination);
    Set(Destination, c.value);
    Set(PARAM_GENERATOR_1_ENABLE, c.enable);
    Paint(picker);
    ExpectText(c.text, X, Y, 40, 40, c.colour);
    if (c.outlined) DrawRectOutline(&reference, X, Y, 40, 40, Palette[PAL_ASSIGN_INVALID_OUTLINE], 1);
    EXPECT_TRUE(Same()) << c.value << " " << c.enable;
    EXPECT_TRUE(picker->flags & ELEMENT_NO_PARAMETER_MENU);
  }
}

// The picker is marked when the hovered element is bound to the parameter it points at. The mark
// is left out while any slot is being assigned, as the case with slot 30 shows.
TEST_F(ChoiceControlTest, DestinationPickerMarksItsHoveredTarget) {
  struct Case {
    int32_t hoveredParam;
    int32_t assignSlot;
    bool hinted;
  } cases[] = {{PARAM_FILTER_RESONANCE, -1, true}, {PARAM_FILTER_DRIVE, -1, false}, {PARAM_FILTER_RESONANCE, 30, false}};
  for (const Case &c : cases) {
    Fresh();
    UIElement *picker = Add(PickModulationDestinationHandler, X, Y, Destination);
    Add(DialHandler, 600, 300, c.hoveredParam);
    // The picker was added first after Fresh and is therefore item 0; the dial is item 1, the
    // index that hoveredIndex names below.
    picker = &editor->main.items[0];
    editor->hoveredIndex = 1;
    editor->assignSlot = c.assignSlot;
    Set(Destination, PARAM_FILTER_RESONANCE + 1);
    Paint(picker);
    if (c.hinted) {
      // The border is a filled plate reaching 3 pixels past each side, 40 + 6 = 46, with the inner
      // fill drawn over it. Text comes last so that neither covers it.
      DrawFillRectScaled(&reference, X - 3, Y - 3, 46, 46, Palette[PAL_TARGET_HINT_BORDER]);
      DrawFillRectScaled(&reference, X, Y, 40, 40, Palette[PAL_TARGET_HINT_FILL]);
    }
    ExpectText(L"FltRes", X, Y, 40, 40, PAL_TXT_MAIN_LABEL);
    EXPECT_TRUE(Same()) << c.hoveredParam << " " << c.assignSlot;
  }
  // While it is itself the slot being assigned it draws nothing.
  Fresh();
  UIElement *picker = Add(PickModulationDestinationHandler, X, Y, Destination);
  editor->assignSlot = Destination;
  Paint(picker);
  EXPECT_TRUE(Same());
  // Fresh does not set these two fields itself, so they are put back by hand.
  editor->assignSlot = -1;
  editor->hoveredIndex = -1;
}

// The first press stores the picker's parameter in assignSlot and the second sets it back to -1.
// The second press has to reach the picker while the mode is already on.
TEST_F(ChoiceControlTest, PressingADestinationPickerTwiceEntersAndLeavesAssignMode) {
  UIElement *picker = Add(PickModulationDestinationHandler, X, Y, Destination, ELEMENT_ALLOW_IN_MOD_ASSIGN);
  picker->w = 80;
  picker->h = 20;
  Button(X + 10, Y + 10, MOUSE_BUTTON_LEFT, true);
  Button(X + 10, Y + 10, MOUSE_BUTTON_LEFT, false);
  EXPECT_EQ(editor->assignSlot, Destination);
  EXPECT_EQ(editor->assignSource, picker);
  // The remove box is 100 wide and centred under the picker, 4 below its bottom edge. With the
  // picker at (300, 200) and 80 by 20 in size, it starts at (290, 224).
  EXPECT_EQ(editor->removeAssignBox[0], X + 40 - 50);
  EXPECT_EQ(editor->removeAssignBox[1], Y + 20 + 4);
  EXPECT_EQ(editor->removeAssignBox[2], 100);
  Button(X + 10, Y + 10, MOUSE_BUTTON_LEFT, true);
  Button(X + 10, Y + 10, MOUSE_BUTTON_LEFT, false);
  EXPECT_EQ(editor->assignSlot, -1);
  // Leaving the mode keeps the source pointer, so only assignSlot tells whether the mode is on.
  EXPECT_EQ(editor->assignSource, picker);

  // An unbound picker never starts the mode.
  UIElement *unbound = Add(PickModulationDestinationHandler, 600, Y, -1);
  Send(unbound, MSG_LEFT_DOWN);
  EXPECT_EQ(editor->assignSlot, -1);
}

// The expected value is read from the parameter table, so the test still holds if the default is
// changed there.
TEST_F(ChoiceControlTest, DestinationPickerResetsToTheTableDefault) {
  UIElement *picker = Add(PickModulationDestinationHandler, X, Y, Destination);
  Set(Destination, 40);
  Send(picker, MSG_RESET);
  EXPECT_EQ(Live(Destination), ParameterTable[Destination].defaultValue);
}

// Unlike the source picker, this one has no placeholder: values outside 1 to 3 show the first
// name. The text is inset by 6 on both sides, 40 - 12 = 28.
TEST_F(ChoiceControlTest, PitchQuantizePickerNamesItsMode) {
  struct Case {
    float value;
    const wchar_t *text;
  } cases[] = {{1, L"No Snap"}, {2, L"Semitones"}, {3, L"Octaves"}, {0, L"No Snap"}, {7, L"No Snap"}};
  for (const Case &c : cases) {
    Fresh();
    UIElement *picker = Add(PickPitchQuantizeHandler, X, Y, PARAM_MASTER_COARSE_PITCH_QUANTIZE);
    Set(PARAM_MASTER_COARSE_PITCH_QUANTIZE, c.value);
    Paint(picker);
    EXPECT_TRUE(Painted()) << c.value;
    ExpectText(c.text, X + 6, Y, 28, 40, PAL_TXT_MAIN_LABEL);
    EXPECT_TRUE(Same()) << c.value;
  }
}

// Compares addresses, because the lookup returns a pointer to the table's own row and not a copy.
// For an index outside the parameters it returns null, so callers have to check before reading the
// row.
TEST_F(ChoiceControlTest, KindOfAParameterIsItsBehaviourRow) {
  EXPECT_EQ(ParameterKindOf(PARAM_MATRIX_SOURCE_1), &ParameterKindBehaviourTable[PARAM_KIND_SOURCE]);
  EXPECT_STREQ(ParameterKindOf(PARAM_MATRIX_SOURCE_1)->placeholder, "(source)");
  EXPECT_EQ(ParameterKindOf(PARAM_ENVELOPE_1_ASSIGNMENT_1_AMOUNT), &ParameterKindBehaviourTable[PARAM_KIND_MOD_AMOUNT]);
  for (int32_t index : {-1, 276, 100000}) EXPECT_EQ(ParameterKindOf(index), nullptr) << index;
}

// The clip is the element's own box, here 12 by 40, and it cuts a text laid out in a width of 200.
// The text keeps its position and layout; only the pixels outside the box are dropped.
TEST_F(ChoiceControlTest, EditorTextIsClippedToTheTextClipElement) {
  UIElement *clip = Add(ToggleHandler, X, Y, -1);
  clip->w = 12;
  editor->textClip = clip;
  EditorDrawText(instance, L"Clipped text", X, Y, 200, 20, Palette[PAL_TXT_DEFAULT], TEXT_ALIGN_LEFT, 0);
  TextClip rectangle = {X, Y, 12, 40};
  DrawText(&reference, L"Clipped text", X, Y, 200, 20, Palette[PAL_TXT_DEFAULT], TEXT_ALIGN_LEFT, 0, &rectangle);
  EXPECT_TRUE(Same());
  Clear();
  editor->textClip = nullptr;
  EditorDrawText(instance, L"Clipped text", X, Y, 200, 20, Palette[PAL_TXT_DEFAULT], TEXT_ALIGN_LEFT, 0);
  // Checked while the reference is still empty, which proves that text was painted. Without it,
  // two blank surfaces would pass the final comparison.
  EXPECT_FALSE(Same());  // the whole text now
  DrawText(&reference, L"Clipped text", X, Y, 200, 20, Palette[PAL_TXT_DEFAULT], TEXT_ALIGN_LEFT, 0, nullptr);
  EXPECT_TRUE(Same());
}
