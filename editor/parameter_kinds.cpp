// Display text of parameter values and the typed entry of the kinds that offer
// it: every formatter, the entry formatters and parsers, and ParameterFormatValue.
#include "editor/parameter_kinds.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/locale.h"
#include "engine/instance.h"

namespace {

// Converts stored parameter values to display text and typed text back to stored values.
// ParameterFormatValue settles the live value, inversion, kind and step, then hands over to the
// formatter in the kind's ParameterKindBehaviourTable row, or falls back to a percentage or a
// name. The entry formatters write a prompt's initial text, and the parsers limit the typed number
// and undo the same curve, so a curve and its parser have to change together. Decimals are written
// and read in the "C" locale, which keeps the point a dot whatever locale the host has set.
constexpr double TRUNCATE_LIMIT = 2147483520.0;  // 2^31 - 128
constexpr double GLIDE_KNEE_SECONDS = 0.23328;   // 5 × 0.6^6: both pieces meet at v = 0.6

float Cube(float v) { return v * v * v; }

// The live value of a parameter seen as a switch.
bool LiveSwitchOn(const MyPlugin *instance, int32_t index) { return ParameterLiveValue(instance, index) > 0.5f; }

// strtod in the "C" locale; text without a number reads as 0.
double ReadNumber(const char *text) { return text ? strtod_l(text, nullptr, LocaleC()) : 0.0; }

// The shared "%d%% (%.1fdB)" display of volume and gain; power 3 or 2.
void FormatLevel(char *buffer, size_t size, float v, float levelOfV) {
  // The open range keeps log10f away from 0, which gets its own text below.
  if (v > 0.0f && v < 1.0f)
    ParameterFormatText(buffer, size, "%d%% (%.1fdB)", ParameterTruncate(v * 100.0f), 20.0f * log10f(levelOfV));
  else if (v == 0.0f)
    ParameterFormatText(buffer, size, "0%% (-infdB)");
  else
    ParameterFormatText(buffer, size, "100%% (0.0dB)");
}

// Fifth power curve: 0.5 gives 1 s and 1 gives 32 s. ParameterEntryParseTime holds the inverse.
float TimeSeconds(float v) { return 32.0f * powf(v, 5.0f); }
// Fourth power curve: 0.5 gives 6.25 Hz and 1 gives 100 Hz. ParameterEntryParseRate holds the
// inverse.
float RateHertz(float v) { return 100.0f * powf(v, 4.0f); }
// Exponential from 40 Hz at 0 to 40 × 537.5 = 21500 Hz at 1; the middle, 0.5, gives 927.
int32_t FrequencyHertz(float v) { return ParameterTruncate(40.0f * powf(537.5f, v)); }

}  // namespace

void ParameterFormatText(char *buffer, size_t size, const char *format, ...) {
  if (!buffer || size == 0) return;
  // uselocale switches the calling thread alone, so other threads keep their locale; the previous
  // one must be put back before returning.
  locale_t previous = uselocale(LocaleC());
  va_list arguments;
  va_start(arguments, format);
  // Text too long for the buffer is cut and still terminated.
  vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  uselocale(previous);
}

int32_t ParameterTruncate(double value) {
  // Only NaN differs from itself. It and out-of-range numbers are caught before the cast, which
  // would be undefined for them: 3e9 becomes 2147483520.
  if (value != value) return 0;
  if (value <= -TRUNCATE_LIMIT) return static_cast<int32_t>(-TRUNCATE_LIMIT);
  if (value >= TRUNCATE_LIMIT) return static_cast<int32_t>(TRUNCATE_LIMIT);
  return static_cast<int32_t>(value);
}

float ParameterLiveValue(const MyPlugin *instance, int32_t index) {
  if (!ParameterIndexIsValid(index)) return 0.0f;
  // Without an instance the table's default stands in for the live value.
  return instance ? instance->parameters[index] : ParameterTable[index].defaultValue;
}

// Kind and step count switch together for a synced rate, so a step computed from the count fits
// the note division names. The steps pointer may be null.
ParameterKind ParameterDisplayKind(MyPlugin *instance, int32_t index, int32_t *steps) {
  if (!ParameterIndexIsValid(index)) {
    if (steps) *steps = 0;
    return PARAM_KIND_PERCENT;
  }
  if (ParameterIsSyncedRate(instance, index)) {
    if (steps) *steps = ParameterKindBehaviourTable[PARAM_KIND_NOTE_DIVISION].steps;
    return PARAM_KIND_NOTE_DIVISION;
  }
  if (steps) *steps = ParameterTable[index].stepCount;
  return ParameterTable[index].kind;
}

