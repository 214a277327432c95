// Importing banks: the question, the tree it writes, samples into the
// library, overwriting, the round trip with the export, and hostile banks
// that must be refused before anything is written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/preferences.h"
#include "content/bank.h"
#include "content/sample_index.h"
#include "engine/patch_record.h"
#include "editor/editor_lifecycle.h"
#include "platform/instance_lifecycle.h"
#include "tests/bank/bank_fixture.h"
#include "ui/window.h"

namespace {

const std::string S(1, 0x1c);
const char *const SaveMessage = "The files to extract could not be saved. The bank was not imported.";

TestBankEntry Entry(uint64_t kind, const std::string &path, const std::string &data) {
  TestBankEntry entry;
  entry.kind = kind;
  entry.path = path;
  entry.data = data;
  return entry;
}
TestBankEntry Folder(const std::string &path) { return Entry(BANK_ENTRY_FOLDER, path, ""); }
TestBankEntry Patch(const std::string &path, const std::string &data) { return Entry(BANK_ENTRY_PATCH, path, data); }
TestBankEntry Sample(uint64_t id, const std::string &name, const std::string &data, int32_t kind = 1,
                     int32_t subcategory = 0) {
  TestBankEntry entry = Entry(BANK_ENTRY_SAMPLE, "", data);
  entry.sampleId = id;
  entry.sampleKind = kind;
  entry.subcategory = subcategory;
  entry.name = name;
  return entry;
}

std::string Bytes(uint64_t count, uint32_t seed) {
  std::string out(count, '\0');
  for (uint64_t i = 0; i < count; i++) out[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 8)) & 0xff);
  return out;
}

}  // namespace

