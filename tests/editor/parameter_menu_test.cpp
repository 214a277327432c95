// The central parameter menu and the window core's right release: the items
// each kind gets, typed entry through the prompt, reset, copy and paste
// across instances, and the preview-slot mode menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/parameter_kinds.h"
#include "editor/parameter_menu.h"
#include "engine/instance.h"
#include "engine/parameter_set.h"
#include "engine/parameter_table.h"
#include "tests/editor/menu_window_support.h"
#include "ui/element.h"
#include "ui/window.h"

namespace {

using Titles = std::vector<std::string>;

int RightUps = 0;
int CountRightUp(MyPlugin *, EditorState *, MyPlugin *, UIElement *, int message, void *) {
  if (message == MSG_RIGHT_UP) RightUps++;
  return 0;
}

int32_t FirstOfKind(ParameterKind kind) {
  for (int32_t i = 0; i < PARAMETER_COUNT; i++)
    if (ParameterTable[i].kind == kind) return i;
  return -1;
}

class ParameterMenuTest : public MenuWindowTest {
 protected:
  void SetUp() override {
    MenuWindowTest::SetUp();
    RightUps = 0;
    ValueClipboard = 0.0f;
  }
  // Shows the parameter's menu answered by the path ({} dismisses).
  Titles Show(int32_t index, const std::vector<int> &path) {
    ToolkitHeadlessExpectMenu(path);
    ParameterMenuShow(instance, index);
    return LastTitles();
  }
  UIElement *Add(int32_t x, int32_t y, int32_t param, uint16_t flags, UIElementHandler handler) {
    return TestElementAdd(editor, handler, x, y, param, flags);
  }
  void Set(int32_t index, float value) { EditorSetParameter(nullptr, instance, index, value); }
};

const Titles ClipboardItems = {"Reset", "Copy", "Paste"};

Titles Join(const Titles &a, const Titles &b) {
  Titles all = a;
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

}  // namespace

TEST_F(ParameterMenuTest, EachKindGetsItsEntryItsOwnItemsAndTheClipboard) {
  Set(PARAM_LFO_1_RATE_TEMPO_SYNC, 0.0f);
  struct Case {
    const char *name;
    int32_t index;
    Titles titles;
  } cases[] = {
      {"percent", FirstOfKind(PARAM_KIND_PERCENT), Join({"Enter in percent...", "-"}, ClipboardItems)},
      {"volume: no typed entry", FirstOfKind(PARAM_KIND_VOLUME), ClipboardItems},
      {"switch", FirstOfKind(PARAM_KIND_SWITCH), ClipboardItems},
      {"modulation amount enters as bipolar", FirstOfKind(PARAM_KIND_MOD_AMOUNT),
       Join({"Enter in percent...", "-"}, ClipboardItems)},
      {"free LFO rate", PARAM_LFO_1_RATE, Join({"Enter in Hz...", "-"}, ClipboardItems)},
      {"gain", FirstOfKind(PARAM_KIND_GAIN), Join({"Enter in dB...", "-"}, ClipboardItems)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ParameterIndexIsValid(c.index));
    EXPECT_EQ(Show(c.index, {}), c.titles);
    EXPECT_EQ(editor->menuParameter, c.index);
  }

  // A tempo-synced rate lists the 27 note divisions in three groups.
  Set(PARAM_LFO_1_RATE_TEMPO_SYNC, 1.0f);
  Titles synced = Show(PARAM_LFO_1_RATE, {});
  ASSERT_EQ(synced.size(), 33u);
  EXPECT_EQ(synced[0], "Set to 8/1");
  EXPECT_EQ(synced[9], "-");
  EXPECT_EQ(Titles(synced.end() - 3, synced.end()), ClipboardItems);
  // The LFO 2 rate keeps its own sync switch.
  Set(PARAM_LFO_2_RATE_TEMPO_SYNC, 0.0f);
  EXPECT_EQ(Show(PARAM_LFO_2_RATE, {})[0], "Enter in Hz...");

  // An index outside the table shows nothing.
  uint64_t shown = ToolkitHeadlessMenuCount();
  ParameterMenuShow(instance, PARAMETER_COUNT);
  ParameterMenuShow(instance, -1);
  EXPECT_EQ(ToolkitHeadlessMenuCount(), shown);
}

TEST_F(ParameterMenuTest, TypedEntryPromptsWithTheKindsTextAndSetsTheParsedValue) {
  struct Case {
    ParameterKind kind;
    const char *typed;
  } cases[] = {{PARAM_KIND_PERCENT, "25"}, {PARAM_KIND_MOD_AMOUNT, "-40"}, {PARAM_KIND_GAIN, "-6"}};
  for (const Case &c : cases) {
    int32_t index = FirstOfKind(c.kind);
    SCOPED_TRACE(ParameterTable[index].name);
    const ParameterKindBehaviour &row = ParameterKindBehaviourTable[ParameterEntryKind(c.kind)];
    Set(index, 0.75f);
    char initial[PARAMETER_ENTRY_TEXT_SIZE];
    row.formatEntry(instance, initial, sizeof(initial), index, 0.75f);
    uint64_t before = ToolkitHeadlessDialogCount();
    ToolkitHeadlessExpectPrompt(true, c.typed);
    Show(index, {0});
    ASSERT_EQ(ToolkitHeadlessDialogCount(), before + 1);
    const ToolkitHeadlessDialog *prompt = ToolkitHeadlessDialogAt(before);
    EXPECT_EQ(prompt->kind, TOOLKIT_DIALOG_PROMPT);
    EXPECT_EQ(prompt->message, row.entryPrompt);
    EXPECT_EQ(prompt->initialText, initial);
    EXPECT_EQ(instance->parameters[index], 0.75f);  // nothing before the answer
    ToolkitMainThreadPump();
    float expected = row.parseEntry(instance, c.typed, index);
    EXPECT_FLOAT_EQ(instance->parameters[index], expected < 0 ? 0 : expected > 1 ? 1 : expected);
  }
}

TEST_F(ParameterMenuTest, ResetCopyAndPasteReachAnotherInstance) {
  MyPlugin *other = TestInstanceNew();
  ASSERT_NE(other, nullptr);
  int32_t index = FirstOfKind(PARAM_KIND_PERCENT);
  int32_t target = FirstOfKind(PARAM_KIND_GAIN);
  Set(index, 0.3125f);
  Show(index, {3});  // Copy: the live value goes to the clipboard, nothing changes
  EXPECT_EQ(ValueClipboard, 0.3125f);
  EXPECT_EQ(instance->parameters[index], 0.3125f);

  // Paste on a parameter of the other instance's menu.
  EditorState *otherEditor = other->editor;
  otherEditor->separatorSeen = 0;
  otherEditor->menuParameter = target;
  MenuContext answering = {other, nullptr, 4, otherEditor, other, nullptr};
  ParameterMenuOpen(&answering);  // "Paste" of {Enter, -, Reset, Copy, Paste}
  EXPECT_EQ(other->parameters[target], 0.3125f);
  EXPECT_NE(instance->parameters[target], 0.3125f);

  // A discrete parameter takes a pasted fraction as a whole number.
  int32_t voices = PARAM_MAXIMUM_POLYPHONIC_VOICES;
  ValueClipboard = 12.75f;
  Show(voices, {2});
  EXPECT_EQ(instance->parameters[voices], 12.0f);

  Show(index, {2});  // Reset
  EXPECT_EQ(instance->parameters[index], ParameterTable[index].defaultValue);
  Show(index, {});  // dismissed: nothing
  EXPECT_EQ(instance->parameters[index], ParameterTable[index].defaultValue);
  TestInstanceDelete(other);
}

TEST_F(ParameterMenuTest, RightReleaseOpensTheParameterMenuOrSendsTheElementItsRelease) {
  int32_t index = FirstOfKind(PARAM_KIND_PERCENT);
  Add(100, 100, index, 0, CountRightUp);
  Add(200, 100, index, ELEMENT_NO_PARAMETER_MENU, CountRightUp);
  Add(300, 100, -1, 0, CountRightUp);

  ToolkitHeadlessExpectMenu({});
  RightClick(120, 120);
  EXPECT_EQ(LastTitles(), Join({"Enter in percent...", "-"}, ClipboardItems));
  EXPECT_EQ(RightUps, 0);

  uint64_t shown = ToolkitHeadlessMenuCount();
  RightClick(220, 120);  // opted out of the menu
  RightClick(320, 120);  // no parameter
  EXPECT_EQ(ToolkitHeadlessMenuCount(), shown);
  EXPECT_EQ(RightUps, 2);

  // Reset chosen through the pointer.
  EditorSetParameter(nullptr, instance, index, 0.9f);
  ToolkitHeadlessExpectMenu({2});
  RightClick(120, 120);
  EXPECT_EQ(instance->parameters[index], ParameterTable[index].defaultValue);
}

TEST_F(ParameterMenuTest, RightReleaseOnAPreviewSlotSwitchesItsMode) {
  editor->previewSlots[3] = PreviewSlot{400, 300, 100, 50, nullptr, PREVIEW_MODE_OSCILLOSCOPE};
  editor->previewSlots[4] = PreviewSlot{400, 300, 100, 50, nullptr, PREVIEW_MODE_OSCILLOSCOPE};  // hidden by 3

  ToolkitHeadlessExpectMenu({1});
  RightClick(450, 320);
  EXPECT_EQ(LastTitles(), (Titles{"Oscilloscope", "Harmonic levels"}));
  EXPECT_TRUE(LastMenu()->items[0].checked);
  EXPECT_FALSE(LastMenu()->items[1].checked);
  EXPECT_EQ(editor->previewSlots[3].harmonicMode, PREVIEW_MODE_HARMONIC_LEVELS);
  EXPECT_EQ(editor->previewSlots[4].harmonicMode, PREVIEW_MODE_OSCILLOSCOPE);

  ToolkitHeadlessExpectMenu({0});
  RightClick(499, 349);  // the last pixel inside
  EXPECT_FALSE(LastMenu()->items[0].checked);
  EXPECT_TRUE(LastMenu()->items[1].checked);
  EXPECT_EQ(editor->previewSlots[3].harmonicMode, PREVIEW_MODE_OSCILLOSCOPE);

  uint64_t shown = ToolkitHeadlessMenuCount();
  RightClick(500, 320);  // just outside: no menu
  RightClick(10, 10);
  // An open panel takes all pointer input: empty space opens no menu.
  editor->openPanel = &BankJobWaitPanel;
  RightClick(450, 320);
  editor->openPanel = nullptr;
  // An element over the slot takes the release itself.
  Add(400, 300, -1, 0, CountRightUp);
  RightClick(420, 320);
  EXPECT_EQ(RightUps, 1);
  EXPECT_EQ(ToolkitHeadlessMenuCount(), shown);
}
