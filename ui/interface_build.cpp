// The interface file's element builder: preview slots, the built-in element
// names, the instrument's own names through its hook, and the element keys and flags.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "content/editor_hook.h"
#include "engine/parameter_table.h"
#include "ui/builtin_elements.h"
#include "ui/editor_state.h"
#include "ui/interface_file.h"
#include "ui/palette.h"
#include "ui/window.h"

namespace {

// Turns one parsed interface entry, a name with its key and value tokens, into editor state. A
// preview_configuration entry fills a preview slot; other names are looked up in the built-in
// table and, failing that, offered to the instrument's hook, which can refuse them. The keys are
// then applied to a local element, which joins templateElements only after the last one has been
// read.
struct BuiltinElement {
  const char *name;
  UIElementHandler handler;
  uint16_t flags;
};

const BuiltinElement BuiltinElements[] = {
    {"dial", DialHandler, 0},
    {"slider", SliderHandler, 0},
    {"toggle", ToggleHandler, 0},
    {"radio", ToggleHandler, ELEMENT_RADIO},
    {"polyphony", PolyphonyButtonHandler, 0},
    {"xy_pad", XyPadHandler, 0},
    {"pick_modulation_destination", PickModulationDestinationHandler, 0},
    {"info_text", InfoTextHandler, 0},
    {"button_patch_menu", PatchMenuButtonHandler, 0},
    {"button_next_patch", NextPatchButtonHandler, 0},
    {"button_previous_patch", PreviousPatchButtonHandler, 0},
    {"button_bypass_fx", BypassFxButtonHandler, 0},
    {"button_bypass_seq", BypassSequencerButtonHandler, 0},
    {"button_pitch_bend", PitchBendButtonHandler, 0},
    {"button_settings", SettingsButtonHandler, 0},
    {"button_copy", CopyButtonHandler, 0},
    {"button_help", HelpButtonHandler, 0},
};

// Value texts are read terminated and cut to a limit.
struct ValueText {
  char text[200];
};

// The limit must stay below 200 so that the terminator fits; longer values are cut without notice.
// An empty value gives an empty string and copies nothing.
ValueText ValueCut(UIToken value, uint64_t limit) {
  ValueText out;
  uint64_t length = value.length < limit ? value.length : limit;
  if (length) memcpy(out.text, value.text, length);
  out.text[length] = 0;
  return out;
}

int32_t PaletteIndexOf(const char *name) {
  for (int32_t i = 0; i < PALETTE_COUNT; i++)
    if (strcmp(PaletteNames[i], name) == 0) return i;
  return -1;
}

int32_t ParameterIndexOf(const char *name) {
  for (int32_t i = 0; i < PARAMETER_COUNT; i++)
    if (strcmp(ParameterTable[i].name, name) == 0) return i;
  return -1;
}

void PreviewConfigure(EditorState *editor, const UIToken *pairs, uint64_t pairCount) {
  int32_t id = -1, x = 0, y = 0, w = 0, h = 0;
  const uint32_t *colour = nullptr;
  // pairCount counts tokens, not pairs: keys sit at even positions and values at odd ones. With 5
  // tokens, the lone key at position 4 is ignored.
  for (uint64_t i = 0; i + 1 < pairCount; i += 2) {
    if (pairs[i + 1].kind == UI_TOKEN_END) continue;
    ValueText value = ValueCut(pairs[i + 1], 99);
    int number = atoi(value.text);
    if (UITokenIs(pairs[i], "id")) id = number;
    if (UITokenIs(pairs[i], "x")) x = number;
    if (UITokenIs(pairs[i], "y")) y = number;
    if (UITokenIs(pairs[i], "w")) w = number;
    if (UITokenIs(pairs[i], "h")) h = number;
    if (UITokenIs(pairs[i], "color")) {
      int32_t index = PaletteIndexOf(value.text);
      // Points into Palette instead of copying the colour, so the slot follows later changes to
      // that entry. An unknown name gives null.
      colour = index >= 0 ? &Palette[index] : nullptr;
    }
  }
  // The slot is chosen only after the loop because id may come at any position. Without an id in
  // range nothing is written; otherwise keys that were not given reset their fields to 0 or null.
  if (id < 0 || id >= PREVIEW_SLOT_COUNT) return;
  PreviewSlot *slot = &editor->previewSlots[id];
  slot->x = x;
  slot->y = y;
  slot->w = w;
  slot->h = h;
  slot->colour = colour;
}

void ValuedKeyApply(EditorState *editor, UIElement *element, UIToken key, const char *text) {
  if (UITokenIs(key, "x")) element->x = atoi(text);
  else if (UITokenIs(key, "y")) element->y = atoi(text);
  else if (UITokenIs(key, "w")) element->w = atoi(text);
  else if (UITokenIs(key, "h")) element->h = atoi(text);
  else if (UITokenIs(key, "page")) element->page = atoi(text);
  else if (UITokenIs(key, "tab")) {
    int n = atoi(text);
    // Tab 3 gives mask 8. Numbers outside 0 to 31 would make the shift undefined, so they give an
    // empty mask.
    element->tabMask = n >= 0 && n <= 31 ? 1u << n : 0;
  } else if (UITokenIs(key, "which")) element->which = static_cast<float>(atoi(text));
  else if (UITokenIs(key, "value")) element->value = static_cast<uint32_t>(strtoul(text, nullptr, 16));
  else if (UITokenIs(key, "param") || UITokenIs(key, "match_p")) {
    int32_t index = ParameterIndexOf(text);
    // An unknown name is reported and the field keeps its earlier value.
    if (index < 0) fprintf(stderr, "Error: param '%s' not found.\n", text);
    else if (UITokenIs(key, "param")) element->param = index;
    else element->matchP = index;
  } else if (UITokenIs(key, "match_i")) element->matchI = static_cast<float>(atoi(text));
  else if (UITokenIs(key, "cluster")) element->cluster = atoi(text);
  else if (UITokenIs(key, "check_hint")) {
    // Only an element without data of its own takes the hint.
    if (element->data) return;
    // The text sits in the caller's temporary buffer, so the element needs a heap copy. The owned
    // list takes charge of it once the append succeeds; until then it has to be freed here.
    char *copy = strdup(text);
    if (!copy) return;
    if (!UIOwnedListAppend(&editor->mainOwned, copy)) {
      free(copy);
      return;
    }
    element->data = copy;
  }
}

UIElementHandler DialVariant(bool small, bool tiny, bool bipolar) {
  if (small) return bipolar ? DialSmallBipolarHandler : DialSmallHandler;
  if (tiny) return bipolar ? DialTinyBipolarHandler : DialTinyHandler;
  return bipolar ? DialBipolarHandler : DialHandler;
}

}  // namespace

