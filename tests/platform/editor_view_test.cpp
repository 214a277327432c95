// The editor view over the headless toolkit: the platform record and its
// buffer, timer, pointer capture, events reaching the editor, presenting the
// pixels, file drops, and scale, skin and refresh changes for every instance.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/preferences.h"
#include "engine/instance.h"
#include "platform/instance_lifecycle.h"
#include "platform/macos/app_delegate.h"
#include "platform/macos/editor_view.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/support/temp_home.h"
#include "ui/editor_entry.h"
#include "ui/editor_state.h"
#include "ui/menu_context.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"
#include "ui/user_folders.h"
#include "editor/editor_page.h"

namespace {

// hidePointer is set by the test and steers SeenHandler; the other fields are filled in by the
// handler as messages arrive.
struct Seen {
  std::vector<int> messages;
  bool hidePointer = false;
  // Holds the last wheel message's value; 0 also means that none has arrived, which the click test
  // relies on.
  int wheel = 0;
  std::wstring path;
};

// Logs each message in order of arrival before acting on it. The event is only dereferenced for
// wheel and drop messages, so other messages may carry different data or none. With hidePointer
// set, a left press names this element as hiddenPointerElement, which is what makes the view
// capture the pointer.
int SeenHandler(MyPlugin *, EditorState *editor, MyPlugin *, UIElement *element, int message, void *data) {
  Seen *seen = static_cast<Seen *>(element->data);
  seen->messages.push_back(message);
  UIMouseEvent *event = static_cast<UIMouseEvent *>(data);
  if (message == MSG_LEFT_DOWN && seen->hidePointer) editor->hiddenPointerElement = element;
  if (message == MSG_WHEEL) seen->wheel = event->wheel;
  if (message == MSG_DROP_FILE) seen->path = event->path;
  return 0;
}

// Gives each test a fresh home folder, an empty headless toolkit and one open instance without a
// page.
class EditorViewTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    ToolkitHeadlessReset();
    WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\n");  // settings are written only into an existing folder
    instance = New();
  }
  // The instance goes first, while the toolkit still has its view and the home folder still
  // exists. UISettings and PlatformStandaloneInstance are globals, so a value left behind would
  // reach the next test.
  void TearDown() override {
    Delete(instance);
    UISettings.UIScale = UI_SETTINGS_DEFAULTS.UIScale;
    UISettings.UIRefresh = UI_SETTINGS_DEFAULTS.UIRefresh;
    PlatformStandaloneInstance = nullptr;
    ToolkitHeadlessReset();
    TempHome::TearDown();
  }
  // Starts from zeroed memory. InstanceInitialise has to come first because it supplies p->editor,
  // which the next lines write through; PlatformGraphicsInitialiseInstance then adds the view and
  // its buffer.
  static MyPlugin *New() {
    MyPlugin *p = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
    InstanceInitialise(p);
    // The zeroed memory would leave 0 here, which is a possible index, so both start at -1.
    p->editor->hoveredIndex = -1;
    p->editor->assignSlot = -1;
    p->editor->editorOpen = 1;
    PlatformGraphicsInitialiseInstance(p);
    EditorSetPage(p->editor, EDITOR_PAGE_NONE);  // a fresh HOME opened the content folders page
    return p;
  }
  // Takes down what New built, in the opposite order. The folders and the element array hang off
  // p->editor, so they are freed before InstanceDestroy; the memory from calloc goes last.
  static void Delete(MyPlugin *p) {
    PlatformGraphicsDestroyInstance(p);
    UserFoldersFree(p->editor);
    UIElementArrayFree(&p->editor->main);
    InstanceDestroy(p);
    free(p);
  }
  // Looked up through the instance on each call, so it stays right when a test replaces the
  // instance. It can't be used after PlatformGraphicsDestroyInstance, which leaves platformWindow
  // null.
  ToolkitView *View() const { return instance->platformWindow->view; }
  const ToolkitHeadlessViewState *State() const { return ToolkitHeadlessViewStateOf(View()); }
  // A 40 × 20 element at (100, 100) design units; view y counts up from the bottom.
  void AddElement(Seen *seen) {
    UIElement e = {};
    // Covers x 100 to 139 and y 100 to 119, so the tests' point (110, 110) lies inside.
    e.x = 100;
    e.y = 100;
    e.w = 40;
    e.h = 20;
    e.param = -1;
    e.page = -1;
    e.handler = SeenHandler;
    e.data = seen;
    UIElementArrayAppend(&instance->editor->main, &e);
  }
  // Turns a row counted from the top into the view's y, for the unscaled height of 702 only:
  // Up(110) is 591 and Up(0) is 701.
  static int Up(int y) { return 702 - 1 - y; }

  // TearDown deletes whatever this points to, so a test that deletes it early must put a new
  // instance here.
  MyPlugin *instance = nullptr;
};

}  // namespace

