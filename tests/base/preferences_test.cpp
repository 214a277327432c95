// The preferences file in a temporary HOME: reading keys, the byte-exact
// rewrite rules, odd or oversized files, and failed, racing or linked rewrites.
#include "base/preferences.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace {

// Runs the preferences functions against a real file below a temporary home and compares the whole
// text after each write. PreferencesWrite takes the file through the INI reader and writer, so a
// rewrite also normalises the lines it doesn't change. Several tests check the opposite: values,
// sizes or failures for which the file must stay byte for byte as it was. The last group has
// threads and child processes write at once, then replaces the file with a link.
const char PrefsFile[] = "Library/Preferences/kovel.audio.ini";

// Turns a missing key into a text of its own, so tests can tell it from an empty value, and frees
// the buffer that PreferencesRead hands over.
std::wstring ReadKey(const wchar_t *key) {
  wchar_t *value = PreferencesRead(key, 0);
  if (!value) return L"<absent>";
  std::wstring text = value;
  free(value);
  return text;
}

}  // namespace

class PreferencesTest : public TempHome {
 protected:
  // The base goes first because Path() needs the temporary home, then the parent before the child.
  // The folders must be made here, since PreferencesWrite doesn't create them.
  void SetUp() override {
    TempHome::SetUp();
    mkdir(Path("Library").c_str(), 0775);
    mkdir(Path("Library/Preferences").c_str(), 0775);
  }
  std::string Prefs() const { return ReadFile(PrefsFile); }
};

TEST_F(PreferencesTest, PathFollowsHome) {
  char path[4096];
  ASSERT_TRUE(PreferencesPath(path, sizeof(path)));
  EXPECT_EQ(std::string(path), Path(PrefsFile));
  char small[8];
  // A buffer too small for the path is a refusal, not a shortened path that would name another
  // file.
  EXPECT_FALSE(PreferencesPath(small, sizeof(small)));
}

