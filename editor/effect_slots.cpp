// The effect slot buttons and the move-unit pop-up: the add button's menu of
// effect kinds, delete, move and the rule that keeps Enable in step with the slots.
#include "editor/effect_slots.h"

#include "editor/choice_controls.h"
#include "editor/editor_page.h"
#include "engine/effects.h"
#include "engine/instance.h"
#include "engine/parameter_ids.h"
#include "engine/parameter_set.h"
#include "ui/editor_state.h"
#include "ui/element.h"
#include "ui/menu.h"
#include "ui/palette.h"
#include "ui/skin.h"
#include "ui/surface.h"

namespace {

// The index is the effect kind, so the rows must stay in the order of the EFFECT_ constants. Each
// row names the Enable parameter of the kind's instance 0; EffectEnableParameter adds the instance
// number, which needs the Enable ids of one kind to be consecutive.
const int32_t EnableParameters[EFFECT_KIND_COUNT] = {
    PARAM_TRANCEGATE_ENABLE, PARAM_FIVE_BAND_EQ_ENABLE,  PARAM_BITCRUSHER_ENABLE,
    PARAM_FLANGER_ENABLE,    PARAM_PATTERN_DELAY_ENABLE, PARAM_DELAY_LINE_ENABLE,
};

// The effect type menu's items in their order.
struct EffectTypeItem {
  const wchar_t *name;
  // The kind is stored with the name because the menu runs alphabetically while the kinds do not:
  // Trancegate is last here but first in EnableParameters.
  int32_t kind;
};
const EffectTypeItem EffectTypeItems[] = {
    {L"Bitcrusher", EFFECT_BITCRUSHER}, {L"Delay Line", EFFECT_DELAY_LINE},       {L"Five-band EQ", EFFECT_FIVE_BAND_EQ},
    {L"Flanger", EFFECT_FLANGER},       {L"Pattern Delay", EFFECT_PATTERN_DELAY}, {L"Trancegate", EFFECT_TRANCEGATE},
};

constexpr int32_t SMALL_BUTTON_WIDTH = 45;
constexpr int32_t BUTTON_HEIGHT = 19;
constexpr int32_t WIDE_BUTTON_WIDTH = 74;
constexpr int32_t ADD_BUTTON_HEIGHT = 21;
constexpr int32_t BUTTON_RADIUS = 2;

// Views the slot parameters as one array, so their ids must be adjacent. A value of 0 is an empty
// slot, any other a slot code. The pointer leads to the live values, not to a copy.
const float *SlotValues(const MyPlugin *instance) { return &instance->parameters[PARAM_EFFECT_SLOT_1]; }

// The image starts 2 units left of the element and 1 above it: a button at (309, 636) draws from
// (307, 635).
void ButtonImage(EditorState *editor, const UIElement *element, int32_t image) {
  DrawImage(&editor->surface, &SkinImages[image], element->x - 2, element->y - 1, true);
}

void ButtonHighlight(void *data, int32_t w, int32_t h) {
  UIHighlight *highlight = static_cast<UIHighlight *>(data);
  highlight->dx = 0;
  highlight->dy = 0;
  highlight->w = w;
  highlight->h = h;
  highlight->radius = BUTTON_RADIUS;
}

// Places a unit in the slot the add button is bound to: anchor->param is the slot parameter
// itself, so no slot number is worked out here.
void EffectAdd(MyPlugin *instance, const UIElement *anchor, int32_t kind) {
  int32_t code = EffectSlotFirstFree(SlotValues(instance), kind);
  // The add button lives only in an empty slot, so at most two instances are
  // placed and a free one exists; should none, nothing changes.
  if (code < 0 || !anchor) return;
  // The slot is filled before Enable is set, because EffectSlotsSync clears the Enable of an
  // instance that no slot holds. The instance is read back from the code: EFFECT_SLOT_STRIDE + 1
  // is instance 1 of kind 0.
  EditorSetParameter(nullptr, instance, anchor->param, static_cast<float>(code));
  EditorSetParameter(nullptr, instance, EffectEnableParameter(kind, (code - 1) / EFFECT_SLOT_STRIDE), 1);
}

// Empties the first slot that holds the unit of the button's cluster. The sync afterwards is what
// turns the removed unit's Enable off; it also runs when no slot matched.
void EffectDelete(MyPlugin *instance, const UIElement *element) {
  int32_t slot = EffectSlotOfCluster(instance, element->cluster, false);
  if (slot >= 0) EditorSetParameter(nullptr, instance, PARAM_EFFECT_SLOT_1 + slot, 0);
  EffectSlotsSync(instance);
}

// The source slot is kept in the editor because the move ends in a later message, when a target
// button is pressed and MoveUnitTo reads it. It is stored before the page switch rebuilds the
// panel.
void MoveUnitPopupOpen(MyPlugin *instance, EditorState *editor, const UIElement *element) {
  int32_t slot = EffectSlotOfCluster(instance, element->cluster, true);
  if (slot >= 0) editor->moveUnitSource = slot;
  EditorSetPage(editor, EDITOR_PAGE_MOVE_UNIT);
}

// Swaps the units of the move source and the target slot, source first, so
// that moving onto the source itself changes nothing.
void MoveUnitTo(MyPlugin *instance, EditorState *editor, int32_t target) {
  int32_t source = editor->moveUnitSource;
  // The unsigned casts turn a negative slot into a huge number, so one comparison refuses both
  // ends of the range. A target of -1 from MoveTargetOf therefore moves nothing and only closes
  // the pop-up.
  if (static_cast<uint32_t>(source) < EFFECT_SLOT_COUNT && static_cast<uint32_t>(target) < EFFECT_SLOT_COUNT) {
    // The source's code is saved first because the next call overwrites it. With 3 in the source
    // and 5 in the target, the source gets 5 and the target the saved 3. Both units stay placed,
    // so no Enable has to change.
    float moved = SlotValues(instance)[source];
    EditorSetParameter(nullptr, instance, PARAM_EFFECT_SLOT_1 + source, SlotValues(instance)[target]);
    EditorSetParameter(nullptr, instance, PARAM_EFFECT_SLOT_1 + target, moved);
  }
  EditorSetPage(editor, EDITOR_PAGE_NONE);
}

int32_t MoveTargetOf(const UIElement *element) {
  // The range is tested while the value is still a float, so a NaN or a number too large for an
  // integer gives -1 and is never converted. A fraction is cut: 1.5 is slot 1.
  float which = element->which;
  return which >= 0 && which < EFFECT_SLOT_COUNT ? static_cast<int32_t>(which) : -1;
}

}  // namespace