TEST_F(EditorViewTest, RecordHoldsABufferOfTheWindowSizeAndTheUserFolders) {
  PlatformEditorWindow *record = instance->platformWindow;
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->width, 1381);
  EXPECT_EQ(record->height, 702);
  // The editor draws straight into the record's buffer; both hold the same pointer, so they must
  // change together.
  EXPECT_EQ(instance->editor->surface.pixels, record->frameBuffer);
  EXPECT_EQ(State()->width, 1381);
  EXPECT_EQ(ToolkitHeadlessViewCount(), 1u);
  std::wstring patches = Widen(home) + L"/Library/Audio/Presets/Solvane Synthesizer/Patches";
  ASSERT_NE(instance->editor->userFolders[USER_FOLDER_PATCHES], nullptr);
  EXPECT_EQ(std::wstring(instance->editor->userFolders[USER_FOLDER_PATCHES]), patches);
  EXPECT_EQ(std::wstring(instance->editor->userFolders[USER_FOLDER_UNIT_PRESETS]),
            Widen(home) + L"/Library/Audio/Presets/Solvane Synthesizer/Unit Presets");
  EXPECT_EQ(instance->editor->userFolders[USER_FOLDER_CONTENT_STORE], nullptr);  // no default

  // Must also clear the editor's pixel pointer, or it would point at a buffer that is gone.
  // TearDown calls this once more through Delete, so repeated calls have to be harmless.
  PlatformGraphicsDestroyInstance(instance);
  EXPECT_EQ(instance->platformWindow, nullptr);
  EXPECT_EQ(ToolkitHeadlessViewCount(), 0u);
  EXPECT_EQ(instance->editor->surface.pixels, nullptr);
  PlatformGraphicsDestroyInstance(instance);  // nothing left: nothing happens
}

TEST_F(EditorViewTest, FoldersFromThePreferencesAndBackWhenConfirmed) {
  // The instance from SetUp has already taken the default folders. It is rebuilt after the file is
  // written, since the preferences are read while an instance is set up.
  Delete(instance);
  WriteFile("Library/Preferences/kovel.audio.ini",
            "[Solvane]\nUserPatches=" + Path("Mine") + "\nUserContentStore=" + Path("Store") + "\n");
  instance = New();
  EXPECT_EQ(std::wstring(instance->editor->userFolders[USER_FOLDER_PATCHES]), Widen(Path("Mine")));
  EXPECT_EQ(std::wstring(instance->editor->userFolders[USER_FOLDER_CONTENT_STORE]), Widen(Path("Store")));
  MenuContext context = {instance, nullptr, 0, instance->editor, instance, nullptr};
  UserFoldersSet(&context);
  EXPECT_TRUE(Exists("Mine"));
  EXPECT_TRUE(Exists("Library/Audio/Presets/Solvane Synthesizer/Unit Presets"));  // created when confirmed
  // This key was not in the file, so finding it shows that confirming stores folders still at
  // their default too. The returned string belongs to the caller.
  wchar_t *stored = PreferencesRead(L"UserUnitPresets", 0);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(std::wstring(stored), Widen(home) + L"/Library/Audio/Presets/Solvane Synthesizer/Unit Presets");
  free(stored);
}

