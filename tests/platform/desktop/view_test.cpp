// Desktop views under a private Xvfb display: the presented pixels read back
// from the X server, XTest pointer events, the timer and the window's centring.
#include <stdlib.h>

#include <vector>

#include "tests/platform/desktop/display_fixture.h"

namespace {

// A pattern that differs in every channel from pixel to pixel.
std::vector<uint32_t> Pattern(int width, int height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      // Red sits in the lowest byte and blue above green: at x = 2, y = 1 the channels are r = 17,
      // g = 2 ^ 5 = 7, b = 13, which makes 0xFF0D0711.
      uint32_t r = (x * 7 + y * 3) & 0xFF, g = (x ^ (y * 5)) & 0xFF, b = (x * y + 11) & 0xFF;
      pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | (b << 16) | (g << 8) | r;
    }
  return pixels;
}

// The number of pixels that differ, or -1 when the sizes differ.
long Differing(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
  // Checking the sizes first keeps the loop within both vectors, and -1 cannot be mistaken for the
  // 0 of a perfect match.
  if (a.size() != b.size()) return -1;
  long differing = 0;
  for (size_t i = 0; i < a.size(); i++) differing += a[i] != b[i];
  return differing;
}

TEST_F(DesktopDisplayTest, PresentedPixelsReachTheScreenOneToOneAtEachScale) {
  // The sizes are 160 by 90 and then 320 by 180, with the pattern computed afresh for each, not
  // enlarged.
  for (int scale : {100, 200}) {
    SCOPED_TRACE(scale);
    int width = 160 * scale / 100, height = 90 * scale / 100;
    log.pixels = Pattern(width, height);
    ViewShow(width, height);
    std::vector<uint32_t> shown;
    EXPECT_TRUE(PumpUntil([&] {
      shown = Capture();
      return shown == log.pixels;
    }));
    // On a timeout, shown still holds the last capture, so this reports how many pixels were
    // wrong.
    EXPECT_EQ(Differing(shown, log.pixels), 0);
    // Each round shows a view of its own. The pointer is cleared so that it does not dangle, and a
    // new log keeps the first round's events and pixels out of the second.
    ToolkitViewDestroy(view);
    view = nullptr;
    log = ViewLog{};
  }
}

TEST_F(DesktopDisplayTest, AskingForADrawShowsTheNewFrame) {
  log.pixels = Pattern(64, 48);
  ViewShow(64, 48);
  ASSERT_TRUE(PumpUntil([&] { return Capture() == log.pixels; }));
  // Read once the first frame is on screen, so the later comparison proves that a new draw
  // happened after the request.
  int draws = log.draws;
  log.pixels.assign(64 * 48, 0xFF2040E0u);
  ToolkitViewNeedsDisplay(view);
  EXPECT_TRUE(PumpUntil([&] { return Capture() == log.pixels; }));
  EXPECT_GT(log.draws, draws);
  // Presenting from the draw handler asks for no further draw: the view settles.
  draws = log.draws;
  // Twenty turns with 5 ms sleeps give a stray redraw about 100 ms to show up in the count.
  for (int i = 0; i < 20; i++) {
    ToolkitMainThreadPump();
    g_usleep(5000);
  }
  EXPECT_EQ(log.draws, draws);
}

