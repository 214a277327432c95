// The headless toolkit itself: scripted answers, what counts as unexpected,
// when sheet answers arrive, and the main-thread runner with real threads.
#include "platform/toolkit/headless/headless.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Any non-null handle is a window to the headless backend.
char WindowRecord;
// The tests only pass this pointer along and compare it, as with dialog->window; nothing here
// reads a window through it, so the address of one char is enough.
ToolkitWindow *const Window = reinterpret_cast<ToolkitWindow *>(&WindowRecord);

// Builds a request whose labels are string literals, so they outlive the call; message stays the
// caller's. The count is stored as given, so Alert("m", 0) yields a request without buttons, which
// the malformed cases need.
ToolkitAlertRequest Alert(const char *message, int buttonCount) {
  static const char *const Labels[TOOLKIT_ALERT_BUTTONS_MAX] = {"One", "Two", "Three"};
  ToolkitAlertRequest request{};
  request.message = message;
  // The second bound keeps a large count from writing past the buttons array.
  for (int i = 0; i < buttonCount && i < TOOLKIT_ALERT_BUTTONS_MAX; i++) request.buttons[i] = Labels[i];
  request.buttonCount = buttonCount;
  return request;
}

// Completions append what they received, so order and thread can be checked.
std::vector<std::string> Delivered;
// Set by a completion that runs off the main thread and cleared only in SetUp, so one check after
// a pump covers all deliveries before it.
std::atomic<bool> DeliveredOffMainThread{false};

void Note(const std::string &what) {
  Delivered.push_back(what);
  if (!ToolkitIsMainThread()) DeliveredOffMainThread = true;
}

// The user pointer becomes a std::string, so it must be a non-null C string. With "alert" and
// button 1 the entry is "alert:1".
void AlertDone(int button, void *user) { Note(std::string(static_cast<const char *>(user)) + ":" + std::to_string(button)); }

// The text is appended without a null check, so it must be set on cancel too; an unscripted prompt
// delivers its initial text, giving "prompt:cancel:initial".
void PromptDone(bool accepted, const char *text, void *user) {
  Note(std::string("prompt:") + (accepted ? "ok:" : "cancel:") + text);
}

// Unlike the prompt text, the path may be null: a cancelled panel and a choice that is not local
// both arrive without one and are noted as "null".
void PanelDone(bool accepted, bool local, const char *path, void *user) {
  Note(std::string("panel:") + (accepted ? "ok:" : "cancel:") + (local ? "local:" : "remote:") + (path ? path : "null"));
}

// A completion that begins another sheet, as an error after a panel does.
void AlertDoneThenAnother(int button, void *user) {
  // Noted before the next sheet begins, so this entry comes first in Delivered.
  Note("first");
  ToolkitAlertRequest next = Alert("second", 1);
  // The user string is a literal, so it is still valid when AlertDone reads it after this function
  // has returned.
  ToolkitAlertBeginSheet(Window, &next, AlertDone, const_cast<char *>("second"));
}

// The counter is atomic because the runner tests may start the call on one thread, run it on
// another and read the result.
void Increment(void *user) { ++*static_cast<std::atomic<int> *>(user); }

// The cancel check given to the runner: returning true asks it to give up.
bool FlagIsSet(void *user) { return static_cast<std::atomic<bool> *>(user)->load(); }

}  // namespace

class HeadlessToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset also forgets the main thread, so it must come before the line that names this
    // thread as main. Delivered and its flag are globals and would otherwise carry over from the
    // previous test.
    ToolkitHeadlessReset();
    ToolkitHeadlessSetMainThread();
    Delivered.clear();
    DeliveredOffMainThread = false;
  }
  void TearDown() override { ToolkitHeadlessReset(); }
};

TEST_F(HeadlessToolkitTest, ModalAlertsTakeTheScriptedButtonAtOnce) {
  // Expectations are taken in the order they were scripted, so the first alert returns 2 and the
  // second 0. A modal alert returns its button directly and needs no pump.
  ToolkitHeadlessExpectAlert(2);
  ToolkitHeadlessExpectAlert(0);
  ToolkitAlertRequest request = Alert("Pick one", 3);
  EXPECT_EQ(ToolkitAlertRunModal(&request), 2);
  EXPECT_EQ(ToolkitAlertRunModal(&request), 0);
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
  EXPECT_EQ(ToolkitHeadlessUnusedExpectationCount(), 0u);
  ASSERT_EQ(ToolkitHeadlessDialogCount(), 2u);
  EXPECT_EQ(ToolkitHeadlessDialogAt(0)->buttons, (std::vector<std::string>{"One", "Two", "Three"}));
  // Two dialogs sit at indexes 0 and 1, so index 2 is one past the end and yields null.
  EXPECT_EQ(ToolkitHeadlessDialogAt(2), nullptr);
}

