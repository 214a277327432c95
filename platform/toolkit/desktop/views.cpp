// Desktop editor views: a GTK drawing area showing the pixels one to one, its
// pointer, wheel, timer and file-drag events in view pixels with y up.
#include <math.h>
#include <string.h>

#include <vector>

#include "platform/toolkit/desktop/internal.h"

namespace {

// Kept in creation order; DesktopCurrentView falls back on the last entry, the newest view.
std::vector<ToolkitView *> views;  // main thread only, like every view function
// The view that last had a button or motion event. It is null before the first such event and
// again once that view is destroyed.
ToolkitView *currentView = nullptr;

const GtkTargetEntry DropTargets[] = {{const_cast<gchar *>("text/uri-list"), 0, 0}};

// The size asked of GTK is in logical units, rounded up so that no pixel column or row is cut off:
// 801 pixels at scale 2 become (801 + 1) / 2 = 401 units, which cover 802 pixels.
void ViewSizeApply(ToolkitView *view) {
  if (!view->area) return;
  int scale = DesktopViewScale(view);
  gtk_widget_set_size_request(view->area, (view->width + scale - 1) / scale, (view->height + scale - 1) / scale);
}

// Pixels from the widget's logical position: x right, y up from the bottom row.
void ViewPixel(ToolkitView *view, double x, double y, int *px, int *py) {
  // With a height of 100 at scale 2, logical y 0 gives row 99 and y 49.5 gives row 0. Floor,
  // unlike a plain cast, sends positions just left of or above the widget outside it: x -0.25
  // becomes -1, not 0. The result is not clamped, so callers can get pixels outside the view.
  int scale = DesktopViewScale(view);
  *px = static_cast<int>(floor(x * scale));
  *py = view->height - 1 - static_cast<int>(floor(y * scale));
}

// The draw handler runs first and may call ToolkitViewPresent, which then fills the surface
// painted below. While drawing is set, Present does not queue another redraw; without that each
// draw would cause the next one.
gboolean ViewDrawSignal(GtkWidget *, cairo_t *cr, gpointer data) {
  ToolkitView *view = static_cast<ToolkitView *>(data);
  view->drawing = true;
  if (view->handlers.draw) view->handlers.draw(view->user);
  view->drawing = false;
  // Read only after the handler, since Present may have replaced the surface. Before the first
  // Present there is none and nothing is painted.
  if (view->surface) {
    cairo_set_source_surface(cr, view->surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
  }
  return TRUE;
}

// The pixel size stays the same when the scale changes, so the logical size has to be worked out
// again. The existing surface gets the new scale too, so that it still shows one to one if it is
// drawn before the next Present.
void ViewScaleChanged(GObject *, GParamSpec *, gpointer data) {
  ToolkitView *view = static_cast<ToolkitView *>(data);
  ViewSizeApply(view);
  if (view->surface) cairo_surface_set_device_scale(view->surface, DesktopViewScale(view), DesktopViewScale(view));
}

// Clicks in a row at one place within the desktop's double-click time count up.
int ViewClickCount(ToolkitView *view, const GdkEventButton *event) {
  gint time = 400, distance = 5;
  g_object_get(gtk_widget_get_settings(view->area), "gtk-double-click-time", &time, "gtk-double-click-distance",
               &distance, nullptr);
  // Each press is compared with the one before it, not with the first of the row: with a time of
  // 400, presses at 1000, 1300 and 1600 ms count 1, 2, 3. Another button, a longer pause or a
  // larger distance starts again at 1. The times are unsigned milliseconds, so their difference
  // stays right when the clock wraps.
  bool again = view->clickCount > 0 && event->button == view->lastPressButton &&
               event->time - view->lastPressTime <= static_cast<guint32>(time) &&
               fabs(event->x - view->lastPressX) <= distance && fabs(event->y - view->lastPressY) <= distance;
  view->clickCount = again ? view->clickCount + 1 : 1;
  view->lastPressButton = event->button;
  view->lastPressTime = event->time;
  view->lastPressX = event->x;
  view->lastPressY = event->y;
  return view->clickCount;
}

// GDK numbers the left button 1, the middle 2 and the right 3; the middle and the extra buttons
// all become OTHER.
ToolkitMouseButton ViewButtonOf(guint button) {
  return button == 1 ? TOOLKIT_MOUSE_LEFT : button == 3 ? TOOLKIT_MOUSE_RIGHT : TOOLKIT_MOUSE_OTHER;
}

gboolean ViewButtonSignal(GtkWidget *, GdkEventButton *event, gpointer data) {
  ToolkitView *view = static_cast<ToolkitView *>(data);
  currentView = view;
  // GDK adds its own double and triple press events after the plain one; the count is ours.
  if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
  bool pressed = event->type == GDK_BUTTON_PRESS;
  // A release carries the count of the press before it, so both halves of a double click report 2.
  // A release with no press seen counts as 1.
  int clicks = pressed ? ViewClickCount(view, event) : (view->clickCount > 0 ? view->clickCount : 1);
  int x, y;
  ViewPixel(view, event->x, event->y, &x, &y);
  // During a capture the pointer sits at the anchor, so a press or release reports the place of
  // the press that came before the capture. Otherwise a press stores its place, for use should a
  // capture follow.
  if (view->captured) {
    x = view->pressX;
    y = view->pressY;
  } else if (pressed) {
    view->pressX = x;
    view->pressY = y;
  }
  // Stored before the handler is called, so the next free move measures its delta from this event.
  view->lastRootX = event->x_root;
  view->lastRootY = event->y_root;
  view->pointerKnown = true;
  if (view->handlers.button)
    view->handlers.button(view->user, x, y, ViewButtonOf(event->button), pressed, clicks,
                          (event->state & GDK_SHIFT_MASK) != 0, (event->state & GDK_MOD1_MASK) != 0);
  return TRUE;
}

// Null when the display has no seat or the seat has no pointer.
GdkDevice *ViewPointerDevice(ToolkitView *view) {
  GdkSeat *seat = gdk_display_get_default_seat(gtk_widget_get_display(view->area));
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

gboolean ViewMotionSignal(GtkWidget *, GdkEventMotion *event, gpointer data) {
  ToolkitView *view = static_cast<ToolkitView *>(data);
  currentView = view;
  // Root positions are in logical units, so the deltas are multiplied by the scale: a move from
  // 500 to 503 at scale 2 reports 6. A positive dy means down the screen, although the y handed
  // over beside it counts up from the bottom.
  int scale = DesktopViewScale(view);
  bool control = (event->state & GDK_CONTROL_MASK) != 0, shift = (event->state & GDK_SHIFT_MASK) != 0;
  if (view->captured) {
    // The pointer is held at the anchor: each move reports how far it went, then it goes back.
    int dx = static_cast<int>(lround((event->x_root - view->anchorRootX) * scale));
    int dy = static_cast<int>(lround((event->y_root - view->anchorRootY) * scale));
    if (dx == 0 && dy == 0) return TRUE;  // the warp back arriving
    GdkDevice *pointer = ViewPointerDevice(view);
    // The warp goes to the same rounded anchor each time and causes a motion event of its own,
    // which the zero test above swallows. Without the warp, the next event would report this
    // distance a second time.
    if (pointer)
      gdk_device_warp(pointer, gtk_widget_get_screen(view->area), static_cast<int>(lround(view->anchorRootX)),
                      static_cast<int>(lround(view->anchorRootY)));
    // The position stays at the press while only the deltas change, so a drag can go on past the
    // edge of the screen.
    if (view->handlers.move) view->handlers.move(view->user, view->pressX, view->pressY, dx, dy, control, shift);
    return TRUE;
  }
  int dx = 0, dy = 0;
  // With no earlier position to measure from, the first move reports a delta of zero instead of a
  // jump.
  if (view->pointerKnown) {
    dx = static_cast<int>(lround((event->x_root - view->lastRootX) * scale));
    dy = static_cast<int>(lround((event->y_root - view->lastRootY) * scale));
  }
  view->lastRootX = event->x_root;
  view->lastRootY = event->y_root;
  view->pointerKnown = true;
  int x, y;
  ViewPixel(view, event->x, event->y, &x, &y);
  if (view->handlers.move) view->handlers.move(view->user, x, y, dx, dy, control, shift);
  return TRUE;
}

// Up is positive for the handler. GDK's smooth delta_y grows downwards, hence the sign change.
// Sideways scrolling is swallowed and a smooth event without vertical movement is not reported.
gboolean ViewScrollSignal(GtkWidget *, GdkEventScroll *event, gpointer data) {
  ToolkitView *view = static_cast<ToolkitView *>(data);
  double deltaY = 0;
  switch (event->direction) {
    case GDK_SCROLL_UP: deltaY = 1; break;
    case GDK_SCROLL_DOWN: deltaY = -1; break;
    case GDK_SCROLL_SMOOTH: deltaY = -event->delta_y; break;
    default: return TRUE;
  }
  if (deltaY != 0 && view->handlers.wheel) view->handlers.wheel(view->user, deltaY);
  return TRUE;
}

// Repeats until ToolkitViewSetTimer removes the source, which must happen before the view is
// freed, because the source holds a bare pointer to it.
gboolean ViewTimerFire(gpointer data) {
  ToolkitView *view = static_cast<ToolkitView *>(data);
  if (view->handlers.timer) view->handlers.timer(view->user);
  return G_SOURCE_CONTINUE;
}

// Reports the exit at most once for each entry: dragInside is cleared before the handler runs, and
// a leave still waiting is cancelled. Calling it with no drag inside reports nothing.
void ViewDragEnd(ToolkitView *view) {
  if (view->dragLeave) g_source_remove(view->dragLeave);
  view->dragLeave = 0;
  if (!view->dragInside) return;
  view->dragInside = false;
  if (view->handlers.dragExited) view->handlers.dragExited(view->user);
}

gboolean ViewDragMotion(GtkWidget *, GdkDragContext *context, gint x, gint y, guint time, gpointer data) {
  ToolkitView *view = static_cast<ToolkitView *>(data);
  // A motion after a leave cancels the waiting end, so going out and back in before the idle turn
  // remains one drag, with no exit and second entry.
  if (view->dragLeave) g_source_remove(view->dragLeave);
  view->dragLeave = 0;
  // GTK has no separate signal for a drag coming in; the first motion stands for it.
  if (!view->dragInside) {
    view->dragInside = true;
    if (view->handlers.dragEntered) view->handlers.dragEntered(view->user);
  }
  int px, py;
  ViewPixel(view, x, y, &px, &py);
  // Asked anew at each motion, so the view can take the drag in one place and refuse it in
  // another. With no dragUpdated handler it is refused everywhere.
  bool taken = view->handlers.dragUpdated && view->handlers.dragUpdated(view->user, px, py);
  // The destination was set up without GTK's default behaviour, so the source gets its answer only
  // from this call.
  gdk_drag_status(context, taken ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0), time);
  return TRUE;
}

gboolean ViewDragLeaveLater(gpointer data) {
  ToolkitView *view = static_cast<ToolkitView *>(data);
  // This source ends with the return below, so its id is forgotten first; ViewDragEnd would
  // otherwise remove the source while it is running.
  view->dragLeave = 0;
  ViewDragEnd(view);
  return G_SOURCE_REMOVE;
}

// GTK reports leaving just before a drop too, so the end waits for the next idle turn.
void ViewDragLeave(GtkWidget *, GdkDragContext *, guint, gpointer data) {
  ToolkitView *view = static_cast<ToolkitView *>(data);
  // One waiting source is enough; a second would overwrite the id of the first, which could then
  // no longer be cancelled.
  if (!view->dragLeave) view->dragLeave = g_idle_add(ViewDragLeaveLater, view);
}

gboolean ViewDragDrop(GtkWidget *widget, GdkDragContext *context, gint x, gint y, guint time, gpointer data) {
  ToolkitView *view = static_cast<ToolkitView *>(data);
  // The leave that came just before this drop must not end the drag, or the view would see an exit
  // before its drop.
  if (view->dragLeave) g_source_remove(view->dragLeave);
  view->dragLeave = 0;
  // Kept for ViewDragDataReceived, which runs later, once the source has delivered the data.
  ViewPixel(view, x, y, &view->dropX, &view->dropY);
  GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
  // The source offers no URI list, so the drop is finished as failed and the view is told that the
  // drag left.
  if (target == GDK_NONE) {
    gtk_drag_finish(context, FALSE, FALSE, time);
    ViewDragEnd(view);
    return TRUE;
  }
  gtk_drag_get_data(widget, context, target, time);
  return TRUE;
}

void ViewDragDataReceived(GtkWidget *, GdkDragContext *context, gint, gint, GtkSelectionData *selection, guint,
                          guint time, gpointer data) {
  ToolkitView *view = static_cast<ToolkitView *>(data);
  // Only the first URI counts. The path is null when the data holds no URIs or the first is not a
  // local file, and the handler is called with that null. The path is freed right after the call,
  // so a handler that needs it longer must copy it.
  gchar **uris = gtk_selection_data_get_uris(selection);
  gchar *path = uris && uris[0] ? g_filename_from_uri(uris[0], nullptr, nullptr) : nullptr;
  bool taken = view->handlers.drop && view->handlers.drop(view->user, view->dropX, view->dropY, path);
  g_free(path);
  g_strfreev(uris);
  gtk_drag_finish(context, taken, FALSE, time);
  if (taken)
    view->dragInside = false;  // the drop handler ends the drag itself
  else
    ViewDragEnd(view);
}

// Does nothing until the widget has a GDK window; ViewRealized calls it again then, so a cursor
// chosen early is not lost.
void ViewCursorApply(ToolkitView *view) {
  GdkWindow *window = view->area ? gtk_widget_get_window(view->area) : nullptr;
  if (!window) return;
  // Indexed by view->cursor, so the order must follow the values of ToolkitCursor. A captured
  // pointer is hidden whatever its shape.
  static const char *const names[] = {"default", "crosshair", "pointer"};
  GdkCursor *cursor = gdk_cursor_new_from_name(gdk_window_get_display(window),
                                               view->captured ? "none" : names[view->cursor]);
  gdk_window_set_cursor(window, cursor);
  // The GDK window keeps its own reference. An unknown name in the cursor theme gives null, which
  // leaves the window with its parent's cursor.
  if (cursor) g_object_unref(cursor);
}

void ViewRealized(GtkWidget *, gpointer data) { ViewCursorApply(static_cast<ToolkitView *>(data)); }

}  // namespace

// Never below 1, also for a null view or one without a widget, so callers may divide by it.
int DesktopViewScale(const ToolkitView *view) {
  int scale = view && view->area ? gtk_widget_get_scale_factor(view->area) : 1;
  return scale > 0 ? scale : 1;
}

ToolkitView *DesktopCurrentView() { return currentView ? currentView : views.empty() ? nullptr : views.back(); }

// A null window asks for the current view. For a window with several views the one created first
// is found.
ToolkitView *DesktopViewOfWindow(ToolkitWindow *window) {
  if (!window) return DesktopCurrentView();
  for (ToolkitView *view : views)
    if (view->parent == window) return view;
  return nullptr;
}

// Detaches the views without destroying them. ToolkitViewSetParent does not change the list, so it
// can be walked meanwhile.
void DesktopViewsLeaveWindow(ToolkitWindow *window) {
  for (ToolkitView *view : views)
    if (view->parent == window) ToolkitViewSetParent(view, nullptr);
}

void DesktopViewCursorApply(ToolkitView *view) { ViewCursorApply(view); }

ToolkitView *ToolkitViewCreate(int width, int height, const ToolkitViewHandlers *handlers, void *user) {
  ToolkitView *view = new ToolkitView{};
  // The handlers are copied, so the caller's struct need not outlive this call; user is only
  // passed back to them.
  view->handlers = *handlers;
  view->user = user;
  view->width = width > 0 ? width : 0;
  view->height = height > 0 ? height : 0;
  views.push_back(view);
  if (!ToolkitDesktopIsReady()) return view;  // without a display the view only keeps its state
  view->area = gtk_drawing_area_new();
  // Takes a reference of the view's own. Without it, removing the widget from a window in
  // ToolkitViewSetParent would free it.
  g_object_ref_sink(view->area);
  gtk_widget_add_events(view->area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                        GDK_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  g_signal_connect(view->area, "draw", G_CALLBACK(ViewDrawSignal), view);
  g_signal_connect(view->area, "button-press-event", G_CALLBACK(ViewButtonSignal), view);
  g_signal_connect(view->area, "button-release-event", G_CALLBACK(ViewButtonSignal), view);
  g_signal_connect(view->area, "motion-notify-event", G_CALLBACK(ViewMotionSignal), view);
  g_signal_connect(view->area, "scroll-event", G_CALLBACK(ViewScrollSignal), view);
  g_signal_connect(view->area, "notify::scale-factor", G_CALLBACK(ViewScaleChanged), view);
  g_signal_connect(view->area, "realize", G_CALLBACK(ViewRealized), view);
  // No default flags: the drag handlers below answer motions, fetch the data and finish the drop
  // themselves.
  gtk_drag_dest_set(view->area, static_cast<GtkDestDefaults>(0), DropTargets, 1, GDK_ACTION_COPY);
  g_signal_connect(view->area, "drag-motion", G_CALLBACK(ViewDragMotion), view);
  g_signal_connect(view->area, "drag-leave", G_CALLBACK(ViewDragLeave), view);
  g_signal_connect(view->area, "drag-drop", G_CALLBACK(ViewDragDrop), view);
  g_signal_connect(view->area, "drag-data-received", G_CALLBACK(ViewDragDataReceived), view);
  ViewSizeApply(view);
  gtk_widget_show(view->area);
  return view;
}

void ToolkitViewDestroy(ToolkitView *view) {
  if (!view) return;
  for (size_t i = 0; i < views.size(); i++)
    if (views[i] == view) views.erase(views.begin() + static_cast<long>(i));
  if (currentView == view) currentView = nullptr;
  // The timer and the waiting drag end hold the bare view pointer, so both must be gone before the
  // delete. A capture is released while the widget still exists, since that needs its display.
  ToolkitViewSetTimer(view, 0);
  if (view->captured) ToolkitViewCapturePointer(view, false);
  if (view->dragLeave) g_source_remove(view->dragLeave);
  if (view->area) {
    // Taken out of its window first, then destroyed, then the reference from ToolkitViewCreate is
    // given back.
    ToolkitViewSetParent(view, nullptr);
    gtk_widget_destroy(view->area);
    g_object_unref(view->area);
  }
  if (view->surface) cairo_surface_destroy(view->surface);
  delete view;
}

// The surface keeps its old size until ToolkitViewPresent brings a frame of another size.
void ToolkitViewSetSize(ToolkitView *view, int width, int height) {
  view->width = width > 0 ? width : 0;
  view->height = height > 0 ? height : 0;
  ViewSizeApply(view);
}

void ToolkitViewSetHidden(ToolkitView *view, bool hidden) {
  view->hidden = hidden;
  if (view->area) gtk_widget_set_visible(view->area, !hidden);
}

void ToolkitViewSetParent(ToolkitView *view, ToolkitWindow *parent) {
  if (view->parent == parent) return;
  if (view->area && view->parent) gtk_container_remove(GTK_CONTAINER(view->parent->content), view->area);
  // A view without a widget cannot be placed, so its parent stays null. The widget survives the
  // removal above through the view's own reference.
  view->parent = view->area ? parent : nullptr;
  if (view->parent) {
    gtk_fixed_put(GTK_FIXED(parent->content), view->area, 0, 0);
    ViewSizeApply(view);
  }
}

ToolkitWindow *ToolkitViewWindow(ToolkitView *view) { return view ? view->parent : nullptr; }

void ToolkitViewNeedsDisplay(ToolkitView *view) {
  if (view->area) gtk_widget_queue_draw(view->area);
}

// Cairo's RGB24 word is 0x00RRGGBB; the editor's word has red in the low byte.
// The editor's frame is opaque, so alpha is not shown.
void ToolkitViewPresent(ToolkitView *view, const uint32_t *pixels, int width, int height) {
  if (!view->area || width <= 0 || height <= 0 || !pixels) return;
  // The surface is reused while the frame size stays the same; it follows the frame, not the
  // view's width and height.
  if (!view->surface || view->surfaceWidth != width || view->surfaceHeight != height) {
    if (view->surface) cairo_surface_destroy(view->surface);
    view->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    view->surfaceWidth = width;
    view->surfaceHeight = height;
  }
  int scale = DesktopViewScale(view);
  // Makes one surface pixel one screen pixel: at scale 2, a frame 800 pixels wide covers 400
  // logical units.
  cairo_surface_set_device_scale(view->surface, scale, scale);
  // Cairo needs the flush before its memory is written directly, and the mark_dirty afterwards to
  // notice the change.
  cairo_surface_flush(view->surface);
  unsigned char *data = cairo_image_surface_get_data(view->surface);
  int stride = cairo_image_surface_get_stride(view->surface);
  for (int y = 0; y < height; y++) {
    // The surface's rows are stepped by its stride in bytes, which may be more than width * 4; the
    // source rows are packed. The first row is the top one in both.
    uint32_t *row = reinterpret_cast<uint32_t *>(data + static_cast<size_t>(y) * stride);
    const uint32_t *source = pixels + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; x++) {
      uint32_t p = source[x];
      // Swaps red and blue and leaves green: 0xFF112233 has red 0x33 and blue 0x11, and becomes
      // 0xFF332211.
      row[x] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
    }
  }
  cairo_surface_mark_dirty(view->surface);
  if (!view->drawing) gtk_widget_queue_draw(view->area);  // the draw under way shows it
}

void ToolkitViewSetTimer(ToolkitView *view, double seconds) {
  // The old source goes first, so a view has at most one timer and setting it again starts a fresh
  // interval.
  if (view->timer) g_source_remove(view->timer);
  view->timer = 0;
  // Written as a negation so that NaN stops the timer as well, like zero and negative values.
  if (!(seconds > 0) || !view->area) return;
  double milliseconds = seconds * 1000.0;
  // Held between 1 ms and one hour before the conversion to an integer: 0.0166 seconds round to 17
  // ms, and 7200 seconds become 3600000 ms.
  guint interval = milliseconds < 1 ? 1 : milliseconds > 3600000 ? 3600000 : static_cast<guint>(lround(milliseconds));
  view->timer = g_timeout_add(interval, ViewTimerFire, view);
}

void ToolkitViewCapturePointer(ToolkitView *view, bool captured) {
  if (view->captured == captured || !view->area) return;
  GdkWindow *window = gtk_widget_get_window(view->area);
  GdkSeat *seat = gdk_display_get_default_seat(gtk_widget_get_display(view->area));
  GdkDevice *pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (captured) {
    // Without a realized window or a pointer there is no capture and the flag stays false, so a
    // caller can find out by reading it.
    if (!window || !pointer) return;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // Where the pointer is now becomes the anchor, in logical root units; ViewMotionSignal
    // measures from it and warps back to it.
    view->anchorRootX = x;
    view->anchorRootY = y;
    // Set before ViewCursorApply, which hides the cursor according to this flag. The release below
    // follows the same order to bring the shape back.
    view->captured = true;
    ViewCursorApply(view);
    // The grab keeps the moves coming when the pointer would leave the view.
    gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_ALL_POINTING, TRUE, nullptr, nullptr, nullptr, nullptr);
  } else {
    view->captured = false;
    if (seat) gdk_seat_ungrab(seat);
    ViewCursorApply(view);
    view->pointerKnown = false;  // the next move starts a fresh delta
  }
}
