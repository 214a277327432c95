// Error messages, yes/no questions (modal, as a sheet, or from a worker
// thread) and the one-line text prompt, over the toolkit's alerts.
#include "platform/macos/dialog.h"
#include "engine/instance.h"
#include "ui/editor_state.h"
#include "platform/macos/editor_window.h"
#include "platform/macos/utf8.h"
#include "platform/toolkit/toolkit.h"

#include <atomic>
#include <stdlib.h>

// Turns messages, questions and prompts into toolkit alert requests. A sheet returns at once and
// finishes later in its Done function, so its context sits in a heap record which that function
// frees; a modal question blocks and returns its answer directly. A worker's question is run on
// the main thread while the worker waits. Once a sheet's answer has been handled, the hook defined
// here runs, so the editor can show what changed.
void (*PlatformAfterDialogHook)(MyPlugin *instance) = nullptr;

namespace {

const char ButtonOK[] = "OK";
const char ButtonCancel[] = "Cancel";
const char ButtonYes[] = "Yes";
const char ButtonNo[] = "No";
constexpr int PromptFieldWidth = 220;

struct QuestionSheet {
  MyPlugin *instance;
  DialogQuestionCallback callback;
  void *user;
};

struct PromptSheet {
  MyPlugin *instance;
  DialogTextCallback callback;
  uint64_t value;
};

// A question handed from a worker thread to the main thread; lives on the
// worker's stack while it waits.
struct WorkerQuestion {
  MyPlugin *instance;
  const wchar_t *message;
  bool yes;
};

// The button order is part of the contract: "Yes" is button 0, and the callers below test for 0 to
// mean yes.
ToolkitAlertRequest QuestionRequest(const char *message) {
  ToolkitAlertRequest request{};
  request.message = message;
  request.buttons[0] = ButtonYes;
  request.buttons[1] = ButtonNo;
  request.buttonCount = 2;
  return request;
}

void QuestionSheetDone(int button, void *user) {
  QuestionSheet *sheet = static_cast<QuestionSheet *>(user);
  if (sheet->callback) sheet->callback(sheet->instance, button == 0, sheet->user);
  PlatformAfterDialog(sheet->instance);
  free(sheet);
}

void PromptSheetDone(bool accepted, const char *text, void *user) {
  PromptSheet *sheet = static_cast<PromptSheet *>(user);
  // A dismissed prompt runs neither the callback nor the hook; only the record is freed.
  if (accepted) {
    // The context lives in this stack frame, so the callback must not keep its address. The
    // caller's integer value travels in the last field, cast to a pointer.
    MenuContext context{sheet->instance, nullptr, 0, nullptr, nullptr,
                        reinterpret_cast<void *>(static_cast<uintptr_t>(sheet->value))};
    MenuContextBind(sheet->instance, &context);
    if (sheet->callback) sheet->callback(&context, text ? text : "");
    PlatformAfterDialog(sheet->instance);
  }
  free(sheet);
}

// Asked on the worker thread while it waits, and once more on the main thread
// before the question is shown. The editor and the instance's teardown write
// these fields on other threads, so they are read atomically.
bool WorkerQuestionCancelled(void *user) {
  MyPlugin *instance = static_cast<MyPlugin *>(user);
  // The test for a null editor has to come before editorOpen, which is read through that pointer.
  return std::atomic_ref<uint8_t>(instance->bankCancel).load(std::memory_order_acquire) != 0 ||
         !instance->editor || std::atomic_ref<uint8_t>(instance->editor->editorOpen).load(std::memory_order_acquire) == 0 ||
         std::atomic_ref<PlatformEditorWindow *>(instance->platformWindow).load(std::memory_order_acquire) ==
             nullptr;
}

void WorkerQuestionAsk(void *user) {
  WorkerQuestion *question = static_cast<WorkerQuestion *>(user);
  // When cancelled, the && stops before the alert is built, and the answer is no.
  question->yes = !WorkerQuestionCancelled(question->instance) &&
                  DialogShowQuestion(question->instance, question->message);
}

}  // namespace

void PlatformAfterDialog(MyPlugin *instance) {
  if (PlatformAfterDialogHook) PlatformAfterDialogHook(instance);
}

void DialogShowError(MyPlugin *instance, const char *message) {
  ToolkitAlertRequest request{};
  request.message = message ? message : "";
  request.buttons[0] = ButtonOK;
  request.buttonCount = 1;
  // Nothing happens when the sheet ends.
  ToolkitWindow *window = PlatformEditorSheetWindow(instance);
  // A missing window or a sheet that fails to begin both fall through to the modal alert, so the
  // message is still put up.
  if (window && ToolkitAlertBeginSheet(window, &request, nullptr, nullptr)) return;
  ToolkitAlertRunModal(&request);
}

bool DialogShowQuestion(MyPlugin *instance, const wchar_t *message) {
  char *text = UTF8StringFromWideString(message);
  // Text that cannot be converted counts as "No", without an alert.
  if (!text) return false;
  ToolkitAlertRequest request = QuestionRequest(text);
  bool yes = ToolkitAlertRunModal(&request) == 0;
  free(text);
  return yes;
}

bool DialogShowQuestionFromWorkerThread(MyPlugin *instance, const wchar_t *message) {
  if (!instance) return false;
  WorkerQuestion question{instance, message, false};
  // The record is on this stack, so the main thread may use it only while this call waits. A wait
  // that ends with false is also answered as no.
  if (!ToolkitRunOnMainThreadAndWait(WorkerQuestionAsk, &question, WorkerQuestionCancelled, instance)) return false;
  return question.yes;
}

void DialogShowQuestionWithCallback(MyPlugin *instance, const wchar_t *message, DialogQuestionCallback callback,
                                    void *user) {
  ToolkitWindow *window = PlatformEditorSheetWindow(instance);
  if (!window) return;
  char *text = UTF8StringFromWideString(message);
  QuestionSheet *sheet = static_cast<QuestionSheet *>(malloc(sizeof(QuestionSheet)));
  if (text && sheet) {
    *sheet = QuestionSheet{instance, callback, user};
    ToolkitAlertRequest request = QuestionRequest(text);
    // Once the sheet has begun, the record belongs to QuestionSheetDone, and the null pointer
    // turns the free below into a no-op. If the sheet or either allocation fails, the record is
    // freed here and the callback is not run.
    if (ToolkitAlertBeginSheet(window, &request, QuestionSheetDone, sheet)) sheet = nullptr;
  }
  free(sheet);
  free(text);
}

void DialogShowTextPrompt(MyPlugin *instance, const char *message, const char *initialText,
                          DialogTextCallback callback, uint64_t value, void *unused) {
  ToolkitWindow *window = PlatformEditorSheetWindow(instance);
  if (!window) return;
  PromptSheet *sheet = static_cast<PromptSheet *>(malloc(sizeof(PromptSheet)));
  if (!sheet) return;
  *sheet = PromptSheet{instance, callback, value};
  ToolkitPromptRequest request{};
  request.message = message ? message : "";
  request.initialText = initialText ? initialText : "";
  request.acceptLabel = ButtonOK;
  request.dismissLabel = ButtonCancel;
  request.fieldWidth = PromptFieldWidth;
  // The record passes to PromptSheetDone only when the sheet begins; otherwise it is still owned
  // here.
  if (!ToolkitPromptBeginSheet(window, &request, PromptSheetDone, sheet)) free(sheet);
}
