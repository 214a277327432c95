// The page table of the editor's pop-up panels, the page switch and the
// elements that close a pop-up.
#include "editor/editor_page.h"

#include "editor/effect_slots.h"
#include "editor/settings_panels.h"
#include "editor/standalone.h"

#include "ui/editor_state.h"
#include "ui/palette.h"
#include "ui/tutorial_step.h"
#include "ui/window.h"

namespace {

// Pages -4 and -3 show a panel without elements; page 1 is the move-unit pop-up.
const PanelTemplate EditorEmptyPanel = {nullptr, 0, 0, nullptr, nullptr};

struct EditorPageRow {
  int32_t page;
  const PanelTemplate *panel;  // null closes the panel
};

const EditorPageRow EditorPages[] = {
    {EDITOR_PAGE_BANK_JOB, &BankJobWaitPanel},
    {EDITOR_PAGE_CONTENT_FOLDERS, &ContentFoldersPanel},
    {-4, &EditorEmptyPanel},
    {-3, &EditorEmptyPanel},
    {EDITOR_PAGE_ABOUT, &AboutPanel},
    {EDITOR_PAGE_NONE, nullptr},
    {EDITOR_PAGE_MOVE_UNIT, &MoveUnitPopup},
};

}  // namespace

void EditorSetPage(EditorState *editor, int32_t page) {
  if (page == EDITOR_PAGE_AUDIO_MIDI && EditorStandalone.audioMidiPanel)
    editor->openPanel = EditorStandalone.audioMidiPanel;
  for (const EditorPageRow &row : EditorPages) {
    if (row.page != page) continue;
    editor->openPanel = row.panel;
    break;
  }
  editor->page = page;
  EditorPanelRebuild(editor);
  editor->dirty = 1;
  TutorialCheckPage(editor);
}

int PopupBackgroundHandler(MyPlugin *, EditorState *editor, MyPlugin *, UIElement *, int message, void *) {
  if (message != MSG_LEFT_DOWN) return 0;
  // The panel's elements, this one included, are gone once the page switched.
  EditorSetPage(editor, EDITOR_PAGE_NONE);
  editor->hoveredIndex = -1;
  return 0;
}

int ClosePopupButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                            int message, void *data) {
  ElementBaseHandler(instance, editor, owner, element, message, data);
  if (message == MSG_ACTIVATE) {
    EditorSetPage(editor, EDITOR_PAGE_NONE);
  } else if (message == MSG_GET_HIGHLIGHT) {
    static_cast<UIHighlight *>(data)->radius = 2;
  }
  return 0;
}
