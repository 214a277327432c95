// The window core's element functions: which elements show, which one lies
// under a point, where the effect units' clusters go, and the panel's elements.
#include "ui/window.h"

#include <string.h>

#include "engine/instance.h"
#include "engine/parameter_ids.h"
#include "ui/design_units.h"
#include "ui/editor_state.h"
#include "ui/ui_settings.h"

namespace {

// Decides which UI elements are live and where they sit. Painting sends a message to each
// element's handler, while hit testing goes through ElementVisible, so page, condition, tab and
// cluster state all limit what the pointer can reach. EditorLayoutClusters turns the effect-slot
// parameters into placements and rewrites the main elements from their templates, while
// EditorPanelRebuild replaces the panel's elements when openPanel has changed. The three tables
// here share the slot as their index.
const int32_t SlotParameters[EDITOR_EFFECT_SLOTS] = {PARAM_EFFECT_SLOT_1, PARAM_EFFECT_SLOT_2, PARAM_EFFECT_SLOT_3};
const int32_t SlotOffsets[EDITOR_EFFECT_SLOTS] = {0, 349, 698};
const int32_t EmptySlotClusters[EDITOR_EFFECT_SLOTS] = {98, 99, 100};

}  // namespace

bool ElementVisible(const float *live, const EditorState *editor, const UIElement *element) {
  if (element->flags & ELEMENT_CLUSTER_HIDDEN) return false;
  if (element->page != -1 && element->page != editor->pageFilter) return false;
  if (element->matchP != 0) {
    // A condition on a parameter outside the table never holds.
    if (!ParameterIndexIsValid(element->matchP)) return false;
    if (live[element->matchP] != element->matchI) return false;
  }
  // Every tab bit the element asks for must be set in the editor: mask 5 against an editor mask of
  // 1 leaves 4, so it is hidden. A mask of 0 shows on every tab.
  return (element->tabMask & ~editor->tabMask) == 0;
}

bool ElementHitTest(const UIElement *element, UIPoint point, const EditorState *editor, const float *live) {
  if (!ElementVisible(live, editor, element) || (element->flags & ELEMENT_NO_HIT)) return false;
  // The far edges are exclusive, so touching elements never share a point, and the sums are 64-bit
  // so that a large x + w cannot overflow.
  return point.x >= element->x && static_cast<int64_t>(point.x) < static_cast<int64_t>(element->x) + element->w &&
         point.y >= element->y && static_cast<int64_t>(point.y) < static_cast<int64_t>(element->y) + element->h;
}

int32_t ElementArrayHitTest(const UIElementArray *array, UIPoint point, const EditorState *editor, const float *live) {
  for (uint64_t i = 0; i < array->count; i++)
    if (ElementHitTest(&array->items[i], point, editor, live)) return static_cast<int32_t>(i);
  return -1;
}

int32_t EditorHitTest(UIPoint point, EditorState *editor, MyPlugin *instance, UIElementArray **found) {
  const float *live = instance->parameters;
  *found = nullptr;
  // A miss on the tutorial falls through to the panel or main elements, which stay usable during a
  // step.
  if (editor->tutorialStep) {
    int32_t hit = ElementArrayHitTest(&editor->tutorial, point, editor, live);
    if (hit >= 0) {
      *found = &editor->tutorial;
      return hit;
    }
  }
  UIElementArray *array = editor->openPanel ? &editor->panel : &editor->main;
  int32_t hit = ElementArrayHitTest(array, point, editor, live);
  if (hit >= 0) *found = array;
  return hit;
}

void EditorHoverUpdate(int32_t x, int32_t y, EditorState *editor, MyPlugin *instance) {
  if (editor->openPanel) return;
  int32_t scale = UISettings.UIScale;
  UIPoint point = {DesignFromPixels(x, scale), DesignFromPixels(y, scale)};
  UIElementArray *found;
  int32_t hit = EditorHitTest(point, editor, instance, &found);
  // The index only has meaning within the main array, so a hit on a tutorial element counts as no
  // hover.
  editor->hoveredIndex = found == &editor->main ? hit : -1;
}

