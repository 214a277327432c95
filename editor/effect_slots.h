// The effect slot buttons: adding an effect to an empty slot, deleting and
// moving a slot's unit, the move-unit pop-up, and the Enable rule of the slots.
#pragma once
#include <stdint.h>

struct MyPlugin;
struct EditorState;
struct UIElement;
struct MenuContext;
struct PanelTemplate;

// Editor page 1: one target button per slot over the dimmed window, and a
// background that closes it without a move.
extern const PanelTemplate MoveUnitPopup;

// Elements `button_add_effect` (bound to its slot's parameter), `button_delete_unit`
// and `button_move_unit` (in the cluster of the unit they serve).
int AddEffectButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                           void *data);
int DeleteUnitButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                            int message, void *data);
int MoveUnitButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element, int message,
                          void *data);
// The pop-up's button for the slot in its which: swaps the move source's unit
// with that slot's and closes the pop-up.
int MoveTargetButtonHandler(MyPlugin *instance, EditorState *editor, MyPlugin *owner, UIElement *element,
                            int message, void *data);

// The add button's menu of effect kinds; choosing one places the kind's first
// free instance in the anchor's slot and enables it.
void EffectTypeMenu(MenuContext *context);
// The code of the first instance (0, 1, 2) of kind that none of the three
// slot values holds, or -1 when all three are held.
int32_t EffectSlotFirstFree(const float *slotValues, int32_t kind);
// Every placed instance's Enable parameter becomes exactly 0 or 1 (at 0.5
// and above 1); every instance no slot holds gets 0. Only changes are set.
void EffectSlotsSync(MyPlugin *instance);
// The Enable parameter of an effect instance; -1 for a kind or instance out of range.
int32_t EffectEnableParameter(int32_t kind, int32_t instance);
// The slot (0..2) whose value + 1 equals cluster, the first match when
// lastWins is false, else the last; -1 when none matches.
int32_t EffectSlotOfCluster(const MyPlugin *instance, int32_t cluster, bool lastWins);
// The pop-up's paint: blends the weak pop-up colour over the whole window.
void PanelBackgroundPaint(MyPlugin *instance, MyPlugin *owner, EditorState *editor);
