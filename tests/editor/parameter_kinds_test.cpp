// Display text of every value kind through ParameterFormatValue, and the kind
// table's names, flags and fields checked against the engine's kind ranges.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "editor/parameter_kinds.h"
#include "engine/instance.h"

namespace {

// Pins down how stored floats become display text, and the per-kind tables behind that text. The
// fixture tests format through one instance whose live parameters matter as well, since a sync,
// mono or rate switch can change the wording or even the kind used for another parameter. The
// table tests need no instance: they compare parallel tables, names and function pointers with
// each other and with literal lists. Parameter indices are often plain numbers here, so reordering
// the parameter table breaks these cases.
constexpr float NaN = __builtin_nanf("");

// A zeroed instance record holding the table defaults as live values.
class ParameterKindsFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    // calloc gives a record of zero bytes without running a constructor, which is why TearDown
    // releases it with free.
    instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
    for (int32_t i = 0; i < PARAMETER_COUNT; i++) instance->parameters[i] = ParameterTable[i].defaultValue;
  }
  void TearDown() override { free(instance); }
  // A value of exactly -1 does not format as -1: it selects the live value of the parameter.
  std::string Format(int32_t index, float value, bool invert = false) {
    char text[200];
    ParameterFormatValue(instance, index, text, sizeof text, invert, value);
    return text;
  }
  MyPlugin *instance = nullptr;
};

// The formatter takes a parameter, not a kind, so each row names a parameter that has the kind it
// wants to exercise.
struct FormatCase {
  int32_t index;  // a parameter of the kind under test
  float value;
  const char *text;
};

}  // namespace

