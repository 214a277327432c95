// The header controls through the headless editor: patch stepping over the
// factory order and a user folder tree, the patch menu's commands, the
// bypass switches (rendered), the tuning badge, pages and pop-up closing,
// the author prompt, the grid button and the randomiser.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "base/array.h"
#include "content/factory_directory.h"
#include "content/patch.h"
#include "editor/editor_page.h"
#include "editor/header_buttons.h"
#include "editor/patch_commands.h"
#include "editor/patch_step.h"
#include "engine/instance.h"
#include "engine/parameter_set.h"
#include "engine/patch_extras.h"
#include "tools/render/offline_host.h"
#include "tests/editor/menu_window_support.h"
#include "tests/support/audio_analysis.h"
#include "ui/editor_state.h"
#include "ui/window.h"

namespace {

// Drives the header controls of a headless editor with synthetic clicks and paint messages, then
// reads the results from the instance, the editor, the surface and the recorded dialogs. The
// fixture puts a previous and a next button on the main page, and tests add further elements at
// free positions. Answers for menus, panels and prompts are queued before the click that opens
// them, and panel and prompt results are checked after the main-thread pump. The effect tests also
// render a note offline and compare the audio.
class HeaderTest : public MenuWindowTest {
 protected:
  // A main element at (x, y) design units on every page.
  UIElement *Add(UIElementHandler handler, int32_t x, int32_t y, int32_t w, int32_t h, int32_t param = -1) {
    UIElement e = {};
    e.x = x;
    e.y = y;
    e.w = w;
    e.h = h;
    e.param = param;
    e.page = -1;
    e.handler = handler;
    UIElementArrayAppend(&editor->main, &e);
    // Points into the array's own storage, so it is valid just as long as the array doesn't move.
    return &editor->main.items[editor->main.count - 1];
  }
  void Click(const UIElement *element) {
    // The centre of the element: previous, at (20, 10) and 30 by 30, is clicked at (35, 25).
    int32_t x = element->x + element->w / 2, y = element->y + element->h / 2;
    Button(x, y, MOUSE_BUTTON_LEFT, true);
    Button(x, y, MOUSE_BUTTON_LEFT, false);
  }
  std::string Name() const { return instance->currentPatch.program.name; }
  // A real patch file below HOME.
  void SavePatch(const std::string &relative) {
    WriteFile(relative, "");
    // A failed ASSERT here leaves just this helper, so the calling test continues.
    ASSERT_TRUE(PatchSave(instance, Widen(Path(relative)).c_str(), false));
  }
  void SetUserPatches(const std::string &relative) {
    WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\nUserPatches=" + Path(relative) + "\n");
  }
  // The names each click of the element loads, count clicks.
  std::vector<std::string> Clicks(const UIElement *element, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; i++) {
      Click(element);
      names.push_back(Name());
    }
    return names;
  }
  void SetUp() override {
    MenuWindowTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone. Without this check the
    // lines below would use an editor that may not exist.
    if (HasFatalFailure()) return;
    // Room for every element a test adds, so the pointers to them stay valid.
    ASSERT_TRUE(ArrayReserve(&editor->main.items, &editor->main.capacity, 16));
    previous = Add(PreviousPatchButtonHandler, 20, 10, 30, 30);
    next = Add(NextPatchButtonHandler, 60, 10, 30, 30);
  }

  UIElement *previous = nullptr, *next = nullptr;
};

std::string FactoryFileName(int32_t row) {
  std::string path = FactoryDirectory[row].path;
  // With no slash in the path, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole
  // name.
  std::string name = path.substr(path.rfind('/') + 1);
  // Cuts the 11 characters of the extension without checking them, so the path must end in it.
  return name.substr(0, name.size() - strlen(".synthpatch"));
}

}  // namespace

