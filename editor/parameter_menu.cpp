// The central parameter menu: typed entry, the kind's own items, and reset,
// copy and paste through the process-wide value clipboard.
#include <stdint.h>

#include "editor/edit_menus.h"
#include "editor/parameter_kinds.h"
#include "editor/parameter_menu.h"
#include "engine/instance.h"
#include "engine/parameter_set.h"
#include "engine/parameter_table.h"
#include "ui/editor_state.h"
#include "ui/menu.h"
#include "ui/platform_services.h"
#include "ui/window.h"

// Builds the parameter menu as one immediate-mode body: the same MenuItem calls list the items and
// report the chosen one. The kind's behaviour row supplies the typed entry and extra items. This
// float carries the raw stored value, not its text, between parameters and instances; pasting
// before any copy uses 0.
float ValueClipboard = 0.0f;

bool ParameterMenu(MenuContext *context, int32_t index, bool withClipboard) {
  if (!ParameterIndexIsValid(index)) return false;
  MyPlugin *instance = context->instance;
  int32_t kind = ParameterDisplayKind(instance, index, nullptr);
  // This kind's own entry label is empty, so the aliased bipolar row is used to offer the percent
  // prompt.
  if (kind == PARAM_KIND_MOD_AMOUNT) kind = ParameterEntryKind(kind);
  const ParameterKindBehaviour &row = ParameterKindBehaviourTable[kind];
  bool acted = false;
  if (row.entryLabel && row.entryLabel[0]) {
    if (MenuItem(context, row.entryLabel, 0) && row.formatEntry) {
      char text[PARAMETER_ENTRY_TEXT_SIZE] = "";
      row.formatEntry(instance, text, sizeof(text), index, ParameterLiveValue(instance, index));
      DialogShowTextPrompt(instance, row.entryPrompt, text, ValuePromptCommit, static_cast<uint64_t>(index),
                           nullptr);
      acted = true;
    }
    MenuItem(context, nullptr, MENU_ITEM_SEPARATOR);
  }
  // A choice made in the extender is applied there and does not set acted.
  if (row.extendMenu) row.extendMenu(context, index);
  if (!withClipboard) return acted;
  if (MenuItem(context, L"&Reset", 0)) {
    EditorSetParameter(nullptr, instance, index, ParameterTable[index].defaultValue);
    acted = true;
  }
  if (MenuItem(context, L"&Copy", 0)) {
    ValueClipboard = ParameterLiveValue(instance, index);
    acted = true;
  }
  if (MenuItem(context, L"&Paste", 0)) {
    // A value copied from a continuous kind lands on a discrete one as a whole number.
    EditorSetParameter(nullptr, instance, index, ParameterNormaliseValue(index, ValueClipboard));
    acted = true;
  }
  MenuItem(context, nullptr, MENU_ITEM_SEPARATOR);
  return acted;
}

// The editor's menuParameter must hold the index beforehand; an invalid one adds no items.
void ParameterMenuOpen(MenuContext *context) { ParameterMenu(context, context->editor->menuParameter, true); }