TEST_F(DesktopDisplayTest, PointerButtonsAndWheelArriveInViewPixelsWithYUp) {
  ViewShow(200, 150);
  PointerTo(10, 20);
  // The first move must have arrived before the second is sent, because dx and dy are measured
  // from it: 15 - 10 = 5 and 17 - 20 = -3. Positions count y upwards from the bottom row, so 20
  // becomes 150 - 1 - 20 = 129, while dy keeps the display's downward direction.
  ASSERT_TRUE(PumpUntil([&] { return !log.moves.empty(); }));
  EXPECT_EQ(log.moves.back().x, 10);
  EXPECT_EQ(log.moves.back().y, 150 - 1 - 20);
  PointerTo(15, 17);
  ASSERT_TRUE(PumpUntil([&] { return log.moves.back().x == 15; }));
  EXPECT_EQ(log.moves.back().y, 150 - 1 - 17);
  EXPECT_EQ(log.moves.back().dx, 5);
  EXPECT_EQ(log.moves.back().dy, -3);  // positive downwards

  // All six events are sent without waiting between them and without moving the pointer, so the
  // second left press falls within the double-click time.
  Button(1, true);
  Button(1, false);
  Button(1, true);  // a double click
  Button(3, true);
  Button(3, false);
  Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return log.buttons.size() == 6; }));
  // Only the second left press counts 2. The right button starts its own count at 1, and the
  // releases report 1, even the one that ends the double click.
  const ButtonEvent expected[] = {
      {15, 132, TOOLKIT_MOUSE_LEFT, true, 1, false, false},  {15, 132, TOOLKIT_MOUSE_LEFT, false, 1, false, false},
      {15, 132, TOOLKIT_MOUSE_LEFT, true, 2, false, false},  {15, 132, TOOLKIT_MOUSE_RIGHT, true, 1, false, false},
      {15, 132, TOOLKIT_MOUSE_RIGHT, false, 1, false, false}, {15, 132, TOOLKIT_MOUSE_LEFT, false, 1, false, false},
  };
  for (size_t i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(log.buttons[i].x, expected[i].x);
    EXPECT_EQ(log.buttons[i].y, expected[i].y);
    EXPECT_EQ(log.buttons[i].button, expected[i].button);
    EXPECT_EQ(log.buttons[i].pressed, expected[i].pressed);
    EXPECT_EQ(log.buttons[i].clickCount, expected[i].clickCount);
  }

  // Shift held over a click; the wheel's notches up and down.
  KeyCode shift = XKeysymToKeycode(xdisplay, XK_Shift_L);
  XTestFakeKeyEvent(xdisplay, shift, True, CurrentTime);
  Button(1, true);
  Button(1, false);
  XTestFakeKeyEvent(xdisplay, shift, False, CurrentTime);
  // X delivers wheel notches as buttons 4 and 5. They must arrive as wheel events alone, so the
  // button log grows only from 6 to 8, by the shifted click.
  Button(4, true);
  Button(4, false);
  Button(5, true);
  Button(5, false);
  ASSERT_TRUE(PumpUntil([&] { return log.buttons.size() == 8 && log.wheels.size() == 2; }));
  EXPECT_TRUE(log.buttons[6].shift);
  EXPECT_FALSE(log.buttons[6].option);
  EXPECT_EQ(log.wheels[0], 1.0);
  EXPECT_EQ(log.wheels[1], -1.0);
}

TEST_F(DesktopDisplayTest, CapturedPointerReportsDistancesAndStaysAtThePressPoint) {
  ViewShow(200, 150);
  PointerTo(50, 60);
  ASSERT_TRUE(PumpUntil([&] { return !log.moves.empty(); }));
  // The press comes before the capture because its position is the one that captured moves keep
  // reporting.
  Button(1, true);
  ASSERT_TRUE(PumpUntil([&] { return log.buttons.size() == 1; }));
  ToolkitViewCapturePointer(view, true);
  size_t before = log.moves.size();
  XTestFakeRelativeMotionEvent(xdisplay, 7, 4, CurrentTime);
  XFlush(xdisplay);
  ASSERT_TRUE(PumpUntil([&] { return log.moves.size() > before; }));
  EXPECT_EQ(log.moves[before].x, 50);
  EXPECT_EQ(log.moves[before].y, 150 - 1 - 60);
  EXPECT_EQ(log.moves[before].dx, 7);
  EXPECT_EQ(log.moves[before].dy, 4);
  // Moves far past the view's edge still come, each measured from the press point.
  XTestFakeRelativeMotionEvent(xdisplay, 300, 0, CurrentTime);
  XFlush(xdisplay);
  ASSERT_TRUE(PumpUntil([&] { return log.moves.back().dx == 300; }));
  int sx, sy;
  ScreenPoint(50, 60, &sx, &sy);
  int rootX = 0, rootY = 0;
  // Asks the server where the pointer really is, independently of the logged events. It is polled
  // because the pointer's return to the press point may need further turns of the main loop.
  EXPECT_TRUE(PumpUntil([&] {
    Window root, child;
    int wx, wy;
    unsigned mask;
    XQueryPointer(xdisplay, DefaultRootWindow(xdisplay), &root, &child, &rootX, &rootY, &wx, &wy, &mask);
    return rootX == sx && rootY == sy;
  }));
  EXPECT_EQ(rootX, sx);
  EXPECT_EQ(rootY, sy);
  Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return log.buttons.size() == 2; }));
  ToolkitViewCapturePointer(view, false);
  EXPECT_EQ(log.buttons[1].x, 50);  // the release too is at the press point
}