void UIInterfaceFileBuildElement(EditorState *editor, UIToken name, const UIToken *pairs, uint64_t pairCount) {
  if (UITokenIs(name, "preview_configuration")) {
    PreviewConfigure(editor, pairs, pairCount);
    return;
  }
  UIElement element = {};
  // Zero is a valid parameter index, so -1 has to mark an element without a parameter.
  element.param = -1;
  element.page = -1;
  for (const BuiltinElement &row : BuiltinElements)
    if (UITokenIs(name, row.name)) {
      element.handler = row.handler;
      element.flags = row.flags;
    }
  if (!element.handler) {
    // The request points at the local element, so the hook can fill it in place. The keys applied
    // below come later and can override what it set.
    CustomElementRequest request = {&element, name.text, name.length, pairs, pairCount, &editor->mainOwned};
    if (!SynthEditorHook(editor->instance, editor, editor->instance, HOOK_CREATE_ELEMENT, 0, &request)) return;
  }
  // Of small and tiny, the one that comes first wins: after tiny, a later small stays false.
  bool small = false, tiny = false, bipolar = false;
  for (uint64_t i = 0; i + 1 < pairCount; i += 2) {
    UIToken key = pairs[i];
    // A key with a value goes to ValuedKeyApply, while a bare key is treated as a flag. Names that
    // neither branch knows are ignored.
    if (pairs[i + 1].kind != UI_TOKEN_END) {
      ValueText value = ValueCut(pairs[i + 1], 199);
      ValuedKeyApply(editor, &element, key, value.text);
    } else if (UITokenIs(key, "small")) small = small || !tiny;
    else if (UITokenIs(key, "tiny")) tiny = tiny || !small;
    else if (UITokenIs(key, "bipolar")) bipolar = true;
    else if (UITokenIs(key, "no_hit")) element.flags |= ELEMENT_NO_HIT;
    else if (UITokenIs(key, "invert_dial")) element.flags |= ELEMENT_INVERT_DIAL;
    else if (UITokenIs(key, "has_used_indicator")) element.flags |= ELEMENT_HAS_USED_INDICATOR;
    else if (UITokenIs(key, "allow_in_mod_assign")) element.flags |= ELEMENT_ALLOW_IN_MOD_ASSIGN;
  }
  // The variant is picked after the loop because the size and bipolar flags may come in any order.
  // Elements with another handler keep it, so these flags do not affect them.
  if (element.handler == DialHandler) element.handler = DialVariant(small, tiny, bipolar);
  UIElementArrayAppend(&editor->templateElements, &element);
}
