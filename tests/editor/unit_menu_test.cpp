// The unit menu through real files in a temporary HOME: preset files listed by
// family, saved and loaded back into a like unit, refusals with their
// messages, "Randomize unit", and the randomise, mutate, mix and name-pattern rules.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "base/stream.h"
#include "content/editor_hook.h"
#include "editor/parameter_menu.h"
#include "editor/parameter_rules.h"
#include "editor/unit_preset.h"
#include "editor/unit_stream.h"
#include "engine/instance.h"
#include "engine/parameter_set.h"
#include "engine/parameter_table.h"
#include "engine/patch_extras.h"
#include "tests/editor/menu_window_support.h"

namespace {

using Titles = std::vector<std::string>;

// Item positions of the unit menu: Randomize, Save, a separator, then presets.
constexpr int ITEM_RANDOMISE = 0;
constexpr int ITEM_SAVE = 1;
// Without presets this position holds the disabled "(no unit presets)" line instead.
constexpr int ITEM_FIRST_PRESET = 3;

// Writes two little-endian 64-bit numbers, the magic in bytes 0 to 7 and the version in bytes 8 to
// 15. Version 1 thus gives a 1 in byte 8 and zeros after it. Shifting keeps the result the same on
// any host.
std::string Header(uint64_t magic, uint64_t version) {
  std::string bytes(16, '\0');
  for (int i = 0; i < 8; i++) {
    bytes[i] = static_cast<char>(magic >> (8 * i));
    bytes[8 + i] = static_cast<char>(version >> (8 * i));
  }
  return bytes;
}

// Drives the menu without a screen: a test queues the choice, prompt or alert it expects, shows
// the menu, pumps the main thread where work was put off, then looks at the files, parameters and
// dialogs.
class UnitMenuTest : public MenuWindowTest {
 protected:
  void SetUp() override {
    MenuWindowTest::SetUp();
    // A fatal failure in the base SetUp only returns from there, so it has to be checked before
    // the folder and preferences are written.
    if (HasFatalFailure()) return;
    folder = Path("Unit Presets");
    mkdir(folder.c_str(), 0755);
    // The menu finds the preset folder through this preference alone, so a test can redirect it by
    // writing another value.
    WriteFile("Library/Preferences/kovel.audio.ini", "[Solvane]\nUserUnitPresets=" + folder + "\n");
  }
  // The path lists the item positions to choose, and an empty path chooses nothing, which suits
  // tests that only read the titles. It has to be queued before the menu is shown.
  Titles Show(int32_t family, int32_t unit, const std::vector<int> &path) {
    ToolkitHeadlessExpectMenu(path);
    UnitMenuShow(instance, nullptr, family, unit);
    return LastTitles();
  }
  static Titles Presets(const Titles &titles) {
    // The min keeps the start within the list when a menu has fewer than three items; stepping
    // past the end would be undefined. Sorting makes the comparison independent of the menu's
    // order.
    Titles presets(titles.begin() + std::min<size_t>(titles.size(), ITEM_FIRST_PRESET), titles.end());
    std::sort(presets.begin(), presets.end());
    return presets;
  }
  // The unit stream that HOOK_UNIT_SAVE writes for the unit: its values and curves.
  std::string UnitBytes(int32_t unit) {
    MemoryStream stream = {};
    StreamCallbacks writer = MemoryStreamWriter(&stream);
    EXPECT_EQ(SynthEditorHook(instance, editor, instance, HOOK_UNIT_SAVE, unit, &writer), 0);
    // The bytes are copied out before the stream is freed, since its buffer goes with it.
    std::string bytes(reinterpret_cast<char *>(stream.data), stream.position);
    MemoryStreamFree(&stream);
    return bytes;
  }
  // Loads the preset file through the menu's first preset item; the text of
  // the error it showed, or "" for none.
  std::string LoadThroughMenu(int32_t family, int32_t unit, bool refused = false) {
    // The count before the call is also the index of the next dialog, which is why it serves both
    // as the test for a new one and as the argument of ToolkitHeadlessDialogAt.
    uint64_t before = ToolkitHeadlessDialogCount();
    ToolkitHeadlessExpectMenu({ITEM_FIRST_PRESET});
    if (refused) ToolkitHeadlessExpectAlert(0);
    UnitMenuShow(instance, nullptr, family, unit);
    // Pumped before the count is compared, so that an alert the load left for the main thread has
    // been shown.
    ToolkitMainThreadPump();
    if (ToolkitHeadlessDialogCount() == before) return "";
    return ToolkitHeadlessDialogAt(before)->message;
  }

  std::string folder;
};

}  // namespace

