// The header strip's controls and the small buttons beside the units:
// patch stepping, the loaded-patch display, the author, the bypass switches,
// the information area with the tuning badge, and the pitch-bend and grid buttons.
#pragma once
#include <wchar.h>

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

int PreviousPatchButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                               int message, void *data);
int NextPatchButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                           int message, void *data);
int BypassSequencerButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                                 int message, void *data);
int BypassFxButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                          int message, void *data);
int InfoTextHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                    void *data);
int PatchMenuButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                           int message, void *data);
int PatchAuthorButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                             int message, void *data);
int PitchBendButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                           int message, void *data);
int GridSettingsButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                              int message, void *data);
// The copy menu of the unit whose UnitKind is in which: the unit copy menu
// of a generator or envelope, the curve menu of a Math unit, an LFO or one
// generator curve; any other unit opens nothing.
int CopyButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                      void *data);
