// The settings menu, the about panel and the content folders panel through
// the headless editor, with real preference files in a temporary HOME.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/preferences.h"
#include "base/widestring.h"
#include "editor/editor_page.h"
#include "editor/settings_menu.h"
#include "editor/settings_panels.h"
#include "editor/standalone.h"
#include "tests/editor/panel_support.h"
#include "ui/menu_context.h"
#include "ui/palette.h"
#include "ui/skin.h"
#include "ui/text.h"
#include "ui/ui_settings.h"
#include "ui/user_folders.h"

namespace {

// The exact menu, in order, for a plug-in without init patch items; "-" is a separator. Tests
// compare whole lists, so adding or moving a menu item means changing this list and the longer one
// in the init patch test.
const std::vector<std::string> PluginMenu = {
    "100% scale",      "125% scale",        "150% scale",
    "175% scale",      "-",                 "Default skin",
    "Custom skin...",  "-",                 "Fast UI refresh",
    "Normal UI refresh", "Slow UI refresh", "-",
    "Dial smoothing",  "Change user content folders", "-",
    "About",           "User manual",       "Visit website",
};

// What the standalone registers for its audio and MIDI page.
const PanelTemplate AudioMidiPage = {nullptr, 0, 0, nullptr, nullptr};

const char PreferencesFile[] = "Library/Preferences/kovel.audio.ini";

// Tests here change two process-wide objects, UISettings and EditorStandalone, as well as the
// editor that PanelTest builds. The helpers drive the menu by queueing the user's answer first and
// then showing the menu, which takes that answer.
class SettingsTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the body would carry on with a half-built editor.
    if (HasFatalFailure()) return;
    WriteFile(PreferencesFile, "[Solvane]\n");  // settings are written only into an existing folder
  }
  // Both globals outlive the test object. Left as a test set them, a standalone flag would add two
  // entries to the next test's menu, and a changed scale would move the design coordinates that
  // the click and pixel helpers rely on.
  void TearDown() override {
    EditorStandalone = {};
    PanelTest::TearDown();
    UISettings = UI_SETTINGS_DEFAULTS;
  }

  // The menu as shown with these options (dismissed).
  std::vector<std::string> Titles(int32_t options = SETTINGS_BUTTON_OPTIONS) {
    // The empty path stands for a menu dismissed without a choice. It has to be queued before the
    // menu is shown, and the titles are then read back from the record of that showing.
    ToolkitHeadlessExpectMenu({});
    SettingsMenuShow(instance, nullptr, options, SettingsSkinNames);
    return LastTitles();
  }
  // Looks at the most recently shown menu, so Titles or Choose must have run first. After a
  // choice, call Titles again before this: the last recorded menu was built before the chosen item
  // took effect.
  bool Checked(const std::string &title) {
    for (const ToolkitHeadlessMenuItem &item : LastMenu()->items)
      if (item.title == title) return item.checked;
    // ADD_FAILURE is used because the ASSERT macros return without a value and so cannot be used
    // in a function that returns bool. A missing title fails the test and then reads as unchecked.
    ADD_FAILURE() << title << " is not in the menu";
    return false;
  }
  // Shows the menu once to find the item, then again choosing it.
  void Choose(const std::string &title, int32_t options = SETTINGS_BUTTON_OPTIONS) {
    std::vector<std::string> titles = Titles(options);
    int index = -1;
    // The index counts separators too: in the plug-in menu "Default skin" is 5, after four scales
    // and one "-". Finding it by title keeps the tests working when options such as the init patch
    // items shift the positions.
    for (size_t i = 0; i < titles.size(); i++)
      if (titles[i] == title) index = static_cast<int>(i);
    // The assertion leaves Choose but not the calling test, which goes on with nothing chosen.
    ASSERT_GE(index, 0) << title << " is not in the menu";
    ToolkitHeadlessExpectMenu({index});
    SettingsMenuShow(instance, nullptr, options, SettingsSkinNames);
  }
  // PreferencesRead hands over a string that the caller frees, so the text is copied before the
  // free. A missing key becomes "(absent)", which keeps it distinct from a key stored with an
  // empty value.
  std::wstring Preference(const wchar_t *key) {
    wchar_t *value = PreferencesRead(key, 0);
    std::wstring text = value ? value : L"(absent)";
    free(value);
    return text;
  }
  // The cast is unchecked: the item at this index must be one whose data is a UIButton, as the
  // three items of the content folders panel are.
  UIButton *PanelButton(uint64_t index) { return static_cast<UIButton *>(editor->panel.items[index].data); }
  void ClickPanel(uint64_t index) { ClickMiddle(&editor->panel.items[index]); }
  // Pixels of the design rectangle (UIScale 100) that differ from colour.
  int Ink(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    // Both loops exclude the far edge, so the result runs from 0 to w * h. A result of 0 means the
    // whole rectangle has the one colour, which is how the paint tests show that an area was left
    // alone.
    int count = 0;
    for (int32_t row = y; row < y + h; row++)
      for (int32_t column = x; column < x + w; column++) count += Pixel(column, row) != colour;
    return count;
  }
  // The count is a running total, so a test that wants to see one new address compares it with a
  // value taken earlier.
  uint64_t Opened() { return ToolkitHeadlessOpenedAddressCount(); }
  // Needs at least one opened address, because the index is the unsigned count minus one.
  std::string LastAddress() { return ToolkitHeadlessOpenedAddressAt(Opened() - 1)->address; }
};