TEST_F(UnitMenuTest, PresetsAreListedByFamilyFromEveryUnitOfIt) {
  // Only two digits, an underscore and the extension in any case make a preset name, so 02-, 2_,
  // 002_ and .data drop out, while 02_.dat is listed with an empty title. Pluck appears twice
  // because .dat and .DAT are separate files, which needs a case-sensitive file system.
  for (const char *name : {"02_Pluck.dat", "02_Pluck.DAT", "02_Bright.dAt", "02-Pluck.dat", "2_Pluck.dat",
                           "Pluck.dat", "02_Pluck.data", "05_Soft.dat", "02_.dat", "002_Long.dat"})
    WriteFile("Unit Presets/" + std::string(name), Header(MAGIC_UNIT_PRESET, 1));
  // A directory with a fitting name must stay out of the list as well.
  mkdir((folder + "/02_Folder.dat").c_str(), 0755);
  ASSERT_EQ(mkfifo((folder + "/02_Pipe.dat").c_str(), 0644), 0);  // never listed, so never opened
  WriteFile("Unit Presets/02_" + std::string(246, 'x') + ".dat", "");  // 253 characters: too long
  // The file is empty and still listed: listing goes by the name, and the contents are only
  // checked on loading.
  WriteFile("Unit Presets/02_" + std::string(242, 'y') + ".dat", "");  // 249 characters: listed

  // The three envelopes share one family, so each must offer the same presets.
  for (int32_t unit : {UNIT_ENVELOPE_1, UNIT_ENVELOPE_2, UNIT_ENVELOPE_3}) {
    Titles titles = Show(UNIT_PRESET_FAMILY_ENVELOPE, unit, {});
    ASSERT_GE(titles.size(), 3u);
    EXPECT_EQ(Titles(titles.begin(), titles.begin() + 3), (Titles{"Randomize unit", "Save as unit preset...", "-"}));
    EXPECT_EQ(Presets(titles), (Titles{"", "Bright", "Pluck", "Pluck", std::string(242, 'y')})) << unit;
  }
  EXPECT_EQ(Presets(Show(UNIT_PRESET_FAMILY_LFO, UNIT_LFO_2, {})), (Titles{"Soft"}));
}

