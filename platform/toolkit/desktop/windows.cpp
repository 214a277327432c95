// Desktop top-level windows: a fixed-size GTK window whose content holds the
// editor views, and its content size in pixels.
#include "platform/toolkit/desktop/internal.h"

namespace {

gboolean WindowDeleteEvent(GtkWidget *, GdkEvent *, gpointer data) {
  ToolkitWindow *window = static_cast<ToolkitWindow *>(data);
  if (window->closing) window->closing(window->closingUser);
  return TRUE;  // the owner destroys the window
}

}  // namespace

ToolkitWindow *ToolkitDesktopWindowCreate(const char *title, ToolkitWindowClosing closing, void *user) {
  if (!ToolkitDesktopIsReady()) return nullptr;
  ToolkitWindow *window = new ToolkitWindow{};
  window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window->content = gtk_fixed_new();
  window->closing = closing;
  window->closingUser = user;
  gtk_window_set_title(GTK_WINDOW(window->window), title ? title : "");
  gtk_window_set_resizable(GTK_WINDOW(window->window), FALSE);
  gtk_container_add(GTK_CONTAINER(window->window), window->content);
  gtk_widget_show(window->content);
  g_signal_connect(window->window, "delete-event", G_CALLBACK(WindowDeleteEvent), window);
  return window;
}

void ToolkitDesktopWindowDestroy(ToolkitWindow *window) {
  if (!window) return;
  DesktopViewsLeaveWindow(window);
  gtk_widget_destroy(window->window);
  delete window;
}

void ToolkitDesktopWindowShow(ToolkitWindow *window) {
  if (window) gtk_widget_show(window->window);
}

void ToolkitWindowSetContentSize(ToolkitWindow *window, int width, int height) {
  if (!window || width < 0 || height < 0) return;
  ToolkitView *view = DesktopViewOfWindow(window);
  int scale = view ? DesktopViewScale(view) : gtk_widget_get_scale_factor(window->window);
  int logicalWidth = (width + scale - 1) / scale, logicalHeight = (height + scale - 1) / scale;
  gtk_widget_set_size_request(window->content, logicalWidth, logicalHeight);
  gtk_window_resize(GTK_WINDOW(window->window), logicalWidth, logicalHeight);
}
