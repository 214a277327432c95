// Headless dialogs: each alert, prompt and panel is recorded and answered from
// the test's script; modal ones at once, sheets at the next pump.
#include "platform/toolkit/headless/headless.h"
#include "platform/toolkit/headless/queue.h"

#include <deque>
#include <mutex>
#include <stdio.h>

namespace {

// Answers dialog requests from a queue of scripted entries and keeps a record of each request that
// passes its argument checks. A request becomes a record, is matched against the oldest entry
// under dialogLock, and is logged whether or not it matched. The modal alert returns its button
// directly; a sheet packs its answer with the caller's completion and posts it to the main-loop
// queue. The answer is settled when the dialog begins, so its entry must be scripted before that,
// not merely before the pump. The reset also clears the queue, pointer, menu and view state.
struct HeadlessExpectation {
  ToolkitDialogKind kind;
  int button;
  bool accept;
  ToolkitHeadlessPanelAnswer panel;
  std::string text;  // prompt text or chosen path
};

// A sheet's answer on its way to the main loop.
struct HeadlessAnswer {
  // Selects which completion AnswerDeliver calls; the other completion fields stay null.
  ToolkitDialogKind kind;
  ToolkitAlertDone alertDone;
  ToolkitPromptDone promptDone;
  ToolkitPanelDone panelDone;
  void *user;
  int button;
  bool accepted;
  // When false, AnswerDeliver passes a null path even if text holds one.
  bool local;
  std::string text;
};

std::mutex dialogLock;
std::deque<ToolkitHeadlessDialog> dialogs;  // a deque keeps earlier records in place
std::deque<HeadlessExpectation> script;
uint64_t unexpectedCount = 0;

const char *Text(const char *text) { return text ? text : ""; }

const char *DialogKindName(ToolkitDialogKind kind) {
  switch (kind) {
    case TOOLKIT_DIALOG_ALERT: return "alert";
    case TOOLKIT_DIALOG_PROMPT: return "text prompt";
    case TOOLKIT_DIALOG_OPEN_PANEL: return "open panel";
    case TOOLKIT_DIALOG_SAVE_PANEL: return "save panel";
    case TOOLKIT_DIALOG_FOLDER_PANEL: return "folder panel";
  }
  return "dialog";
}

bool PanelKindIsValid(ToolkitDialogKind kind) {
  return kind == TOOLKIT_DIALOG_OPEN_PANEL || kind == TOOLKIT_DIALOG_SAVE_PANEL || kind == TOOLKIT_DIALOG_FOLDER_PANEL;
}

// Called before dialogLock is taken, because ToolkitIsMainThread takes the queue's lock. Until a
// main thread has been set or has pumped, onMainThread is recorded as false.
ToolkitHeadlessDialog DialogRecordMake(ToolkitDialogKind kind, ToolkitWindow *window, const char *message) {
  ToolkitHeadlessDialog record{};
  record.kind = kind;
  record.window = window;
  record.onMainThread = ToolkitIsMainThread();
  record.message = Text(message);
  return record;
}

// Records the dialog and takes its script entry. False (the dialog is
// unexpected, reported and counted) when the next entry is missing or of
// another kind; accept, when given, may refuse the entry too.
bool DialogRecordAndAnswer(ToolkitHeadlessDialog record, HeadlessExpectation *answer,
                           bool (*accept)(const HeadlessExpectation *entry, int buttonCount), int buttonCount) {
  std::lock_guard<std::mutex> hold(dialogLock);
  bool expected = false;
  if (!script.empty()) {
    *answer = script.front();
    // The entry is spent even when it does not match. With an alert and then a prompt scripted, a
    // prompt shown first uses up the alert entry; an alert shown next meets the prompt entry, so
    // both count as unexpected and the script ends empty.
    script.pop_front();
    expected = answer->kind == record.kind && (!accept || accept(answer, buttonCount));
  }
  record.expected = expected;
  if (!expected) {
    unexpectedCount++;
    fprintf(stderr, "headless toolkit: unexpected %s \"%s\"\n", DialogKindName(record.kind), record.message.c_str());
  }
  dialogs.push_back(record);
  return expected;
}

// With three buttons, entries 0 to 2 pass, while 3 or -1 is refused and the alert becomes
// unexpected.
bool AlertButtonExists(const HeadlessExpectation *entry, int buttonCount) {
  return entry->button >= 0 && entry->button < buttonCount;
}

bool AlertRequestIsValid(const ToolkitAlertRequest *request) {
  // At least one button is required so that the fallback in AlertAnswer, buttonCount - 1, is a
  // real index.
  if (!request || request->buttonCount < 1 || request->buttonCount > TOOLKIT_ALERT_BUTTONS_MAX) return false;
  for (int i = 0; i < request->buttonCount; i++)
    if (!request->buttons[i]) return false;
  return true;
}

int AlertAnswer(ToolkitWindow *window, const ToolkitAlertRequest *request) {
  ToolkitHeadlessDialog record = DialogRecordMake(TOOLKIT_DIALOG_ALERT, window, request->message);
  for (int i = 0; i < request->buttonCount; i++) record.buttons.push_back(request->buttons[i]);
  HeadlessExpectation answer{};
  // A refused entry has still been copied into answer, so its button is used only on success. An
  // unexpected alert with three buttons returns 2.
  if (!DialogRecordAndAnswer(record, &answer, AlertButtonExists, request->buttonCount))
    return request->buttonCount - 1;  // the dismissing button
  return answer.button;
}

void AnswerDeliver(void *user) {
  HeadlessAnswer *answer = static_cast<HeadlessAnswer *>(user);
  switch (answer->kind) {
    case TOOLKIT_DIALOG_ALERT:
      if (answer->alertDone) answer->alertDone(answer->button, answer->user);
      break;
    case TOOLKIT_DIALOG_PROMPT:
      if (answer->promptDone) answer->promptDone(answer->accepted, answer->text.c_str(), answer->user);
      break;
    // The three panel kinds share this branch, as they share one completion type.
    default:
      if (answer->panelDone)
        answer->panelDone(answer->accepted, answer->local, answer->local ? answer->text.c_str() : nullptr,
                          answer->user);
      break;
  }
  // Deleted only after the completion returns, because the text or path it received points into
  // the answer. A completion that needs the string later must copy it.
  delete answer;
}

// Used by the queue reset in place of AnswerDeliver: it frees the answer without calling the
// completion.
void AnswerDrop(void *user) { delete static_cast<HeadlessAnswer *>(user); }

}  // namespace

