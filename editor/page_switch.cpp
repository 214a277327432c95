// The page switch: the panel template of each editor page, and closing a
// pop-up from its background.
#include "editor/page_switch.h"

#include "editor/effect_slots.h"
#include "ui/editor_state.h"
#include "ui/element.h"
#include "ui/window.h"

namespace {

const PanelTemplate EmptyPanel = {nullptr, 0, 0, nullptr, nullptr};

struct PagePanel {
  int32_t page;
  const PanelTemplate *panel;  // null: no panel
};

const PagePanel PagePanels[] = {
    {-6, &BankJobWaitPanel}, {-4, &EmptyPanel}, {-3, &EmptyPanel}, {0, nullptr}, {1, &MoveUnitPopup},
};

}  // namespace

void EditorSetPage(EditorState *editor, int32_t page) {
  for (const PagePanel &row : PagePanels)
    if (row.page == page) editor->openPanel = row.panel;
  editor->page = page;
  EditorPanelRebuild(editor);
}

int PopupBackgroundHandler(MyPlugin *, EditorState *editor, MyPlugin *, UIElement *, int message, void *) {
  if (message != MSG_LEFT_DOWN) return 0;
  EditorSetPage(editor, 0);
  editor->hoveredIndex = -1;
  return 0;
}
