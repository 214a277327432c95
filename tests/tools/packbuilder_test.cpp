// The pack builder on a small manifest of its own: items concatenated in
// order, generated items from their own folder, offsets and sizes in the
// tables, the build id closing the pack.
#include "base/hash.h"
#include "tests/support/temp_home.h"

#include <stdlib.h>
#include <string>

namespace {

// Writes a manifest and its source files into a temporary home, runs the pack builder on them
// through the shell, and checks the exit status, the pack bytes, the text of the generated tables
// and the error messages. Build starts the tool at once, so sources and list files have to be
// written before it is called. It replaces the manifest and the captured errors on a later call in
// the same test, so a message must be read before the next Build. Expected offsets are running
// sums of the sizes of the contents written, which is why those are short strings of different
// lengths.
class PackBuilderTest : public TempHome {
 protected:
  // The generated folder is passed when named (the optional fifth argument).
  int Build(const std::string &manifest, const std::string &generated = "") {
    WriteFile("res/manifest.txt", manifest);
    // Single quotes keep a path with spaces together as one argument for the shell.
    std::string command = std::string(SOLVANE_PACKBUILDER_PATH) + " '" + Path("res/manifest.txt") + "' '" +
                          Path("res") + "' '" + Path("out/respack.dat") + "' '" + Path("out/tables.cpp") + "'";
    // Left out entirely when empty, rather than passed as an empty argument, so the tool sees four
    // arguments and the missing-folder failures can be provoked.
    if (!generated.empty()) command += " '" + Path(generated) + "'";
    // The redirection truncates the file, so it holds the messages of the latest run alone.
    command += " 2>'" + Path("errors.txt") + "'";
    // Gives the tool an existing output folder; nothing else in these tests writes below "out"
    // beforehand.
    WriteFile("out/.keep", "");
    // This is a wait status, not a plain exit code, so callers compare it with 0 and nothing else.
    // A program that could not be started is non-zero too, which is why the failure tests also
    // look for a message.
    return system(command.c_str());
  }
};

}  // namespace

TEST_F(PackBuilderTest, ConcatenatesItemsAndWritesTheirTables) {
  WriteFile("res/a.bin", "AAAA");
  WriteFile("res/sub/b.bin", "BBBBBB");
  ASSERT_EQ(Build("# comment\nitem first a.bin\n\nitem second sub/b.bin\n"), 0) << ReadFile("errors.txt");
  std::string pack = ReadFile("out/respack.dat");
  // Two items without padding between them, then an 8-byte trailer: 18 bytes.
  ASSERT_EQ(pack.size(), 4u + 6u + 8u);
  EXPECT_EQ(pack.substr(0, 10), "AAAABBBBBB");
  // The id covers the 10 item bytes and leaves out the trailer that stores it.
  uint64_t id = HashFnv1a64(pack.data(), 10, nullptr, 0), trailer = 0;
  // Least significant byte first: pack[10] gives bits 0-7 and pack[17] bits 56-63. Without the
  // inner cast a char of 0x80 or more could be sign-extended and set all the higher bits.
  for (int i = 0; i < 8; i++) trailer |= static_cast<uint64_t>(static_cast<uint8_t>(pack[10 + i])) << (8 * i);
  EXPECT_EQ(trailer, id);
  std::string tables = ReadFile("out/tables.cpp");
  // Name, offset, size: the second item starts at 4, where the first one ends.
  EXPECT_NE(tables.find("{\"first\", 0, 4}"), std::string::npos) << tables;
  EXPECT_NE(tables.find("{\"second\", 4, 6}"), std::string::npos);
  // The total includes the trailer, unlike the item sizes, which add up to 10.
  EXPECT_NE(tables.find("ResPackBytes = 18ull"), std::string::npos);
  char expected[64];
  // Padded to 16 digits, so an id with leading zeros still matches the table's spelling.
  snprintf(expected, sizeof(expected), "0x%016llxull", static_cast<unsigned long long>(id));
  EXPECT_NE(tables.find(expected), std::string::npos);
}

