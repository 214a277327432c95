// The parameter table and value kinds: counts, checksums of the transcribed
// columns, enable switches and units, defaults, kind bit sets and steps.
#include "engine/parameter_table.h"

#include <gtest/gtest.h>
#include <math.h>
#include <set>
#include <string.h>
#include <string>

#include "base/hash.h"

static_assert(PARAM_KINDS_CONTINUOUS == 0x17E6DE07u);
static_assert(PARAM_KINDS_HOST_WRITABLE == 0x17FFFEE7u);
static_assert(PARAM_KINDS_GENERIC_RANDOM == 0x1FF7FF3Bu);
static_assert(sizeof(ParameterTable) / sizeof(ParameterTable[0]) == 276);
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the checksums hash values as stored");

namespace {

int32_t IndexOfName(const std::string &name) {
  for (int32_t i = 0; i < PARAMETER_COUNT; i++)
    if (name == ParameterTable[i].name) return i;
  return -1;
}

bool StartsWith(const std::string &text, const std::string &prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The number after a prefix such as "Envelope " in a row's name.
int32_t NumberAfter(const std::string &name, const std::string &prefix) {
  return StartsWith(name, prefix) ? atoi(name.c_str() + prefix.size()) : -1;
}

// Effects in EffectKind order, and where a row belongs among them.
const char *const EFFECT_NAMES[] = {"Trancegate", "Five-band EQ", "Bitcrusher", "Flanger", "Pattern Delay",
                                    "Delay Line"};

struct EffectRow {
  int32_t effectKind;  // -1 for a row of no effect
  int32_t instance;
  bool isEnable;
  std::string enableName;  // the Enable row of the same effect instance
};

EffectRow EffectRowOf(const std::string &name) {
  EffectRow row = {-1, 0, false, ""};
  for (int32_t kind = 0; kind < 6; kind++) {
    std::string effect = EFFECT_NAMES[kind];
    if (!StartsWith(name, effect + " ")) continue;
    std::string suffix;
    if (name.size() > 4 && name.compare(name.size() - 4, 2, " (") == 0) {
      suffix = name.substr(name.size() - 4);
      row.instance = name[name.size() - 2] - '1';
    }
    row.effectKind = kind;
    row.enableName = effect + " Enable" + suffix;
    row.isEnable = name == row.enableName;
  }
  return row;
}

}  // namespace

// Every column but the generator's is hashed against a recorded checksum, so a
// changed name, default or flag in any row fails here until it is recorded on
// purpose: names, short names and tooltips with a 0 after each, defaults as
// stored f32, and steps, mod, kind, enable and unit as i32 per row.
TEST(ParameterTable, ColumnsMatchTheirRecordedChecksums) {
  std::string names, shortNames, tooltips, defaults, integers;
  for (const ParameterInfo &row : ParameterTable) {
    names.append(row.name).push_back('\0');
    shortNames.append(row.shortName).push_back('\0');
    for (const wchar_t *c = row.tooltip; c && *c; c++) {
      ASSERT_TRUE(*c >= 0x20 && *c < 0x7f) << row.name;
      tooltips.push_back(static_cast<char>(*c));
    }
    tooltips.push_back('\0');
    defaults.append(reinterpret_cast<const char *>(&row.defaultValue), sizeof(row.defaultValue));
    int32_t columns[5] = {row.stepCount, row.modulatable, row.kind, row.enableParameter, row.unit};
    integers.append(reinterpret_cast<const char *>(columns), sizeof(columns));
  }
  struct Case {
    const char *column;
    const std::string &bytes;
    uint64_t checksum;
  } cases[] = {
      {"name", names, 0xfe1426840a78fbe2ull},
      {"shortName", shortNames, 0xb62eea6cd9179d4full},
      {"tooltip", tooltips, 0x54db43245ee50507ull},
      {"defaultValue", defaults, 0x72efd05321f1aeebull},
      {"stepCount, modulatable, kind, enableParameter, unit", integers, 0xa41a17a0dbdfd3c9ull},
  };
  for (const Case &c : cases)
    EXPECT_EQ(HashFnv1a64(c.bytes.data(), c.bytes.size(), nullptr, 0), c.checksum) << c.column;
}

TEST(ParameterTable, CountsOfModulatableTooltipAndSteppedRows) {
  int modulatable = 0, tooltips = 0;
  std::string stepped;
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) {
    const ParameterInfo &row = ParameterTable[i];
    modulatable += row.modulatable;
    EXPECT_LE(row.modulatable, 1) << i;
    if (row.tooltip) {
      tooltips++;
      EXPECT_NE(row.tooltip[0], L'\0') << i;
    }
    if (row.stepCount) stepped += std::to_string(i) + ":" + std::to_string(row.stepCount) + " ";
  }
  EXPECT_EQ(modulatable, 172);
  EXPECT_EQ(tooltips, 70);
  EXPECT_EQ(stepped, "19:73 20:73 43:36 44:36 48:73 225:16 226:16 227:16 ");
}

