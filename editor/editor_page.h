// The editor's page switch, through which every pop-up panel opens and
// closes, and the two elements that close a pop-up.
#pragma once
#include <stdint.h>

#include "ui/element.h"

struct EditorState;

// Pages with a panel of their own; 0 closes the open panel.
constexpr int32_t EDITOR_PAGE_NONE = 0;
constexpr int32_t EDITOR_PAGE_AUDIO_MIDI = -7;  // the standalone's page (EditorStandalone.audioMidiPanel)
constexpr int32_t EDITOR_PAGE_BANK_JOB = -6;
constexpr int32_t EDITOR_PAGE_CONTENT_FOLDERS = -5;
constexpr int32_t EDITOR_PAGE_ABOUT = -2;
constexpr int32_t EDITOR_PAGE_MOVE_UNIT = 1;

// Sets the page and, when the page table names one, its panel (none for page
// 0; any page the table does not know keeps the open panel, and so does the
// audio and MIDI page while the standalone registered none), then rebuilds
// the panel's elements, then lets a tutorial that waits for this page go on.
void EditorSetPage(EditorState *editor, int32_t page);

// The full-window element under a panel's own: a left press closes the panel.
int PopupBackgroundHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                           int message, void *data);
// A button that closes the panel.
int ClosePopupButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                            int message, void *data);