TEST_F(HeadlessToolkitTest, UnexpectedDialogsAreCountedAndDismissed) {
  struct Case {
    const char *name;
    // A plain function pointer: lambdas without captures convert to it, and the call can wait
    // until the row's reset is done.
    void (*script)();
    int expectedButton;  // for a three-button alert
    // Zero in each row, because an expectation of the wrong kind or with an impossible button is
    // still used up by the dialog that met it.
    uint64_t unused;
  };
  // A three-button alert accepts 0 to 2, so 3 and -1 lie just outside either end. Each row falls
  // back to the last button, 3 - 1 = 2.
  const Case cases[] = {
      {"empty script", [] {}, 2, 0},
      {"wrong kind", [] { ToolkitHeadlessExpectPrompt(true, "x"); }, 2, 0},
      {"button past the end", [] { ToolkitHeadlessExpectAlert(3); }, 2, 0},
      {"negative button", [] { ToolkitHeadlessExpectAlert(-1); }, 2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starts the counters and the dialog list afresh, so every row can expect exactly one
    // unexpected dialog, at index 0.
    ToolkitHeadlessReset();
    c.script();
    ToolkitAlertRequest request = Alert("Unasked", 3);
    EXPECT_EQ(ToolkitAlertRunModal(&request), c.expectedButton);
    EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 1u);
    EXPECT_EQ(ToolkitHeadlessUnusedExpectationCount(), c.unused);
    ASSERT_EQ(ToolkitHeadlessDialogCount(), 1u);
    EXPECT_FALSE(ToolkitHeadlessDialogAt(0)->expected);
  }
}

TEST_F(HeadlessToolkitTest, ExpectationsNoDialogTookAreCounted) {
  ToolkitHeadlessExpectAlert(0);
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_OPEN_PANEL, TOOLKIT_HEADLESS_PANEL_CANCEL, nullptr);
  EXPECT_EQ(ToolkitHeadlessUnusedExpectationCount(), 2u);
  ToolkitAlertRequest request = Alert("m", 1);
  ToolkitAlertRunModal(&request);
  // The alert took the first expectation and the panel's remains, so the count falls from 2 to 1.
  EXPECT_EQ(ToolkitHeadlessUnusedExpectationCount(), 1u);
}

// With an empty script a well-formed sheet is still accepted and Begin returns true. That nobody
// expected it shows only in the count and in the answer: the last button, 1 of 0 and 1, for the
// alert, and a cancel for the prompt and the panel.
TEST_F(HeadlessToolkitTest, UnexpectedSheetsAreAnsweredNoOrCancel) {
  ToolkitAlertRequest alert = Alert("m", 2);
  ToolkitPromptRequest prompt{"m", "initial", "OK", "Cancel", 220};
  ToolkitPanelRequest panel{TOOLKIT_DIALOG_SAVE_PANEL, nullptr, 0, nullptr, nullptr};
  EXPECT_TRUE(ToolkitAlertBeginSheet(Window, &alert, AlertDone, const_cast<char *>("alert")));
  EXPECT_TRUE(ToolkitPromptBeginSheet(Window, &prompt, PromptDone, nullptr));
  EXPECT_TRUE(ToolkitPanelBeginSheet(Window, &panel, PanelDone, nullptr));
  // The pump returns how many queued completions it ran.
  EXPECT_EQ(ToolkitMainThreadPump(), 3u);
  EXPECT_EQ(Delivered, (std::vector<std::string>{"alert:1", "prompt:cancel:initial", "panel:cancel:remote:null"}));
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 3u);
}