bool ParameterIsSyncedRate(const MyPlugin *instance, int32_t index) {
  // The fixed offset relies on the three sync switches following each other in the same order as
  // the three rates.
  return index >= PARAM_LFO_1_RATE && index <= PARAM_LFO_3_RATE &&
         LiveSwitchOn(instance, index + (PARAM_LFO_1_RATE_TEMPO_SYNC - PARAM_LFO_1_RATE));
}

int32_t ParameterEntryKind(int32_t kind) {
  // Seen as unsigned, a negative kind becomes huge, so one comparison rejects both ends; an
  // unknown kind is returned unchanged. Only one alias step is taken.
  if (static_cast<uint32_t>(kind) >= PARAM_KIND_COUNT) return kind;
  int32_t alias = ParameterKindBehaviourTable[kind].entryAlias;
  return alias >= 0 ? alias : kind;
}

const char *ParameterKindValueName(int32_t kind, float value) {
  if (static_cast<uint32_t>(kind) >= PARAM_KIND_COUNT) return nullptr;
  const ParameterKindBehaviour &row = ParameterKindBehaviourTable[kind];
  if (!row.names) return nullptr;
  // Stored values are the name's index plus one: 1 picks names[0]. A value of 0 or one above
  // maximum gets the placeholder, or the first name if the placeholder is empty. Null is returned
  // for an unknown kind or one without names.
  int32_t i = ParameterTruncate(value) - 1;
  if (i >= 0 && i < row.maximum) return row.names[i];
  return row.placeholder[0] ? row.placeholder : row.names[0];
}

const wchar_t *ParameterKindValueWideName(int32_t kind, float value) {
  if (static_cast<uint32_t>(kind) >= PARAM_KIND_COUNT) return nullptr;
  const ParameterKindBehaviour &row = ParameterKindBehaviourTable[kind];
  if (!row.wideNames) return nullptr;
  // Same index rule as ParameterKindValueName; the two have to stay in step or narrow and wide
  // texts would disagree.
  int32_t i = ParameterTruncate(value) - 1;
  if (i >= 0 && i < row.maximum) return row.wideNames[i];
  return row.widePlaceholder[0] ? row.widePlaceholder : row.wideNames[0];
}

bool ParameterFormatValue(MyPlugin *instance, int32_t index, char *buffer, size_t size, bool invert, float value) {
  // Emptied first, so an invalid index leaves an empty string along with the false result.
  if (buffer && size > 0) buffer[0] = 0;
  if (!ParameterIndexIsValid(index)) return false;
  // Exactly -1 means the live value, so -1 itself can't be passed for display. The inversion below
  // then applies to either source.
  if (value == -1.0f) value = ParameterLiveValue(instance, index);
  if (invert) value = 1.0f - value;
  int32_t steps = 0;
  ParameterKind kind = ParameterDisplayKind(instance, index, &steps);
  // The factor 0.9999 keeps a value of 1 inside the last step: with 73 steps, 72.99 is floored to
  // 72 instead of 73.
  float stepped = steps != 0 ? floorf(value * static_cast<float>(steps) * 0.9999f) : value;
  int32_t step = ParameterStepIndex(value, steps);
  const ParameterKindBehaviour &row = ParameterKindBehaviourTable[kind];
  // A row's own formatter takes precedence over the percent and name fallbacks.
  if (row.formatValue) {
    row.formatValue(instance, buffer, size, step, steps, index, value, stepped);
  } else if (kind == PARAM_KIND_PERCENT) {
    ParameterFormatText(buffer, size, "%d%%", ParameterTruncate(value * 100.0f));
  } else {
    const char *name = ParameterKindValueName(kind, value);
    // A null name becomes empty text, as %s must not be given null.
    ParameterFormatText(buffer, size, "%s", name ? name : "");
  }
  return true;
}

// Display formatters.

void ParameterFormatBipolar(MyPlugin *, char *buffer, size_t size, int32_t, int32_t, int32_t, float value, float) {
  // Maps 0..1 to -100..100: 0.25 shows -50%.
  ParameterFormatText(buffer, size, "%d%%", ParameterTruncate(value * 200.0f - 100.0f));
}

void ParameterFormatVolume(MyPlugin *, char *buffer, size_t size, int32_t, int32_t, int32_t, float value, float) {
  // Level is the cube of the value: 0.5 shows "50% (-18.1dB)".
  FormatLevel(buffer, size, value, Cube(value));
}

