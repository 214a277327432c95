// The parameter table and the value kinds: what each of the 276 parameters is,
// and the per-kind flags and integer ranges that the engine, shells and patches rely on.
#pragma once
#include <math.h>
#include <stdint.h>
#include <wchar.h>

#include "engine/parameter_ids.h"

constexpr int32_t PARAMETER_COUNT = 276;

// True for a row of the table (0..PARAMETER_COUNT - 1). One unsigned compare:
// negative numbers wrap to large ones, so they fail as well.
inline bool ParameterIndexIsValid(int64_t index) {
  return static_cast<uint64_t>(index) < static_cast<uint64_t>(PARAMETER_COUNT);
}

// The kind of a parameter's value. Continuous kinds hold 0..1; discrete kinds
// hold whole numbers in their kind's integer range.
enum ParameterKind : int32_t {
  PARAM_KIND_PERCENT = 0,
  PARAM_KIND_BIPOLAR = 1,
  PARAM_KIND_VOLUME = 2,
  PARAM_KIND_MONO = 3,
  PARAM_KIND_VOICE_COUNT = 4,
  PARAM_KIND_SWITCH = 5,
  PARAM_KIND_ENABLE = 6,
  PARAM_KIND_BYPASS = 7,
  PARAM_KIND_LEGATO = 8,
  PARAM_KIND_BEND_RANGE = 9,
  PARAM_KIND_SEMITONES = 10,
  PARAM_KIND_MOD_AMOUNT = 11,
  PARAM_KIND_FREQUENCY = 12,
  PARAM_KIND_FILTER_MODE = 13,
  PARAM_KIND_GLIDE_TIME = 14,
  PARAM_KIND_CENTS = 15,
  PARAM_KIND_PITCH_QUANTIZE = 16,
  PARAM_KIND_GAIN = 17,
  PARAM_KIND_TIME = 18,
  PARAM_KIND_DESTINATION = 19,
  PARAM_KIND_SOURCE = 20,
  PARAM_KIND_RATE = 21,
  PARAM_KIND_FLANGER_SPEED = 22,
  PARAM_KIND_FLANGER_TIME = 23,
  PARAM_KIND_BITS = 24,
  PARAM_KIND_EQ_GAIN = 25,
  PARAM_KIND_FLIPPER = 26,
  PARAM_KIND_EFFECT_SLOT = 27,
  PARAM_KIND_NOTE_DIVISION = 28,
  PARAM_KIND_COUNT = 29,
};

// The unit a parameter belongs to; unit copy, unit presets and unit menus
// gather a unit's parameters by this value.
enum UnitKind : int32_t {
  UNIT_NONE = -1,
  UNIT_GENERATOR_1 = 0,
  UNIT_GENERATOR_2 = 1,
  UNIT_ENVELOPE_1 = 8,
  UNIT_ENVELOPE_2 = 9,
  UNIT_ENVELOPE_3 = 10,
  UNIT_MATH_1 = 13,
  UNIT_MATH_2 = 14,
  UNIT_LFO_1 = 18,
  UNIT_LFO_2 = 19,
  UNIT_LFO_3 = 20,
  UNIT_GENERATOR_CURVE = 50,  // 50 + generator curve index (0-5); no parameters
  UNIT_EFFECT = 102,          // 102 + 32 × effect instance (0-2) + effect kind (0-5)
  UNIT_EFFECT_SLOTS = 200,    // the three Effect Slot parameters
};

constexpr int32_t UNIT_EFFECT_INSTANCE_STRIDE = 32;

constexpr int32_t UnitKindOfEffect(int32_t instance, int32_t effectKind) {
  return UNIT_EFFECT + UNIT_EFFECT_INSTANCE_STRIDE * instance + effectKind;
}

// One row of ParameterTable.
struct ParameterInfo {
  const char *name;         // full name (UTF-8); controls bind to it by exact match
  const char *shortName;    // at most 10 characters, for destination pickers
  float defaultValue;       // value in the default patch
  int32_t stepCount;        // 0 for a smooth parameter, else the number of steps
  uint8_t modulatable;      // may be a modulation destination
  ParameterKind kind;
  const wchar_t *tooltip;   // help text of the value popup, or null
  int32_t enableParameter;  // 0 for none, else the switch whose value below 0.5 disables this control
  int32_t unit;             // UnitKind, UNIT_NONE for none
};

// Rows 0..PARAMETER_COUNT - 1; callers check the index with ParameterIndexIsValid.
extern const ParameterInfo ParameterTable[PARAMETER_COUNT];

// One row of ParameterKindTable, indexed by ParameterKind.
struct ParameterKindInfo {
  uint8_t hostReadOnly;  // the Audio Unit host may not write it; randomising and mixing leave it alone
  uint8_t discrete;      // holds whole numbers in minimum..maximum
  int32_t minimum;       // both 0 for continuous kinds
  int32_t maximum;
};