// A surface of the editor's size holding one colour, for expected pictures.
struct Picture {
  // The order of these two members matters: members are initialised in declaration order, and
  // surface takes its pointer from pixels. Keep a Picture where it was built, since a copied
  // surface would still point into the first object's vector.
  std::vector<uint32_t> pixels;
  DrawSurface surface;
  Picture(const DrawSurface &like, uint32_t colour)
      : pixels(static_cast<size_t>(like.width) * like.height, colour), surface{like.width, like.height, pixels.data()} {}
};

}  // namespace

TEST_F(SettingsTest, ButtonMenuOffersScalesBelowTheMaximumAndMarksTheCurrentOne) {
  UIElement *button = Place(SettingsButtonHandler, 1200, 8, 80, 30, 0);
  ToolkitHeadlessExpectMenu({});
  ClickMiddle(button);
  EXPECT_EQ(LastTitles(), PluginMenu);  // 200 % needs a maximum above 200; no init patch items
  // The request starts as the full 80 by 30 button, and the handler is expected to overwrite it
  // with the smaller inset box.
  UIHighlight highlight = {0, 0, 80, 30, 0, 0};
  Send(button, MSG_GET_HIGHLIGHT, &highlight);
  EXPECT_EQ(highlight.dx, 2);
  EXPECT_EQ(highlight.dy, 5);
  EXPECT_EQ(highlight.w, 74);
  EXPECT_EQ(highlight.h, 21);
  EXPECT_EQ(highlight.radius, 2);

  const char *scales[] = {"100% scale", "125% scale", "150% scale", "175% scale"};
  // 200 and 37 match none of the four items, so with those scales the menu must show no scale
  // mark. For 175 just i = 3 matches, as 100 + 25 * 3.
  for (int current : {100, 125, 175, 200, 37}) {
    SCOPED_TRACE(current);
    UISettings.UIScale = current;
    Titles();
    for (int i = 0; i < 4; i++) EXPECT_EQ(Checked(scales[i]), current == 100 + 25 * i) << scales[i];
  }
  UISettings.UIScale = 100;
}

TEST_F(SettingsTest, ScaleChoiceIsStoredAndResizesTheEditor) {
  Choose("150% scale");
  EXPECT_EQ(UISettings.UIScale, 150);
  EXPECT_EQ(UISettings.UISkin, UI_SKIN_BUILT_IN);
  EXPECT_EQ(PreferencesReadInteger(L"UIScale"), 150);
  EXPECT_EQ(PreferencesReadInteger(L"UISkin"), 1);
  // Integer division drops the fraction: 1381 * 150 / 100 is 2071, not 2071.5, and the height
  // becomes 1053. The editor must round the same way for this to hold.
  EXPECT_EQ(editor->surface.width, 1381 * 150 / 100);
  EXPECT_EQ(editor->surface.height, 702 * 150 / 100);
  Choose("100% scale");
  EXPECT_EQ(editor->surface.width, 1381);
  EXPECT_EQ(PreferencesReadInteger(L"UIScale"), 100);
}

TEST_F(SettingsTest, DialSmoothingTogglesTwoToOneAndAnyOtherValueToTwo) {
  const struct {
    int from, to;
  } cases[] = {{2, 1}, {1, 2}, {0, 2}, {5, 2}};
  // Just the value 2 counts as on. 0 and 5 are shown unmarked and, like 1, go to 2 when chosen, so
  // an odd stored value is brought back into the pair 1 and 2 by one click.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.from);
    UISettings.DialSmoothing = c.from;
    Titles();
    EXPECT_EQ(Checked("Dial smoothing"), c.from == 2);
    Choose("Dial smoothing");
    EXPECT_EQ(UISettings.DialSmoothing, c.to);
    EXPECT_EQ(PreferencesReadInteger(L"DialSmoothing"), c.to);
  }
}

