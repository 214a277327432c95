// Error messages, questions and the text prompt: modal or sheet, the exact
// texts and buttons, and what reaches the callbacks.
#include "tests/platform/dialog_fixture.h"
#include "ui/editor_state.h"

#include <string>
#include <vector>

namespace {

// Checks error messages, questions and the text prompt through the headless toolkit. There are two
// paths: a modal dialog has its scripted answer by the time the call returns, while a sheet on the
// editor's window returns at once and is answered when the test pumps the main loop. Question
// callbacks record into a QuestionAnswer passed as the user pointer, prompt callbacks into the
// global Prompted. The fixture's hook counts completed dialogs, and its teardown rejects
// unscripted, unused or unanswered ones.
const std::vector<std::string> OK = {"OK"};
// The order matters: a script answers an alert by button index, so 0 is Yes and 1 is No.
const std::vector<std::string> YesNo = {"Yes", "No"};
const std::vector<std::string> OKCancel = {"OK", "Cancel"};

struct QuestionAnswer {
  int calls = 0;
  MyPlugin *instance = nullptr;
  bool yes = false;
  void *user = nullptr;
  bool onMainThread = false;
};

void QuestionAnswered(MyPlugin *instance, bool yes, void *user) {
  // The user pointer is the test's own record, which must stay alive until the pump has delivered
  // the answer.
  QuestionAnswer *answer = static_cast<QuestionAnswer *>(user);
  answer->calls++;
  answer->instance = instance;
  answer->yes = yes;
  answer->user = user;
  // Asked inside the callback, because afterwards it would only describe the thread of the test.
  answer->onMainThread = ToolkitIsMainThread();
}

struct PromptAnswer {
  int calls;
  MenuContext context;
  std::string text;
  int afterDialogCountSeen;  // the hook runs after the callback, not before
};
// The prompt passes a number in place of a pointer to a record, so the result is kept here. Tests
// that use it clear it themselves.
PromptAnswer Prompted;

void PromptCommitted(MenuContext *context, const char *text) {
  Prompted.calls++;
  Prompted.context = *context;
  Prompted.text = text;
  // Still 0 here if the callback comes before the hook.
  Prompted.afterDialogCountSeen = DialogTest::afterDialogCount;
}

}  // namespace

TEST_F(DialogTest, ErrorWithoutInstanceIsModalAndAnsweredBeforeItReturns) {
  ToolkitHeadlessExpectAlert(0);
  DialogShowError(nullptr, "The resource pack is missing or damaged.");
  ASSERT_EQ(ToolkitHeadlessDialogCount(), 1u);
  ToolkitHeadlessDialog dialog = Dialog(0);
  EXPECT_EQ(dialog.kind, TOOLKIT_DIALOG_ALERT);
  // With no instance there is no window to attach to, which is what marks the dialog as modal.
  EXPECT_EQ(dialog.window, nullptr);
  EXPECT_TRUE(dialog.expected);
  EXPECT_EQ(dialog.message, "The resource pack is missing or damaged.");
  EXPECT_EQ(dialog.buttons, OK);
  EXPECT_EQ(ToolkitHeadlessPendingCount(), 0u);  // nothing left for the main loop
}

TEST_F(DialogTest, ErrorWithOpenEditorIsASheetThatReturnsAtOnce) {
  ToolkitHeadlessExpectAlert(0);
  DialogShowError(instance, "The selected file could not be written. The patch was not saved.");
  ASSERT_EQ(ToolkitHeadlessDialogCount(), 1u);
  // Checked first, since two null windows would also be equal and a modal dialog would pass the
  // next line.
  EXPECT_NE(SheetWindow(), nullptr);
  EXPECT_EQ(Dialog(0).window, SheetWindow());
  EXPECT_EQ(Dialog(0).message, "The selected file could not be written. The patch was not saved.");
  EXPECT_EQ(Dialog(0).buttons, OK);
  EXPECT_EQ(ToolkitHeadlessPendingCount(), 1u);  // the sheet is still up
  EXPECT_EQ(ToolkitMainThreadPump(), 1u);
  EXPECT_EQ(ToolkitHeadlessPendingCount(), 0u);
  EXPECT_EQ(afterDialogCount, 0);  // the error's completion is empty
}

