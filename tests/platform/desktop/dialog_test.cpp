// Desktop alerts, prompts and file panels under a private Xvfb display,
// answered from the keyboard: sheets answer later on the main thread.
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/platform/desktop/display_fixture.h"

namespace {

// Each test opens a sheet, prompt or panel on the fixture's window, scripts key presses into it
// and checks what comes back. The callbacks receive a pointer to the test's own Answer and copy
// their arguments into it, counting calls as they go. Type arms the keys and then pumps the main
// loop until that count leaves zero, so every sheet needs a freshly zeroed Answer that outlives
// it. Modal alerts block instead, so their keys must be armed before the call.
struct Answer {
  int calls;
  bool onMainThread;
  int button;
  bool accepted, local;
  std::string text;
};

void AlertDone(int button, void *user) {
  Answer *answer = static_cast<Answer *>(user);
  answer->calls++;
  // The thread has to be asked about here, inside the callback; afterwards the test could only
  // learn about its own.
  answer->onMainThread = ToolkitIsMainThread();
  answer->button = button;
}

void PromptDone(bool accepted, const char *text, void *user) {
  Answer *answer = static_cast<Answer *>(user);
  answer->calls++;
  answer->accepted = accepted;
  // Building a std::string from a null pointer is undefined, and the marker keeps a missing text
  // apart from an empty one.
  answer->text = text ? text : "(null)";
}

void PanelDone(bool accepted, bool local, const char *path, void *user) {
  Answer *answer = static_cast<Answer *>(user);
  answer->calls++;
  answer->accepted = accepted;
  answer->local = local;
  answer->text = path ? path : "(null)";
}

class DesktopDialogTest : public DesktopDisplayTest {
 protected:
  // Types the keys into the newest dialog once it is shown, and waits for the answer.
  bool Type(std::vector<KeySym> keys, Answer *answer) {
    // This only arms a timer and returns; the keys are sent while the pump below runs the main
    // loop.
    TypeLater(keys, 300);
    return PumpUntil([&] { return answer->calls > 0; });
  }
};

TEST_F(DesktopDialogTest, AlertSheetAnswersLaterWithTheButtonChosen) {
  ViewShow(200, 150);
  // Buttons are reported by index into this list: Return gives 0 ("Yes") and Escape gives 2, the
  // last one ("Later").
  ToolkitAlertRequest request = {"Replace it?", {"Yes", "No", "Later"}, 3};
  struct Case {
    KeySym key;
    int button;
  };
  for (Case c : {Case{XK_Return, 0}, Case{XK_Escape, 2}}) {  // the default, and dismissing
    Answer answer{};
    ASSERT_TRUE(ToolkitAlertBeginSheet(window, &request, AlertDone, &answer));
    EXPECT_EQ(answer.calls, 0);  // a sheet returns at once
    ASSERT_TRUE(Type({c.key}, &answer));
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.button, c.button);
    EXPECT_TRUE(answer.onMainThread);
  }
  // No labels and a count of zero: the sheet must be refused and the modal form must answer -1,
  // which no button index can be. The user pointer is null, so AlertDone would crash if a refused
  // sheet still called it.
  ToolkitAlertRequest malformed = {"none", {nullptr}, 0};
  EXPECT_FALSE(ToolkitAlertBeginSheet(window, &malformed, AlertDone, nullptr));
  EXPECT_FALSE(ToolkitAlertBeginSheet(nullptr, &request, AlertDone, nullptr));
  EXPECT_EQ(ToolkitAlertRunModal(&malformed), -1);
}

TEST_F(DesktopDialogTest, ModalAlertReturnsTheButton) {
  ViewShow(200, 150);
  ToolkitAlertRequest request = {"Saved.", {"OK", "Cancel"}, 2};
  // The key is armed first because the next call returns only once the alert is answered; the
  // timer fires inside the alert's own loop.
  TypeLater({XK_Escape}, 300);
  EXPECT_EQ(ToolkitAlertRunModal(&request), 1);
  TypeLater({XK_Return}, 300);
  EXPECT_EQ(ToolkitAlertRunModal(&request), 0);
}

TEST_F(DesktopDialogTest, PromptGivesTheFieldsTextAcceptedOrNot) {
  ViewShow(200, 150);
  // The field starts with "ab", and cancelling still hands that text over rather than null.
  ToolkitPromptRequest request = {"Name:", "ab", "OK", "Cancel", 220};
  struct Case {
    std::vector<KeySym> keys;
    bool accepted;
    const char *text;
  };
  const Case cases[] = {
      {{XK_Return}, true, "ab"},
      {{XK_q, XK_Return}, true, "q"},  // the field's text is selected when it gets the focus
      {{XK_Escape}, false, "ab"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Answer answer{};
    ASSERT_TRUE(ToolkitPromptBeginSheet(window, &request, PromptDone, &answer));
    ASSERT_TRUE(Type(c.keys, &answer));
    EXPECT_EQ(answer.accepted, c.accepted);
    EXPECT_EQ(answer.text, c.text);
  }
}

TEST_F(DesktopDialogTest, PanelsGiveTheChosenLocalPathOrNothing) {
  ViewShow(200, 150);
  // mkdtemp writes the real name over the X's, so this must be a writable array; afterwards folder
  // holds the path that both panels use.
  char folder[] = "/tmp/solvane-panel-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const char *extensions[] = {"synthpatch"};
  ToolkitPanelRequest save = {TOOLKIT_DIALOG_SAVE_PANEL, extensions, 1, folder, "Bright Lead.synthpatch"};
  Answer saved{};
  ASSERT_TRUE(ToolkitPanelBeginSheet(window, &save, PanelDone, &saved));
  ASSERT_TRUE(Type({XK_Return}, &saved));
  EXPECT_TRUE(saved.accepted);
  EXPECT_TRUE(saved.local);
  EXPECT_EQ(saved.text, std::string(folder) + "/Bright Lead.synthpatch");

  ToolkitPanelRequest open = {TOOLKIT_DIALOG_OPEN_PANEL, extensions, 1, folder, nullptr};
  Answer cancelled{};
  ASSERT_TRUE(ToolkitPanelBeginSheet(window, &open, PanelDone, &cancelled));
  ASSERT_TRUE(Type({XK_Escape}, &cancelled));
  EXPECT_FALSE(cancelled.accepted);
  EXPECT_FALSE(cancelled.local);
  // PanelDone stores this marker for a null path, so cancelling is shown to give no path at all,
  // not an empty one.
  EXPECT_EQ(cancelled.text, "(null)");

  // An alert is a dialog kind but not a panel, so the request must be turned down.
  ToolkitPanelRequest bad = {TOOLKIT_DIALOG_ALERT, nullptr, 0, nullptr, nullptr};
  EXPECT_FALSE(ToolkitPanelBeginSheet(window, &bad, PanelDone, nullptr));
  // rmdir removes only an empty directory. That suffices because the test asks the save panel for
  // a path and writes no file there.
  rmdir(folder);
}

}  // namespace
