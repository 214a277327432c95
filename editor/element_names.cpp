// The synth's own elements by name, in the order the hook's factory of custom
// elements lists them.
#include "editor/element_names.h"

#include <string.h>

#include "editor/choice_controls.h"
#include "editor/curve_editor.h"
#include "editor/effect_slots.h"
#include "editor/header_buttons.h"
#include "editor/synth_panels.h"

// The names are matched in full and the first match wins, so each name may appear once only.
const CustomElementName CustomElements[] = {
    {"trancegate", TrancegateHandler},
    {"tab_switcher", TabSwitcherHandler},
    {"curve_editor", CurveEditorHandler},
    {"unit_background", UnitBackgroundHandler},
    {"pattern_delay_editor", PatternDelayEditorHandler},
    {"pick_modulation_source", PickModulationSourceHandler},
    {"pick_pitch_quantize", PickPitchQuantizeHandler},
    {"button_move_unit", MoveUnitButtonHandler},
    {"button_add_effect", AddEffectButtonHandler},
    {"button_delete_unit", DeleteUnitButtonHandler},
    {"button_patch_author", PatchAuthorButtonHandler},
    {"button_grid_settings", GridSettingsButtonHandler},
};
// Other files see the table without its size, so they need this count to walk it.
const uint32_t CustomElementCount = sizeof(CustomElements) / sizeof(CustomElements[0]);

UIElementHandler CustomElementHandler(const char *name, size_t length) {
  // The lengths are compared first because name has no terminator: only then may memcmp read that
  // many bytes. It also keeps a mere prefix such as "tab" from matching "tab_switcher".
  for (const CustomElementName &row : CustomElements)
    if (strlen(row.name) == length && memcmp(row.name, name, length) == 0) return row.handler;
  return nullptr;
}