TEST_F(SettingsTest, SkinItemsSwitchBetweenTheDefaultAndACustomFolder) {
  // A folder chosen for the custom skin is stored and the custom skin takes over.
  std::string folder = Path("Skins/Night");
  WriteFile("Skins/Night/palette.ini", "PAL_ACCENT_COLOR=0xff00ff00\n");
  // Saved before the custom palette replaces it, so that the return to the default skin can be
  // checked against the real starting colour.
  uint32_t builtInAccent = UISettings.AccentColour;
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_FOLDER_PANEL, TOOLKIT_HEADLESS_PANEL_CHOOSE, folder.c_str());
  Choose("Custom skin...");
  // The folder panel's answer is delivered through the main thread's queue. Without this pump the
  // choice would not yet have been applied when the checks below run.
  ToolkitMainThreadPump();
  EXPECT_EQ(Preference(L"CustomSkin"), Widen(folder));
  EXPECT_EQ(UISettings.UISkin, UI_SKIN_CUSTOM);
  EXPECT_EQ(PreferencesReadInteger(L"UISkin"), 65535);
  EXPECT_NE(UISettings.AccentColour, builtInAccent);  // the folder's palette was loaded
  Titles();
  EXPECT_TRUE(Checked("Custom skin..."));
  EXPECT_FALSE(Checked("Default skin"));

  Choose("Default skin");
  EXPECT_EQ(UISettings.UISkin, UI_SKIN_BUILT_IN);
  EXPECT_EQ(PreferencesReadInteger(L"UISkin"), 1);
  EXPECT_EQ(UISettings.UIScale, 100);
  EXPECT_EQ(UISettings.AccentColour, builtInAccent);

  // A cancelled folder panel changes nothing.
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_FOLDER_PANEL, TOOLKIT_HEADLESS_PANEL_CANCEL, nullptr);
  Choose("Custom skin...");
  ToolkitMainThreadPump();
  EXPECT_EQ(UISettings.UISkin, UI_SKIN_BUILT_IN);
  // The stored folder survives both the switch back to the default skin and the cancelled panel.
  // The key alone therefore does not mean that the custom skin is in use; UISkin decides that.
  EXPECT_EQ(Preference(L"CustomSkin"), Widen(folder));
}

TEST_F(SettingsTest, RefreshChoiceReachesEveryInstance) {
  MyPlugin *other = TestInstanceNew();
  ASSERT_NE(other, nullptr);
  // The fixture supplies one open editor, so the second is opened by hand: the flag, then the
  // graphics, which give it the platform window whose timer is read below.
  other->editor->editorOpen = 1;
  PlatformGraphicsInitialiseInstance(other);
  // The preference file has no user folder keys, which makes a new editor start on the content
  // folders page. Setting no page puts it in a plain state.
  EditorSetPage(other->editor, EDITOR_PAGE_NONE);
  for (MyPlugin *p : {instance, other}) PlatformGraphicsSetInstanceVisible(p, true);
  const struct {
    const char *title;
    int milliseconds;
  } cases[] = {{"Fast UI refresh", 17}, {"Slow UI refresh", 200}, {"Normal UI refresh", 50}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.title);
    Choose(c.title);
    EXPECT_EQ(UISettings.UIRefresh, c.milliseconds);
    EXPECT_EQ(PreferencesReadInteger(L"UIRefresh"), c.milliseconds);
    // The menu is opened from the first instance alone, yet both view timers must follow. The
    // setting is in milliseconds and the timer in seconds, so 17 becomes 0.017.
    for (MyPlugin *p : {instance, other})
      EXPECT_DOUBLE_EQ(ToolkitHeadlessViewStateOf(p->platformWindow->view)->timerSeconds, c.milliseconds / 1000.0);
    Titles();
    EXPECT_TRUE(Checked(c.title));
  }
  // The order matters: the graphics and the folder strings are reached through the instance and
  // its editor, so both are released before the instance is deleted.
  PlatformGraphicsDestroyInstance(other);
  UserFoldersFree(other->editor);
  TestInstanceDelete(other);
}