TEST_F(HeadlessToolkitTest, SheetAnswersArriveInOrderOnlyWhenTheMainThreadPumps) {
  ToolkitHeadlessExpectAlert(1);
  ToolkitHeadlessExpectPrompt(true, "typed");
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_OPEN_PANEL, TOOLKIT_HEADLESS_PANEL_CHOOSE, "/tmp/a file");
  // For a choice that is not local the scripted path is withheld: the completion gets accepted,
  // not local and a null path, so "/ignored" must not turn up below.
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_FOLDER_PANEL, TOOLKIT_HEADLESS_PANEL_NOT_LOCAL, "/ignored");
  ToolkitAlertRequest alert = Alert("m", 2);
  ToolkitPromptRequest prompt{"m", "", "OK", "Cancel", 220};
  ToolkitPanelRequest open{TOOLKIT_DIALOG_OPEN_PANEL, nullptr, 0, nullptr, nullptr};
  ToolkitPanelRequest folder{TOOLKIT_DIALOG_FOLDER_PANEL, nullptr, 0, nullptr, nullptr};
  EXPECT_TRUE(ToolkitAlertBeginSheet(Window, &alert, AlertDone, const_cast<char *>("alert")));
  EXPECT_TRUE(ToolkitPromptBeginSheet(Window, &prompt, PromptDone, nullptr));
  EXPECT_TRUE(ToolkitPanelBeginSheet(Window, &open, PanelDone, nullptr));
  EXPECT_TRUE(ToolkitPanelBeginSheet(Window, &folder, PanelDone, nullptr));
  // Beginning a sheet only queues its answer, so all four wait here although each is already
  // scripted.
  EXPECT_EQ(ToolkitHeadlessPendingCount(), 4u);

  // A value the pump cannot return here, so the 0 checked later must have been written by the
  // other thread.
  uint64_t ranElsewhere = 99;
  // SetUp made the test's thread the main one, so this pump may run nothing and must leave the
  // queue whole for the pump below.
  std::thread other([&] { ranElsewhere = ToolkitMainThreadPump(); });
  // Joining before the read is what makes the plain variable ranElsewhere fit to use here.
  other.join();
  EXPECT_EQ(ranElsewhere, 0u);
  EXPECT_TRUE(Delivered.empty());

  EXPECT_EQ(ToolkitMainThreadPump(), 4u);
  EXPECT_EQ(Delivered, (std::vector<std::string>{"alert:1", "prompt:ok:typed", "panel:ok:local:/tmp/a file",
                                                 "panel:ok:remote:null"}));
  EXPECT_FALSE(DeliveredOffMainThread);
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
  // Each answer is delivered once, so a second pump finds nothing.
  EXPECT_EQ(ToolkitMainThreadPump(), 0u);
}

TEST_F(HeadlessToolkitTest, TheFirstThreadThatPumpsBecomesTheMainThread) {
  ToolkitHeadlessReset();  // no main thread yet
  EXPECT_FALSE(ToolkitIsMainThread());
  bool otherIsMain = false;
  std::thread first([&] {
    // The pump claims the role only because nobody holds it; with a main thread already set, the
    // same call from another thread runs nothing.
    ToolkitMainThreadPump();
    otherIsMain = ToolkitIsMainThread();
  });
  first.join();
  EXPECT_TRUE(otherIsMain);
  EXPECT_FALSE(ToolkitIsMainThread());
  // Naming the main thread explicitly replaces the previous holder, even though that one got the
  // role by pumping.
  ToolkitHeadlessSetMainThread();
  EXPECT_TRUE(ToolkitIsMainThread());
}

TEST_F(HeadlessToolkitTest, AnAnswerThatBeginsAnotherSheetIsDeliveredInTheSamePump) {
  ToolkitHeadlessExpectAlert(0);
  // The second expectation is for the sheet that the first completion begins.
  ToolkitHeadlessExpectAlert(0);
  ToolkitAlertRequest alert = Alert("first", 1);
  EXPECT_TRUE(ToolkitAlertBeginSheet(Window, &alert, AlertDoneThenAnother, nullptr));
  // The pump goes on until the queue is empty, so an answer queued by a completion it is running
  // counts as well: 1 + 1 = 2.
  EXPECT_EQ(ToolkitMainThreadPump(), 2u);
  EXPECT_EQ(Delivered, (std::vector<std::string>{"first", "second:0"}));
}

