// Desktop display tests' fixture: a private Xvfb display for the process, a
// window at the screen's corner with a view that logs its events, and XTest input.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/desktop/internal.h"

// Xlib's macros (None, Bool) clash with GoogleTest's names, so X comes after it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include "tests/platform/desktop/key_script.h"

struct ButtonEvent {
  int x, y;
  ToolkitMouseButton button;
  bool pressed;
  int clickCount;
  bool shift, option;
};
struct MoveEvent {
  int x, y, dx, dy;
};

// What the view's handlers saw.
struct ViewLog {
  ToolkitView *view;
  std::vector<uint32_t> pixels;  // the frame the draw handler presents
  int width, height;
  int draws;
  std::vector<ButtonEvent> buttons;
  std::vector<MoveEvent> moves;
  std::vector<double> wheels;
  int ticks;
};

class DesktopDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A view of the size in the window, which is sized around it but not shown.
  void ViewAttach(int width, int height);
  // A view of the size, in the window at the screen's top-left corner, shown and drawn.
  void ViewShow(int width, int height);
  // Runs the main loop until the condition holds; false after five seconds.
  bool PumpUntil(const std::function<bool()> &condition);
  // The view's pixels as the X server holds them, as colour words with red low.
  std::vector<uint32_t> Capture();
  // Where a view pixel (top-down) is on the screen, in the display's pixels.
  void ScreenPoint(int x, int y, int *sx, int *sy);
  void PointerTo(int x, int y);
  void Button(unsigned button, bool pressed);
  // Types the keys into the newest dialog or open menu from inside the main
  // loop, once one is shown after delayMilliseconds, so that blocking calls can be answered.
  void TypeLater(std::vector<KeySym> keys, unsigned delayMilliseconds);

  ToolkitWindow *window = nullptr;
  ToolkitView *view = nullptr;
  Display *xdisplay = nullptr;
  ViewLog log{};
  KeyScript script{};
};