TEST_F(PackBuilderTest, BadManifestsFailWithoutLeavingAPack) {
  EXPECT_NE(Build("item only-a-name\n"), 0);
  EXPECT_NE(ReadFile("errors.txt").find("manifest.txt:1"), std::string::npos);
  EXPECT_NE(Build("item missing nothere.bin\n"), 0);
  EXPECT_NE(ReadFile("errors.txt").find("nothere.bin"), std::string::npos);
  // One check covers both runs, since neither may leave a pack.
  EXPECT_FALSE(Exists("out/respack.dat"));
}

TEST_F(PackBuilderTest, GeneratedItemsComeFromTheGeneratedFolder) {
  WriteFile("res/a.bin", "AAAA");
  // The same name as in "res" with other contents, so the packed bytes tell which folder was read.
  WriteFile("gen/a.bin", "generated");
  ASSERT_EQ(Build("item first a.bin\ngenerated second a.bin\n", "gen"), 0) << ReadFile("errors.txt");
  EXPECT_EQ(ReadFile("out/respack.dat").substr(0, 13), "AAAAgenerated");
  std::string tables = ReadFile("out/tables.cpp");
  EXPECT_NE(tables.find("{\"first\", 0, 4}"), std::string::npos) << tables;
  EXPECT_NE(tables.find("{\"second\", 4, 9}"), std::string::npos);
}

TEST_F(PackBuilderTest, GeneratedItemWithoutTheGeneratedFolderFails) {
  WriteFile("gen/a.bin", "generated");
  EXPECT_NE(Build("generated second a.bin\n"), 0);
  EXPECT_NE(ReadFile("errors.txt").find("GENERATED_DIR"), std::string::npos);
  // With the folder given, the failure has to come from the absent file, and the message must name
  // it.
  EXPECT_NE(Build("generated missing nothere.bin\n", "gen"), 0);
  EXPECT_NE(ReadFile("errors.txt").find("nothere.bin"), std::string::npos);
  EXPECT_FALSE(Exists("out/respack.dat"));
}

TEST_F(PackBuilderTest, FactoryPatchesFollowTheItemsInByteOrderOfTheirPaths) {
  WriteFile("res/a.bin", "AAAA");
  WriteFile("gen/patches/Factory Pads/PD Death Valley.synthpatch", "valley");
  WriteFile("gen/patches/Factory Pads/PD Death Valley Reprise.synthpatch", "reprise");
  WriteFile("gen/patches/Factory Basses/BA \"Q\".synthpatch", "bass");
  // Listed in neither path order nor the order they were written, so the sorted result can't come
  // from the list by chance.
  WriteFile("gen/patches.list",
            "Factory Pads/PD Death Valley.synthpatch\nFactory Basses/BA \"Q\".synthpatch\n"
            "Factory Pads/PD Death Valley Reprise.synthpatch\n");
  ASSERT_EQ(Build("item first a.bin\npatches factory patches.list\n", "gen"), 0) << ReadFile("errors.txt");
  // " Reprise" sorts before ".synthpatch": a space is below a full stop.
  EXPECT_EQ(ReadFile("out/respack.dat").substr(0, 21), "AAAAbassreprisevalley");
  std::string tables = ReadFile("out/tables.cpp");
  EXPECT_NE(tables.find("FactoryDirectoryCount = 3;"), std::string::npos) << tables;
  // A row holds the size, the path below the generated folder and a wide display name without
  // category or extension. The quotes in the name must be escaped in both strings for the tables
  // to compile.
  size_t bass = tables.find("{4u, \"patches/Factory Basses/BA \\\"Q\\\".synthpatch\", L\"BA \\\"Q\\\"\"}");
  size_t reprise = tables.find("{7u, \"patches/Factory Pads/PD Death Valley Reprise.synthpatch\", L\"PD Death Valley Reprise\"}");
  size_t valley = tables.find("{6u, \"patches/Factory Pads/PD Death Valley.synthpatch\", L\"PD Death Valley\"}");
  ASSERT_NE(bass, std::string::npos) << tables;
  ASSERT_NE(reprise, std::string::npos);
  ASSERT_NE(valley, std::string::npos);
  // Positions in the text stand for row order, which must be that of the packed bytes.
  EXPECT_LT(bass, reprise);
  EXPECT_LT(reprise, valley);
  size_t offsets = tables.find("FactoryDirectoryOffsets[] = {");
  ASSERT_NE(offsets, std::string::npos);
  // The search starts at the array, so equal numbers elsewhere can't match. The patches follow the
  // 4 bytes of a.bin: 4, then 4 + 4 = 8, then 8 + 7 = 15.
  EXPECT_NE(tables.find("4ull,\n    8ull,\n    15ull,\n", offsets), std::string::npos) << tables;
}