TEST_F(HeaderTest, FactoryStepsWrapAtBothEndsOfTheNaturalOrder) {
  int32_t count = 0;
  // The caller owns the returned array; it is copied into rows and then freed.
  int32_t *order = PatchFactoryOrder(&count);
  ASSERT_EQ(count, 65);
  std::vector<int32_t> rows(order, order + count);
  free(order);
  // Every row of the directory once.
  std::set<int32_t> distinct(rows.begin(), rows.end());
  EXPECT_EQ(distinct.size(), 65u);

  // Without a source (the built-in patch) both buttons load the first patch.
  for (UIElement *button : {previous, next}) {
    // The source owns its path, so the old one is freed before the record is overwritten. The
    // reset is repeated for the second button, since the first click has set a source.
    free(instance->patchSource.path);
    instance->patchSource = PatchSource{PATCH_SOURCE_NONE, 0, nullptr};
    Click(button);
    EXPECT_EQ(instance->patchSource.kind, PATCH_SOURCE_FACTORY);
    EXPECT_EQ(instance->patchSource.factoryRow, rows.front());
    EXPECT_EQ(Name(), FactoryFileName(rows.front()));
  }
  // Next runs through the whole order and wraps to the first.
  std::vector<std::string> names = Clicks(next, 65);
  // The walk starts at rows[0], so the first click gives rows[1] and the 64th gives rows[64]; the
  // 65th wraps.
  for (int i = 0; i < 64; i++) EXPECT_EQ(names[i], FactoryFileName(rows[i + 1])) << i;
  EXPECT_EQ(names[64], FactoryFileName(rows[0]));
  // Previous on the first loads the last, then goes on backwards.
  EXPECT_EQ(Clicks(previous, 2), (std::vector<std::string>{FactoryFileName(rows[64]), FactoryFileName(rows[63])}));
  EXPECT_EQ(instance->patchSource.factoryRow, rows[63]);
  // A row outside the order (a corrupt source) starts over at the first.
  instance->patchSource.factoryRow = 9999;
  Click(previous);
  EXPECT_EQ(Name(), FactoryFileName(rows.front()));
}

TEST_F(HeaderTest, FactoryOrderIsNaturalNotByteOrder) {
  int32_t count = 0;
  int32_t *order = PatchFactoryOrder(&count);
  ASSERT_GT(count, 1);
  // The directory is in byte order; "PD Death Valley Reprise" comes before
  // "PD Death Valley" there (' ' < '.'), and after it in natural order.
  int32_t plain = -1, reprise = -1;
  for (int32_t i = 0; i < count; i++) {
    if (FactoryFileName(order[i]) == "PD Death Valley") plain = i;
    if (FactoryFileName(order[i]) == "PD Death Valley Reprise") reprise = i;
  }
  free(order);
  // Both names must have been found. Otherwise a missing plain patch at -1 and a reprise at 0
  // would pass the comparison below.
  ASSERT_GE(plain, 0);
  ASSERT_GE(reprise, 0);
  EXPECT_EQ(reprise, plain + 1);
}

TEST_F(HeaderTest, UserFolderWalkVisitsSubFoldersFirstAndWrapsBothWays) {
  SetUserPatches("Patches");
  SavePatch("Patches/A/A1/x.synthpatch");
  SavePatch("Patches/A/a1.synthpatch");
  SavePatch("Patches/A/a10.synthpatch");
  SavePatch("Patches/A/a2.synthpatch");
  WriteFile("Patches/AA/.keep", "");  // an empty folder is passed over
  WriteFile("Patches/B/notes.txt", "not a patch");
  SavePatch("Patches/B/b1.synthpatch");
  SavePatch("Patches/r1.synthpatch");
  SavePatch("Patches/r2.synthpatch");
  std::vector<std::string> order = {"x", "a1", "a2", "a10", "b1", "r1", "r2"};

  // r2 is the last item of the walk, so the first click on next has to wrap to x. Seven clicks
  // then cover all seven patches and end on r2 again, where the backward run begins.
  ASSERT_TRUE(PatchLoadFromPath(instance, Widen(Path("Patches/r2.synthpatch")).c_str(), false));
  std::vector<std::string> forward = Clicks(next, 7);
  EXPECT_EQ(forward, order);
  EXPECT_EQ(instance->patchSource.kind, PATCH_SOURCE_FILE);
  std::vector<std::string> backward = Clicks(previous, 7);
  std::vector<std::string> expected = {"r1", "b1", "a10", "a2", "a1", "x", "r2"};
  EXPECT_EQ(backward, expected);
  EXPECT_EQ(ToolkitHeadlessDialogCount(), 0u);
}

