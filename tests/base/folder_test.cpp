// Folder walking, folder listings in natural order, path creation.
#include "base/folder.h"
#include "base/string_pool.h"
#include "tests/support/temp_home.h"

#include <set>
#include <sys/stat.h>

// Checks the folder functions against real files in a temporary home. The fixture owns two lists
// that FolderList fills, and MakePatchFolder lays out a mix of ordinary, hidden, linked and
// foreign entries that several tests share. The listing tests look at which names survive the
// filter and in what order, while the iterator tests walk the same layout unfiltered. The rest
// covers creating nested paths and building the menu's subfolder patterns.
class FolderTest : public TempHome {
 protected:
  // Runs even when an ASSERT ends a test early, so the lists are freed on that path too. They
  // start zeroed, which lets tests that never fill them share this cleanup.
  void TearDown() override {
    WideStringListFree(&folders);
    WideStringListFree(&files);
    MenuStringPoolClear();
    TempHome::TearDown();
  }
  // Each entry stands for one rule: two numbers for natural order, a hidden file and a bare suffix
  // that must be left out, a foreign suffix, a plain and a hidden folder, and two links, one of
  // which points nowhere.
  void MakePatchFolder() {
    WriteFile("Patches/b 10.synthpatch", "x");
    WriteFile("Patches/b 9.synthpatch", "x");
    WriteFile("Patches/.hidden.synthpatch", "x");
    WriteFile("Patches/notes.txt", "x");
    WriteFile("Patches/.synthpatch", "x");
    WriteFile("Patches/Old/inside.synthpatch", "x");
    WriteFile("Patches/.git/config", "x");
    symlink(Path("Patches/b 9.synthpatch").c_str(), Path("Patches/link.synthpatch").c_str());
    symlink(Path("nowhere").c_str(), Path("Patches/dangling.synthpatch").c_str());
  }
  WideStringList folders = {}, files = {};
};

TEST_F(FolderTest, ListsBareNamesInNaturalOrder) {
  MakePatchFolder();
  std::wstring pattern = Widen(Path("Patches/*"));
  FolderList(pattern.c_str(), L".synthpatch", &folders, &files, false);
  // Left out are .hidden.synthpatch, notes.txt, the bare .synthpatch and the dangling link. By
  // plain character order "b 10" would come before "b 9".
  ASSERT_EQ(files.count, 3u);
  EXPECT_STREQ(files.items[0], L"b 9");
  EXPECT_STREQ(files.items[1], L"b 10");
  EXPECT_STREQ(files.items[2], L"link");  // a link counts as what it points to
  ASSERT_EQ(folders.count, 1u);
  EXPECT_STREQ(folders.items[0], L"Old");
}

TEST_F(FolderTest, ListsFullPathsWithSuffixAndWithoutTrailingSlash) {
  MakePatchFolder();
  std::wstring pattern = Widen(Path("Patches/*"));
  FolderList(pattern.c_str(), L".synthpatch", &folders, &files, true);
  ASSERT_EQ(files.count, 3u);
  // The '*' of the pattern gives way to the entry's name, and the suffix stays because full paths
  // were asked for.
  EXPECT_EQ(std::wstring(files.items[0]), Widen(Path("Patches/b 9.synthpatch")));
  EXPECT_EQ(std::wstring(files.items[1]), Widen(Path("Patches/b 10.synthpatch")));
  ASSERT_EQ(folders.count, 1u);
  EXPECT_EQ(std::wstring(folders.items[0]), Widen(Path("Patches/Old")));
}

TEST_F(FolderTest, MissingFolderAndShortPatternListNothing) {
  // All three calls use the same lists, so the zero sum at the end shows that none of them added
  // anything.
  FolderList(Widen(Path("absent/*")).c_str(), L".synthpatch", &folders, &files, false);
  FolderList(L"*", L".synthpatch", &folders, &files, false);
  FolderList(L"", L".synthpatch", &folders, &files, false);
  EXPECT_EQ(folders.count + files.count, 0u);
}

TEST_F(FolderTest, ManyEntriesGrowTheListsAndKeepNaturalOrder) {
  for (int i = 1; i <= 120; i++) WriteFile("Many/Pad " + std::to_string(i) + ".synthpatch", "");
  FolderList(Widen(Path("Many/*")).c_str(), L".synthpatch", &folders, &files, false);
  ASSERT_EQ(files.count, 120u);
  // Item i must be number i + 1; plain order would put "Pad 10" right after "Pad 1".
  for (int i = 0; i < 120; i++) EXPECT_EQ(std::wstring(files.items[i]), L"Pad " + std::to_wstring(i + 1));
}