bool EditorLayoutClusters(MyPlugin *instance, EditorState *editor) {
  ClusterPlacement saved[EDITOR_PLACEMENTS];
  memcpy(saved, editor->placements, sizeof(saved));
  for (int slot = 0; slot < EDITOR_EFFECT_SLOTS; slot++) {
    float value = instance->parameters[SlotParameters[slot]];
    // Truncated toward zero; a NaN or huge value counts as an empty slot.
    int64_t c = value >= -1e9f && value <= 1e9f ? static_cast<int64_t>(value - 1) : -1;
    ClusterPlacement *placement = &editor->placements[slot];
    // Value 1 gives c = 0 and cluster 2, and value 96 gives cluster 97. Value 0 gives c = -1,
    // which the unsigned cast makes huge, so the slot takes its own empty cluster, 98 for the
    // first.
    placement->cluster = static_cast<uint64_t>(c) < 96 ? static_cast<int32_t>(c) + 2 : EmptySlotClusters[slot];
    placement->dx = SlotOffsets[slot];
    placement->dy = 0;
  }
  // With unchanged placements the main elements are left alone, including whatever else was
  // altered in them since the last layout.
  if (memcmp(saved, editor->placements, sizeof(saved)) == 0) return false;
  uint64_t copied = editor->templateElements.count < editor->main.count ? editor->templateElements.count
                                                                         : editor->main.count;
  // Whole records are restored, not just positions, so the offsets below are added to template
  // coordinates instead of piling up on the previous layout's.
  if (copied) memcpy(editor->main.items, editor->templateElements.items, copied * sizeof(UIElement));
  for (uint64_t i = 0; i < editor->main.count; i++) {
    UIElement *element = &editor->main.items[i];
    if (element->cluster == 0) continue;
    // Hidden first, then shown again by a placement that names the cluster. Elements of cluster 0
    // belong to no slot and keep their template place.
    element->flags |= ELEMENT_CLUSTER_HIDDEN;
    for (const ClusterPlacement &placement : editor->placements) {
      if (placement.cluster != element->cluster) continue;
      element->x += placement.dx;
      element->y += placement.dy;
      element->flags &= static_cast<uint16_t>(~ELEMENT_CLUSTER_HIDDEN);
    }
  }
  return true;
}

void EditorPanelRebuild(EditorState *editor) {
  // Both lists are emptied before openPanel is tested, so the same call also clears up after a
  // panel has closed.
  UIElementArrayFree(&editor->panel);
  UIOwnedListFree(&editor->panelOwned);
  const PanelTemplate *panel = editor->openPanel;
  if (!panel) return;
  for (uint64_t i = 0; i < panel->count; i++) {
    // A template without an element array still yields count zeroed elements.
    UIElement element = panel->elements ? panel->elements[i] : UIElement{};
    // A failed append ends the copy but init still runs, so init cannot count on all the
    // template's elements being there.
    if (!UIElementArrayAppend(&editor->panel, &element)) break;
  }
  if (panel->init) panel->init(editor);
}

void EditorPanelOffsetElements(EditorState *editor, int32_t dx, int32_t dy) {
  // The shift is relative and adds up over repeated calls; EditorPanelRebuild brings back the
  // template positions.
  for (uint64_t i = 0; i < editor->panel.count; i++) {
    editor->panel.items[i].x += dx;
    editor->panel.items[i].y += dy;
  }
}

void EditorPaintElementList(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElementArray *array) {
  // One flag serves the whole pass, so a value written by one handler is what the next one sees.
  uint8_t flag = 0;
  for (uint64_t i = 0; i < array->count; i++) {
    UIElement *element = &array->items[i];
    if (element->handler) element->handler(instance, editor, owner, element, MSG_PAINT, &flag);
  }
}
