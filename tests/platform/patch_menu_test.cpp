// The patch menu over real folders in a temporary HOME and the real pack:
// item order, empty and filled sub-menus, recent patches, factory choices,
// a deleted file, and the pop-up filling sub-menus as they open.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/respack.h"
#include "base/string_pool.h"
#include "content/factory_directory.h"
#include "content/patch.h"
#include "editor/patch_menu.h"
#include "tests/platform/dialog_fixture.h"
#include "ui/platform_services.h"

namespace {

// Copies of the fields the tests compare, so the records can be freed before the checks.
struct Item {
  std::wstring label;
  bool separator, disabled, submenu;
  uint64_t tag;
};

// What data means depends on the menu: a folder pattern from the string pool, or a small number
// cast to a pointer for a factory category or the recent patches.
std::vector<Item> Items(MyPlugin *instance, bool top, const void *data) {
  uint64_t count = 0;
  MenuItemRecord *records = PatchMenuBuild(instance, top, data, 0, &count);
  std::vector<Item> items;
  for (uint64_t i = 0; i < count; i++)
    items.push_back({records[i].label ? records[i].label : L"", records[i].separator != 0, records[i].disabled != 0,
                     records[i].hasSubmenu != 0, records[i].tag});
  // Only the array is released here; the labels were copied and are not freed through the records.
  free(records);
  return items;
}

std::vector<std::wstring> Labels(const std::vector<Item> &items) {
  std::vector<std::wstring> labels;
  for (const Item &item : items) labels.push_back(item.separator ? L"-" : item.label);
  return labels;
}

// Compares whole paths, so a name that merely begins alike does not match. Returns -1 when there
// is no such row.
int32_t RowOf(const char *path) {
  for (int32_t row = 0; row < FactoryDirectoryCount; row++)
    if (strcmp(FactoryDirectory[row].path, path) == 0) return row;
  return -1;
}

class PatchMenuTest : public DialogTest {
 protected:
  void SetUp() override {
    // The base comes first because Path and the instance are needed below.
    DialogTest::SetUp();
    MenuStringPoolClear();
    // The pattern points into the string pool, so it lasts only until the pool is cleared; hence
    // the clear above comes before it.
    pattern = MenuStringPoolAddSubfolder(L"*", Widen(Path("Patches")).c_str());
    ASSERT_NE(pattern, nullptr);
  }
  void TearDown() override {
    MenuStringPoolClear();
    DialogTest::TearDown();
  }
  // A real patch file: the current patch saved under the name.
  void SavePatch(const std::string &relative) {
    // Writing an empty file first makes sure the folder exists; PatchSave then replaces the
    // content.
    WriteFile(relative, "");
    ASSERT_TRUE(PatchSave(instance, Widen(Path(relative)).c_str(), false));
  }
  const wchar_t *pattern = nullptr;
};

TEST_F(PatchMenuTest, TopLevelListsCommandsCategoriesInTableOrderThenTheFolder) {
  // Saved with 10 before 2, and "Pad 10" also sorts first byte by byte, so the expected order
  // shows that numbers are compared as numbers.
  SavePatch("Patches/Pad 10.synthpatch");
  SavePatch("Patches/Pad 2.synthpatch");
  // The file is there only to make the folder exist. The folder is listed, while notes.txt is left
  // out because it is not a patch.
  WriteFile("Patches/Old/.keep", "");
  WriteFile("Patches/notes.txt", "not a patch");
  std::vector<Item> items = Items(instance, true, pattern);
  std::vector<std::wstring> expected = {L"Save patch...",     L"Initialise patch", L"Recent patches",
                                        L"Show patches folder", L"Import bank...",   L"-",
                                        L"Factory Basses",    L"Factory Effects",  L"Factory Leads",
                                        L"Factory Pads",      L"Factory Plucks",   L"Factory Sequences",
                                        L"-",                 L"Old",              L"Pad 2",
                                        L"Pad 10"};
  EXPECT_EQ(Labels(items), expected);
  // The tags of the first five items. The 0 belongs to "Recent patches", which opens a sub-menu
  // and is no command itself.
  std::vector<uint64_t> tags = {1, 5, 0, 3, 4};
  for (size_t i = 0; i < tags.size(); i++) EXPECT_EQ(items[i].tag, tags[i]) << i;
  EXPECT_TRUE(items[2].submenu);
  // The fixed part is 5 commands, a separator, 6 categories and a separator, so the folder's own
  // entries begin at 13.
  EXPECT_TRUE(items[13].submenu);
  EXPECT_FALSE(items[14].submenu);
}

TEST_F(PatchMenuTest, FolderSubMenusEmptyFilledAndUnreadable) {
  WriteFile("Patches/Old/.keep", "");
  SavePatch("Patches/Leads/Lead 1.synthpatch");
  const wchar_t *old = MenuStringPoolAddSubfolder(pattern, L"Old");
  std::vector<Item> empty = Items(instance, false, old);
  // The .keep file is not a patch, so the folder counts as empty and shows a single disabled line,
  // without the export command.
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].label, L"(no patches in folder)");
  EXPECT_TRUE(empty[0].disabled);
  std::vector<Item> leads = Items(instance, false, MenuStringPoolAddSubfolder(pattern, L"Leads"));
  // The separator and the export command follow only when the folder holds patches.
  EXPECT_EQ(Labels(leads), (std::vector<std::wstring>{L"Lead 1", L"-", L"Export as bank..."}));
  EXPECT_EQ(leads[2].tag, PATCH_MENU_EXPORT_BANK);
  // A missing folder lists as empty, at the top level with its own text.
  const wchar_t *missing = MenuStringPoolAddSubfolder(L"*", Widen(Path("Nowhere")).c_str());
  std::vector<Item> top = Items(instance, true, missing);
  EXPECT_EQ(top.back().label, L"(no user patches)");
  EXPECT_TRUE(top.back().disabled);
}

