// Desktop cursor and pointer: the view's cursor shape, and moving the pointer
// on the screen by a distance in pixels.
#include <math.h>

#include "platform/toolkit/desktop/internal.h"

void ToolkitCursorSet(ToolkitWindow *window, ToolkitCursor cursor) {
  ToolkitView *view = DesktopViewOfWindow(window);
  if (!view || cursor > TOOLKIT_CURSOR_POINTING_HAND) return;
  view->cursor = cursor;
  DesktopViewCursorApply(view);
}

void ToolkitPointerMoveRelative(ToolkitWindow *window, int dx, int dy) {
  ToolkitView *view = DesktopViewOfWindow(window);
  if (!view || !view->area || (dx == 0 && dy == 0)) return;
  GdkSeat *seat = gdk_display_get_default_seat(gtk_widget_get_display(view->area));
  GdkDevice *pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return;
  GdkScreen *screen = nullptr;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, &screen, &x, &y);
  double scale = DesktopViewScale(view);
  double moveX = dx / scale, moveY = dy / scale;
  if (view->captured) {
    // A captured pointer is held at the anchor, which moves with it.
    view->anchorRootX += moveX;
    view->anchorRootY += moveY;
  }
  gdk_device_warp(pointer, screen, static_cast<int>(lround(x + moveX)), static_cast<int>(lround(y + moveY)));
}