TEST_F(UnitMenuTest, WithoutPresetsOrWithoutTheFolderTheMenuSaysSo) {
  struct Case {
    const char *name;
    const wchar_t *folderValue;  // null: key removed
  } cases[] = {{"empty folder", nullptr}, {"folder missing", L"/nonexistent-solvane-presets"}, {"empty value", L""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A null value leaves the preference from SetUp, which names an existing but empty folder.
    // That case has to come first, because the later ones overwrite the preference.
    if (c.folderValue) PreferencesWrite(L"UserUnitPresets", c.folderValue);
    Titles titles = Show(UNIT_PRESET_FAMILY_MATH, UNIT_MATH_1, {});
    EXPECT_EQ(titles, (Titles{"Randomize unit", "Save as unit preset...", "-", "(no unit presets)"}));
    // The placeholder stands where the first preset would be, so it must not be selectable.
    EXPECT_FALSE(LastMenu()->items[3].enabled);
  }
  // Saving without a folder writes nothing anywhere.
  PreferencesWrite(L"UserUnitPresets", L"");
  // The last field carries the family and the unit packed into one value, as the name prompt would
  // pass them on. Calling UnitPresetSave directly skips the prompt.
  MenuContext context = {instance, nullptr, 0, editor, instance,
                         reinterpret_cast<void *>(UnitPresetPromptValue(UNIT_PRESET_FAMILY_MATH, UNIT_MATH_1))};
  UnitPresetSave(&context, "Nothing");
  // Neither the folder used before nor the home directory may serve as a fallback; 04_ is the
  // prefix of the math family.
  EXPECT_TRUE(List("Unit Presets").empty());
  EXPECT_FALSE(Exists("04_Nothing.dat"));
}

TEST_F(UnitMenuTest, SavedPresetLoadsBackIntoALikeUnit) {
  // A fixed seed makes the randomised unit repeat from run to run.
  srand(7);
  Show(UNIT_PRESET_FAMILY_LFO, UNIT_LFO_2, {ITEM_RANDOMISE});
  std::string lfo2 = UnitBytes(UNIT_LFO_2);
  // If the two units were already alike, the comparison after loading would pass even when nothing
  // was loaded.
  ASSERT_NE(lfo2, UnitBytes(UNIT_LFO_3));

  // The prompt is opened by the menu choice, so its answer is queued before the menu is shown.
  ToolkitHeadlessExpectPrompt(true, "Soft");
  uint64_t before = ToolkitHeadlessDialogCount();
  Show(UNIT_PRESET_FAMILY_LFO, UNIT_LFO_2, {ITEM_SAVE});
  ASSERT_EQ(ToolkitHeadlessDialogCount(), before + 1);
  EXPECT_EQ(ToolkitHeadlessDialogAt(before)->message, "Enter the name for the unit preset:");
  EXPECT_EQ(ToolkitHeadlessDialogAt(before)->initialText, "");
  ToolkitMainThreadPump();

  EXPECT_EQ(List("Unit Presets"), (std::vector<std::string>{"05_Soft.dat"}));
  std::string file = ReadFile("Unit Presets/05_Soft.dat");
  // A preset is the 16-byte header followed by exactly the bytes the save hook writes, with
  // nothing added.
  EXPECT_EQ(file, Header(MAGIC_UNIT_PRESET, 1) + lfo2);

  EXPECT_EQ(LoadThroughMenu(UNIT_PRESET_FAMILY_LFO, UNIT_LFO_3), "");
  EXPECT_EQ(UnitBytes(UNIT_LFO_3), lfo2);  // values and curves alike
  // Values of the unit were set through the editor's setter, into the patch too.
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) {
    if (ParameterTable[i].unit != UNIT_LFO_3) continue;
    // Checks both stores, because a value that reached only the live parameters would be missing
    // from a patch saved later.
    EXPECT_EQ(instance->parameters[i], instance->patch->program.data[i]) << i;
  }

  // Saving the same name again replaces the file whole.
  std::string envelope = UnitBytes(UNIT_ENVELOPE_1);
  // Pairs the LFO family with an envelope unit on purpose: the family alone decides the file name,
  // so this reaches 05_Soft.dat again with different contents.
  MenuContext context = {instance, nullptr, 0, editor, instance,
                         reinterpret_cast<void *>(UnitPresetPromptValue(UNIT_PRESET_FAMILY_LFO, UNIT_ENVELOPE_1))};
  UnitPresetSave(&context, "Soft");
  EXPECT_EQ(ReadFile("Unit Presets/05_Soft.dat"), Header(MAGIC_UNIT_PRESET, 1) + envelope);
  // A name reaching outside the folder writes nothing.
  UnitPresetSave(&context, "../Escape");
  EXPECT_FALSE(Exists("05_Escape.dat"));
  EXPECT_FALSE(Exists("Unit Presets/../05_Escape.dat"));
  EXPECT_EQ(List("Unit Presets"), (std::vector<std::string>{"05_Soft.dat"}));
}

TEST_F(UnitMenuTest, BadPresetFilesAreRefusedWithTheirMessage) {
  const std::string invalid = "The selected file did not contain a unit preset.";
  const std::string unreadable = "The unit preset folder could not be accessed.";
  // Taken from another math unit than the one loaded into, so the accepted cases also cross
  // between units of a family.
  std::string good = Header(MAGIC_UNIT_PRESET, 1) + UnitBytes(UNIT_MATH_2);
  // An empty message marks a file that must load. The size limit is pinned from both sides:
  // 999,999 bytes load with their zero padding ignored, while 1,000,000 are refused as unreadable.
  struct Case {
    const char *name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"15 bytes", Header(MAGIC_UNIT_PRESET, 1).substr(0, 15), invalid},
      {"empty", "", invalid},
      {"wrong magic", Header(MAGIC_UNIT_PRESET + 1, 1) + UnitBytes(UNIT_MATH_2), invalid},
      {"version 0", Header(MAGIC_UNIT_PRESET, 0) + UnitBytes(UNIT_MATH_2), invalid},
      {"version 2", Header(MAGIC_UNIT_PRESET, 2) + UnitBytes(UNIT_MATH_2), invalid},
      {"1,000,000 bytes", good + std::string(1000000 - good.size(), '\0'), unreadable},
      {"newer unit stream", Header(MAGIC_UNIT_PRESET, 1) + std::string("\x2d\x01\0\0", 4), UnitStreamNewerMessage},
      {"header alone", Header(MAGIC_UNIT_PRESET, 1), ""},
      {"one byte under the limit", good + std::string(999999 - good.size(), '\0'), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("Unit Presets/04_Case.dat", c.bytes);
    // Set afresh for each case, so that a refused file can be shown to leave the value alone
    // whatever the case before it loaded.
    EditorSetParameter(nullptr, instance, PARAM_MATH_1_SMOOTHING, 0.25f);
    EXPECT_EQ(LoadThroughMenu(UNIT_PRESET_FAMILY_MATH, UNIT_MATH_1, !c.message.empty()), c.message);
    if (!c.message.empty()) {
      EXPECT_EQ(instance->parameters[PARAM_MATH_1_SMOOTHING], 0.25f);  // refused: unchanged
    }
  }
  // A file that vanished between listing and choosing reads as unreadable.
  ToolkitHeadlessExpectAlert(0);
  // Goes straight to the loader, since a menu opened now would no longer list the file.
  EXPECT_FALSE(UnitPresetLoadFile(instance, UNIT_MATH_1, Widen(folder + "/04_Gone.dat").c_str()));
  ToolkitMainThreadPump();
  EXPECT_EQ(ToolkitHeadlessDialogAt(ToolkitHeadlessDialogCount() - 1)->message, unreadable);
}