TEST_F(PatchMenuTest, CategoryItemsAreTheDirectoryRowsInNaturalOrder) {
  // The 9 is the category number of Factory Pads, cast to a pointer; it is not an address and must
  // not be read through.
  std::vector<Item> pads = Items(instance, false, reinterpret_cast<const void *>(uintptr_t(9)));
  EXPECT_EQ(Labels(pads), (std::vector<std::wstring>{L"PD Between Here", L"PD Death Valley",
                                                      L"PD Death Valley Reprise", L"PD Driving Away", L"PD Parallax",
                                                      L"PD Past Lover", L"PD Sad Frog", L"PD Take It Out"}));
  // Categories without patches list nothing; each listed category's rows total 65.
  size_t total = 0;
  // Goes over the numbers 1 to 13. Only six of them have a category in the top-level menu; the
  // others add nothing to the total.
  for (uintptr_t category = 1; category <= 13; category++)
    total += Items(instance, false, reinterpret_cast<const void *>(category)).size();
  EXPECT_EQ(total, 65u);
  EXPECT_TRUE(Items(instance, false, reinterpret_cast<const void *>(uintptr_t(1))).empty());
}

TEST_F(PatchMenuTest, RecentPatchesListTheHistoryByNumber) {
  // Empties the history first, so the menu has nothing to list and the three pushes below are its
  // only entries.
  for (MemoryStream &entry : instance->history.entries) MemoryStreamFree(&entry);
  EXPECT_TRUE(Items(instance, false, reinterpret_cast<const void *>(PATCH_MENU_RECENT)).empty());
  for (const char *name : {"first", "second", "third"}) {
    // Only the name changes between pushes, which is enough to tell the entries apart.
    strcpy(instance->currentPatch.program.name, name);
    PatchHistoryPush(instance);
  }
  // The newest comes first: "third" was pushed last and gets number 1.
  EXPECT_EQ(Labels(Items(instance, false, reinterpret_cast<const void *>(PATCH_MENU_RECENT))),
            (std::vector<std::wstring>{L"1 third", L"2 second", L"3 first"}));
  // The choice is made by label, and its number 2 is the second newest entry.
  PatchMenuSelect(instance, reinterpret_cast<const void *>(PATCH_MENU_RECENT), L"2 second");
  EXPECT_STREQ(instance->currentPatch.program.name, "second");
}

