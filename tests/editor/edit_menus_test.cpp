// The edit menus shown through the headless toolkit: voice mode, pitch-bend
// range, curve grid and pitch snap items, marks and what a choice writes, and
// the enumeration, typed-value and author commits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/choice_controls.h"
#include "editor/edit_menus.h"
#include "engine/patch_extras.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/editor/control_support.h"
#include "ui/editor_entry.h"
#include "ui/menu.h"

namespace {

// Checks the titles and check marks of the edit menus and the writes that a choice makes. Most
// tests show a menu through the headless toolkit with a queued answer, then compare the recorded
// menu, the host calls and the live parameters. The commit tests build a MenuContext by hand and
// call the commit directly, without a menu. Answer paths and check marks are positions in the
// menu, separators included, while a commit works from the item's tag.
constexpr int32_t X = 300, Y = 200;

class EditMenuTest : public ControlTest {
 protected:
  // Shows the body below the anchor, answered by the path ({} dismisses).
  const ToolkitHeadlessMenu *Show(void (*body)(MenuContext *), UIElement *anchor, const std::vector<int> &path) {
    ToolkitHeadlessExpectMenu(path);
    EditorMenuShow(instance, anchor, body);
    EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
    // Earlier menus of the test stay recorded, so the newest is the last one.
    return ToolkitHeadlessMenuAt(ToolkitHeadlessMenuCount() - 1);
  }
  // Positions come out in ascending order, so in a menu with two halves the mark of the first half
  // precedes that of the second.
  static std::vector<int> Checked(const ToolkitHeadlessMenu *menu) {
    std::vector<int> checked;
    for (size_t i = 0; i < menu->items.size(); i++)
      if (menu->items[i].checked) checked.push_back(static_cast<int>(i));
    return checked;
  }
  static std::vector<std::string> Titles(const ToolkitHeadlessMenu *menu) {
    std::vector<std::string> titles;
    for (const ToolkitHeadlessMenuItem &item : menu->items) titles.push_back(item.separator ? "-" : item.title);
    return titles;
  }
  // Presses and releases at the element's centre; a picker or button shows its menu during this,
  // so the answer must be queued beforehand.
  void Click(const UIElement *element) {
    Button(element->x + element->w / 2, element->y + element->h / 2, MOUSE_BUTTON_LEFT, true);
    Button(element->x + element->w / 2, element->y + element->h / 2, MOUSE_BUTTON_LEFT, false);
  }
  // Drops the gesture calls around an edit and keeps the value writes in the order they were made.
  std::vector<HostCall> Values() const {
    std::vector<HostCall> values;
    for (const HostCall &call : HostCalls)
      if (!call.gesture) values.push_back(call);
    return values;
  }
};

}  // namespace

// The voice parameter holds the count plus one: 9 marks "8 voices" and 33 marks "32 voices". Mono
// takes precedence, so the voice items stay unmarked while it is on.
TEST_F(EditMenuTest, VoiceModeMarksFollowMonoLegatoAndTheShownCount) {
  struct Case {
    float mono, legato, voices;
    std::vector<int> checked;
  } cases[] = {
      {1, 1, 9, {1}},    // Mono Legato, and no voice item
      {0, 1, 9, {}},     // legato without mono: nothing
      {1, 0, 9, {0}},    // Monophonic
      {0, 0, 9, {3}},    // 8 voices
      {0, 0, 33, {7}},   // 32 voices
      {0, 0, 0, {7}},    // outside 2..32 shows 32
      {0, 0, 10, {}},    // 9 voices has no item
      {0, 0, 25, {6}},
  };
  UIElement *button = Add(PolyphonyButtonHandler, X, Y, -1);
  for (const Case &c : cases) {
    Set(PARAM_MASTER_MONO, c.mono);
    Set(PARAM_LEGATO, c.legato);
    Set(PARAM_MAXIMUM_POLYPHONIC_VOICES, c.voices);
    // Dismissed with an empty path, so the three parameters keep the case's values while the marks
    // are read.
    const ToolkitHeadlessMenu *menu = Show(VoiceModeMenuTrampoline, button, {});
    EXPECT_EQ(Titles(menu), (std::vector<std::string>{"Monophonic", "Mono Legato", "4 voices", "8 voices",
                                                       "12 voices", "16 voices", "24 voices", "32 voices"}));
    EXPECT_EQ(Checked(menu), c.checked) << c.mono << c.legato << c.voices;
  }
}