TEST_F(DesktopDisplayTest, TimerTicksUntilStopped) {
  ViewShow(32, 32);
  ToolkitViewSetTimer(view, 0.01);
  ASSERT_TRUE(PumpUntil([&] { return log.ticks >= 3; }));
  ToolkitViewSetTimer(view, 0);
  // Read after the timer is stopped, so ticks up to that moment are allowed. At 10 ms a tick, the
  // 100 ms that follow would show about ten more if it still ran.
  int ticks = log.ticks;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  while (std::chrono::steady_clock::now() < end) ToolkitMainThreadPump();
  EXPECT_EQ(log.ticks, ticks);
}

TEST_F(DesktopDisplayTest, PointerMovesByTheDistanceAsked) {
  ViewShow(200, 150);
  PointerTo(40, 40);
  ASSERT_TRUE(PumpUntil([&] { return !log.moves.empty(); }));
  // Positive y is downwards here: from (40, 40) the pointer goes to (52, 35), the point that
  // ScreenPoint converts to screen coordinates.
  ToolkitPointerMoveRelative(window, 12, -5);
  int sx, sy;
  ScreenPoint(40 + 12, 40 - 5, &sx, &sy);
  EXPECT_TRUE(PumpUntil([&] { return log.moves.back().x == 52; }));
  Window root, child;
  int rootX = 0, rootY = 0, wx, wy;
  unsigned mask;
  XQueryPointer(xdisplay, DefaultRootWindow(xdisplay), &root, &child, &rootX, &rootY, &wx, &wy, &mask);
  EXPECT_EQ(rootX, sx);
  EXPECT_EQ(rootY, sy);
}

}  // namespace

namespace {

// The cursor shown now, as the X server draws it.
std::vector<unsigned long> CursorImage(Display *display) {
  // XFixes stores each 32-bit ARGB pixel in an unsigned long, hence the element type. The pixels
  // belong to the image's own allocation, so they are copied before XFree. With no image the
  // result is empty.
  XFixesCursorImage *image = XFixesGetCursorImage(display);
  std::vector<unsigned long> pixels;
  if (!image) return pixels;
  pixels.assign(image->pixels, image->pixels + static_cast<size_t>(image->width) * image->height);
  XFree(image);
  return pixels;
}

// Blank means that every pixel has zero alpha, the top byte of the 32 bits. An empty vector passes
// too, so a failed read has to be ruled out separately, as the test does for the arrow.
bool CursorIsBlank(const std::vector<unsigned long> &pixels) {
  for (unsigned long p : pixels)
    if (p & 0xFF000000ul) return false;
  return true;
}

TEST_F(DesktopDisplayTest, CursorShapesShowAndCapturingHidesThePointer) {
  ViewShow(200, 150);
  // The server draws the cursor of the window under the pointer, so the pointer must be over the
  // view before shapes are compared.
  PointerTo(50, 50);
  ASSERT_TRUE(PumpUntil([&] { return !log.moves.empty(); }));
  std::vector<unsigned long> arrow = CursorImage(xdisplay), crosshair, hand;
  ASSERT_FALSE(arrow.empty());
  EXPECT_FALSE(CursorIsBlank(arrow));
  ToolkitCursorSet(window, TOOLKIT_CURSOR_CROSSHAIR);
  // The assignment inside the condition keeps the image that ended the wait, which the next step
  // needs to tell the hand from the crosshair.
  EXPECT_TRUE(PumpUntil([&] { return (crosshair = CursorImage(xdisplay)) != arrow; }));
  ToolkitCursorSet(nullptr, TOOLKIT_CURSOR_POINTING_HAND);  // the current view's
  EXPECT_TRUE(PumpUntil([&] { return (hand = CursorImage(xdisplay)) != crosshair && hand != arrow; }));
  ToolkitCursorSet(window, static_cast<ToolkitCursor>(3));  // no such shape: left as it is
  ToolkitMainThreadPump();
  EXPECT_EQ(CursorImage(xdisplay), hand);
  ToolkitViewCapturePointer(view, true);
  EXPECT_TRUE(PumpUntil([&] { return CursorIsBlank(CursorImage(xdisplay)); }));
  ToolkitViewCapturePointer(view, false);
  EXPECT_TRUE(PumpUntil([&] { return CursorImage(xdisplay) == hand; }));  // the shape comes back
  ToolkitCursorSet(window, TOOLKIT_CURSOR_ARROW);
  EXPECT_TRUE(PumpUntil([&] { return CursorImage(xdisplay) == arrow; }));
}

}  // namespace

