// Completing a MenuContext from its instance or from its editor, which
// names the instance it belongs to.
#include "ui/menu_context.h"
#include "engine/instance.h"
#include "ui/editor_state.h"

void MenuContextBind(MyPlugin *instance, MenuContext *context) {
  if (instance) {
    context->editor = instance->editor;
  } else if (context->editor) {
    instance = context->editor->instance;
    context->instance = instance;
  }
  context->instanceAgain = instance;
}
