// Desktop display tests' fixture: Xvfb started once per process with a
// private HOME, the logging view handlers, and input sent through XTest.
#include "tests/platform/desktop/display_fixture.h"

#include <stdlib.h>

#include <chrono>

#include "tests/platform/desktop/key_script.h"
#include "tests/platform/desktop/servers.h"

namespace {
// Presents the frame the test set, as the editor presents its frame buffer.
void LogDraw(void *user) {
  ViewLog *log = static_cast<ViewLog *>(user);
  // Draws are counted even when there is no frame to present, since ViewShow waits on this count
  // before a test has set pixels.
  log->draws++;
  if (!log->pixels.empty()) ToolkitViewPresent(log->view, log->pixels.data(), log->width, log->height);
}
void LogButton(void *user, int x, int y, ToolkitMouseButton button, bool pressed, int clickCount, bool shift,
               bool option) {
  static_cast<ViewLog *>(user)->buttons.push_back({x, y, button, pressed, clickCount, shift, option});
}
void LogMove(void *user, int x, int y, int dx, int dy, bool, bool) {
  static_cast<ViewLog *>(user)->moves.push_back({x, y, dx, dy});
}
void LogWheel(void *user, double deltaY) { static_cast<ViewLog *>(user)->wheels.push_back(deltaY); }
void LogTimer(void *user) { static_cast<ViewLog *>(user)->ticks++; }

// The four null slots are the drag handlers; the drop tests fill those in a table of their own and
// leave these input slots null.
const ToolkitViewHandlers LogHandlers = {LogDraw, LogButton, LogMove, LogWheel, LogTimer,
                                         nullptr, nullptr,   nullptr, nullptr};

// One display for the whole process: GTK keeps its connection once made.
TestServer display = {-1, ""};
bool displayTried = false;

void DisplayStop() { TestServerStop(&display); }

// The server is tried once, and the result is read from its pid on each call, so after a failed
// start the remaining tests are skipped with the same reason instead of trying again.
bool DisplayReady(std::string *why) {
  if (!ProgramOnPath("Xvfb")) {
    *why = "Xvfb is not installed (package xvfb)";
    return false;
  }
  if (!displayTried) {
    displayTried = true;
    // The private HOME comes first, and if it fails no server is started. The stop is registered
    // only for a server that came up.
    if (PrivateHomeMake() && XvfbStart(&display)) atexit(DisplayStop);
  }
  if (display.pid <= 0) {
    *why = "Xvfb did not start";
    return false;
  }
  return true;
}

}  // namespace

void DesktopDisplayTest::SetUp() {
  std::string why;
  // GTEST_SKIP returns from SetUp, but GoogleTest still runs TearDown, which then finds view and
  // xdisplay null.
  if (!DisplayReady(&why)) GTEST_SKIP() << why;
  ASSERT_TRUE(ToolkitDesktopInitialise());
  window = ToolkitDesktopWindowCreate("display test", nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  xdisplay = gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

void DesktopDisplayTest::TearDown() {
  // The view goes before the window that holds it.
  if (view) ToolkitViewDestroy(view);
  ToolkitDesktopWindowDestroy(window);
  if (xdisplay) {
    // The pump lets GTK finish the destruction, and XSync waits until the server has carried it
    // out, so the next test doesn't meet this one's window. False keeps queued events instead of
    // discarding them.
    ToolkitMainThreadPump();
    XSync(xdisplay, False);
  }
}

void DesktopDisplayTest::ViewAttach(int width, int height) {
  log.width = width;
  log.height = height;
  view = ToolkitViewCreate(width, height, &LogHandlers, &log);
  // LogDraw presents through log.view, so it is set before the view gets a window and can be
  // drawn.
  log.view = view;
  ToolkitViewSetParent(view, window);
  ToolkitWindowSetContentSize(window, width, height);
}

void DesktopDisplayTest::ViewShow(int width, int height) {
  ViewAttach(width, height);
  gtk_window_move(GTK_WINDOW(window->window), 0, 0);
  ToolkitDesktopWindowShow(window);
  // A failed ASSERT leaves only this method; the calling test carries on after it.
  ASSERT_TRUE(PumpUntil([&] { return log.draws > 0; }));
}

bool DesktopDisplayTest::PumpUntil(const std::function<bool()> &condition) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    // XSync makes the server handle the requests sent so far, so the events they cause are ready
    // for the pump. The condition is tested after at least one pump, never before.
    XSync(xdisplay, False);
    ToolkitMainThreadPump();
    if (condition()) return true;
    g_usleep(2000);
  }
  return false;
}

std::vector<uint32_t> DesktopDisplayTest::Capture() {
  GtkWidget *top = window->window;
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(view->area, top, 0, 0, &x, &y);
  int scale = DesktopViewScale(view);  // X counts the display's pixels, GTK logical units
  // Only the offset is scaled, since log.width and log.height already count display pixels: at
  // scale 2 an area at (10, 20) is read from (20, 40).
  XImage *image = XGetImage(xdisplay, gdk_x11_window_get_xid(gtk_widget_get_window(top)), x * scale, y * scale, log.width,
                            log.height, AllPlanes, ZPixmap);
  std::vector<uint32_t> pixels;
  if (!image) return pixels;
  for (int row = 0; row < log.height; row++)
    for (int column = 0; column < log.width; column++) {
      unsigned long p = XGetPixel(image, column, row);
      // Swaps red and blue and sets full alpha: 0x112233 from the server becomes 0xFF332211.
      // Pixels are stored row by row from the top.
      pixels.push_back(0xFF000000u | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
    }
  XDestroyImage(image);
  return pixels;
}

void DesktopDisplayTest::ScreenPoint(int x, int y, int *sx, int *sy) {
  int ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(view->area), &ox, &oy);
  // The origin is in logical units and x, y in pixels, so only the origin is scaled: origin (100,
  // 50) at scale 2 with point (5, 6) gives (205, 106).
  int scale = DesktopViewScale(view);
  *sx = ox * scale + x;
  *sy = oy * scale + y;
}

void DesktopDisplayTest::PointerTo(int x, int y) {
  int sx, sy;
  ScreenPoint(x, y, &sx, &sy);
  XTestFakeMotionEvent(xdisplay, -1, sx, sy, CurrentTime);
  // Flushing sends the request without waiting; the view sees the event only in a later pump.
  XFlush(xdisplay);
}

void DesktopDisplayTest::Button(unsigned button, bool pressed) {
  XTestFakeButtonEvent(xdisplay, button, pressed, CurrentTime);
  XFlush(xdisplay);
}

void DesktopDisplayTest::TypeLater(std::vector<KeySym> keys, unsigned delayMilliseconds) {
  // The timer gets a pointer to this member, so it stays valid after the method returns. A second
  // call overwrites it, so the earlier keys must have been typed by then.
  script = {xdisplay, keys};
  g_timeout_add(delayMilliseconds, KeyScriptType, &script);
}
