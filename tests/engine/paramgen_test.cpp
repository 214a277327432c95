// The parameter table generator: the checked-in files are what it writes now,
// runs expand as documented, and faulty sources are refused at their line.
#include <gtest/gtest.h>
#include <string>

#include "tests/support/temp_home.h"

namespace {

// Runs the generator as a separate program on a source file, with the temporary HOME as its output
// folder. The tests then judge it by its exit status, the two files it writes and the text in
// errors.txt.
class ParamgenTest : public TempHome {
 protected:
  // Runs the generator with its standard error in "errors.txt".
  int Run(const std::string &source, const std::string &folder) {
    return RunProgram(SOLVANE_PARAMGEN_PATH, {source, folder}, "", Path("errors.txt"));
  }

  // Writes text as "p.table" and runs the generator on it into HOME.
  int RunOnText(const std::string &text) {
    // The file name matters: it reappears in the generated static_assert message and at the start
    // of each error.
    WriteFile("p.table", text);
    return Run(Path("p.table"), home);
  }
};

std::string ReadSourceFile(const std::string &relative) {
  return ReadWholeFile(std::string(SOLVANE_SOURCE_DIR) + "/" + relative);
}

}  // namespace

// Generates into HOME, so the checked-in copies are only read and a stale one is reported, not
// overwritten.
TEST_F(ParamgenTest, CheckedInFilesAreUpToDate) {
  ASSERT_EQ(Run(std::string(SOLVANE_SOURCE_DIR) + "/engine/parameters.table", home), 0) << ReadFile("errors.txt");
  for (const char *file : {"parameter_table.cpp", "parameter_ids.h"}) {
    // Compared as a bool so that a mismatch does not print both whole files.
    bool same = ReadFile(file) == ReadSourceFile(std::string("engine/") + file);
    EXPECT_TRUE(same) << "engine/" << file
                      << " is stale; rebuild it with the target solvane_parameter_table_update";
  }
}

TEST_F(ParamgenTest, RunsExpandIntoRows) {
  // The source mixes a comment, a blank line, a CRLF ending and a run of two rows. In the tooltip
  // only the outermost quotes delimit; the inner quotes and the backslash are plain text, which
  // the output has to escape.
  ASSERT_EQ(RunOnText("# comment\n"
                      "0 | Level | Lvl | 0.5 | - | VOLUME | no | - | -\n"
                      "1 | On | On | 1 | - | SWITCH | no | - | -\r\n"
                      "\n"
                      "2-3 | Tone A / Tone B | TnA / TnB | 0.25 | 16 | PERCENT | yes | 1 | 5 / 6\n"
                      "[tooltips]\n"
                      "0, 2-3 | \"Say \"hi\" \\ there\"\n"),
            0)
      << ReadFile("errors.txt");
  std::string table = ReadFile("parameter_table.cpp");
  // A dash becomes 0 for steps and enable, and -1 for the unit value; a row without a tooltip gets
  // nullptr. In the run 2-3 the names and unit values are dealt out one per row (5, then 6), while
  // the single default, step count, kind and tooltip are repeated.
  const char *tableLines[] = {
      "static_assert(PARAMETER_COUNT == 4, \"p.table and PARAMETER_COUNT disagree\");\n",
      "    /*   0 */ {\"Level\", \"Lvl\", 0.5f, 0, 0, PARAM_KIND_VOLUME, L\"Say \\\"hi\\\" \\\\ there\", 0, -1},\n"
      "    /*   1 */ {\"On\", \"On\", 1.0f, 0, 0, PARAM_KIND_SWITCH, nullptr, 0, -1},\n"
      "    /*   2 */ {\"Tone A\", \"TnA\", 0.25f, 16, 1, PARAM_KIND_PERCENT, L\"Say \\\"hi\\\" \\\\ there\", 1, 5},\n"
      "    /*   3 */ {\"Tone B\", \"TnB\", 0.25f, 16, 1, PARAM_KIND_PERCENT, L\"Say \\\"hi\\\" \\\\ there\", 1, 6},\n"
      "};\n",
  };
  // The rows and the closing brace form one search string, so their order and the absence of
  // further rows are checked as well.
  for (const char *line : tableLines) EXPECT_NE(table.find(line), std::string::npos) << line << "in\n" << table;
  std::string ids = ReadFile("parameter_ids.h");
  // Ids come from the long names, in capitals with spaces as underscores: "Tone A" gives
  // PARAM_TONE_A.
  EXPECT_NE(ids.find("  PARAM_LEVEL = 0,\n  PARAM_ON = 1,\n  PARAM_TONE_A = 2,\n  PARAM_TONE_B = 3,\n};\n"),
            std::string::npos)
      << ids;
}