TEST(ParameterTable, NamesAndShortNamesAreUnique) {
  std::set<std::string> names, shortNames;
  for (const ParameterInfo &row : ParameterTable) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_TRUE(shortNames.insert(row.shortName).second) << row.shortName;
    size_t length = strlen(row.shortName);
    EXPECT_GE(length, 1u) << row.name;
    EXPECT_LE(length, 10u) << row.name;
  }
  EXPECT_STRNE(ParameterTable[PARAM_AMP_HOLD_TIME].shortName, ParameterTable[PARAM_AMP_ATTACK_TIME].shortName);
}

// Named indices follow the names, punctuation and all.
TEST(ParameterTable, IdsNameTheirRows) {
  struct Case {
    int32_t id;
    const char *name;
  } cases[] = {
      {PARAM_MASTER_VOLUME, "Master Volume"},
      {PARAM_FILTER_CUTOFF, "Filter Cutoff"},
      {PARAM_GENERATOR_1_VOLUME, "Generator 1 Volume"},
      {PARAM_GENERATOR_2_KEY_TRACK, "Generator 2 Key Track"},
      {PARAM_MATH_1_SH_RATE, "Math 1 S&H Rate"},
      {PARAM_EFFECT_SLOT_1, "Effect Slot 1"},
      {PARAM_FIVE_BAND_EQ_LOW_MID_2, "Five-band EQ Low-Mid (2)"},
      {PARAM_MATRIX_AMOUNT_18, "Matrix Amount 18"},
      {PARAM_DELAY_LINE_FEEDBACK_3, "Delay Line Feedback (3)"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.id, IndexOfName(c.name)) << c.name;
  EXPECT_EQ(PARAM_DELAY_LINE_FEEDBACK_3, PARAMETER_COUNT - 1);
}

// Generator parameters are greyed by their generator's Enable, effect
// parameters by the Enable of their own instance; nothing else is.
TEST(ParameterTable, EnableParametersFollowTheUnits) {
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) {
    const ParameterInfo &row = ParameterTable[i];
    int32_t expected = 0;
    EffectRow effect = EffectRowOf(row.name);
    if (i >= PARAM_GENERATOR_1_VOLUME && i <= PARAM_GENERATOR_2_KEY_TRACK)
      expected = NumberAfter(row.name, "Generator ") == 1 ? PARAM_GENERATOR_1_ENABLE : PARAM_GENERATOR_2_ENABLE;
    else if (effect.effectKind >= 0 && !effect.isEnable)
      expected = IndexOfName(effect.enableName);
    EXPECT_EQ(row.enableParameter, expected) << i << " " << row.name;
    if (row.enableParameter != 0) {
      ParameterKind kind = ParameterTable[row.enableParameter].kind;
      EXPECT_TRUE(kind == PARAM_KIND_SWITCH || kind == PARAM_KIND_ENABLE) << i;
    }
  }
}

// Units by parameter range and name: generators 15-38, envelopes 51-77, LFOs
// 96-107, Math 126-131, the effect slots, and each effect instance apart from
// its Enable switch.
TEST(ParameterTable, UnitsFollowTheUnitKinds) {
  int32_t effectRows = 0;
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) {
    const ParameterInfo &row = ParameterTable[i];
    std::string name = row.name;
    EffectRow effect = EffectRowOf(name);
    int32_t expected = UNIT_NONE;
    if (i >= 15 && i <= 38)
      expected = UNIT_GENERATOR_1 + NumberAfter(name, "Generator ") - 1;
    else if (i >= 51 && i <= 77)
      expected = UNIT_ENVELOPE_1 + NumberAfter(name, "Envelope ") - 1;
    else if (i >= 96 && i <= 107)
      expected = UNIT_LFO_1 + NumberAfter(name, "LFO ") - 1;
    else if (i >= 126 && i <= 131)
      expected = UNIT_MATH_1 + NumberAfter(name, "Math ") - 1;
    else if (i >= PARAM_EFFECT_SLOT_1 && i <= PARAM_EFFECT_SLOT_3)
      expected = UNIT_EFFECT_SLOTS;
    else if (effect.effectKind >= 0 && !effect.isEnable)
      expected = UnitKindOfEffect(effect.instance, effect.effectKind);
    if (effect.effectKind >= 0) effectRows++;
    EXPECT_EQ(row.unit, expected) << i << " " << name;
  }
  EXPECT_EQ(effectRows, PARAMETER_COUNT - PARAM_TRANCEGATE_ENABLE);
}

