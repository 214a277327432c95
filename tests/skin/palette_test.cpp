// The palette SkinLoad builds: the defaults in surface order, and palette.ini
// overrides from the custom skin folder read as the loader reads them.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_home.h"
#include "ui/palette.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"

namespace {

// Each test starts with a fresh home whose preferences name "My Skin" as the custom folder and
// with the custom skin selected. SkinLoad fills the global Palette, so tests change a file or
// setting, load again and read the result.
class PaletteTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\nCustomSkin=" + Path("My Skin") + "\n");
    UISettings.UISkin = UI_SKIN_CUSTOM;
  }
  void TearDown() override {
    UISettings.UISkin = UI_SETTINGS_DEFAULTS.UISkin;
    // Palette is global: reloading with the default skin setting drops a test's overrides before
    // the next test runs.
    SkinLoad();
    TempHome::TearDown();
  }
  // The accent after loading a palette.ini of these lines.
  uint32_t AccentAfter(const std::string &ini) {
    WriteFile("My Skin/palette.ini", ini);
    SkinLoad();
    return Palette[PAL_ACCENT_COLOR];
  }
};

constexpr uint32_t DefaultAccent = 0xff9c68e8;  // 0xffe8689c with red and blue exchanged

}  // namespace

TEST_F(PaletteTest, DefaultsAreLoadedInSurfaceOrder) {
  UISettings.UISkin = UI_SKIN_BUILT_IN;
  // A wrong value put in beforehand, so the check below proves that SkinLoad wrote this entry.
  Palette[PAL_MENU_BORDER] = 0;
  SkinLoad();
  for (int i = 0; i < PALETTE_COUNT; i++) EXPECT_EQ(Palette[i], PaletteSwapRedBlue(PaletteDefaults[i])) << i;
  EXPECT_EQ(Palette[PAL_MENU_BORDER], 0xff231e15u);
  EXPECT_EQ(UISettings.AccentColour, DefaultAccent);
}

TEST_F(PaletteTest, CustomValuesOverrideBeforeTheFirstSection) {
  EXPECT_EQ(AccentAfter("PAL_ACCENT_COLOR=0xff0000ff\n"), 0xff0000ffu);  // opaque red in surface order
  EXPECT_EQ(UISettings.AccentColour, 0xff0000ffu);
  // The red from the load above is gone as well: every load starts again from the defaults.
  EXPECT_EQ(AccentAfter("[Colours]\nPAL_ACCENT_COLOR=0xff0000ff\n"), DefaultAccent);
  // Even an empty section name ends the part that is read, so the 2 is ignored.
  EXPECT_EQ(AccentAfter("PAL_ACCENT_COLOR=1\n[]\nPAL_ACCENT_COLOR=2\n"), 1u);
  EXPECT_EQ(AccentAfter("PAL_ACCENT_COLOR=1\r\nPAL_MENU_BORDER=0x10\nPAL_ACCENT_COLOR=7\n"), 7u);  // later wins
  EXPECT_EQ(Palette[PAL_MENU_BORDER], 0x10u);
}

// A leading 0 means octal, so 010 gives 8 and 09 stops at the 9 with 0. Parsing ends at the first
// unfit character, and a sign or leading space gives 0. Larger numbers keep their low 32 bits:
// 4294967297 is 2^32 + 1, hence 1.
TEST_F(PaletteTest, ValuesAreParsedWithBaseDetection) {
  struct Case {
    const char *value;
    uint32_t expected;
  } cases[] = {
      {"0x1F", 0x1f},          {"0XfF", 0xff},    {"010", 8},      {"12abc", 12}, {"abc", 0},
      {"0x", 0},               {"09", 0},         {"-5", 0},       {" 5", 0},     {"4294967297", 1},
      {"0x1ffffffff", 0xffffffff}, {"255\r", 255},
  };
  for (const Case &c : cases)
    EXPECT_EQ(AccentAfter(std::string("PAL_ACCENT_COLOR=") + c.value + "\n"), c.expected) << c.value;
}

TEST_F(PaletteTest, LinesThatAreNotOverridesChangeNothing) {
  // Names must match exactly, including case and no space before the equals sign. An empty value
  // keeps the default, whereas unparsable text such as "abc" sets 0.
  for (const char *ini : {"pal_accent_color=1\n", "PAL_ACCENT_COLOR =1\n", "PAL_ACCENT_COLOR=\n",
                          "; PAL_ACCENT_COLOR=1\n", "PAL_ACCENT_COLOUR=1\n", "=1\n", "PAL_ACCENT_COLOR\n", ""})
    EXPECT_EQ(AccentAfter(ini), DefaultAccent) << ini;
}

TEST_F(PaletteTest, CustomPaletteNeedsTheCustomSkinAndAReadableFile) {
  UISettings.UISkin = UI_SKIN_BUILT_IN;
  EXPECT_EQ(AccentAfter("PAL_ACCENT_COLOR=1\n"), DefaultAccent);
  UISettings.UISkin = UI_SKIN_CUSTOM;
  WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\nCustomSkin=" + Path("Elsewhere") + "\n");
  EXPECT_EQ(AccentAfter("PAL_ACCENT_COLOR=1\n"), DefaultAccent);  // no palette.ini there
  WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\n");
  EXPECT_EQ(AccentAfter("PAL_ACCENT_COLOR=1\n"), DefaultAccent);
  WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\nCustomSkin=" + Path("My Skin") + "\n");
  // The valid override comes first and the padding takes the file 19 bytes past the limit, so the
  // default shows that the file is rejected whole, not cut short.
  WriteFile("My Skin/palette.ini", "PAL_ACCENT_COLOR=1\n" + std::string(SKIN_FILE_LIMIT, ';'));
  SkinLoad();
  EXPECT_EQ(Palette[PAL_ACCENT_COLOR], DefaultAccent);  // over the size limit: not read
}
