// Completing a MenuContext from its instance or from its editor, whose
// instance is found from the field's place in MyPlugin.
#include "ui/menu_context.h"
#include "engine/instance.h"

#include <stddef.h>

void MenuContextBind(MyPlugin *instance, MenuContext *context) {
  if (instance) {
    context->editor = &instance->editor;
  } else if (context->editor) {
    // The editor state is a field of its instance.
    char *editor = reinterpret_cast<char *>(context->editor);
    instance = reinterpret_cast<MyPlugin *>(editor - offsetof(MyPlugin, editor));
    context->instance = instance;
  }
  context->instanceAgain = instance;
}
