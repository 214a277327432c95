// The behaviour rows of the 29 value kinds and the names they show: the
// enumeration names (narrow and wide), the note divisions and the effect names.
#include "editor/parameter_kinds.h"

namespace {

// Holds the constant data that decides how each value kind is shown, typed, randomised and
// extended in the menu. ParameterKindBehaviourTable is indexed by kind number, so its rows must
// stay in the enumeration's order; the labels beside them are not checked. ParameterMenu picks a
// row, offers its typed entry if the label is not empty, then runs its menu extender. MOD_AMOUNT
// has no label but an alias to BIPOLAR, and NOTE_DIVISION has no label but an extender, so a
// synced rate offers divisions instead of a prompt in Hz.
const char *const FilterModeNames[] = {"Low Pass", "High Pass", "Band Pass", "Band Stop"};
// Must keep the order and length of the narrow list, because the same value indexes both. MenuItem
// takes wide text, while the display formatters write char.
const wchar_t *const FilterModeWideNames[] = {L"Low Pass", L"High Pass", L"Band Pass", L"Band Stop"};

// The names belong to values 1 to 3, so value 2 is at index 1, "Semitones". The row's placeholder
// is empty, so a value outside the names reads as the first name, "No Snap".
const char *const PitchQuantizeNames[] = {"No Snap", "Semitones", "Octaves"};
// A name added here also needs its narrow twin and a matching maximum in ParameterKindTable, since
// the array does not carry its length into the row.
const wchar_t *const PitchQuantizeWideNames[] = {L"No Snap", L"Semitones", L"Octaves"};

// In ModulationSource order; a source parameter holds the source + 1.
const char *const SourceNames[PARAMETER_KIND_SOURCE_NAME_COUNT] = {
    "LFO 1",          "LFO 2",          "LFO 3",          "Amp Envelope", "Envelope 1", "Envelope 2",
    "Envelope 3",     "Key Track",      "Velocity",       "Mod Wheel",    "MIDI Pressure", "Per Note Rnd 1",
    "Per Note Rnd 2", "Per Note Rnd 3", "Math 1",         "Math 2",       "LFO 1 (bi)", "LFO 2 (bi)",
    "LFO 3 (bi)",     "Noise 1",        "Noise 2",        "Noise 3",      "Note Is Held", "Note Held Count",
};
// The fixed size rejects a 25th text at compile time, but a missing one would leave a null pointer
// at the end. The order must match SourceNames: value 17 is index 16, "LFO 1 (bi)", in both. Value
// 0 lies outside the names and reads "(source)".
const wchar_t *const SourceWideNames[PARAMETER_KIND_SOURCE_NAME_COUNT] = {
    L"LFO 1",          L"LFO 2",          L"LFO 3",          L"Amp Envelope", L"Envelope 1", L"Envelope 2",
    L"Envelope 3",     L"Key Track",      L"Velocity",       L"Mod Wheel",    L"MIDI Pressure", L"Per Note Rnd 1",
    L"Per Note Rnd 2", L"Per Note Rnd 3", L"Math 1",         L"Math 2",       L"LFO 1 (bi)", L"LFO 2 (bi)",
    L"LFO 3 (bi)",     L"Noise 1",        L"Noise 2",        L"Noise 3",      L"Note Is Held", L"Note Held Count",
};

// Reads the lower bound from the engine's row, so a discrete kind's range is written in one place
// and cannot drift between the two tables. Rows that write 0, 0 instead carry no integer range
// here.
constexpr int32_t Min(ParameterKind kind) { return ParameterKindTable[kind].minimum; }
// The upper bound is inclusive. For a kind with names it is also their count, so the last name
// sits at index maximum - 1; raising it without adding names would let a lookup run past the
// array.
constexpr int32_t Max(ParameterKind kind) { return ParameterKindTable[kind].maximum; }

}  // namespace

// Lengths fall from entry to entry, which is why a dotted note stands beside the next longer
// straight one: "8/1", then "4/1D" (six whole notes), then "8/1T" (five and a third).
// NoteDivisionMenu stores the middle of a step: "1/4" is index 15, so it sets 15.5 / 27, about
// 0.574, which reads back as floor(0.574 × 27 × 0.9999) = 15. The lower edge, 15 / 27, would read
// back as 14. Reordering the list changes what stored rates mean on screen.
const char *const NoteDivisionNames[NOTE_DIVISION_COUNT] = {
    "8/1",  "4/1D",  "8/1T",  "4/1",  "2/1D",  "4/1T",  "2/1",  "1/1D",  "2/1T",
    "1/1",  "1/2D",  "1/1T",  "1/2",  "1/4D",  "1/2T",  "1/4",  "1/8D",  "1/4T",
    "1/8",  "1/16D", "1/8T",  "1/16", "1/32D", "1/16T", "1/32", "1/64D", "1/32T",
};

