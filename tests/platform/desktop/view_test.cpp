// Desktop views under a private Xvfb display: the presented pixels read back
// from the X server, and pointer events injected through XTest.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/desktop/internal.h"
#include "tests/platform/desktop/servers.h"

// Xlib's macros (None, Bool) clash with GoogleTest's names, so X comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace {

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

// Presents the frame the test set, as the editor presents its frame buffer.
void LogDraw(void *user) {
  ViewLog *log = static_cast<ViewLog *>(user);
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

const ToolkitViewHandlers LogHandlers = {LogDraw, LogButton, LogMove, LogWheel, LogTimer,
                                         nullptr, nullptr,   nullptr, nullptr};

// One display for the whole process: GTK keeps its connection once made.
TestServer display = {-1, ""};
bool displayTried = false;

void DisplayStop() { TestServerStop(&display); }

bool DisplayReady(std::string *why) {
  if (!ProgramOnPath("Xvfb")) {
    *why = "Xvfb is not installed (package xvfb)";
    return false;
  }
  if (!displayTried) {
    displayTried = true;
    if (PrivateHomeMake() && XvfbStart(&display)) atexit(DisplayStop);
  }
  if (display.pid <= 0) {
    *why = "Xvfb did not start";
    return false;
  }
  return true;
}

// A pattern that differs in every channel from pixel to pixel.
std::vector<uint32_t> Pattern(int width, int height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      uint32_t r = (x * 7 + y * 3) & 0xFF, g = (x ^ (y * 5)) & 0xFF, b = (x * y + 11) & 0xFF;
      pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | (b << 16) | (g << 8) | r;
    }
  return pixels;
}

class DesktopViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!DisplayReady(&why)) GTEST_SKIP() << why;
    ASSERT_TRUE(ToolkitDesktopInitialise());
    window = ToolkitDesktopWindowCreate("view test", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    xdisplay = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  }

  void TearDown() override {
    if (view) ToolkitViewDestroy(view);
    ToolkitDesktopWindowDestroy(window);
    if (xdisplay) {
      ToolkitMainThreadPump();
      XSync(xdisplay, False);
    }
  }

  // A view of the size, in the window at the screen's top-left corner, shown and drawn.
  void ViewShow(int width, int height) {
    log.width = width;
    log.height = height;
    view = ToolkitViewCreate(width, height, &LogHandlers, &log);
    log.view = view;
    ToolkitViewSetParent(view, window);
    ToolkitWindowSetContentSize(window, width, height);
    gtk_window_move(GTK_WINDOW(window->window), 0, 0);
    ToolkitDesktopWindowShow(window);
    ASSERT_TRUE(PumpUntil([&] { return log.draws > 0; }));
  }

  // Runs the main loop until the condition holds; false after five seconds.
  bool PumpUntil(const std::function<bool()> &condition) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      XSync(xdisplay, False);
      ToolkitMainThreadPump();
      if (condition()) return true;
      g_usleep(2000);
    }
    return false;
  }

  // The view's pixels as the X server holds them, as colour words with red low.
  std::vector<uint32_t> Capture() {
    GtkWidget *top = window->window;
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(view->area, top, 0, 0, &x, &y);
    XImage *image = XGetImage(xdisplay, gdk_x11_window_get_xid(gtk_widget_get_window(top)), x, y, log.width,
                              log.height, AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    if (!image) return pixels;
    for (int row = 0; row < log.height; row++)
      for (int column = 0; column < log.width; column++) {
        unsigned long p = XGetPixel(image, column, row);
        pixels.push_back(0xFF000000u | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
      }
    XDestroyImage(image);
    return pixels;
  }

  // Where a view pixel (top-down) is on the screen.
  void ScreenPoint(int x, int y, int *sx, int *sy) {
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(view->area), &ox, &oy);
    int scale = DesktopViewScale(view);
    *sx = ox + x / scale;
    *sy = oy + y / scale;
  }

  void PointerTo(int x, int y) {
    int sx, sy;
    ScreenPoint(x, y, &sx, &sy);
    XTestFakeMotionEvent(xdisplay, -1, sx, sy, CurrentTime);
    XFlush(xdisplay);
  }

  void Button(unsigned button, bool pressed) {
    XTestFakeButtonEvent(xdisplay, button, pressed, CurrentTime);
    XFlush(xdisplay);
  }

  ToolkitWindow *window = nullptr;
  ToolkitView *view = nullptr;
  Display *xdisplay = nullptr;
  ViewLog log{};
};