TEST(ParameterTable, DefaultsLieInTheirKindsRanges) {
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) {
    const ParameterInfo &row = ParameterTable[i];
    ASSERT_TRUE(static_cast<uint32_t>(row.kind) < PARAM_KIND_COUNT) << i;
    const ParameterKindInfo &kind = ParameterKindTable[row.kind];
    float value = row.defaultValue;
    if (kind.discrete) {
      EXPECT_EQ(value, floorf(value)) << i;
      EXPECT_TRUE(value >= static_cast<float>(kind.minimum) && value <= static_cast<float>(kind.maximum)) << i;
      EXPECT_TRUE(ParameterIsDiscrete(i)) << i;
    } else {
      EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << i;
      EXPECT_FALSE(ParameterIsDiscrete(i)) << i;
    }
  }
  // Pattern Delay of instance 0 in the first slot, the others empty.
  EXPECT_EQ(ParameterTable[PARAM_EFFECT_SLOT_1].defaultValue, 5.0f);
  EXPECT_EQ(ParameterTable[PARAM_EFFECT_SLOT_2].defaultValue, 0.0f);
  EXPECT_EQ(ParameterTable[PARAM_EFFECT_SLOT_3].defaultValue, 0.0f);
}

TEST(ParameterKinds, RangesAndLookupsOutsideTheTables) {
  for (int32_t k = 0; k < PARAM_KIND_COUNT; k++) {
    const ParameterKindInfo &kind = ParameterKindTable[k];
    if (kind.discrete)
      EXPECT_LT(kind.minimum, kind.maximum) << k;
    else
      EXPECT_TRUE(kind.minimum == 0 && kind.maximum == 0) << k;
  }
  EXPECT_EQ(ParameterKindTable[PARAM_KIND_DESTINATION].maximum, PARAMETER_COUNT);
  for (int32_t kind : {-1, static_cast<int32_t>(PARAM_KIND_COUNT), 31, 32}) {
    EXPECT_FALSE(ParameterIsContinuousKind(kind)) << kind;
    EXPECT_FALSE(ParameterIsHostWritableKind(kind)) << kind;
  }
  for (int32_t index : {-1, PARAMETER_COUNT, 0x7fffffff}) EXPECT_FALSE(ParameterIsDiscrete(index)) << index;
}

TEST(ParameterIndex, OnlyRowsOfTheTableAreValid) {
  struct Case {
    int64_t index;
    bool valid;
  } cases[] = {
      {0, true},
      {PARAMETER_COUNT - 1, true},
      {PARAMETER_COUNT, false},
      {-1, false},
      {INT32_MIN, false},
      {INT64_MIN, false},
      {(int64_t{1} << 32) + 5, false},  // row 5 if it were cut to 32 bits
      {int64_t{INT32_MAX} + 1, false},  // what p + 1 gives for the largest int
  };
  for (const Case &c : cases) EXPECT_EQ(ParameterIndexIsValid(c.index), c.valid) << c.index;
}

TEST(ParameterSteps, IndexAndPosition) {
  struct Case {
    float value;
    int32_t steps;
    int32_t index;
  } cases[] = {
      {0.041666668f, 36, 1},  // Pitch Bend range of 2 semitones
      {0.5f, 73, 36},         // Coarse Pitch of 0 semitones
      {1.0f, 73, 72},
      {1.0f, 16, 15},
      {0.9375f, 16, 14},      // 15/16 stays below 15 through the 0.9999
      {0.0f, 16, 0},
      {1.5f, 16, 15},
      {-0.25f, 16, 0},
      {NAN, 16, 0},
      {0.5f, 0, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(ParameterStepIndex(c.value, c.steps), c.index) << c.value << " " << c.steps;
  EXPECT_EQ(ParameterStepPosition(0.5f, 73), 0.5f);
  EXPECT_EQ(ParameterStepPosition(1.0f, 16), 1.0f);
  EXPECT_EQ(ParameterStepPosition(0.041666668f, 36), 1.0f / 35.0f);
  for (int32_t i = 0; i < PARAMETER_COUNT; i++) {
    int32_t steps = ParameterTable[i].stepCount;
    if (steps) {
      EXPECT_EQ(ParameterStepIndex(1.0f, steps), steps - 1) << i;
    }
  }
}
