// Typed entry of the value kinds: item labels and prompts, the prompt's
// initial text, typed text to stored value, refusals clamped, and round trips.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <string>

#include "editor/parameter_kinds.h"
#include "engine/instance.h"

namespace {

// Checks the typed entry of each parameter kind against tables of known texts and values. Through
// the kind's row in ParameterKindBehaviourTable, formatEntry turns a stored value from 0 to 1 into
// the prompt's first text, and parseEntry turns typed text back into a stored value. The two
// helpers pass a null instance and index 0, so the conversions tested here must work from the kind
// alone. Kinds without typed entry have a null parseEntry, so a parameter's own kind goes through
// ParameterEntryKind first.
std::string EntryText(int32_t kind, float value) {
  char text[PARAMETER_ENTRY_TEXT_SIZE];
  ParameterKindBehaviourTable[kind].formatEntry(nullptr, text, sizeof text, 0, value);
  return text;
}

float EntryValue(int32_t kind, const char *text) {
  return ParameterKindBehaviourTable[kind].parseEntry(nullptr, text, 0);
}

// Inverse of the curve 40 * 537.5^v, which runs from 40 Hz at 0 to 21500 Hz at 1. For 2000 Hz it
// gives log(50) / log(537.5), about 0.622. The argument must be above 0.
double FrequencyValue(double hertz) { return log(hertz / 40.0) / log(537.5); }

}  // namespace

TEST(ParameterKindsEntry, LabelsAndPrompts) {
  struct Case {
    ParameterKind kind;
    const wchar_t *label;
    const char *prompt;
  } cases[] = {
      {PARAM_KIND_PERCENT, L"Enter in percent...", "Enter value in percent (0 to 100):"},
      {PARAM_KIND_BIPOLAR, L"Enter in percent...", "Enter value in percent (-100 to 100):"},
      {PARAM_KIND_SEMITONES, L"Enter in semitones...", "Enter value in semitones (-36 to 36):"},
      {PARAM_KIND_FREQUENCY, L"Enter in Hz...", "Enter value in Hz (40 to 21500):"},
      {PARAM_KIND_GLIDE_TIME, L"Enter in seconds...", "Enter value in seconds (0 to 5):"},
      {PARAM_KIND_CENTS, L"Enter in cents...", "Enter value in cents (-50 to 50):"},
      {PARAM_KIND_GAIN, L"Enter in dB...", "Enter value in dB (-60 to 0):"},
      {PARAM_KIND_TIME, L"Enter in seconds...", "Enter time in seconds:"},
      {PARAM_KIND_RATE, L"Enter in Hz...", "Enter value in Hz (0 to 100):"},
  };
  // One bit for each kind listed above, so that the loop over all kinds can also prove that the
  // unlisted ones have no parser. A kind numbered 32 or higher would not fit.
  uint32_t withEntry = 0;
  for (const Case &c : cases) {
    EXPECT_STREQ(ParameterKindBehaviourTable[c.kind].entryLabel, c.label);
    EXPECT_STREQ(ParameterKindBehaviourTable[c.kind].entryPrompt, c.prompt);
    withEntry |= 1u << c.kind;
  }
  for (int32_t k = 0; k < PARAM_KIND_COUNT; k++)
    EXPECT_EQ(ParameterKindBehaviourTable[k].parseEntry != nullptr, ((withEntry >> k) & 1) != 0) << k;
  // The modulation amount is typed as a bipolar percentage.
  EXPECT_EQ(ParameterEntryKind(PARAM_KIND_MOD_AMOUNT), PARAM_KIND_BIPOLAR);
}