// The EFFECT_SLOT row leaves both name columns null, so its text comes from
// ParameterFormatEffectSlot and not from the enumeration lookup. The header's extern declaration
// gives this const array external linkage; without it the array would be local to this source.
const char *const ParameterEffectSlotNames[6] = {
    "Trancegate", "Five-Band EQ", "Bitcrusher", "Flanger", "Pattern Delay", "Delay Line",
};

// Columns: range, names, wide names, placeholder, wide placeholder, display
// formatter, randomiser, entry label, prompt, entry formatter, parser, entry
// alias, menu extender, steps.
const ParameterKindBehaviour ParameterKindBehaviourTable[PARAM_KIND_COUNT] = {
    /* PERCENT */
    {0, 0, nullptr, nullptr, "", L"", nullptr, nullptr, L"Enter in percent...",
     "Enter value in percent (0 to 100):", ParameterEntryFormatPercent, ParameterEntryParsePercent, -1, nullptr, 0},
    /* BIPOLAR */
    {0, 0, nullptr, nullptr, "", L"", ParameterFormatBipolar, nullptr, L"Enter in percent...",
     "Enter value in percent (-100 to 100):", ParameterEntryFormatBipolar, ParameterEntryParseBipolar, -1, nullptr,
     0},
    /* VOLUME */
    {0, 0, nullptr, nullptr, "", L"", ParameterFormatVolume, ParameterRandomVolume, L"", "", nullptr, nullptr, -1,
     nullptr, 0},
    /* MONO */
    {Min(PARAM_KIND_MONO), Max(PARAM_KIND_MONO), nullptr, nullptr, "", L"", ParameterFormatOnOff, nullptr, L"", "",
     nullptr, nullptr, -1, nullptr, 0},
    /* VOICE_COUNT */
    {Min(PARAM_KIND_VOICE_COUNT), Max(PARAM_KIND_VOICE_COUNT), nullptr, nullptr, "", L"", ParameterFormatVoiceCount,
     nullptr, L"", "", nullptr, nullptr, -1, nullptr, 0},
    /* SWITCH */
    {Min(PARAM_KIND_SWITCH), Max(PARAM_KIND_SWITCH), nullptr, nullptr, "", L"", ParameterFormatOnOff, nullptr, L"",
     "", nullptr, nullptr, -1, nullptr, 0},
    /* ENABLE */
    {Min(PARAM_KIND_ENABLE), Max(PARAM_KIND_ENABLE), nullptr, nullptr, "", L"", ParameterFormatOnOff,
     ParameterRandomEnable, L"", "", nullptr, nullptr, -1, nullptr, 0},
    /* BYPASS */
    {Min(PARAM_KIND_BYPASS), Max(PARAM_KIND_BYPASS), nullptr, nullptr, "", L"", ParameterFormatOnOff,
     ParameterRandomBypass, L"", "", nullptr, nullptr, -1, nullptr, 0},
    /* LEGATO */
    {Min(PARAM_KIND_LEGATO), Max(PARAM_KIND_LEGATO), nullptr, nullptr, "", L"", ParameterFormatOnOff, nullptr, L"",
     "", nullptr, nullptr, -1, nullptr, 0},
    /* BEND_RANGE */
    {0, 0, nullptr, nullptr, "", L"", ParameterFormatBendRange, nullptr, L"", "", nullptr, nullptr, -1, nullptr, 0},
    /* SEMITONES */
    {0, 0, nullptr, nullptr, "", L"", ParameterFormatSemitones, nullptr, L"Enter in semitones...",
     "Enter value in semitones (-36 to 36):", ParameterEntryFormatSemitones, ParameterEntryParseSemitones, -1,
     nullptr, 0},
    /* MOD_AMOUNT */
    {0, 0, nullptr, nullptr, "", L"", ParameterFormatBipolar, nullptr, L"", "", nullptr, nullptr, PARAM_KIND_BIPOLAR,
     nullptr, 0},
    /* FREQUENCY */
    {0, 0, nullptr, nullptr, "", L"", ParameterFormatFrequency, nullptr, L"Enter in Hz...",
     "Enter value in Hz (40 to 21500):", ParameterEntryFormatFrequency, ParameterEntryParseFrequency, -1, nullptr, 0},
    /* FILTER_MODE */
    {Min(PARAM_KIND_FILTER_MODE), Max(PARAM_KIND_FILTER_MODE), FilterModeNames, FilterModeWideNames, "", L"", nullptr,
     nullptr, L"", "", nullptr, nullptr, -1, nullptr, 0},
    /* GLIDE_TIME */
    {0, 0, nullptr, nullptr, "", L"", ParameterFormatGlideTime, nullptr, L"Enter in seconds...",
     "Enter value in seconds (0 to 5):", ParameterEntryFormatGlideTime, ParameterEntryParseGlideTime, -1, nullptr, 0},
    /* CENTS */
    {0, 0, nullptr, nullptr, "", L"", ParameterFormatCents, nullptr, L"Enter in cents...",
     "Enter value in cents (-50 to 50):", ParameterEntryFormatCents, ParameterEntryParseCents, -1, nullptr, 0},
    /* PITCH_QUANTIZE */
    {Min(PARAM_KIND_PITCH_QUANTIZE), Max(PARAM_KIND_PITCH_QUANTIZE), PitchQuantizeNames, PitchQuantizeWideNames, "",
     L"", nullptr, nullptr, L"", "", nullptr, nullptr, -1, nullptr, 0},
    /* GAIN */
    {0, 0, nullptr, nullptr, "", L"", ParameterFormatGain, nullptr, L"Enter in dB...", "Enter value in dB (-60 to 0):",
     ParameterEntryFormatGain, ParameterEntryParseGain, -1, nullptr, 0},
    /* TIME */
    {0, 0, nullptr, nullptr, "", L"", ParameterFormatTime, nullptr, L"Enter in seconds...", "Enter time in seconds:",
     ParameterEntryFormatTime, ParameterEntryParseTime, -1, nullptr, 0},
    /* DESTINATION */
    {Min(PARAM_KIND_DESTINATION), Max(PARAM_KIND_DESTINATION), nullptr, nullptr, "", L"", ParameterFormatDestination,
     ParameterRandomDestination, L"", "", nullptr, nullptr, -1, nullptr, 0},
    /* SOURCE */
    {Min(PARAM_KIND_SOURCE), Max(PARAM_KIND_SOURCE), SourceNames, SourceWideNames, "(source)", L"(source)", nullptr,
     nullptr, L"", "", nullptr, nullptr, -1, nullptr, 0},
    /* RATE */
    {0, 0, nullptr, nullptr, "", L"", ParameterFormatRate, nullptr, L"Enter in Hz...", "Enter value in Hz (0 to 100):",
     ParameterEntryFormatRate, ParameterEntryParseRate, -1, nullptr, 0},
    /* FLANGER_SPEED */
    {0, 0, nullptr, nullptr, "", L"", ParameterFormatFlangerSpeed, nullptr, L"", "", nullptr, nullptr, -1, nullptr, 0},
    /* FLANGER_TIME */
    {0, 0, nullptr, nullptr, "", L"", ParameterFormatFlangerTime, nullptr, L"", "", nullptr, nullptr, -1, nullptr, 0},
    /* BITS */
    {0, 0, nullptr, nullptr, "", L"", ParameterFormatBits, nullptr, L"", "", nullptr, nullptr, -1, nullptr, 0},
    /* EQ_GAIN */
    {0, 0, nullptr, nullptr, "", L"", ParameterFormatEqGain, nullptr, L"", "", nullptr, nullptr, -1, nullptr, 0},
    /* FLIPPER */
    {0, 0, nullptr, nullptr, "", L"", ParameterFormatFlipper, nullptr, L"", "", nullptr, nullptr, -1, nullptr, 0},
    /* EFFECT_SLOT */
    {Min(PARAM_KIND_EFFECT_SLOT), Max(PARAM_KIND_EFFECT_SLOT), nullptr, nullptr, "", L"", ParameterFormatEffectSlot,
     nullptr, L"", "", nullptr, nullptr, -1, nullptr, 0},
    /* NOTE_DIVISION */
    {0, 0, nullptr, nullptr, "", L"", ParameterFormatNoteDivision, nullptr, L"", "", nullptr, nullptr, -1,
     NoteDivisionMenu, NOTE_DIVISION_COUNT},
};
