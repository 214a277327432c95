// The instrument hook's dispatch: each message goes to the function that
// does its work; messages without one answer 0.
#include "content/editor_hook.h"

#include "editor/effect_slots.h"
#include "editor/hook_drag.h"
#include "editor/hook_paint.h"
#include "engine/patch_extras.h"
#include "editor/unit_stream.h"
#include "engine/instance.h"

namespace {

int HookExtrasSave(MyPlugin *instance, void *data) {
  if (!instance || !data) return -1;
  return PatchExtrasSave(instance->extras, static_cast<const StreamCallbacks *>(data));
}

int HookExtrasLoad(MyPlugin *instance, void *data) {
  if (!instance) return -1;
  return PatchExtrasLoad(&instance->extras, static_cast<const StreamCallbacks *>(data));
}

}  // namespace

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
    case HOOK_PAINT_PREVIEWS:
      return HookPaintPreviews(instance, editor);
    case HOOK_PAINT_VALUE_POPUP:
      return HookPaintValuePopup(instance, editor, argument, static_cast<const UIElement *>(data));
    case HOOK_DRAG_VALUE:
      return HookDragValue(instance, editor, argument, static_cast<DragValueRequest *>(data));
    case HOOK_GET_DISPLAY_KIND:
      return HookDisplayKind(instance, argument, static_cast<int32_t *>(data));
    case HOOK_UNIT_SAVE:
      return UnitStreamSave(instance, argument, static_cast<const StreamCallbacks *>(data));
    case HOOK_UNIT_LOAD:
      return UnitStreamLoad(instance, argument, static_cast<const StreamCallbacks *>(data));
    case HOOK_GET_POPUP:
      if (argument == 1 && data) *static_cast<const PanelTemplate **>(data) = &MoveUnitPopup;
      return 0;
    case HOOK_EXTRAS_RANDOMISE:
      if (instance) PatchExtrasRandomise(instance->extras, argument);
      return 0;
    default:
      return 0;
  }
}

int SynthEditorHookSend(MyPlugin *instance, int message, void *data) {
  return SynthEditorHook(instance, instance->editor, instance, message, 0, data);
}