TEST_F(HeaderTest, UserFolderWalkEdges) {
  SetUserPatches("Patches");
  SavePatch("Patches/A/a1.synthpatch");
  SavePatch("Patches/A/Deep/Deeper/d.synthpatch");
  SavePatch("Patches/B/b1.synthpatch");
  // The whole walk is d, a1, b1, since a folder's sub-folders come before its own files. A case
  // loads its starting file afresh, so the cases don't depend on one another.
  struct Case {
    const char *from;
    bool forward;
    const char *name;
  } cases[] = {
      // From a folder's last file to the parent's next sub-folder, its deepest first.
      {"Patches/A/a1.synthpatch", true, "b1"},
      // Previous from a folder's first file into its last sub-folder's last file.
      {"Patches/A/a1.synthpatch", false, "d"},
      // Previous from the first item below the root wraps to the last.
      {"Patches/A/Deep/Deeper/d.synthpatch", false, "b1"},
      {"Patches/B/b1.synthpatch", true, "d"},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(PatchLoadFromPath(instance, Widen(Path(c.from)).c_str(), false));
    Click(c.forward ? next : previous);
    EXPECT_EQ(Name(), c.name) << c.from << (c.forward ? " next" : " previous");
  }
}

TEST_F(HeaderTest, VanishedUserPatchGoesToTheFirstFactoryPatch) {
  SetUserPatches("Patches");
  SavePatch("Patches/gone.synthpatch");
  SavePatch("Patches/stays.synthpatch");
  ASSERT_TRUE(PatchLoadFromPath(instance, Widen(Path("Patches/gone.synthpatch")).c_str(), false));
  // The file is removed after loading, so the source still names a path that is gone.
  // stays.synthpatch is left in the folder to show that the step goes to the factory list and not
  // to a neighbouring file.
  ASSERT_EQ(unlink(Path("Patches/gone.synthpatch").c_str()), 0);
  Click(next);
  int32_t count = 0;
  int32_t *order = PatchFactoryOrder(&count);
  ASSERT_GT(count, 0);
  EXPECT_EQ(instance->patchSource.kind, PATCH_SOURCE_FACTORY);
  EXPECT_EQ(instance->patchSource.factoryRow, order[0]);
  free(order);
}

TEST_F(HeaderTest, WithoutAUserFolderTheWalkKeepsToTheFilesFolder) {
  SavePatch("Loose/one.synthpatch");
  SavePatch("Loose/two.synthpatch");
  ASSERT_TRUE(PatchLoadFromPath(instance, Widen(Path("Loose/two.synthpatch")).c_str(), false));
  // No user folder is set here, so the walk has Loose as its whole range: from two it wraps to
  // one, then returns to two.
  EXPECT_EQ(Clicks(next, 2), (std::vector<std::string>{"one", "two"}));
}

TEST(PatchDisplayName, CategoryTagNeedsTwoCapitalsAndASpace) {
  struct Case {
    const char *name;
    bool tagged;
    const wchar_t *tag, *rest;
  } cases[] = {
      {"PL Buy1Get1Free", true, L"PL", L"Buy1Get1Free"},
      {"Pl Buy1Get1Free", false, L"", L"Pl Buy1Get1Free"},
      {"PLX Buy", false, L"", L"PLX Buy"},
      {"PL", false, L"", L"PL"},
      {"random", false, L"", L"random"},
      {"\xC9X a", false, L"", L"\xFFFFFFC9X a"},  // bytes widen signed
  };
  // The last case depends on a signed char and a 32-bit wchar_t: the byte 0xC9 is -55 and widens
  // to 0xFFFFFFC9. It isn't a capital letter, so the name has no tag.
  for (const Case &c : cases) {
    char name[PATCH_NAME_SIZE] = {};
    strcpy(name, c.name);
    wchar_t tag[3], rest[PATCH_NAME_SIZE];
    EXPECT_EQ(PatchDisplayName(name, tag, rest), c.tagged) << c.name;
    // The tag is compared just for tagged names; what the buffer holds otherwise is left open.
    if (c.tagged) {
      EXPECT_STREQ(tag, c.tag) << c.name;
    }
    EXPECT_STREQ(rest, c.rest) << c.name;
  }
}