TEST_F(UnitMenuTest, RandomiseUnitTouchesOnlyTheUnitAndWritableKinds) {
  float before[PARAMETER_COUNT];
  memcpy(before, instance->parameters, sizeof(before));
  std::string otherCurves = UnitBytes(UNIT_LFO_1);
  srand(11);
  Show(UNIT_PRESET_FAMILY_ENVELOPE, UNIT_ENVELOPE_2, {ITEM_RANDOMISE});
  int changed = 0;
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) {
    // Belonging to the unit is not enough: parameters of kinds a host may not write must keep
    // their values too.
    bool mine = ParameterTable[i].unit == UNIT_ENVELOPE_2 && ParameterIsHostWritableKind(ParameterTable[i].kind);
    if (!mine) {
      EXPECT_EQ(instance->parameters[i], before[i]) << ParameterTable[i].name;
    }
    changed += instance->parameters[i] != before[i];
  }
  // The bound is loose because a draw can land on the value already there.
  EXPECT_GT(changed, 3);
  EXPECT_EQ(UnitBytes(UNIT_LFO_1), otherCurves);
}

TEST_F(UnitMenuTest, UnitCopyCarriesValuesAndCurves) {
  srand(3);
  // Randomising the source first sets it apart from the destination, so equal bytes afterwards
  // have to come from the copy.
  Show(UNIT_PRESET_FAMILY_GENERATOR, UNIT_GENERATOR_1, {ITEM_RANDOMISE});
  ASSERT_TRUE(UnitCopy(instance, UNIT_GENERATOR_1, UNIT_GENERATOR_2));
  EXPECT_EQ(UnitBytes(UNIT_GENERATOR_2), UnitBytes(UNIT_GENERATOR_1));
}

TEST_F(UnitMenuTest, MutateChangesRarelyAndLittle) {
  // A continuous value: at 0.5 about one time in 20, elsewhere one in 10, by
  // at most 0.05; at 0 half the draws clamp back to 0.
  int32_t percent = -1, discrete = -1, readOnly = -1;
  // Takes the first parameter of each sort instead of fixed indexes, so the test survives changes
  // to the table. An index still at -1 means none was found and stops the test below.
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) {
    int32_t kind = ParameterTable[i].kind;
    if (percent < 0 && kind == PARAM_KIND_PERCENT) percent = i;
    if (discrete < 0 && kind == PARAM_KIND_FILTER_MODE) discrete = i;
    if (readOnly < 0 && !ParameterIsHostWritableKind(kind)) readOnly = i;
  }
  ASSERT_GE(percent, 0);
  ASSERT_GE(discrete, 0);
  ASSERT_GE(readOnly, 0);
  srand(5);
  const int trials = 20000;
  // In 20,000 trials these rates mean about 1000, 500, 2000, 300 and 0 changes. The discrete rate
  // is one mutation in 50 times the three in four that land on a mode other than the old one.
  struct Case {
    int32_t index;
    float start;
    double rate;
  } cases[] = {{percent, 0.5f, 1.0 / 20}, {percent, 0.0f, 1.0 / 40}, {percent, 0.3f, 1.0 / 10},
               {discrete, 2.0f, 1.0 / 50 * 3 / 4}, {readOnly, ParameterTable[readOnly].defaultValue, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(ParameterTable[c.index].name);
    int changes = 0;
    for (int t = 0; t < trials; t++) {
      // Starting over each time keeps changes from adding up, so the 0.05 limit applies to a
      // single mutation.
      EditorSetParameter(nullptr, instance, c.index, c.start);
      ParameterMutate(instance, c.index, true);
      float now = instance->parameters[c.index];
      if (now == c.start) continue;
      changes++;
      if (ParameterIsContinuousKind(ParameterTable[c.index].kind)) {
        EXPECT_LE(fabsf(now - c.start), 0.05f + 1e-6f);
        EXPECT_TRUE(now >= 0.0f && now <= 1.0f);
      } else {
        // The filter modes used here are the whole numbers 1 to 4, so a fraction would mean the
        // continuous rule had been applied.
        EXPECT_TRUE(now >= 1.0f && now <= 4.0f && now == floorf(now));
      }
    }
    // For a rate of 0.05 this allows 0.0395 to 0.0605. The fixed part leaves the rarer cases some
    // room, where a fifth of the rate is very little.
    EXPECT_NEAR(changes / static_cast<double>(trials), c.rate, c.rate * 0.2 + 0.0005);
  }
  // Without the flag it is the randomise rule: a generic discrete value moves
  // three times in four.
  int moved = 0;
  for (int t = 0; t < trials; t++) {
    EditorSetParameter(nullptr, instance, discrete, 2.0f);
    ParameterMutate(instance, discrete, false);
    moved += instance->parameters[discrete] != 2.0f;
  }
  EXPECT_NEAR(moved / static_cast<double>(trials), 0.75, 0.02);
}