TEST_F(HeadlessToolkitTest, PanelRequestsAreRecordedExactly) {
  const char *extensions[] = {".synthpatch", ".fxp"};
  // The count has to match the array, here 2 entries.
  ToolkitPanelRequest request{TOOLKIT_DIALOG_SAVE_PANEL, extensions, 2, "/home/me/Patches", "Warm Pad"};
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_SAVE_PANEL, TOOLKIT_HEADLESS_PANEL_CANCEL, nullptr);
  EXPECT_TRUE(ToolkitPanelBeginSheet(Window, &request, PanelDone, nullptr));
  // The record exists as soon as the sheet begins, before its answer is pumped.
  const ToolkitHeadlessDialog *dialog = ToolkitHeadlessDialogAt(0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->kind, TOOLKIT_DIALOG_SAVE_PANEL);
  EXPECT_EQ(dialog->window, Window);
  EXPECT_TRUE(dialog->onMainThread);
  EXPECT_EQ(dialog->extensions, (std::vector<std::string>{".synthpatch", ".fxp"}));
  EXPECT_TRUE(dialog->hasStartFolder);
  EXPECT_EQ(dialog->startFolder, "/home/me/Patches");
  EXPECT_TRUE(dialog->hasInitialName);
  EXPECT_EQ(dialog->initialName, "Warm Pad");
  // Delivers the cancel, so that no answer stays queued.
  ToolkitMainThreadPump();
}

// Each request or call below has one thing wrong with it. A modal alert then returns -1, which is
// no button index, and a sheet returns false and never calls its completion.
TEST_F(HeadlessToolkitTest, MalformedRequestsShowNothing) {
  ToolkitAlertRequest none = Alert("m", 0);
  ToolkitAlertRequest four = Alert("m", 3);
  // Three labels are filled in first, then the count is raised past them.
  four.buttonCount = 4;
  ToolkitAlertRequest good = Alert("m", 1);
  // Only the label of the cancel button is missing.
  ToolkitPromptRequest prompt{"m", "", "OK", nullptr, 220};
  ToolkitPanelRequest alertKind{TOOLKIT_DIALOG_ALERT, nullptr, 0, nullptr, nullptr};
  // Claims one extension but has no array to read it from.
  ToolkitPanelRequest missingExtensions{TOOLKIT_DIALOG_OPEN_PANEL, nullptr, 1, nullptr, nullptr};
  // Well formed, like good above, so the null window is the only reason to refuse it.
  ToolkitPanelRequest goodPanel{TOOLKIT_DIALOG_OPEN_PANEL, nullptr, 0, nullptr, nullptr};
  EXPECT_EQ(ToolkitAlertRunModal(&none), -1);
  EXPECT_EQ(ToolkitAlertRunModal(&four), -1);
  EXPECT_EQ(ToolkitAlertRunModal(nullptr), -1);
  EXPECT_FALSE(ToolkitAlertBeginSheet(nullptr, &good, AlertDone, nullptr));  // no window
  EXPECT_FALSE(ToolkitAlertBeginSheet(Window, &none, AlertDone, nullptr));
  EXPECT_FALSE(ToolkitPromptBeginSheet(Window, &prompt, PromptDone, nullptr));
  EXPECT_FALSE(ToolkitPanelBeginSheet(Window, &alertKind, PanelDone, nullptr));
  EXPECT_FALSE(ToolkitPanelBeginSheet(Window, &missingExtensions, PanelDone, nullptr));
  EXPECT_FALSE(ToolkitPanelBeginSheet(nullptr, &goodPanel, PanelDone, nullptr));
  // A refused request leaves no trace: no record, no queued answer and no unexpected count,
  // although nothing was scripted for it.
  EXPECT_EQ(ToolkitHeadlessDialogCount(), 0u);
  EXPECT_EQ(ToolkitHeadlessPendingCount(), 0u);
  EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
}

TEST_F(HeadlessToolkitTest, ResetDropsPendingAnswersWithoutCallingThem) {
  ToolkitHeadlessExpectAlert(0);
  ToolkitAlertRequest alert = Alert("m", 1);
  EXPECT_TRUE(ToolkitAlertBeginSheet(Window, &alert, AlertDone, const_cast<char *>("dropped")));
  ToolkitHeadlessReset();
  EXPECT_EQ(ToolkitHeadlessPendingCount(), 0u);
  // The reset forgot the main thread too, so it is named again; the pump then returns 0 because
  // the queue is empty.
  ToolkitHeadlessSetMainThread();
  EXPECT_EQ(ToolkitMainThreadPump(), 0u);
  EXPECT_TRUE(Delivered.empty());
}

