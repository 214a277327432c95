// MenuContext: the context that menus, buttons and dialogs hand to their
// callbacks, and MenuContextBind, which completes it for the platform layer.
#pragma once
#include <stdint.h>

struct MyPlugin;
struct UIElement;
struct EditorState;

struct MenuContext {
  MyPlugin *instance;
  UIElement *anchor;  // the menu opens below it; null: at the last pointer position
  int32_t chosen;     // -1 while building; the chosen index or tag while answering
  EditorState *editor;
  MyPlugin *instanceAgain;  // the same instance
  // While answering: the user pointer given to the platform (a dialog's value
  // travels here). The immediate-mode menus' building pass keeps its item
  // list in this same field; the menu code adds that view of it.
  void *user;
};

// Given an instance, stores its editor in the context; given null, takes the
// instance that holds the context's editor as the context's instance. Either
// way the instance also goes into instanceAgain.
void MenuContextBind(MyPlugin *instance, MenuContext *context);
