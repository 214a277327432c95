// The dialogs that the shared code calls (errors, questions, file panels);
// the platform layer defines them.
#pragma once
#include <stdint.h>
#include <wchar.h>

struct MyPlugin;

// Shows an error message (UTF-8) as a sheet on the instance's open editor,
// returning at once; modally, returning after OK, when instance is null or
// its editor is closed.
void DialogShowError(MyPlugin *instance, const char *message);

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

// An open panel (the chosen regular file opened read-only, close-on-exec) or a
// save panel (nothing opened or created: the callback writes the path) for
// the extension and the optional second one.
// startInUserPatches starts in the "UserPatches" folder with the current
// patch's name filled in. description is not used.
void DialogBrowseFile2(MyPlugin *instance, const char *extension, const char *secondExtension,
                       const char *description, bool startInUserPatches, bool open, DialogFileCallback callback,
                       uint64_t value);
