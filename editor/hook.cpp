// The instrument hook's dispatch: each message goes to the function that
// does its work; messages without one answer 0.
#include "content/editor_hook.h"

#include <stdlib.h>
#include <string.h>

#include "editor/curve_editor.h"
#include "editor/effect_slots.h"
#include "editor/element_names.h"
#include "editor/hook_drag.h"
#include "editor/hook_paint.h"
#include "engine/patch_extras.h"
#include "editor/unit_stream.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "ui/editor_state.h"
#include "ui/interface_file.h"
#include "ui/palette.h"

namespace {

// A null instance or missing stream callbacks answer -1 before anything is written; otherwise the
// result of PatchExtrasSave is passed back as it is.
int HookExtrasSave(MyPlugin *instance, void *data) {
  if (!instance || !data) return -1;
  return PatchExtrasSave(instance->extras, static_cast<const StreamCallbacks *>(data));
}

int HookExtrasLoad(MyPlugin *instance, void *data) {
  if (!instance) return -1;
  // The address of the extras pointer is passed, not the pointer, so loading can put other extras
  // in its place. Only the instance is checked here; data goes on even when it is null.
  return PatchExtrasLoad(&instance->extras, static_cast<const StreamCallbacks *>(data));
}

// A Palette entry by its name (cut to 49 characters), or null.
const uint32_t *PaletteEntryNamed(UIToken value) {
  char name[50];
  // A token is not terminated, so it is copied into a buffer that is: at most 49 characters plus
  // the zero. An empty token skips the copy because memcpy must not be given a null text even for
  // 0 bytes.
  uint64_t length = value.length < 49 ? value.length : 49;
  if (length) memcpy(name, value.text, length);
  name[length] = 0;
  for (int32_t i = 0; i < PALETTE_COUNT; i++)
    if (strcmp(PaletteNames[i], name) == 0) return &Palette[i];
  return nullptr;
}

void CurveEditorOptionsRead(CurveEditorOptions *options, const UIToken *pairs, uint64_t pairCount) {
  // pairCount counts the tokens, keys and values together. Five tokens give two pairs, and the
  // last key without a value is ignored. A key given twice keeps its later value.
  for (uint64_t i = 0; i + 1 < pairCount; i += 2) {
    UIToken key = pairs[i], value = pairs[i + 1];
    // The option keeps a pointer into Palette and not the colour, so a changed palette entry is
    // seen through it. An unknown colour name leaves null.
    if (UITokenIs(key, "line_color")) options->lineColour = PaletteEntryNamed(value);
    if (UITokenIs(key, "shade_color")) options->shadeColour = PaletteEntryNamed(value);
    // This key is a bare switch: it counts only when the token after it is the end token, that is,
    // when no value follows.
    if (UITokenIs(key, "loop_start_index_support") && value.kind == UI_TOKEN_END) options->loopStartSupport = 1;
    if (UITokenIs(key, "enable"))
      for (int32_t p = 0; p < PARAMETER_COUNT; p++)
        if (value.kind != UI_TOKEN_END && UITokenIs(value, ParameterTable[p].name)) options->enableParameter = p;
  }
}

// Installs the handler of a synth element the interface file names; 0 for a
// name the synth does not know (the statement is dropped).
int HookCreateElement(CustomElementRequest *request) {
  if (!request || !request->element) return 0;
  UIElementHandler handler = CustomElementHandler(request->name, request->nameLength);
  if (!handler) return 0;
  request->element->handler = handler;
  // The curve editor is the one synth element that needs options from its statement; the others
  // are finished once their handler is set.
  if (handler != CurveEditorHandler) return 1;
  // Zeroed memory, so an option the statement does not name stays null or 0.
  CurveEditorOptions *options = static_cast<CurveEditorOptions *>(calloc(1, sizeof(CurveEditorOptions)));
  if (!options) return 0;
  // The owned list takes over the options and frees them with the editor. The element gets the
  // pointer only after that succeeded; when it fails, the options still belong to this function
  // and are freed here.
  if (!UIOwnedListAppend(request->owned, options)) {
    free(options);
    return 0;
  }
  CurveEditorOptionsRead(options, request->pairs, request->pairCount);
  request->element->data = options;
  return 1;
}

}  // namespace

// The meaning of argument and data depends on the message, and so does the type data is cast to,
// so a sender must pass exactly the type the case expects.
int SynthEditorHook(MyPlugin *instance, EditorState *editor, MyPlugin *owner, int message, int argument,
                    void *data) {
  switch (message) {
    case HOOK_EXTRAS_CREATE:
      if (instance) instance->extras = PatchExtrasCreate();
      return 0;
    case HOOK_EXTRAS_DESTROY:
      if (instance) PatchExtrasDestroy(&instance->extras);
      return 0;
    case HOOK_EXTRAS_SAVE:
      return HookExtrasSave(instance, data);
    case HOOK_EXTRAS_LOAD:
      return HookExtrasLoad(instance, data);
    case HOOK_PAINT_OVERLAYS:
      return HookPaintOverlays(instance, editor);
    case HOOK_LAYOUT_CLUSTERS:
      return HookLayoutClusters(instance, editor);
    case HOOK_RESET_TABS:
      if (editor) editor->tabMask = EDITOR_INITIAL_TAB_MASK;
      return 0;
    case HOOK_PAINT_PREVIEWS:
      return HookPaintPreviews(instance, editor);
    case HOOK_PAINT_VALUE_POPUP:
      return HookPaintValuePopup(instance, editor, argument, static_cast<const UIElement *>(data));
    case HOOK_DRAG_VALUE:
      return HookDragValue(instance, editor, argument, static_cast<DragValueRequest *>(data));
    case HOOK_CREATE_ELEMENT:
      return HookCreateElement(static_cast<CustomElementRequest *>(data));
    case HOOK_GET_DISPLAY_KIND:
      return HookDisplayKind(instance, argument, static_cast<int32_t *>(data));
    case HOOK_UNIT_SAVE:
      return UnitStreamSave(instance, argument, static_cast<const StreamCallbacks *>(data));
    case HOOK_UNIT_LOAD:
      return UnitStreamLoad(instance, argument, static_cast<const StreamCallbacks *>(data));
    case HOOK_GET_POPUP:
      // Only page 1, the move-unit page, has a pop-up here. For another page data stays untouched
      // and the answer is 0 either way, so the caller has to set the pointer beforehand and look
      // at it afterwards.
      if (argument == 1 && data) *static_cast<const PanelTemplate **>(data) = &MoveUnitPopup;
      return 0;
    case HOOK_EXTRAS_RANDOMISE:
      if (instance) PatchExtrasRandomise(instance->extras, argument);
      return 0;
    default:
      return 0;
  }
}

// For messages that need no argument, since 0 is passed: HOOK_GET_POPUP sent this way finds
// nothing. The instance must not be null, as its editor is read here before the dispatch can test
// it.
int SynthEditorHookSend(MyPlugin *instance, int message, void *data) {
  return SynthEditorHook(instance, instance->editor, instance, message, 0, data);
}
