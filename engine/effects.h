// The effect slots: the six effect kinds, slot codes, the effect states kept
// in the render state, and the pass that runs three slots over each block.
#pragma once
#include <stdint.h>

struct MyPlugin;

enum EffectKind : int32_t {
  EFFECT_TRANCEGATE = 0,
  EFFECT_FIVE_BAND_EQ = 1,
  EFFECT_BITCRUSHER = 2,
  EFFECT_FLANGER = 3,
  EFFECT_PATTERN_DELAY = 4,
  EFFECT_DELAY_LINE = 5,
};

constexpr int32_t EFFECT_KIND_COUNT = 6;
constexpr int32_t EFFECT_INSTANCE_COUNT = 3;  // parameter sets per kind
constexpr int32_t EFFECT_SLOT_COUNT = 3;
constexpr int32_t EFFECT_SLOT_STRIDE = 32;  // code = 1 + 32 × instance + kind
constexpr int32_t EFFECT_EQ_BAND_COUNT = 5;

// Display names by EffectKind.
extern const char *const EffectKindNames[EFFECT_KIND_COUNT];

// What a slot value names.
struct EffectSlotTarget {
  int32_t kind;      // EffectKind
  int32_t instance;  // 0..2
};

// The slot code of an effect instance.
constexpr int32_t EffectSlotCode(int32_t kind, int32_t instance) { return 1 + EFFECT_SLOT_STRIDE * instance + kind; }
// Decodes an Effect Slot value. False for an empty slot and for a code that
// names nothing (c = (int)value - 1 outside 0..95, or a kind above 5).
bool EffectSlotDecode(float value, EffectSlotTarget *target);

// Where a read at position falls in a ring of capacity samples: the sample at
// or below the position, the one after it (the first after the last) and the
// fraction between them. Positions below 0 count back from the end; NaN and
// positions beyond the ring read at 0.
struct SynthRingSpot {
  uint32_t i0, i1;
  float fraction;
};
SynthRingSpot SynthRingSpotAt(uint32_t capacity, float position);

// A ring of samples; data is null and capacity 0 until first needed.
struct SynthRingBuffer {
  float *data;
  uint32_t writePosition;
  uint32_t capacity;
  uint32_t quiet;  // zeros written since the last other value, at most capacity: the ring holds only zeros at capacity
};

struct SynthFlangerState {
  SynthRingBuffer left, right;
  float phase;  // LFO, 0..1
};

struct SynthCrusherState {
  float phase;  // sample-and-hold, 0..1
  float heldLeft, heldRight;
};

struct SynthPatternDelayState {
  SynthRingBuffer left, right;
  float highPassLeft, highPassRight;
  float highPassCoefficient;
  float highPassRate;  // the rate highPassCoefficient is for; 0 before the first use
  float phase;  // LFO, 0..1
};

// One biquad band: histories by channel (0 left, 1 right) and coefficients
// already divided by a0.
struct SynthEQBand {
  float y1[2], y2[2], x1[2], x2[2];
  float a1, a2, b0, b1, b2;
  // The frequency and gain the render last computed them from (0: never).
  float coefficientFrequency, coefficientGain;
};

struct SynthDelayLineState {
  SynthRingBuffer left, right;
};

// Every effect instance's buffers and filter states; all zero at creation.
struct SynthEffectsState {
  SynthFlangerState flanger[EFFECT_INSTANCE_COUNT];
  SynthCrusherState crusher[EFFECT_INSTANCE_COUNT];
  SynthPatternDelayState patternDelay[EFFECT_INSTANCE_COUNT];
  SynthEQBand eq[EFFECT_INSTANCE_COUNT][EFFECT_EQ_BAND_COUNT];
  SynthDelayLineState delayLine[EFFECT_INSTANCE_COUNT];
};

enum SynthEQBandType : int32_t {
  EQ_BAND_PEAKING = 1,
  EQ_BAND_LOW_SHELF = 2,
  EQ_BAND_HIGH_SHELF = 3,
};

// Sets the band's coefficients for a normalised frequency (Hz over the
// sample rate), a bandwidth and a gain of 0..1 (0.5 is flat, ±20 dB at the
// ends). Other types leave the band unchanged.
void SynthEQBandCoefficients(SynthEQBand *band, int32_t type, float frequency, float bandwidth, float gain);

// Runs one block of the mix in place through the three effect slots, slot 1
// first, with the instance's renderParameters. timelineCounter is the sample
// position of the block's first sample (it drives the trancegate).
void SynthEffectsProcess(MyPlugin *instance, SynthEffectsState *effects, double timelineCounter, float *left,
                         float *right, uint32_t length);
// When every effect in the slots would skip silent input (its state holds
// only zeros), advances them over length samples of zeros as that many
// samples through SynthEffectsProcess would, with the same settings on every
// piece, and returns true; otherwise changes nothing and returns false.
bool SynthEffectsSkipSilence(MyPlugin *instance, SynthEffectsState *effects, uint64_t length);
// For tests: false makes every effect process its samples even when its
// input and its state are silent, and SynthEffectsSkipSilence refuse;
// true (the default) lets them skip.
void SynthEffectsSilenceSkipSetForTests(bool skip);
// False while a test has turned the skipping of silence off.
bool SynthEffectsSilenceSkipAllowed();
// Frees the flanger, pattern-delay and delay-line buffers (capacity 0) and
// clears the EQ histories; the other states stay.
void SynthEffectsReset(SynthEffectsState *effects);
