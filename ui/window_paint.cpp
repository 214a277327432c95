// Painting the editor window: cluster layout, full or partial paints, the
// elements, the modulation-assign, panel, tutorial and file-drag overlays,
// and the entry points that repaint on demand and on the refresh timer.
#include <pthread.h>
#include <stdlib.h>

#include <atomic>

#include "base/dialog.h"
#include "content/sample_index.h"
#include "content/editor_hook.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "ui/editor_entry.h"
#include "ui/editor_state.h"
#include "ui/palette.h"
#include "ui/skin.h"
#include "ui/text.h"
#include "ui/tutorial_step.h"
#include "ui/window.h"

namespace {

// Values of the byte that MSG_PAINT carries. Handlers receive its address, which is valid only
// during the call.
constexpr uint8_t PaintNormal = 0;
constexpr uint8_t PaintAsAssignTarget = 1;

void SendPaint(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, uint8_t flag) {
  if (element->handler) element->handler(instance, editor, owner, element, MSG_PAINT, &flag);
}

// The window's rectangle: PageMain's design size, cut at the surface.
void FillWindow(EditorState *editor, uint32_t colour) {
  const SkinImage *page = &SkinImages[SKIN_PAGE_MAIN];
  DrawFillRectScaled(&editor->surface, 0, 0, page->designWidth, page->designHeight, colour);
}

// 1 when the element's parameter has an enable switch that is off.
uint8_t ElementDisabled(const float *live, const UIElement *element) {
  // An element without a valid parameter is never disabled.
  if (!ParameterIndexIsValid(element->param)) return 0;
  // An enableParameter of 0 stands for no switch, so parameter 0 itself cannot serve as one. The
  // live value is a float split at the middle: 0.4 is off, 0.5 is on.
  int32_t enable = ParameterTable[element->param].enableParameter;
  return enable != 0 && ParameterIndexIsValid(enable) && live[enable] < 0.5f;
}

// Covers the finished window and paints again only the elements that can take the press. It reads
// element->disabled, which the element loop in EditorPaint sets, so it has to run after that loop.
void PaintAssignMode(MyPlugin *instance, EditorState *editor, MyPlugin *owner) {
  const float *live = instance->parameters;
  FillWindow(editor, Palette[PAL_MOD_DEST_SEL_BACKGROUND]);
  for (uint64_t i = 0; i < editor->main.count; i++) {
    UIElement *element = &editor->main.items[i];
    if (!ElementVisible(live, editor, element)) continue;
    // The same condition by which EditorMouseRoute accepts a press during assignment. If they
    // drift apart, the window highlights elements that don't respond.
    bool target = (element->flags & ELEMENT_ALLOW_IN_MOD_ASSIGN) ||
                  (ParameterIndexIsValid(element->param) && ParameterTable[element->param].modulatable && !element->disabled);
    if (target) {
      SendPaint(instance, editor, owner, element, PaintAsAssignTarget);
    } else if (element->param == editor->assignSlot) {
      // The text field is a fixed 100 wide and centred on the element, whatever its width: with x
      // 200 and w 40 it runs from 170 to 270, around the middle at 220.
      DrawText(&editor->surface, L"Click target...", element->x + element->w / 2 - 50, element->y, 100, element->h,
               Palette[PAL_TXT_DEFAULT], TEXT_ALIGN_CENTRE, 0, nullptr);
    }
  }
  const UIElement *source = editor->assignSource;
  // Targets are stored as index plus one, so non-zero means there is an assignment to remove.
  if (ParameterIndexIsValid(editor->assignSlot) && live[editor->assignSlot] != 0 && source &&
      ElementVisible(live, editor, source)) {
    const int32_t *box = editor->removeAssignBox;
    DrawFillRectScaled(&editor->surface, box[0], box[1], box[2], 20, Palette[PAL_REMOVE_ASSIGN_FILL]);
    DrawRectOutline(&editor->surface, box[0], box[1], box[2], 20, Palette[PAL_REMOVE_ASSIGN_BORDER], 1);
    DrawText(&editor->surface, L"Remove assign", box[0], box[1], box[2], 20, Palette[PAL_TXT_DEFAULT],
             TEXT_ALIGN_CENTRE, 0, nullptr);
  }
}

// The wait page: the dimmed window with "Please wait..." and the job's title.
void PaintBankJobWait(EditorState *editor) {
  const SkinImage *page = &SkinImages[SKIN_PAGE_MAIN];
  int32_t w = page->designWidth, middle = page->designHeight / 2;
  // With a design height of 600 the middle is 300, which puts the two lines of text at 250 and
  // 280.
  FillWindow(editor, Palette[PAL_POPUP_STRONG_BACKGROUND]);
  DrawText(&editor->surface, L"Please wait...", 0, middle - 50, w, 30, Palette[PAL_TXT_DEFAULT], TEXT_ALIGN_CENTRE, 0,
           nullptr);
  // Null on the last wait page, because BankJobPoll frees the title in the same paint, before this
  // runs.
  if (editor->bankJobTitle)
    DrawText(&editor->surface, editor->bankJobTitle, 0, middle - 20, w, 30, Palette[PAL_TXT_DEFAULT],
             TEXT_ALIGN_CENTRE, 0, nullptr);
}

// The window dimmed around the step's target, the text box with the step's
// text, and the overlay's buttons.
void PaintTutorial(MyPlugin *instance, EditorState *editor, MyPlugin *owner) {
  const TutorialStep *step = static_cast<const TutorialStep *>(editor->tutorialStep);
  const SkinImage *page = &SkinImages[SKIN_PAGE_MAIN];
  int32_t width = page->designWidth, height = page->designHeight;
  int32_t tx = step->targetX, ty = step->targetY, tw = step->targetW, th = step->targetH;
  uint32_t dim = Palette[PAL_POPUP_MEDIUM_BACKGROUND];
  // Four rectangles that meet without overlapping, so no area is dimmed twice. In an 800 by 600
  // window with a 50 by 40 target at 100, 200, they cover rows 0 to 200, rows 240 to 600, and,
  // between those, columns 0 to 100 and 150 to 800.
  DrawFillRectScaled(&editor->surface, 0, 0, width, ty, dim);
  DrawFillRectScaled(&editor->surface, 0, ty + th, width, height - (ty + th), dim);
  DrawFillRectScaled(&editor->surface, 0, ty, tx, th, dim);
  DrawFillRectScaled(&editor->surface, tx + tw, ty, width - (tx + tw), th, dim);
  const int32_t *box = editor->tutorialBox;  // text x, margin, text width, text height, text y
  int32_t x = box[0], margin = box[1], textWidth = box[2], textHeight = box[3], y = box[4];
  // The background extends half the margin plus 39 beyond the text on the left and right, and half
  // the margin plus 4 above and below. With x 200, margin 20 and text width 300, it starts at 151
  // and is 398 wide, ending at 549.
  DrawFillRoundedRectScaled(&editor->surface, x - margin / 2 - 39, y - margin / 2 - 4, margin + textWidth + 78,
                            margin + textHeight + 8, Palette[PAL_MENU_BACKGROUND], 3);
  wchar_t text[TUTORIAL_TEXT_BYTES];
  TutorialStepText(step, text);
  DrawText(&editor->surface, text, x, y - 1, textWidth, height - y, Palette[PAL_TXT_MENU], TEXT_ALIGN_WRAP, 0,
           nullptr);
  // Painted last so that the buttons lie on top of the box and the dimming.
  EditorPaintElementList(instance, editor, owner, &editor->tutorial);
}

// Dims the window, then asks each visible element whether it would take a file and lifts those
// that say yes above the dimming. Handlers get this question on every paint during a file drag, so
// MSG_DRAG_OVER should only answer and not act.
void PaintFileDrag(MyPlugin *instance, EditorState *editor, MyPlugin *owner) {
  FillWindow(editor, Palette[PAL_POPUP_MEDIUM_BACKGROUND]);
  // With a panel open, only its elements are offered as targets.
  UIElementArray *array = editor->openPanel ? &editor->panel : &editor->main;
  for (uint64_t i = 0; i < array->count; i++) {
    UIElement *element = &array->items[i];
    if (!ElementVisible(instance->parameters, editor, element) || !element->handler) continue;
    UIMouseEvent event = {};
    // The element's own corner stands in for the pointer and is already in design units, so
    // nothing is converted.
    event.x = element->x;
    event.y = element->y;
    element->handler(instance, editor, owner, element, MSG_DRAG_OVER, &event);
    if (!event.result) continue;
    // The larger rectangle shows as a border of 3 on each side once the fill below covers its
    // middle. The element is then painted again, as both would otherwise hide it.
    DrawFillRectScaled(&editor->surface, element->x - 3, element->y - 3, element->w + 6, element->h + 6,
                       Palette[PAL_TARGET_HINT_BORDER]);
    DrawFillRectScaled(&editor->surface, element->x, element->y, element->w, element->h,
                       Palette[PAL_TARGET_HINT_FILL]);
    SendPaint(instance, editor, owner, element, PaintNormal);
  }
}

}  // namespace