TEST_F(SettingsTest, InitPatchItemsMarkTheStoredChoiceAndWriteTheirs) {
  EXPECT_EQ(Titles(SETTINGS_BUTTON_OPTIONS | SETTINGS_INIT_PATCH),
            (std::vector<std::string>{"100% scale", "125% scale", "150% scale", "175% scale", "-", "Default skin",
                                      "Custom skin...", "-", "Fast UI refresh", "Normal UI refresh",
                                      "Slow UI refresh", "-", "Dial smoothing", "Change user content folders", "-",
                                      "Init to default", "Init to empty patch", "Custom init patch...", "-", "About",
                                      "User manual", "Visit website"}));
  const struct {
    const char *stored;  // null: no key
    const char *marked;
  } cases[] = {
      {nullptr, "Init to default"},
      {"!", "Init to default"},
      {"e", "Init to empty patch"},
      {"/somewhere/Pad.synthpatch", "Custom init patch..."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.marked);
    // The whole file is replaced, so no key is left over from the previous case. For "e" it holds
    // the section line and "CustomInitPatch=e"; for null just the section line, which must mark
    // the same item as "!". The menu has to take the mark from the file each time it is shown.
    WriteFile(PreferencesFile, std::string("[Solvane]\n") + (c.stored ? std::string("CustomInitPatch=") + c.stored : ""));
    Titles(SETTINGS_BUTTON_OPTIONS | SETTINGS_INIT_PATCH);
    for (const char *title : {"Init to default", "Init to empty patch", "Custom init patch..."})
      EXPECT_EQ(Checked(title), std::string(title) == c.marked) << title;
  }
  // The last case left a path in the file, so this also shows that a stored custom patch is
  // replaced by the short code.
  Choose("Init to empty patch", SETTINGS_BUTTON_OPTIONS | SETTINGS_INIT_PATCH);
  EXPECT_EQ(Preference(L"CustomInitPatch"), L"e");
  Choose("Init to default", SETTINGS_BUTTON_OPTIONS | SETTINGS_INIT_PATCH);
  EXPECT_EQ(Preference(L"CustomInitPatch"), L"!");
}

TEST_F(SettingsTest, CustomInitPatchStoresAReadableFileAndReportsAnInaccessibleOne) {
  const int options = SETTINGS_BUTTON_OPTIONS | SETTINGS_INIT_PATCH;
  // The file has to exist, because the choice is stored only once the file has been opened. The
  // second half of the test picks a name that was not created.
  WriteFile("Patches/Warm.synthpatch", "patch bytes");
  std::string file = Path("Patches/Warm.synthpatch");
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_OPEN_PANEL, TOOLKIT_HEADLESS_PANEL_CHOOSE, file.c_str());
  Choose("Custom init patch...", options);
  ToolkitMainThreadPump();
  const ToolkitHeadlessDialog *panel = ToolkitHeadlessDialogAt(ToolkitHeadlessDialogCount() - 1);
  EXPECT_EQ(panel->kind, TOOLKIT_DIALOG_OPEN_PANEL);
  EXPECT_FALSE(panel->hasStartFolder);  // not in the user patch folder
  EXPECT_EQ(Preference(L"CustomInitPatch"), Widen(file));

  // A file that cannot be opened: the message, and the preference as it was.
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_OPEN_PANEL, TOOLKIT_HEADLESS_PANEL_CHOOSE, Path("Patches/Gone.synthpatch").c_str());
  // The failing choice raises two dialogs in turn, the open panel and then the alert, so an answer
  // is queued for each before the menu is used.
  ToolkitHeadlessExpectAlert(0);
  Choose("Custom init patch...", options);
  ToolkitMainThreadPump();
  const ToolkitHeadlessDialog *error = ToolkitHeadlessDialogAt(ToolkitHeadlessDialogCount() - 1);
  EXPECT_EQ(error->kind, TOOLKIT_DIALOG_ALERT);
  EXPECT_EQ(error->message, "The selected file could not be accessed. The init patch was not changed.");
  EXPECT_EQ(Preference(L"CustomInitPatch"), Widen(file));
}

TEST_F(SettingsTest, StandaloneMenuStartsWithAudioAndMidiAndOpensTheRegisteredPage) {
  EditorStandalone.active = 1;
  std::vector<std::string> titles = Titles();
  ASSERT_GE(titles.size(), 3u);
  EXPECT_EQ(titles[0], "Audio and MIDI...");
  EXPECT_EQ(titles[1], "-");
  // Past the first two entries the standalone menu must equal the plug-in's, so a change to the
  // shared items needs no second list here.
  EXPECT_EQ(std::vector<std::string>(titles.begin() + 2, titles.end()), PluginMenu);

  // Nothing registered: the page opens nothing.
  Choose("Audio and MIDI...");
  EXPECT_EQ(editor->openPanel, nullptr);
  // The panel is compared by address, so an empty template is enough to show that the registered
  // page is the one opened.
  EditorStandalone.audioMidiPanel = &AudioMidiPage;
  Choose("Audio and MIDI...");
  EXPECT_EQ(editor->openPanel, &AudioMidiPage);
  EXPECT_EQ(editor->page, EDITOR_PAGE_AUDIO_MIDI);
}

