// The question a worker thread asks: answered on the main thread through the
// main loop, and answered No without a dialog once the job is cancelled or
// the editor closes, so nothing waits forever.
#include "tests/platform/dialog_fixture.h"
#include "platform/instance_lifecycle.h"
#include "ui/editor_state.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr std::chrono::seconds Deadline(10);

// One question asked from a real thread.
struct WorkerAsk {
  MyPlugin *instance;
  const wchar_t *message;
  std::atomic<bool> finished{false};
  std::atomic<bool> yes{false};
};

void WorkerAskRun(void *user) {
  WorkerAsk *ask = static_cast<WorkerAsk *>(user);
  ask->yes = DialogShowQuestionFromWorkerThread(ask->instance, ask->message);
  ask->finished = true;
}

// Pumps the main loop until the worker finished or the deadline passed.
bool PumpUntilFinished(const WorkerAsk &ask) {
  auto end = std::chrono::steady_clock::now() + Deadline;
  while (!ask.finished && std::chrono::steady_clock::now() < end) {
    ToolkitMainThreadPump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ask.finished;
}

// Waits until the question has been handed over and waits for the main loop.
bool WaitUntilHandedOver() {
  auto end = std::chrono::steady_clock::now() + Deadline;
  while (ToolkitHeadlessPendingCount() == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return ToolkitHeadlessPendingCount() > 0;
}

bool WaitUntilFinished(const WorkerAsk &ask) {
  auto end = std::chrono::steady_clock::now() + Deadline;
  while (!ask.finished && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return ask.finished;
}

// Joins the worker; should it still wait (a fault), the main loop answers it
// first, so a failing test ends instead of hanging.
void ReleaseAndJoin(std::thread &worker, const WorkerAsk &ask) {
  while (!ask.finished) {
    ToolkitMainThreadPump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
}

// The editor and the teardown write these fields while the worker reads them.
void StoreByte(uint8_t *field, uint8_t value) {
  std::atomic_ref<uint8_t>(*field).store(value, std::memory_order_release);
}

}  // namespace

TEST_F(DialogTest, WorkerQuestionIsAskedOnTheMainThreadAndWaitsForTheAnswer) {
  struct Case {
    int button;
    bool yes;
  };
  const Case cases[] = {{0, true}, {1, false}};
  uint64_t index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.button);
    ToolkitHeadlessExpectAlert(c.button);
    WorkerAsk ask{instance, L"This bank contains 1 patch.\r\nContinue?"};
    std::thread worker(WorkerAskRun, &ask);
    EXPECT_TRUE(WaitUntilHandedOver());
    EXPECT_FALSE(ask.finished);  // blocked until the main loop runs
    EXPECT_EQ(ToolkitHeadlessDialogCount(), index);
    EXPECT_TRUE(PumpUntilFinished(ask));
    ReleaseAndJoin(worker, ask);
    EXPECT_EQ(ask.yes, c.yes);
    ToolkitHeadlessDialog dialog = Dialog(index++);
    EXPECT_TRUE(dialog.onMainThread);
    EXPECT_EQ(dialog.window, nullptr);  // modal on the main thread
    EXPECT_EQ(dialog.message, "This bank contains 1 patch.\r\nContinue?");
    EXPECT_EQ(dialog.buttons, (std::vector<std::string>{"Yes", "No"}));
  }
}

TEST_F(DialogTest, WorkerQuestionIsAnsweredNoAtOnceWhenAlreadyCancelled) {
  struct Case {
    const char *name;
    bool bankCancel;
    bool visible;
    bool hasView;
  };
  const Case cases[] = {
      {"bank job cancelled", true, true, true},
      {"editor hidden", false, false, true},
      {"no view", false, true, false},
  };
  PlatformEditorWindow *view = instance->platformWindow;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    instance->bankCancel = c.bankCancel;
    instance->editor->editorOpen = c.visible;
    instance->platformWindow = c.hasView ? view : nullptr;
    WorkerAsk ask{instance, L"Continue?"};
    std::thread worker(WorkerAskRun, &ask);  // nobody pumps
    EXPECT_TRUE(WaitUntilFinished(ask));
    ReleaseAndJoin(worker, ask);
    EXPECT_FALSE(ask.yes);
    EXPECT_EQ(ToolkitHeadlessDialogCount(), 0u);
    EXPECT_EQ(ToolkitHeadlessPendingCount(), 0u);
  }
  instance->bankCancel = 0;
  instance->platformWindow = view;
}

