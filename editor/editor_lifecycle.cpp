// Opening and closing an instance's editor: the interface file, the element
// arrays, the FFT plan, grids, tabs and panels, and the platform view.
#include "editor/editor_lifecycle.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "base/respack.h"
#include "engine/instance.h"
#include "ui/design_units.h"
#include "ui/editor_state.h"
#include "ui/fft.h"
#include "ui/interface_file.h"
#include "ui/platform_services.h"
#include "ui/tutorial_step.h"
#include "ui/ui_settings.h"
#include "ui/user_folders.h"
#include "ui/window.h"

namespace {

constexpr int32_t CurveGridHorizontal = 16;
constexpr int32_t CurveGridVertical = 0;

const char *interfaceTestText = nullptr;
uint64_t interfaceTestSize = 0;

void InterfaceParse(EditorState *editor) {
  if (interfaceTestText) {
    UIInterfaceFileParse(editor, interfaceTestText, interfaceTestText + interfaceTestSize);
    return;
  }
  const ResPackItem *item = ResPackFind("interface");
  if (!item || !ResPackIsLoaded()) return;
  const char *text = reinterpret_cast<const char *>(ResPack(item->offset));
  UIInterfaceFileParse(editor, text, text + item->size);
}

// Copies of the template elements in front of the main elements already there.
// Without the memory for both, the template goes too, so the main array never
// starts with anything but template copies (the cluster layout relies on it).
void MainTemplateInsert(EditorState *editor) {
  uint64_t templateCount = editor->templateElements.count, mainCount = editor->main.count;
  if (templateCount == 0) return;
  UIElement *items = static_cast<UIElement *>(malloc((templateCount + mainCount) * sizeof(UIElement)));
  if (!items) {
    UIElementArrayFree(&editor->templateElements);
    return;
  }
  memcpy(items, editor->templateElements.items, templateCount * sizeof(UIElement));
  if (mainCount) memcpy(items + templateCount, editor->main.items, mainCount * sizeof(UIElement));
  free(editor->main.items);
  editor->main = UIElementArray{items, templateCount + mainCount, templateCount + mainCount};
}

// A drag in progress ends as a release would end it (the host hears the end
// of the gesture), and no pointer into the element arrays survives them.
void EditorPointerRelease(EditorState *editor, MyPlugin *instance) {
  UIElement *dragged = editor->hiddenPointerElement;
  editor->hiddenPointerElement = nullptr;
  editor->captureElement = nullptr;
  if (dragged && dragged->handler) {
    UIMouseEvent event = {};
    event.x = DesignFromPixels(editor->pressPosition[0], UISettingsScale());
    event.y = DesignFromPixels(editor->pressPosition[1], UISettingsScale());
    dragged->handler(instance, editor, instance, dragged, MSG_RELEASE, &event);
  }
  instance->feedback.draggedParameter.store(-1, std::memory_order_release);
  editor->assignSource = nullptr;
  editor->assignSlot = -1;
  editor->textClip = nullptr;
  editor->hoveredIndex = -1;
}

// A panel marked close-on-destroy closes as its own page switch would, and a
// tutorial step waiting for that page moves on. Any other panel simply goes,
// except the bank job's wait page: its paint is what joins the running job,
// so it stays for the next open.
void EditorPanelClose(EditorState *editor) {
  const PanelTemplate *panel = editor->openPanel;
  if (!panel || panel == &BankJobWaitPanel) return;
  editor->openPanel = nullptr;
  editor->page = 0;
  EditorPanelRebuild(editor);
  if (panel->closeOnDestroy) TutorialCheckPage(editor);
}

void OwnedListsFree(EditorState *editor) {
  UIOwnedListFree(&editor->mainOwned);
  UIOwnedListFree(&editor->panelOwned);
  UIOwnedListFree(&editor->tutorialOwned);
}

}  // namespace

void EditorInterfaceSetForTesting(const char *text, uint64_t size) {
  interfaceTestText = text;
  interfaceTestSize = text ? size : 0;
}

bool EditorInitialise(EditorState *editor, MyPlugin *instance) {
  if (std::atomic_ref<uint8_t>(editor->editorOpen).load(std::memory_order_acquire)) return false;
  std::atomic_ref<uint8_t>(editor->editorOpen).store(1, std::memory_order_release);
  editor->dirty = 1;
  if (editor->templateElements.count == 0) {
    InterfaceParse(editor);
    MainTemplateInsert(editor);
  }
  editor->assignSlot = -1;
  editor->hoveredIndex = -1;
  FftPlanInitialise(&editor->fftPlan, PREVIEW_FFT_SIZE);
  for (CurveGrid &grid : editor->curveGrids) grid = {CurveGridHorizontal, CurveGridVertical};
  editor->tabMask = EDITOR_INITIAL_TAB_MASK;
  EditorPanelRebuild(editor);
  PlatformGraphicsInitialiseInstance(instance);
  memset(editor->placements, 0, sizeof(editor->placements));
  return true;
}

void EditorDestroy(EditorState *editor, MyPlugin *instance) {
  std::atomic_ref<uint8_t>(editor->editorOpen).store(0, std::memory_order_release);
  EditorPointerRelease(editor, instance);
  UserFoldersFree(editor);
  FftPlanDestroy(&editor->fftPlan);
  EditorPanelClose(editor);
  free(editor->tutorialStep);
  editor->tutorialStep = nullptr;
  UIElementArrayFree(&editor->main);
  UIElementArrayFree(&editor->templateElements);
  UIElementArrayFree(&editor->panel);
  UIElementArrayFree(&editor->tutorial);
  OwnedListsFree(editor);
  PlatformGraphicsDestroyInstance(instance);
}