TEST_F(SettingsTest, AboutAndLinkItemsOpenThePanelAndTheAddresses) {
  // Taken as a baseline, so the check that follows proves that one choice opens exactly one
  // address.
  uint64_t opened = Opened();
  Choose("User manual");
  ASSERT_EQ(Opened(), opened + 1);
  EXPECT_EQ(LastAddress(), "https://kovel.audio/solvane/manual/");
  Choose("Visit website");
  EXPECT_EQ(LastAddress(), "https://kovel.audio/solvane/");

  Choose("About");
  EXPECT_EQ(editor->openPanel, &AboutPanel);
  EXPECT_EQ(editor->page, EDITOR_PAGE_ABOUT);
  ASSERT_EQ(editor->panel.count, 3u);
  // The links answer the pointing hand and open their address on a press.
  const struct {
    int32_t x, y;
    const char *address;
  } links[] = {{683, 425, "https://kovel.audio/solvane/"}, {480, 502, "https://kovel.audio/community/"}};
  for (const auto &link : links) {
    SCOPED_TRACE(link.address);
    // The pointer moves before the press so that the newest pointer event is the cursor change for
    // this link. The press then opens the address and must leave the panel up, which lets the loop
    // go on to the second link.
    MoveTo(link.x, link.y);
    const ToolkitHeadlessPointerEvent *cursor = ToolkitHeadlessPointerEventAt(ToolkitHeadlessPointerEventCount() - 1);
    EXPECT_TRUE(cursor->isCursor);
    EXPECT_EQ(cursor->cursor, TOOLKIT_CURSOR_POINTING_HAND);
    Click(link.x, link.y);
    EXPECT_EQ(LastAddress(), link.address);
    EXPECT_EQ(editor->openPanel, &AboutPanel);
  }
  // Anywhere else closes the panel.
  Click(100, 100);
  EXPECT_EQ(editor->openPanel, nullptr);
  EXPECT_EQ(editor->page, EDITOR_PAGE_NONE);
}

TEST_F(SettingsTest, AboutPanelPaintsTheDimmedPageTheImageAndTheVersionLine) {
  wchar_t line[64];
  AboutVersionLine(line, 64);
#if defined(__x86_64__)
  EXPECT_STREQ(line, L"Version 1.0.0 | x86-64");
#endif
  const uint32_t start = 0xff204060;
  // The final check compares the full surface, so whatever the editor painted earlier has to be
  // wiped to a known colour first.
  ClearSurface(start);
  AboutPanelPaint(instance, instance, editor);
  // Begins with the same colour as the editor's surface, because the dimming fill is laid over
  // what is already there. The steps below repeat the panel's own order: fill, image, text shadow,
  // then the text one pixel up and left over its shadow.
  Picture expected(editor->surface, start);
  DrawFillRect(&expected.surface, 0, 0, 1381, 702, Palette[PAL_POPUP_WEAK_BACKGROUND]);
  DrawImage(&expected.surface, &SkinImages[SKIN_ABOUT_PAGE], 366, 165, true);
  DrawText(&expected.surface, line, 1, 683, 1381, 20, Palette[PAL_TXT_DEFAULT_SHADOW], TEXT_ALIGN_CENTRE, 0, nullptr);
  DrawText(&expected.surface, line, 0, 682, 1381, 20, Palette[PAL_TXT_DEFAULT], TEXT_ALIGN_CENTRE, 0, nullptr);
  // This point lies outside both the image, which starts at 366, 165, and the version line at row
  // 682, so it gives the plain dimmed colour that the ink counts compare against.
  uint32_t dimmed = Pixel(10, 10);
  EXPECT_NE(dimmed, start);
  // The exact comparison below would also pass if both pictures lacked the image. This count rules
  // that out: more than 120204 of the 240408 pixels must differ from the background.
  EXPECT_GT(Ink(366, 165, 648, 371, dimmed), 648 * 371 / 2);  // the image
  EXPECT_EQ(Ink(0, 0, 1381, 165, dimmed), 0);
  EXPECT_EQ(Ink(0, 165, 366, 371, dimmed), 0);
  EXPECT_GT(Ink(500, 682, 381, 20, dimmed), 50);  // the version line, centred
  EXPECT_EQ(Ink(0, 682, 500, 20, dimmed), 0);
  std::vector<uint32_t> painted(editor->surface.pixels, editor->surface.pixels + expected.pixels.size());
  EXPECT_EQ(painted, expected.pixels);
}

