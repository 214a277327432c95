// Keys typed through XTest into the newest dialog or pop-up menu from inside
// the main loop, so that a test can answer a blocking dialog or menu.
#pragma once
#include <string>
#include <vector>

// Xlib's macros clash with GoogleTest's names: include this after gtest.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gtk/gtk.h>

// Keys typed a moment after a blocking call began, from inside its own loop.
struct KeyScript {
  Display *display;
  std::vector<KeySym> keys;
};

// The newest dialog or pop-up menu on the screen, or null while none is.
GtkWidget *KeyScriptTarget();

// A main-loop source (data: a KeyScript that outlives it): waits, called again
// by the loop, until a dialog or menu is shown, gives a dialog the keyboard
// (there is no window manager to do it) and types the keys.
gboolean KeyScriptType(gpointer data);

// The keys that type the text (lower-case letters, digits, '/', '-', '.').
std::vector<KeySym> KeysOf(const std::string &text);