TEST_F(PatchMenuTest, ChoosingDeathValleyLoadsThatRowNotItsReprise) {
  int32_t row = RowOf("patches/Factory Pads/PD Death Valley.synthpatch");
  ASSERT_GE(row, 0);
  // A space sorts before the dot of the extension, so "Valley Reprise" stands one row above
  // "Valley.synthpatch". A search by the beginning of the name would stop at the Reprise.
  ASSERT_EQ(RowOf("patches/Factory Pads/PD Death Valley Reprise.synthpatch"), row - 1);  // byte order
  PatchMenuSelect(instance, reinterpret_cast<const void *>(uintptr_t(9)), L"PD Death Valley");
  EXPECT_STREQ(instance->currentPatch.program.name, "PD Death Valley");
  EXPECT_EQ(instance->patchSource.kind, PATCH_SOURCE_FACTORY);
  EXPECT_EQ(instance->patchSource.factoryRow, row);
  // The patch's values are the row's: the file's bytes after its magic and version.
  static PatchFileHeader header;  // the pack's items are not aligned
  // Copied into a static header because the bytes in the pack cannot be read in place as floats.
  memcpy(&header, ResPack(FactoryDirectoryOffsets[row]), sizeof(header));
  EXPECT_EQ(memcmp(header.program.data, instance->parameters, sizeof(float) * PARAMETER_COUNT), 0);
  // A label of another category, or one of 64 characters, matches nothing.
  PatchMenuSelect(instance, reinterpret_cast<const void *>(uintptr_t(8)), L"PD Parallax");
  PatchMenuSelect(instance, reinterpret_cast<const void *>(uintptr_t(9)), std::wstring(64, L'P').c_str());
  // Rows outside the directory load nothing.
  PatchLoadFactory(instance, -1);
  // The rows run from 0 to the count less one, so the count itself is the first row past the end.
  PatchLoadFactory(instance, FactoryDirectoryCount);
  EXPECT_EQ(instance->patchSource.factoryRow, row);
  EXPECT_STREQ(instance->currentPatch.program.name, "PD Death Valley");
}

TEST_F(PatchMenuTest, ADeletedFileReportsAndStillNamesThePatch) {
  SavePatch("Patches/Gone.synthpatch");
  // Listed while the file still exists and removed afterwards, as when a file disappears while the
  // menu is open.
  std::vector<Item> items = Items(instance, true, pattern);
  ASSERT_EQ(items.back().label, L"Gone");
  ASSERT_EQ(remove(Path("Patches/Gone.synthpatch").c_str()), 0);
  ToolkitHeadlessExpectAlert(0);
  // Stands in for the context of a chosen patch: the select command as the choice and the folder's
  // pattern as the user data.
  MenuContext context = {instance, nullptr, static_cast<int32_t>(PATCH_MENU_SELECT), nullptr, nullptr,
                         const_cast<wchar_t *>(pattern)};
  PatchMenuCommand(&context, L"Gone");
  // The sheet is recorded when it begins, so its message can be read before the pump delivers the
  // answer.
  EXPECT_EQ(Dialog(0).message, "The selected file could not be accessed. The patch was not loaded.");
  // The name changes to the chosen label even though the patch was not loaded.
  EXPECT_STREQ(instance->currentPatch.program.name, "Gone");
  EXPECT_EQ(ToolkitMainThreadPump(), 1u);  // the error sheet is answered
}

TEST_F(PatchMenuTest, ThePopUpFillsSubMenusAsTheyOpenAndPassesTheirData) {
  SavePatch("Patches/Keys/Piano.synthpatch");
  // Open "Keys" (index 13), back out, open it again, choose its first item.
  ToolkitHeadlessExpectMenu({13, TOOLKIT_HEADLESS_MENU_BACK, 13, 0});
  uint64_t count = 0;
  MenuItemRecord *records = PatchMenuBuild(instance, true, pattern, 0, &count);
  // The top folder's pattern is passed here, but a choice inside Keys must use that sub-menu's own
  // data; the path checked below includes "Keys".
  ShowPatchMenuWithData(instance, nullptr, records, count, PatchMenuCommand, const_cast<wchar_t *>(pattern));
  // Showing the menu does not take over the records, so each build is paired with a free.
  free(records);
  EXPECT_STREQ(instance->currentPatch.program.name, "Piano");
  EXPECT_EQ(instance->patchSource.kind, PATCH_SOURCE_FILE);
  EXPECT_EQ(std::wstring(instance->patchSource.path), Widen(Path("Patches/Keys/Piano.synthpatch")));
  // A factory patch through the category sub-menu: "Factory Pads" is item 9.
  ToolkitHeadlessExpectMenu({9, 1});
  records = PatchMenuBuild(instance, true, pattern, 0, &count);
  ShowPatchMenuWithData(instance, nullptr, records, count, PatchMenuCommand, const_cast<wchar_t *>(pattern));
  free(records);
  EXPECT_STREQ(instance->currentPatch.program.name, "PD Death Valley");
  // "Show patches folder" at the top level opens the folder with a trailing '/'.
  ToolkitHeadlessExpectMenu({3});
  records = PatchMenuBuild(instance, true, pattern, 0, &count);
  ShowPatchMenuWithData(instance, nullptr, records, count, PatchMenuCommand, const_cast<wchar_t *>(pattern));
  free(records);
  ASSERT_EQ(ToolkitHeadlessOpenedAddressCount(), 1u);
  EXPECT_EQ(ToolkitHeadlessOpenedAddressAt(0)->address, Path("Patches") + "/");
  EXPECT_TRUE(ToolkitHeadlessOpenedAddressAt(0)->isFolder);
}

}  // namespace