TEST_F(HeaderTest, PatchMenuButtonSavesAndInitialisesThroughThePatchCommands) {
  SetUserPatches("Patches");
  WriteFile("Patches/.keep", "");
  UIElement *display = Add(PatchMenuButtonHandler, 100, 10, 200, 30);
  // "Save patch..." opens the save panel for patch files in the user folder.
  ToolkitHeadlessExpectMenu({0});
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_SAVE_PANEL, TOOLKIT_HEADLESS_PANEL_CHOOSE,
                             Path("Patches/Saved.synthpatch").c_str());
  Click(display);
  ASSERT_EQ(ToolkitHeadlessDialogCount(), 1u);
  EXPECT_EQ(ToolkitHeadlessDialogAt(0)->kind, TOOLKIT_DIALOG_SAVE_PANEL);
  // The file and the name are checked after the pump, once the panel's answer has been handled.
  ToolkitMainThreadPump();
  EXPECT_TRUE(Exists("Patches/Saved.synthpatch"));
  EXPECT_EQ(Name(), "Saved");
  // "Initialise patch" pushes the history and applies the init patch.
  instance->parameters[1] = 0.123f;
  ToolkitHeadlessExpectMenu({1});
  Click(display);
  EXPECT_EQ(Name(), "init");
  // The entry's data starts with the patch name, so this shows that the state before initialising
  // was stored, not the init patch itself.
  EXPECT_STREQ(reinterpret_cast<const char *>(instance->history.entries[0].data), "Saved");
  EXPECT_NE(instance->parameters[1], 0.123f);
}

TEST_F(HeaderTest, PatchCommandsOutsideTheTableAreNotRun) {
  // These numbers must return false without opening a dialog, the negative one included.
  for (int32_t command : {0, 2, 3, 4, 6, 8, 9, 13, -1}) EXPECT_FALSE(PatchCommandRun(instance, command)) << command;
  EXPECT_EQ(ToolkitHeadlessDialogCount(), 0u);
  // Mix opens an open panel, not starting in the user folder.
  ToolkitHeadlessExpectPanel(TOOLKIT_DIALOG_OPEN_PANEL, TOOLKIT_HEADLESS_PANEL_CANCEL, nullptr);
  // The command counts as run once the panel is open, even though its queued answer is a cancel.
  EXPECT_TRUE(PatchCommandRun(instance, PATCH_COMMAND_MIX));
  ASSERT_EQ(ToolkitHeadlessDialogCount(), 1u);
  EXPECT_EQ(ToolkitHeadlessDialogAt(0)->kind, TOOLKIT_DIALOG_OPEN_PANEL);
  // Lets the cancelled panel finish before the fixture takes the instance down.
  ToolkitMainThreadPump();
}

TEST_F(HeaderTest, RandomiseLeavesReadOnlyKindsAndCurveXAndNamesThePatchRandom) {
  float before[PARAMETER_COUNT];
  // Randomising changes the instance's values, so the test needs its own copies of the parameters
  // and of two curves.
  memcpy(before, instance->parameters, sizeof(before));
  std::vector<CurvePoint> generator(instance->extras->curves[0].points,
                                    instance->extras->curves[0].points + instance->extras->curves[0].count);
  std::vector<CurvePoint> untouched(instance->extras->curves[6].points,
                                    instance->extras->curves[6].points + instance->extras->curves[6].count);
  // A fixed seed makes the C library's random numbers repeatable from run to run.
  srand(7);
  EXPECT_TRUE(PatchCommandRun(instance, PATCH_COMMAND_RANDOMISE));
  EXPECT_EQ(Name(), "random");
  int changed = 0;
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) {
    // Kinds that the host can't write must keep their exact value. The others are merely counted,
    // since a random draw may land on the old value.
    if (!ParameterIsHostWritableKind(ParameterTable[i].kind))
      EXPECT_EQ(instance->parameters[i], before[i]) << ParameterTable[i].name;
    else
      changed += instance->parameters[i] != before[i];
  }
  EXPECT_GT(changed, 100);
  const Curve &curve = instance->extras->curves[0];
  // Fatal, because the loop below indexes the saved points by the new count.
  ASSERT_EQ(curve.count, generator.size());
  bool yChanged = false;
  for (uint16_t i = 0; i < curve.count; i++) {
    EXPECT_EQ(curve.points[i].x, generator[i].x) << i;
    yChanged |= curve.points[i].y != generator[i].y;
    EXPECT_GE(curve.points[i].curvature, -20.0f);
    EXPECT_LE(curve.points[i].curvature, 20.0f);
  }
  EXPECT_TRUE(yChanged);
  const Curve &other = instance->extras->curves[6];
  // Curve 6 stands for the curves that randomising leaves alone, so its heights must match the
  // saved ones exactly.
  for (uint16_t i = 0; i < other.count; i++) EXPECT_EQ(other.points[i].y, untouched[i].y) << i;
}