TEST_F(HeadlessToolkitTest, RunnerWaitsUntilTheMainThreadRanTheFunction) {
  std::atomic<int> runs{0};
  std::atomic<bool> returned{false};
  std::atomic<bool> result{false};
  std::thread worker([&] {
    // No cancel check is given, so this call waits for the function to run. The worker is not the
    // main thread, so the function goes into the queue.
    result = ToolkitRunOnMainThreadAndWait(Increment, &runs, nullptr, nullptr);
    // Set after result, so whoever sees returned as true also finds the result stored.
    returned = true;
  });
  // One deadline bounds both polling loops below.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ToolkitHeadlessPendingCount() == 0 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  // Gives a runner that does not wait the time to return and be caught by the next check.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned);  // still waiting: nobody pumped
  EXPECT_EQ(runs, 0);
  while (!returned && std::chrono::steady_clock::now() < end) ToolkitMainThreadPump();
  worker.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(runs, 1);
}

TEST_F(HeadlessToolkitTest, RunnerGivesUpWhenTheCancelCheckSaysSo) {
  std::atomic<int> runs{0};
  std::atomic<bool> cancel{true};
  // This runs on the main thread, where a function is otherwise called directly, so the cancel
  // check must come before that too; runs is still 0 at the end.
  EXPECT_FALSE(ToolkitRunOnMainThreadAndWait(Increment, &runs, FlagIsSet, &cancel));  // before the hand-over
  EXPECT_EQ(ToolkitHeadlessPendingCount(), 0u);

  cancel = false;
  // Starts as true, so the false checked below must come from the runner.
  std::atomic<bool> result{true};
  std::thread worker([&] { result = ToolkitRunOnMainThreadAndWait(Increment, &runs, FlagIsSet, &cancel); });
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ToolkitHeadlessPendingCount() == 0 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  cancel = true;  // while it waits
  worker.join();
  EXPECT_FALSE(result);
  // Giving up takes the function out of the queue. A later pump would otherwise call it with a
  // user pointer the caller may have let go.
  EXPECT_EQ(ToolkitHeadlessPendingCount(), 0u);
  EXPECT_EQ(ToolkitMainThreadPump(), 0u);
  EXPECT_EQ(runs, 0);
}

TEST_F(HeadlessToolkitTest, RunnerOnTheMainThreadRunsDirectly) {
  std::atomic<int> runs{0};
  // Waiting here would never end, since this is the thread that has to pump; the function runs at
  // once instead.
  EXPECT_TRUE(ToolkitRunOnMainThreadAndWait(Increment, &runs, nullptr, nullptr));
  EXPECT_EQ(runs, 1);
  // Without a function nothing can have run, so the answer is false.
  EXPECT_FALSE(ToolkitRunOnMainThreadAndWait(nullptr, nullptr, nullptr, nullptr));
}

namespace {

// Cancels its own hand-over while it already runs, then takes a while.
struct CancelledWhileRunning {
  std::atomic<bool> cancel{false};
  std::atomic<int> runs{0};
};

void CancelThenLinger(void *user) {
  CancelledWhileRunning *state = static_cast<CancelledWhileRunning *>(user);
  // Set from inside the function, so the cancel can only come after it has started.
  state->cancel = true;
  // Keeps the function busy while the waiting worker has time to notice the cancel.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Counted last, so a count of 1 shows that the function reached its end.
  state->runs++;
}

}  // namespace

TEST_F(HeadlessToolkitTest, RunnerWaitsForAFunctionThatStartedEvenWhenCancelledMeanwhile) {
  CancelledWhileRunning state;
  std::atomic<bool> result{false};
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    // The function writes to state, which the caller owns. If the runner returned on the cancel,
    // the caller could drop state while it is still in use.
    result = ToolkitRunOnMainThreadAndWait(CancelThenLinger, &state, FlagIsSet, &state.cancel);
    returned = true;
  });
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ToolkitHeadlessPendingCount() == 0 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  EXPECT_EQ(ToolkitMainThreadPump(), 1u);
  worker.join();
  EXPECT_TRUE(result);  // it ran, so the caller may use what it produced
  EXPECT_EQ(state.runs, 1);
}
