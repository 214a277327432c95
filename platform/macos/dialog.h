// The platform's dialogs: error, yes/no questions, one-line text prompt, file
// and folder panels. Main thread, except the worker-thread question.
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "base/dialog.h"
#include "ui/menu_context.h"

// Sheets need the instance's editor to be open (PlatformEditorSheetWindow).
// Without it, DialogShowError runs modally, and the prompt, panels and the
// question with a callback show nothing and never call back.

typedef void (*DialogQuestionCallback)(MyPlugin *instance, bool yes, void *user);
// The context holds the instance, no anchor, chosen 0, the editor and, as
// user, the caller's value or pointer. The text is UTF-8, the path UTF-32
// widened from the path's bytes; both belong to the dialog.
typedef void (*DialogTextCallback)(MenuContext *context, const char *text);
typedef void (*DialogFolderCallback)(MenuContext *context, const wchar_t *path);
// file: for an open panel, an open descriptor that the callback owns from then
// on, or -1 when the file could not be opened; for a save panel always -1.
typedef void (*DialogFileCallback)(MyPlugin *instance, uint64_t value, int file, const wchar_t *path);

// "Yes"/"No", application-modal; true for "Yes". The instance is not used.
bool DialogShowQuestion(MyPlugin *instance, const wchar_t *message);
// For worker threads: asks on the main thread and blocks until answered.
// Answers No without showing anything when the instance's bankCancel is set
// or its editor is closed, before the question reached the main thread or
// while it waits there.
bool DialogShowQuestionFromWorkerThread(MyPlugin *instance, const wchar_t *message);
// "Yes"/"No" as a sheet; the callback gets whether "Yes" ended it.
void DialogShowQuestionWithCallback(MyPlugin *instance, const wchar_t *message, DialogQuestionCallback callback,
                                    void *user);
// "OK"/"Cancel" with a text field holding initialText. OK calls back with the
// field's text and value as the context's user; Cancel calls nothing.
// unused: callers pass null.
void DialogShowTextPrompt(MyPlugin *instance, const char *message, const char *initialText,
                          DialogTextCallback callback, uint64_t value, void *unused);
// An open panel (the chosen regular file opened read-only, close-on-exec) or a
// save panel (nothing opened or created: the callback writes the path) for
// the extension and the optional second one.
// startInUserPatches starts in the "UserPatches" folder with the current
// patch's name filled in. description is not used.
void DialogBrowseFile2(MyPlugin *instance, const char *extension, const char *secondExtension,
                       const char *description, bool startInUserPatches, bool open, DialogFileCallback callback,
                       uint64_t value);
// A panel that chooses a folder; user reaches the callback in the context.
void DialogBrowseFolder(MyPlugin *instance, DialogFolderCallback callback, void *user);

// Set by the editor: ends the hover and redraws after a dialog's callback ran,
// so what the callback changed is shown. Null until then.
extern void (*PlatformAfterDialogHook)(MyPlugin *instance);
// Calls the hook when it is set.
void PlatformAfterDialog(MyPlugin *instance);