// Voice items write their count plus one, so "32 voices" gives 33 and "4 voices" gives 5. Both
// mono items write 2, which is one voice.
TEST_F(EditMenuTest, VoiceModeChoiceSetsLegatoMonoAndVoicesInOrder) {
  struct Case {
    int item;
    float legato, mono, voices;
  } cases[] = {{7, 0, 0, 33}, {0, 0, 1, 2}, {1, 1, 1, 2}, {2, 0, 0, 5}, {4, 0, 0, 13}};
  UIElement *button = Add(PolyphonyButtonHandler, X, Y, -1);
  for (const Case &c : cases) {
    // Starting with mono and legato on means a voice item has to clear both, and not merely leave
    // them alone.
    Set(PARAM_MASTER_MONO, 1);
    Set(PARAM_LEGATO, 1);
    HostCalls.clear();
    ToolkitHeadlessExpectMenu({c.item});
    Click(button);  // the button's release shows the menu
    std::vector<HostCall> values = Values();
    // One choice makes three writes, legato first, then mono, then the voice count, even where a
    // value does not change.
    ASSERT_EQ(values.size(), 3u) << c.item;
    EXPECT_EQ(values[0].index, PARAM_LEGATO);
    EXPECT_EQ(values[0].value, c.legato);
    EXPECT_EQ(values[1].index, PARAM_MASTER_MONO);
    EXPECT_EQ(values[1].value, c.mono);
    EXPECT_EQ(values[2].index, PARAM_MAXIMUM_POLYPHONIC_VOICES);
    EXPECT_EQ(values[2].value, c.voices);
    EXPECT_EQ(Live(PARAM_MAXIMUM_POLYPHONIC_VOICES), c.voices);
  }
  // Dismissed: nothing changes.
  HostCalls.clear();
  ToolkitHeadlessExpectMenu({});
  Click(button);
  EXPECT_TRUE(Values().empty());
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
}

// The range 0..1 is split into 36 steps of one semitone. 0.0417 * 36 is about 1.5, which is step
// 1, "2 semitones up"; 1.0 would be step 36 and is held at 35, "3 octaves down".
TEST_F(EditMenuTest, PitchBendItemsMarkTheStepAndWriteItsMiddle) {
  UIElement *anchor = Add(ElementBaseHandler, X, Y, -1);
  Set(PARAM_PITCH_BEND_UP_RANGE, 0.0417f);  // step 1
  Set(PARAM_PITCH_BEND_DOWN_RANGE, 1.0f);   // step 35
  const ToolkitHeadlessMenu *menu = Show(PitchBendRangeMenuTrampoline, anchor, {});
  std::vector<std::string> titles = Titles(menu);
  // Each direction has 11 semitone and 3 octave items, so 14 + 1 separator + 14 = 29, and the down
  // half starts at 15.
  ASSERT_EQ(titles.size(), 29u);
  EXPECT_EQ(titles[0], "1 semitone up");
  EXPECT_EQ(titles[1], "2 semitones up");
  EXPECT_EQ(titles[10], "11 semitones up");
  EXPECT_EQ(titles[11], "1 octave up");
  EXPECT_EQ(titles[13], "3 octaves up");
  EXPECT_EQ(titles[14], "-");
  EXPECT_EQ(titles[15], "1 semitone down");
  EXPECT_EQ(titles[25], "11 semitones down");
  EXPECT_EQ(titles[26], "1 octave down");
  EXPECT_EQ(titles[28], "3 octaves down");
  EXPECT_EQ(Checked(menu), (std::vector<int>{1, 28}));

  struct Case {
    int item;
    int32_t param;
    float value;
  } cases[] = {
      {28, PARAM_PITCH_BEND_DOWN_RANGE, 35.5f / 36},
      {0, PARAM_PITCH_BEND_UP_RANGE, 0.5f / 36},
      {11, PARAM_PITCH_BEND_UP_RANGE, 11.5f / 36},
      {12, PARAM_PITCH_BEND_UP_RANGE, 23.5f / 36},
      {15, PARAM_PITCH_BEND_DOWN_RANGE, 0.5f / 36},
      {24, PARAM_PITCH_BEND_DOWN_RANGE, 9.5f / 36},
  };
  // An item writes (step + 0.5) / 36, the middle of its step, which keeps rounding from moving it
  // to a neighbour. The octave items are steps 11, 23 and 35, so item 12, two octaves up, writes
  // 23.5 / 36.
  for (const Case &c : cases) {
    HostCalls.clear();
    // The marks are read again after this choice: the first belongs to the up half and the second
    // to the down half.
    Show(PitchBendRangeMenuTrampoline, anchor, {c.item});
    std::vector<HostCall> values = Values();
    ASSERT_EQ(values.size(), 1u) << c.item;
    EXPECT_EQ(values[0].index, c.param);
    EXPECT_FLOAT_EQ(values[0].value, c.value) << c.item;
    // The written value reads back as the item's own step.
    EXPECT_EQ(Checked(Show(PitchBendRangeMenuTrampoline, anchor, {}))[c.param == PARAM_PITCH_BEND_UP_RANGE ? 0 : 1],
              c.item);
  }
}

