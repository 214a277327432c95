// The header strip's controls and the small buttons beside the units:
// patch stepping, the loaded-patch display, the author, the bypass switches,
// the information area with the tuning badge, and the pitch-bend, grid and
// copy buttons (the handlers of built-in names are declared in
// ui/builtin_elements.h).
#pragma once
#include <wchar.h>

#include "ui/builtin_elements.h"
#include "ui/element.h"

struct EditorState;

// Text drawn inside an element is clipped to it between these two.
void EditorTextClipSet(EditorState *editor, UIElement *element);
void EditorTextClipClear(EditorState *editor);

// The loaded patch's name split for the display: true when it starts with a
// two-letter category tag (two capitals and a space), the tag then in tag
// and the rest (from the fourth character) in rest; false leaves the whole
// name in rest. name is the 100-byte patch name, its bytes taken as signed.
bool PatchDisplayName(const char *name, wchar_t tag[3], wchar_t rest[100]);

int PatchAuthorButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                             int message, void *data);
int GridSettingsButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                              int message, void *data);
