// Fuzz target for the interface file parser: any text is parsed into a bare
// editor state, and every element it builds is checked, then freed.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/parameter_table.h"
#include "ui/editor_state.h"
#include "ui/interface_file.h"
#include "ui/palette.h"

namespace {

void FuzzCheck(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "interface_file_fuzz: invariant broken: %s\n", what);
  abort();
}

// Compares addresses only, so a pointer into the middle of an owned block does not count as owned.
bool Owned(const UIOwnedList *list, const void *pointer) {
  for (uint64_t i = 0; i < list->count; i++)
    if (list->items[i] == pointer) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An exact-size copy, so any read past the end is caught.
  char *text = static_cast<char *>(malloc(size ? size : 1));
  if (!text) return 0;
  if (size) memcpy(text, data, size);
  // Zeroed, so the lists start empty and the preview colours null even if the parser never touches
  // them.
  EditorState *editor = static_cast<EditorState *>(calloc(1, sizeof(EditorState)));
  if (!editor) {
    free(text);
    return 0;
  }
  // The copy has no terminating 0, so the end pointer is the parser's only limit.
  UIInterfaceFileParse(editor, text, text + size);
  for (uint64_t i = 0; i < editor->templateElements.count; i++) {
    const UIElement &element = editor->templateElements.items[i];
    FuzzCheck(element.handler != nullptr, "element without handler");
    // -1 passes for param but not for matchP, which must be a real parameter index.
    FuzzCheck(element.param >= -1 && element.param < PARAMETER_COUNT, "parameter out of range");
    FuzzCheck(element.matchP >= 0 && element.matchP < PARAMETER_COUNT, "match parameter out of range");
    // Clearing the lowest set bit must leave nothing: 8 & 7 is 0 and passes, 6 & 5 is 4 and fails;
    // an empty mask passes too.
    FuzzCheck((element.tabMask & (element.tabMask - 1)) == 0, "tab mask with more than one tab");
    FuzzCheck(!element.data || Owned(&editor->mainOwned, element.data), "element data not owned by the editor");
  }
  for (int i = 0; i < PREVIEW_SLOT_COUNT; i++) {
    const uint32_t *colour = editor->previewSlots[i].colour;
    FuzzCheck(!colour || (colour >= Palette && colour < Palette + PALETTE_COUNT), "preview colour outside the palette");
  }
  // Both lists go before the editor state, which holds the only pointers to them.
  UIElementArrayFree(&editor->templateElements);
  UIOwnedListFree(&editor->mainOwned);
  free(editor);
  free(text);
  return 0;
}
