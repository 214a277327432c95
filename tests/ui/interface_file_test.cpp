// Interface file tests: the tokenizer, every parse error, macros, `with`
// scopes, expressions, preview slots, element names, keys and flags.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "content/editor_hook.h"
#include "editor/choice_controls.h"
#include "editor/curve_editor.h"
#include "editor/header_buttons.h"
#include "editor/parameter_controls.h"
#include "editor/synth_panels.h"
#include "tests/support/instance_fixture.h"
#include "ui/interface_file.h"
#include "ui/palette.h"
#include "ui/palette_ids.h"
#include "ui/window.h"

namespace {

// Parses add to editor->templateElements without emptying it, so a test that parses one case after
// another calls UIElementArrayFree in between, or its counts would include the earlier elements.
class InterfaceFileTest : public LiveInstanceTest {
 protected:
  // The strings and option blocks that elements point to are held by mainOwned. They are freed
  // before the base class teardown, as editor comes from the base.
  void TearDown() override {
    UIOwnedListFree(&editor->mainOwned);
    LiveInstanceTest::TearDown();
  }

  // Parses the text and returns what it printed to standard error.
  std::string Parse(const std::string &text) {
    // GoogleTest allows one capture of standard error at a time, so Parse must not be called while
    // another capture is open.
    testing::internal::CaptureStderr();
    UIInterfaceFileParse(editor, text.data(), text.data() + text.size());
    return testing::internal::GetCapturedStderr();
  }

  // The only element the text builds.
  const UIElement &Single(const std::string &text) {
    EXPECT_EQ(Parse(text), "");
    EXPECT_EQ(editor->templateElements.count, 1u) << text;
    // With nothing built there is no items[0] to refer to, so the static element is returned and
    // the caller's checks can go on. Otherwise the reference points into the array and must not be
    // used after that is freed.
    static UIElement none = {};
    return editor->templateElements.count ? editor->templateElements.items[0] : none;
  }

  // Has no range check; the tests assert the element count before they use it.
  const UIElement &At(uint64_t index) { return editor->templateElements.items[index]; }
};

TEST(InterfaceTokenTest, EveryKindAndItsText) {
  // A word may start with a digit, quotes and the $ are left out of a token's text, and a comment
  // ends with its line, so the brackets in it give no tokens. The closing $$ is a variable named
  // "$".
  const std::string text = "a_1 with macro 9x 'q r' \"s\" $x ... ( ) * + - : ; = { } # comment ) ) )\n\t\r$$";
  const char *position = text.data(), *end = text.data() + text.size();
  struct Expected {
    UITokenKind kind;
    const char *text;
  };
  const Expected expected[] = {
      {UI_TOKEN_STRING, "a_1"},     {UI_TOKEN_WITH, "with"},       {UI_TOKEN_MACRO, "macro"},
      {UI_TOKEN_STRING, "9x"},      {UI_TOKEN_STRING, "q r"},      {UI_TOKEN_STRING, "s"},
      {UI_TOKEN_VARIABLE, "x"},     {UI_TOKEN_ELLIPSIS, "..."},    {UI_TOKEN_LEFT_PAREN, "("},
      {UI_TOKEN_RIGHT_PAREN, ")"},  {UI_TOKEN_ASTERISK, "*"},      {UI_TOKEN_PLUS, "+"},
      {UI_TOKEN_MINUS, "-"},        {UI_TOKEN_COLON, ":"},         {UI_TOKEN_SEMICOLON, ";"},
      {UI_TOKEN_EQUALS, "="},       {UI_TOKEN_LEFT_BRACE, "{"},    {UI_TOKEN_RIGHT_BRACE, "}"},
      {UI_TOKEN_VARIABLE, "$"},     {UI_TOKEN_END, ""},
  };
  for (const Expected &want : expected) {
    UIToken token = UIParseToken(&position, end);
    EXPECT_EQ(token.kind, want.kind) << want.text;
    EXPECT_EQ(std::string(token.text, token.length), want.text);
  }
  EXPECT_EQ(position, end);
}

TEST(InterfaceTokenTest, CutOffStringRunsToTheEnd) {
  const std::string text = "'never closed";
  const char *position = text.data(), *end = text.data() + text.size();
  testing::internal::CaptureStderr();
  UIToken token = UIParseToken(&position, end);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "UIParseToken: Invalid string.\n");
  EXPECT_EQ(token.kind, UI_TOKEN_STRING);
  EXPECT_EQ(std::string(token.text, token.length), "never closed");
  EXPECT_EQ(UIParseToken(&position, end).kind, UI_TOKEN_END);
}