TEST_F(FolderTest, IteratorDeliversEveryEntryWithKinds) {
  MakePatchFolder();
  // A FIFO is neither a folder nor a regular file, so it exercises the case where both flags are
  // false.
  mkfifo(Path("Patches/pipe").c_str(), 0600);
  DirectoryIterator iterator = DirectoryIteratorOpen(Widen(Path("Patches/*")).c_str());
  const wchar_t *name;
  bool isFolder, isFile;
  std::set<std::wstring> seenFolders, seenFiles, seenOther;
  while (DirectoryIteratorNext(&iterator, &name, &isFolder, &isFile)) {
    EXPECT_FALSE(isFolder && isFile);
    (isFolder ? seenFolders : isFile ? seenFiles : seenOther).insert(name);
  }
  DirectoryIteratorClose(&iterator);
  // Unlike FolderList, the iterator does deliver ".", ".." and hidden folders, so its callers have
  // to filter them.
  EXPECT_EQ(seenFolders, (std::set<std::wstring>{L".", L"..", L"Old", L".git"}));
  EXPECT_EQ(seenOther, (std::set<std::wstring>{L"pipe", L"dangling.synthpatch"}));
  EXPECT_EQ(seenFiles.count(L"notes.txt"), 1u);
}

TEST_F(FolderTest, FolderRemovedWhileListedEndsTheWalk) {
  WriteFile("Gone/a.synthpatch", "");
  DirectoryIterator iterator = DirectoryIteratorOpen(Widen(Path("Gone/*")).c_str());
  remove(Path("Gone/a.synthpatch").c_str());
  rmdir(Path("Gone").c_str());
  const wchar_t *name;
  bool isFolder, isFile;
  int entries = 0;
  while (DirectoryIteratorNext(&iterator, &name, &isFolder, &isFile) && entries < 100) entries++;
  // The bound of 100 turns a walk that would never end into a failure instead of a hang.
  EXPECT_LT(entries, 100);
  DirectoryIteratorClose(&iterator);
  // Asking for the next entry after the close is allowed and reports the end.
  EXPECT_FALSE(DirectoryIteratorNext(&iterator, &name, &isFolder, &isFile));
}

TEST_F(FolderTest, PathCreateMakesEveryFolder) {
  std::wstring path = Widen(Path("Library/Audio/Presets/Solvane Synthesizer/Patches"));
  PathCreate(path.c_str());
  struct stat info;
  ASSERT_EQ(stat(Path("Library/Audio/Presets/Solvane Synthesizer/Patches").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  PathCreate(path.c_str());  // existing folders are fine
  // With a trailing slash, the component before it is created as well.
  PathCreate((path + L"/Deeper/").c_str());
  EXPECT_TRUE(Exists("Library/Audio/Presets/Solvane Synthesizer/Patches/Deeper"));
}

TEST_F(FolderTest, PathCreateOfAnOverlongPathStopsAtItsLastSlashWithinTheLimit) {
  std::string relative;
  while (Path(relative).size() < 4200) relative += "abcdefghij/";
  relative += "leaf";
  PathCreate(Widen(Path(relative)).c_str());
  // Somewhere below the 4095-character mark the folders exist; the leaf does not.
  std::string prefix = Path(relative).substr(0, 4095);
  // Cutting at 4095 characters may split a folder name, so the text is shortened to the last whole
  // component. Exists takes a path relative to the home, hence the home and its slash are stripped
  // below.
  prefix = prefix.substr(0, prefix.rfind('/'));
  EXPECT_TRUE(Exists(prefix.substr(home.size() + 1)));
  EXPECT_FALSE(Exists(relative));
}

TEST(MenuStringPool, SubfolderTextsAndClear) {
  EXPECT_STREQ(MenuStringPoolAddSubfolder(L"/Users/x/Patches/*", L"Leads"), L"/Users/x/Patches/Leads/*");
  EXPECT_STREQ(MenuStringPoolAddSubfolder(L"*", L"Leads"), L"Leads/*");
  EXPECT_STREQ(MenuStringPoolAdd(L"kept"), L"kept");
  MenuStringPoolClear();
  // Clearing a pool that is already empty must do no harm.
  MenuStringPoolClear();
}