TEST_F(DialogTest, WorkerQuestionIsAnsweredNoWhenCancelledWhileWaiting) {
  struct Case {
    const char *name;
    bool closeEditor;  // else the bank job is cancelled
    bool pumpAfter;    // the main loop turns right after the change
  };
  const Case cases[] = {
      {"bank job cancelled", false, false},
      {"editor closed", true, false},
      {"bank job cancelled, then the main loop turns", false, true},
      {"editor closed, then the main loop turns", true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StoreByte(&instance->bankCancel, 0);
    StoreByte(&instance->editor->editorOpen, 1);
    WorkerAsk ask{instance, L"Continue?"};
    std::thread worker(WorkerAskRun, &ask);
    EXPECT_TRUE(WaitUntilHandedOver());
    StoreByte(c.closeEditor ? &instance->editor->editorOpen : &instance->bankCancel, c.closeEditor ? 0 : 1);
    // Whether the worker or the main loop sees the change first, nothing is shown.
    if (c.pumpAfter) ToolkitMainThreadPump();
    EXPECT_TRUE(WaitUntilFinished(ask));
    ReleaseAndJoin(worker, ask);
    EXPECT_FALSE(ask.yes);
    EXPECT_EQ(ToolkitHeadlessDialogCount(), 0u);
    EXPECT_EQ(ToolkitHeadlessPendingCount(), 0u);
  }
  StoreByte(&instance->bankCancel, 0);
  StoreByte(&instance->editor->editorOpen, 1);
}

TEST_F(DialogTest, DestroyingAnInstanceWhoseBankJobWaitsForAnAnswerDoesNotDeadlock) {
  MyPlugin *other = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  ASSERT_NE(other, nullptr);
  InstanceInitialise(other);
  other->editor->editorOpen = 1;
  other->platformWindow = instance->platformWindow;
  WorkerAsk ask{other, L"This bank contains 2 patches.\r\nContinue?"};
  ASSERT_EQ(WorkerThreadStart(&other->bankJob, WorkerAskRun, &ask), 0);
  EXPECT_TRUE(WaitUntilHandedOver());
  // The main thread is busy destroying the instance and never pumps meanwhile.
  InstanceDestroy(other);
  EXPECT_TRUE(ask.finished);
  EXPECT_FALSE(ask.yes);
  EXPECT_EQ(ToolkitHeadlessDialogCount(), 0u);
  EXPECT_EQ(ToolkitHeadlessPendingCount(), 0u);
  free(other);
}

TEST_F(DialogTest, WorkerQuestionAskedOnTheMainThreadRunsDirectly) {
  ToolkitHeadlessExpectAlert(0);
  EXPECT_TRUE(DialogShowQuestionFromWorkerThread(instance, L"Continue?"));
  EXPECT_EQ(ToolkitHeadlessDialogCount(), 1u);
  EXPECT_EQ(ToolkitHeadlessPendingCount(), 0u);
}

TEST_F(DialogTest, QuestionsFromSeveralWorkersAreEachAnswered) {
  constexpr int WorkerCount = 4;
  for (int i = 0; i < WorkerCount; i++) ToolkitHeadlessExpectAlert(i % 2);
  WorkerAsk asks[WorkerCount] = {{instance, L"a"}, {instance, L"b"}, {instance, L"c"}, {instance, L"d"}};
  std::thread workers[WorkerCount];
  for (int i = 0; i < WorkerCount; i++) workers[i] = std::thread(WorkerAskRun, &asks[i]);
  for (int i = 0; i < WorkerCount; i++) EXPECT_TRUE(PumpUntilFinished(asks[i]));
  for (int i = 0; i < WorkerCount; i++) ReleaseAndJoin(workers[i], asks[i]);
  // The script answers in the order the questions reached the main thread.
  int yesCount = 0;
  for (const WorkerAsk &ask : asks) yesCount += ask.yes;
  EXPECT_EQ(yesCount, WorkerCount / 2);
  ASSERT_EQ(ToolkitHeadlessDialogCount(), static_cast<uint64_t>(WorkerCount));
  for (uint64_t i = 0; i < WorkerCount; i++) {
    ToolkitHeadlessDialog dialog = Dialog(i);
    EXPECT_TRUE(dialog.onMainThread);
    std::string message = dialog.message;
    for (const WorkerAsk &ask : asks) {
      if (message.size() == 1 && static_cast<wchar_t>(message[0]) == ask.message[0]) {
        EXPECT_EQ(ask.yes, i % 2 == 0);
      }
    }
  }
}