// Semitones show the step index minus 36: 48.5 / 73 is step 48, so 12, and 1.0 is held at the last
// step, 72. Gain squares the value, so 0.5 is an amplitude of 0.25, or -12.0 dB. For time and
// rate, 0.5 fits 32 * 0.5^5 = 1 and 100 * 0.5^4 = 6.25.
TEST(ParameterKindsEntry, InitialTextOfThePrompt) {
  struct Case {
    ParameterKind kind;
    float value;
    const char *text;
  } cases[] = {
      {PARAM_KIND_PERCENT, 0.65f, "65.0"},    {PARAM_KIND_PERCENT, 0.0f, "0.0"},
      {PARAM_KIND_PERCENT, 1.0f, "100.0"},    {PARAM_KIND_BIPOLAR, 0.75f, "50.0"},
      {PARAM_KIND_BIPOLAR, 0.0f, "-100.0"},   {PARAM_KIND_SEMITONES, 0.5f, "0"},
      {PARAM_KIND_SEMITONES, 0.0f, "-36"},    {PARAM_KIND_SEMITONES, 1.0f, "36"},
      {PARAM_KIND_SEMITONES, 48.5f / 73.0f, "12"}, {PARAM_KIND_SEMITONES, NAN, "-36"},
      {PARAM_KIND_FREQUENCY, 0.0f, "40Hz"},   {PARAM_KIND_FREQUENCY, 1.0f, "21500Hz"},
      {PARAM_KIND_FREQUENCY, 0.5f, "927Hz"},  {PARAM_KIND_GLIDE_TIME, 0.6f, "0.233"},
      {PARAM_KIND_GLIDE_TIME, 1.0f, "5.000"}, {PARAM_KIND_GLIDE_TIME, 0.0f, "0.000"},
      {PARAM_KIND_CENTS, 0.5f, "0.0"},        {PARAM_KIND_CENTS, 0.0f, "-50.0"},
      {PARAM_KIND_GAIN, 1.0f, "0.0"},         {PARAM_KIND_GAIN, 0.5f, "-12.0"},
      {PARAM_KIND_GAIN, 0.0f, "-inf"},        {PARAM_KIND_TIME, 1.0f, "32.000"},
      {PARAM_KIND_TIME, 0.5f, "1.000"},       {PARAM_KIND_RATE, 1.0f, "100.00"},
      {PARAM_KIND_RATE, 0.5f, "6.25"},
  };
  for (const Case &c : cases) EXPECT_EQ(EntryText(c.kind, c.value), c.text) << c.kind << " " << c.value;
}

// Text that holds no number counts as 0 in the kind's unit and is then clamped: "x" gives the
// middle of the bipolar and semitone ranges, but "no number" gives the lowest frequency, as 0 Hz
// is below 40. By contrast, "nan" goes to the low end. Semitones lose their fraction and are
// stored at mid-step, so "7.9" becomes (7 + 36 + 0.5) / 73.
TEST(ParameterKindsEntry, TypedTextToStoredValue) {
  // Gain bottoms out at -60 dB, an amplitude of 0.001, so its lowest typed result is sqrt(0.001),
  // about 0.032, and not 0. Short glide times lie on a straight line that reaches 0.23328 seconds
  // at 0.6, which puts 0.1 seconds at about 0.257.
  struct Case {
    ParameterKind kind;
    const char *text;
    double value;
  } cases[] = {
      {PARAM_KIND_PERCENT, "50", 0.5},         {PARAM_KIND_PERCENT, "150", 1.0},
      {PARAM_KIND_PERCENT, "-5", 0.0},         {PARAM_KIND_PERCENT, "abc", 0.0},
      {PARAM_KIND_PERCENT, "nan", 0.0},        {PARAM_KIND_PERCENT, " 12.5%", 0.125},
      {PARAM_KIND_BIPOLAR, "50", 0.75},        {PARAM_KIND_BIPOLAR, "-150", 0.0},
      {PARAM_KIND_BIPOLAR, "200", 1.0},        {PARAM_KIND_BIPOLAR, "x", 0.5},
      {PARAM_KIND_BIPOLAR, "nan", 0.0},        {PARAM_KIND_BIPOLAR, "-100", 0.0},
      {PARAM_KIND_SEMITONES, "-40", 0.5 / 73}, {PARAM_KIND_SEMITONES, "12", 48.5 / 73},
      {PARAM_KIND_SEMITONES, "36", 72.5 / 73}, {PARAM_KIND_SEMITONES, "x", 36.5 / 73},
      {PARAM_KIND_SEMITONES, "99999999999999999999", 72.5 / 73},
      {PARAM_KIND_SEMITONES, "-99999999999999999999", 0.5 / 73},
      {PARAM_KIND_SEMITONES, "7.9", 43.5 / 73},
      {PARAM_KIND_FREQUENCY, "2k", FrequencyValue(2000)}, {PARAM_KIND_FREQUENCY, "2.5kHz", FrequencyValue(2500)},
      {PARAM_KIND_FREQUENCY, "50000", 1.0},    {PARAM_KIND_FREQUENCY, "no number", 0.0},
      {PARAM_KIND_FREQUENCY, "10", 0.0},       {PARAM_KIND_FREQUENCY, "nan", 0.0},
      {PARAM_KIND_FREQUENCY, "440", FrequencyValue(440)}, {PARAM_KIND_FREQUENCY, "inf", 1.0},
      {PARAM_KIND_GLIDE_TIME, "5", 1.0},       {PARAM_KIND_GLIDE_TIME, "10", 1.0},
      {PARAM_KIND_GLIDE_TIME, "-1", 0.0},      {PARAM_KIND_GLIDE_TIME, "0.1", 0.1 / 0.23328 * 0.6},
      {PARAM_KIND_GLIDE_TIME, "0.23328", 0.6}, {PARAM_KIND_GLIDE_TIME, "nan", 0.0},
      {PARAM_KIND_CENTS, "25", 0.75},          {PARAM_KIND_CENTS, "-60", 0.0},
      {PARAM_KIND_CENTS, "60", 1.0},           {PARAM_KIND_CENTS, "", 0.5},
      {PARAM_KIND_GAIN, "0", 1.0},             {PARAM_KIND_GAIN, "6", 1.0},
      {PARAM_KIND_GAIN, "-100", sqrt(0.001)},  {PARAM_KIND_GAIN, "-20", sqrt(0.1)},
      {PARAM_KIND_GAIN, "nan", sqrt(0.001)},   {PARAM_KIND_GAIN, "-inf", sqrt(0.001)},
      {PARAM_KIND_TIME, "32", 1.0},            {PARAM_KIND_TIME, "100", 1.0},
      {PARAM_KIND_TIME, "-1", 0.0},            {PARAM_KIND_TIME, "1", 0.5},
      {PARAM_KIND_RATE, "6.25", 0.5},          {PARAM_KIND_RATE, "200", 1.0},
      {PARAM_KIND_RATE, "-3", 0.0},            {PARAM_KIND_RATE, "nan", 0.0},
  };
  for (const Case &c : cases) {
    float value = EntryValue(c.kind, c.text);
    EXPECT_NEAR(value, c.value, 1e-6) << c.kind << " \"" << c.text << "\"";
    // A NaN would fail here as well, because both comparisons are false for it.
    EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << c.kind << " \"" << c.text << "\"";
  }
  EXPECT_EQ(EntryValue(PARAM_KIND_PERCENT, nullptr), 0.0f);
}