// The number of pixels that differ, or -1 when the sizes differ.
long Differing(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
  if (a.size() != b.size()) return -1;
  long differing = 0;
  for (size_t i = 0; i < a.size(); i++) differing += a[i] != b[i];
  return differing;
}

TEST_F(DesktopViewTest, PresentedPixelsReachTheScreenOneToOneAtEachScale) {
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
    EXPECT_EQ(Differing(shown, log.pixels), 0);
    ToolkitViewDestroy(view);
    view = nullptr;
    log = ViewLog{};
  }
}

TEST_F(DesktopViewTest, AskingForADrawShowsTheNewFrame) {
  log.pixels = Pattern(64, 48);
  ViewShow(64, 48);
  ASSERT_TRUE(PumpUntil([&] { return Capture() == log.pixels; }));
  int draws = log.draws;
  log.pixels.assign(64 * 48, 0xFF2040E0u);
  ToolkitViewNeedsDisplay(view);
  EXPECT_TRUE(PumpUntil([&] { return Capture() == log.pixels; }));
  EXPECT_GT(log.draws, draws);
  // Presenting from the draw handler asks for no further draw: the view settles.
  draws = log.draws;
  for (int i = 0; i < 20; i++) {
    ToolkitMainThreadPump();
    g_usleep(5000);
  }
  EXPECT_EQ(log.draws, draws);
}

TEST_F(DesktopViewTest, PointerButtonsAndWheelArriveInViewPixelsWithYUp) {
  ViewShow(200, 150);
  PointerTo(10, 20);
  ASSERT_TRUE(PumpUntil([&] { return !log.moves.empty(); }));
  EXPECT_EQ(log.moves.back().x, 10);
  EXPECT_EQ(log.moves.back().y, 150 - 1 - 20);
  PointerTo(15, 17);
  ASSERT_TRUE(PumpUntil([&] { return log.moves.back().x == 15; }));
  EXPECT_EQ(log.moves.back().y, 150 - 1 - 17);
  EXPECT_EQ(log.moves.back().dx, 5);
  EXPECT_EQ(log.moves.back().dy, -3);  // positive downwards

  Button(1, true);
  Button(1, false);
  Button(1, true);  // a double click
  Button(3, true);
  Button(3, false);
  Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return log.buttons.size() == 6; }));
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

TEST_F(DesktopViewTest, CapturedPointerReportsDistancesAndStaysAtThePressPoint) {
  ViewShow(200, 150);
  PointerTo(50, 60);
  ASSERT_TRUE(PumpUntil([&] { return !log.moves.empty(); }));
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

TEST_F(DesktopViewTest, TimerTicksUntilStopped) {
  ViewShow(32, 32);
  ToolkitViewSetTimer(view, 0.01);
  ASSERT_TRUE(PumpUntil([&] { return log.ticks >= 3; }));
  ToolkitViewSetTimer(view, 0);
  int ticks = log.ticks;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  while (std::chrono::steady_clock::now() < end) ToolkitMainThreadPump();
  EXPECT_EQ(log.ticks, ticks);
}

}  // namespace

namespace {

// Keys typed a moment after a blocking call began, from inside its own loop.
struct KeyScript {
  Display *display;
  std::vector<KeySym> keys;
};

// Gives the keyboard to the newest dialog shown (there is no window manager to do it).
void DialogFocus(Display *display) {
  GList *windows = gtk_window_list_toplevels();
  GtkWidget *dialog = nullptr;
  for (GList *item = windows; item; item = item->next)
    if (GTK_IS_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data))) dialog = GTK_WIDGET(item->data);
  g_list_free(windows);
  if (dialog)
    XSetInputFocus(display, gdk_x11_window_get_xid(gtk_widget_get_window(dialog)), RevertToParent, CurrentTime);
}