TEST_F(DialogTest, ErrorFallsBackToModalWhenTheEditorIsNotOpen) {
  struct Case {
    const char *name;
    bool visible;
    bool hasView;
  };
  // A missing view or a closed editor is each enough to make the error modal, and so are both
  // together.
  const Case cases[] = {{"hidden", false, true}, {"no view", true, false}, {"neither", false, false}};
  PlatformEditorWindow *view = instance->platformWindow;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starts the row with no recorded dialogs, so Dialog(0) is this row's.
    ToolkitHeadlessReset();
    // Set again after the reset, in the same order as in the fixture's SetUp.
    ToolkitHeadlessSetMainThread();
    instance->editor->editorOpen = c.visible;
    instance->platformWindow = c.hasView ? view : nullptr;
    ToolkitHeadlessExpectAlert(0);
    DialogShowError(instance, "x");
    ASSERT_EQ(ToolkitHeadlessDialogCount(), 1u);
    EXPECT_EQ(Dialog(0).window, nullptr);
    EXPECT_EQ(ToolkitHeadlessPendingCount(), 0u);
    EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
  }
  // Puts the real view back before the teardown destroys the editor.
  instance->platformWindow = view;
}

TEST_F(DialogTest, QuestionIsModalAndYesIsTheFirstButton) {
  struct Case {
    MyPlugin *instance;  // not used by the question
    int button;
    bool yes;
  };
  // A null and a live instance must behave alike: even with an open editor this question is modal
  // and returns its answer directly.
  const Case cases[] = {{nullptr, 0, true}, {nullptr, 1, false}, {instance, 0, true}, {instance, 1, false}};
  uint64_t index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(index);
    ToolkitHeadlessExpectAlert(c.button);
    EXPECT_EQ(DialogShowQuestion(c.instance, L"Delete the sample?\r\nAll patches that use it will break."), c.yes);
    ToolkitHeadlessDialog dialog = Dialog(index++);
    EXPECT_EQ(dialog.window, nullptr);
    EXPECT_EQ(dialog.message, "Delete the sample?\r\nAll patches that use it will break.");
    EXPECT_EQ(dialog.buttons, YesNo);
  }
  EXPECT_EQ(ToolkitHeadlessPendingCount(), 0u);
}

TEST_F(DialogTest, QuestionShowsWidenedPathBytesAsTheBytesTheyWere) {
  // A folder name in UTF-8, widened byte by byte as paths enter the program.
  std::wstring message = L"Import to: " + Widen("/Caf\xC3\xA9") + L"\r\nContinue?";
  // Button 1 is No, so the call below returns false.
  ToolkitHeadlessExpectAlert(1);
  EXPECT_FALSE(DialogShowQuestion(nullptr, message.c_str()));
  // Each byte was widened to a character of its own, so C3 and A9 must be narrowed separately.
  // Encoding them as two characters would give four bytes for the one letter.
  EXPECT_EQ(Dialog(0).message, "Import to: /Caf\xC3\xA9\r\nContinue?");
}

TEST_F(DialogTest, QuestionWithCallbackIsASheetAnsweredOnTheMainLoop) {
  struct Case {
    int button;
    bool yes;
  };
  const Case cases[] = {{0, true}, {1, false}};
  uint64_t index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.button);
    // Lives for the whole row, so its address stays valid until the pump below has run the
    // callback.
    QuestionAnswer answer;
    // The counter runs on across dialogs, so it is cleared to let each row expect exactly 1.
    afterDialogCount = 0;
    ToolkitHeadlessExpectAlert(c.button);
    DialogShowQuestionWithCallback(instance, L"Replace it?", QuestionAnswered, &answer);
    ToolkitHeadlessDialog dialog = Dialog(index++);
    EXPECT_EQ(dialog.window, SheetWindow());
    EXPECT_EQ(dialog.message, "Replace it?");
    EXPECT_EQ(dialog.buttons, YesNo);
    EXPECT_EQ(answer.calls, 0);  // returned before the answer
    EXPECT_EQ(ToolkitMainThreadPump(), 1u);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.instance, instance);
    EXPECT_EQ(answer.yes, c.yes);
    EXPECT_EQ(answer.user, &answer);
    EXPECT_TRUE(answer.onMainThread);
    // The hook runs for No as well as for Yes, unlike a cancelled prompt, which leaves the count
    // at 0.
    EXPECT_EQ(afterDialogCount, 1);
    EXPECT_EQ(afterDialogInstance, instance);
  }
}

TEST_F(DialogTest, TextPromptShowsTheMessageFieldAndButtons) {
  // Dismisses the prompt, since this test looks only at what was shown.
  ToolkitHeadlessExpectPrompt(false, "");
  DialogShowTextPrompt(instance, "Enter the new tempo in BPM:", "120.00", PromptCommitted, 0, nullptr);
  ASSERT_EQ(ToolkitHeadlessDialogCount(), 1u);
  ToolkitHeadlessDialog dialog = Dialog(0);
  EXPECT_EQ(dialog.kind, TOOLKIT_DIALOG_PROMPT);
  EXPECT_EQ(dialog.window, SheetWindow());
  EXPECT_EQ(dialog.message, "Enter the new tempo in BPM:");
  EXPECT_EQ(dialog.initialText, "120.00");
  EXPECT_EQ(dialog.buttons, OKCancel);
  EXPECT_EQ(dialog.fieldWidth, 220);
  // Takes the sheet down; left pending, it would fail the teardown.
  ToolkitMainThreadPump();
}