TEST_F(EditMenuTest, GridItemsStoreTheDivisionOfTheirHalf) {
  UIElement *anchor = Add(ElementBaseHandler, X, Y, -1);
  // The menu edits the grid of the curve this element shows, here curve 5.
  anchor->which = 5.0f;
  editor->curveGrids[5] = {3, 16};
  const ToolkitHeadlessMenu *menu = Show(GridMenuTrampoline, anchor, {});
  std::vector<std::string> titles = Titles(menu);
  // Each half has 17 items, 0 to 16 divisions, with a separator at 17. The horizontal half stores
  // the item's position and the vertical half the position minus 18, so item 34 stores 16.
  ASSERT_EQ(titles.size(), 35u);
  EXPECT_EQ(titles[0], "No horizontal grid");
  EXPECT_EQ(titles[1], "Binary");
  EXPECT_EQ(titles[2], "1/2s");
  EXPECT_EQ(titles[16], "1/16s");
  EXPECT_EQ(titles[17], "-");
  EXPECT_EQ(titles[18], "No vertical grid");
  EXPECT_EQ(titles[19], "Binary");
  EXPECT_EQ(titles[34], "1/16s");
  EXPECT_EQ(Checked(menu), (std::vector<int>{3, 34}));

  struct Case {
    int item;
    CurveGrid after;
  } cases[] = {{19, {3, 1}}, {1, {1, 1}}, {0, {0, 1}}, {18, {0, 0}}, {34, {0, 16}}, {9, {9, 16}}};
  // The cases build on each other: from {3, 16}, item 19 changes the vertical value to 1 and
  // leaves the 3, then item 1 changes the horizontal value and leaves the vertical 1.
  for (const Case &c : cases) {
    Show(GridMenuTrampoline, anchor, {c.item});
    EXPECT_EQ(editor->curveGrids[5].horizontal, c.after.horizontal) << c.item;
    EXPECT_EQ(editor->curveGrids[5].vertical, c.after.vertical) << c.item;
  }
  // Grids of the other curves must still be at zero, which shows that the choice reached curve 5
  // alone.
  for (int k = 0; k < 32; k++) {
    if (k == 5) continue;
    EXPECT_EQ(editor->curveGrids[k].horizontal + editor->curveGrids[k].vertical, 0) << k;
  }
  EXPECT_TRUE(HostCalls.empty());  // an editor setting, not a parameter
}

