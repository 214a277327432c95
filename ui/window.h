// The window core's element functions: visibility, hit testing, hover, the
// cluster layout of the effect slots, and the open panel's elements.
#pragma once
#include <stdint.h>

#include "ui/element.h"

struct EditorState;
struct MyPlugin;

// Set on a clustered element while no placement shows its cluster; the
// visibility test honours it on every page.
constexpr uint16_t ELEMENT_CLUSTER_HIDDEN = 0x8000;

// The effect-slot parameters whose values place the effect units' clusters,
// and the horizontal offset of each slot.
constexpr int EDITOR_EFFECT_SLOTS = 3;

struct UIPoint {
  int32_t x, y;  // design units
};

// (page -1 or the page filter) and (no condition or the live value of matchP
// equals matchI exactly) and no tab bit outside the editor's tab mask.
bool ElementVisible(const float *live, const EditorState *editor, const UIElement *element);
// Visible, not ELEMENT_NO_HIT, and x ≤ px < x + w and y ≤ py < y + h.
bool ElementHitTest(const UIElement *element, UIPoint point, const EditorState *editor, const float *live);
// The first element in array order that passes the hit test, or -1.
int32_t ElementArrayHitTest(const UIElementArray *array, UIPoint point, const EditorState *editor, const float *live);
// Tutorial elements while a step is shown (the first hit wins); else only the
// panel's while one is open (modal); else the main elements. *found is the
// array of the hit, null for none.
int32_t EditorHitTest(UIPoint point, EditorState *editor, MyPlugin *instance, UIElementArray **found);
// Unless a panel is open: the hovered index becomes the main element under the
// pixel point, or -1.
void EditorHoverUpdate(int32_t x, int32_t y, EditorState *editor, MyPlugin *instance);
// Recomputes the effect-slot placements; when any changed, restores the
// template positions and places or hides every clustered main element.
bool EditorLayoutClusters(MyPlugin *instance, EditorState *editor);
// Empties the panel elements and frees what they own; with a panel open,
// copies its template in and runs its init callback.
void EditorPanelRebuild(EditorState *editor);
void EditorPanelOffsetElements(EditorState *editor, int32_t dx, int32_t dy);
// MSG_PAINT (flag 0) to every element of the array in order, without a visibility test.
void EditorPaintElementList(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElementArray *array);

// Routes a left press (MSG_LEFT_DOWN), right press (MSG_RIGHT_DOWN), right
// release (MSG_RIGHT_UP) or hover (MSG_HOVER) with the event in top-down
// pixels, converted to design units in place; returns the event's result.
int32_t EditorMouseRoute(MyPlugin *instance, EditorState *editor, MyPlugin *owner, int32_t kind, UIMouseEvent *event);
// The end of every move and button: MSG_HOVER to the capture element or the
// element under the pointer, its answer as the cursor, and a repaint.
void EditorHoverStep(MyPlugin *instance);
// A full paint, or a partial one (only what changes while sound plays) when
// nothing asks for more. Draws into the editor's surface.
void EditorPaint(MyPlugin *instance, EditorState *editor, MyPlugin *owner, bool partial);

// The empty panel of the bank job's wait page (page -6): while it is open the
// paint shows "Please wait..." and polls the job.
extern const PanelTemplate BankJobWaitPanel;
// False while the bank job still runs; otherwise joins and frees it, reloads
// the sample index, shows the message the job left, and returns true.
bool BankJobPoll(MyPlugin *instance);

// Element `polyphony`: "sounding/limit" text and the voice-mode menu. The
// editor defines it; partial paints repaint only the elements it handles.
int PolyphonyButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                           int message, void *data);

struct MenuContext;

// The central parameter menu at the pointer: records the parameter, builds
// ParameterMenu with its Reset, Copy and Paste items, and answers with
// ParameterMenuOpen.
void ParameterMenuShow(MyPlugin *instance, int32_t index);
// The mode menu of preview slot `slot` at the pointer, answered by PreviewModeMenu.
void PreviewModeMenuShow(MyPlugin *instance, int32_t slot);

// Defined by the editor. The items of a parameter's context menu (typed
// entry, the kind's own items, and with the clipboard flag Reset, Copy and
// Paste); true when an item acted.
bool ParameterMenu(MenuContext *context, int32_t index, bool withClipboard);
// Answers the central parameter menu for the parameter ParameterMenuShow recorded.
void ParameterMenuOpen(MenuContext *context);
// Body and answer of the preview-slot menu ("Oscilloscope", "Harmonic levels")
// for the slot the window core recorded.
void PreviewModeMenu(MenuContext *context);
