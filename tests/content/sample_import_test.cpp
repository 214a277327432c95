// Sample import and delete through a real library folder in a temporary
// HOME: stored files and their ids, index sections, names, every message.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/hash.h"
#include "content/sample_import.h"
#include "content/sample_index.h"
#include "content/wav.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/content/wav_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"


using wav_fixture::Ramp;
using wav_fixture::Wav;

namespace {

// Gives the id as sixteen upper-case hex digits with leading zeros, the spelling shared by stored
// file names and index headings: id 1 becomes 0000000000000001. The buffer has room for the digits
// and the closing zero.
std::string IdText(uint64_t id) {
  char text[24];
  snprintf(text, sizeof(text), "%.16llX", static_cast<unsigned long long>(id));
  return text;
}

// Works out the id a WAV import should give: the hash takes the file's bytes and then the tag's
// four bytes, lowest first. The shifts fix that byte order on any machine. Because the tag is
// hashed too, the same file under tags 7 and 8 has two ids.
uint64_t WavId(const std::string &file, uint32_t tag) {
  uint8_t bytes[4] = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(tag >> 16), uint8_t(tag >> 24)};
  return HashFnv1a64(file.data(), file.size(), bytes, 4);
}

// Fixture for the import and delete tests. The preferences file names Store as the library folder,
// so a test can look at or damage the library simply by touching files below HOME.
class SampleImportTest : public TempHome {
 protected:
  // The base class comes first because the paths used here lie in its temporary HOME. Store is
  // created empty, without an index.ini, so the first import has to create the index itself.
  void SetUp() override {
    TempHome::SetUp();
    ToolkitHeadlessReset();
    WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\nUserContentStore=" + Path("Store") + "\n");
    mkdir(Path("Store").c_str(), 0755);
  }
  // The dialog counts are read before the reset: a dialog no test announced, or an announced one
  // that did not appear, fails the test here. SampleIndex is shared by the whole process, so its
  // entries must go before the next test runs.
  void TearDown() override {
    EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
    EXPECT_EQ(ToolkitHeadlessUnusedExpectationCount(), 0u);
    ToolkitHeadlessReset();
    SampleDatabaseClear();
    TempHome::TearDown();
  }
  // Runs a plain WAV import from memory with subcategory 3 and the SFZ flag off. Null means
  // success; otherwise the result is the message for the user. The id is also filled in when the
  // import is refused as a duplicate.
  const char *Import(const std::string &file, const wchar_t *name, uint64_t *id, int32_t kind = 1, uint32_t tag = 7,
                     bool temporary = false) {
    return SampleDatabaseImport(reinterpret_cast<const uint8_t *>(file.data()), file.size(), name, tag, 3, kind, id,
                                temporary, false, nullptr);
  }
  // Index 0 is the first dialog of the test. A dialog that was not shown reads as "(none)", so the
  // comparison fails with a readable text instead of following a null pointer.
  std::string DialogMessage(uint64_t index) {
    const ToolkitHeadlessDialog *dialog = ToolkitHeadlessDialogAt(index);
    return dialog ? dialog->message : "(none)";
  }
};

}  // namespace

TEST_F(SampleImportTest, WavBecomesStoredFileAndSection) {
  std::string file = Wav(1, 1, 44100, 16, Ramp(1000, 1, 0.5), {});
  uint64_t id = 0;
  ASSERT_EQ(Import(file, L"Kick", &id), nullptr);
  EXPECT_EQ(id, WavId(file, 7));
  std::string stored = ReadFile("Store/" + IdText(id) + ".dat");
  // A 24-byte header and then 1000 frames of one channel at 4 bytes each: the 16-bit input is
  // stored as 32-bit floats.
  ASSERT_EQ(stored.size(), 24u + 4000u);
  uint64_t magic;
  memcpy(&magic, stored.data(), 8);
  EXPECT_EQ(magic, MAGIC_SAMPLE_DATA);
  int32_t frames, loop;
  // Header fields are copied out with memcpy because a string's bytes need not be aligned for an
  // int32_t. The loop start is at byte 12, the frame count at 16, the channel count at 22 and the
  // tag at 23.
  memcpy(&loop, stored.data() + 12, 4);
  memcpy(&frames, stored.data() + 16, 4);
  EXPECT_EQ(frames, 1000);
  EXPECT_EQ(loop, 0);
  EXPECT_EQ(stored[22], 1);
  EXPECT_EQ(stored[23], 7);
  float peak = 0;
  for (int i = 0; i < 1000; i++) {
    float value;
    memcpy(&value, stored.data() + 24 + 4 * i, 4);
    peak = fmaxf(peak, fabsf(value));
  }
  // A plain WAV import normalises, so the loudest stored value has magnitude 1.
  EXPECT_FLOAT_EQ(peak, 1.0f);
  // The whole file is compared, so the empty line before the heading counts as part of the
  // appended section, even when the index is new.
  EXPECT_EQ(ReadFile("Store/index.ini"), "\n[" + IdText(id) + "]\ncategory=sample\nsubcategory=3\nname=Kick\n");
  // import.dat is the working name the data has before it is renamed to its id; a finished import
  // must not leave it.
  EXPECT_FALSE(Exists("Store/import.dat"));
  int32_t subcategory = 0;
  EXPECT_STREQ(SampleDatabaseGetName(id, &subcategory), "Kick");
  EXPECT_EQ(subcategory, 3);
}

