// The tutorial overlay: reading tutorials from the resource pack, laying out
// a step's text box and buttons, navigation, the page check and the help menu.
#include "editor/tutorial.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "base/respack.h"
#include "content/factory_directory.h"
#include "content/patch.h"
#include "editor/editor_page.h"
#include "ui/editor_state.h"
#include "ui/menu_context.h"
#include "ui/menu_item.h"
#include "ui/platform_services.h"
#include "ui/skin.h"
#include "ui/text.h"

namespace {

constexpr char TutorialPrefix[] = "tutorials/";
constexpr uint64_t TutorialPrefixLength = sizeof(TutorialPrefix) - 1;

// Text box: width and margin, and its distance from the window's edges and the target.
constexpr int32_t BoxWidth = 250, BoxMargin = 12, BoxEdge = 60, BoxGap = 12;

// Indices into EditorState.tutorialPosition and tutorialBox.
enum { PositionRow, PositionStep, PositionCount, PositionWaitPage };
enum { BoxX, BoxMarginIndex, BoxWidthIndex, BoxTextHeight, BoxY };

uint64_t ReadLittle64(const uint8_t *bytes) {
  uint64_t value = 0;
  for (int i = 0; i < 8; i++) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return value;
}

// Shows step `index` of the running tutorial with the step after it, when it
// has that step; the index is stored either way.
void TutorialGoTo(MyPlugin *instance, EditorState *editor, int32_t index) {
  editor->tutorialPosition[PositionStep] = index;
  int32_t row = editor->tutorialPosition[PositionRow];
  TutorialStep step, next;
  if (!TutorialStepRead(row, index, &step)) return;
  bool hasNext = TutorialStepRead(row, index + 1, &next);
  TutorialShowStep(instance, editor, &step, hasNext ? &next : nullptr);
}

UIElement TutorialElement(int32_t x, int32_t y, int32_t w, int32_t h, UIElementHandler handler, bool disabled) {
  UIElement element = UIElementPlain(x, y, w, h, handler);
  element.disabled = disabled;
  return element;
}

// The three buttons: their image faded while disabled, the highlight the
// element's size with radius 2, and on activate the action.
int TutorialButton(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                   void *data, int image) {
  ElementBaseHandler(instance, editor, owner, element, message, data);
  if (message == MSG_PAINT_CONTENT) {
    DrawImageFaded(&editor->surface, &SkinImages[image], element->x - 2, element->y - 1, element->disabled ? 79 : 255);
  } else if (message == MSG_GET_HIGHLIGHT) {
    UIHighlight *highlight = static_cast<UIHighlight *>(data);
    highlight->w = element->w;
    highlight->h = element->h;
    highlight->radius = 2;
  }
  // Acting may free the overlay's elements, this one included: nothing reads it after.
  return message == MSG_ACTIVATE && !element->disabled;
}

}  // namespace

const uint8_t *FactoryDirectoryData(int32_t row) { return ResPack(FactoryDirectoryOffsets[row]); }

int32_t TutorialStepCount(int32_t row) {
  int32_t rows = FactoryDirectoryCount < TUTORIAL_DIRECTORY_ROWS ? FactoryDirectoryCount : TUTORIAL_DIRECTORY_ROWS;
  if (row < 0 || row >= rows || !ResPackIsLoaded()) return 0;
  uint64_t size = FactoryDirectory[row].size;
  // An entry shorter than its header has no steps; nothing past its end is read.
  if (size < TUTORIAL_HEADER_BYTES) return 0;
  const uint8_t *entry = FactoryDirectoryData(row);
  if (ReadLittle64(entry) != TUTORIAL_MAGIC || ReadLittle64(entry + 8) != TUTORIAL_VERSION) return 0;
  return static_cast<int32_t>((size - TUTORIAL_HEADER_BYTES) / sizeof(TutorialStep));
}

bool TutorialStepRead(int32_t row, int32_t index, TutorialStep *step) {
  if (index < 0 || index >= TutorialStepCount(row)) return false;
  memcpy(step, FactoryDirectoryData(row) + TUTORIAL_HEADER_BYTES + static_cast<uint64_t>(index) * sizeof(TutorialStep),
         sizeof(TutorialStep));
  return true;
}

void TutorialOpen(MenuContext *context) {
  int32_t row = context->chosen;
  int32_t count = TutorialStepCount(row);
  if (count < 1) return;
  EditorState *editor = context->editor;
  editor->tutorialPosition[PositionRow] = row;
  editor->tutorialPosition[PositionCount] = count;
  TutorialGoTo(context->instance, editor, 0);
}