TEST_F(ParamgenTest, FaultySourcesAreRefusedAtTheirLine) {
  const std::string good = "0 | A | A | 0 | - | SWITCH | no | - | -\n";
  // Some cases are subtle. Enable row 0 is refused because 0 already means none in the table, and
  // a row may not enable itself. "A b" and "A-B" are different names but would both become
  // PARAM_A_B.
  struct Case {
    std::string text;
    // Counted from 1; an empty source has no line to blame and reports 0.
    int line;
    const char *message;
  } cases[] = {
      {"", 0, "no rows"},
      {"0 | A | A | 0 | - | SWITCH | no | -\n", 1, "expected 9 columns"},
      {good + "2 | B | B | 0 | - | SWITCH | no | - | -\n", 2, "index 2 out of order; expected 1"},
      {"0-1 | A / B / C | A / B | 0 | - | SWITCH | no | - | -\n", 1, "3 names for a run of 2 rows"},
      {"0-1 | A / B | AB | 0 | - | SWITCH | no | - | -\n", 1, "1 short names for a run of 2 rows"},
      {"0-2 | A / B / C | A / B / C | 0 | - | SWITCH | no | - | 1 / 2\n", 1, "2 unit values for a run of 3"},
      {"0 | A | ABCDEFGHIJK | 0 | - | SWITCH | no | - | -\n", 1, "longer than 10 characters"},
      {"0 | A | A | .5 | - | SWITCH | no | - | -\n", 1, "is not a decimal number"},
      {"0 | A | A | 1e3 | - | SWITCH | no | - | -\n", 1, "is not a decimal number"},
      {"0 | A | A | 0 | 1 | SWITCH | no | - | -\n", 1, "number of at least 2"},
      {"0 | A | A | 0 | - | switch | no | - | -\n", 1, "is not a kind name"},
      {"0 | A | A | 0 | - | SWITCH | maybe | - | -\n", 1, "neither yes nor no"},
      {"0 | A | A | 0 | - | SWITCH | no | 0 | -\n", 1, "write - for none"},
      {good + "1 | B | B | 0 | - | SWITCH | no | 2 | -\n", 2, "enabled by row 2"},
      {good + "1 | B | B | 0 | - | SWITCH | no | 1 | -\n", 2, "enabled by row 1"},
      {good + "1 | B | B | 0 | - | SWITCH | no | - | x\n", 2, "neither - nor a number"},
      {good + "1 | A | B | 0 | - | SWITCH | no | - | -\n", 2, "name 'A' used twice"},
      {good + "1 | B | A | 0 | - | SWITCH | no | - | -\n", 2, "short name 'A' used twice"},
      {"0 | A b | A | 0 | - | SWITCH | no | - | -\n1 | A-B | B | 0 | - | SWITCH | no | - | -\n", 2, "PARAM_A_B"},
      {"0 | \xc3\x84 | A | 0 | - | SWITCH | no | - | -\n", 1, "printable ASCII"},
      {good + "[tooltips]\n1 | \"x\"\n", 3, "row 1, which does not exist"},
      {good + "[tooltips]\n0 | \"x\"\n0 | \"y\"\n", 4, "row 0 already has a tooltip"},
      {good + "[tooltips]\n0 | x\n", 3, "double quotes"},
      {good + "[tooltips]\n0 | \"\"\n", 3, "empty tooltip"},
      {good + "[tooltips]\n[tooltips]\n", 3, "a second [tooltips] section"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(RunOnText(c.text), 1) << c.text;
    std::string errors = ReadFile("errors.txt");
    std::string where = Path("p.table") + ":" + std::to_string(c.line) + ": ";
    // The location, such as "p.table:2: " after its folder, must open the error output, so nothing
    // may be printed before it.
    EXPECT_EQ(errors.compare(0, where.size(), where), 0) << c.text << errors;
    // Only a fragment is matched, which leaves the rest of the wording free to change.
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.text << errors;
  }
}