TEST_F(PackBuilderTest, FactoryPatchListsTheTablesCannotSpellFail) {
  // This file exists, so the first row below can be refused for its missing category alone.
  WriteFile("gen/patches/x.synthpatch", "x");
  // In turn: no category, a folder too many, a wrong extension, a backslash and a control
  // character. The last four name files that were never written, yet the message must be about the
  // form of the row.
  for (const char *row : {"x.synthpatch", "A/B/x.synthpatch", "A/x.txt", "A/back\\slash.synthpatch", "A/\x7f.synthpatch"}) {
    WriteFile("gen/patches.list", std::string(row) + "\n");
    EXPECT_NE(Build("patches factory patches.list\n", "gen"), 0) << row;
    EXPECT_NE(ReadFile("errors.txt").find("Category/Name.synthpatch"), std::string::npos) << row;
  }
  EXPECT_NE(Build("patches factory patches.list\n"), 0);  // no generated folder
  EXPECT_FALSE(Exists("out/respack.dat"));
}

TEST_F(PackBuilderTest, TutorialsJoinTheDirectoryAfterThePatches) {
  WriteFile("gen/patches/Factory Pads/PD One.synthpatch", "pad");
  WriteFile("gen/tutorials/Tour 2.tutorial", "two");
  WriteFile("gen/tutorials/First Steps.tutorial", "first");
  WriteFile("gen/patches.list", "Factory Pads/PD One.synthpatch\n");
  // Listed in reverse, to show that tutorials are sorted as well.
  WriteFile("gen/tutorials.list", "Tour 2.tutorial\nFirst Steps.tutorial\n");
  ASSERT_EQ(Build("patches factory patches.list\ntutorials guide tutorials.list\n", "gen"), 0)
      << ReadFile("errors.txt");
  EXPECT_EQ(ReadFile("out/respack.dat").substr(0, 11), "padfirsttwo");
  std::string tables = ReadFile("out/tables.cpp");
  EXPECT_NE(tables.find("FactoryDirectoryCount = 3;"), std::string::npos) << tables;
  size_t pad = tables.find("{3u, \"patches/Factory Pads/PD One.synthpatch\", L\"PD One\"}");
  // Tutorials have no category, so the path has one folder fewer than a patch's.
  size_t first = tables.find("{5u, \"tutorials/First Steps.tutorial\", L\"First Steps\"}");
  size_t two = tables.find("{3u, \"tutorials/Tour 2.tutorial\", L\"Tour 2\"}");
  ASSERT_NE(pad, std::string::npos) << tables;
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(two, std::string::npos);
  EXPECT_LT(pad, first);
  EXPECT_LT(first, two);
  // The offsets run on from patches to tutorials in one array: 0, 0 + 3 = 3, 3 + 5 = 8.
  EXPECT_NE(tables.find("0ull,\n    3ull,\n    8ull,\n"), std::string::npos) << tables;

  // A folder in the path, a patch's extension, and an extension with no name before it.
  for (const char *row : {"A/x.tutorial", "x.synthpatch", ".tutorial"}) {
    WriteFile("gen/tutorials.list", std::string(row) + "\n");
    EXPECT_NE(Build("tutorials guide tutorials.list\n", "gen"), 0) << row;
    EXPECT_NE(ReadFile("errors.txt").find("Name.tutorial"), std::string::npos) << row;
  }
}