void TutorialShowStep(MyPlugin *instance, EditorState *editor, const TutorialStep *step, const TutorialStep *next) {
  UIElementArrayFree(&editor->tutorial);
  UIOwnedListFree(&editor->tutorialOwned);
  if (!editor->tutorialStep) editor->tutorialStep = malloc(sizeof(TutorialStep));
  TutorialStep *shown = static_cast<TutorialStep *>(editor->tutorialStep);
  if (!shown) return;
  memcpy(shown, step, sizeof(TutorialStep));
  if (shown->flags & TUTORIAL_STEP_RESET_PATCH) {
    PatchHistoryPush(instance);
    PatchInitialise(instance);
  }
  if ((shown->flags & TUTORIAL_STEP_WAIT_FOR_PAGE) && next) editor->tutorialPosition[PositionWaitPage] = next->page;
  editor->pageFilter = shown->pageFilter;
  editor->tabMask = shown->tabMask;

  // The box centred under the target, kept 60 units inside the window's
  // edges; above the target when it would reach within 60 units of the bottom.
  const SkinImage &page = SkinImages[SKIN_PAGE_MAIN];
  int32_t centre = shown->targetX + shown->targetW / 2;
  int32_t x = centre + BoxWidth / 2 <= page.designWidth - BoxEdge ? centre - BoxWidth / 2
                                                                    : page.designWidth - BoxEdge - BoxWidth;
  if (x < BoxEdge) x = BoxEdge;
  wchar_t text[TUTORIAL_TEXT_BYTES];
  TutorialStepText(shown, text);
  int32_t textHeight = DrawMeasureWrappedText(text, BoxWidth, 0);
  int32_t below = shown->targetY + shown->targetH + BoxGap;
  int32_t y = below + textHeight <= page.designHeight - BoxEdge ? below : shown->targetY - textHeight - BoxGap;
  int32_t *box = editor->tutorialBox;
  box[BoxX] = x;
  box[BoxMarginIndex] = BoxMargin;
  box[BoxWidthIndex] = BoxWidth;
  box[BoxTextHeight] = textHeight;
  box[BoxY] = y;

  int32_t index = editor->tutorialPosition[PositionStep], count = editor->tutorialPosition[PositionCount];
  int32_t buttonY = y - 10 + textHeight / 2;
  const UIElement elements[] = {
      TutorialElement(x - 39, buttonY, 29, 21, TutorialBackButtonHandler, index == 0),
      TutorialElement(x + 260, buttonY, 29, 21, TutorialNextButtonHandler, index == count - 1),
      TutorialElement(10, 10, 108, 21, TutorialCloseButtonHandler, false),
      TutorialElement(x - 45, y - 10, 340, textHeight + 20, UIInertHandler, false),
  };
  for (const UIElement &element : elements) UIElementArrayAppend(&editor->tutorial, &element);
  // Last, so that a step the page switch already advances past leaves its
  // successor's overlay, not a mixture of both.
  EditorSetPage(editor, shown->page);
}

void TutorialCheckPage(EditorState *editor) {
  const TutorialStep *step = static_cast<const TutorialStep *>(editor->tutorialStep);
  if (!step || editor->page != editor->tutorialPosition[PositionWaitPage] ||
      !(step->flags & TUTORIAL_STEP_WAIT_FOR_PAGE))
    return;
  TutorialGoTo(editor->instance, editor, editor->tutorialPosition[PositionStep] + 1);
}

int TutorialBackButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                              int message, void *data) {
  if (TutorialButton(instance, editor, owner, element, message, data, SKIN_TUTORIAL_LEFT))
    TutorialGoTo(instance, editor, editor->tutorialPosition[PositionStep] - 1);
  return 0;
}

int TutorialNextButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                              int message, void *data) {
  if (TutorialButton(instance, editor, owner, element, message, data, SKIN_TUTORIAL_RIGHT))
    TutorialGoTo(instance, editor, editor->tutorialPosition[PositionStep] + 1);
  return 0;
}

int TutorialCloseButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                               int message, void *data) {
  // The elements stay (inert without a step copy) until the next step replaces them.
  if (TutorialButton(instance, editor, owner, element, message, data, SKIN_TUTORIAL_EXIT)) {
    free(editor->tutorialStep);
    editor->tutorialStep = nullptr;
  }
  return 0;
}

int HelpButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                      void *data) {
  ElementBaseHandler(instance, editor, owner, element, message, data);
  if (message == MSG_PAINT_CONTENT) {
    DrawImage(&editor->surface, &SkinImages[SKIN_HELP_BUTTON], element->x - 2, element->y - 1, true);
  } else if (message == MSG_GET_HIGHLIGHT) {
    UIHighlight *highlight = static_cast<UIHighlight *>(data);
    highlight->w = element->w;
    highlight->h = element->h;
    highlight->radius = 12;
  } else if (message == MSG_ACTIVATE) {
    MenuItemRecord items[TUTORIAL_DIRECTORY_ROWS] = {};
    uint64_t count = 0;
    for (int32_t row = 0; row < TUTORIAL_DIRECTORY_ROWS && row < FactoryDirectoryCount; row++) {
      const FactoryDirectoryRow &entry = FactoryDirectory[row];
      if (!entry.path || strlen(entry.path) <= TutorialPrefixLength ||
          strncmp(entry.path, TutorialPrefix, TutorialPrefixLength) != 0)
        continue;
      items[count].label = entry.name;
      items[count].text = wcsdup(entry.name);
      items[count].tag = static_cast<uint64_t>(row);
      count++;
    }
    qsort(items, count, sizeof(items[0]), MenuItemCompare);
    for (uint64_t k = 0; k < count; k++) items[k].newColumn = k > 0 && k % TUTORIAL_MENU_COLUMN_ITEMS == 0;
    PlatformMenuShow2(instance, element, items, count, TutorialOpen, nullptr, true, false);
  }
  return 0;
}
