// Random values of the value kinds from a seeded rand(), and the note-division
// menu of a synced LFO rate built and answered through a real menu context.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "editor/parameter_kinds.h"
#include "engine/instance.h"
#include "ui/editor_state.h"
#include "tests/support/zeroed_instance.h"
#include "ui/menu.h"

namespace {

// Checks randomly drawn values first, then the menu that sets a tempo-synced rate. The statistical
// tests reseed and draw a fixed number of values per kind, then check bounds, spread and bias, so
// the results repeat for a given rand() implementation. The fixture tests share one zeroed
// instance: a build pass fills a record list, an answer pass takes a record index and writes the
// parameter, and the formatter reads the result back as text. Both passes count separators as
// records, and that shared numbering is what the index arithmetic relies on.
constexpr int DRAWS = 4000;

// Seeds on each call, so the result depends on kind and seed alone and not on which tests ran
// earlier.
std::vector<float> Draws(int32_t kind, unsigned seed) {
  srand(seed);
  std::vector<float> values;
  for (int i = 0; i < DRAWS; i++) values.push_back(ParameterKindRandomValue(kind));
  return values;
}

}  // namespace

TEST(ParameterKindsRandom, EveryKindDrawsWithinItsRange) {
  for (int32_t kind = 0; kind < PARAM_KIND_COUNT; kind++) {
    std::vector<float> values = Draws(kind, 7);
    EXPECT_EQ(values, Draws(kind, 7)) << kind;  // the same seed gives the same draws
    const ParameterKindInfo &info = ParameterKindTable[kind];
    float lowest = values[0], highest = values[0];
    for (float v : values) {
      lowest = fminf(lowest, v);
      highest = fmaxf(highest, v);
      // Discrete kinds yield whole numbers with both ends allowed; the others yield a fraction
      // that may be 0 but never reaches 1.
      if (info.discrete) {
        ASSERT_EQ(v, floorf(v)) << kind;
        ASSERT_TRUE(v >= static_cast<float>(info.minimum) && v <= static_cast<float>(info.maximum)) << kind << " " << v;
      } else {
        ASSERT_TRUE(v >= 0.0f && v < 1.0f) << kind << " " << v;
      }
    }
    // Volume has to be handled before the continuous branch: its draws are all 0.5, which would
    // fail the demand for values below 0.01 and above 0.99.
    if (kind == PARAM_KIND_VOLUME) {
      EXPECT_EQ(lowest, 0.5f);
      EXPECT_EQ(highest, 0.5f);
    } else if (info.discrete && info.maximum - info.minimum <= 32) {
      // Small ranges are covered end to end.
      EXPECT_EQ(lowest, static_cast<float>(info.minimum)) << kind;
      EXPECT_EQ(highest, static_cast<float>(info.maximum)) << kind;
    } else if (!info.discrete) {
      // With 4000 evenly spread draws about 40 fall below 0.01 and 40 above 0.99, so missing
      // either end is practically impossible.
      EXPECT_LT(lowest, 0.01f) << kind;
      EXPECT_GT(highest, 0.99f) << kind;
    }
  }
  EXPECT_EQ(ParameterKindRandomValue(-1), -1.0f);
  EXPECT_EQ(ParameterKindRandomValue(PARAM_KIND_COUNT), -1.0f);
}

TEST(ParameterKindsRandom, SwitchesLeanTheirWay) {
  struct Case {
    ParameterKind kind;
    // Inclusive limits on the number of ones. For the enable kind they are 3000 and 3400 around an
    // expected 3200, wide enough that ordinary scatter stays inside.
    int lowestOn, highestOn;  // of DRAWS
  } cases[] = {
      {PARAM_KIND_ENABLE, DRAWS * 3 / 4, DRAWS * 17 / 20},  // on four times in five
      {PARAM_KIND_BYPASS, DRAWS / 20, DRAWS * 3 / 20},      // on once in ten
      {PARAM_KIND_SWITCH, DRAWS * 2 / 5, DRAWS * 3 / 5},    // the generic rule: even
  };
  for (const Case &c : cases) {
    int on = 0;
    for (float v : Draws(c.kind, 11)) on += v == 1.0f;
    EXPECT_GE(on, c.lowestOn) << c.kind;
    EXPECT_LE(on, c.highestOn) << c.kind;
  }
}

TEST(ParameterKindsRandom, DestinationsAreModulatableParameters) {
  std::vector<bool> seen(PARAMETER_COUNT, false);
  for (float v : Draws(PARAM_KIND_DESTINATION, 3)) {
    ASSERT_EQ(v, floorf(v));
    ASSERT_TRUE(v >= 1.0f && v <= static_cast<float>(PARAMETER_COUNT)) << v;
    // A destination is stored as parameter index plus one, so 1 means index 0 and the subtraction
    // gives the table row.
    int32_t index = static_cast<int32_t>(v) - 1;
    EXPECT_TRUE(ParameterTable[index].modulatable) << index;
    seen[index] = true;
  }
  EXPECT_TRUE(seen[PARAM_FILTER_CUTOFF]);
  int modulatable = 0, hit = 0;
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) {
    modulatable += ParameterTable[i].modulatable;
    hit += seen[i];
  }
  // Random drawing may miss a few rows, so nine tenths is enough: with 200 modulatable parameters,
  // at least 181 must have turned up.
  EXPECT_GT(hit, modulatable * 9 / 10);
}