TEST_F(InterfaceFileTest, EachErrorPrintsItsMessageAndKeepsWhatWasBuilt) {
  struct Case {
    const char *text;
    const char *message;
    uint64_t elements;
  };
  // In "dial: x='abc;" the open string swallows the ';', so the statement runs into the end of the
  // text and prints a second message. The two rows with an invalid character expect 0 elements:
  // the dial finished before it is not there either, while the dials ahead of the other faults
  // stay.
  const Case cases[] = {
      {"dial: ; $", "UIParseToken: Invalid macro variable.\n", 1},
      {"dial: x='abc;", "UIParseToken: Invalid string.\nUIInterfaceFileParseKeyValuePairs: Expected string for key.\n", 0},
      {"dial: ; @ toggle: ;", "UIParseToken: Invalid character '@'.\n", 0},
      {"dial: ; . toggle: ;", "UIParseToken: Invalid character '.'.\n", 0},
      {"dial: ; macro { }", "UIInterfaceFileParse: Expected macro name.\n", 1},
      {"dial: ; macro m dial: ;", "UIInterfaceFileParse: Expected macro body.\n", 1},
      {"macro m { x macro n: ; toggle: ; m: ;", "UIInterfaceFileParse: Nested macros.\n", 1},
      {"dial: ; macro m { dial: ;", "UIInterfaceFileParse: Unexpected end of file in macro.\n", 1},
      {"dial: ; } toggle: ;", "UIInterfaceFileParse: Unexpected right bracket.\n", 1},
      {"dial: ; slider x=1;", "UIInterfaceFileParse: Expected colon.\n", 1},
      {"dial: ; = toggle: ;", "UIInterfaceFileParse: Invalid token at top level.\n", 1},
      {"dial: ; toggle: x = 1 = ;", "UIInterfaceFileParseKeyValuePairs: Expected string for key.\n", 1},
      {"dial: ; toggle: x", "UIInterfaceFileParseKeyValuePairs: Expected string for key.\n", 1},
      {"dial: ; toggle: x = ;", "UIInterfaceFileParseKeyValuePairs: Expected string for value.\n", 1},
      {"dial: ; toggle: x = 1 + ;", "UIInterfaceFileParseKeyValuePairs: Expected string for value.\n", 1},
      {"dial: x = (1 + 2 y; toggle: ;", "UIInterfaceFileEvaluate: Missing right bracket.\n", 2},
      {"macro m { $q: ; } dial: ; m: a = 1;",
       "UIInterfaceFileParse: Macro variable not found.\nUIInterfaceFileParse: Invalid token at top level.\n", 1},
      {"macro m { dial: ; m: ; } m: ; toggle: ;", "UIInterfaceFileParse: Recursive macro evaluation.\n", 1},
      {"dial: param = 'No Such Thing'; toggle: ;", "Error: param 'No Such Thing' not found.\n", 2},
      {"dial: match_p = Nope;", "Error: param 'Nope' not found.\n", 1},
  };
  for (const Case &c : cases) {
    UIElementArrayFree(&editor->templateElements);
    EXPECT_EQ(Parse(c.text), c.message) << c.text;
    EXPECT_EQ(editor->templateElements.count, c.elements) << c.text;
  }
}

TEST_F(InterfaceFileTest, ErrorsThatLetTheParseGoOnLeaveTheirElementsAsGiven) {
  EXPECT_EQ(Parse("dial: x = (1 + 2 y; dial: param = Nope match_p = 'Filter Cutoff';"),
            "UIInterfaceFileEvaluate: Missing right bracket.\nError: param 'Nope' not found.\n");
  ASSERT_EQ(editor->templateElements.count, 2u);
  // The sum 1 + 2 is worked out before the bracket is found missing, so x is still set.
  EXPECT_EQ(At(0).x, 3);
  // An unknown parameter name gives -1, and the keys after it are still read.
  EXPECT_EQ(At(1).param, -1);
  EXPECT_EQ(At(1).matchP, 1);
  UIElementArrayFree(&editor->templateElements);
  EXPECT_EQ(Parse("macro m { x macro n: ; toggle: ;"), "UIInterfaceFileParse: Nested macros.\n");
  ASSERT_EQ(editor->templateElements.count, 1u);
  // The message for a nested macro does not end the parse: the toggle after it is still built,
  // though the body of m is never closed.
  EXPECT_EQ(At(0).handler, ToggleHandler);
}

