// The parameter menu's one-value clipboard and the unit menu: randomise a
// unit, save it as a unit preset, load one of the family's presets.
#pragma once
#include <stdint.h>

struct MenuContext;
struct MyPlugin;
struct UIElement;

// The value "Copy" stored and "Paste" sets; one for the process, 0 at start.
extern float ValueClipboard;

// Items of a unit's menu: "Randomize unit", "Save as unit preset...", and the
// family's presets in the UserUnitPresets folder (or "(no unit presets)").
// True when an item acted.
bool UnitMenu(MenuContext *context, int32_t family, int32_t unit);
// Records the family and unit and shows their menu below the anchor.
void UnitMenuShow(MyPlugin *instance, UIElement *anchor, int32_t family, int32_t unit);
// Name prompt of "Save as unit preset...": the context's user value holds the
// family in its low 16 bits and the UnitKind above them.
void UnitPresetSave(MenuContext *context, const char *name);

// The prompt's user value for a family and unit.
uint64_t UnitPresetPromptValue(int32_t family, int32_t unit);