TEST_F(EditMenuTest, GridMenuOfACurveEditorOutsideTheGridsHasNoItems) {
  UIElement *anchor = Add(ElementBaseHandler, X, Y, -1);
  // The values just outside either end of the valid curves 0..31.
  for (float which : {32.0f, -1.0f}) {
    anchor->which = which;
    MenuItemList list = {};
    // The context is built by hand so that GridMenu's return value and its item list can be
    // checked directly.
    MenuContext building = {instance, anchor, -1, editor, instance, &list};
    EXPECT_FALSE(GridMenu(&building));
    EXPECT_EQ(list.count, 0u) << which;
    MenuItemListFree(&list);
  }
}

// The parameter holds the item's position plus one. At 0 no item is marked, yet choosing item 1
// still writes 2.
TEST_F(EditMenuTest, PitchSnapPickerOffersTheThreeModes) {
  UIElement *picker = Add(PickPitchQuantizeHandler, X, Y, PARAM_MASTER_COARSE_PITCH_QUANTIZE);
  struct Case {
    float value;
    std::vector<int> checked;
    int item;
    float after;
  } cases[] = {{1, {0}, 2, 3}, {3, {2}, 1, 2}, {2, {1}, 0, 1}, {0, {}, 1, 2}};
  for (const Case &c : cases) {
    Set(PARAM_MASTER_COARSE_PITCH_QUANTIZE, c.value);
    // This first show is dismissed and serves to read the marks; the click further down shows the
    // menu again and makes the choice.
    const ToolkitHeadlessMenu *menu = Show(PitchSnapMenuTrampoline, picker, {});
    EXPECT_EQ(Titles(menu), (std::vector<std::string>{"No pitch snap", "Snap pitch to semitones after modulation",
                                                       "Snap pitch to octaves after modulation"}));
    EXPECT_EQ(Checked(menu), c.checked) << c.value;
    ToolkitHeadlessExpectMenu({c.item});
    Click(picker);
    EXPECT_EQ(Live(PARAM_MASTER_COARSE_PITCH_QUANTIZE), c.after) << c.value;
  }
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
}

TEST_F(EditMenuTest, EnumChoiceSetsTheChosenTagPlusOne) {
  UIElement *anchor = Add(PickModulationSourceHandler, X, Y, PARAM_MATRIX_SOURCE_2);
  // Gives the first case something to preserve: a chosen tag of -1 has to leave this 3 in place.
  Set(PARAM_MATRIX_SOURCE_2, 3);
  struct Case {
    int32_t chosen;
    float after;
  } cases[] = {{-1, 3}, {0, 1}, {23, 24}, {4, 5}};
  for (const Case &c : cases) {
    // The third field is the chosen tag. Enumerations count from 1, so tag 0 writes 1 and tag 23
    // writes 24.
    MenuContext context = {instance, anchor, c.chosen, editor, instance, nullptr};
    EnumChoiceCommit(&context);
    EXPECT_EQ(Live(PARAM_MATRIX_SOURCE_2), c.after) << c.chosen;
  }
  // An anchor without a parameter writes nothing.
  UIElement *unbound = Add(PickModulationSourceHandler, 600, Y, -1);
  HostCalls.clear();
  MenuContext context = {instance, unbound, 2, editor, instance, nullptr};
  EnumChoiceCommit(&context);
  EXPECT_TRUE(HostCalls.empty());
}