TEST_F(SampleImportTest, LoopedStereoAndWavetableImports) {
  std::string looped = Wav(1, 2, 48000, 24, Ramp(1000, 2, 0.5), {{"smpl", [] {
                                                                      std::string body(60, '\0');
                                                                      // Body of a WAV "smpl" chunk with one loop: 36 bytes
                                                                      // of fixed fields and 24 for the loop. Byte 28 is
                                                                      // the number of loops and byte 44 the loop's start
                                                                      // frame, here 100.
                                                                      body[28] = 1, body[44] = 100;
                                                                      // The loop's end frame, lowest byte first: 800 is
                                                                      // 0x320, so 0x20 goes to byte 48 and 3 to byte 49.
                                                                      // The last two of the four bytes stay zero.
                                                                      body[48] = char(800 & 0xff), body[49] = 800 >> 8;
                                                                      return body;
                                                                    }(),
                                                                    true}});
  uint64_t id = 0;
  ASSERT_EQ(Import(looped, L"Loop", &id), nullptr);
  std::string stored = ReadFile("Store/" + IdText(id) + ".dat");
  // The stored data ends at the loop's end, so 800 of the 1000 frames remain, each with 2 channels
  // of 4 bytes.
  ASSERT_EQ(stored.size(), 24u + 800u * 2 * 4);
  int32_t loop;
  memcpy(&loop, stored.data() + 12, 4);
  // Counted in frames, not in single values: stereo does not double it.
  EXPECT_EQ(loop, 100);
  uint64_t tableId = 0;
  // Format 3 is floating point in a WAV header, so this also takes the 32-bit float path.
  ASSERT_EQ(Import(Wav(3, 1, 44100, 32, Ramp(2048, 1, 0.5), {}), L"Table", &tableId, SAMPLE_KIND_WAVETABLE), nullptr);
  EXPECT_NE(ReadFile("Store/index.ini").find("category=wavetable\nsubcategory=3\nname=Table\n"), std::string::npos);
  ASSERT_EQ(SampleIndex.count, 2u);
  // Any kind other than a sample is a wavetable.
  uint64_t otherId = 0;
  ASSERT_EQ(Import(Wav(1, 1, 44100, 16, Ramp(4096, 1, 0.5), {}), L"Other", &otherId, 0), nullptr);
  EXPECT_NE(ReadFile("Store/index.ini").find("category=wavetable\nsubcategory=3\nname=Other\n"), std::string::npos);
}

TEST_F(SampleImportTest, SecondImportOfTheSameFileIsRefused) {
  std::string file = Wav(1, 1, 44100, 16, Ramp(100, 1, 0.5), {});
  uint64_t first = 0, second = 0;
  ASSERT_EQ(Import(file, L"Kick", &first), nullptr);
  std::string index = ReadFile("Store/index.ini");
  // The refusal rests on the id, which comes from content and tag; the new name "Other" makes no
  // difference.
  EXPECT_STREQ(Import(file, L"Other", &second), "The sample has already been imported into the library.");
  // The caller still learns the id of the sample that is already there.
  EXPECT_EQ(second, first);
  EXPECT_EQ(ReadFile("Store/index.ini"), index);
  EXPECT_FALSE(Exists("Store/import.dat"));  // a refused import leaves no file behind
  // Another import tag gives another id.
  uint64_t third = 0;
  ASSERT_EQ(Import(file, L"Kick", &third, 1, 8), nullptr);
  EXPECT_NE(third, first);
}

