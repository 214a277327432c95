// Test fixture: a real instance in a temporary HOME, its editor state set as
// editor initialisation leaves it, everything freed afterwards. Header-only,
// so only the tests that use it link the engine.
#pragma once
#include <stdlib.h>

#include "engine/instance.h"
#include "platform/instance_lifecycle.h"
#include "tests/support/temp_home.h"
#include "ui/editor_state.h"
#include "ui/element.h"
#include "ui/ui_settings.h"

// A zeroed instance after InstanceInitialise, or null when the record could
// not be allocated or the instance could not start.
inline MyPlugin *TestInstanceNew() {
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  if (!instance) return nullptr;
  if (!InstanceInitialise(instance)) {
    free(instance);
    return nullptr;
  }
  EditorState *editor = instance->editor;
  editor->hoveredIndex = -1;
  editor->assignSlot = -1;
  editor->tabMask = EDITOR_INITIAL_TAB_MASK;
  return instance;
}

// Frees the element arrays and owned lists a test filled, then the instance.
inline void TestInstanceDelete(MyPlugin *instance) {
  if (!instance) return;
  EditorState *editor = instance->editor;
  for (UIElementArray *array : {&editor->main, &editor->panel, &editor->tutorial, &editor->templateElements})
    UIElementArrayFree(array);
  UIOwnedListFree(&editor->panelOwned);
  InstanceDestroy(instance);
  free(instance);
}

// Appends a 40 × 40 main element shown on every page and returns it.
inline UIElement *TestElementAdd(EditorState *editor, UIElementHandler handler, int32_t x, int32_t y, int32_t param,
                                 uint16_t flags) {
  UIElement e = {};
  e.x = x;
  e.y = y;
  e.w = 40;
  e.h = 40;
  e.param = param;
  e.page = -1;
  e.flags = flags;
  e.handler = handler;
  UIElementArrayAppend(&editor->main, &e);
  return &editor->main.items[editor->main.count - 1];
}

class LiveInstanceTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    instance = TestInstanceNew();
    ASSERT_NE(instance, nullptr);
    editor = instance->editor;
  }
  void TearDown() override {
    TestInstanceDelete(instance);
    UISettings.UIScale = UI_SETTINGS_DEFAULTS.UIScale;
    UISettings.UISkin = UI_SETTINGS_DEFAULTS.UISkin;
    TempHome::TearDown();
  }

  MyPlugin *instance = nullptr;
  EditorState *editor = nullptr;
};