TEST_F(EditorViewTest, TimerRunsWhileVisibleAtTheRefreshPeriod) {
  // 0 stands for no timer: setting up the graphics alone starts none.
  EXPECT_EQ(State()->timerSeconds, 0);
  PlatformGraphicsSetInstanceVisible(instance, true);
  EXPECT_DOUBLE_EQ(State()->timerSeconds, 0.05);
  EXPECT_FALSE(State()->hidden);
  // A second instance that is never shown: a new refresh period may restart running timers but
  // must not start one here.
  MyPlugin *hiddenOne = New();
  UIRefreshSet(17);
  EXPECT_DOUBLE_EQ(State()->timerSeconds, 0.017);
  EXPECT_EQ(ToolkitHeadlessViewStateOf(hiddenOne->platformWindow->view)->timerSeconds, 0);  // no timer: none started
  EXPECT_EQ(PreferencesReadInteger(L"UIRefresh"), 17);
  PlatformGraphicsSetInstanceVisible(instance, false);
  EXPECT_EQ(State()->timerSeconds, 0);
  EXPECT_TRUE(State()->hidden);
  EXPECT_FALSE(ToolkitHeadlessViewTimer(View()));
  // TearDown only knows the fixture's own instance.
  Delete(hiddenOne);
}

TEST_F(EditorViewTest, ClicksReachTheEditorAndAHiddenPointerDragEndsOnAnyRelease) {
  Seen seen;
  AddElement(&seen);
  // Only a click count of exactly 2 makes a double click; a count of 3 arrives as a plain left
  // press.
  ToolkitHeadlessViewButton(View(), 110, Up(110), TOOLKIT_MOUSE_LEFT, true, 3, false, false);  // a triple click
  ToolkitHeadlessViewButton(View(), 110, Up(110), TOOLKIT_MOUSE_LEFT, true, 2, false, false);
  EXPECT_EQ(seen.messages[0], MSG_LEFT_DOWN);
  EXPECT_EQ(seen.messages[2], MSG_DOUBLE_CLICK);  // after the first press's hover
  EXPECT_TRUE(State()->needsDisplay);

  seen.hidePointer = true;
  ToolkitHeadlessViewButton(View(), 110, Up(110), TOOLKIT_MOUSE_LEFT, true, 1, false, false);
  EXPECT_TRUE(State()->pointerCaptured);
  // The left button is the one held, yet releasing the right one ends the capture.
  ToolkitHeadlessViewButton(View(), 110, Up(110), TOOLKIT_MOUSE_RIGHT, false, 1, false, false);
  EXPECT_FALSE(State()->pointerCaptured);  // any release shows the pointer again

  ToolkitHeadlessViewWheel(View(), 1.7);
  EXPECT_EQ(seen.wheel, 0);  // the left button is still down: the drag holds the wheel
  ToolkitHeadlessViewButton(View(), 110, Up(110), TOOLKIT_MOUSE_LEFT, false, 1, false, false);
  // The release ended the drag; the move puts the pointer over the element again before the wheel
  // turns.
  ToolkitHeadlessViewMove(View(), 110, Up(110), 0, 0, false, false);
  ToolkitHeadlessViewWheel(View(), 1.7);
  // 1.7 becomes 1 and one step is 72; without truncation it would be about 122.
  EXPECT_EQ(seen.wheel, 72);  // truncated to one step
}

TEST_F(EditorViewTest, DrawPresentsTheFrameBufferAndDropsNeedAFile) {
  Seen seen;
  AddElement(&seen);
  instance->editor->dirty = 1;
  ToolkitHeadlessViewDraw(View(), true);
  EXPECT_EQ(instance->editor->dirty, 0);
  ASSERT_EQ(State()->presentCount, 1u);
  EXPECT_EQ(State()->presentedWidth, 1381);
  EXPECT_EQ(State()->presented.size(), 1381u * 702u);
  EXPECT_EQ(State()->presented[0], instance->platformWindow->frameBuffer[0]);

  // A null path is a drag without a file: it is refused and leaves no drag active.
  EXPECT_FALSE(ToolkitHeadlessViewDragAndDrop(View(), 110, Up(110), nullptr));
  EXPECT_FALSE(instance->editor->fileDragActive);
  EXPECT_TRUE(ToolkitHeadlessViewDragAndDrop(View(), 110, Up(110), "/tmp/kick.wav"));
  EXPECT_EQ(seen.path, L"/tmp/kick.wav");
  EXPECT_FALSE(instance->editor->fileDragActive);

  uint64_t events = ToolkitHeadlessPointerEventCount();
  PlatformCursorSet(instance, 3);  // keeps the cursor
  EXPECT_EQ(ToolkitHeadlessPointerEventCount(), events);
  EXPECT_EQ(PlatformCalculateMaximumScale(instance), 200);
}