TEST_F(UnitMenuTest, MixMeetsHalfwayOrPicksASide) {
  int32_t percent = -1, discrete = -1, readOnly = PARAM_MAXIMUM_POLYPHONIC_VOICES;
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) {
    if (percent < 0 && ParameterTable[i].kind == PARAM_KIND_PERCENT) percent = i;
    if (discrete < 0 && ParameterTable[i].kind == PARAM_KIND_FILTER_MODE) discrete = i;
  }
  EditorSetParameter(nullptr, instance, percent, 0.2f);
  // The result is the mean of both sides, (0.2 + 0.6) / 2 = 0.4.
  ParameterMix(instance, percent, 0.6f);
  EXPECT_FLOAT_EQ(instance->parameters[percent], 0.4f);
  float voices = instance->parameters[readOnly];
  ParameterMix(instance, readOnly, 3.0f);
  EXPECT_EQ(instance->parameters[readOnly], voices);
  srand(9);
  int theirs = 0;
  for (int t = 0; t < 4000; t++) {
    EditorSetParameter(nullptr, instance, discrete, 1.0f);
    ParameterMix(instance, discrete, 4.0f);
    float now = instance->parameters[discrete];
    // Halfway between modes 1 and 4 would be 2.5, which is no mode, so a discrete value has to
    // take one side whole.
    ASSERT_TRUE(now == 1.0f || now == 4.0f);
    theirs += now == 4.0f;
  }
  // The band runs from 1800 to 2200 of the 4000 draws. An even choice strays by about 32, so
  // another seed should pass as well.
  EXPECT_NEAR(theirs / 4000.0, 0.5, 0.05);
}

TEST_F(UnitMenuTest, PatternCopyMatchesNamesAcrossInstances) {
  MyPlugin *target = TestInstanceNew();
  ASSERT_NE(target, nullptr);
  float lfo2[PARAMETER_COUNT];
  // Holds all of the target's parameters before the copy, not just those of LFO 2.
  memcpy(lfo2, target->parameters, sizeof(lfo2));
  // The three LFOs are interleaved in the table: i belongs to LFO 1, i + 1 to LFO 2 and i + 2 to
  // LFO 3, hence the stride of 3. Discrete parameters get 0 because 0.125 would not be a whole
  // step.
  for (int32_t i = PARAM_LFO_1_RATE; i <= PARAM_LFO_1_ASSIGNMENT_1_AMOUNT; i += 3)
    EditorSetParameter(nullptr, instance, i, ParameterIsDiscrete(i) ? 0.0f : 0.125f);
  // The text after "LFO 1 " in a source name is looked up after "LFO 3 " in the target, so values
  // pair up by name and not by index.
  ParametersCopyByPattern(instance, target, "LFO 1 *", "LFO 3 **");
  for (int32_t i = PARAM_LFO_1_RATE; i <= PARAM_LFO_1_ASSIGNMENT_1_AMOUNT; i += 3) {
    EXPECT_EQ(target->parameters[i + 2], instance->parameters[i]) << ParameterTable[i + 2].name;
    EXPECT_EQ(target->parameters[i + 1], lfo2[i + 1]) << ParameterTable[i + 1].name;  // LFO 2 untouched
    EXPECT_EQ(target->parameters[i], lfo2[i]);  // the source's own names are not targets
  }
  // A head that starts no name copies nothing.
  float before = target->parameters[PARAM_LFO_2_RATE];
  ParametersCopyByPattern(instance, target, "LFO 9*", "LFO 2*");
  EXPECT_EQ(target->parameters[PARAM_LFO_2_RATE], before);
  TestInstanceDelete(target);
}