TEST_F(HeaderTest, BypassSwitchesToggleAndTheFxImageSwitchesAboveHalf) {
  UIElement *fx = Add(BypassFxButtonHandler, 400, 10, 78, 30, PARAM_BYPASS_FX);
  // Both switches are given the same parameter, so the click on the second must undo the click on
  // the first.
  UIElement *seq = Add(BypassSequencerButtonHandler, 500, 10, 78, 30, PARAM_BYPASS_FX);
  EXPECT_EQ(instance->parameters[PARAM_BYPASS_FX], 0.0f);
  Click(fx);
  EXPECT_EQ(instance->parameters[PARAM_BYPASS_FX], 1.0f);
  Click(seq);
  EXPECT_EQ(instance->parameters[PARAM_BYPASS_FX], 0.0f);
  // Tells a threshold from an inversion: 0.4 counts as off and goes to 1.0, where 1 - 0.4 would
  // give 0.6.
  EditorSetParameter(nullptr, instance, PARAM_BYPASS_FX, 0.4f);
  Click(fx);
  EXPECT_EQ(instance->parameters[PARAM_BYPASS_FX], 1.0f);

  // The painted switch at exactly 0.5 shows the off image, just above it the on image.
  auto Paint = [&](float value) {
    instance->parameters[PARAM_BYPASS_FX] = value;
    // Clears to opaque black so that pixels of the previous paint can't make two images look alike
    // or different.
    DrawFillRect(&editor->surface, 0, 0, editor->surface.width, editor->surface.height, 0xff000000);
    uint8_t flag = 0;
    fx->handler(instance, editor, instance, fx, MSG_PAINT, &flag);
    std::vector<uint32_t> region;
    // The area takes in the switch, which covers x 400 to 477 and y 10 to 39, with a margin on its
    // left and right.
    for (int y = 0; y < 40; y++)
      for (int x = 390; x < 490; x++) region.push_back(editor->surface.pixels[x + y * editor->surface.width]);
    return region;
  };
  // Cleared first, so the flag found after the paint must have been set by the paint itself.
  fx->flags = 0;
  std::vector<uint32_t> off = Paint(0.0f);
  EXPECT_TRUE(fx->flags & ELEMENT_NO_PARAMETER_MENU);
  EXPECT_EQ(Paint(0.5f), off);
  EXPECT_NE(Paint(0.5001f), off);
}

namespace {

// Whether a click on the bypass switch of a live editor turns the effects off:
// the value the click leaves.
float BypassValueAfterClick() {
  MyPlugin *instance = TestInstanceNew();
  // -1 is neither switch position, so a failed set-up shows up in the caller's comparison with 1.
  if (!instance) return -1;
  // The editor draws into this buffer, so it has to outlive the instance; it is released when the
  // function returns, after TestInstanceDelete.
  std::vector<uint32_t> pixels(1381 * 702);
  EditorSetFramebuffer(instance, pixels.data(), 1381, 702);
  UIElement e = {};
  e.x = 400;
  e.y = 10;
  e.w = 78;
  e.h = 30;
  e.param = PARAM_BYPASS_FX;
  e.page = -1;
  e.handler = BypassFxButtonHandler;
  UIElementArrayAppend(&instance->editor->main, &e);
  // These mouse calls count y from the bottom. The switch's centre is 10 + 15 = 25 from the top,
  // which is 702 - 1 - 25 = 676 here; the x of 439 is 400 + 39.
  int32_t y = 702 - 1 - 25;
  EditorMouseButton(instance, 439, y, MOUSE_BUTTON_LEFT, true, false, false);
  EditorMouseButton(instance, 439, y, MOUSE_BUTTON_LEFT, false, false, false);
  float value = instance->parameters[PARAM_BYPASS_FX];
  TestInstanceDelete(instance);
  return value;
}

// Half a second of middle C with factory patch row, the bypass value given
// or the effect slots emptied.
std::vector<float> RenderFactoryNote(int32_t row, float bypass, bool emptySlots) {
  OfflineHost host = {};
  std::string error;
  // An empty result stands for a failure, here and when the render below fails.
  if (!OfflineHostCreate(&host, 48000, 256, 120, &error)) return {};
  PatchLoadFactory(host.instance, row);
  // Set after the patch is loaded, so that the patch's own values can't replace the bypass value
  // or the emptied slots.
  OfflineHostSetParameter(&host, PARAM_BYPASS_FX, bypass);
  if (emptySlots)
    for (int32_t s = 0; s < 3; s++) OfflineHostSetParameter(&host, PARAM_EFFECT_SLOT_1 + s, 0.0f);
  // 24000 frames at 48000 per second are half a second, with two samples per frame.
  std::vector<float> out(24000 * 2);
  // A MIDI note-on on the first channel at the start of the render: key 60, velocity 100.
  OfflineEvent on = {0, 0x90, 60, 100};
  if (!OfflineHostRender(&host, &on, 1, 24000, out.data(), nullptr, &error)) out.clear();
  OfflineHostDestroy(&host);
  return out;
}

double DifferenceRms(const std::vector<float> &a, const std::vector<float> &b) {
  std::vector<float> d(a.size());
  // The loop runs over the length of a, so b must be at least as long.
  for (size_t i = 0; i < a.size(); i++) d[i] = a[i] - b[i];
  return AudioRms(d.data(), d.size(), 0, d.size());
}

}  // namespace