// A marker: EditorPaint recognises the wait page by comparing openPanel with this address, and
// draws it itself instead of through a paint callback.
const PanelTemplate BankJobWaitPanel = {nullptr, 0, 0, nullptr, nullptr};

// Returns false while the worker is still running, without blocking the paint that asks. A job
// that was never started counts as finished.
bool BankJobPoll(MyPlugin *instance) {
  WorkerThread *job = &instance->bankJob;
  if (WorkerThreadIsStarted(job) && !WorkerThreadTryJoin(job)) return false;
  if (WorkerThreadIsStarted(job)) WorkerThreadFreeJob(job);
  EditorState *editor = instance->editor;
  editor->dirty = 1;
  // The index is rebuilt only after the worker has been joined, so the two never overlap.
  SampleDatabaseClear();
  SampleDatabaseLoadIndex();
  // The editor owns the title and the message as malloc'd strings. Both pointers are reset after
  // freeing because later paints test the title and later polls the message.
  free(editor->bankJobTitle);
  editor->bankJobTitle = nullptr;
  if (editor->bankJobMessage) {
    DialogShowError(instance, editor->bankJobMessage);
    free(editor->bankJobMessage);
    editor->bankJobMessage = nullptr;
  }
  return true;
}

// Draws from back to front: elements, previews, assignment, panel, tutorial, value popup or
// tooltip, and file drag on top. A partial request is raised to a full one whenever an overlay, a
// drag or sound needs the whole window.
void EditorPaint(MyPlugin *instance, EditorState *editor, MyPlugin *owner, bool partial) {
  EditorLayoutClusters(instance, editor);
  bool soundActive = instance->feedback.soundActive.load(std::memory_order_relaxed) != 0;
  bool assignMode = editor->assignSlot != -1;
  // soundWasActive buys one more full paint after the sound stops. On that paint soundActive is 0
  // but the old flag is still 1; the flag is then cleared, and the next paint may be partial.
  if (editor->hiddenPointerElement || assignMode || editor->fileDragActive || soundActive || editor->soundWasActive ||
      editor->captureElement || editor->tutorialStep) {
    partial = false;
    editor->soundWasActive = soundActive;
  } else {
    editor->soundWasActive = 0;
  }
  if (!partial) SynthEditorHook(instance, editor, owner, HOOK_PAINT_OVERLAYS, 0, nullptr);
  // The poll also runs on a partial paint, although the wait page itself is drawn only on a full
  // one.
  if (editor->openPanel == &BankJobWaitPanel) {
    // The paint that notices the end still shows the wait page; the next shows the editor.
    if (BankJobPoll(instance)) {
      editor->openPanel = nullptr;
      editor->page = 0;
      EditorPanelRebuild(editor);
      TutorialCheckPage(editor);
    }
    if (!partial) PaintBankJobWait(editor);
    return;
  }

  // A partial paint repaints only the voice-count elements, and only while no panel is open.
  const float *live = instance->parameters;
  for (uint64_t i = 0; i < editor->main.count; i++) {
    UIElement *element = &editor->main.items[i];
    if (!ElementVisible(live, editor, element)) continue;
    if (partial && (editor->openPanel || element->handler != PolyphonyButtonHandler)) continue;
    // Refreshed just before painting, since handlers, PaintAssignMode and EditorMouseRoute read
    // the stored flag instead of working it out. Hidden or skipped elements keep their old value.
    element->disabled = ElementDisabled(live, element);
    SendPaint(instance, editor, owner, element, PaintNormal);
  }
  SynthEditorHook(instance, editor, owner, HOOK_PAINT_PREVIEWS, partial, nullptr);
  if (!partial && assignMode) PaintAssignMode(instance, editor, owner);
  if (!partial && editor->openPanel) {
    // The panel's own paint is optional and comes before its elements, which would otherwise be
    // covered. Its last two arguments are in the opposite order to a handler's.
    if (editor->openPanel->paint) editor->openPanel->paint(instance, owner, editor);
    EditorPaintElementList(instance, editor, owner, &editor->panel);
  }
  // Needs no test of partial, because an active tutorial step has already forced a full paint
  // above; the same holds for the file drag below.
  if (editor->tutorialStep) PaintTutorial(instance, editor, owner);
  if (!partial) {
    // Only one of the two is shown, and a hidden-pointer drag takes precedence over capture.
    if (editor->hiddenPointerElement) {
      SynthEditorHook(instance, editor, owner, HOOK_PAINT_VALUE_POPUP, editor->hiddenPointerElement->param,
                      editor->hiddenPointerElement);
    } else if (editor->captureElement && editor->captureElement->handler) {
      editor->captureElement->handler(instance, editor, owner, editor->captureElement, MSG_PAINT_TOOLTIP, nullptr);
    }
  }
  if (editor->fileDragActive) PaintFileDrag(instance, editor, owner);
}

