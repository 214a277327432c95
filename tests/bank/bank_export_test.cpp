// Exporting a patch folder into a bank: entries in listing order, what is
// left out, the depth and path limits, and every result text.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <chrono>
#include <thread>

#include "content/bank.h"
#include "editor/editor_lifecycle.h"
#include "platform/instance_lifecycle.h"
#include "tests/bank/bank_fixture.h"
#include "ui/window.h"

namespace {

const char SEP = 0x1c;

// The names of a folder in the order the file system lists them.
std::vector<std::string> Listing(const std::string &folder) {
  std::vector<std::string> names;
  DIR *stream = opendir(folder.c_str());
  if (!stream) return names;
  while (struct dirent *entry = readdir(stream)) names.push_back(entry->d_name);
  closedir(stream);
  return names;
}

}  // namespace

TEST_F(BankTest, ExportWritesFoldersAndPatchesInListingOrderAndLeavesOthersOut) {
  WriteFile("Lib/A.synthpatch", "patch A");
  WriteFile("Lib/Sub/B.synthpatch", "patch B bytes");
  WriteFile("Lib/readme.txt", "not a patch");
  WriteFile("Lib/.hidden.synthpatch", "hidden");
  WriteFile("Lib/Soft.SYNTHPATCH", "suffix in another case");
  WriteFile("Lib/.git/C.synthpatch", "in a hidden folder");
  Export("Lib", "out.synthbank");
  EXPECT_EQ(Messages(), std::vector<std::string>{});

  // The expected entries, in the order the folder lists its names.
  std::vector<std::string> expected;
  for (const std::string &name : Listing(Path("Lib"))) {
    if (name == "A.synthpatch") expected.push_back("100 A.synthpatch");
    if (name == "Sub") {
      expected.push_back("102 Sub");
      expected.push_back("100 Sub" + std::string(1, SEP) + "B.synthpatch");
    }
  }
  std::vector<std::string> written;
  std::vector<TestBankEntry> entries = TestBankParse(ReadFile("out.synthbank"));
  for (const TestBankEntry &entry : entries) written.push_back(std::to_string(entry.kind) + " " + entry.path);
  EXPECT_EQ(written, expected);
  for (const TestBankEntry &entry : entries) {
    if (entry.path == "A.synthpatch") {
      EXPECT_EQ(entry.data, "patch A");
    }
    if (entry.kind == BANK_ENTRY_FOLDER) {
      EXPECT_EQ(entry.data, "");
    }
  }
}

TEST_F(BankTest, ExportShowsTheWaitPageWhileTheJobRuns) {
  WriteFile("Lib/A.synthpatch", "patch A");
  // A job that succeeds keeps the page up for its pause, long enough to look.
  BankPauseSetForTesting(BANK_PAUSE_MILLISECONDS);
  std::wstring pattern = Widen(Path("Lib") + "/*");
  std::wstring bank = Widen(Path("out.synthbank"));
  BankJobStart(instance, BankJobValue(pattern.c_str(), true), -1, bank.c_str());
  EXPECT_EQ(instance->editor->openPanel, &BankJobWaitPanel);
  ASSERT_NE(instance->editor->bankJobTitle, nullptr);
  EXPECT_STREQ(instance->editor->bankJobTitle, L"Bank export in progress.");
  EXPECT_FALSE(BankJobPoll(instance));
  // Destroying the instance ends the pause: nothing waits for it.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Exists("out.synthbank") && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(Exists("out.synthbank"));
  EditorDestroy(instance->editor, instance);
  InstanceDestroy(instance);
  free(instance);
  instance = nullptr;
}

TEST_F(BankTest, ExportResultTexts) {
  WriteFile("Full/Lead.synthpatch", "lead");
  std::filesystem::create_directories(Path("Taken"));
  WriteFile("Empty/notes.txt", "no patch here");
  struct Case {
    const char *name;
    const char *folder;
    const char *bank;
    const char *message;  // null: none
    bool bankExists;
  };
  const Case cases[] = {
      {"no patch in the tree", "Empty", "empty.synthbank", "No patches were found in the folder. The bank was not saved.",
       true},
      {"output folder missing", "Full", "missing/out.synthbank",
       "The selected output file could not be accessed. The bank was not saved.", false},
      {"output is a folder", "Full", "Taken",
       "The selected output file could not be accessed. The bank was not saved.", true},
      {"missing source folder", "Nowhere", "none.synthbank",
       "No patches were found in the folder. The bank was not saved.", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ToolkitHeadlessReset();
    ToolkitHeadlessSetMainThread();
    if (c.message) ToolkitHeadlessExpectAlert(0);
    Export(c.folder, c.bank);
    EXPECT_EQ(Messages(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(Exists(c.bank), c.bankExists);
  }
  // An empty tree still gives a bank file, with no entries.
  EXPECT_EQ(ReadFile("empty.synthbank"), "");
}

TEST_F(BankTest, ExportOfAnUnreadablePatchKeepsAnEarlierBankWhole) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  WriteFile("Lib/Locked.synthpatch", "locked");
  chmod(Path("Lib/Locked.synthpatch").c_str(), 0);
  WriteFile("out.synthbank", "earlier bank");
  ToolkitHeadlessExpectAlert(0);
  Export("Lib", "out.synthbank");
  EXPECT_EQ(Messages(), std::vector<std::string>{"No patches were found in the folder. The bank was not saved."});
  WriteFile("Lib/Open.synthpatch", "open");
  ToolkitHeadlessExpectAlert(0);
  Export("Lib", "out.synthbank");
  EXPECT_EQ(Messages().size(), 2u);
  EXPECT_EQ(ReadFile("out.synthbank"), "earlier bank");
}

TEST_F(BankTest, ExportNeverWritesAPathTheImportRefuses) {
  // Five levels of folders, a long name, and names no import accepts.
  WriteFile("Lib/a/b/c/d/e/Deep.synthpatch", "too deep");
  WriteFile("Lib/a/b/c/Third.synthpatch", "third level");
  WriteFile("Lib/a/b/c/d/Fourth.synthpatch", "fourth level");
  WriteFile("Lib/" + std::string(240, 'n') + "/" + std::string(20, 'p') + ".synthpatch", "long path");
  WriteFile("Lib/back\\slash.synthpatch", "backslash");
  WriteFile("Lib/line\nfeed.synthpatch", "line feed");
  WriteFile("Lib/tab\tfolder/In.synthpatch", "in a folder with a tab");
  WriteFile("Lib/Fine.synthpatch", "fine");
  Export("Lib", "out.synthbank");
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  std::vector<std::string> written;
  for (const TestBankEntry &entry : TestBankParse(ReadFile("out.synthbank"))) {
    EXPECT_TRUE(BankPathIsValid(entry.path.c_str(), entry.path.size())) << entry.path;
    EXPECT_LE(entry.path.size(), BANK_EXPORT_PATH_LIMIT);
    written.push_back(entry.path);
  }
  std::sort(written.begin(), written.end());
  std::string s(1, SEP);
  std::vector<std::string> expected = {"Fine.synthpatch", "a", "a" + s + "b", "a" + s + "b" + s + "c",
                                       "a" + s + "b" + s + "c" + s + "Third.synthpatch",
                                       std::string(240, 'n')};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(written, expected);
  // The bank it wrote imports whole.
  Import("out.synthbank", 0, false);
  EXPECT_EQ(ReadFile(patches + "/out/a/b/c/Third.synthpatch"), "third level");
  EXPECT_EQ(ReadFile(patches + "/out/Fine.synthpatch"), "fine");
}
