// Test support: a zeroed instance record with a zeroed editor record of its
// own, for tests that use the records without starting an instance.
#pragma once
#include <stdlib.h>

#include "engine/instance.h"
#include "ui/editor_state.h"

// Null when either record cannot be allocated.
inline MyPlugin *TestZeroedInstanceNew() {
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  if (!instance) return nullptr;
  instance->editor = static_cast<EditorState *>(calloc(1, sizeof(EditorState)));
  if (!instance->editor) {
    free(instance);
    return nullptr;
  }
  instance->editor->instance = instance;
  return instance;
}

inline void TestZeroedInstanceFree(MyPlugin *instance) {
  if (!instance) return;
  free(instance->editor);
  free(instance);
}