void EditorPaintIfDirty(MyPlugin *instance) {
  EditorState *editor = instance->editor;
  if (editor->dirty) EditorPaint(instance, editor, instance, false);
  editor->dirty = 0;
}

// Moves values set by the host into the live parameters and the current patch, and returns whether
// there were any.
bool EditorSyncHostParameters(MyPlugin *instance) {
  // Only the plug-in's host setter raises the flag; the standalone never takes the locks.
  if (!std::atomic_ref<uint8_t>(instance->hostParametersPending).load(std::memory_order_acquire)) return false;
  // ParameterMutex is taken first and the host mutex second. Code that needs both must keep this
  // order, or two threads can block each other.
  pthread_mutex_lock(&ParameterMutex);
  pthread_mutex_lock(&instance->hostParameterMutex);
  // Looked at again under the locks, because another caller may have emptied the set since the
  // first check.
  bool pending = instance->hostParametersPending != 0;
  if (pending) {
    for (int i = 0; i < PARAMETER_COUNT; i++) {
      // One bit per parameter, eight to a byte: parameter 13 is bit 5 of byte 1, mask 32.
      uint8_t bit = static_cast<uint8_t>(1u << (i % 8));
      if (!(instance->hostParameterDirty[i / 8] & bit)) continue;
      // Live value and patch are written together so that they don't disagree, and only for marked
      // parameters, which leaves all others as the editor set them.
      instance->parameters[i] = instance->hostParameters[i];
      instance->currentPatch.program.data[i] = instance->hostParameters[i];
      instance->hostParameterDirty[i / 8] &= static_cast<uint8_t>(~bit);
    }
    instance->hostParametersPending = 0;
  }
  pthread_mutex_unlock(&instance->hostParameterMutex);
  pthread_mutex_unlock(&ParameterMutex);
  return pending;
}

// Host values are fetched before the idle test, so they arrive even when the engine is idle. A
// change asks for a full paint, and otherwise a partial one is enough. Returns false when nothing
// was painted.
bool EditorTimerTick(MyPlugin *instance) {
  bool changed = EditorSyncHostParameters(instance);
  bool idle = instance->feedback.idle.load(std::memory_order_relaxed) != 0;
  if (!changed && idle) return false;
  EditorPaint(instance, instance->editor, instance, !changed);
  return true;
}
