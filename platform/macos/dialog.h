// The platform's dialogs: error, yes/no questions, one-line text prompt, file
// and folder panels. Main thread, except the worker-thread question.
#pragma once
#include <stdint.h>
#include <wchar.h>

#include "base/dialog.h"
#include "ui/menu_context.h"
#include "ui/platform_services.h"

// Sheets need the instance's editor to be open (PlatformEditorSheetWindow).
// Without it, DialogShowError runs modally, and the prompt, panels and the
// question with a callback show nothing and never call back.

typedef void (*DialogQuestionCallback)(MyPlugin *instance, bool yes, void *user);
// The context holds the instance, no anchor, chosen 0, the editor and, as
// user, the caller's value or pointer. The path is UTF-32 widened from the
// path's bytes and belongs to the dialog.
typedef void (*DialogFolderCallback)(MenuContext *context, const wchar_t *path);

// "Yes"/"No" as a sheet; the callback gets whether "Yes" ended it.
void DialogShowQuestionWithCallback(MyPlugin *instance, const wchar_t *message, DialogQuestionCallback callback,
                                    void *user);
// DialogShowTextPrompt is declared with the platform services, for the editor.
// A panel that chooses a folder; user reaches the callback in the context.
void DialogBrowseFolder(MyPlugin *instance, DialogFolderCallback callback, void *user);

// Runs after a dialog's callback: PlatformEditorAfterDialog (the hover ends
// and the view redraws, so what the callback changed is shown), set when the
// first instance starts and cleared with the last. Tests may replace it.
extern void (*PlatformAfterDialogHook)(MyPlugin *instance);
// Calls the hook when it is set.
void PlatformAfterDialog(MyPlugin *instance);