TEST_F(InterfaceFileTest, WithScopesNestAndStatementKeysOverrideThem) {
  EXPECT_EQ(Parse("with x = 10 { dial: ; dial: x = 20; }"
                  "with y = 1 h = 4 { with y = 2 x = 3 { dial: ; } dial: ; } dial: ;"),
            "");
  ASSERT_EQ(editor->templateElements.count, 5u);
  // Columns are x, y and h. The third dial takes x and y from the inner scope and h from the
  // outer; for the fourth the inner scope has closed, so y is 1 again and x is back to 0.
  const int32_t want[5][3] = {{10, 0, 0}, {20, 0, 0}, {3, 2, 4}, {0, 1, 4}, {0, 0, 0}};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(At(i).x, want[i][0]) << i;
    EXPECT_EQ(At(i).y, want[i][1]) << i;
    EXPECT_EQ(At(i).h, want[i][2]) << i;
  }
}

TEST_F(InterfaceFileTest, ExpressionsFollowPrecedenceAndAtoi) {
  struct Case {
    const char *expression;
    const char *value;
  };
  // A single value is kept as text, so 007 keeps its zeros; an operator turns both sides into
  // 32-bit integers, with 12abc read as 12 and abc as 0. Subtraction groups from the left, (100 -
  // 20) - 30 = 50 and not 110, and a sum past the top wraps round.
  const Case cases[] = {
      {"100 - 20 - 30", "50"},    {"2 + 3 * 4", "14"},          {"(2 + 3) * 4", "20"},
      {"2 * 3 * 4 - 1", "23"},    {"'Filter Cutoff'", "Filter Cutoff"}, {"007", "007"},
      {"12abc + 1", "13"},        {"abc * 3", "0"},             {"' 5' + '-2'", "3"},
      {"((7))", "7"},             {"2147483647 + 1", "-2147483648"},
  };
  for (const Case &c : cases) {
    UIElementArrayFree(&editor->templateElements);
    // check_hint stores its value as text, which shows the result before any conversion by the
    // key.
    const UIElement &element = Single(std::string("dial: check_hint = ") + c.expression + ";");
    ASSERT_NE(element.data, nullptr) << c.expression;
    EXPECT_STREQ(static_cast<const char *>(element.data), c.value) << c.expression;
  }
}

TEST_F(InterfaceFileTest, DeepParenthesesAreRefusedNotRecursedWithoutEnd) {
  std::string text = "dial: x = " + std::string(100000, '(') + "1;";
  std::string printed = Parse(text);
  const std::string last = "UIInterfaceFileParseKeyValuePairs: Expected string for value.\n";
  // Without this a shorter text would make the subtraction below wrap. Other messages may come
  // first, so only the tail is compared.
  ASSERT_GE(printed.size(), last.size());
  EXPECT_EQ(printed.substr(printed.size() - last.size()), last);
  EXPECT_EQ(editor->templateElements.count, 0u);
}

TEST_F(InterfaceFileTest, MacrosSubstituteVariablesWordsAndEllipses) {
  // The ellipsis hands on the pairs of the knob statement: x = 5 and the flag no_hit reach the
  // dial that way, while y takes its value from $x. Inside quotes 'Filter $r' becomes 'Filter
  // Cutoff', which is parameter 1.
  EXPECT_EQ(Parse("macro knob { dial: y = $x param = 'Filter $r' check_hint = 'a$qb$$r$' ...; }"
                  "knob: x = 5 Y = 1 r = Cutoff no_hit;"),
            "");
  ASSERT_EQ(editor->templateElements.count, 1u);
  const UIElement &dial = At(0);
  EXPECT_EQ(dial.x, 5);
  // Key names are case-sensitive: had Y been taken for y, the forwarded 1 would have replaced the
  // 5.
  EXPECT_EQ(dial.y, 5);
  EXPECT_EQ(dial.param, 1);
  EXPECT_EQ(dial.flags, ELEMENT_NO_HIT);
  EXPECT_STREQ(static_cast<const char *>(dial.data), "a$qb$$r$");  // "$$" is a pair with no value
}