TEST_F(HeaderTest, BypassFxPassesTheDrySignalPastTheEffects) {
  // A factory patch whose effects change its sound audibly.
  int32_t chosen = -1;
  std::vector<float> effected, dry;
  // The loop ends as soon as a patch is chosen, so effected and dry still hold that patch's two
  // renders afterwards.
  for (int32_t row = 0; row < FactoryDirectoryCount && chosen < 0; row++) {
    PatchLoadFactory(instance, row);
    bool hasEffect = false;
    for (int32_t s = 0; s < 3; s++) hasEffect |= instance->parameters[PARAM_EFFECT_SLOT_1 + s] != 0.0f;
    if (!hasEffect) continue;
    effected = RenderFactoryNote(row, 0.0f, false);
    dry = RenderFactoryNote(row, 0.0f, true);
    double level = AudioRms(dry.data(), dry.size(), 0, dry.size());
    // The level has to exceed 0.001, which rules out near silence, and the effects must change the
    // sound by more than a tenth of it. At a dry level of 0.05 the difference must be above 0.005.
    if (level > 1e-3 && DifferenceRms(effected, dry) > 0.1 * level) chosen = row;
  }
  ASSERT_GE(chosen, 0) << "no factory patch with audible effects";
  // The renders use the value that a real click leaves, which ties the switch to the audio.
  float bypass = BypassValueAfterClick();
  EXPECT_EQ(bypass, 1.0f);
  std::vector<float> bypassed = RenderFactoryNote(chosen, bypass, false);
  ASSERT_EQ(bypassed.size(), dry.size());
  EXPECT_EQ(AudioNonFiniteCount(bypassed.data(), bypassed.size()), 0u);
  // Bypassing must equal emptying the three slots to within rounding. The next check makes sure
  // that the effects weren't simply inaudible in both renders.
  EXPECT_LT(DifferenceRms(bypassed, dry), 1e-6) << FactoryDirectory[chosen].path;
  EXPECT_GT(DifferenceRms(bypassed, effected), 1e-3) << FactoryDirectory[chosen].path;
}

TEST_F(HeaderTest, TuningBadgeShowsWhileAMasterIsConnected) {
  UIElement *info = Add(InfoTextHandler, 1000, 650, 300, 40);
  auto Badge = [&](bool connected) {
    instance->feedback.mtsMaster.store(connected ? 1 : 0);
    DrawFillRect(&editor->surface, 0, 0, editor->surface.width, editor->surface.height, 0xff000000);
    uint8_t flag = 0;
    info->handler(instance, editor, instance, info, MSG_PAINT, &flag);
    int changed = 0;
    const SkinImage &page = SkinImages[SKIN_PAGE_MAIN];
    // Looks at the 30 by 26 pixels in the bottom right corner of the main page, not at the info
    // element's own rectangle.
    for (int y = page.designHeight - 26; y < page.designHeight; y++)
      for (int x = page.designWidth - 30; x < page.designWidth; x++)
        changed += editor->surface.pixels[x + y * editor->surface.width] != 0xff000000;
    return changed;
  };
  EXPECT_EQ(Badge(false), 0);
  EXPECT_GT(Badge(true), 0);
}