gboolean KeyScriptType(gpointer data) {
  KeyScript *script = static_cast<KeyScript *>(data);
  DialogFocus(script->display);
  for (KeySym key : script->keys) {
    KeyCode code = XKeysymToKeycode(script->display, key);
    XTestFakeKeyEvent(script->display, code, True, CurrentTime);
    XTestFakeKeyEvent(script->display, code, False, CurrentTime);
    XSync(script->display, False);
    g_usleep(20000);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  return G_SOURCE_REMOVE;
}

struct Opening {
  int calls;
};

// Fills the sub-menu the first time it opens, as the patch menu fills a folder.
void SubmenuFill(ToolkitMenu *menu, void *user) {
  static_cast<Opening *>(user)->calls++;
  if (ToolkitMenuItemCount(menu) != 0) return;
  ToolkitMenuAddItem(menu, "Inner one", 21, false, true, nullptr);
  ToolkitMenuAddItem(menu, "Inner two", 22, false, true, nullptr);
}

class DesktopMenuTest : public DesktopViewTest {
 protected:
  // Pops up A, separator, B (checked), C (disabled), Folder (filled on opening)
  // and types the keys; returns whether a choice was made.
  bool PopUpTyping(std::vector<KeySym> keys, ToolkitMenuChoice *choice, ToolkitMenu **top) {
    menu = ToolkitMenuCreate();
    ToolkitMenuAddItem(menu, "A", 11, false, true, nullptr);
    ToolkitMenuAddSeparator(menu);
    ToolkitMenuAddItem(menu, "B", 12, true, true, nullptr);
    ToolkitMenuAddItem(menu, "C", 13, false, false, nullptr);
    ToolkitMenu *folder = ToolkitMenuCreate();
    ToolkitMenuSetOpening(folder, SubmenuFill, &opening);
    ToolkitMenuAddItem(menu, "Folder", 14, false, true, folder);
    KeyScript script = {xdisplay, keys};
    g_timeout_add(150, KeyScriptType, &script);
    *top = menu;
    return ToolkitMenuPopUp(window, menu, 20, 30, choice);
  }

  void TearDown() override {
    ToolkitMenuDestroy(menu);
    DesktopViewTest::TearDown();
  }

  ToolkitMenu *menu = nullptr;
  Opening opening{};
};

TEST_F(DesktopMenuTest, ChoosingAnItemReportsItsMenuIndexAndTag) {
  ViewShow(200, 150);
  ToolkitMenuChoice choice{};
  ToolkitMenu *top = nullptr;
  // Down selects A, the next Down skips the separator.
  ASSERT_TRUE(PopUpTyping({XK_Down, XK_Down, XK_Return}, &choice, &top));
  EXPECT_EQ(choice.menu, top);
  EXPECT_EQ(choice.index, 2u);  // separators count
  EXPECT_EQ(choice.tag, 12u);
  EXPECT_STREQ(choice.title, "B");
  EXPECT_EQ(opening.calls, 0);  // the folder was never opened
}

TEST_F(DesktopMenuTest, DismissingChoosesNothing) {
  ViewShow(200, 150);
  ToolkitMenuChoice choice{};
  ToolkitMenu *top = nullptr;
  EXPECT_FALSE(PopUpTyping({XK_Down, XK_Escape}, &choice, &top));
}

TEST_F(DesktopMenuTest, ASubmenuIsFilledWhenItOpensAndItsItemCanBeChosen) {
  ViewShow(200, 150);
  ToolkitMenuChoice choice{};
  ToolkitMenu *top = nullptr;
  // A, B, Folder (C is disabled and skipped), into the folder, its second item.
  ASSERT_TRUE(PopUpTyping({XK_Down, XK_Down, XK_Down, XK_Right, XK_Down, XK_Return}, &choice, &top));
  EXPECT_GE(opening.calls, 1);
  EXPECT_NE(choice.menu, top);
  EXPECT_EQ(ToolkitMenuItemCount(choice.menu), 2u);  // filled once, however often it opened
  EXPECT_EQ(choice.index, 1u);
  EXPECT_EQ(choice.tag, 22u);
  EXPECT_STREQ(choice.title, "Inner two");
}

}  // namespace