TEST_F(InterfaceFileTest, MacroBodiesHoldScopesAndTheFirstDefinitionWins) {
  EXPECT_EQ(Parse("macro m { with x = 7 { dial: ...; } } macro m { toggle: ; }"
                  "with w = 9 { m: h = 2; } toggle: ; m: ;"),
            "");
  ASSERT_EQ(editor->templateElements.count, 3u);
  EXPECT_EQ(At(0).handler, DialHandler);
  EXPECT_EQ(At(0).x, 7);
  EXPECT_EQ(At(0).w, 9);  // forwarded from the scope around the macro statement
  EXPECT_EQ(At(0).h, 2);
  EXPECT_EQ(At(1).handler, ToggleHandler);
  EXPECT_EQ(At(1).x, 0);
  EXPECT_EQ(At(2).handler, DialHandler);
  // The second call is outside the with scope, so the w of 9 did not stick to the macro.
  EXPECT_EQ(At(2).w, 0);
}

TEST_F(InterfaceFileTest, PreviewConfigurationSetsASlotAndNoElement) {
  // Values set beforehand show what a statement leaves alone and what it resets: harmonicMode is
  // kept, while x of slot 6 goes to 0 because the second statement for it names no x.
  editor->previewSlots[4].harmonicMode = PREVIEW_MODE_HARMONIC_LEVELS;
  editor->previewSlots[6].x = 77;
  EXPECT_EQ(Parse("preview_configuration: id = 4 x = 10 y = 20 w = 30 h = 40 color = PAL_ACCENT_COLOR other = 1;"
                  "preview_configuration: id = 5 x = 3 color = PAL_NOT_A_COLOUR;"
                  "preview_configuration: id = 32 x = 1;"
                  "preview_configuration: id = 6 x = 5; preview_configuration: id = 6;"),
            "");
  EXPECT_EQ(editor->templateElements.count, 0u);
  const PreviewSlot &four = editor->previewSlots[4];
  EXPECT_EQ(four.x, 10);
  EXPECT_EQ(four.y, 20);
  EXPECT_EQ(four.w, 30);
  EXPECT_EQ(four.h, 40);
  // The slot holds a pointer into Palette, not a copy of the colour, so it follows a later change
  // of that entry.
  EXPECT_EQ(four.colour, &Palette[PAL_ACCENT_COLOR]);
  EXPECT_EQ(four.harmonicMode, PREVIEW_MODE_HARMONIC_LEVELS);
  EXPECT_EQ(editor->previewSlots[5].x, 3);
  EXPECT_EQ(editor->previewSlots[5].colour, nullptr);
  EXPECT_EQ(editor->previewSlots[6].x, 0);  // a missing coordinate gives 0
}

TEST_F(InterfaceFileTest, BuiltInNamesGetTheirHandlers) {
  struct Case {
    const char *name;
    UIElementHandler handler;
    uint16_t flags;
  };
  const Case cases[] = {
      {"dial", DialHandler, 0},
      {"slider", SliderHandler, 0},
      {"toggle", ToggleHandler, 0},
      {"radio", ToggleHandler, ELEMENT_RADIO},
      {"polyphony", PolyphonyButtonHandler, 0},
      {"xy_pad", XyPadHandler, 0},
      {"pick_modulation_destination", PickModulationDestinationHandler, 0},
      {"info_text", InfoTextHandler, 0},
      {"button_patch_menu", PatchMenuButtonHandler, 0},
      {"button_next_patch", NextPatchButtonHandler, 0},
      {"button_previous_patch", PreviousPatchButtonHandler, 0},
      {"button_bypass_fx", BypassFxButtonHandler, 0},
      {"button_bypass_seq", BypassSequencerButtonHandler, 0},
      {"button_pitch_bend", PitchBendButtonHandler, 0},
      {"button_settings", SettingsButtonHandler, 0},
      {"button_copy", CopyButtonHandler, 0},
      {"button_help", HelpButtonHandler, 0},
  };
  for (const Case &c : cases) {
    UIElementArrayFree(&editor->templateElements);
    const UIElement &element = Single(std::string(c.name) + ": ;");
    EXPECT_EQ(element.handler, c.handler) << c.name;
    EXPECT_EQ(element.flags, c.flags) << c.name;
    EXPECT_EQ(element.param, -1);
    EXPECT_EQ(element.page, -1);
    EXPECT_EQ(element.data, nullptr);
  }
}