namespace {

// An instance whose LFO 1 rate is tempo-synced, and a menu run on its editor.
class NoteDivisionMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    instance = TestZeroedInstanceNew();
    ASSERT_NE(instance, nullptr);
    for (int32_t i = 0; i < PARAMETER_COUNT; i++) instance->parameters[i] = ParameterTable[i].defaultValue;
    // Must follow the loop, which would otherwise put the default back.
    instance->parameters[PARAM_LFO_1_RATE_TEMPO_SYNC] = 1.0f;
  }
  void TearDown() override {
    // The texts are reached through the records, so they go before the list that holds them.
    MenuItemRecordsFreeTexts(list.items, list.count);
    MenuItemListFree(&list);
    TestZeroedInstanceFree(instance);
  }
  // Build pass: no chosen index (-1) and a list to fill. The separator count lives in the editor
  // and outlasts a pass, so it is cleared first. The list is not cleared here.
  void Build(int32_t index) {
    instance->editor->separatorSeen = 0;
    MenuContext context = {instance, nullptr, -1, instance->editor, instance, &list};
    ParameterKindBehaviourTable[PARAM_KIND_NOTE_DIVISION].extendMenu(&context, index);
    MenuItemListDropTrailingSeparator(&list);
  }
  // Answer pass: the same menu code runs with a chosen record index and no list.
  void Answer(int32_t index, int32_t chosen) {
    instance->editor->separatorSeen = 0;
    MenuContext context = {instance, nullptr, chosen, instance->editor, instance, nullptr};
    NoteDivisionMenu(&context, index);
  }
  std::string Display(int32_t index) {
    char text[64];
    // The value -1 asks for the live parameter, so this shows what an answer stored.
    ParameterFormatValue(instance, index, text, sizeof text, false, -1.0f);
    return text;
  }
  MyPlugin *instance = nullptr;
  MenuItemList list = {};
};

}  // namespace

TEST_F(NoteDivisionMenuTest, ItemsComeInThreeGroupsWithTheCurrentDivisionChecked) {
  instance->parameters[PARAM_LFO_1_RATE] = 9.5f / 27.0f;
  ASSERT_EQ(Display(PARAM_LFO_1_RATE), "1/1");
  Build(PARAM_LFO_1_RATE);
  ASSERT_EQ(list.count, 29u);  // 9 items, separator, 9, separator, 9; the last separator dropped
  for (uint64_t r = 0; r < list.count; r++) {
    const MenuItemRecord &record = list.items[r];
    if (r == 9 || r == 19) {
      EXPECT_TRUE(record.separator) << r;
      continue;
    }
    // Nine items and a separator make ten records per group. Record 14 is group 1, k 4, hence
    // division 3 * 4 + 1 = 13, "1/4D".
    uint64_t group = r / 10, k = r % 10;
    int32_t division = static_cast<int32_t>(3 * k + group);
    ASSERT_NE(record.text, nullptr);
    std::string expected = std::string("Set to ") + NoteDivisionNames[division];
    EXPECT_EQ(std::wstring(record.text), std::wstring(expected.begin(), expected.end())) << r;
    EXPECT_FALSE(record.separator || record.disabled) << r;
    EXPECT_EQ(record.checked != 0, division == 9) << r;  // "Set to 1/1"
  }
}

TEST_F(NoteDivisionMenuTest, ChoosingAnItemSetsTheMiddleOfItsDivision) {
  struct Case {
    // Separators take up indices too: 10 is the first item of the second group, while 9, 19 and
    // the dropped 29 must change nothing.
    int32_t chosen;    // record index the platform reports
    int32_t division;  // -1: nothing set
    const char *display;
  } cases[] = {
      {0, 0, "8/1"}, {3, 9, "1/1"}, {8, 24, "1/32"}, {10, 1, "4/1D"}, {14, 13, "1/4D"},
      {20, 2, "8/1T"}, {28, 26, "1/32T"}, {9, -1, "1/2"}, {19, -1, "1/2"}, {29, -1, "1/2"},
  };
  for (const Case &c : cases) {
    // Both copies are restored for each case, so a choice that sets nothing is seen to leave 12.5
    // / 27 and not an earlier result.
    instance->parameters[PARAM_LFO_1_RATE] = 12.5f / 27.0f;  // "1/2"
    instance->currentPatch.program.data[PARAM_LFO_1_RATE] = 12.5f / 27.0f;
    Answer(PARAM_LFO_1_RATE, c.chosen);
    // Aiming at the middle keeps rounding from tipping into a neighbour: division 13 stores 13.5 /
    // 27 = 0.5.
    float expected = c.division < 0 ? 12.5f / 27.0f : (static_cast<float>(c.division) + 0.5f) / 27.0f;
    EXPECT_FLOAT_EQ(instance->parameters[PARAM_LFO_1_RATE], expected) << c.chosen;
    EXPECT_FLOAT_EQ(instance->currentPatch.program.data[PARAM_LFO_1_RATE], expected) << c.chosen;
    EXPECT_EQ(Display(PARAM_LFO_1_RATE), c.display) << c.chosen;
  }
  // The rebuilt menu checks the division just chosen.
  Answer(PARAM_LFO_1_RATE, 14);
  Build(PARAM_LFO_1_RATE);
  ASSERT_EQ(list.count, 29u);
  for (uint64_t r = 0; r < list.count; r++) EXPECT_EQ(list.items[r].checked != 0, r == 14) << r;
}

TEST_F(NoteDivisionMenuTest, AnIndexOutsideTheTableAddsNothing) {
  for (int32_t index : {-1, PARAMETER_COUNT}) {
    Build(index);
    EXPECT_EQ(list.count, 0u);
    // There is no list to inspect here; the call only has to return.
    Answer(index, 0);
  }
}