// A pop-up element without a parameter, shown on every page.
constexpr UIElement PopupElement(int32_t x, int32_t y, int32_t w, int32_t h, UIElementHandler handler, float which) {
  UIElement element = UIElementPlain(x, y, w, h, handler);
  element.which = which;
  return element;
}

// The target buttons sit 349 units apart, the spacing of the slot clusters.
constexpr UIElement MoveUnitPopupElements[] = {
    PopupElement(309, 636, WIDE_BUTTON_WIDTH, BUTTON_HEIGHT, MoveTargetButtonHandler, 0),
    PopupElement(658, 636, WIDE_BUTTON_WIDTH, BUTTON_HEIGHT, MoveTargetButtonHandler, 1),
    PopupElement(1007, 636, WIDE_BUTTON_WIDTH, BUTTON_HEIGHT, MoveTargetButtonHandler, 2),
    PopupElement(0, 0, 1189, 695, PopupBackgroundHandler, 0),
};

// SlotButtonHandle compares the open panel with the address of this object to know that the pop-up
// is showing, so the page table has to point at this very object and not at a copy.
const PanelTemplate MoveUnitPopup = {MoveUnitPopupElements, sizeof(MoveUnitPopupElements) / sizeof(UIElement), 0,
                                     nullptr, PanelBackgroundPaint};

int32_t EffectEnableParameter(int32_t kind, int32_t instance) {
  if (static_cast<uint32_t>(kind) >= EFFECT_KIND_COUNT || static_cast<uint32_t>(instance) >= EFFECT_INSTANCE_COUNT)
    return -1;
  return EnableParameters[kind] + instance;
}

// Tries the instances from 0 upwards and returns the first whose code is in no slot: with
// instances 0 and 2 of the kind placed, the result is the code of instance 1. Codes are small
// whole numbers, so the float comparison is exact.
int32_t EffectSlotFirstFree(const float *slotValues, int32_t kind) {
  for (int32_t i = 0; i < EFFECT_INSTANCE_COUNT; i++) {
    float code = static_cast<float>(EffectSlotCode(kind, i));
    bool held = false;
    for (int32_t s = 0; s < EFFECT_SLOT_COUNT; s++) held = held || slotValues[s] == code;
    if (!held) return EffectSlotCode(kind, i);
  }
  return -1;
}

void EffectSlotsSync(MyPlugin *instance) {
  const float *slots = SlotValues(instance);
  // The loop runs over every possible code and not over the slots, because the Enable of a unit
  // that has just left its slot must be reached too.
  for (int32_t code = 1; code <= EFFECT_SLOT_STRIDE * EFFECT_INSTANCE_COUNT; code++) {
    int32_t enable = EffectEnableParameter((code - 1) % EFFECT_SLOT_STRIDE, (code - 1) / EFFECT_SLOT_STRIDE);
    // A code whose kind part lies beyond the known kinds has no Enable parameter and is passed
    // over.
    if (enable < 0) continue;
    bool placed = false;
    for (int32_t s = 0; s < EFFECT_SLOT_COUNT; s++) placed = placed || slots[s] == static_cast<float>(code);
    float live = instance->parameters[enable];
    // A placed unit at 0.7 becomes 1 and one at 0.3 becomes 0; a unit in no slot becomes 0
    // whatever its value.
    float wanted = placed && live >= 0.5f ? 1.0f : 0.0f;
    if (live != wanted) EditorSetParameter(nullptr, instance, enable, wanted);
  }
}

