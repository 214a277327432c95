// The layout generator: the checked-in interface file and page art table are
// what solvane_layoutgen writes now, and faulty sources are refused at their line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_home.h"

namespace {

// Runs the real generator program on a source and leaves its two outputs and its messages in the
// temporary folder. The file names are fixed, so a second run in the same test replaces them: read
// a result before running again.
class LayoutgenTest : public TempHome {
 protected:
  // Returns the program's result, which the tests expect to be 0 for an accepted source and 1 for
  // a refused one.
  int Run(const std::string &source) {
    return RunProgram(SOLVANE_LAYOUTGEN_PATH, {source, Path("interface.txt"), Path("page_art_table.cpp")}, "",
                      Path("errors.txt"));
  }
  int RunOnText(const std::string &text) {
    WriteFile("s.layout", text);
    return Run(Path("s.layout"));
  }
};

std::string SourceFile(const std::string &relative) {
  return ReadWholeFile(std::string(SOLVANE_SOURCE_DIR) + "/" + relative);
}

}  // namespace

// Compares both files in full, so any change to main.layout or to the generator that alters the
// output fails here until the checked-in copies are rebuilt.
TEST_F(LayoutgenTest, CheckedInFilesAreUpToDate) {
  ASSERT_EQ(Run(std::string(SOLVANE_SOURCE_DIR) + "/resources/layout/main.layout"), 0) << ReadFile("errors.txt");
  // Uses == inside EXPECT_TRUE so that a mismatch prints the hint below instead of two whole
  // files.
  EXPECT_TRUE(ReadFile("interface.txt") == SourceFile("resources/interface.txt"))
      << "resources/interface.txt is stale; rebuild it with the target solvane_layout_update";
  EXPECT_TRUE(ReadFile("page_art_table.cpp") == SourceFile("tools/skinpainter/page_art_table.cpp"))
      << "tools/skinpainter/page_art_table.cpp is stale; rebuild it with the target solvane_layout_update";
}

// The dial's x is 0 + origin 10 + 20 * i, giving 10 and 30, and its y is 0 + 5. The expression
// 3*i+1 gives 1 and 4, and {instance i} adds nothing for the first copy and " (2)" for the second.
TEST_F(LayoutgenTest, RepeatsOriginsAndFramesGiveOneStatementAndOneArtItemEach) {
  ASSERT_EQ(RunOnText("page 100 50\norigin 10 5\nrepeat i 2 20 0 {\n"
                      "element dial 0 0 10 10 param=\"Amp Gain{instance i}\" which={3*i+1} framed small\n}\n"
                      "label 0 20 30 10 \"Gain\"\nunit_label lfo 5 6 20 10 \"Rate\" left\n"),
            0)
      << ReadFile("errors.txt");
  std::string text = ReadFile("interface.txt"), art = ReadFile("page_art_table.cpp");
  EXPECT_NE(text.find("dial: x = 10 y = 5 w = 10 h = 10 param = \"Amp Gain\" which = 1 small;\n"), std::string::npos);
  EXPECT_NE(text.find("dial: x = 30 y = 5 w = 10 h = 10 param = \"Amp Gain (2)\" which = 4 small;\n"),
            std::string::npos);
  // The word framed puts the element's own rectangle into the art table and does not appear in the
  // interface statement.
  EXPECT_NE(art.find("{PAGE_ART_FRAME, 30, 5, 10, 10, L\"\"}"), std::string::npos);
  // The label stands after the closing brace, so only the origin moves it: 0 + 10 and 20 + 5.
  EXPECT_NE(art.find("{PAGE_ART_LABEL, 10, 25, 30, 10, L\"Gain\"}"), std::string::npos);
  // Two frames and one label. The unit label is not counted, as it goes into the table of unit
  // art.
  EXPECT_NE(art.find("PageArtCount = 3;"), std::string::npos);
  // Unit labels keep their image coordinates: the origin is not added.
  EXPECT_NE(art.find("{PAGE_UNIT_LFO, PAGE_UNIT_ART_TEXT, 5, 6, 20, 10, L\"Rate\"}"), std::string::npos);
}

