// Typing into dialogs and menus through XTest, from inside the main loop.
#include "tests/platform/desktop/key_script.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

// Finds a shown dialog or pop-up among GTK's top-level windows and plays a fixed list of keys into
// it. KeyScriptType runs as a main-loop source: it asks to be called again while KeyScriptTarget
// returns null, and removes itself after typing once. When several windows qualify, the last one
// in GTK's list wins. KeysOf turns text into symbols for such a script, one per character and in
// order.
GtkWidget *KeyScriptTarget() {
  GList *windows = gtk_window_list_toplevels();
  GtkWidget *target = nullptr;
  for (GList *item = windows; item; item = item->next) {
    GtkWidget *widget = GTK_WIDGET(item->data);
    GdkWindow *window = gtk_widget_get_window(widget);
    bool shown = gtk_widget_get_mapped(widget) && window && gdk_window_is_viewable(window);
    if (shown && (GTK_IS_DIALOG(widget) || gtk_window_get_window_type(GTK_WINDOW(widget)) == GTK_WINDOW_POPUP))
      target = widget;
  }
  g_list_free(windows);
  return target;
}

gboolean KeyScriptType(gpointer data) {
  KeyScript *script = static_cast<KeyScript *>(data);
  GtkWidget *target = KeyScriptTarget();
  if (!target) return G_SOURCE_CONTINUE;
  // A pop-up menu receives keys through GTK's keyboard grab, so just a dialog is given the focus.
  if (GTK_IS_DIALOG(target)) {
    GdkDisplay *display = gtk_widget_get_display(target);
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(script->display, gdk_x11_window_get_xid(gtk_widget_get_window(target)), RevertToParent,
                   CurrentTime);
    gdk_x11_display_error_trap_pop_ignored(display);
  }
  for (KeySym key : script->keys) {
    KeyCode code = XKeysymToKeycode(script->display, key);
    XTestFakeKeyEvent(script->display, code, True, CurrentTime);
    XTestFakeKeyEvent(script->display, code, False, CurrentTime);
    XSync(script->display, False);
    g_usleep(30000);
    // These non-blocking turns let GTK handle this key before the next is sent, so a Down has
    // moved the selection before Return arrives.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  return G_SOURCE_REMOVE;
}

std::vector<KeySym> KeysOf(const std::string &text) {
  std::vector<KeySym> keys;
  for (char c : text) {
    if (c == '/') keys.push_back(XK_slash);
    else if (c == '-') keys.push_back(XK_minus);
    else if (c == '.') keys.push_back(XK_period);
    else keys.push_back(static_cast<KeySym>(c));  // Latin-1 key symbols are the characters
  }
  return keys;
}