TEST_F(SampleImportTest, TakenNamesGetANumber) {
  uint64_t ids[4] = {};
  // Each file is one frame longer than the last. With equal contents the ids would match and the
  // second import would be refused as a duplicate before its name mattered.
  for (int i = 0; i < 4; i++) ASSERT_EQ(Import(Wav(1, 1, 44100, 16, Ramp(100 + i, 1, 0.5), {}), L"Kick", &ids[i]), nullptr);
  EXPECT_STREQ(SampleDatabaseGetName(ids[0], nullptr), "Kick");
  // Numbering starts at 2 because the plain name counts as the first. The third import finds both
  // "Kick" and "Kick (2)" taken and goes on to 3.
  EXPECT_STREQ(SampleDatabaseGetName(ids[1], nullptr), "Kick (2)");
  EXPECT_STREQ(SampleDatabaseGetName(ids[2], nullptr), "Kick (3)");
  EXPECT_STREQ(SampleDatabaseGetName(ids[3], nullptr), "Kick (4)");
}

TEST_F(SampleImportTest, NamesAreCleanedAndCut) {
  // Each control character, 0x7f included, becomes one space, and a trailing space stays. A line
  // feed kept in a name would start a new line in index.ini, where the rest could read as a
  // heading or a key. Names are cut to 235 bytes: 234 letters and a two-byte character make 236,
  // and since a cut at 235 would split the character, all of it is dropped.
  struct Case {
    const char *name;
    std::wstring display;
    std::string stored;
  } cases[] = {
      {"line feed", L"Kick\n[0000000000000001]\nname=Evil", "Kick [0000000000000001] name=Evil"},
      {"carriage return and tab", L"A\rB\tC\x7f", "A B C "},
      {"long", std::wstring(300, L'x'), std::string(235, 'x')},
      // "é" as two bytes widened with sign extension: not cut in the middle.
      {"UTF-8 at the cut", std::wstring(234, L'y') + Widen("\xc3\xa9"), std::string(234, 'y')},
  };
  // Raised for every case so that each import has its own contents and therefore its own id.
  int frames = 100;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t id = 0;
    ASSERT_EQ(Import(Wav(1, 1, 44100, 16, Ramp(frames++, 1, 0.5), {}), c.display.c_str(), &id), nullptr);
    EXPECT_STREQ(SampleDatabaseGetName(id, nullptr), c.stored.c_str());
  }
  EXPECT_EQ(SampleIndex.count, 4u);
  // The heading inside the first case's name must not have become an entry with id 1.
  EXPECT_EQ(SampleDatabaseGetName(1, nullptr), nullptr);
}

TEST_F(SampleImportTest, TemporaryImportUsesIdOneAndLeavesTheIndex) {
  uint64_t id = 0;
  // An older file under id 1 is not a duplicate: a temporary import replaces it, as the new size
  // of 24 + 400 bytes shows.
  WriteFile("Store/0000000000000001.dat", "old");
  ASSERT_EQ(Import(Wav(1, 1, 44100, 16, Ramp(100, 1, 0.5), {}), L"Preview", &id, 1, 7, true), nullptr);
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(ReadFile("Store/0000000000000001.dat").size(), 24u + 400u);
  // Neither the index file nor the entries in memory learn of a temporary sample, so it cannot be
  // looked up by name.
  EXPECT_FALSE(Exists("Store/index.ini"));
  EXPECT_EQ(SampleIndex.count, 0u);
}