TEST_F(SettingsTest, ContentFoldersPanelBrowsesConfirmsAndCloses) {
  Choose("Change user content folders");
  EXPECT_EQ(editor->openPanel, &ContentFoldersPanel);
  EXPECT_EQ(editor->page, EDITOR_PAGE_CONTENT_FOLDERS);
  EXPECT_EQ(ContentFoldersPanel.closeOnDestroy, 1);
  ASSERT_EQ(editor->panel.count, 3u);
  const struct {
    int32_t x, y, w, h;
    const wchar_t *label;
  } buttons[] = {{979, 200, 59, 21, L"Browse"}, {979, 245, 59, 21, L"Browse"}, {654, 299, 73, 21, L"Confirm"}};
  for (uint64_t i = 0; i < 3; i++) {
    const UIElement &e = editor->panel.items[i];
    // Comparing the four numbers as one vector makes a failure print the whole box instead of a
    // single coordinate.
    EXPECT_EQ(std::vector<int32_t>({e.x, e.y, e.w, e.h}),
              std::vector<int32_t>({buttons[i].x, buttons[i].y, buttons[i].w, buttons[i].h}));
    EXPECT_STREQ(PanelButton(i)->label, buttons[i].label);
    EXPECT_EQ(PanelButton(i)->kind, UI_BUTTON_PLAIN);
  }

  std::string patches = Path("Music/My Patches"), presets = Path("Music/My Presets");
  // Copied into a wstring because the editor's own string may be freed when a folder is chosen.
  // The copy needs a non-null pointer, so a default folder must already be set here.
  std::wstring presetsBefore = editor->userFolders[USER_FOLDER_UNIT_PRESETS];
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_FOLDER_PANEL, TOOLKIT_HEADLESS_PANEL_CHOOSE, patches.c_str());
  ClickPanel(0);
  ToolkitMainThreadPump();
  // At this stage the choice lives in the editor alone. The preference file is not touched until
  // Confirm.
  EXPECT_EQ(std::wstring(editor->userFolders[USER_FOLDER_PATCHES]), Widen(patches));
  // A cancelled dialog keeps the folder.
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_FOLDER_PANEL, TOOLKIT_HEADLESS_PANEL_CANCEL, nullptr);
  ClickPanel(1);
  ToolkitMainThreadPump();
  EXPECT_EQ(std::wstring(editor->userFolders[USER_FOLDER_UNIT_PRESETS]), presetsBefore);
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_FOLDER_PANEL, TOOLKIT_HEADLESS_PANEL_CHOOSE, presets.c_str());
  ClickPanel(1);
  ToolkitMainThreadPump();
  EXPECT_EQ(std::wstring(editor->userFolders[USER_FOLDER_UNIT_PRESETS]), Widen(presets));
  EXPECT_EQ(Preference(L"UserPatches"), L"(absent)");  // nothing stored before Confirm

  ClickPanel(2);
  EXPECT_EQ(Preference(L"UserPatches"), Widen(patches));
  EXPECT_EQ(Preference(L"UserUnitPresets"), Widen(presets));
  struct stat info;
  // The test puts no file in either folder, so finding them on disk shows that Confirm makes the
  // folders as well as storing their paths.
  EXPECT_EQ(stat(patches.c_str(), &info), 0);
  EXPECT_EQ(stat(presets.c_str(), &info), 0);
  EXPECT_EQ(editor->openPanel, nullptr);
  EXPECT_EQ(editor->page, EDITOR_PAGE_NONE);
  EXPECT_EQ(editor->panel.count, 0u);
}