int ToolkitAlertRunModal(const ToolkitAlertRequest *request) {
  // An invalid request returns -1, which no button uses, and leaves both the records and the
  // script untouched.
  if (!AlertRequestIsValid(request)) return -1;
  return AlertAnswer(nullptr, request);
}

bool ToolkitAlertBeginSheet(ToolkitWindow *window, const ToolkitAlertRequest *request, ToolkitAlertDone done,
                            void *user) {
  // False means nothing was recorded, no entry was taken and done will not be called. A null done
  // is accepted: the sheet is still recorded and only the call is skipped.
  if (!window || !AlertRequestIsValid(request)) return false;
  HeadlessAnswer *answer = new HeadlessAnswer{};
  answer->kind = TOOLKIT_DIALOG_ALERT;
  answer->alertDone = done;
  answer->user = user;
  // The button is chosen here, while done waits for the pump. From the post onwards the queue owns
  // the answer, and either AnswerDeliver or AnswerDrop frees it.
  answer->button = AlertAnswer(window, request);
  HeadlessQueuePostAnswer(AnswerDeliver, answer, AnswerDrop);
  return true;
}

bool ToolkitPromptBeginSheet(ToolkitWindow *window, const ToolkitPromptRequest *request, ToolkitPromptDone done,
                             void *user) {
  if (!window || !request || !request->acceptLabel || !request->dismissLabel) return false;
  ToolkitHeadlessDialog record = DialogRecordMake(TOOLKIT_DIALOG_PROMPT, window, request->message);
  record.buttons = {request->acceptLabel, request->dismissLabel};
  record.initialText = Text(request->initialText);
  record.fieldWidth = request->fieldWidth;
  HeadlessExpectation expectation{};
  bool expected = DialogRecordAndAnswer(record, &expectation, nullptr, 0);
  HeadlessAnswer *answer = new HeadlessAnswer{};
  answer->kind = TOOLKIT_DIALOG_PROMPT;
  answer->promptDone = done;
  answer->user = user;
  // Both tests are needed: a refused entry still fills expectation, so its accept flag means
  // nothing by itself.
  answer->accepted = expected && expectation.accept;
  // A dismissed prompt still holds what the field showed.
  answer->text = answer->accepted ? expectation.text : record.initialText;
  HeadlessQueuePostAnswer(AnswerDeliver, answer, AnswerDrop);
  return true;
}