TEST_F(SampleImportTest, LibraryFailures) {
  uint64_t id = 0;
  // The steps below share one library folder. Each obstacle is removed before the next is set up;
  // otherwise a later import would stop at the earlier one and give the wrong message.
  std::string file = Wav(1, 1, 44100, 16, Ramp(100, 1, 0.5), {});
  // A decode failure leaves nothing behind.
  EXPECT_STREQ(Import("RIFX" + file.substr(4), L"Bad", &id), "The file is not in the standard WAV format. (W1)");
  EXPECT_FALSE(Exists("Store/import.dat"));
  EXPECT_FALSE(Exists("Store/index.ini"));
  // "import.dat" is never written through a link.
  mkdir(Path("Store/import.dat").c_str(), 0755);
  // A folder under the working name keeps the file from being opened, which gives I1. This comes
  // before any stored file or index is touched.
  EXPECT_STREQ(Import(file, L"Kick", &id), "The sample library could not be modified. (I1)");
  rmdir(Path("Store/import.dat").c_str());
  // An index that cannot be opened (a folder in its place) takes the stored
  // file away again: without a section it could never be found.
  mkdir(Path("Store/index.ini").c_str(), 0755);
  EXPECT_STREQ(Import(file, L"Kick", &id), "The sample library index could not be modified.");
  // The stored file is in place before the index is opened, so this failure has to undo a step
  // that had already succeeded.
  EXPECT_FALSE(Exists("Store/" + IdText(WavId(file, 7)) + ".dat"));
  EXPECT_FALSE(Exists("Store/import.dat"));
  rmdir(Path("Store/index.ini").c_str());
  // Nor is the index appended to through a symbolic link.
  WriteFile("elsewhere.txt", "outside");
  // Asserted, because without the link the import below would simply succeed and prove nothing.
  ASSERT_EQ(symlink(Path("elsewhere.txt").c_str(), Path("Store/index.ini").c_str()), 0);
  std::string third = Wav(1, 1, 44100, 16, Ramp(102, 1, 0.5), {});
  EXPECT_STREQ(Import(third, L"Kick", &id), "The sample library index could not be modified.");
  EXPECT_EQ(ReadFile("elsewhere.txt"), "outside");
  unlink(Path("Store/index.ini").c_str());
  // A destination the rename cannot replace.
  std::string other = Wav(1, 1, 44100, 16, Ramp(101, 1, 0.5), {});
  // A file cannot be renamed over a folder. The folder inside it also keeps the outer one from
  // being removed as an empty folder.
  mkdir(Path("Store/" + IdText(WavId(other, 7)) + ".dat").c_str(), 0755);
  mkdir(Path("Store/" + IdText(WavId(other, 7)) + ".dat/x").c_str(), 0755);
  EXPECT_STREQ(Import(other, L"Kick", &id), "The imported sample could not be moved into the library. (I5)");
  // No library folder set.
  WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\n");
  // The setting is read again for each import, so removing it takes effect within the same
  // process.
  EXPECT_STREQ(Import(file, L"Kick", &id), "The sample library has not been created yet. (I2)");
}

