// Parameter value kinds as a person sees them: display text, typed entry,
// random values, enumeration names and the extra menu of a kind.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include "engine/parameter_table.h"

struct MyPlugin;
struct MenuContext;

// Writes the display text of a value (snprintf semantics).
typedef void (*ParameterDisplayFormatter)(MyPlugin *instance, char *buffer, size_t size, int32_t step,
                                          int32_t steps, int32_t index, float value, float stepped);
// Writes the initial text of the typed-value prompt (buffers of 500 bytes).
typedef void (*ParameterEntryFormatter)(MyPlugin *instance, char *buffer, size_t size, int32_t index, float value);
// Typed text to the value to store; never fails (unreadable text reads as 0
// and is then clamped into the prompt's range).
typedef float (*ParameterEntryParser)(MyPlugin *instance, const char *text, int32_t index);
// A random value of the kind, or -1 to keep the current value.
typedef float (*ParameterRandomiser)();
// Adds items to the parameter menu; runs in both passes of the menu.
typedef void (*ParameterMenuExtender)(MenuContext *context, int32_t index);

// The behaviour of one kind; the flags and ranges of the engine's
// ParameterKindTable row stand beside it, indexed by the same kind.
struct ParameterKindBehaviour {
  int32_t minimum;  // integer range of a discrete kind (names and random values)
  int32_t maximum;
  const char *const *names;        // one per value 1..maximum, or null
  const wchar_t *const *wideNames;  // the same texts
  const char *placeholder;          // shown for a value outside the names; "" for none
  const wchar_t *widePlaceholder;
  ParameterDisplayFormatter formatValue;  // null for the kinds of PARAM_KINDS_DEFAULT_FORMAT
  ParameterRandomiser randomValue;        // null for the kinds of PARAM_KINDS_GENERIC_RANDOM
  const wchar_t *entryLabel;              // parameter-menu item of the typed entry; L"" for none
  const char *entryPrompt;                // question of the prompt; "" for none
  ParameterEntryFormatter formatEntry;
  ParameterEntryParser parseEntry;
  int32_t entryAlias;                 // kind whose typed entry this kind uses, or -1
  ParameterMenuExtender extendMenu;   // null for every kind but the note division
  int32_t steps;                      // step count while the kind stands in for a parameter's own
};

extern const ParameterKindBehaviour ParameterKindBehaviourTable[PARAM_KIND_COUNT];

// Kinds printed by ParameterFormatValue itself: percent and the three enumerations.
constexpr uint32_t PARAM_KINDS_DEFAULT_FORMAT =
    (1u << PARAM_KIND_PERCENT) | (1u << PARAM_KIND_FILTER_MODE) | (1u << PARAM_KIND_PITCH_QUANTIZE) |
    (1u << PARAM_KIND_SOURCE);

constexpr int32_t PARAMETER_KIND_SOURCE_NAME_COUNT = 24;
constexpr int32_t NOTE_DIVISION_COUNT = 27;
constexpr size_t PARAMETER_ENTRY_TEXT_SIZE = 500;

// Index 3k straight, 3k + 1 dotted, 3k + 2 triplet, from "8/1" to "1/32T".
extern const char *const NoteDivisionNames[NOTE_DIVISION_COUNT];
// Display names of the effect kinds in an effect slot value.
extern const char *const ParameterEffectSlotNames[6];

// Writes the display text of parameter index (always terminated, cut to the
// buffer). A value of -1 means the live value; invert shows 1 - v. An index
// outside 0..275 writes "" and returns false.
bool ParameterFormatValue(MyPlugin *instance, int32_t index, char *buffer, size_t size, bool invert, float value);

// The kind and step count a parameter is shown with: a tempo-synced LFO rate
// (ParameterIsSyncedRate) reads as a note division of 27 steps.
ParameterKind ParameterDisplayKind(MyPlugin *instance, int32_t index, int32_t *steps);

// True for LFO 1..3 Rate (102..104) while its Rate Tempo Sync (105..107) is
// above 0.5: the rate is then shown and entered as a note division.
bool ParameterIsSyncedRate(const MyPlugin *instance, int32_t index);

