// The tutorial overlay: tutorials read from the resource pack, the step
// shown with its back, next and close buttons, and the help button's menu.
#pragma once
#include <stdint.h>

#include "ui/builtin_elements.h"
#include "ui/element.h"
#include "ui/tutorial_step.h"

struct EditorState;
struct MenuContext;
struct MyPlugin;

// Directory rows the help menu and TutorialOpen look at (0..64).
constexpr int32_t TUTORIAL_DIRECTORY_ROWS = 65;
// Item k of the help menu starts a new column when k > 0 and k is a multiple of this.
constexpr int32_t TUTORIAL_MENU_COLUMN_ITEMS = 31;

// The resource-pack bytes of a directory row (the pack must be loaded).
const uint8_t *FactoryDirectoryData(int32_t row);

// The number of steps of the tutorial in directory row `row`: 0 for a row
// outside the directory, a pack not loaded, an entry shorter than its header,
// another magic or a non-zero version.
int32_t TutorialStepCount(int32_t row);
// Copies step `index` of that tutorial; false when it has no such step.
bool TutorialStepRead(int32_t row, int32_t index, TutorialStep *step);

// Help-menu callback: starts the tutorial whose directory row is the chosen
// tag, replacing one that runs. A row outside 0..64 or an entry without
// steps starts nothing and leaves a running tutorial as it was.
void TutorialOpen(MenuContext *context);
// Shows a step: frees the previous overlay elements, copies the step, resets
// the patch (flag bit 0), records the page it waits for (flag bit 1, from
// next, which is null after the last step), sets the page filter and tab
// mask, lays out the text box beside the target, appends the back, next,
// close and text-backing elements, and switches to the step's page.
void TutorialShowStep(MyPlugin *instance, EditorState *editor, const TutorialStep *step, const TutorialStep *next);

int TutorialBackButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                              int message, void *data);
int TutorialNextButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                              int message, void *data);
int TutorialCloseButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                               int message, void *data);
