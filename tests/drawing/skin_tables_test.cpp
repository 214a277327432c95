// The skin and palette tables: the checked-in files are what solvane_skingen
// writes now, faulty sources are refused, and the records hold what the look needs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_home.h"
#include "ui/palette.h"
#include "ui/skin.h"

namespace {

// Runs the generator as a separate program on one source table, with the fixture's home directory
// as its output directory. The generated files and the captured messages in errors.txt therefore
// sit side by side, and tests read both with ReadFile.
class SkingenTest : public TempHome {
 protected:
  int Run(const std::string &source) {
    return RunProgram(SOLVANE_SKINGEN_PATH, {source, home}, "", Path("errors.txt"));
  }
  // Each call reuses the name s.table, so one test can run many sources in turn.
  int RunOnText(const std::string &text) {
    WriteFile("s.table", text);
    return Run(Path("s.table"));
  }
};

std::string SourceFile(const std::string &relative) {
  return ReadWholeFile(std::string(SOLVANE_SOURCE_DIR) + "/" + relative);
}

}  // namespace

TEST_F(SkingenTest, CheckedInFilesAreUpToDate) {
  // ASSERT stops here when the generator fails, as the comparisons below need its output.
  ASSERT_EQ(Run(std::string(SOLVANE_SOURCE_DIR) + "/ui/skin.table"), 0) << ReadFile("errors.txt");
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole files.
  for (const char *file : {"skin_ids.h", "skin_images.cpp", "palette_ids.h", "palette_table.cpp"})
    EXPECT_TRUE(ReadFile(file) == SourceFile(std::string("ui/") + file))
        << "ui/" << file << " is stale; rebuild it with the target solvane_skin_tables_update";
}

TEST_F(SkingenTest, FaultySourcesAreRefusedAtTheirLine) {
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"image A 0 5\n", ":1: expected 'image NAME WIDTH HEIGHT [shared]'"},
      {"image A 4 5 common\n", ":1: expected 'image NAME WIDTH HEIGHT [shared]'"},
      {"# c\nstrip S 5 4 10 10\n", ":2: expected 'strip NAME FIRST LAST WIDTH HEIGHT'"},
      {"colour PAL_X 0xfff\n", ":1: expected 'colour NAME 0xAARRGGBB'"},
      {"colour PAL_X ffffffff\n", ":1: expected 'colour NAME 0xAARRGGBB'"},
      {"picture A 1 1\n", ":1: unknown kind"},
      {"image 9A 1 1\n", ":1: expected a kind and a name"},
      {"image A 1 1\nimage A 2 2\ncolour C 0x00000000\n", "an image name appears twice"},
      {"image A 1 1\n", "no images or no colours"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(RunOnText(c.text), 1) << c.text;
    EXPECT_NE(ReadFile("errors.txt").find(c.message), std::string::npos) << c.text << ReadFile("errors.txt");
  }
}

TEST_F(SkingenTest, StripsExpandIntoFramesAndNamesBecomeIdentifiers) {
  // Frames 10 to 12 are inclusive, so two images and three frames give the count of 5. The \r\n
  // ending checks that a carriage return does not spoil the word before it.
  ASSERT_EQ(RunOnText("image HeadingLFO1 30 12\nimage MTSESPBadge 26 22 shared\r\n"
                      "strip Dial 10 12 56 55\ncolour PAL_ONE 0x80112233\n"),
            0)
      << ReadFile("errors.txt");
  std::string ids = ReadFile("skin_ids.h"), images = ReadFile("skin_images.cpp"), palette = ReadFile("palette_table.cpp");
  // A run of capitals stays one word until the capital that starts the next: MTSESPBadge splits
  // into MTSESP and BADGE.
  for (const char *line : {"SKIN_IMAGE_COUNT = 5;", "SKIN_HEADING_LFO1 = 0;", "SKIN_MTSESP_BADGE = 1;", "SKIN_DIAL = 2;",
                           "SKIN_DIAL_FRAMES = 3;", "SKIN_DIAL_FIRST_FRAME = 10;"})
    EXPECT_NE(ids.find(line), std::string::npos) << line;
  // Frame names carry the source's number: the third frame is Dial/12, not Dial/2.
  EXPECT_NE(images.find("{56, 55, 0, 0, 0, 0, nullptr, L\"Dial/12\""), std::string::npos);
  EXPECT_NE(images.find("    false, true, false, false, false,\n};"), std::string::npos);  // MTSESPBadge is shared
  // Defaults in 0xAARRGGBB order, the palette itself in surface order.
  EXPECT_NE(palette.find("0x80112233"), std::string::npos);
  // Red 11 and blue 33 trade places; alpha 80 and green 22 stay.
  EXPECT_NE(palette.find("0x80332211"), std::string::npos);
}