TEST_F(InterfaceFileTest, DialFlagsPickItsVariant) {
  struct Case {
    const char *flags;
    UIElementHandler handler;
  };
  // bipolar may come before or after the size. Of two size flags the first one wins: "tiny small"
  // is tiny, and "small tiny bipolar" is small and bipolar.
  const Case cases[] = {
      {"", DialHandler},
      {"small", DialSmallHandler},
      {"tiny", DialTinyHandler},
      {"bipolar", DialBipolarHandler},
      {"bipolar small", DialSmallBipolarHandler},
      {"small bipolar", DialSmallBipolarHandler},
      {"tiny bipolar", DialTinyBipolarHandler},
      {"bipolar tiny", DialTinyBipolarHandler},
      {"tiny small", DialTinyHandler},
      {"small tiny bipolar", DialSmallBipolarHandler},
      {"small = 1", DialHandler},  // a valued key is no flag
  };
  for (const Case &c : cases) {
    UIElementArrayFree(&editor->templateElements);
    EXPECT_EQ(Single(std::string("dial: ") + c.flags + ";").handler, c.handler) << c.flags;
  }
  UIElementArrayFree(&editor->templateElements);
  EXPECT_EQ(Single("slider: small bipolar;").handler, SliderHandler);
}

TEST_F(InterfaceFileTest, ValuedKeysAndFlagsFillTheElement) {
  const UIElement &element =
      Single("toggle: x = 1 y = 2 w = 3 h = 4 page = 5 tab = 7 which = 9 cluster = 12 param = 'Filter Resonance'"
             " match_p = 'Filter Cutoff' match_i = 3 check_hint = 'Hint text' no_hit invert_dial has_used_indicator"
             " allow_in_mod_assign unknown_flag unknown_key = 4 x = 11;");
  EXPECT_EQ(element.x, 11);  // later keys override earlier ones
  EXPECT_EQ(element.y, 2);
  EXPECT_EQ(element.w, 3);
  EXPECT_EQ(element.h, 4);
  EXPECT_EQ(element.page, 5);
  EXPECT_EQ(element.tabMask, 1u << 7);
  EXPECT_EQ(element.which, 9.0f);
  EXPECT_EQ(element.cluster, 12);
  EXPECT_EQ(element.param, 2);
  EXPECT_EQ(element.matchP, 1);
  EXPECT_EQ(element.matchI, 3.0f);
  ASSERT_NE(element.data, nullptr);
  EXPECT_STREQ(static_cast<const char *>(element.data), "Hint text");
  // An exact comparison, so unknown_flag and the valued unknown_key must not set a bit either.
  EXPECT_EQ(element.flags,
            ELEMENT_NO_HIT | ELEMENT_INVERT_DIAL | ELEMENT_HAS_USED_INDICATOR | ELEMENT_ALLOW_IN_MOD_ASSIGN);
  // The hint text is entered in mainOwned, which is what frees it; the element only points at it.
  ASSERT_EQ(editor->mainOwned.count, 1u);
  EXPECT_EQ(editor->mainOwned.items[0], element.data);
}

TEST_F(InterfaceFileTest, TabValueAndCutTexts) {
  // Only 0 to 31 have a bit in the mask; 32 and -1 give an empty mask and not a wrapped shift. A
  // minus is a token of its own, so -1 is written as 0 - 1. value is read as the hexadecimal bits
  // of a float: 3f800000 is 1.0.
  EXPECT_EQ(Parse("dial: tab = 32; dial: tab = 0; dial: tab = 31; dial: tab = 0 - 1; dial: value = 3f800000;"
                  "dial: check_hint = '" + std::string(300, 'h') + "';"),
            "");
  ASSERT_EQ(editor->templateElements.count, 6u);
  EXPECT_EQ(At(0).tabMask, 0u);
  EXPECT_EQ(At(1).tabMask, 1u);
  EXPECT_EQ(At(2).tabMask, 0x80000000u);
  EXPECT_EQ(At(3).tabMask, 0u);
  EXPECT_EQ(At(4).which, 1.0f);
  EXPECT_EQ(strlen(static_cast<const char *>(At(5).data)), 199u);
}

TEST_F(InterfaceFileTest, UnknownNamesAreDroppedSilently) {
  // Names must match in full: "dials" is not taken for "dial".
  EXPECT_EQ(Parse("no_such_element: x = 1; dials: ; dial: ;"), "");
  ASSERT_EQ(editor->templateElements.count, 1u);
  EXPECT_EQ(At(0).handler, DialHandler);
}

