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

// "Yes"/"No" as a sheet; the callback gets whether "Yes" ended it.
void DialogShowQuestionWithCallback(MyPlugin *instance, const wchar_t *message, DialogQuestionCallback callback,
                                    void *user);
// DialogShowTextPrompt and DialogBrowseFolder are declared with the platform
// services, for the editor.

// Runs after a dialog's callback: PlatformEditorAfterDialog (the hover ends
// and the view redraws, so what the callback changed is shown), set when the
// first instance starts and cleared with the last. Tests may replace it.
extern void (*PlatformAfterDialogHook)(MyPlugin *instance);
// Calls the hook when it is set.
void PlatformAfterDialog(MyPlugin *instance);
