// Desktop backend internals shared by its files: what a window and a view
// hold, and the main loop's count of delivered work.
#pragma once
#include <gtk/gtk.h>
#include <stdint.h>

#include "platform/toolkit/desktop/desktop.h"

struct ToolkitWindow {
  GtkWidget *window;
  GtkWidget *content;  // a GtkFixed holding the views at (0, 0)
  ToolkitWindowClosing closing;
  void *closingUser;
};

struct ToolkitView {
  ToolkitViewHandlers handlers;
  void *user;
  GtkWidget *area;  // null without a display
  ToolkitWindow *parent;
  int width, height;  // pixels
  bool hidden;
  bool drawing;  // inside the draw handler
  cairo_surface_t *surface;  // the last pixels presented, in the display's layout
  int surfaceWidth, surfaceHeight;
  guint timer;
  ToolkitCursor cursor;
  // Pointer: the last position on the screen (logical units) and the clicks counted.
  bool pointerKnown;
  double lastRootX, lastRootY;
  int clickCount;
  guint lastPressButton;
  guint32 lastPressTime;
  double lastPressX, lastPressY;
  // While captured: the pointer is hidden and held at the anchor on the screen,
  // and moves report the press point with the distance moved.
  bool captured;
  double anchorRootX, anchorRootY;
  int pressX, pressY;  // view pixels, y up
  // A file drag over the view.
  bool dragInside;
  guint dragLeave;  // idle source that ends a drag unless a drop follows
  int dropX, dropY;
};

// Delivered work (handed-over functions, sheet answers), for the pump's count.
void DesktopWorkDelivered();
// The view that last had the pointer, or the last one made; null when none.
ToolkitView *DesktopCurrentView();
// The first view in the window, or the current view for a null window.
ToolkitView *DesktopViewOfWindow(ToolkitWindow *window);
// The display's pixels per logical unit for the view (1 until it is shown).
int DesktopViewScale(const ToolkitView *view);
// Shows the view's cursor (none while the pointer is captured).
void DesktopViewCursorApply(ToolkitView *view);
// Takes every view out of the window, before the window goes.
void DesktopViewsLeaveWindow(ToolkitWindow *window);
