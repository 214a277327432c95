// Desktop top-level windows: a fixed-size GTK window whose content holds the
// editor views, its content size in pixels and its place on the screen.
#include "platform/toolkit/desktop/internal.h"

namespace {

gboolean WindowDeleteEvent(GtkWidget *, GdkEvent *, gpointer data) {
  ToolkitWindow *window = static_cast<ToolkitWindow *>(data);
  // The callback may destroy the window, as nothing here reads it afterwards.
  if (window->closing) window->closing(window->closingUser);
  return TRUE;  // the owner destroys the window
}

}  // namespace

ToolkitWindow *ToolkitDesktopWindowCreate(const char *title, ToolkitWindowClosing closing, void *user) {
  if (!ToolkitDesktopIsReady()) return nullptr;
  ToolkitWindow *window = new ToolkitWindow{};
  window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // A GtkFixed, so views can be put at given coordinates. The window owns it and destroys it along
  // with itself.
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
  // Must come first: destroying the window destroys the widgets still inside it, and the views
  // would be left with dead ones.
  DesktopViewsLeaveWindow(window);
  gtk_widget_destroy(window->window);
  delete window;
}

void ToolkitDesktopWindowShow(ToolkitWindow *window) {
  if (window) gtk_widget_show(window->window);
}

// Takes pixels and rounds up to logical units as ViewSizeApply does, so a view of the same size
// fits exactly: 801 by 600 at scale 2 gives 401 by 300.
void ToolkitWindowSetContentSize(ToolkitWindow *window, int width, int height) {
  if (!window || width < 0 || height < 0) return;
  ToolkitView *view = DesktopViewOfWindow(window);
  int scale = view ? DesktopViewScale(view) : gtk_widget_get_scale_factor(window->window);
  int logicalWidth = (width + scale - 1) / scale, logicalHeight = (height + scale - 1) / scale;
  // The window is not resizable, so the content's size request is what holds it at this size.
  gtk_widget_set_size_request(window->content, logicalWidth, logicalHeight);
  gtk_window_resize(GTK_WINDOW(window->window), logicalWidth, logicalHeight);
}

void ToolkitWindowCentre(ToolkitWindow *window) {
  if (!window) return;
  GtkWindow *top = GTK_WINDOW(window->window);
  gtk_window_set_position(top, GTK_WIN_POS_CENTER);  // applied when the window is mapped
  GdkWindow *shown = gtk_widget_get_window(window->window);
  // A window not on the screen yet needs only the hint above; one already shown is moved by hand.
  if (!gtk_widget_get_visible(window->window) || !shown) return;
  GdkMonitor *monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(window->window), shown);
  if (!monitor) return;
  GdkRectangle area = {};
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0, height = 0;
  gtk_window_get_size(top, &width, &height);
  // The work area leaves out panels, and its origin places the window on the right monitor: at x
  // 1920 with a width of 1920, an 800 wide window goes to 1920 + 560 = 2480.
  gtk_window_move(top, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}