TEST_F(HeaderTest, PagesOpenKeepAndCloseThePanel) {
  struct Case {
    int32_t page;
    const PanelTemplate *before;
    bool keeps;
  } cases[] = {{-4, nullptr, false}, {-1, nullptr, true}, {7, nullptr, true}, {-99, nullptr, true},
               {0, nullptr, false}, {-6, nullptr, false}};
  for (const Case &c : cases) {
    // Page -3 opens a panel before each case, so that keeping and closing can be told apart.
    EditorSetPage(editor, -3);
    const PanelTemplate *open = editor->openPanel;
    ASSERT_NE(open, nullptr);
    EditorSetPage(editor, c.page);
    EXPECT_EQ(editor->page, c.page);
    // Pages that keep the panel and page -4 both expect the one that -3 opened. For -4 the chain
    // falls through to its last branch, so -3 and -4 share a panel. Page 0 expects none and -6 the
    // wait panel.
    const PanelTemplate *expected = c.keeps ? open : c.page == 0 ? nullptr : c.page == -6 ? &BankJobWaitPanel : open;
    EXPECT_EQ(editor->openPanel, expected) << c.page;
  }
  EditorSetPage(editor, 0);
}

TEST_F(HeaderTest, APressOnThePopupBackgroundClosesThePanel) {
  EditorSetPage(editor, -4);
  UIElement background = {};
  background.w = 1381;
  background.h = 702;
  background.param = -1;
  background.page = -1;
  background.handler = PopupBackgroundHandler;
  UIElementArrayAppend(&editor->panel, &background);
  // Set to an element of the panel, so that the -1 at the end proves the index was reset together
  // with the emptied element list.
  editor->hoveredIndex = 0;
  Button(700, 300, MOUSE_BUTTON_LEFT, true);
  // The release arrives after the press has closed the panel and must not bring it back.
  Button(700, 300, MOUSE_BUTTON_LEFT, false);
  EXPECT_EQ(editor->openPanel, nullptr);
  EXPECT_EQ(editor->page, 0);
  EXPECT_EQ(editor->panel.count, 0u);
  EXPECT_EQ(editor->hoveredIndex, -1);
}

TEST_F(HeaderTest, AuthorButtonPromptsWithTheCurrentAuthor) {
  UIElement *author = Add(PatchAuthorButtonHandler, 700, 10, 120, 30);
  strcpy(instance->extras->author, "Old Hand");
  // Queued before the click, so that the prompt finds its answer waiting.
  ToolkitHeadlessExpectPrompt(true, "New Hand");
  Click(author);
  ToolkitMainThreadPump();
  ASSERT_EQ(ToolkitHeadlessDialogCount(), 1u);
  EXPECT_EQ(ToolkitHeadlessDialogAt(0)->message, "Enter the author of the patch:");
  // The prompt must start from the stored author, and the accepted text must then replace it.
  EXPECT_EQ(ToolkitHeadlessDialogAt(0)->initialText, "Old Hand");
  EXPECT_STREQ(instance->extras->author, "New Hand");
}

TEST_F(HeaderTest, GridAndPitchBendButtonsOpenTheirMenus) {
  UIElement *grid = Add(GridSettingsButtonHandler, 800, 200, 20, 20);
  // Picks the entry of curveGrids that the button edits, here index 3.
  grid->which = 3.0f;
  UIElement *bend = Add(PitchBendButtonHandler, 850, 200, 20, 20);
  editor->curveGrids[3] = {0, 0};
  ToolkitHeadlessExpectMenu({2});  // "1/2s" of the horizontal grid
  Click(grid);
  // Item 2 sets the horizontal grid to 2; the vertical one must keep its 0.
  EXPECT_EQ(editor->curveGrids[3].horizontal, 2);
  EXPECT_EQ(editor->curveGrids[3].vertical, 0);
  ToolkitHeadlessExpectMenu({});
  Click(bend);
  // The grid menu was the first, so the pitch bend menu is the second, at index 1.
  ASSERT_EQ(ToolkitHeadlessMenuCount(), 2u);
  EXPECT_FALSE(ToolkitHeadlessMenuAt(1)->items.empty());
}