// Expected decibels follow from the curves: volume acts as a cube, so 0.5 gives 60 * log10(0.5) =
// -18.1dB, while gain acts as a square and gives 40 * log10(0.5) = -12.0dB. Cutoff is geometric,
// so 0.5 lands on sqrt(40 * 21500) = 927Hz.
TEST_F(ParameterKindsFormat, EveryKindPrintsItsText) {
  instance->parameters[PARAM_LFO_1_RATE_TEMPO_SYNC] = 0.0f;  // LFO 1 Rate reads in Hz
  // Percentages are cut, not rounded: 0.999 reads 99%. Stepped kinds scale and take the floor,
  // with the top end held to the last step: 48.5 / 73 is step 48, and 48 - 36 gives 12 semitones,
  // whereas 1.0 would be step 73 and is held at 72, giving 36. The number in an effect slot's text
  // follows (value - 1) / 32 + 1, so 70 gives 69 / 32 = 2 and shows (3). NaN and infinities are
  // included because each kind needs a defined text for them.
  const FormatCase cases[] = {
      // PERCENT (Filter Resonance)
      {2, 0.0f, "0%"}, {2, 0.999f, "99%"}, {2, 1.0f, "100%"}, {2, 0.65f, "65%"}, {2, 1.5f, "150%"},
      {2, -0.5f, "-50%"}, {2, NaN, "0%"}, {2, INFINITY, "2147483520%"},
      // BIPOLAR (Generator 1 Pan), MOD_AMOUNT (Envelope 1 Assignment 1 Amount)
      {17, 0.5f, "0%"}, {17, 0.0f, "-100%"}, {17, 1.0f, "100%"}, {17, 0.75f, "50%"}, {87, 0.25f, "-50%"},
      {87, 1.0f, "100%"}, {17, NaN, "0%"},
      // VOLUME (Master Volume), GAIN (Amp Gain)
      {0, 1.0f, "100% (0.0dB)"}, {0, 0.0f, "0% (-infdB)"}, {0, 0.5f, "50% (-18.1dB)"}, {0, 0.65f, "65% (-11.2dB)"},
      {0, 2.0f, "100% (0.0dB)"}, {0, -0.5f, "100% (0.0dB)"}, {0, NaN, "100% (0.0dB)"},
      {12, 0.5f, "50% (-12.0dB)"}, {12, 0.0f, "0% (-infdB)"}, {12, 1.0f, "100% (0.0dB)"},
      // MONO, SWITCH, ENABLE, BYPASS, LEGATO
      {39, 1.0f, "on"}, {6, 0.5f, "on"}, {13, 0.49f, "off"}, {41, 0.0f, "off"}, {42, 1.0f, "on"}, {6, NaN, "off"},
      // BEND_RANGE (36 steps)
      {43, 0.0f, "1 semitone"}, {43, 0.041666668f, "2 semitones"}, {43, 1.0f, "36 semitones"},
      {43, -3.0f, "1 semitone"},
      // SEMITONES (73 steps)
      {19, 0.5f, "0 semitones"}, {19, 0.0f, "-36 semitones"}, {19, 1.0f, "36 semitones"},
      {19, 48.5f / 73.0f, "12 semitones"}, {19, 5.0f, "36 semitones"}, {48, NaN, "-36 semitones"},
      // FREQUENCY (Filter Cutoff)
      {1, 0.0f, "40Hz"}, {1, 1.0f, "21500Hz"}, {1, 0.5f, "927Hz"}, {1, NaN, "0Hz"},
      // FILTER_MODE
      {5, 1.0f, "Low Pass"}, {5, 2.0f, "High Pass"}, {5, 3.0f, "Band Pass"}, {5, 4.0f, "Band Stop"},
      {5, 5.0f, "Low Pass"}, {5, 0.0f, "Low Pass"}, {5, NaN, "Low Pass"}, {5, 1e30f, "Low Pass"},
      // GLIDE_TIME (Portamento Time, Portamento Rate off)
      {45, 0.0f, "0.00s"}, {45, 0.3f, "0.12s"}, {45, 0.6f, "0.23s"}, {45, 1.0f, "5.00s"},
      // CENTS
      {21, 0.5f, "0 cents"}, {21, 0.0f, "-50 cents"}, {21, 1.0f, "50 cents"}, {21, 0.25f, "-25 cents"},
      // PITCH_QUANTIZE
      {50, 1.0f, "No Snap"}, {50, 2.0f, "Semitones"}, {50, 3.0f, "Octaves"}, {50, 4.0f, "No Snap"},
      // TIME (Amp Attack Time)
      {7, 0.15f, "2.43ms"}, {7, 0.2f, "10ms"}, {7, 0.4f, "327ms"}, {7, 1.0f, "32.00s"}, {7, 0.0f, "0.00ms"},
      // DESTINATION
      {78, 0.0f, "unassigned"}, {78, 1.0f, "MstVol"}, {78, 3.0f, "FltRes"}, {78, 276.0f, "DLFeed-3"},
      {78, 277.0f, "unassigned"}, {78, -4.0f, "unassigned"}, {78, NaN, "unassigned"},
      // SOURCE (Math 1 Source)
      {130, 0.0f, "(source)"}, {130, 9.0f, "Velocity"}, {130, 1.0f, "LFO 1"}, {130, 24.0f, "Note Held Count"},
      {130, 25.0f, "(source)"}, {130, -1e9f, "(source)"},
      // RATE (LFO 1 Rate unsynced, Math 1 S&H Rate)
      {102, 1.0f, "100.00Hz"}, {102, 0.5f, "6.25Hz"}, {126, 0.0f, "0.00Hz"},
      // FLANGER_SPEED, FLANGER_TIME
      {243, 0.2f, "1.0Hz"}, {243, 0.5f, "2.5Hz"}, {243, 1.0f, "50.0Hz"}, {243, 0.0f, "0.0Hz"},
      {237, 0.0f, "0.10ms"}, {237, 0.5f, "1.34ms"}, {237, 1.0f, "20.00ms"},
      // BITS, EQ_GAIN
      {222, 0.0f, "1.58 bits"}, {222, 1.0f, "12.00 bits"}, {201, 0.5f, "0.0dB"}, {201, 0.0f, "-20.0dB"},
      {201, 1.0f, "20.0dB"},
      // FLIPPER (16 steps)
      {225, 0.0f, "Bit 0"}, {225, 0.5f, "Bit 7"}, {225, 1.0f, "Bit 15"},
      // EFFECT_SLOT
      {186, 0.0f, "(empty)"}, {186, 1.0f, "Trancegate (1)"}, {186, 34.0f, "Five-Band EQ (2)"},
      {186, 5.0f, "Pattern Delay (1)"}, {186, 70.0f, "Delay Line (3)"}, {186, 7.0f, "invalid (1)"},
      {186, NaN, "invalid (1)"}, {186, 65536.0f, "invalid (2048)"}, {186, -31.0f, "invalid (0)"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the index and value in the message
  // identify the failing row.
  for (const FormatCase &c : cases) EXPECT_EQ(Format(c.index, c.value), c.text) << c.index << " " << c.value;
}

TEST_F(ParameterKindsFormat, LiveValuesOfOtherParametersShapeTheText) {
  // The voice count is the live setting minus one, so 9 reads 8 voices; 0, 34 and NaN lie outside
  // the settings and read 32. The portamento switch must exceed 0.5 to add "/oct", unlike the
  // switch kinds above, which already read "on" at 0.5. The last two rows format the same value,
  // 0.5, as a division and as a frequency, so only the sync switch can explain the difference.
  struct Case {
    int32_t setIndex;
    float setValue;
    int32_t index;
    float value;
    const char *text;
  } cases[] = {
      {PARAM_MAXIMUM_POLYPHONIC_VOICES, 9.0f, 40, 0.0f, "8 voices"},
      {PARAM_MAXIMUM_POLYPHONIC_VOICES, 0.0f, 40, 9.0f, "32 voices"},  // the value itself is ignored
      {PARAM_MAXIMUM_POLYPHONIC_VOICES, 3.0f, 40, 0.0f, "2 voices"},
      {PARAM_MAXIMUM_POLYPHONIC_VOICES, 33.0f, 40, 0.0f, "32 voices"},
      {PARAM_MAXIMUM_POLYPHONIC_VOICES, 34.0f, 40, 0.0f, "32 voices"},
      {PARAM_MAXIMUM_POLYPHONIC_VOICES, NaN, 40, 0.0f, "32 voices"},
      {PARAM_MASTER_MONO, 1.0f, 40, 0.0f, "1 voice"},
      {PARAM_PORTAMENTO_RATE, 1.0f, 45, 1.0f, "5.00s/oct"},
      {PARAM_PORTAMENTO_RATE, 0.5f, 45, 1.0f, "5.00s"},
      {PARAM_LFO_1_RATE_TEMPO_SYNC, 1.0f, 102, 9.5f / 27.0f, "1/1"},
      {PARAM_LFO_2_RATE_TEMPO_SYNC, 1.0f, 103, 0.0f, "8/1"},
      {PARAM_LFO_3_RATE_TEMPO_SYNC, 1.0f, 104, 1.0f, "1/32T"},
      {PARAM_LFO_3_RATE_TEMPO_SYNC, 1.0f, 104, 13.5f / 27.0f, "1/4D"},
      {PARAM_LFO_3_RATE_TEMPO_SYNC, 0.0f, 104, 13.5f / 27.0f, "6.25Hz"},
  };
  for (const Case &c : cases) {
    // Starts each row from defaults; otherwise a switch set by one row, such as mono, would still
    // shape the rows after it.
    for (int32_t i = 0; i < PARAMETER_COUNT; i++) instance->parameters[i] = ParameterTable[i].defaultValue;
    instance->parameters[c.setIndex] = c.setValue;
    EXPECT_EQ(Format(c.index, c.value), c.text) << c.setIndex << " " << c.setValue;
  }
}

TEST_F(ParameterKindsFormat, MinusOneTakesTheLiveValueAndInvertMirrors) {
  // The live value is fetched before mirroring: -1 with invert gives 1 - 0.25 = 75%, not 1 - (-1).
  instance->parameters[2] = 0.25f;
  EXPECT_EQ(Format(2, -1.0f), "25%");
  EXPECT_EQ(Format(2, -1.0f, true), "75%");
  EXPECT_EQ(Format(2, 0.1f, true), "90%");
  instance->parameters[5] = 3.0f;
  EXPECT_EQ(Format(5, -1.0f), "Band Pass");
  // Without an instance the table default stands in for the live value.
  char text[32];
  // Parameter 0 has a default of 0.65, which gives the text expected below.
  EXPECT_TRUE(ParameterFormatValue(nullptr, 0, text, sizeof text, false, -1.0f));
  EXPECT_STREQ(text, "65% (-11.2dB)");
}

TEST_F(ParameterKindsFormat, TextIsCutToTheBufferAndBadIndicesWriteNothing) {
  char text[8];
  // Leaves no terminator anywhere in the buffer, so the comparisons depend on the formatter
  // writing its own.
  memset(text, 'x', sizeof text);
  // The size includes the terminator: four bytes keep three characters of "100% (0.0dB)".
  EXPECT_TRUE(ParameterFormatValue(instance, 0, text, 4, false, 1.0f));
  EXPECT_STREQ(text, "100");
  // One byte has room for the terminator alone, and the call still reports success.
  EXPECT_TRUE(ParameterFormatValue(instance, 130, text, 1, false, 9.0f));
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(ParameterFormatValue(instance, 2, text, 0, false, 1.0f));  // nothing written at all
  for (int32_t index : {-1, PARAMETER_COUNT, 1 << 30}) {
    // The old text shows that a rejected index still empties the buffer, so a caller that ignores
    // the false return does not display a stale value.
    strcpy(text, "old");
    EXPECT_FALSE(ParameterFormatValue(instance, index, text, sizeof text, false, 0.5f));
    EXPECT_STREQ(text, "") << index;
  }
}

TEST_F(ParameterKindsFormat, EveryParameterPrintsSomethingForAnyValue) {
  // These run from ordinary fractions to values far outside any range; -1 covers the live-value
  // path.
  const float values[] = {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f, 4095.0f, -65536.0f, 65536.0f, NaN, INFINITY, -INFINITY};
  for (float sync : {0.0f, 1.0f}) {
    // Relies on the three LFO sync switches having consecutive indices. Both settings are tried so
    // that the rates are formatted as frequencies and as note divisions.
    for (int32_t rate = PARAM_LFO_1_RATE_TEMPO_SYNC; rate <= PARAM_LFO_1_RATE_TEMPO_SYNC + 2; rate++)
      instance->parameters[rate] = sync;
    for (int32_t index = 0; index < PARAMETER_COUNT; index++) {
      EXPECT_FALSE(Format(index, ParameterTable[index].defaultValue).empty()) << index;
      for (float value : values) EXPECT_FALSE(Format(index, value).empty()) << index << " " << value;
    }
  }
}

// The sync switch counts as on only above 0.5: 0.51 turns the LFO 3 rate into a division, 0.5 does
// not. Parameter 126 is a rate without a sync switch and stays one. Indices outside the table fall
// back to percent with no steps.
TEST(ParameterKindsDisplayKind, SyncedRatesReadAsNoteDivisions) {
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  struct Case {
    int32_t index;
    float sync;
    ParameterKind kind;
    int32_t steps;
  } cases[] = {
      {102, 0.0f, PARAM_KIND_RATE, 0},           {102, 1.0f, PARAM_KIND_NOTE_DIVISION, 27},
      {104, 0.51f, PARAM_KIND_NOTE_DIVISION, 27}, {104, 0.5f, PARAM_KIND_RATE, 0},
      {126, 1.0f, PARAM_KIND_RATE, 0},           {19, 1.0f, PARAM_KIND_SEMITONES, 73},
      {-1, 1.0f, PARAM_KIND_PERCENT, 0},         {PARAMETER_COUNT, 1.0f, PARAM_KIND_PERCENT, 0},
  };
  for (const Case &c : cases) {
    // Sets all three LFO sync switches, so a row need not say which one belongs to its parameter.
    for (int32_t i = 105; i <= 107; i++) instance->parameters[i] = c.sync;
    // A value no row expects, so a call that leaves the output unwritten is noticed.
    int32_t steps = -5;
    EXPECT_EQ(ParameterDisplayKind(instance, c.index, &steps), c.kind) << c.index;
    EXPECT_EQ(steps, c.steps) << c.index;
  }
  // Reached even after a failed check, because the loop uses EXPECT and not ASSERT.
  free(instance);
}

TEST(ParameterKindsTable, NamesMatchTheKindRanges) {
  struct Case {
    ParameterKind kind;
    int32_t count;
    const char *first;
    const char *last;
  } cases[] = {
      {PARAM_KIND_FILTER_MODE, 4, "Low Pass", "Band Stop"},
      {PARAM_KIND_PITCH_QUANTIZE, 3, "No Snap", "Octaves"},
      {PARAM_KIND_SOURCE, 24, "LFO 1", "Note Held Count"},
  };
  int32_t enumerated = 0;
  for (int32_t k = 0; k < PARAM_KIND_COUNT; k++) {
    const ParameterKindBehaviour &row = ParameterKindBehaviourTable[k];
    // The range is held in two tables, and a change to one must be made in the other.
    EXPECT_EQ(row.minimum, ParameterKindTable[k].minimum) << k;
    EXPECT_EQ(row.maximum, ParameterKindTable[k].maximum) << k;
    // Narrow and wide names come as a pair; a kind with only one of them would have text in one
    // form and none in the other.
    EXPECT_EQ(row.names == nullptr, row.wideNames == nullptr) << k;
    ASSERT_NE(row.placeholder, nullptr);
    ASSERT_NE(row.widePlaceholder, nullptr);
    if (row.names) enumerated++;
  }
  // Together with the three cases this proves that no named kind goes unchecked: adding one means
  // adding a case.
  EXPECT_EQ(enumerated, 3);
  for (const Case &c : cases) {
    const ParameterKindBehaviour &row = ParameterKindBehaviourTable[c.kind];
    // Has to stop the test on failure, since the count is used to index the name arrays just
    // below.
    ASSERT_EQ(row.maximum, c.count);
    EXPECT_STREQ(row.names[0], c.first);
    EXPECT_STREQ(row.names[c.count - 1], c.last);
    for (int32_t i = 0; i < c.count; i++) {
      ASSERT_NE(row.names[i], nullptr);
      // Widening character by character is enough because the names are plain ASCII.
      std::wstring widened(row.names[i], row.names[i] + strlen(row.names[i]));
      EXPECT_EQ(widened, row.wideNames[i]) << c.kind << " " << i;
      // Stored values start at 1 and the arrays at 0, so value 1 yields names[0].
      EXPECT_STREQ(ParameterKindValueName(c.kind, static_cast<float>(i + 1)), row.names[i]);
      // Compares pointers, not characters: the lookup must return the table's own string.
      EXPECT_EQ(ParameterKindValueWideName(c.kind, static_cast<float>(i + 1)), row.wideNames[i]);
    }
  }
  const char *const sources[] = {
      "LFO 1",          "LFO 2",      "LFO 3",      "Amp Envelope", "Envelope 1", "Envelope 2",
      "Envelope 3",     "Key Track",  "Velocity",   "Mod Wheel",    "MIDI Pressure", "Per Note Rnd 1",
      "Per Note Rnd 2", "Per Note Rnd 3", "Math 1", "Math 2",       "LFO 1 (bi)", "LFO 2 (bi)",
      "LFO 3 (bi)",     "Noise 1",    "Noise 2",    "Noise 3",      "Note Is Held", "Note Held Count",
  };
  // A source is stored by its position in this list, so a reordering would change what existing
  // values select: Velocity sits at index 8 and is value 9.
  for (int32_t i = 0; i < 24; i++) EXPECT_STREQ(ParameterKindBehaviourTable[PARAM_KIND_SOURCE].names[i], sources[i]);
  EXPECT_STREQ(ParameterKindBehaviourTable[PARAM_KIND_SOURCE].placeholder, "(source)");
  EXPECT_STREQ(ParameterKindBehaviourTable[PARAM_KIND_SOURCE].widePlaceholder, L"(source)");
  EXPECT_STREQ(ParameterKindValueName(PARAM_KIND_FILTER_MODE, 5.0f), "Low Pass");
  EXPECT_STREQ(ParameterKindValueName(PARAM_KIND_SOURCE, 0.0f), "(source)");
  EXPECT_STREQ(ParameterKindValueWideName(PARAM_KIND_PITCH_QUANTIZE, NaN), L"No Snap");
  // Null is the answer both for a kind without names and for a kind outside the table, unlike an
  // out-of-range value of a named kind, which still gets text.
  EXPECT_EQ(ParameterKindValueName(PARAM_KIND_PERCENT, 1.0f), nullptr);
  EXPECT_EQ(ParameterKindValueName(PARAM_KIND_COUNT, 1.0f), nullptr);
}

TEST(ParameterKindsTable, NoteDivisionsRunStraightDottedTriplet) {
  const char *const bases[] = {"8/1", "4/1", "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32"};
  const char *const dotted[] = {"4/1", "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64"};
  // Each group of three runs from longest to shortest, which is why the dotted entry uses the next
  // shorter base. For k = 4 the entries are 1/2, 1/4D (three eighths of a whole note) and 1/2T
  // (one third).
  for (int32_t k = 0; k < 9; k++) {
    EXPECT_EQ(std::string(NoteDivisionNames[3 * k]), bases[k]);
    EXPECT_EQ(std::string(NoteDivisionNames[3 * k + 1]), std::string(dotted[k]) + "D");
    EXPECT_EQ(std::string(NoteDivisionNames[3 * k + 2]), std::string(bases[k]) + "T");
  }
}

TEST(ParameterKindsTable, FieldsAgreeWithTheKindSets) {
  // Bit k stands for kind k, so a 32-bit mask has room for kinds 0 to 31.
  uint32_t defaultFormat = 0, genericRandom = 0;
  for (int32_t k = 0; k < PARAM_KIND_COUNT; k++) {
    const ParameterKindBehaviour &row = ParameterKindBehaviourTable[k];
    if (!row.formatValue) defaultFormat |= 1u << k;
    if (!row.randomValue) genericRandom |= 1u << k;
    // The label is an empty string, not null, when a kind has no typed entry. Label, prompt,
    // formatter and parser must be present together or absent together, since typed entry uses all
    // four.
    bool hasEntry = row.entryLabel[0] != 0;
    EXPECT_EQ(hasEntry, row.entryPrompt[0] != 0) << k;
    EXPECT_EQ(hasEntry, row.formatEntry != nullptr) << k;
    EXPECT_EQ(hasEntry, row.parseEntry != nullptr) << k;
    // Modulation amounts borrow the typed entry of the bipolar kind; -1 means no alias, and
    // ParameterEntryKind then returns the kind itself.
    EXPECT_EQ(row.entryAlias, k == PARAM_KIND_MOD_AMOUNT ? PARAM_KIND_BIPOLAR : -1) << k;
    EXPECT_EQ(row.extendMenu != nullptr, k == PARAM_KIND_NOTE_DIVISION) << k;
    // This field is not the only source of step counts: the semitone row holds 0 here, yet
    // ParameterDisplayKind reports 73 for such a parameter.
    EXPECT_EQ(row.steps, k == PARAM_KIND_NOTE_DIVISION ? 27 : 0) << k;
    EXPECT_EQ(ParameterEntryKind(k), k == PARAM_KIND_MOD_AMOUNT ? PARAM_KIND_BIPOLAR : k);
  }
  EXPECT_EQ(defaultFormat, PARAM_KINDS_DEFAULT_FORMAT);
  // Checking the constant against a literal as well catches a change made to table and constant
  // alike. The set bits 0, 13, 16 and 20 are the four kinds without a formatter of their own.
  EXPECT_EQ(PARAM_KINDS_DEFAULT_FORMAT, 0x112001u);
  EXPECT_EQ(genericRandom, PARAM_KINDS_GENERIC_RANDOM);
  EXPECT_EQ(PARAM_KINDS_GENERIC_RANDOM, 0x1FF7FF3Bu);
  EXPECT_EQ(ParameterKindBehaviourTable[PARAM_KIND_NOTE_DIVISION].extendMenu, &NoteDivisionMenu);
}