TEST_F(LayoutgenTest, UnitFramesGoIntoTheUnitBackgroundOnceEach) {
  // Three tabs share one background: the same frame is listed once.
  ASSERT_EQ(RunOnText("page 1000 500\nunit_origin 100 200\nrepeat t 3 0 0 {\n"
                      "element pick_modulation_destination 150 230 40 20 framed=envelope tab={8+t}\n}\n"),
            0)
      << ReadFile("errors.txt");
  std::string art = ReadFile("page_art_table.cpp");
  // Unit art is measured from unit_origin: 150 - 100 = 50 and 230 - 200 = 30.
  EXPECT_NE(art.find("{PAGE_UNIT_ENVELOPE, PAGE_UNIT_ART_FRAME, 50, 30, 40, 20, L\"\"}"), std::string::npos) << art;
  // The three passes differ only in tab, 8 to 10, so their frames are equal and collapse into one
  // entry.
  EXPECT_NE(art.find("PageUnitArtCount = 1;"), std::string::npos);
  // A frame that names a unit goes to that unit's background alone and must not be drawn on the
  // page as well.
  EXPECT_NE(art.find("PageArtCount = 0;"), std::string::npos);
  // A curve editor's frame is its curve box; faces keep their image coordinates.
  ASSERT_EQ(RunOnText("page 1000 500\nunit_origin 100 200\norigin 100 200\n"
                      "element curve_editor 14 30 340 112 framed=math which=13\n"
                      "unit_section math 400 20 200 120\nunit_divider matrix 300 20 1 100\n"),
            0)
      << ReadFile("errors.txt");
  art = ReadFile("page_art_table.cpp");
  // The editor's 14 30 becomes 114 230 on the page through origin, and taking off unit_origin
  // brings it back to 14 30.
  EXPECT_NE(art.find("{PAGE_UNIT_MATH, PAGE_UNIT_ART_CURVE, 14, 30, 340, 112, L\"\"}"), std::string::npos) << art;
  // Had origin been added, this would read 500 220; section and divider coordinates are already
  // relative to the background.
  EXPECT_NE(art.find("{PAGE_UNIT_MATH, PAGE_UNIT_ART_SECTION, 400, 20, 200, 120, L\"\"}"), std::string::npos) << art;
  EXPECT_NE(art.find("{PAGE_UNIT_MATRIX, PAGE_UNIT_ART_DIVIDER, 300, 20, 1, 100, L\"\"}"), std::string::npos) << art;
  // The dial lies inside the page, but 90 - 100 puts it 10 to the left of the background, so it is
  // the unit check that refuses it.
  EXPECT_EQ(RunOnText("page 1000 500\nunit_origin 100 200\nelement dial 90 200 40 20 framed=envelope\n"), 1);
  EXPECT_NE(ReadFile("errors.txt").find(":3: the art does not lie inside the unit's background"), std::string::npos);
}

TEST_F(LayoutgenTest, FaultySourcesAreRefusedAtTheirLine) {
  struct Case {
    const char *text;
    // Matched as part of the error output, starting at the colon before the line number, so the
    // temporary file's path need not be known.
    const char *message;
  } cases[] = {
      {"element dial 0 0 1 1\n", ":1: the page size comes first"},
      {"page 100 50\nelement dial 95 0 10 10\n", ":2: the rectangle does not lie inside the page"},
      {"page 100 50\ncard 0 0 10 10\n", ":2: expected X Y W H TEXT"},
      {"page 100 50\nrepeat i 2 0 0 {\nlabel {j} 0 5 5 \"x\"\n}\n", ":3: expected an expression"},
      {"page 100 50\nrepeat i 2 0 0 {\n", ":2: the repeat is not closed"},
      {"page 100 50\n}\n", ":2: a closing brace without a repeat"},
      {"page 100 50\nunedited 5 reason\n", ":2: expected 'unedited ROWS \"REASON\"'"},
      {"page 100 50\nlabel 0 0 5 5 \"open\n", ":2: a quoted text is not closed"},
      {"page 100 50\npicture 0 0 5 5\n", ":2: unknown statement"},
      {"page 100 50\nunit_label lfo 600 0 20 10 \"Rate\"\n", ":2: the art does not lie inside the unit's background"},
      {"page 100 50\nunit_label reverb 0 0 20 10 \"Rate\"\n", ":2: unknown unit"},
      {"page 100 50\nunit_well matrix 0 0 20\n", ":2: expected 'unit_well UNIT X Y W H'"},
      {"page 100 50\nunit_section lfo 500 0 200 10\n", ":2: the art does not lie inside the unit's background"},
  };
  // Uses EXPECT rather than ASSERT, so one wrong case does not hide the later ones; the source
  // text is printed to show which case failed.
  for (const Case &c : cases) {
    EXPECT_EQ(RunOnText(c.text), 1) << c.text;
    EXPECT_NE(ReadFile("errors.txt").find(c.message), std::string::npos) << c.text << ReadFile("errors.txt");
  }
}