TEST_F(DialogTest, TextPromptCallsBackOnlyWhenConfirmed) {
  struct Case {
    const char *name;
    bool accept;
    const char *typed;
    int calls;
  };
  const Case cases[] = {
      {"cancel", false, "typed but dismissed", 0},
      {"empty field", true, "", 1},
      {"text", true, "Warm \xC3\xA9 Pad", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Prompted = PromptAnswer{};
    afterDialogCount = 0;
    // Has 5 in the upper 32 bits and 17 in the lower, so a cut to 32 bits on the way would show.
    const uint64_t value = 0x0000000500000011ull;  // a unit and a slot packed into one value
    ToolkitHeadlessExpectPrompt(c.accept, c.typed);
    DialogShowTextPrompt(instance, "Enter the name for the unit preset:", "", PromptCommitted, value, nullptr);
    EXPECT_EQ(Prompted.calls, 0);
    EXPECT_EQ(ToolkitMainThreadPump(), 1u);
    EXPECT_EQ(Prompted.calls, c.calls);
    // The hook follows the callback: one run after a confirmation, none after a cancel.
    EXPECT_EQ(afterDialogCount, c.calls);
    if (!c.calls) continue;
    EXPECT_EQ(Prompted.text, c.typed);
    // The callback saw 0 and the count is 1 by now, so the hook ran second.
    EXPECT_EQ(Prompted.afterDialogCountSeen, 0);
    EXPECT_EQ(Prompted.context.instance, instance);
    EXPECT_EQ(Prompted.context.anchor, nullptr);
    EXPECT_EQ(Prompted.context.chosen, 0);
    EXPECT_EQ(Prompted.context.editor, instance->editor);
    EXPECT_EQ(Prompted.context.instanceAgain, instance);
    // The value travels in the user pointer of the context and is turned back into a number here.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Prompted.context.user), value);
  }
}

TEST_F(DialogTest, SheetsShowNothingAndNeverCallBackWhileTheEditorIsClosed) {
  EditorClose();
  QuestionAnswer answer;
  Prompted = PromptAnswer{};
  // Nothing is scripted for these three calls, so a dialog shown by mistake would also count as
  // unexpected.
  DialogShowQuestionWithCallback(instance, L"Replace it?", QuestionAnswered, &answer);
  DialogShowTextPrompt(instance, "Enter the author of the patch:", "me", PromptCommitted, 1, nullptr);
  // No instance means no editor to carry the sheet, with the same result as a closed one.
  DialogShowTextPrompt(nullptr, "Enter the author of the patch:", "me", PromptCommitted, 1, nullptr);
  EXPECT_EQ(ToolkitHeadlessDialogCount(), 0u);
  EXPECT_EQ(ToolkitHeadlessPendingCount(), 0u);
  EXPECT_EQ(ToolkitMainThreadPump(), 0u);
  EXPECT_EQ(answer.calls, 0);
  EXPECT_EQ(Prompted.calls, 0);
  EXPECT_EQ(afterDialogCount, 0);
}

TEST_F(DialogTest, AnUnscriptedDialogIsReportedAndAnsweredNo) {
  QuestionAnswer answer;
  Prompted = PromptAnswer{};
  // Without a script entry a modal question returns false, as if No had been pressed.
  EXPECT_FALSE(DialogShowQuestion(nullptr, L"Continue?"));
  DialogShowQuestionWithCallback(instance, L"Replace it?", QuestionAnswered, &answer);
  DialogShowTextPrompt(instance, "Enter the name:", "", PromptCommitted, 0, nullptr);
  // A script entry of the wrong kind does not answer a dialog either.
  ToolkitHeadlessExpectPrompt(true, "text");
  DialogShowError(nullptr, "Boom.");
  ToolkitMainThreadPump();
  // The modal question, the question sheet, the prompt and the error make four.
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 4u);
  EXPECT_EQ(ToolkitHeadlessUnusedExpectationCount(), 0u);
  ASSERT_EQ(ToolkitHeadlessDialogCount(), 4u);
  for (uint64_t i = 0; i < 4; i++) EXPECT_FALSE(Dialog(i).expected);
  // An unscripted question still calls back, with No; the prompt counts as cancelled and does not.
  EXPECT_EQ(answer.calls, 1);
  EXPECT_FALSE(answer.yes);
  EXPECT_EQ(Prompted.calls, 0);
  // Has to come after the checks, as it wipes the records, and before the teardown, which would
  // reject the four unexpected dialogs.
  ForgetUnexpected();
}