TEST(SkinTables, RecordsHoldTheNamesSizesAndSharing) {
  EXPECT_EQ(SKIN_IMAGE_COUNT, 902);
  EXPECT_STREQ(SkinImages[SKIN_PAGE_MAIN].name, L"PageMain");
  EXPECT_EQ(SkinImages[SKIN_PAGE_MAIN].designWidth, 1381);
  EXPECT_EQ(SkinImages[SKIN_PAGE_MAIN].designHeight, 702);
  EXPECT_STREQ(SkinImages[SKIN_SLIDER + 100].name, L"Slider/100");
  EXPECT_STREQ(SkinImages[SKIN_SLIDER_MOD_LAYER].name, L"SliderModLayer/0");
  EXPECT_STREQ(SkinImages[SKIN_DIAL_NORMAL_UNI_MAIN_LAYER].name, L"DialNormalUniMainLayer/10");
  // This strip starts at frame 10, so offset 80 is frame 90.
  EXPECT_STREQ(SkinImages[SKIN_DIAL_SMALL_BI_MOD_LAYER + 80].name, L"DialSmallBiModLayer/90");
  // The last strip ends exactly at the count, so no record follows it.
  EXPECT_EQ(SKIN_DIAL_SMALL_BI_MOD_LAYER + SKIN_DIAL_SMALL_BI_MOD_LAYER_FRAMES, SKIN_IMAGE_COUNT);
  EXPECT_EQ(SkinImages[SKIN_DIAL_SMALL_UNI_MAIN_LAYER + 3].designWidth, 40);
  EXPECT_EQ(SkinImages[SKIN_DIAL_SMALL_UNI_MAIN_LAYER + 3].designHeight, 41);
  EXPECT_EQ(SkinImages[SKIN_CHECKBOX_BYPASSED].designWidth, 19);  // sizes given after a group apply to all of it
  int shared = 0;
  for (int i = 0; i < SKIN_IMAGE_COUNT; i++) shared += SkinImageShared[i];
  EXPECT_EQ(shared, 5);
  // Together with the total of 5, this proves that no other image is shared.
  EXPECT_TRUE(SkinImageShared[SKIN_TUTORIAL_LEFT] && SkinImageShared[SKIN_TUTORIAL_EXIT] &&
              SkinImageShared[SKIN_TUTORIAL_RIGHT] && SkinImageShared[SKIN_MTSESP_BADGE] &&
              SkinImageShared[SKIN_HELP_BUTTON]);
}

TEST(SkinTables, PaletteDefaultsLoadInSurfaceOrder) {
  EXPECT_EQ(PALETTE_COUNT, 104);
  EXPECT_STREQ(PaletteNames[PAL_ACCENT_COLOR], "PAL_ACCENT_COLOR");
  EXPECT_STREQ(PaletteNames[PAL_XY_PAD_INDICATOR_LINES], "PAL_XY_PAD_INDICATOR_LINES");
  // Pins a position in the middle of the table, so an entry added or removed before it shows up
  // here.
  EXPECT_EQ(PAL_POPUP_SHADOW, 64);
  EXPECT_EQ(PaletteDefaults[PAL_ACCENT_COLOR], 0xffe8689cu);
  EXPECT_EQ(PaletteSwapRedBlue(PaletteDefaults[PAL_ACCENT_COLOR]), 0xff9c68e8u);
  EXPECT_EQ(PaletteSwapRedBlue(PaletteDefaults[PAL_MENU_BORDER]), 0xff231e15u);
  // A translucent entry: alpha 5f must survive the swap.
  EXPECT_EQ(PaletteSwapRedBlue(PaletteDefaults[PAL_CURVE_SELECTION]), 0x5fff9933u);
}