// A leading dash puts a separator before the name and is removed from the title. The tag stays the
// name's index in the array, so "Two" sits at position 2 but has tag 1.
TEST_F(EditMenuTest, EnumMenuPutsSeparatorsBeforeDashedNames) {
  const wchar_t *names[] = {L"One", L"-Two", L"Three"};
  UIElement *anchor = Add(ElementBaseHandler, X, Y, PARAM_FILTER_MODE);
  Set(PARAM_FILTER_MODE, 3);
  // Position 2 is "Two", as the separator at 1 counts.
  ToolkitHeadlessExpectMenu({2});
  EnumValueMenu(instance, anchor, names, 3, false);
  const ToolkitHeadlessMenu *menu = ToolkitHeadlessMenuAt(0);
  EXPECT_EQ(Titles(menu), (std::vector<std::string>{"One", "-", "Two", "Three"}));
  // The marks were recorded before the choice was written: the old value 3 is tag 2, "Three", at
  // position 3.
  EXPECT_EQ(Checked(menu), (std::vector<int>{3}));
  EXPECT_EQ(Live(PARAM_FILTER_MODE), 2.0f);  // "Two": tag 1

  // Sorted: one run of names without separators, each keeping its tag.
  const wchar_t *unsorted[] = {L"Pad 10", L"-Pad 2", L"Bass"};
  ToolkitHeadlessExpectMenu({1});
  EnumValueMenu(instance, anchor, unsorted, 3, true);
  menu = ToolkitHeadlessMenuAt(1);
  // Numbers inside names sort by value, so "Pad 2" comes before "Pad 10".
  EXPECT_EQ(Titles(menu), (std::vector<std::string>{"Bass", "Pad 2", "Pad 10"}));
  EXPECT_EQ(Checked(menu), (std::vector<int>{1}));  // value 2 is "Pad 2", tag 1
  EXPECT_EQ(Live(PARAM_FILTER_MODE), 2.0f);
  // "Bass" moved to the front but keeps tag 2, its index in the unsorted array; otherwise the
  // sorted position would be written.
  EXPECT_EQ(menu->items[0].tag, 2u);
}

// A modulation amount maps -100..100 onto 0..1, so -50 gives (-50 + 100) / 200 = 0.25 and 0 gives
// 0.5. A percentage is divided by 100, and -50 is held at 0.
TEST_F(EditMenuTest, TypedValueGoesThroughTheKindsParser) {
  struct Case {
    int32_t param;
    const char *text;
    float value;
  } cases[] = {
      {PARAM_ENVELOPE_1_ASSIGNMENT_1_AMOUNT, "-50", 0.25f},  // a modulation amount reads as bipolar
      {PARAM_ENVELOPE_1_ASSIGNMENT_1_AMOUNT, "100", 1.0f},
      {PARAM_ENVELOPE_1_ASSIGNMENT_1_AMOUNT, "0", 0.5f},
      {PARAM_FILTER_RESONANCE, "25", 0.25f},                // percent
      {PARAM_FILTER_RESONANCE, "-50", 0.0f},
  };
  for (const Case &c : cases) {
    // The parameter index travels in the last field, cast to a pointer, and the anchor is null
    // because the commit doesn't need one here.
    MenuContext context = {instance, nullptr, 0, editor, instance,
                           reinterpret_cast<void *>(static_cast<uintptr_t>(c.param))};
    ValuePromptCommit(&context, c.text);
    EXPECT_FLOAT_EQ(Live(c.param), c.value) << c.param << " " << c.text;
  }
  HostCalls.clear();
  // An index that the commit rejects: nothing may reach the host.
  MenuContext outside = {instance, nullptr, 0, editor, instance, reinterpret_cast<void *>(uintptr_t{276})};
  ValuePromptCommit(&outside, "50");
  EXPECT_TRUE(HostCalls.empty());
}

// Longer names are cut: 50 or 40 typed bytes keep the first 39, and exactly 39 are kept whole.
TEST_F(EditMenuTest, AuthorKeepsAtMostThirtyNineBytes) {
  struct Case {
    std::string typed;
    std::string author;
  } cases[] = {
      {std::string(50, 'a') + "", std::string(39, 'a')},
      {"Ann", "Ann"},
      {"", "Ann"},  // empty: unchanged
      {std::string(39, 'b'), std::string(39, 'b')},
      {std::string(40, 'c'), std::string(39, 'c')},
      {"Zed", "Zed"},
  };
  // The order of the cases matters: the empty entry has to leave "Ann" from the case before it,
  // and "Zed" has to end properly after a name that filled the buffer.
  for (const Case &c : cases) {
    MenuContext context = {instance, nullptr, 0, editor, instance, nullptr};
    PatchAuthorCommit(&context, c.typed.c_str());
    EXPECT_EQ(std::string(instance->extras->author), c.author) << c.typed;
    // The last byte stays zero even for the longest name, so the buffer can be read as a C string.
    EXPECT_EQ(instance->extras->author[PATCH_AUTHOR_SIZE - 1], 0);
  }
}