TEST_F(HeaderTest, PatchDisplayDrawsTheCategoryBoxOnlyForTaggedNames) {
  UIElement *display = Add(PatchMenuButtonHandler, 100, 100, 300, 40);
  struct Case {
    const char *name;
    bool box;
  } cases[] = {{"PL Buy1Get1Free", true}, {"Pl Buy1Get1Free", false}, {"PLX Buy", false}};
  for (const Case &c : cases) {
    // The whole field is cleared first, so that a shorter name leaves no tail of the longer one
    // before it.
    memset(instance->currentPatch.program.name, 0, PATCH_NAME_SIZE);
    strcpy(instance->currentPatch.program.name, c.name);
    DrawFillRect(&editor->surface, 0, 0, editor->surface.width, editor->surface.height, 0xff000000);
    uint8_t flag = 0;
    display->handler(instance, editor, instance, display, MSG_PAINT, &flag);
    // Inside the box, above the text; and the text itself is drawn either way.
    uint32_t inBox = editor->surface.pixels[(display->x + 8) + (display->y + 7) * editor->surface.width];
    EXPECT_EQ(inBox != 0xff000000, c.box) << c.name;
    int lit = 0;
    // Counting starts 36 pixels in, to the right of the category box, so the box can't pass for
    // text.
    for (int y = display->y; y < display->y + display->h; y++)
      for (int x = display->x + 36; x < display->x + display->w; x++)
        lit += editor->surface.pixels[x + y * editor->surface.width] != 0xff000000;
    EXPECT_GT(lit, 0) << c.name;
    // Painting must leave no clip behind, since it would also cut off text drawn later.
    EXPECT_EQ(editor->textClip, nullptr);
  }
}

TEST_F(HeaderTest, UserFolderWalkGivesUpAfterFourteenListings) {
  // From the root's only file, next lists the root twice and then one folder
  // per level: twelve levels take fourteen listings, thirteen take one more.
  struct Case {
    int depth;
    bool loads;
  } cases[] = {{12, true}, {13, false}};
  for (const Case &c : cases) {
    // Each depth gets a root of its own; with a shared one the first tree would change the second
    // walk.
    std::string root = "Patches" + std::to_string(c.depth);
    SetUserPatches(root);
    std::string folder = root;
    // For depth 2 this would give root/L1/L2, so the sole patch below the root's own file lies in
    // the deepest folder.
    for (int level = 1; level <= c.depth; level++) folder += "/L" + std::to_string(level);
    SavePatch(folder + "/deep.synthpatch");
    SavePatch(root + "/r.synthpatch");
    ASSERT_TRUE(PatchLoadFromPath(instance, Widen(Path(root + "/r.synthpatch")).c_str(), false));
    Click(next);
    const wchar_t *path = instance->patchSource.path ? instance->patchSource.path : L"";
    // Narrows the path character by character, which works for plain ASCII paths.
    std::string source(path, path + wcslen(path));
    // When the walk gives up, the source must still name the file it started from.
    EXPECT_EQ(source, Path(c.loads ? folder + "/deep.synthpatch" : root + "/r.synthpatch")) << c.depth;
  }
}

TEST_F(HeaderTest, CopyButtonOpensTheMenuOfItsUnitOnly) {
  UIElement *copy = Add(CopyButtonHandler, 900, 200, 20, 20);
  struct Case {
    float which;
    bool menu;
  } cases[] = {{0, true}, {10, true}, {13, true}, {20, true}, {55, true}, {5, false}, {56, false}, {-1, false}};
  uint64_t shown = ToolkitHeadlessMenuCount();
  for (const Case &c : cases) {
    copy->which = c.which;
    // Queued just where a menu is due, so that no unused answer is left over for a later case.
    if (c.menu) ToolkitHeadlessExpectMenu({});
    Click(copy);
    EXPECT_EQ(ToolkitHeadlessMenuCount(), shown + (c.menu ? 1 : 0)) << c.which;
    // shown still holds the count from before the click, which is the index of the new menu.
    if (c.menu) { EXPECT_FALSE(ToolkitHeadlessMenuAt(shown)->items.empty()) << c.which; }
    shown = ToolkitHeadlessMenuCount();
  }
}