TEST_F(PreferencesTest, FirstWriteCreatesTheFile) {
  PreferencesWrite(L"UIScale", L"150");
  // The empty line before a header is written even at the very top of the file, which is why the
  // expected texts below begin with a line feed.
  EXPECT_EQ(Prefs(), "\n[Solvane]\nUIScale=150\n");
  struct stat info;
  ASSERT_EQ(stat(Path(PrefsFile).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u & ~static_cast<unsigned>(umask(umask(0))));
  EXPECT_EQ(ReadKey(L"UIScale"), L"150");
  EXPECT_EQ(PreferencesReadInteger(L"UIScale"), 150);
}

// A write replaces every matching key in [Solvane]. If there is none, the new line goes to the end
// of that section, before the next header, and if the section is missing it is added at the end of
// the file.
TEST_F(PreferencesTest, RewriteRules) {
  struct Case {
    const char *name;
    std::string before;
    const wchar_t *key, *value;
    std::string after;
  } cases[] = {
      {"replace in place", "\n[Solvane]\nk=1\n\n[Other]\nz=9\n", L"k", L"2", "\n[Solvane]\nk=2\n\n[Other]\nz=9\n"},
      {"new key before the next section", "\n[Solvane]\nk=1\n\n[Other]\nz=9\n", L"n", L"5",
       "\n[Solvane]\nk=1\nn=5\n\n[Other]\nz=9\n"},
      {"no product section", "[Other]\nz=9\n", L"n", L"5", "\n[Other]\nz=9\n\n[Solvane]\nn=5\n"},
      {"product section last", "[Other]\nz=9\n[Solvane]\nk=1", L"n", L"5", "\n[Other]\nz=9\n\n[Solvane]\nk=1\nn=5\n"},
      {"duplicates all replaced", "[Solvane]\nk=1\nk=2\n", L"k", L"3", "\n[Solvane]\nk=3\nk=3\n"},
      {"normalises the rest", "  top=1\n\n\n[Solvane]\r\n;c\n  k=1\n", L"k", L"2", "top=1\n\n[Solvane]\n;c\nk=2\n"},
      {"same key in other section untouched", "[Other]\nk=1\n", L"k", L"2", "\n[Other]\nk=1\n\n[Solvane]\nk=2\n"},
      {"section names are case-sensitive", "[solvane]\nk=1\n", L"k", L"2", "\n[solvane]\nk=1\n\n[Solvane]\nk=2\n"},
      {"empty value", "[Solvane]\nk=1\n", L"k", L"", "\n[Solvane]\nk=\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from its own text, so no case depends on the one before.
    WriteFile(PrefsFile, c.before);
    PreferencesWrite(c.key, c.value);
    EXPECT_EQ(Prefs(), c.after);
  }
}

TEST_F(PreferencesTest, ReadGivesTheFirstOfDuplicatesInTheProductSectionOnly) {
  // The first k stands before any header and the second in [Other], so neither may be returned.
  // The number -42 has blanks before it and letters behind it, and 99999999999 is beyond an int
  // and stops at 2147483647.
  WriteFile(PrefsFile, "k=0\n[Other]\nk=9\n[Solvane]\nk=1\nk=2\nnum=  -42abc\nbig=99999999999\n");
  EXPECT_EQ(ReadKey(L"k"), L"1");
  EXPECT_EQ(ReadKey(L"K"), L"<absent>");
  EXPECT_EQ(ReadKey(L"missing"), L"<absent>");
  EXPECT_EQ(PreferencesReadInteger(L"num"), -42);
  EXPECT_EQ(PreferencesReadInteger(L"big"), 2147483647);
  EXPECT_EQ(PreferencesReadInteger(L"missing"), 0);
}

TEST_F(PreferencesTest, ReadAllocatesRoomForExtraCharacters) {
  WriteFile(PrefsFile, "[Solvane]\nUserPatches=/x\n");
  wchar_t *value = PreferencesRead(L"UserPatches", 32);
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, L"/x");
  wcscat(value, L"/Leads/*");  // up to extra / 4 more characters fit
  EXPECT_STREQ(value, L"/x/Leads/*");
  free(value);
}

TEST_F(PreferencesTest, HighBytesRoundTripAndWideCharactersKeepTheirLowByte) {
  std::wstring folder = Widen("/Users/Jos\xC3\xA9/Skins");
  PreferencesWrite(L"CustomSkin", folder.c_str());
  EXPECT_EQ(ReadKey(L"CustomSkin"), folder);
  EXPECT_NE(Prefs().find("/Users/Jos\xC3\xA9/Skins"), std::string::npos);

  const wchar_t wide[] = {L'/', L'a', 0x263A, 0};
  PreferencesWrite(L"CustomSkin", wide);
  // 0x263A keeps only its low byte 0x3A, which is ':', so such a character does not survive the
  // round trip.
  EXPECT_EQ(ReadKey(L"CustomSkin"), (std::wstring{L'/', L'a', 0x3A}));
}

TEST_F(PreferencesTest, ValuesThatCannotBeStoredChangeNothing) {
  PreferencesWrite(L"k", L"1");
  std::string before = Prefs();
  // Stored as it is, the line feed would end the value and make the rest a second key, which the
  // UIScale check below would find.
  PreferencesWrite(L"k", L"two\nUIScale=999");
  // 0x100 has a low byte of zero, which would end the stored text after the 'a'.
  const wchar_t narrowsToZero[] = {L'a', 0x100, L'b', 0};
  PreferencesWrite(L"k", narrowsToZero);
  EXPECT_EQ(Prefs(), before);
  EXPECT_EQ(ReadKey(L"UIScale"), L"<absent>");
}

TEST_F(PreferencesTest, MissingFolderOrHomeWritesNothing) {
  // rmdir works here only because nothing has been written yet.
  rmdir(Path("Library/Preferences").c_str());
  PreferencesWrite(L"k", L"1");
  EXPECT_FALSE(Exists(PrefsFile));
  EXPECT_EQ(ReadKey(L"k"), L"<absent>");
  // Without HOME there is no path to build: reads must report the key as absent and writes must
  // simply return.
  unsetenv("HOME");
  PreferencesWrite(L"k", L"1");
  EXPECT_EQ(ReadKey(L"k"), L"<absent>");
  EXPECT_EQ(PreferencesReadInteger(L"k"), 0);
}

TEST_F(PreferencesTest, OversizedFileIsReadToTheLimitAndNeverRewritten) {
  std::string body = "[Solvane]\nk=1\n[Pad]\n";
  std::string filler = "x=" + std::string(98, 'y') + "\n";
  while (body.size() < 1200000) body += filler;
  // A second product section placed past 1200000 bytes, so that its key is seen only if the whole
  // file is read.
  body += "[Solvane]\ntail=1\n";
  WriteFile(PrefsFile, body);
  EXPECT_EQ(ReadKey(L"k"), L"1");
  EXPECT_EQ(ReadKey(L"tail"), L"<absent>");  // beyond the read limit
  PreferencesWrite(L"k", L"2");
  // A rewrite made from the part that was read would drop everything beyond the limit, so the
  // write has to be given up.
  EXPECT_EQ(Prefs(), body);  // no tail lost
}

TEST_F(PreferencesTest, RewriteThatWouldFillTheBufferIsNotWritten) {
  // Under the read limit, but normalising adds an empty line before every header.
  std::string body = "[Solvane]\nk=1\n";
  while (body.size() < 999000) body += "[S]\n";
  // Each "[S]" line grows from 4 to 5 bytes with its empty line, so about 999000 bytes would
  // become nearly 1250000.
  WriteFile(PrefsFile, body);
  PreferencesWrite(L"k", L"2");
  EXPECT_EQ(Prefs(), body);
}

TEST_F(PreferencesTest, BinaryAndTruncatedFilesNeverCrashOrLoseTheProductSection) {
  std::string binary;
  // 131 is odd, so the low byte runs through all 256 values, 16 times over. Zeros, brackets, '='
  // and line feeds therefore all occur.
  for (int i = 0; i < 4096; i++) binary.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
  WriteFile(PrefsFile, binary);
  // The result doesn't matter; the read only has to come back.
  ReadKey(L"UIScale");
  PreferencesWrite(L"UIScale", L"200");
  EXPECT_EQ(ReadKey(L"UIScale"), L"200");

  WriteFile(PrefsFile, "[Solvane]\nUIScale=1");
  EXPECT_EQ(PreferencesReadInteger(L"UIScale"), 1);
  // The unclosed header gives a section called "Solva", which must not pass for the product
  // section.
  WriteFile(PrefsFile, "[Solva");
  EXPECT_EQ(ReadKey(L"UIScale"), L"<absent>");
  PreferencesWrite(L"UIScale", L"125");
  EXPECT_EQ(ReadKey(L"UIScale"), L"125");
}

TEST_F(PreferencesTest, WriteNumberFormatsUnsigned) {
  PreferencesWriteNumber(L"UISkin", 65535);
  EXPECT_EQ(ReadKey(L"UISkin"), L"65535");
  // The largest 32-bit value; formatted as a signed number it would come out as -1.
  PreferencesWriteNumber(L"UIRefresh", 4294967295u);
  EXPECT_EQ(ReadKey(L"UIRefresh"), L"4294967295");
}

TEST_F(PreferencesTest, KeysCompareOverTheirWholeLength) {
  // The length keeps the embedded zero and stops just before the last line feed. Compared as C
  // strings, "Volume\0x" would pass for "Volume" and give 5.
  WriteFile(PrefsFile, std::string("[Solvane]\nVolume\0x=5\nVol=3\nVolume=7\n", 35));
  EXPECT_EQ(ReadKey(L"Volume"), L"7");
  EXPECT_EQ(ReadKey(L"Vol"), L"3");
}

// ---- Rewrites that fail, race or go through a link ----

TEST_F(PreferencesTest, AWriteThatFailsLeavesTheOldFileWhole) {
  std::string body = "[Solvane]\nUIScale=150\nUserPatches=/some/folder\n[Other]\n";
  // The hundred lines add about 3.7 KB, well over the child's limit of 1024 bytes.
  for (int i = 0; i < 100; i++) body += "key" + std::to_string(i) + "=" + std::string(30, 'v') + "\n";
  WriteFile(PrefsFile, body);
  // Writes past 1 KiB fail, as on a full disk: the rewrite cannot complete.
  int result = ChildRun(
      [] {
        PreferencesWrite(L"UIScale", L"200");
        return 0;
      },
      1024, 20);
  // The child returns 0 however the write went, so this only shows that it wasn't killed or timed
  // out. The comparison of the file below is the real check.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Prefs(), body);
  // The lock file stays after a write, and a temporary file from the failed one must not.
  EXPECT_EQ(List("Library/Preferences"), (std::vector<std::string>{"kovel.audio.ini", "kovel.audio.ini.lock"}));
  EXPECT_EQ(ReadKey(L"UserPatches"), L"/some/folder");
}

TEST_F(PreferencesTest, ConcurrentWritersFromThreadsAndProcessesLoseNothing) {
  WriteFile(PrefsFile, "[Solvane]\nKeep=1\n");
  // Four processes and four threads with 30 rounds each make 240 rewrites of one file.
  constexpr int Writers = 4, Rounds = 30;
  // Forked first, so that no thread of this process exists in the children.
  std::vector<pid_t> children;
  for (int p = 0; p < Writers; p++)
    children.push_back(ChildStart(
        [p] {
          std::wstring key = L"Process" + std::to_wstring(p);
          // Each writer counts up under a key of its own. A rewrite based on an old copy would put
          // back a smaller number for somebody else's key, and after that writer's last round
          // nothing would correct it.
          for (int r = 1; r <= Rounds; r++) PreferencesWriteNumber(key.c_str(), static_cast<uint32_t>(r));
          return 0;
        },
        0, 60));
  std::vector<std::thread> threads;
  for (int t = 0; t < Writers; t++)
    threads.emplace_back([t] {
      std::wstring key = L"Thread" + std::to_wstring(t);
      for (int r = 1; r <= Rounds; r++) PreferencesWriteNumber(key.c_str(), static_cast<uint32_t>(r));
    });
  // Threads and children must all have finished before the file is read for the final numbers.
  for (std::thread &thread : threads) thread.join();
  for (pid_t child : children) EXPECT_EQ(ChildWait(child), 0);

  std::string text = Prefs();
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_EQ(PreferencesReadInteger(L"Keep"), 1);
  for (int i = 0; i < Writers; i++) {
    EXPECT_EQ(PreferencesReadInteger((L"Process" + std::to_wstring(i)).c_str()), Rounds) << i;
    EXPECT_EQ(PreferencesReadInteger((L"Thread" + std::to_wstring(i)).c_str()), Rounds) << i;
  }
  EXPECT_EQ(List("Library/Preferences"), (std::vector<std::string>{"kovel.audio.ini", "kovel.audio.ini.lock"}));
}

TEST_F(PreferencesTest, ALinkedFileStaysALinkAndItsTargetGetsTheValue) {
  WriteFile("Dotfiles/solvane.ini", "[Solvane]\nKeep=1\n");
  ASSERT_EQ(symlink(Path("Dotfiles/solvane.ini").c_str(), Path(PrefsFile).c_str()), 0);
  PreferencesWrite(L"UIScale", L"175");
  struct stat info;
  // lstat looks at the link itself; stat would follow it and report a regular file.
  ASSERT_EQ(lstat(Path(PrefsFile).c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  // The new text has to land in the file behind the link. Renaming a fresh file over the link's
  // own path would have replaced the link and left this one without UIScale.
  EXPECT_EQ(ReadFile("Dotfiles/solvane.ini"), "\n[Solvane]\nKeep=1\nUIScale=175\n");
  EXPECT_EQ(ReadKey(L"UIScale"), L"175");
  EXPECT_EQ(ReadKey(L"Keep"), L"1");
}