// Sends typed text through the parser and then the ordinary display, so a refused entry shows the
// limit it was moved to: -40 semitones reads -36, and "hello" reads as the lowest cutoff.
TEST(ParameterKindsEntry, StoredValuesDisplayAsTyped) {
  // Zeroed memory is enough of an instance for the formatter. The checks below are EXPECTs, which
  // carry on after a failure, so the free at the end is still reached.
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  struct Case {
    int32_t index;
    const char *text;
    const char *display;
  } cases[] = {
      {PARAM_GENERATOR_1_COARSE_PITCH, "12", "12 semitones"},
      {PARAM_GENERATOR_1_COARSE_PITCH, "-40", "-36 semitones"},
      {PARAM_FILTER_CUTOFF, "50000", "21500Hz"},
      {PARAM_FILTER_CUTOFF, "hello", "40Hz"},
      {PARAM_FILTER_RESONANCE, "42", "42%"},
      {PARAM_GENERATOR_1_FINE_PITCH, "-25", "-25 cents"},
      {PARAM_GENERATOR_1_FINE_PITCH, "12.5", "12 cents"},
      {PARAM_AMP_ATTACK_TIME, "32", "32.00s"},
      {PARAM_PORTAMENTO_TIME, "5", "5.00s"},
  };
  for (const Case &c : cases) {
    // The mapping must come first, since EntryValue calls parseEntry without a null check.
    int32_t kind = ParameterEntryKind(ParameterTable[c.index].kind);
    char text[200];
    ParameterFormatValue(instance, c.index, text, sizeof text, false, EntryValue(kind, c.text));
    EXPECT_STREQ(text, c.display) << c.index << " \"" << c.text << "\"";
  }
  free(instance);
}

// The tolerances cover the rounding of the text. Gain has one decimal, and 0.05 dB moves 0.8 by
// about 0.0023; half a millisecond of glide time is 0.0005 / 0.23328 * 0.6, about 0.0013. The
// value 0 is left out because gain shows it as "-inf", which reads back as sqrt(0.001).
TEST(ParameterKindsEntry, InitialTextReadsBackToTheValue) {
  struct Case {
    ParameterKind kind;
    double tolerance;
  } cases[] = {
      {PARAM_KIND_PERCENT, 1e-3},    {PARAM_KIND_BIPOLAR, 1e-3}, {PARAM_KIND_FREQUENCY, 4e-3},
      {PARAM_KIND_GLIDE_TIME, 2e-3}, {PARAM_KIND_CENTS, 1e-3},   {PARAM_KIND_GAIN, 3e-3},
      {PARAM_KIND_TIME, 1e-3},       {PARAM_KIND_RATE, 1e-3},
  };
  for (const Case &c : cases)
    for (float value : {0.35f, 0.5f, 0.8f, 1.0f})
      EXPECT_NEAR(EntryValue(c.kind, EntryText(c.kind, value).c_str()), value, c.tolerance) << c.kind << " " << value;
  // Semitones come back to the same step.
  for (int32_t step = 0; step < 73; step++) {
    // The middle of the step keeps float rounding from tipping the value into a neighbouring step,
    // as could happen at the edge step / 73.
    float value = (static_cast<float>(step) + 0.5f) / 73.0f;
    float back = EntryValue(PARAM_KIND_SEMITONES, EntryText(PARAM_KIND_SEMITONES, value).c_str());
    EXPECT_EQ(ParameterStepIndex(back, 73), step);
  }
}