void ParameterFormatGain(MyPlugin *, char *buffer, size_t size, int32_t, int32_t, int32_t, float value, float) {
  // Level is the square of the value: 0.5 shows "50% (-12.0dB)".
  FormatLevel(buffer, size, value, value * value);
}

void ParameterFormatOnOff(MyPlugin *, char *buffer, size_t size, int32_t, int32_t, int32_t, float value, float) {
  ParameterFormatText(buffer, size, "%s", value >= 0.5f ? "on" : "off");
}

void ParameterFormatVoiceCount(MyPlugin *instance, char *buffer, size_t size, int32_t, int32_t, int32_t, float,
                               float) {
  // Works from the live parameters and ignores the value passed in. Mono overrides the voice
  // setting.
  if (LiveSwitchOn(instance, PARAM_MASTER_MONO)) {
    ParameterFormatText(buffer, size, "%d voice%s", 1, "");
    return;
  }
  // The stored value is the count plus one, so 9 shows 8 voices. Counts outside 2..32 show as 32,
  // which is why the plural is fixed.
  int32_t n = ParameterTruncate(ParameterLiveValue(instance, PARAM_MAXIMUM_POLYPHONIC_VOICES)) - 1;
  ParameterFormatText(buffer, size, "%d voice%s", n >= 2 && n <= 32 ? n : 32, "s");
}

void ParameterFormatBendRange(MyPlugin *, char *buffer, size_t size, int32_t step, int32_t, int32_t, float, float) {
  // Steps count from 0, so step 0 reads "1 semitone" and step 11 "12 semitones".
  ParameterFormatText(buffer, size, "%d semitone%s", step + 1, step == 0 ? "" : "s");
}

void ParameterFormatSemitones(MyPlugin *, char *buffer, size_t size, int32_t step, int32_t steps, int32_t, float,
                              float) {
  // Centred on the middle step: with 73 steps, 73 / 2 is 36, so step 36 shows 0 and step 0 shows
  // -36.
  ParameterFormatText(buffer, size, "%d semitones", step - steps / 2);
}

void ParameterFormatFrequency(MyPlugin *, char *buffer, size_t size, int32_t, int32_t, int32_t, float value, float) {
  ParameterFormatText(buffer, size, "%dHz", FrequencyHertz(value));
}

// Linear below 0.6, then 5 × value^6: 0.3 gives 0.11664 s and 1 gives 5 s.
// ParameterEntryParseGlideTime inverts both pieces and needs the same knee.
double ParameterGlideSeconds(float value) {
  if (value < 0.6f) return value * (GLIDE_KNEE_SECONDS / 0.6);
  return 5.0f * powf(value, 6.0f);
}

void ParameterFormatGlideTime(MyPlugin *instance, char *buffer, size_t size, int32_t, int32_t, int32_t, float value,
                              float) {
  ParameterFormatText(buffer, size, "%.2fs%s", ParameterGlideSeconds(value),
                      LiveSwitchOn(instance, PARAM_PORTAMENTO_RATE) ? "/oct" : "");
}

void ParameterFormatCents(MyPlugin *, char *buffer, size_t size, int32_t, int32_t, int32_t, float value, float) {
  ParameterFormatText(buffer, size, "%d cents", ParameterTruncate(value * 100.0f - 50.0f));
}

void ParameterFormatTime(MyPlugin *, char *buffer, size_t size, int32_t, int32_t, int32_t, float value, float) {
  // The unit follows the size: 0.1 shows "0.32ms", 0.4 shows "327ms" and 0.5, exactly one second,
  // shows "1.00s".
  float t = TimeSeconds(value);
  if (t < 0.01f)
    ParameterFormatText(buffer, size, "%.2fms", t * 1000.0f);
  else if (t < 1.0f)
    ParameterFormatText(buffer, size, "%dms", ParameterTruncate(t * 1000.0f));
  else
    ParameterFormatText(buffer, size, "%.2fs", t);
}

void ParameterFormatDestination(MyPlugin *, char *buffer, size_t size, int32_t, int32_t, int32_t, float value,
                                float) {
  // The stored value is the parameter index plus one, so 0 falls to "unassigned". The range is
  // tested as a float, which keeps NaN and huge values away from the cast.
  float d = value - 1.0f;
  if (d >= 0.0f && d < static_cast<float>(PARAMETER_COUNT))
    ParameterFormatText(buffer, size, "%s", ParameterTable[static_cast<int32_t>(d)].shortName);
  else
    ParameterFormatText(buffer, size, "%s", "unassigned");
}

void ParameterFormatRate(MyPlugin *, char *buffer, size_t size, int32_t, int32_t, int32_t, float value, float) {
  ParameterFormatText(buffer, size, "%.2fHz", RateHertz(value));
}