TEST_F(SampleImportTest, FullDiskLeavesTheIndexAsItWasAndNoFileBehind) {
  uint64_t ids[3] = {};
  for (int i = 0; i < 3; i++) ASSERT_EQ(Import(Wav(1, 1, 44100, 16, Ramp(100 + i, 1, 0.5), {}), L"S", &ids[i]), nullptr);
  // Comment lines make the index bigger than the stored sample below.
  std::string padded = ReadFile("Store/index.ini");
  // Each line is 22 bytes, 880 in all, while the stored sample is 224. A limit just above the
  // index size therefore lets the sample through and stops only the index.
  for (int i = 0; i < 40; i++) padded += ";" + std::string(20, 'p') + "\n";
  WriteFile("Store/index.ini", padded);
  std::vector<std::string> files = List("Store");
  std::string wav = Wav(1, 1, 44100, 16, Ramp(50, 1, 0.5), {});  // stored as 24 + 200 bytes
  // With padded.size() + 10, the section breaks off inside its heading, after the line feed, the
  // bracket and eight digits of the id. With 100, the 224-byte sample is cut first, because it is
  // written before the index is appended to.
  struct Case {
    const char *name;
    uint64_t limit;  // bytes a file may grow to
    const char *message;
  } cases[] = {
      {"the section cut short", padded.size() + 10,
       "The sample library index could not be updated.\r\nTry checking if your drive is low on free space."},
      {"the stored sample cut short", 100,
       "The sample could not be written to the library.\r\nTry checking if your drive is low on free space."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The limit is applied in a child process, so this process can still write files of any size
    // for the import at the end.
    int result = ChildRun(
        [&] {
          uint64_t id = 0;
          const char *error = Import(wav, L"Cut", &id);
          // An import that succeeds returns null and counts as a failure here too.
          return error && strcmp(error, c.message) == 0 ? 0 : 1;
        },
        c.limit, 20);
    EXPECT_EQ(result, 0);
    // The partial section is taken off again and the bytes before it are untouched, comment lines
    // included.
    EXPECT_EQ(ReadFile("Store/index.ini"), padded);
    // Neither a cut sample nor the working file may remain.
    EXPECT_EQ(List("Store"), files);
  }
  // The next import is indexed and found, and so are the ones before.
  uint64_t id = 0;
  // The same WAV again: the failed attempts must not have left anything that makes it count as
  // already imported.
  ASSERT_EQ(Import(wav, L"Next", &id), nullptr);
  EXPECT_STREQ(SampleDatabaseGetName(id, nullptr), "Next");
  for (uint64_t earlier : ids) EXPECT_NE(SampleDatabaseGetName(earlier, nullptr), nullptr);
}

TEST_F(SampleImportTest, ImportFileMessages) {
  std::string wav = Wav(1, 1, 44100, 16, Ramp(100, 1, 0.5), {});
  WriteFile("in/tiny.wav", std::string(16, 'x'));
  WriteFile("in/big.sfz", "");
  // truncate extends the empty file to one byte past the limit without writing the contents, so
  // even the 256 MB case costs little.
  truncate(Path("in/big.sfz").c_str(), SAMPLE_IMPORT_SFZ_LIMIT + 1);
  WriteFile("in/big.wav", "");
  truncate(Path("in/big.wav").c_str(), SAMPLE_IMPORT_FILE_LIMIT + 1);
  WriteFile("in/bad.wav", "RIFX" + wav.substr(4));
  // The upper-case ending must still select the SFZ importer; its message below shows that it did.
  WriteFile("in/text.SFZ", "<region> sample=a.wav\n");
  struct Case {
    const char *name;
    std::string file;
    const char *message;
  } cases[] = {
      {"missing", "in/none.wav", "The selected file could not be accessed."},
      {"16 bytes", "in/tiny.wav", "The file is too small to import."},
      {"large SFZ", "in/big.sfz", "The file is too large to import.\r\nOnly SFZ files less than 4 MB are supported."},
      {"large WAV", "in/big.wav", "The file is too large to import.\r\nSamples must be less than 256 MB."},
      {"bad WAV", "in/bad.wav", "The file is not in the standard WAV format. (W1)"},
      // The SFZ importer reads the text; the sample it names is missing.
      {"SFZ with a missing sample", "in/text.SFZ", "A wave file referenced in the sfz file could not be loaded."},
  };
  // Index of the next dialog, and so also the number shown so far.
  uint64_t shown = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Announced before the call, because the dialog is answered while the import is still running.
    // The argument is the button that is pressed.
    ToolkitHeadlessExpectAlert(0);
    uint64_t id = 0;
    std::wstring path = Widen(Path(c.file));
    EXPECT_FALSE(SampleDatabaseImportFile(nullptr, path.c_str(), L"Name", 0, 0, 1, &id, false));
    EXPECT_EQ(DialogMessage(shown++), c.message);
  }
  WriteFile("in/good.wav", wav);
  uint64_t id = 0;
  std::wstring path = Widen(Path("in/good.wav"));
  EXPECT_TRUE(SampleDatabaseImportFile(nullptr, path.c_str(), L"Good", 0, 0, 1, &id, false));
  // Tag 0 is still hashed, as four zero bytes.
  EXPECT_EQ(id, WavId(wav, 0));
  // A successful import shows no dialog, so the count stays at the six failures above.
  EXPECT_EQ(ToolkitHeadlessDialogCount(), shown);
}

