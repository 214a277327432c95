// The editor's page switch, through which every pop-up panel opens and
// closes, and the full-window element that closes a pop-up.
#pragma once
#include <stdint.h>

struct MyPlugin;
struct EditorState;
struct UIElement;

// Pages with a panel: -6 the bank job's wait page, -4 and -3 empty panels,
// 0 none (the panel closes), 1 the move-unit pop-up. Page -1 and any other
// number keep the open panel. Sets the page and rebuilds the panel elements.
void EditorSetPage(EditorState *editor, int32_t page);

// The element under a pop-up's own elements: a left press anywhere on it
// closes the pop-up (page 0) and forgets the hovered element.
int PopupBackgroundHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                           void *data);
