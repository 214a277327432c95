// Built programs started as a user starts them: by name through PATH from another
// folder, finding the pack beside them; the standalone's report of the preferences file.
#include <gtest/gtest.h>
#include <libgen.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_home.h"

namespace {

class ProgramStartTest : public TempHome {};

std::string FolderOf(const char *program) {
  std::string copy = program;
  return dirname(copy.data());
}

}  // namespace

TEST_F(ProgramStartTest, AProgramFoundThroughPathFindsThePackBesideIt) {
  // The folder the build put it in, and a link to it elsewhere: the pack is
  // beside the program itself, not beside the link nor in the current folder.
  WriteFile("links/.keep", "");
  ASSERT_EQ(symlink(SOLVANE_STANDALONE_PATH, Path("links/solvane_standalone").c_str()), 0);
  for (const std::string &pathFolder : {FolderOf(SOLVANE_STANDALONE_PATH), Path("links")}) {
    ProgramStart start = {};
    start.folder = home;
    start.pathFolder = pathFolder;
    EXPECT_EQ(RunProgramStarted("solvane_standalone", {}, Path("out.txt"), Path("errors.txt"), start), 0)
        << pathFolder << ": " << ReadFile("errors.txt");
    EXPECT_NE(ReadFile("out.txt").find("Patch: init, resource pack of "), std::string::npos)
        << pathFolder << ": " << ReadFile("out.txt");
  }
}

TEST_F(ProgramStartTest, StandaloneSaysWhetherThePreferencesFileAndItsFolderAreThere) {
  std::string file = Path("Library/Preferences/kovel.audio.ini");
  struct Case {
    const char *make;  // made below HOME first, or null
    std::string line;
  } cases[] = {
      {nullptr, "Preferences: " + file + " (not there, nor its folder; settings are not kept until the folder exists)\n"},
      {"Library/Preferences/.keep", "Preferences: " + file + " (not there yet; made when a setting is saved)\n"},
      {"Library/Preferences/kovel.audio.ini", "Preferences: " + file + "\n"},
  };
  for (const Case &c : cases) {
    if (c.make) WriteFile(c.make, "");
    ProgramStart start = {};
    start.folder = "/";
    ASSERT_EQ(RunProgramStarted(SOLVANE_STANDALONE_PATH, {}, Path("out.txt"), Path("errors.txt"), start), 0)
        << ReadFile("errors.txt");
    std::string out = ReadFile("out.txt");
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
  }
}