TEST_F(SampleImportTest, DeleteKeepsTheOtherSectionsAndABackup) {
  uint64_t ids[3] = {};
  for (int i = 0; i < 3; i++) ASSERT_EQ(Import(Wav(1, 1, 44100, 16, Ramp(100 + i, 1, 0.5), {}), L"S", &ids[i]), nullptr);
  std::string before = ReadFile("Store/index.ini");
  ToolkitHeadlessExpectAlert(0);  // Yes
  ASSERT_TRUE(SampleDatabaseDelete(nullptr, ids[1]));
  EXPECT_EQ(DialogMessage(0), "Delete the sample?\r\nAll patches that use it will break.");
  // The backup holds the index as it was just before the deletion, with the deleted section still
  // in it.
  EXPECT_EQ(ReadFile("Store/index_backup.ini"), before);
  std::string after = ReadFile("Store/index.ini");
  EXPECT_EQ(after.find(IdText(ids[1])), std::string::npos);
  EXPECT_NE(after.find("[" + IdText(ids[0]) + "]\ncategory=sample\nsubcategory=3\nname=S\n"), std::string::npos);
  // The remaining names are not renumbered: "S (3)" keeps its number although "S (2)" is gone.
  EXPECT_NE(after.find("[" + IdText(ids[2]) + "]\ncategory=sample\nsubcategory=3\nname=S (3)\n"), std::string::npos);
  EXPECT_FALSE(Exists("Store/" + IdText(ids[1]) + ".dat"));
  EXPECT_TRUE(Exists("Store/" + IdText(ids[0]) + ".dat"));
  // The working name of the rewritten index must not stay in the folder.
  EXPECT_FALSE(Exists("Store/index.ini.new"));
  EXPECT_EQ(SampleIndex.count, 2u);
  EXPECT_EQ(SampleDatabaseGetName(ids[1], nullptr), nullptr);
  // Deleting it again.
  ToolkitHeadlessExpectAlert(0);
  // The check for a missing entry comes before the question, so only one dialog appears, at index
  // 1.
  EXPECT_FALSE(SampleDatabaseDelete(nullptr, ids[1]));
  EXPECT_EQ(DialogMessage(1), "This sample has already been deleted.");
}

TEST_F(SampleImportTest, DeleteAnsweredNoChangesNothing) {
  uint64_t id = 0;
  ASSERT_EQ(Import(Wav(1, 1, 44100, 16, Ramp(100, 1, 0.5), {}), L"S", &id), nullptr);
  std::string before = ReadFile("Store/index.ini");
  ToolkitHeadlessExpectAlert(1);  // No
  EXPECT_FALSE(SampleDatabaseDelete(nullptr, id));
  EXPECT_EQ(ReadFile("Store/index.ini"), before);
  EXPECT_TRUE(Exists("Store/" + IdText(id) + ".dat"));
  // The question comes before any work on files: answering No does not even make a backup.
  EXPECT_FALSE(Exists("Store/index_backup.ini"));
}

TEST_F(SampleImportTest, DeleteRefusals) {
  // A section written with lower-case digits is still the same id and goes too.
  WriteFile("Store/index.ini", "[00000000000000ab]\nname=Lower\n[0000000000000010]\nname=Keep\n");
  // The index file was written directly, so the entries in memory have to be replaced by what it
  // says.
  SampleDatabaseClear();
  SampleDatabaseLoadIndex();
  ToolkitHeadlessExpectAlert(0);
  // Succeeds although no stored file exists for this id: a missing .dat file does not stop the
  // section from being removed.
  ASSERT_TRUE(SampleDatabaseDelete(nullptr, 0xab));
  // The rewrite puts an empty line before the kept heading and adds no category or subcategory to
  // a section that had none.
  EXPECT_EQ(ReadFile("Store/index.ini"), "\n[0000000000000010]\nname=Keep\n");
  // A factory entry.
  SampleIndexEntry entry = {const_cast<char *>("Rom"), 0x99, 1, 0, 1};
  // The last value marks the entry as a factory one. It exists only in memory and has no section
  // in index.ini.
  SampleDatabaseAddEntry(&entry);
  ToolkitHeadlessExpectAlert(0);
  EXPECT_FALSE(SampleDatabaseDelete(nullptr, 0x99));
  // Dialog 0 was the question for the first deletion. A factory entry is refused without asking,
  // so this is dialog 1.
  EXPECT_EQ(DialogMessage(1), "This sample is in the factory ROM and cannot be deleted.");
  // The library setting gone: the index cannot be rewritten.
  WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\n");
  // Two alerts are needed: first the question, dialog 2, and then the failure message, dialog 3.
  ToolkitHeadlessExpectAlert(0);
  ToolkitHeadlessExpectAlert(0);
  EXPECT_FALSE(SampleDatabaseDelete(nullptr, 0x10));
  EXPECT_EQ(DialogMessage(3), "The sample database could not be updated.");
}