TEST_F(SettingsTest, ContentFoldersPanelPaintsTheQuestionsAndTheFolders) {
  EditorSetPage(editor, EDITOR_PAGE_CONTENT_FOLDERS);
  // The editor owns these strings and releases them with free, so the old ones are freed before
  // being replaced, and the new ones come from wcsdup to match.
  free(editor->userFolders[USER_FOLDER_PATCHES]);
  free(editor->userFolders[USER_FOLDER_UNIT_PRESETS]);
  editor->userFolders[USER_FOLDER_PATCHES] = wcsdup(L"/home/me/Patches");
  editor->userFolders[USER_FOLDER_UNIT_PRESETS] = wcsdup(L"/home/me/Unit Presets");
  const uint32_t start = 0xff336699;
  ClearSurface(start);
  ContentFoldersPaint(instance, instance, editor);
  // No buttons are drawn into the expected picture, so the exact comparison also requires that
  // ContentFoldersPaint leaves them out.
  Picture expected(editor->surface, start);
  uint32_t text = Palette[PAL_TXT_DEFAULT];
  // One pixel larger each way than the 1381 by 702 surface, as in the panel's own call; the fill
  // is clipped at the edge.
  DrawFillRect(&expected.surface, 0, 0, 1382, 703, Palette[PAL_POPUP_STRONG_BACKGROUND]);
  DrawText(&expected.surface, L"Where do you want to store user patches?", 340, 189, 440, 14, text, TEXT_ALIGN_LEFT, 0,
           nullptr);
  DrawText(&expected.surface, L"/home/me/Patches", 350, 203, 617, 18, text, TEXT_ALIGN_LEFT, 2, nullptr);
  DrawText(&expected.surface, L"Where do you want to store individual unit presets?", 340, 234, 440, 14, text,
           TEXT_ALIGN_LEFT, 0, nullptr);
  DrawText(&expected.surface, L"/home/me/Unit Presets", 350, 248, 617, 18, text, TEXT_ALIGN_LEFT, 2, nullptr);
  std::vector<uint32_t> painted(editor->surface.pixels, editor->surface.pixels + expected.pixels.size());
  EXPECT_EQ(painted, expected.pixels);
  // Each text line shows; nothing else does.
  uint32_t dimmed = Pixel(10, 10);
  EXPECT_NE(dimmed, start);
  // The width of 627 reaches from the questions' left edge at 340 to 967, where the folder lines
  // end (350 + 617), so one rectangle serves both kinds of line.
  for (int32_t y : {189, 203, 234, 248}) EXPECT_GT(Ink(340, y, 627, 14, dimmed), 20) << y;
  EXPECT_EQ(Ink(0, 0, 1381, 185, dimmed), 0);
}

// The first-run button's handler as the standalone registers it: counts the
// calls and opens the page as the real one does.
static int firstRunCalls = 0;
// The handler is a plain function pointer and cannot capture anything, so it reports to the test
// through file-level variables.
static EditorState *firstRunEditor = nullptr;
static int FirstRunOpen(MenuContext *context) {
  firstRunCalls++;
  firstRunEditor = context->editor;
  // This key is what makes the panel go back to "Confirm" when the page is opened again.
  PreferencesWrite(L"StandaloneDoneFirstSetup", L"1");
  EditorSetPage(context->editor, EDITOR_PAGE_AUDIO_MIDI);
  return 0;
}

TEST_F(SettingsTest, StandaloneFirstRunButtonCallsTheRegisteredHandlerThenConfirms) {
  // The counter is static and keeps its value if the test is repeated in the same process.
  firstRunCalls = 0;
  EditorStandalone.active = 1;
  EditorStandalone.audioMidiPanel = &AudioMidiPage;
  EditorSetPage(editor, EDITOR_PAGE_CONTENT_FOLDERS);
  EXPECT_STREQ(PanelButton(2)->label, L"Confirm");  // no handler registered: the panel only confirms
  EditorStandalone.openFromSetup = FirstRunOpen;
  // The third button's label and box are chosen when the page is opened, so the page is set again
  // after each change of state. Registering the handler alone would leave "Confirm" on screen.
  EditorSetPage(editor, EDITOR_PAGE_CONTENT_FOLDERS);
  ASSERT_EQ(editor->panel.count, 3u);
  const UIElement &third = editor->panel.items[2];
  EXPECT_STREQ(PanelButton(2)->label, L"Configure audio and MIDI...");
  // The wider button keeps the same centre as "Confirm", to within a pixel: 595 + 190 / 2 is 690,
  // and 654 + 73 / 2 is 690 in integers.
  EXPECT_EQ(std::vector<int32_t>({third.x, third.y, third.w, third.h}), std::vector<int32_t>({595, 299, 190, 21}));
  ClickPanel(2);
  EXPECT_EQ(firstRunCalls, 1);
  EXPECT_EQ(firstRunEditor, editor);
  EXPECT_EQ(editor->openPanel, &AudioMidiPage);
  EXPECT_EQ(editor->page, EDITOR_PAGE_AUDIO_MIDI);

  EditorSetPage(editor, EDITOR_PAGE_CONTENT_FOLDERS);
  EXPECT_STREQ(PanelButton(2)->label, L"Confirm");
  // The plug-in never asks, whatever the file says.
  EditorStandalone = {};
  // Removes the key that marks the first setup as done. With it gone, the "Confirm" label can come
  // just from the plug-in mode and not from the earlier run.
  WriteFile(PreferencesFile, "[Solvane]\n");
  EditorSetPage(editor, EDITOR_PAGE_CONTENT_FOLDERS);
  EXPECT_STREQ(PanelButton(2)->label, L"Confirm");
}