// The cluster of a unit is its slot code plus one, so a slot holding 4 matches cluster 5. An empty
// slot holds 0 and would match cluster 1.
int32_t EffectSlotOfCluster(const MyPlugin *instance, int32_t cluster, bool lastWins) {
  int32_t found = -1;
  for (int32_t s = 0; s < EFFECT_SLOT_COUNT; s++) {
    if (SlotValues(instance)[s] + 1 != static_cast<float>(cluster)) continue;
    found = s;
    if (!lastWins) break;
  }
  return found;
}

// The anchor is the add button that opened the menu, and its parameter tells EffectAdd which slot
// to fill. The menu offers each kind, including those already placed, since a kind has several
// instances.
void EffectTypeMenu(MenuContext *context) {
  for (const EffectTypeItem &item : EffectTypeItems)
    if (MenuItem(context, item.name, 0)) EffectAdd(context->instance, context->anchor, item.kind);
}

void PanelBackgroundPaint(MyPlugin *, MyPlugin *, EditorState *editor) {
  const SkinImage *page = &SkinImages[SKIN_PAGE_MAIN];
  DrawFillRectScaled(&editor->surface, 0, 0, page->designWidth, page->designHeight, Palette[PAL_POPUP_WEAK_BACKGROUND]);
}

namespace {

// What one of the slot buttons draws, how large its pressed highlight is and
// what its activation does; the press, paint and highlight are shared.
struct SlotButton {
  int32_t image;
  int32_t width, height;
  bool hiddenUnderPopup;  // not drawn while the move-unit pop-up is open
  void (*activate)(MyPlugin *instance, EditorState *editor, UIElement *element);
};

// The shared body of the four slot buttons. The base handler gets each message first, so the
// highlight size written here afterwards is the one that stands.
int SlotButtonHandle(const SlotButton &button, MyPlugin *instance, EditorState *editor, MyPlugin *owner,
                     UIElement *element, int message, void *data) {
  ElementBaseHandler(instance, editor, owner, element, message, data);
  switch (message) {
    case MSG_ACTIVATE:
      // The element must not be touched after this call: for a move target it is already gone when
      // the call returns.
      button.activate(instance, editor, element);
      return 0;
    case MSG_PAINT_CONTENT:
      if (!button.hiddenUnderPopup || editor->openPanel != &MoveUnitPopup) ButtonImage(editor, element, button.image);
      return 0;
    case MSG_GET_HIGHLIGHT:
      ButtonHighlight(data, button.width, button.height);
      return 0;
    default:
      return 0;
  }
}

void AddEffectActivate(MyPlugin *instance, EditorState *, UIElement *element) {
  EditorMenuShow(instance, element, EffectTypeMenu);
}
void DeleteUnitActivate(MyPlugin *instance, EditorState *, UIElement *element) { EffectDelete(instance, element); }
// Closing the pop-up frees the panel's elements: nothing reads the element after that.
void MoveUnitActivate(MyPlugin *instance, EditorState *editor, UIElement *element) {
  MoveUnitPopupOpen(instance, editor, element);
}
void MoveTargetActivate(MyPlugin *instance, EditorState *editor, UIElement *element) {
  MoveUnitTo(instance, editor, MoveTargetOf(element));
}

const SlotButton AddEffectButton = {SKIN_ADD_BUTTON, WIDE_BUTTON_WIDTH, ADD_BUTTON_HEIGHT, true, AddEffectActivate};
const SlotButton DeleteUnitButton = {SKIN_DELETE_BUTTON, SMALL_BUTTON_WIDTH, BUTTON_HEIGHT, false, DeleteUnitActivate};
const SlotButton MoveUnitButton = {SKIN_MOVE_BUTTON, SMALL_BUTTON_WIDTH, BUTTON_HEIGHT, false, MoveUnitActivate};
const SlotButton MoveTargetButton = {SKIN_MOVE_HERE_BUTTON, WIDE_BUTTON_WIDTH, BUTTON_HEIGHT, false,
                                     MoveTargetActivate};

}  // namespace

// This handler and the three below only choose their SlotButton row; a change to the common
// behaviour belongs in SlotButtonHandle.
int AddEffectButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                           void *data) {
  return SlotButtonHandle(AddEffectButton, instance, editor, owner, element, message, data);
}

int DeleteUnitButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                            int message, void *data) {
  return SlotButtonHandle(DeleteUnitButton, instance, editor, owner, element, message, data);
}

int MoveUnitButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                          void *data) {
  return SlotButtonHandle(MoveUnitButton, instance, editor, owner, element, message, data);
}

int MoveTargetButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                            int message, void *data) {
  return SlotButtonHandle(MoveTargetButton, instance, editor, owner, element, message, data);
}
