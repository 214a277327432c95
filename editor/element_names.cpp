// The synth's own elements by name, in the order the hook's factory of custom
// elements lists them.
#include "editor/element_names.h"

#include <string.h>

#include "editor/choice_controls.h"
#include "editor/header_buttons.h"

const CustomElementName CustomElements[] = {
    {"pick_modulation_source", PickModulationSourceHandler},
    {"pick_pitch_quantize", PickPitchQuantizeHandler},
    {"button_patch_author", PatchAuthorButtonHandler},
    {"button_grid_settings", GridSettingsButtonHandler},
};
const uint32_t CustomElementCount = sizeof(CustomElements) / sizeof(CustomElements[0]);

UIElementHandler CustomElementHandler(const char *name, size_t length) {
  for (const CustomElementName &row : CustomElements)
    if (strlen(row.name) == length && memcmp(row.name, name, length) == 0) return row.handler;
  return nullptr;
}