namespace {

struct Answer {
  int calls;
  bool onMainThread;
  int button;
  bool accepted, local;
  std::string text;
};

void AlertDone(int button, void *user) {
  Answer *answer = static_cast<Answer *>(user);
  answer->calls++;
  answer->onMainThread = ToolkitIsMainThread();
  answer->button = button;
}

void PromptDone(bool accepted, const char *text, void *user) {
  Answer *answer = static_cast<Answer *>(user);
  answer->calls++;
  answer->accepted = accepted;
  answer->text = text ? text : "(null)";
}

void PanelDone(bool accepted, bool local, const char *path, void *user) {
  Answer *answer = static_cast<Answer *>(user);
  answer->calls++;
  answer->accepted = accepted;
  answer->local = local;
  answer->text = path ? path : "(null)";
}

class DesktopDialogTest : public DesktopMenuTest {
 protected:
  // Types the keys into the newest dialog once it is shown, and waits for the answer.
  bool Type(std::vector<KeySym> keys, Answer *answer) {
    script = {xdisplay, keys};
    g_timeout_add(300, KeyScriptType, &script);
    return PumpUntil([&] { return answer->calls > 0; });
  }
  KeyScript script;
};

TEST_F(DesktopDialogTest, AlertSheetAnswersLaterWithTheButtonChosen) {
  ViewShow(200, 150);
  ToolkitAlertRequest request = {"Replace it?", {"Yes", "No", "Later"}, 3};
  struct Case {
    KeySym key;
    int button;
  };
  for (Case c : {Case{XK_Return, 0}, Case{XK_Escape, 2}}) {  // the default, and dismissing
    Answer answer{};
    ASSERT_TRUE(ToolkitAlertBeginSheet(window, &request, AlertDone, &answer));
    EXPECT_EQ(answer.calls, 0);  // a sheet returns at once
    ASSERT_TRUE(Type({c.key}, &answer));
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.button, c.button);
    EXPECT_TRUE(answer.onMainThread);
  }
  ToolkitAlertRequest malformed = {"none", {nullptr}, 0};
  EXPECT_FALSE(ToolkitAlertBeginSheet(window, &malformed, AlertDone, nullptr));
  EXPECT_FALSE(ToolkitAlertBeginSheet(nullptr, &request, AlertDone, nullptr));
  EXPECT_EQ(ToolkitAlertRunModal(&malformed), -1);
}

TEST_F(DesktopDialogTest, ModalAlertReturnsTheButton) {
  ViewShow(200, 150);
  ToolkitAlertRequest request = {"Saved.", {"OK", "Cancel"}, 2};
  script = {xdisplay, {XK_Escape}};
  g_timeout_add(300, KeyScriptType, &script);
  EXPECT_EQ(ToolkitAlertRunModal(&request), 1);
  script = {xdisplay, {XK_Return}};
  g_timeout_add(300, KeyScriptType, &script);
  EXPECT_EQ(ToolkitAlertRunModal(&request), 0);
}

TEST_F(DesktopDialogTest, PromptGivesTheFieldsTextAcceptedOrNot) {
  ViewShow(200, 150);
  ToolkitPromptRequest request = {"Name:", "ab", "OK", "Cancel", 220};
  struct Case {
    std::vector<KeySym> keys;
    bool accepted;
    const char *text;
  };
  const Case cases[] = {
      {{XK_Return}, true, "ab"},
      {{XK_q, XK_Return}, true, "q"},  // the field's text is selected when it gets the focus
      {{XK_Escape}, false, "ab"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Answer answer{};
    ASSERT_TRUE(ToolkitPromptBeginSheet(window, &request, PromptDone, &answer));
    ASSERT_TRUE(Type(c.keys, &answer));
    EXPECT_EQ(answer.accepted, c.accepted);
    EXPECT_EQ(answer.text, c.text);
  }
}

TEST_F(DesktopDialogTest, PanelsGiveTheChosenLocalPathOrNothing) {
  ViewShow(200, 150);
  char folder[] = "/tmp/solvane-panel-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const char *extensions[] = {"synthpatch"};
  ToolkitPanelRequest save = {TOOLKIT_DIALOG_SAVE_PANEL, extensions, 1, folder, "Bright Lead.synthpatch"};
  Answer saved{};
  ASSERT_TRUE(ToolkitPanelBeginSheet(window, &save, PanelDone, &saved));
  ASSERT_TRUE(Type({XK_Return}, &saved));
  EXPECT_TRUE(saved.accepted);
  EXPECT_TRUE(saved.local);
  EXPECT_EQ(saved.text, std::string(folder) + "/Bright Lead.synthpatch");

  ToolkitPanelRequest open = {TOOLKIT_DIALOG_OPEN_PANEL, extensions, 1, folder, nullptr};
  Answer cancelled{};
  ASSERT_TRUE(ToolkitPanelBeginSheet(window, &open, PanelDone, &cancelled));
  ASSERT_TRUE(Type({XK_Escape}, &cancelled));
  EXPECT_FALSE(cancelled.accepted);
  EXPECT_FALSE(cancelled.local);
  EXPECT_EQ(cancelled.text, "(null)");

  ToolkitPanelRequest bad = {TOOLKIT_DIALOG_ALERT, nullptr, 0, nullptr, nullptr};
  EXPECT_FALSE(ToolkitPanelBeginSheet(window, &bad, PanelDone, nullptr));
  rmdir(folder);
}

}  // namespace
