// The desktop standalone under private Xvfb and JACK servers: the window shows the editor's frame,
// an XTest drag turns a dial by the drag formula, the output runs on JACK and comes back after its stop.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor_page.h"
#include "editor/standalone.h"
#include "engine/instance.h"
#include "hosts/standalone/device_watch.h"
#include "hosts/standalone/settings_page.h"
#include "hosts/standalone/shell.h"
#include "platform/macos/app_delegate.h"
#include "platform/macos/editor_view.h"
#include "platform/toolkit/desktop/internal.h"
#include "tests/platform/desktop/servers.h"
#include "ui/editor_state.h"
#include "ui/element.h"
#include "ui/menu_context.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"
#include "ui/user_folders.h"

// Xlib's macros clash with GoogleTest's names, so X comes after it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include "tests/platform/desktop/key_script.h"

namespace {

// A display large enough for the editor at 200 %, started by this process.
TestServer display = {-1, ""};
TestServer jack = {-1, ""};
bool serversTried = false;
std::string why = "the standalone did not start";

void ServersStop() {
  TestServerStop(&jack);
  TestServerStop(&display);
}

bool LargeDisplayStart(TestServer *server) {
  server->pid = -1;
  int ends[2];
  if (pipe(ends) != 0) return false;
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    std::string fd = std::to_string(ends[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2900x1500x24", "-nolisten", "tcp",
           static_cast<char *>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  std::string number;
  char c;
  while (pid > 0 && read(ends[0], &c, 1) == 1 && c != '\n') number += c;
  close(ends[0]);
  if (pid <= 0 || number.empty()) {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    return false;
  }
  server->pid = pid;
  server->name = ":" + number;
  setenv("DISPLAY", server->name.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  setenv("NO_AT_BRIDGE", "1", 1);
  return true;
}

// The name of PortAudio's JACK output, or empty.
std::string JackDevice() {
  std::vector<ToolkitAudioDevice> devices(64);
  int count = ToolkitAudioListDevices(devices.data(), 64);
  for (int i = 0; i < count && i < 64; i++)
    if (std::string(devices[i].system).find("JACK") != std::string::npos) return devices[i].name;
  return "";
}

// A busy machine may answer the first listings before the new server takes
// clients: asked again for a while, as a user would press "Refresh devices".
bool JackListed() {
  for (int attempt = 0; attempt < 50; attempt++) {
    if (!JackDevice().empty()) return true;
    g_usleep(200000);
  }
  return false;
}

// The whole standalone started once for the process, as its main starts it.
MyPlugin standalone;
ToolkitWindow *window = nullptr;

class DesktopStandaloneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ProgramOnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    if (!JackUsable(&why)) GTEST_SKIP() << why;
    if (!serversTried) {
      serversTried = true;
      bool displayUp = PrivateHomeMake() && LargeDisplayStart(&display);
      bool jackUp = displayUp && JackStartPooled(&jack);
      if (!displayUp) why = "Xvfb did not start";
      else if (!jackUp) why = "jackd did not start (JACK registers at most eight servers on a machine)";
      if (displayUp && jackUp) {
        atexit(ServersStop);
        ASSERT_TRUE(JackListed()) << "PortAudio lists no JACK output";
        ASSERT_TRUE(ToolkitDesktopInitialise());
        ASSERT_TRUE(StandaloneHostStart(&standalone));
        window = ToolkitDesktopWindowCreate("Solvane", nullptr, nullptr);
        AppDelegateWillFinishLaunching(window);
        gtk_window_move(GTK_WINDOW(window->window), 0, 0);
        ToolkitDesktopWindowShow(window);
      }
    }
    ASSERT_NE(window, nullptr) << why;
    xdisplay = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    editor = standalone.editor;
    EditorSetPage(editor, EDITOR_PAGE_NONE);  // a fresh HOME opened the content folders page
  }

  bool PumpUntil(const std::function<bool()> &condition) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      XSync(xdisplay, False);
      ToolkitMainThreadPump();
      if (condition()) return true;
      g_usleep(2000);
    }
    return false;
  }
  ToolkitView *View() const { return PlatformGetEditorHandle(&standalone); }
  // The view's pixels as the X server holds them, colour words with red low.
  std::vector<uint32_t> Capture() {
    ToolkitView *view = View();
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(view->area, window->window, 0, 0, &x, &y);
    const PlatformEditorWindow *record = standalone.platformWindow;
    XImage *image = XGetImage(xdisplay, gdk_x11_window_get_xid(gtk_widget_get_window(window->window)), x, y,
                              record->width, record->height, AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    if (!image) return pixels;
    for (int row = 0; row < record->height; row++)
      for (int column = 0; column < record->width; column++) {
        unsigned long p = XGetPixel(image, column, row);
        pixels.push_back(0xFF000000u | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
      }
    XDestroyImage(image);
    return pixels;
  }
  std::vector<uint32_t> FrameBuffer() const {
    const PlatformEditorWindow *record = standalone.platformWindow;
    return std::vector<uint32_t>(record->frameBuffer,
                                 record->frameBuffer + static_cast<size_t>(record->width) * record->height);
  }
  void ScreenPoint(int x, int y, int *sx, int *sy) {
    gtk_widget_translate_coordinates(View()->area, window->window, x, y, sx, sy);
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(window->window), &ox, &oy);
    *sx += ox;
    *sy += oy;
  }
  void PointerTo(int x, int y) {
    int sx, sy;
    ScreenPoint(x, y, &sx, &sy);
    XTestFakeMotionEvent(xdisplay, -1, sx, sy, CurrentTime);
    XSync(xdisplay, False);
  }
  void Button(bool pressed) {
    XTestFakeButtonEvent(xdisplay, 1, pressed ? True : False, CurrentTime);
    XSync(xdisplay, False);
  }
  void Settle() {
    for (int i = 0; i < 20; i++) {
      XSync(xdisplay, False);
      ToolkitMainThreadPump();
      g_usleep(5000);
    }
  }

  // Clicks at a design position of the view (UIScale 100).
  void ClickAt(int x, int y) {
    PointerTo(x, y);
    Settle();
    Button(true);
    Settle();
    Button(false);
    Settle();
  }
  void TypeLater(std::vector<KeySym> keys) {
    script = KeyScript{xdisplay, std::move(keys)};
    g_timeout_add(300, KeyScriptType, &script);
  }

  Display *xdisplay = nullptr;
  EditorState *editor = nullptr;
  KeyScript script{};
};

TEST_F(DesktopStandaloneTest, TheWindowShowsTheEditorsFrameAtEachScale) {
  for (int scale : {100, 200}) {
    SCOPED_TRACE(scale);
    UIScaleAndSkinSet(scale, UISettings.UISkin);
    const PlatformEditorWindow *record = standalone.platformWindow;
    ASSERT_EQ(record->width, SkinImages[SKIN_PAGE_MAIN].pixelWidth);
    EXPECT_EQ(record->width, 1381 * scale / 100);
    // The window follows the editor's size.
    int width = 0, height = 0;
    EXPECT_TRUE(PumpUntil([&] {
      gtk_window_get_size(GTK_WINDOW(window->window), &width, &height);
      return width == record->width && height == record->height;
    })) << width << " x " << height;
    std::vector<uint32_t> shown;
    EXPECT_TRUE(PumpUntil([&] {
      shown = Capture();
      return shown == FrameBuffer();
    }));
    ASSERT_EQ(shown.size(), FrameBuffer().size());
    long differing = 0;
    std::vector<uint32_t> frame = FrameBuffer();
    for (size_t i = 0; i < shown.size(); i++) differing += shown[i] != frame[i];
    EXPECT_EQ(differing, 0);
  }
  UIScaleAndSkinSet(100, UISettings.UISkin);
}

TEST_F(DesktopStandaloneTest, ADragThroughXTestTurnsADialByTheDragFormula) {
  UIScaleAndSkinSet(100, UISettings.UISkin);
  Settle();
  const UIElement *dial = nullptr;
  for (uint64_t i = 0; i < editor->main.count; i++) {
    const UIElement &element = editor->main.items[i];
    if (element.x == 18 && element.y == 174 && element.param >= 0) dial = &element;
  }
  ASSERT_NE(dial, nullptr) << "the first generator's volume dial";
  int32_t param = dial->param;
  float start = standalone.parameters[param];
  ASSERT_GT(start, 0.25f);
  int x = dial->x + dial->w / 2, y = dial->y + dial->h / 2;
  PointerTo(x, y);
  Settle();
  Button(true);
  Settle();
  // Down by 40 pixels in steps: the pointer is hidden and held in place, only its movement counts.
  for (int step = 0; step < 8; step++) {
    XTestFakeRelativeMotionEvent(xdisplay, 0, 5, CurrentTime);
    XSync(xdisplay, False);
    Settle();
  }
  Button(false);
  Settle();
  // Each design unit downwards lowers the value by 0.5 %.
  EXPECT_NEAR(standalone.parameters[param], start - 40 * 0.005f, 0.006f);
  EXPECT_EQ(editor->hiddenPointerElement, nullptr);
}

TEST_F(DesktopStandaloneTest, TheOutputRunsOnTheJackServerAndThePageListsIt) {
  std::string jackDevice = JackDevice();
  ASSERT_FALSE(jackDevice.empty()) << "PortAudio lists a JACK output";
  bool listed = false;
  for (uint64_t i = 0; i < StandaloneShell.audioDevices.count; i++) {
    std::wstring name = StandaloneShell.audioDevices.names[i];
    listed |= name == std::wstring(jackDevice.begin(), jackDevice.end());
  }
  EXPECT_TRUE(listed);
  // The page's output button names the device that plays, and it is pulled.
  EditorSetPage(editor, EDITOR_PAGE_AUDIO_MIDI);
  ASSERT_GE(editor->panel.count, 2u);
  const UIButton *output = static_cast<const UIButton *>(editor->panel.items[1].data);
  ASSERT_NE(StandaloneShell.outputName, nullptr);
  EXPECT_EQ(std::wstring(output->label), std::wstring(StandaloneShell.outputName));
  EXPECT_TRUE(StandaloneShell.started);
  uint64_t pulls = StandaloneAudioPullCount();
  EXPECT_TRUE(PumpUntil([&] { return StandaloneAudioPullCount() > pulls + 20; }));
  EditorSetPage(editor, EDITOR_PAGE_NONE);
}

TEST_F(DesktopStandaloneTest, TheTempoPromptAndAFolderPanelOpenInTheWindowAndAreAnswered) {
  UIScaleAndSkinSet(100, UISettings.UISkin);
  EditorSetPage(editor, EDITOR_PAGE_AUDIO_MIDI);
  Settle();
  // The tempo button: its prompt holds the tempo selected, so typing replaces it.
  TypeLater({XK_1, XK_2, XK_0, XK_Return});
  ClickAt(670 + 110, 210 + 10);
  EXPECT_TRUE(PumpUntil([] { return StandaloneShell.tempo == 120.0; })) << StandaloneShell.tempo;
  EXPECT_STREQ(static_cast<const UIButton *>(editor->panel.items[9].data)->label, L"120.00");

  // The content folders page's first "Browse": a folder panel, answered with a typed path.
  std::string folder = "/tmp/solvane-standalone-folder-" + std::to_string(getpid());
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  EditorSetPage(editor, EDITOR_PAGE_CONTENT_FOLDERS);
  Settle();
  std::vector<KeySym> keys = KeysOf(folder + "/");
  keys.push_back(XK_Return);
  TypeLater(keys);
  int32_t half = SkinImages[SKIN_PAGE_MAIN].designWidth / 2;
  ClickAt(half + 289 + 29, 200 + 10);
  auto chosen = [&] {
    const wchar_t *patches = editor->userFolders[USER_FOLDER_PATCHES];
    std::wstring wide(folder.begin(), folder.end());
    return patches && std::wstring(patches).rfind(wide, 0) == 0;
  };
  EXPECT_TRUE(PumpUntil(chosen));
  EditorSetPage(editor, EDITOR_PAGE_NONE);
  rmdir(folder.c_str());
}

TEST_F(DesktopStandaloneTest, AJackServerThatStopsLeavesAWarningAndTheRefreshPlaysOnItWhenItIsBack) {
  UIScaleAndSkinSet(100, UISettings.UISkin);
  ASSERT_TRUE(StandaloneShell.started);
  ASSERT_TRUE(StandaloneDeviceWatchStart(1.0));
  uint64_t pulls = StandaloneAudioPullCount();
  ASSERT_TRUE(PumpUntil([&] { return StandaloneAudioPullCount() > pulls + 20; }));
  EditorSetPage(editor, EDITOR_PAGE_AUDIO_MIDI);
  std::string name = jack.name;
  TestServerStop(&jack);
  auto warned = [] {
    for (uint64_t i = 0; i < StandaloneShell.warnings.count; i++)
      if (std::wstring(StandaloneShell.warnings.items[i]) == STANDALONE_WARNING_AUDIO_STOPPED) return true;
    return false;
  };
  EXPECT_TRUE(PumpUntil(warned));
  // The open page shows it.
  bool shown = false;
  for (uint64_t i = 0; i < editor->panel.count; i++) {
    const UIElement &element = editor->panel.items[i];
    if (element.handler == UILabelHandler &&
        std::wstring(static_cast<const UILabel *>(element.data)->text) == STANDALONE_WARNING_AUDIO_STOPPED)
      shown = true;
  }
  EXPECT_TRUE(shown);
  StandaloneDeviceWatchStop();

  // The server is back: "Refresh devices", clicked through XTest, returns
  // (the lost stream is let go of, never waited for) and plays on the server again.
  ASSERT_TRUE(JackStart(&jack, name.c_str()));
  PointerTo(490 + 62, 245 + 10);
  Settle();
  Button(true);
  Settle();
  Button(false);
  EXPECT_TRUE(PumpUntil([&] { return !warned() && editor->page == EDITOR_PAGE_AUDIO_MIDI; }));
  EXPECT_EQ(StandaloneShell.streamLost, 0);
  // A server busy with other test processes may turn the first listing's
  // client away: refreshed again for a while, as a user would.
  for (int attempt = 0; attempt < 25 && !StandaloneShell.started; attempt++) {
    g_usleep(200000);
    MenuContext context = {};
    MenuContextBind(&standalone, &context);
    AudioMidiSettingsRefreshDevices(&context);
  }
  for (uint64_t i = 0; i < StandaloneShell.warnings.count; i++)
    EXPECT_NE(std::wstring(StandaloneShell.warnings.items[i]), STANDALONE_WARNING_NO_AUDIO);
  EXPECT_TRUE(StandaloneShell.started);
  std::string jackDevice = JackDevice();
  ASSERT_NE(StandaloneShell.outputName, nullptr);
  EXPECT_EQ(std::wstring(StandaloneShell.outputName), std::wstring(jackDevice.begin(), jackDevice.end()));
  pulls = StandaloneAudioPullCount();
  EXPECT_TRUE(PumpUntil([&] { return StandaloneAudioPullCount() > pulls + 20; }));
  Settle();
  EditorSetPage(editor, EDITOR_PAGE_NONE);
}

}  // namespace