TEST_F(EditorViewTest, ScaleChangesResizeEveryEditorAndOnlyTheStandalonesWindow) {
  MyPlugin *plugin = New();
  PlatformStandaloneInstance = instance;
  UIScaleAndSkinSet(150, UI_SKIN_BUILT_IN);
  for (MyPlugin *p : {instance, plugin}) {
    // Integer division drops the half pixel: 1381 * 150 / 100 is 2071, and 702 * 150 / 100 is
    // 1053.
    EXPECT_EQ(p->platformWindow->width, 1381 * 150 / 100);
    EXPECT_EQ(p->platformWindow->height, 702 * 150 / 100);
    // The pixel pointer must still match the record's buffer after the resize, in both editors.
    EXPECT_EQ(p->editor->surface.pixels, p->platformWindow->frameBuffer);
    EXPECT_EQ(ToolkitHeadlessViewStateOf(p->platformWindow->view)->width, 1381 * 150 / 100);
  }
  // Two editors changed size but only one window did: the second editor's window is not this
  // program's to resize.
  ASSERT_EQ(ToolkitHeadlessWindowSizeCount(), 1u);
  EXPECT_EQ(ToolkitHeadlessWindowSizeAt(0)->window, ToolkitViewWindow(View()));
  EXPECT_EQ(ToolkitHeadlessWindowSizeAt(0)->width, 2071);
  EXPECT_EQ(PreferencesReadInteger(L"UIScale"), 150);
  EXPECT_EQ(PreferencesReadInteger(L"UISkin"), 1);
  EXPECT_EQ(instance->lastPointerX, -1);  // the hover ended
  Delete(plugin);
  UIScaleAndSkinSet(100, UI_SKIN_BUILT_IN);
}

TEST_F(EditorViewTest, StandaloneWindowIsSizedToTheEditorShowsItAndIsCentredLast) {
  int fakeWindow = 0;  // the headless backend takes any handle as a window
  ToolkitWindow *window = reinterpret_cast<ToolkitWindow *>(&fakeWindow);
  AppDelegateWillFinishLaunching(window);  // no standalone instance yet: nothing happens
  EXPECT_EQ(ToolkitHeadlessWindowSizeCount(), 0u);
  EXPECT_EQ(ToolkitHeadlessWindowCentringCount(), 0u);

  StandaloneHostInitialise(instance);
  AppDelegateWillFinishLaunching(window);
  EXPECT_EQ(State()->parent, window);
  EXPECT_FALSE(State()->hidden);
  EXPECT_GT(State()->timerSeconds, 0.0);
  ASSERT_EQ(ToolkitHeadlessWindowSizeCount(), 1u);
  EXPECT_EQ(ToolkitHeadlessWindowSizeAt(0)->window, window);
  EXPECT_EQ(ToolkitHeadlessWindowSizeAt(0)->width, 1381);
  EXPECT_EQ(ToolkitHeadlessWindowSizeAt(0)->height, 702);
  ASSERT_EQ(ToolkitHeadlessWindowCentringCount(), 1u);
  EXPECT_EQ(ToolkitHeadlessWindowCentringAt(0)->window, window);
  EXPECT_EQ(ToolkitHeadlessWindowCentringAt(0)->sizesBefore, 1u);  // centred at its final size
  // fakeWindow is a local variable, so the view has to let go of it before the test returns and
  // TearDown destroys the view.
  SetPluginWindowParent(instance, nullptr);
}