void ParameterFormatFlangerSpeed(MyPlugin *, char *buffer, size_t size, int32_t, int32_t, int32_t, float value,
                                 float) {
  // Two slopes that meet at 0.5: up to 2.5 Hz in the lower half, then steeply to 50 Hz at 1.
  ParameterFormatText(buffer, size, "%.1fHz", value < 0.5f ? 5.0f * value : 2.5f + 95.0f * (value - 0.5f));
}

void ParameterFormatFlangerTime(MyPlugin *, char *buffer, size_t size, int32_t, int32_t, int32_t, float value,
                                float) {
  // Runs from 0.1 ms at 0 to 20 ms at 1.
  ParameterFormatText(buffer, size, "%.2fms", 19.9f * powf(value, 4.0f) + 0.1f);
}

void ParameterFormatBits(MyPlugin *, char *buffer, size_t size, int32_t, int32_t, int32_t, float value, float) {
  // The 3 keeps the logarithm positive at the bottom: 0 shows 1.58 bits and 1 shows 12.00.
  ParameterFormatText(buffer, size, "%.2f bits", log2f(4096.0f * powf(value, 7.0f) + 3.0f));
}

void ParameterFormatEqGain(MyPlugin *, char *buffer, size_t size, int32_t, int32_t, int32_t, float value, float) {
  ParameterFormatText(buffer, size, "%.1fdB", 40.0f * value - 20.0f);
}

void ParameterFormatFlipper(MyPlugin *, char *buffer, size_t size, int32_t step, int32_t, int32_t, float, float) {
  ParameterFormatText(buffer, size, "Bit %d", step);
}

void ParameterFormatEffectSlot(MyPlugin *, char *buffer, size_t size, int32_t, int32_t, int32_t, float value,
                               float) {
  if (value == 0.0f) {
    ParameterFormatText(buffer, size, "%s", "(empty)");
    return;
  }
  // A value that is not a number, or a negative code, names no effect.
  int32_t code = value == value ? ParameterTruncate(value - 1.0f) : -1;
  // The value less one holds the kind in its remainder by 32 and the number in brackets in its
  // quotient: 34 gives code 33, kind 1 and "(2)". A code of -1 leaves a negative remainder, so
  // code >= 0 is tested before the name lookup.
  int32_t kind = code % 32;
  const char *name = code >= 0 && kind < 6 ? ParameterEffectSlotNames[kind] : "invalid";
  ParameterFormatText(buffer, size, "%s (%d)", name, code / 32 + 1);
}

void ParameterFormatNoteDivision(MyPlugin *, char *buffer, size_t size, int32_t step, int32_t, int32_t, float,
                                 float) {
  // Limited to the table's ends, so a step outside it can't index past the names.
  int32_t s = step < 0 ? 0 : step >= NOTE_DIVISION_COUNT ? NOTE_DIVISION_COUNT - 1 : step;
  ParameterFormatText(buffer, size, "%s", NoteDivisionNames[s]);
}

// Typed entry: the prompt's initial text and the value a typed text stores.

void ParameterEntryFormatPercent(MyPlugin *, char *buffer, size_t size, int32_t, float value) {
  ParameterFormatText(buffer, size, "%.1f", value * 100.0f);
}

float ParameterEntryParsePercent(MyPlugin *, const char *text, int32_t) {
  double t = ReadNumber(text);
  // Text such as "25%" gives 0.25, since reading stops at the sign. Above 100 gives 1; negative
  // numbers and NaN give 0.
  return t >= 0.0 ? static_cast<float>(fmin(t, 100.0) / 100.0) : 0.0f;
}

void ParameterEntryFormatBipolar(MyPlugin *, char *buffer, size_t size, int32_t, float value) {
  ParameterFormatText(buffer, size, "%.1f", value * 200.0f - 100.0f);
}

float ParameterEntryParseBipolar(MyPlugin *, const char *text, int32_t) {
  double t = ReadNumber(text);
  // Written as a negated test so that NaN also lands at the bottom. "50" gives 0.75.
  if (!(t >= -100.0)) return 0.0f;
  return static_cast<float>((fmin(t, 100.0) + 100.0) / 200.0);
}

void ParameterEntryFormatSemitones(MyPlugin *, char *buffer, size_t size, int32_t, float value) {
  // The 73 steps are fixed here rather than taken from the parameter's row, and
  // ParameterEntryParseSemitones depends on the same number.
  ParameterFormatText(buffer, size, "%d", ParameterTruncate(floorf(value * 73.0f * 0.9999f)) - 36);
}