inline constexpr ParameterKindInfo ParameterKindTable[PARAM_KIND_COUNT] = {
    /* PERCENT        */ {0, 0, 0, 0},
    /* BIPOLAR        */ {0, 0, 0, 0},
    /* VOLUME         */ {0, 0, 0, 0},
    /* MONO           */ {1, 1, 0, 1},
    /* VOICE_COUNT    */ {1, 1, 0, 32},
    /* SWITCH         */ {0, 1, 0, 1},
    /* ENABLE         */ {0, 1, 0, 1},
    /* BYPASS         */ {0, 1, 0, 1},
    /* LEGATO         */ {1, 1, 0, 1},
    /* BEND_RANGE     */ {0, 0, 0, 0},
    /* SEMITONES      */ {0, 0, 0, 0},
    /* MOD_AMOUNT     */ {0, 0, 0, 0},
    /* FREQUENCY      */ {0, 0, 0, 0},
    /* FILTER_MODE    */ {0, 1, 1, 4},
    /* GLIDE_TIME     */ {0, 0, 0, 0},
    /* CENTS          */ {0, 0, 0, 0},
    /* PITCH_QUANTIZE */ {0, 1, 1, 3},
    /* GAIN           */ {0, 0, 0, 0},
    /* TIME           */ {0, 0, 0, 0},
    /* DESTINATION    */ {0, 1, 0, 276},
    /* SOURCE         */ {0, 1, 0, 24},
    /* RATE           */ {0, 0, 0, 0},
    /* FLANGER_SPEED  */ {0, 0, 0, 0},
    /* FLANGER_TIME   */ {0, 0, 0, 0},
    /* BITS           */ {0, 0, 0, 0},
    /* EQ_GAIN        */ {0, 0, 0, 0},
    /* FLIPPER        */ {0, 0, 0, 0},
    /* EFFECT_SLOT    */ {1, 1, 0, 4095},
    /* NOTE_DIVISION  */ {0, 0, 0, 0},
};

// Kinds that the editor randomises with a routine of their own; every other
// kind is randomised generically.
inline constexpr ParameterKind ParameterKindsWithOwnRandomiser[] = {PARAM_KIND_VOLUME, PARAM_KIND_ENABLE,
                                                                    PARAM_KIND_BYPASS, PARAM_KIND_DESTINATION};

// Bit set (bit k for kind k) of the kinds whose given flag is 0.
constexpr uint32_t ParameterKindSetWithout(uint8_t ParameterKindInfo::*flag) {
  uint32_t set = 0;
  for (int32_t k = 0; k < PARAM_KIND_COUNT; k++)
    if (ParameterKindTable[k].*flag == 0) set |= 1u << k;
  return set;
}

constexpr uint32_t ParameterKindSetGenericRandom() {
  uint32_t set = (1u << PARAM_KIND_COUNT) - 1;
  for (ParameterKind kind : ParameterKindsWithOwnRandomiser) set &= ~(1u << kind);
  return set;
}

// Clamped to 0..1 when set from the editor or sanitised from a patch.
constexpr uint32_t PARAM_KINDS_CONTINUOUS = ParameterKindSetWithout(&ParameterKindInfo::discrete);
// Writable by the Audio Unit host; patch randomising and mixing touch only these.
constexpr uint32_t PARAM_KINDS_HOST_WRITABLE = ParameterKindSetWithout(&ParameterKindInfo::hostReadOnly);
constexpr uint32_t PARAM_KINDS_GENERIC_RANDOM = ParameterKindSetGenericRandom();

inline bool ParameterIsContinuousKind(int32_t kind) {
  return static_cast<uint32_t>(kind) < PARAM_KIND_COUNT && ((PARAM_KINDS_CONTINUOUS >> kind) & 1) != 0;
}

inline bool ParameterIsHostWritableKind(int32_t kind) {
  return static_cast<uint32_t>(kind) < PARAM_KIND_COUNT && ((PARAM_KINDS_HOST_WRITABLE >> kind) & 1) != 0;
}

// False for an index outside the table.
inline bool ParameterIsDiscrete(int32_t index) {
  return ParameterIndexIsValid(index) && !ParameterIsContinuousKind(ParameterTable[index].kind);
}

// The rule every value from outside (patch, preset, saved state, host) goes
// through: not-a-number and infinities become 0, continuous kinds are clamped
// to 0..1, other kinds are floored and kept within -65536..65536 so that no
// later integer conversion can overflow.
inline float ParameterNormaliseValue(int32_t index, float value) {
  if (!(value >= -3.4e38f && value <= 3.4e38f)) return 0.0f;
  if (ParameterIndexIsValid(index) && ParameterIsContinuousKind(ParameterTable[index].kind))
    return value > 0.0f ? (value > 1.0f ? 1.0f : value) : 0.0f;
  float whole = floorf(value);
  return whole < -65536.0f ? -65536.0f : whole > 65536.0f ? 65536.0f : whole;
}

// Step index of a stepped value: floor(v × n × 0.9999), so 1 gives n - 1.
// Values outside 0..1 (a modulated copy, say) give the nearest step.
inline int32_t ParameterStepIndex(float value, int32_t stepCount) {
  if (stepCount <= 0) return 0;
  float scaled = floorf(value * static_cast<float>(stepCount) * 0.9999f);
  if (!(scaled >= 0.0f)) return 0;
  if (scaled >= static_cast<float>(stepCount - 1)) return stepCount - 1;
  return static_cast<int32_t>(scaled);
}

// Position a dial shows for a stepped value: its step index over n - 1.
inline float ParameterStepPosition(float value, int32_t stepCount) {
  if (stepCount <= 1) return 0.0f;
  return static_cast<float>(ParameterStepIndex(value, stepCount)) / static_cast<float>(stepCount - 1);
}