namespace {

// Titles as the headless toolkit recorded them for one shown menu, with "-" for a separator.
std::vector<std::string> TopTitles(uint64_t menu) {
  std::vector<std::string> titles;
  for (const ToolkitHeadlessMenuItem &item : ToolkitHeadlessMenuAt(menu)->items)
    titles.push_back(item.separator ? "-" : item.title);
  return titles;
}

}  // namespace

TEST_F(PatchMenuTest, ShowingNeedsTheUserPatchFolderSetting) {
  // The settings name no patch folder yet, so no menu is shown at all.
  PatchMenuShow(instance, nullptr);
  EXPECT_EQ(ToolkitHeadlessMenuCount(), 0u);
  SavePatch("Mine/Bright.synthpatch");
  // Written after the instance was made, so the setting has to be read when the menu is shown.
  WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\nUserPatches=" + Path("Mine") + "\n");
  ToolkitHeadlessExpectMenu({});  // dismissed: nothing runs
  PatchMenuShow(instance, nullptr);
  ASSERT_EQ(ToolkitHeadlessMenuCount(), 1u);
  std::vector<std::string> titles = TopTitles(0);
  // The 13 fixed entries and the one patch in the folder.
  ASSERT_EQ(titles.size(), 14u);
  EXPECT_EQ(titles.back(), "Bright");
  EXPECT_TRUE(ToolkitHeadlessMenuAt(0)->items[2].hasSubmenu);
  EXPECT_STREQ(instance->currentPatch.program.name, "init");
}

TEST_F(PatchMenuTest, BankItemsOpenTheirPanelsForBankFiles) {
  SavePatch("Patches/Keys/Piano.synthpatch");
  struct Case {
    // Indexes from the top menu downwards. Keys is 13, and in it Piano is 0, the separator 1 and
    // the export command 2.
    std::vector<int> path;
    ToolkitDialogKind kind;
  } cases[] = {
      {{4}, TOOLKIT_DIALOG_OPEN_PANEL},       // "Import bank..." at the top level
      {{13, 2}, TOOLKIT_DIALOG_SAVE_PANEL},  // "Export as bank..." in the folder Keys
  };
  // The dialogs add up over the rows because nothing is reset between them, so each row looks at
  // the next index.
  uint64_t shown = 0;
  for (const Case &c : cases) {
    ToolkitHeadlessExpectMenu(c.path);
    ToolkitHeadlessExpectPanel(c.kind, TOOLKIT_HEADLESS_PANEL_CANCEL, nullptr);
    uint64_t count = 0;
    MenuItemRecord *records = PatchMenuBuild(instance, true, pattern, 0, &count);
    ShowPatchMenuWithData(instance, nullptr, records, count, PatchMenuCommand, const_cast<wchar_t *>(pattern));
    free(records);
    // The panel is a sheet, so its scripted cancel is delivered only here.
    ToolkitMainThreadPump();
    ASSERT_EQ(ToolkitHeadlessDialogCount(), shown + 1);
    ToolkitHeadlessDialog panel = Dialog(shown++);
    EXPECT_EQ(panel.kind, c.kind);
    EXPECT_EQ(panel.extensions, std::vector<std::string>{".synthbank"});
    EXPECT_FALSE(panel.hasInitialName);
  }
}

TEST_F(PatchMenuTest, ASubMenuOpenedTwiceIsFilledOnce) {
  SavePatch("Patches/Keys/Piano.synthpatch");
  // Keys holds Piano, a separator and "Export as bank...": filled twice it
  // would have a fourth item to choose.
  ToolkitHeadlessExpectMenu({13, TOOLKIT_HEADLESS_MENU_BACK, 13, 3});
  uint64_t count = 0;
  MenuItemRecord *records = PatchMenuBuild(instance, true, pattern, 0, &count);
  ShowPatchMenuWithData(instance, nullptr, records, count, PatchMenuCommand, const_cast<wchar_t *>(pattern));
  free(records);
  ASSERT_EQ(ToolkitHeadlessMenuCount(), 1u);
  EXPECT_FALSE(ToolkitHeadlessMenuAt(0)->chosen);
  EXPECT_STREQ(instance->currentPatch.program.name, "init");
  // The refused choice was counted as unexpected, and here that is the wanted result.
  ForgetUnexpected();
}
