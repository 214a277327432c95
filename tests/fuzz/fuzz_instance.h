// Fuzz support: one live instance for the whole run, started without a
// preferences file (so the built-in init patch) and with its per-patch data.
#pragma once
#include <stdlib.h>

#include "content/editor_hook.h"
#include "engine/instance.h"
#include "platform/instance_lifecycle.h"

inline MyPlugin *FuzzInstance() {
  static MyPlugin *instance = [] {
    setenv("HOME", "/nonexistent-solvane-fuzz-home", 1);
    MyPlugin *p = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
    if (!p || !InstanceInitialise(p)) abort();
    if (!p->extras) SynthEditorHookSend(p, HOOK_EXTRAS_CREATE, nullptr);
    return p;
  }();
  return instance;
}