namespace {

// Creates no editor in SetUp, unlike the fixture above, so that each test can write the preference
// file before an instance reads it.
class SettingsStartTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    ToolkitHeadlessReset();
    ToolkitHeadlessSetMainThread();
  }
  void TearDown() override {
    ToolkitHeadlessReset();
    UISettings = UI_SETTINGS_DEFAULTS;
    TempHome::TearDown();
  }
};

}  // namespace

TEST_F(SettingsStartTest, FoldersNeverChosenOpenTheContentFoldersPageOnce) {
  const struct {
    const char *preferences;
    bool opens;
  } cases[] = {
      {"", true},
      {"UserPatches=/p\n", true},
      {"UserUnitPresets=/u\n", true},
      {"UserPatches=/p\nUserUnitPresets=/u\n", false},  // no sample library folder: no page
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.preferences);
    // Written before the instance exists, since the start-up decision depends on it. One missing
    // key of the two is enough to open the page, and both must be present to suppress it.
    WriteFile(PreferencesFile, std::string("[Solvane]\n") + c.preferences);
    MyPlugin *instance = TestInstanceNew();
    ASSERT_NE(instance, nullptr);
    instance->editor->editorOpen = 1;
    PlatformGraphicsInitialiseInstance(instance);
    EXPECT_EQ(instance->editor->openPanel, c.opens ? &ContentFoldersPanel : nullptr);
    EXPECT_EQ(instance->editor->page, c.opens ? EDITOR_PAGE_CONTENT_FOLDERS : EDITOR_PAGE_NONE);
    EXPECT_EQ(instance->editor->panel.count, c.opens ? 3u : 0u);
    // With no content store folder known, the last case still opens no page, so that folder's
    // absence must not count as a folder never chosen.
    EXPECT_EQ(instance->editor->userFolders[USER_FOLDER_CONTENT_STORE], nullptr);
    PlatformGraphicsDestroyInstance(instance);
    UserFoldersFree(instance->editor);
    TestInstanceDelete(instance);
  }
}

TEST_F(SettingsStartTest, ScaleAndSkinOutOfRangeReadAsDefaultsAndTheEditorHasItsSize) {
  const struct {
    const char *preferences;
    int scale, skin;
  } cases[] = {
      {"UIScale=500\n", 100, 1},
      {"UIScale=301\n", 100, 1},
      {"UIScale=-150\n", 100, 1},
      {"UIScale=300\n", 300, 1},
      {"UIScale=37\n", 37, 1},
      {"UISkin=2\n", 100, 1},
      {"UISkin=65536\n", 100, 1},
      {"UISkin=-1\n", 100, 1},
      {"UIScale=150\nUISkin=65535\n", 150, 65535},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.preferences);
    WriteFile(PreferencesFile, std::string("[Solvane]\n") + c.preferences);
    MyPlugin *instance = TestInstanceNew();
    ASSERT_NE(instance, nullptr);
    // Checked before the graphics exist, so the values must be loaded while the instance is
    // created. UISettings is not reset between turns: after the case with scale 37, the next file
    // has no UIScale and must still give 100. A value out of range falls back to the default and
    // is not clamped, so 301 gives 100 while 300 stays.
    EXPECT_EQ(UISettings.UIScale, c.scale);
    EXPECT_EQ(UISettings.UISkin, c.skin);
    instance->editor->editorOpen = 1;
    PlatformGraphicsInitialiseInstance(instance);
    ASSERT_NE(instance->platformWindow, nullptr);
    // The same truncation applies to a scale the menu does not offer: 37 gives 1381 * 37 / 100 =
    // 510 wide and 259 high.
    EXPECT_EQ(instance->platformWindow->width, 1381 * c.scale / 100);
    EXPECT_EQ(instance->platformWindow->height, 702 * c.scale / 100);
    PlatformGraphicsDestroyInstance(instance);
    UserFoldersFree(instance->editor);
    TestInstanceDelete(instance);
  }
}