TEST_F(InterfaceFileTest, SynthElementsComeFromTheHook) {
  // These names are answered by the synth's hook, yet common keys work as for the built-in
  // elements: trancegate gets its x of 4.
  EXPECT_EQ(Parse("trancegate: x = 4; tab_switcher: ; unit_background: check_hint = h; "
                  "button_patch_author: ; button_grid_settings: ;"),
            "");
  ASSERT_EQ(editor->templateElements.count, 5u);
  EXPECT_EQ(At(0).handler, TrancegateHandler);
  EXPECT_EQ(At(0).x, 4);
  EXPECT_EQ(At(1).handler, TabSwitcherHandler);
  EXPECT_EQ(At(2).handler, UnitBackgroundHandler);
  EXPECT_EQ(At(3).handler, PatchAuthorButtonHandler);
  EXPECT_EQ(At(4).handler, GridSettingsButtonHandler);
}

TEST_F(InterfaceFileTest, CurveEditorReadsItsOptions) {
  // loop_start_index_support counts only as a bare flag: with = 1 it is not set. A colour name
  // that is not known gives null, and of two line_color keys the last wins.
  EXPECT_EQ(Parse("curve_editor: which = 3 line_color = PAL_ACCENT_COLOR shade_color = PAL_NOPE"
                  " enable = 'Filter Cutoff' loop_start_index_support check_hint = ignored;"
                  "curve_editor: enable = 'No Such Parameter' shade_color = PAL_ACCENT_COLOR"
                  " loop_start_index_support = 1;"
                  "curve_editor: line_color = PAL_ACCENT_COLOR line_color = PAL_MOD_ENV_1_COL_1;"),
            "");
  ASSERT_EQ(editor->templateElements.count, 3u);
  // One entry for each curve editor: the options block takes the place of the hint text in data,
  // and the ignored check_hint adds nothing.
  ASSERT_EQ(editor->mainOwned.count, 3u);
  const CurveEditorOptions *first = static_cast<const CurveEditorOptions *>(At(0).data);
  EXPECT_EQ(At(0).handler, CurveEditorHandler);
  EXPECT_EQ(At(0).which, 3.0f);
  EXPECT_EQ(editor->mainOwned.items[0], first);
  EXPECT_EQ(first->lineColour, &Palette[PAL_ACCENT_COLOR]);
  EXPECT_EQ(first->shadeColour, nullptr);
  EXPECT_EQ(first->enableParameter, 1);
  EXPECT_EQ(first->loopStartSupport, 1);
  EXPECT_EQ(first->selectionActive, 0);
  const CurveEditorOptions *second = static_cast<const CurveEditorOptions *>(At(1).data);
  // Unlike param, an unknown enable name gives 0 here instead of -1, and prints nothing.
  EXPECT_EQ(second->enableParameter, 0);
  EXPECT_EQ(second->lineColour, nullptr);
  EXPECT_EQ(second->shadeColour, &Palette[PAL_ACCENT_COLOR]);
  EXPECT_EQ(second->loopStartSupport, 0);
  const CurveEditorOptions *third = static_cast<const CurveEditorOptions *>(At(2).data);
  EXPECT_EQ(third->lineColour, &Palette[PAL_MOD_ENV_1_COL_1]);
}

TEST_F(InterfaceFileTest, CreateElementAnswersByName) {
  UIElement element = {};
  const UIToken pairs[2] = {{"x", 1, UI_TOKEN_STRING}, {"5", 1, UI_TOKEN_STRING}};
  // Only the first 10 characters of the name count, and they spell "trancegate"; the name is
  // matched by its length, not by a terminator.
  CustomElementRequest request = {&element, "trancegates", 10, pairs, 2, &editor->mainOwned};
  EXPECT_EQ(SynthEditorHook(instance, editor, instance, HOOK_CREATE_ELEMENT, 0, &request), 1);
  EXPECT_EQ(element.handler, TrancegateHandler);
  request.nameLength = 11;
  // Cleared so that the handler from the first call cannot pass for a result of the second, which
  // must return 0, set no handler and own nothing.
  element = {};
  EXPECT_EQ(SynthEditorHook(instance, editor, instance, HOOK_CREATE_ELEMENT, 0, &request), 0);
  EXPECT_EQ(element.handler, nullptr);
  EXPECT_EQ(editor->mainOwned.count, 0u);
}

}  // namespace
