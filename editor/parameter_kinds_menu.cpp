// The extra parameter-menu items of a kind: the note divisions of a
// tempo-synced LFO rate, as an immediate-mode menu body.
#include <math.h>

#include "editor/parameter_controls.h"
#include "editor/parameter_kinds.h"
#include "ui/menu.h"

namespace {

constexpr int32_t DIVISIONS_PER_GROUP = NOTE_DIVISION_COUNT / 3;
constexpr size_t ITEM_TEXT_SIZE = 32;

// "Set to " and the division's name, widened.
void NoteDivisionItemText(wchar_t *text, int32_t division) {
  const char *prefix = "Set to ";
  size_t n = 0;
  for (const char *c = prefix; *c && n + 1 < ITEM_TEXT_SIZE; c++) text[n++] = static_cast<wchar_t>(*c);
  for (const char *c = NoteDivisionNames[division]; *c && n + 1 < ITEM_TEXT_SIZE; c++)
    text[n++] = static_cast<wchar_t>(*c);
  text[n] = 0;
}

}  // namespace

void NoteDivisionMenu(MenuContext *context, int32_t index) {
  if (!ParameterIndexIsValid(index)) return;
  float current = floorf(ParameterLiveValue(context->instance, index) * static_cast<float>(NOTE_DIVISION_COUNT) *
                         0.9999f);
  // Straight divisions first, then dotted, then triplets, each group closed by a separator.
  for (int32_t group = 0; group < 3; group++) {
    for (int32_t k = 0; k < DIVISIONS_PER_GROUP; k++) {
      int32_t division = 3 * k + group;
      wchar_t text[ITEM_TEXT_SIZE];
      NoteDivisionItemText(text, division);
      int32_t flags = current == static_cast<float>(division) ? MENU_ITEM_CHECKED : 0;
      if (MenuItem(context, text, flags) && context->instance)
        EditorSetParameter(nullptr, context->instance, index,
                           (static_cast<float>(division) + 0.5f) / static_cast<float>(NOTE_DIVISION_COUNT));
    }
    MenuItem(context, nullptr, MENU_ITEM_SEPARATOR);
  }
}