bool ToolkitPanelBeginSheet(ToolkitWindow *window, const ToolkitPanelRequest *request, ToolkitPanelDone done,
                            void *user) {
  if (!window || !request || !PanelKindIsValid(request->kind) || request->extensionCount < 0) return false;
  // A null list is fine with a count of zero; null strings inside the list are recorded as empty.
  if (request->extensionCount > 0 && !request->extensions) return false;
  ToolkitHeadlessDialog record = DialogRecordMake(request->kind, window, nullptr);
  for (int i = 0; i < request->extensionCount; i++) record.extensions.push_back(Text(request->extensions[i]));
  // The flag keeps a null folder apart from an empty one, since Text turns both into an empty
  // string. The initial name is treated the same way.
  record.hasStartFolder = request->startFolder != nullptr;
  record.startFolder = Text(request->startFolder);
  record.hasInitialName = request->initialName != nullptr;
  record.initialName = Text(request->initialName);
  HeadlessExpectation expectation{};
  bool expected = DialogRecordAndAnswer(record, &expectation, nullptr, 0);
  HeadlessAnswer *answer = new HeadlessAnswer{};
  answer->kind = request->kind;
  answer->panelDone = done;
  answer->user = user;
  // Otherwise accepted and local keep their zero values, so the completion sees false, false and a
  // null path. CHOOSE gives true, true and the path; NOT_LOCAL gives true, false and null.
  if (expected && expectation.panel != TOOLKIT_HEADLESS_PANEL_CANCEL) {
    answer->accepted = true;
    answer->local = expectation.panel == TOOLKIT_HEADLESS_PANEL_CHOOSE;
    answer->text = expectation.text;
  }
  HeadlessQueuePostAnswer(AnswerDeliver, answer, AnswerDrop);
  return true;
}

void ToolkitHeadlessExpectAlert(int button) {
  std::lock_guard<std::mutex> hold(dialogLock);
  // Only the kind and button matter for an alert; the remaining fields are fillers that
  // AlertAnswer does not read.
  script.push_back(HeadlessExpectation{TOOLKIT_DIALOG_ALERT, button, false, TOOLKIT_HEADLESS_PANEL_CANCEL, ""});
}

void ToolkitHeadlessExpectPrompt(bool accept, const char *text) {
  std::lock_guard<std::mutex> hold(dialogLock);
  script.push_back(HeadlessExpectation{TOOLKIT_DIALOG_PROMPT, 0, accept, TOOLKIT_HEADLESS_PANEL_CANCEL, Text(text)});
}

void ToolkitHeadlessExpectPanel(ToolkitDialogKind kind, ToolkitHeadlessPanelAnswer answer, const char *path) {
  std::lock_guard<std::mutex> hold(dialogLock);
  script.push_back(HeadlessExpectation{kind, 0, false, answer, Text(path)});
}

uint64_t ToolkitHeadlessDialogCount() {
  std::lock_guard<std::mutex> hold(dialogLock);
  return dialogs.size();
}

const ToolkitHeadlessDialog *ToolkitHeadlessDialogAt(uint64_t index) {
  std::lock_guard<std::mutex> hold(dialogLock);
  return index < dialogs.size() ? &dialogs[index] : nullptr;
}

uint64_t ToolkitHeadlessUnexpectedCount() {
  // Read before dialogLock is taken, so the menu lock and this one are not held together. The sum
  // is therefore not a single snapshot if other threads are showing dialogs or menus.
  uint64_t menusUnexpected = HeadlessMenuUnexpectedCount();
  std::lock_guard<std::mutex> hold(dialogLock);
  return unexpectedCount + menusUnexpected;
}

uint64_t ToolkitHeadlessUnusedExpectationCount() {
  uint64_t menusUnused = HeadlessMenuUnusedCount();
  std::lock_guard<std::mutex> hold(dialogLock);
  return script.size() + menusUnused;
}

uint64_t ToolkitHeadlessPendingCount() { return HeadlessQueuePendingCount(); }

void ToolkitHeadlessReset() {
  {
    // Released before the resets below, since the queue and menu resets take locks of their own
    // and the queue reset runs AnswerDrop.
    std::lock_guard<std::mutex> hold(dialogLock);
    dialogs.clear();
    script.clear();
    unexpectedCount = 0;
  }
  HeadlessQueueReset();
  HeadlessPointerReset();
  HeadlessMenuReset();
  HeadlessViewReset();
}