namespace {

// The window's place and size on the screen, as the X server has them.
struct ScreenBox {
  int x, y, width, height;
};
ScreenBox WindowBox(Display *display, ToolkitWindow *window) {
  // The zero width marks a box that could not be read. Centred rejects it, so polling simply goes
  // on until the window exists.
  ScreenBox box = {-1, -1, 0, 0};
  GdkWindow *shown = gtk_widget_get_window(window->window);
  if (!shown) return box;
  ::Window xid = gdk_x11_window_get_xid(shown), child = 0;
  XWindowAttributes attributes = {};
  if (!XGetWindowAttributes(display, xid, &attributes)) return box;
  // The attributes give a position relative to the parent window, which may be a window manager's
  // frame, so the window's own origin is translated to the root instead.
  XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &box.x, &box.y, &child);
  box.width = attributes.width;
  box.height = attributes.height;
  return box;
}

bool Centred(Display *display, const ScreenBox &box) {
  int screenWidth = DisplayWidth(display, DefaultScreen(display));
  int screenHeight = DisplayHeight(display, DefaultScreen(display));
  // On a 1024 by 768 screen a 320 by 200 window belongs at (352, 284). One pixel either way is
  // accepted, which covers rounding when the space left over is odd.
  return box.width > 0 && abs(box.x - (screenWidth - box.width) / 2) <= 1 &&
         abs(box.y - (screenHeight - box.height) / 2) <= 1;
}

TEST_F(DesktopDisplayTest, CentringPlacesTheWindowInTheMiddleBeforeAndAfterItIsShown) {
  ViewAttach(320, 200);
  ToolkitWindowCentre(window);
  ToolkitDesktopWindowShow(window);
  ScreenBox box = {};
  // Box is assigned within the condition, so the failure message and the width check below see the
  // last box measured.
  EXPECT_TRUE(PumpUntil([&] { return log.draws > 0 && Centred(xdisplay, box = WindowBox(xdisplay, window)); }))
      << box.x << "," << box.y << " " << box.width << "x" << box.height;
  EXPECT_EQ(box.width, 320);

  // Moving to the corner first makes sure that the second centring has a real distance to cover.
  gtk_window_move(GTK_WINDOW(window->window), 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return (box = WindowBox(xdisplay, window)).x == 0 && box.y == 0; }));
  ToolkitWindowCentre(window);  // shown already: moved at once
  EXPECT_TRUE(PumpUntil([&] { return Centred(xdisplay, box = WindowBox(xdisplay, window)); }))
      << box.x << "," << box.y;
  ToolkitWindowCentre(nullptr);  // no window: nothing happens
}

}  // namespace