float ParameterEntryParseSemitones(MyPlugin *, const char *text, int32_t) {
  // Read as a whole number, as atoi would, but clamped instead of overflowing.
  long long n = text ? strtoll(text, nullptr, 10) : 0;
  n = n < -36 ? -36 : n > 36 ? 36 : n;
  // The half puts the value in the middle of its step, so rounding can't push it into a neighbour:
  // 0 gives 36.5 / 73 = 0.5, which formats as step 36 and so 0 again.
  return (static_cast<float>(n + 36) + 0.5f) / 73.0f;
}

void ParameterEntryFormatFrequency(MyPlugin *, char *buffer, size_t size, int32_t, float value) {
  ParameterFormatText(buffer, size, "%dHz", FrequencyHertz(value));
}

float ParameterEntryParseFrequency(MyPlugin *, const char *text, int32_t) {
  double t = ReadNumber(text);
  // A lowercase k anywhere scales by 1000, so "2.5k" means 2500. The "Hz" of the initial text has
  // none and is ignored.
  if (text && strchr(text, 'k')) t *= 1000.0;
  // The negated test also turns NaN into 40. With t held to 40..21500, the logarithms below give
  // 0..1.
  if (!(t >= 40.0)) t = 40.0;
  if (t > 21500.0) t = 21500.0;
  return static_cast<float>(log(t / 40.0) / log(537.5));
}

void ParameterEntryFormatGlideTime(MyPlugin *, char *buffer, size_t size, int32_t, float value) {
  ParameterFormatText(buffer, size, "%.3f", ParameterGlideSeconds(value));
}

float ParameterEntryParseGlideTime(MyPlugin *, const char *text, int32_t) {
  double t = ReadNumber(text);
  double a = t >= 0.0 ? fmin(t, 5.0) : 0.0;
  // Undoes the linear piece: 0.11664 s gives 0.3. From the knee up, the sixth root takes over and
  // 5 s gives 1.
  if (a < GLIDE_KNEE_SECONDS) return static_cast<float>(a / GLIDE_KNEE_SECONDS * 0.6);
  return static_cast<float>(pow(a / 5.0, 1.0 / 6.0));
}

void ParameterEntryFormatCents(MyPlugin *, char *buffer, size_t size, int32_t, float value) {
  ParameterFormatText(buffer, size, "%.1f", value * 100.0f - 50.0f);
}

float ParameterEntryParseCents(MyPlugin *, const char *text, int32_t) {
  double t = ReadNumber(text);
  // "25" gives 0.75; anything under -50, or NaN, gives 0, and the fmin below holds the top at 1.
  if (!(t >= -50.0)) return 0.0f;
  return static_cast<float>((fmin(t, 50.0) + 50.0) / 100.0);
}

void ParameterEntryFormatGain(MyPlugin *, char *buffer, size_t size, int32_t, float value) {
  ParameterFormatText(buffer, size, "%.1f", 20.0f * log10f(value * value));
}

float ParameterEntryParseGain(MyPlugin *, const char *text, int32_t) {
  double t = ReadNumber(text);
  // Decibels become an amplitude held between 0.001 and 1, and the square root undoes the square
  // in ParameterEntryFormatGain. "0" gives 1; anything below -60 dB gives about 0.032.
  double a = t >= -60.0 ? pow(10.0, fmin(t, 0.0) / 20.0) : 0.001;
  return static_cast<float>(sqrt(a));
}

void ParameterEntryFormatTime(MyPlugin *, char *buffer, size_t size, int32_t, float value) {
  ParameterFormatText(buffer, size, "%.3f", TimeSeconds(value));
}

float ParameterEntryParseTime(MyPlugin *, const char *text, int32_t) {
  double t = ReadNumber(text);
  // "1" gives the fifth root of 1 / 32, which is 0.5; above 32 gives 1.
  return t >= 0.0 ? static_cast<float>(pow(fmin(t, 32.0) / 32.0, 0.2)) : 0.0f;
}

void ParameterEntryFormatRate(MyPlugin *, char *buffer, size_t size, int32_t, float value) {
  ParameterFormatText(buffer, size, "%.2f", RateHertz(value));
}

float ParameterEntryParseRate(MyPlugin *, const char *text, int32_t) {
  double t = ReadNumber(text);
  // "6.25" gives the fourth root of 0.0625, which is 0.5; above 100 gives 1, negative numbers and
  // NaN give 0.
  return t >= 0.0 ? static_cast<float>(pow(fmin(t, 100.0) / 100.0, 0.25)) : 0.0f;
}