// The kind whose typed entry a kind uses (its entry alias, or itself); the
// kind itself for numbers outside the table.
int32_t ParameterEntryKind(int32_t kind);

// The live value of a parameter; the table default without an instance, 0 for
// an index outside 0..275.
float ParameterLiveValue(const MyPlugin *instance, int32_t index);

// Name of enumeration value (1..maximum) of a kind: the placeholder outside the
// names, or the first name when the kind has no placeholder; null for a kind
// without names.
const char *ParameterKindValueName(int32_t kind, float value);
const wchar_t *ParameterKindValueWideName(int32_t kind, float value);

// The value a random draw gives a kind: its own randomiser, else the generic
// rule (continuous: rand() / 2^31, discrete: min + rand() mod the range).
// -1 keeps the current value.
float ParameterKindRandomValue(int32_t kind);
// rand() / 2^31 as a float below 1.
float ParameterRandomUnit();

// The menu extender of PARAM_KIND_NOTE_DIVISION: the 27 divisions as
// "Set to ..." items; choosing one sets the rate to the division's middle.
void NoteDivisionMenu(MenuContext *context, int32_t index);

// Formatting with snprintf semantics in the "C" locale.
void ParameterFormatText(char *buffer, size_t size, const char *format, ...) __attribute__((format(printf, 3, 4)));
// Truncation toward zero that keeps not-a-number and huge values out of the
// integer conversion: NaN gives 0, the rest is held within ±2^31 - 128.
int32_t ParameterTruncate(double value);

// Display formatters of the table (ParameterDisplayFormatter).
void ParameterFormatBipolar(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatVolume(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatOnOff(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatVoiceCount(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatBendRange(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatSemitones(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatFrequency(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatGlideTime(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatCents(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatGain(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatTime(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatDestination(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatRate(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatFlangerSpeed(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatFlangerTime(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatBits(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatEqGain(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatFlipper(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatEffectSlot(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);
void ParameterFormatNoteDivision(MyPlugin *, char *, size_t, int32_t, int32_t, int32_t, float, float);

// Glide time in seconds of a value: v × 0.23328 / 0.6 below 0.6, 5 v^6 from there.
double ParameterGlideSeconds(float value);

// Typed entry of the table (ParameterEntryFormatter, ParameterEntryParser).
void ParameterEntryFormatPercent(MyPlugin *, char *, size_t, int32_t, float);
float ParameterEntryParsePercent(MyPlugin *, const char *, int32_t);
void ParameterEntryFormatBipolar(MyPlugin *, char *, size_t, int32_t, float);
float ParameterEntryParseBipolar(MyPlugin *, const char *, int32_t);
void ParameterEntryFormatSemitones(MyPlugin *, char *, size_t, int32_t, float);
float ParameterEntryParseSemitones(MyPlugin *, const char *, int32_t);
void ParameterEntryFormatFrequency(MyPlugin *, char *, size_t, int32_t, float);
float ParameterEntryParseFrequency(MyPlugin *, const char *, int32_t);
void ParameterEntryFormatGlideTime(MyPlugin *, char *, size_t, int32_t, float);
float ParameterEntryParseGlideTime(MyPlugin *, const char *, int32_t);
void ParameterEntryFormatCents(MyPlugin *, char *, size_t, int32_t, float);
float ParameterEntryParseCents(MyPlugin *, const char *, int32_t);
void ParameterEntryFormatGain(MyPlugin *, char *, size_t, int32_t, float);
float ParameterEntryParseGain(MyPlugin *, const char *, int32_t);
void ParameterEntryFormatTime(MyPlugin *, char *, size_t, int32_t, float);
float ParameterEntryParseTime(MyPlugin *, const char *, int32_t);
void ParameterEntryFormatRate(MyPlugin *, char *, size_t, int32_t, float);
float ParameterEntryParseRate(MyPlugin *, const char *, int32_t);

// Randomisers of the table (ParameterRandomiser).
float ParameterRandomVolume();
float ParameterRandomEnable();
float ParameterRandomBypass();
float ParameterRandomDestination();