TEST_F(BankTest, ImportAsksThenWritesTheTreeUnderTheBanksName) {
  WriteFile("My Bank.synthbank", TestBankBytes({Folder("Leads"), Patch("Leads" + S + "Soft.synthpatch", "soft lead"),
                                                Patch("Top.synthpatch", std::string(1500000, 'x'))}));
  Import("My Bank.synthbank", 0, false);
  std::string destination = Path(patches) + "/My Bank/";
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "This bank contains 2 patches (1.50 MB), 2 folders and 0 samples (0.00 MB). "
                           "The bank will be imported to: " + destination + "\r\nContinue?");
  EXPECT_EQ(Tree(patches), (std::vector<std::string>{"My Bank/", "My Bank/Leads/", "My Bank/Leads/Soft.synthpatch",
                                                     "My Bank/Top.synthpatch"}));
  EXPECT_EQ(ReadFile(patches + "/My Bank/Leads/Soft.synthpatch"), "soft lead");
  struct stat info;
  ASSERT_EQ(stat(Path(patches + "/My Bank/Leads").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777 & ~0022u, 0755u);  // 0775 under the usual mask
  ASSERT_EQ(stat(Path(patches + "/My Bank/Top.synthpatch").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(BankTest, ImportQuestionCountsInTheSingular) {
  WriteFile("One.synthbank", TestBankBytes({Patch("Solo.synthpatch", "x"), Sample(7, "Kick", TestStoredSample(5, 1))}));
  ToolkitHeadlessExpectAlert(1);
  int file = open(Path("One.synthbank").c_str(), O_RDONLY);
  RunJob(false, L"", file, Path("One.synthbank"));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].rfind("This bank contains 1 patch (0.00 MB), 1 folder and 1 sample (0.00 MB). ", 0), 0u)
      << Messages()[0];
  // No: nothing at all is written, and no result is shown.
  EXPECT_EQ(Tree(patches), std::vector<std::string>{});
  EXPECT_EQ(Tree(store), std::vector<std::string>{});
}

TEST_F(BankTest, ImportStoresNewSamplesAndPassesOverKnownOnes) {
  WriteFile(store + "/index.ini", "[0000000000000010]\nname=Known\ncategory=sample\n");
  WriteFile(store + "/0000000000000010.dat", "the user's own sample");
  SampleDatabaseLoadIndex();
  std::string known = TestStoredSample(9, 0.5f), fresh = TestStoredSample(700, 0.25f);
  WriteFile("S.synthbank", TestBankBytes({Sample(16, "Known again", known), Sample(255, "Kick", fresh, 2, 3),
                                          Patch("After.synthpatch", "after the samples")}));
  Import("S.synthbank", 0, false);
  EXPECT_EQ(ReadFile(store + "/0000000000000010.dat"), "the user's own sample");
  EXPECT_EQ(ReadFile(store + "/00000000000000FF.dat"), fresh);
  EXPECT_EQ(ReadFile(store + "/index.ini"), "[0000000000000010]\nname=Known\ncategory=sample\n"
                                            "\n[00000000000000FF]\ncategory=wavetable\nsubcategory=3\nname=Kick\n");
  EXPECT_EQ(ReadFile(patches + "/S/After.synthpatch"), "after the samples");
  // The poll reloaded the index, so the new sample is known.
  int32_t subcategory = 0;
  ASSERT_NE(SampleDatabaseGetName(255, &subcategory), nullptr);
  EXPECT_STREQ(SampleDatabaseGetName(255, &subcategory), "Kick");
  EXPECT_EQ(subcategory, 3);
}

TEST_F(BankTest, ImportTwiceOverwritesThePatches) {
  WriteFile("B.synthbank", TestBankBytes({Patch("P.synthpatch", "first version")}));
  Import("B.synthbank", 0, false);
  EXPECT_EQ(ReadFile(patches + "/B/P.synthpatch"), "first version");
  ToolkitHeadlessReset();
  ToolkitHeadlessSetMainThread();
  WriteFile("B.synthbank", TestBankBytes({Patch("P.synthpatch", "second")}));
  Import("B.synthbank", 0, false);
  EXPECT_EQ(ReadFile(patches + "/B/P.synthpatch"), "second");
  EXPECT_EQ(Tree(patches), (std::vector<std::string>{"B/", "B/P.synthpatch"}));  // no temporary file stays
}

TEST_F(BankTest, ImportReplacesALinkAtAPatchsPlaceInsteadOfWritingThroughIt) {
  WriteFile("outside.txt", "must stay");
  std::filesystem::create_directories(Path(patches + "/L"));
  ASSERT_EQ(symlink(Path("outside.txt").c_str(), Path(patches + "/L/P.synthpatch").c_str()), 0);
  WriteFile("L.synthbank", TestBankBytes({Patch("P.synthpatch", "from the bank")}));
  Import("L.synthbank", 0, false);
  EXPECT_EQ(ReadFile("outside.txt"), "must stay");
  EXPECT_EQ(ReadFile(patches + "/L/P.synthpatch"), "from the bank");
}

TEST_F(BankTest, ExportedBankImportsToTheSameBytes) {
  const uint64_t sizes[] = {0, 1, 4095, 4096, 4097, 70000};
  std::vector<std::pair<std::string, std::string>> files;
  uint32_t seed = 1;
  for (const char *folder : {"", "Keys/", "Keys/Soft/", "Pads/Dark/Deep/"})
    for (uint64_t size : sizes) {
      std::string path = std::string(folder) + "P" + std::to_string(size) + ".synthpatch";
      files.push_back({path, Bytes(size, seed++)});
      WriteFile("Lib/" + path, files.back().second);
    }
  Export("Lib", "Round.synthbank");
  ASSERT_EQ(Messages(), std::vector<std::string>{});
  // Samples travel in banks other programs write: add two to the export.
  std::string a = TestStoredSample(5000, 0.75f), b = TestStoredSample(12, -0.5f);
  std::string bank = ReadFile("Round.synthbank") + TestBankBytes({Sample(0x1234, "Pad A", a), Sample(0x99, "Hit", b)});
  WriteFile("Round.synthbank", bank);
  Import("Round.synthbank", 0, false);
  for (const auto &file : files) EXPECT_EQ(ReadFile(patches + "/Round/" + file.first), file.second) << file.first;
  EXPECT_EQ(ReadFile(store + "/0000000000001234.dat"), a);
  EXPECT_EQ(ReadFile(store + "/0000000000000099.dat"), b);
}

TEST_F(BankTest, HostileBanksAreRefusedBeforeAnythingIsWritten) {
  const std::string good = TestBankBytes({Folder("Fine"), Patch("Fine" + S + "Ok.synthpatch", "ok"),
                                          Sample(5, "Fine", TestStoredSample(5, 1))});
  std::string block = TestStoredSample(100, 1);
  std::string zoneAlone(64, '\0');
  for (int i = 0; i < 8; i++) zoneAlone[i] = static_cast<char>(MAGIC_SAMPLE_ZONE >> (8 * i));
  std::string badBlock = block;
  badBlock[22] = 3;  // three channels
  struct Case {
    const char *name;
    std::string bytes;  // follows the valid entries
  };
  const std::vector<Case> cases = {
      {"another magic", TestBankHeader(MAGIC_PATCH_RECORD + 1, BANK_ENTRY_FOLDER, 0, "X")},
      {"unknown kind", TestBankHeader(MAGIC_PATCH_RECORD, 103, 0, "X")},
      {"size above the limit", TestBankHeader(MAGIC_PATCH_RECORD, BANK_ENTRY_PATCH, BANK_DATA_LIMIT + 1, "x.synthpatch")},
      {"size past the end", TestBankHeader(MAGIC_PATCH_RECORD, BANK_ENTRY_PATCH, 100, "Long.synthpatch") + "short"},
      {"folder with data", TestBankHeader(MAGIC_PATCH_RECORD, BANK_ENTRY_FOLDER, 1, "F") + "x"},
      {"parent folder", TestBankBytes({Patch("..", "x")})},
      {"parent inside a path", TestBankBytes({Patch("a" + S + ".." + S + ".." + S + "b.synthpatch", "x")})},
      {"current folder", TestBankBytes({Folder(".")})},
      {"absolute path", TestBankBytes({Patch("/etc/evil.synthpatch", "x")})},
      {"slash inside a name", TestBankBytes({Patch("a/../../b.synthpatch", "x")})},
      {"backslash", TestBankBytes({Patch("..\\..\\b.synthpatch", "x")})},
      {"empty path", TestBankBytes({Folder("")})},
      {"empty component", TestBankBytes({Patch("a" + S + S + "b.synthpatch", "x")})},
      {"trailing separator", TestBankBytes({Folder("a" + S)})},
      {"line feed in a name", TestBankBytes({Patch("a\nb.synthpatch", "x")})},
      {"control byte in a folder", TestBankBytes({Folder("a\x01")})},
      {"four separators", TestBankBytes({Patch("a" + S + "b" + S + "c" + S + "d" + S + "e.synthpatch", "x")})},
      {"path without its end", TestBankHeader(MAGIC_PATCH_RECORD, BANK_ENTRY_FOLDER, 0, std::string(272, 'a'))},
      {"path of 257 bytes", TestBankHeader(MAGIC_PATCH_RECORD, BANK_ENTRY_FOLDER, 0, std::string(257, 'a'))},
      {"patch not named as one", TestBankBytes({Patch("run.sh", "x")})},
      {"sample name with a line feed", TestBankBytes({Sample(9, "Kick\nname=Evil", TestStoredSample(5, 1))})},
      {"sample name with a carriage return", TestBankBytes({Sample(9, "Kick\r", TestStoredSample(5, 1))})},
      {"sample name without its end",
       TestBankHeader(MAGIC_PATCH_RECORD, BANK_ENTRY_SAMPLE, 0, std::string(16, '\x01') + std::string(256, 'n'))},
      {"sample that is not a stored sample", TestBankBytes({Sample(9, "Noise", "RIFF....WAVEfmt not stored")})},
      {"sample cut short", TestBankBytes({Sample(9, "Cut", block.substr(0, block.size() - 4))})},
      {"sample with bytes after its block", TestBankBytes({Sample(9, "Tail", block + "xy")})},
      {"zone without a block", TestBankBytes({Sample(9, "Zone", zoneAlone)})},
      {"block with three channels", TestBankBytes({Sample(9, "Three", badBlock)})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ToolkitHeadlessReset();
    ToolkitHeadlessSetMainThread();
    WriteFile("Evil.synthbank", good + c.bytes);
    Import("Evil.synthbank", -1, true);
    EXPECT_EQ(Messages(), std::vector<std::string>{BankInvalidMessage});
    EXPECT_EQ(Tree(patches), std::vector<std::string>{});
    EXPECT_EQ(Tree(store), std::vector<std::string>{});
  }
  // Nothing else appeared anywhere either.
  EXPECT_EQ(Tree("").size(), Tree("Library").size() + Tree(patches).size() + Tree(store).size() + 4u);
}

TEST_F(BankTest, BankFileNamesThatMakeNoFolderNameAreRefused) {
  const std::string bank = TestBankBytes({Patch("P.synthpatch", "p")});
  struct Case {
    const char *file;
    const char *folder;  // null: refused
  };
  const Case cases[] = {{"..synthbank", nullptr}, {".synthbank", nullptr}, {"...synthbank", nullptr},
                        {"Line\nFeed.synthbank", "Line_Feed"}, {"Back\\slash.synthbank", "Back_slash"},
                        {"NoExtension", "NoExtension"}, {"Two.dots.synthbank", "Two.dots"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    ToolkitHeadlessReset();
    ToolkitHeadlessSetMainThread();
    WriteFile(c.file, bank);
    Import(c.file, c.folder ? 0 : -1, c.folder == nullptr);
    if (c.folder) {
      EXPECT_EQ(ReadFile(patches + "/" + c.folder + "/P.synthpatch"), "p");
    } else {
      EXPECT_EQ(Messages(), std::vector<std::string>{BankInvalidMessage});
    }
  }
  EXPECT_EQ(Tree(patches), (std::vector<std::string>{"Back_slash/", "Back_slash/P.synthpatch", "Line_Feed/",
                                                     "Line_Feed/P.synthpatch", "NoExtension/",
                                                     "NoExtension/P.synthpatch", "Two.dots/",
                                                     "Two.dots/P.synthpatch"}));
}

TEST_F(BankTest, ImportResultTexts) {
  WriteFile("Ok.synthbank", TestBankBytes({Patch("P.synthpatch", "p"), Sample(3, "S", TestStoredSample(5, 1))}));
  WriteFile(store + "/0000000000000003.dat", "an unindexed file of the user's");
  struct Case {
    const char *name;
    const char *bank;
    int answer;
    const char *message;
  };
  const Case cases[] = {
      {"sample file already there", "Ok.synthbank", 0, SaveMessage},
      {"bank missing", "Missing.synthbank", -1, "The selected file could not be accessed."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ToolkitHeadlessReset();
    ToolkitHeadlessSetMainThread();
    Import(c.bank, c.answer, true);
    ASSERT_EQ(Messages().size(), c.answer >= 0 ? 2u : 1u);
    EXPECT_EQ(Messages().back(), c.message);
  }
  // The user's file is never overwritten, and a bank that fails in a new
  // folder leaves no folder behind.
  EXPECT_EQ(ReadFile(store + "/0000000000000003.dat"), "an unindexed file of the user's");
  EXPECT_EQ(Tree(patches), std::vector<std::string>{});
  // Into an existing folder the patches go directly: the one replaced before
  // the error is whole and no temporary file stays.
  ToolkitHeadlessReset();
  ToolkitHeadlessSetMainThread();
  WriteFile(patches + "/Ok/P.synthpatch", "older");
  Import("Ok.synthbank", 0, true);
  EXPECT_EQ(Messages().back(), SaveMessage);
  EXPECT_EQ(Tree(patches), (std::vector<std::string>{"Ok/", "Ok/P.synthpatch"}));
  EXPECT_EQ(ReadFile(patches + "/Ok/P.synthpatch"), "p");
  std::filesystem::remove_all(Path(patches + "/Ok"));

  // Without the folder settings the files have nowhere to go.
  ToolkitHeadlessReset();
  ToolkitHeadlessSetMainThread();
  PreferencesWrite(L"UserPatches", L"");
  Import("Ok.synthbank", -1, true);
  EXPECT_EQ(Messages(), std::vector<std::string>{SaveMessage});
  ToolkitHeadlessReset();
  ToolkitHeadlessSetMainThread();
  PreferencesWrite(L"UserPatches", Widen(Path(patches)).c_str());
  PreferencesWrite(L"UserContentStore", L"");
  unlink(Path(store + "/0000000000000003.dat").c_str());
  Import("Ok.synthbank", 0, true);
  EXPECT_EQ(Messages().back(), SaveMessage);
  EXPECT_EQ(Tree(store), std::vector<std::string>{});
}

TEST_F(BankTest, DestroyingTheInstanceWhileTheQuestionWaitsWritesNothing) {
  WriteFile("Wait.synthbank", TestBankBytes({Patch("P.synthpatch", "p")}));
  std::wstring path = Widen(Path("Wait.synthbank"));
  BankJobStart(instance, BankJobValue(nullptr, false), open(Path("Wait.synthbank").c_str(), O_RDONLY), path.c_str());
  EXPECT_STREQ(instance->editor->bankJobTitle, L"Bank import in progress.");
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ToolkitHeadlessPendingCount() == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GT(ToolkitHeadlessPendingCount(), 0u);
  // The main thread destroys the instance without turning its loop.
  EditorDestroy(instance->editor, instance);
  InstanceDestroy(instance);
  free(instance);
  instance = nullptr;
  EXPECT_EQ(ToolkitHeadlessDialogCount(), 0u);
  EXPECT_EQ(Tree(patches), std::vector<std::string>{});
}

TEST_F(BankTest, ImportEndsAtAHeaderThatIsNotWhole) {
  WriteFile("Tail.synthbank", TestBankBytes({Patch("P.synthpatch", "p")}) + std::string(BANK_HEADER_SIZE - 1, 'x'));
  Import("Tail.synthbank", 0, false);
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Tree(patches), (std::vector<std::string>{"Tail/", "Tail/P.synthpatch"}));
}

TEST_F(BankTest, ImportOfABankThatCannotBeReopenedWritesNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  WriteFile("Locked.synthbank", TestBankBytes({Patch("P.synthpatch", "p")}));
  int file = open(Path("Locked.synthbank").c_str(), O_RDONLY | O_CLOEXEC);
  chmod(Path("Locked.synthbank").c_str(), 0);
  ToolkitHeadlessExpectAlert(0);
  RunJob(false, L"", file, Path("Locked.synthbank"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"The bank file could not be accessed. The bank was not imported."});
  EXPECT_EQ(Tree(patches), std::vector<std::string>{});
}
