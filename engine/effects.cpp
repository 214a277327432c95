// The effect slots: slot codes, ring buffers, and the six effects (trancegate,
// five-band EQ, bitcrusher, flanger, pattern delay, delay line) over a block.
#include "engine/effects.h"

#include <float.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "engine/patch_extras.h"
#include "engine/dsp.h"
#include "engine/fast_math.h"
#include "engine/instance.h"
#include "engine/lfo_phase.h"
#include "engine/parameter_ids.h"

static_assert(EFFECT_INSTANCE_COUNT == PATCH_EFFECT_INSTANCE_COUNT);

const char *const EffectKindNames[EFFECT_KIND_COUNT] = {
    "Trancegate", "Five-band EQ", "Bitcrusher", "Flanger", "Pattern Delay", "Delay Line",
};

namespace {

// What every effect of a block reads besides its own state.
struct EffectContext {
  MyPlugin *instance;
  const float *parameters;
  float sampleRate;
  float samplesPerBeat;  // from a tempo clamped to 20..999 BPM
  double timelineCounter;
  const PatchExtras *extras;  // null: the default masks and levels
};

// The per-patch defaults, read while an instance has no per-patch data block.
constexpr uint16_t DefaultTrancegateMasks[TRANCEGATE_MASK_COUNT] = {TRANCEGATE_MASK_DEFAULT, TRANCEGATE_MASK_DEFAULT};

struct EQBandRow {
  float frequency;  // Hz
  int32_t type;
  int32_t parameter;  // gain of instance 0
};
constexpr EQBandRow EQBandTable[EFFECT_EQ_BAND_COUNT] = {
    {140.64868f, EQ_BAND_LOW_SHELF, PARAM_FIVE_BAND_EQ_BASS},
    {263.73853f, EQ_BAND_PEAKING, PARAM_FIVE_BAND_EQ_LOW_MID},
    {927.3618f, EQ_BAND_PEAKING, PARAM_FIVE_BAND_EQ_MID},
    {3260.8054f, EQ_BAND_PEAKING, PARAM_FIVE_BAND_EQ_HIGH_MID},
    {6114.526f, EQ_BAND_HIGH_SHELF, PARAM_FIVE_BAND_EQ_HIGH},
};
constexpr float EQ_BANDWIDTH = 0.5f;
constexpr float EQ_FREQUENCY_MAXIMUM = 0.48f;  // of the sample rate

constexpr float PATTERN_DELAY_HIGH_PASS = 140.64868f;  // Hz
constexpr float PATTERN_DELAY_LFO_RATE = 0.19468f;     // Hz
constexpr int32_t PATTERN_DELAY_TAP_COUNT = PATTERN_DELAY_STEP_COUNT;

inline bool EffectEnabled(const float *p, int32_t enable, int32_t instance) { return p[enable + instance] > 0.5f; }

// The triangle of the flanger and pattern-delay LFOs, -1..1, from the phase
// before it advances.
inline float LfoTriangle(float phase) { return phase < 0.5f ? 4 * phase - 1 : 3 - 4 * phase; }

bool SilenceSkip = true;

void RingFree(SynthRingBuffer *ring) {
  free(ring->data);
  ring->data = nullptr;
  ring->writePosition = 0;
  ring->capacity = 0;
  ring->quiet = 0;
}

// Makes the ring hold capacity zeroed samples, reallocating only when the
// capacity differs. False, with the ring freed, when memory runs out.
bool RingEnsure(SynthRingBuffer *ring, uint32_t capacity) {
  if (ring->data && ring->capacity == capacity) return true;
  RingFree(ring);
  float *data = static_cast<float *>(calloc(capacity, sizeof(float)));
  if (!data) return false;
  ring->data = data;
  ring->capacity = capacity;
  ring->quiet = capacity;
  return true;
}

// Both rings of a stereo effect; both are tried, so each retries on its own.
bool RingPairEnsure(SynthRingBuffer *left, SynthRingBuffer *right, uint32_t capacity) {
  bool leftReady = RingEnsure(left, capacity);
  bool rightReady = RingEnsure(right, capacity);
  return leftReady && rightReady;
}

// Linear interpolation at a fractional position, negative positions counted
// back from the end.
using RingSpot = SynthRingSpot;

// The second sample is the one after the first: position + 1 as a float would
// round up to two past it just below a power of two.
inline RingSpot RingSpotAt(uint32_t capacity, float position) {
  float size = static_cast<float>(capacity);
  if (position < 0) position += size;
  if (!(position >= 0 && position < size)) position = 0;  // NaN, or beyond the ring
  uint32_t i0 = static_cast<uint32_t>(position);
  if (i0 >= capacity) i0 = 0;
  uint32_t i1 = i0 + 1 < capacity ? i0 + 1 : 0;
  return {i0, i1, position - static_cast<float>(static_cast<uint32_t>(position))};
}

inline float RingReadSpot(const SynthRingBuffer *ring, RingSpot spot) {
  return ring->data[spot.i0] + spot.fraction * (ring->data[spot.i1] - ring->data[spot.i0]);
}

inline float RingRead(const SynthRingBuffer *ring, float position) {
  return RingReadSpot(ring, RingSpotAt(ring->capacity, position));
}

inline void RingWrite(SynthRingBuffer *ring, float value) {
  ring->data[ring->writePosition] = value;
  if (++ring->writePosition >= ring->capacity) ring->writePosition = 0;
  ring->quiet = value != 0 ? 0 : ring->quiet < ring->capacity ? ring->quiet + 1 : ring->capacity;
}

// What n RingWrite calls leave: the values in order from the write
// position on, and the count of zeros since the last other value.
void RingWriteStretch(SynthRingBuffer *ring, const float *values, uint32_t n) {
  const uint32_t capacity = ring->capacity;
  uint32_t position = ring->writePosition;
  for (uint32_t done = 0; done < n;) {
    uint32_t m = capacity - position < n - done ? capacity - position : n - done;
    memcpy(ring->data + position, values + done, m * sizeof(float));
    position += m;
    if (position >= capacity) position = 0;
    done += m;
  }
  ring->writePosition = position;
  uint32_t last = n;
  for (uint32_t j = n; j-- > 0;)
    if (values[j] != 0) {
      last = j;
      break;
    }
  uint64_t quiet = last == n ? static_cast<uint64_t>(ring->quiet) + n : n - 1 - last;
  ring->quiet = quiet < capacity ? static_cast<uint32_t>(quiet) : capacity;
}

// Rings shorter than this hold every position exactly in a float, and every
// position plus one converts to an int32_t.
constexpr uint32_t RING_NEAR_CAPACITY_LIMIT = 1u << 22;

// RingSpotAt for a ring shorter than RING_NEAR_CAPACITY_LIMIT (size is its
// capacity as a float) and a finite position above -size: the same spot,
// without the checks that cannot fail there.
inline RingSpot RingSpotNear(uint32_t capacity, float size, float position) {
  position = position < 0 ? position + size : position;
  position = position < size ? position : 0;  // a position just below 0 may round up to size
  int32_t whole = static_cast<int32_t>(position);
  uint32_t i1 = static_cast<uint32_t>(whole) + 1;
  return {static_cast<uint32_t>(whole), i1 >= capacity ? 0 : i1, position - static_cast<float>(whole)};
}

inline bool RingIsSilent(const SynthRingBuffer *ring) { return ring->quiet >= ring->capacity; }

// n zeros written into a ring that holds only zeros: only the position moves.
inline void RingSkip(SynthRingBuffer *ring, uint64_t n) {
  ring->writePosition = static_cast<uint32_t>((ring->writePosition + n % ring->capacity) % ring->capacity);
}

// The longest stretch of samples an effect works on at once.
constexpr uint32_t EFFECT_STRETCH = 64;

// Four samples side by side; each lane takes the scalar's operations.
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

// Four RingSpotNear spots from four positions.
struct RingSpots4 {
  Int4 i0, i1;
  Float4 fraction;
};

inline RingSpots4 RingSpotsNear(int32_t capacity, float size, Float4 position) {
  position = position < 0 ? position + size : position;
  position = position < size ? position : 0;
  Int4 whole = __builtin_convertvector(position, Int4);
  Int4 i1 = whole + 1;
  i1 = i1 >= capacity ? 0 : i1;
  return {whole, i1, position - __builtin_convertvector(whole, Float4)};
}

inline Float4 Float4Load(const float *x) {
  Float4 v;
  memcpy(&v, x, sizeof(v));
  return v;
}

inline void Float4Store(float *x, Float4 v) { memcpy(x, &v, sizeof(v)); }

inline Float4 LfoTriangle4(Float4 phase) { return phase < 0.5f ? 4 * phase - 1 : 3 - 4 * phase; }

// The phases before each of n LfoPhaseStep steps from phase; returns the
// phase after them. While the phase stays below 1 each step is the plain sum,
// and the sums never fall, so the last one tells; else they are taken one by one.
float LfoPhasesStretch(float phase, float increment, float *phases, uint32_t n) {
  float sum = phase;
  for (uint32_t j = 0; j < n; j++) {
    phases[j] = sum;
    sum += increment;
  }
  if (phase >= 0 && phase < 1 && increment >= 0 && sum < 1) return sum;
  for (uint32_t j = 0; j < n; j++) {
    phases[j] = phase;
    phase = LfoPhaseStep(phase, increment);
  }
  return phase;
}

// out[j] = the ring read at positions[j] - back[j], as RingRead gives it,
// for a ring shorter than RING_NEAR_CAPACITY_LIMIT and 0 <= back[j] < capacity.
void RingReadsNear(const SynthRingBuffer *ring, const float *positions, const float *back, float *out, uint32_t n) {
  const float *data = ring->data;
  const uint32_t capacity = ring->capacity;
  const float size = static_cast<float>(capacity);
  const uint32_t whole = n & ~3u;
  for (uint32_t j = 0; j < whole; j += 4) {
    RingSpots4 spot =
        RingSpotsNear(static_cast<int32_t>(capacity), size, Float4Load(positions + j) - Float4Load(back + j));
    Float4 a = {data[spot.i0[0]], data[spot.i0[1]], data[spot.i0[2]], data[spot.i0[3]]};
    Float4 b = {data[spot.i1[0]], data[spot.i1[1]], data[spot.i1[2]], data[spot.i1[3]]};
    Float4Store(out + j, a + spot.fraction * (b - a));
  }
  for (uint32_t j = whole; j < n; j++) out[j] = RingReadSpot(ring, RingSpotNear(capacity, size, positions[j] - back[j]));
}

// The positions of a ring's next n writes, as floats.
void RingPositionsStretch(const SynthRingBuffer *ring, float *positions, uint32_t n) {
  uint32_t position = ring->writePosition;
  const uint32_t capacity = ring->capacity;
  if (position + n <= capacity && capacity < RING_NEAR_CAPACITY_LIMIT) {
    const uint32_t whole = n & ~3u;
    const Int4 lane = {0, 1, 2, 3};
    for (uint32_t j = 0; j < whole; j += 4)
      Float4Store(positions + j, __builtin_convertvector(static_cast<int32_t>(position + j) + lane, Float4));
    for (uint32_t j = whole; j < n; j++) positions[j] = static_cast<float>(static_cast<int32_t>(position + j));
    return;
  }
  for (uint32_t j = 0; j < n; j++) {
    positions[j] = static_cast<float>(position);
    if (++position >= capacity) position = 0;
  }
}

// The read spots of a stretch that run on from base one sample
// at a time (i0 = base + j, i1 = i0 + 1), so that the reads are two runs of
// the ring: only the fractions are kept.
struct TapSpots {
  float fraction[EFFECT_STRETCH];
  int32_t base;
};

// Whether the tap's spots run on, with their fractions when they do. The
// positions are next - offset - modulation, or next - offset unmodulated.
template <bool Modulated>
bool TapSpotsFind(TapSpots *spots, uint32_t capacity, const float *next, float offset, const float *modulation,
                  uint32_t n) {
  const float size = static_cast<float>(capacity);
  const uint32_t whole = n & ~3u;
  auto position = [&](uint32_t j) { return Modulated ? next[j] - offset - modulation[j] : next[j] - offset; };
  const int32_t base = static_cast<int32_t>(RingSpotNear(capacity, size, position(0)).i0);
  const Int4 lane = {0, 1, 2, 3};
  Int4 apart = {0, 0, 0, 0};
  for (uint32_t j = 0; j < whole; j += 4) {
    Float4 at4 = Float4Load(next + j) - offset;
    if (Modulated) at4 = at4 - Float4Load(modulation + j);
    RingSpots4 spot = RingSpotsNear(static_cast<int32_t>(capacity), size, at4);
    Int4 at = base + static_cast<int32_t>(j) + lane;
    apart |= (spot.i0 - at) | (spot.i1 - (at + 1));
    Float4Store(spots->fraction + j, spot.fraction);
  }
  int32_t tail = 0;
  for (uint32_t j = whole; j < n; j++) {
    RingSpot spot = RingSpotNear(capacity, size, position(j));
    int32_t at = base + static_cast<int32_t>(j);
    tail |= (static_cast<int32_t>(spot.i0) - at) | (static_cast<int32_t>(spot.i1) - (at + 1));
    spots->fraction[j] = spot.fraction;
  }
  spots->base = base;
  return (apart[0] | apart[1] | apart[2] | apart[3] | tail) == 0;
}

// The ring read at spots that run on, each lane as RingReadSpot.
inline Float4 TapSpotsRead4(const TapSpots *spots, const float *run, uint32_t j) {
  Float4 a = Float4Load(run + j), b = Float4Load(run + j + 1);
  return a + Float4Load(spots->fraction + j) * (b - a);
}

// A stereo ring pair that exists with the capacity asked for and holds only zeros.
inline bool RingPairIsSilent(const SynthRingBuffer *left, const SynthRingBuffer *right, uint32_t capacity) {
  return left->data && right->data && left->capacity == capacity && right->capacity == capacity &&
         RingIsSilent(left) && RingIsSilent(right);
}

bool BlockIsSilent(const float *left, const float *right, uint32_t n) {
  for (uint32_t j = 0; j < n; j++)
    if (left[j] != 0 || right[j] != 0) return false;
  return true;
}

// Sixteen steps over two beats; each step opens (gain 1) when its mask bit is
// set, else lets 1 - Mix through, with a ramp over the first 3% of a step.
// Each effect below is told whether its input is all zeros (silent) and
// returns true when it skipped its samples, which it does only when its state
// is silent too, so that its output is zeros; it then advances its phases and
// ring positions exactly as the samples would have.
bool TrancegateProcess(const EffectContext *context, int32_t i, float *left, float *right, uint32_t n, bool silent) {
  if (silent) return true;  // gains on zeros give zeros; the gate keeps no state
  const float *p = context->parameters;
  float mix = p[PARAM_TRANCEGATE_MIX + i];
  const uint16_t *masks = context->extras ? context->extras->trancegateMasks[i] : DefaultTrancegateMasks;
  uint32_t maskLeft = masks[0];
  uint32_t maskRight = p[PARAM_TRANCEGATE_STEREO + i] >= 0.5f ? masks[1] : masks[0];
  float closed = 1 - mix;
  double beat = context->samplesPerBeat;
  double cycle = 2 * beat;
  double timeline = context->timelineCounter;
  // From a whole timeline at or after 0 (below 2^52, where adding a sample is
  // exact) and a cycle of 2 samples or more, the place in the cycle is carried
  // from sample to sample: adding 1 and taking the cycle off once it is
  // reached is exact, so it gives what fmod gives. Anything else takes fmod.
  bool carried = timeline >= 0 && timeline < 4503599627370496.0 && timeline == floor(timeline) && cycle >= 2;
  double place = carried ? fmod(timeline, cycle) : 0;
  for (uint32_t j = 0; j < n; j++) {
    double position;
    if (carried) {
      position = place * 8 / beat;
      place += 1;
      if (place >= cycle) place -= cycle;
    } else {
      position = fmod(timeline + j, cycle) * 8 / beat;
    }
    // A timeline before 0 wraps into the cycle; one that is not finite starts it.
    if (position < 0) position += 16;
    if (!(position >= 0 && position < 16)) position = 0;
    int32_t step = static_cast<int32_t>(position) & 15;
    int32_t previous = (step + 15) & 15;
    // The fractional part, as fmod(position, 1) gives it for 0 <= position < 16.
    float fraction = static_cast<float>(position - static_cast<double>(static_cast<int32_t>(position)));
    float gains[2];
    const uint32_t channelMasks[2] = {maskLeft, maskRight};
    for (int c = 0; c < 2; c++) {
      float current = (channelMasks[c] >> step) & 1 ? 1.0f : closed;
      float before = (channelMasks[c] >> previous) & 1 ? 1.0f : closed;
      gains[c] = fraction < 0.03f ? before + fraction * 33.333336f * (current - before) : current;
    }
    left[j] *= gains[0];
    right[j] *= gains[1];
  }
  return false;
}

// The coefficients change only with the rate and the band's gain.
void EqualiserCoefficientsSet(SynthEQBand *bands, const EffectContext *context, int32_t i) {
  for (int b = 0; b < EFFECT_EQ_BAND_COUNT; b++) {
    const EQBandRow &row = EQBandTable[b];
    float frequency = Clamp(row.frequency / context->sampleRate, 0.0f, EQ_FREQUENCY_MAXIMUM);
    float gain = context->parameters[row.parameter + i];
    if (bands[b].coefficientFrequency == frequency && bands[b].coefficientGain == gain) continue;
    SynthEQBandCoefficients(&bands[b], row.type, frequency, EQ_BANDWIDTH, gain);
    bands[b].coefficientFrequency = frequency;
    bands[b].coefficientGain = gain;
  }
}

bool EqualiserIsSilent(const SynthEQBand *bands) {
  bool still = true;
  for (int b = 0; b < EFFECT_EQ_BAND_COUNT; b++)
    for (int c = 0; c < 2; c++)
      still = still && bands[b].x1[c] == 0 && bands[b].x2[c] == 0 && bands[b].y1[c] == 0 && bands[b].y2[c] == 0;
  return still;
}

// Five biquads in series per channel, Bass first.
bool EqualiserProcess(SynthEffectsState *effects, const EffectContext *context, int32_t i, float *left, float *right,
                      uint32_t n, bool silent) {
  SynthEQBand *bands = effects->eq[i];
  EqualiserCoefficientsSet(bands, context, i);
  if (silent && EqualiserIsSilent(bands)) return true;
  float *channels[2] = {left, right};
  for (int c = 0; c < 2; c++) {
    float *samples = channels[c];
    for (uint32_t j = 0; j < n; j++) {
      float x = samples[j];
      for (int b = 0; b < EFFECT_EQ_BAND_COUNT; b++) {
        SynthEQBand *band = &bands[b];
        float y = band->b0 * x + band->b1 * band->x1[c] + band->b2 * band->x2[c] - band->a1 * band->y1[c] -
                  band->a2 * band->y2[c];
        band->x2[c] = band->x1[c];
        band->x1[c] = x;
        band->y2[c] = band->y1[c];
        band->y1[c] = y;
        x = y;
      }
      samples[j] = x;
    }
  }
  return false;
}

// The held value as a 16-bit sample with one bit flipped, requantised to the
// crusher's levels. 0 stays 0 whatever the flip bit.
inline float CrusherQuantise(float held, float levels, uint32_t flip) {
  float h = isnan(held) ? 0.0f : Clamp(held, -1.0f, 1.0f);
  int32_t k = static_cast<int32_t>(h * 32767);
  int32_t x = k == 0 ? 0 : static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint32_t>(k) & 0xFFFF) ^ flip));
  int32_t whole = static_cast<int32_t>(levels);
  return static_cast<float>(static_cast<int32_t>(levels + levels * static_cast<float>(x) / 32767) - whole) / levels;
}

// The hold's phase step per sample.
float CrusherStep(const EffectContext *context, int32_t i) {
  float step = 80 * FastExp2Guarded(9.070121f * context->parameters[PARAM_BITCRUSHER_RATE_REDUCER + i]) / context->sampleRate;
  return step < 1 ? step : 1;  // NaN holds every sample too
}

inline bool CrusherIsSilent(const SynthCrusherState *crusher) {
  return crusher->heldLeft == 0 && crusher->heldRight == 0;
}

// Held zeros quantise to 0, so zeros in give zeros out: only the phase runs,
// and a hold takes a zero again.
void CrusherAdvance(SynthCrusherState *crusher, float step, uint64_t n) {
  for (uint64_t j = 0; j < n; j++) {
    crusher->phase += step;
    if (crusher->phase >= 1) {
      crusher->phase -= 1;
      crusher->heldLeft = 0;
      crusher->heldRight = 0;
    }
    if (!(crusher->phase >= 0 && crusher->phase < 1)) crusher->phase = 0;
  }
}

bool CrusherProcess(SynthEffectsState *effects, const EffectContext *context, int32_t i, float *left, float *right,
                    uint32_t n, bool silent) {
  const float *p = context->parameters;
  SynthCrusherState *crusher = &effects->crusher[i];
  float bits = Clamp(p[PARAM_BITCRUSHER_BITS + i], 0.0f, 1.0f);
  float levels = 2048 * (bits * bits * bits * bits * bits * bits * bits) + 1.5f;
  float mix = p[PARAM_BITCRUSHER_MIX + i];
  float step = CrusherStep(context, i);
  uint32_t flip = 1u << static_cast<int32_t>(Clamp(p[PARAM_BITCRUSHER_FLIPPER + i], 0.0f, 1.0f) * 15.9984f);
  if (silent && CrusherIsSilent(crusher)) {
    CrusherAdvance(crusher, step, n);
    return true;
  }
  for (uint32_t j = 0; j < n; j++) {
    crusher->phase += step;
    if (crusher->phase >= 1) {
      crusher->phase -= 1;
      crusher->heldLeft = left[j];
      crusher->heldRight = right[j];
    }
    if (!(crusher->phase >= 0 && crusher->phase < 1)) crusher->phase = 0;
    left[j] = left[j] * (1 - mix) + mix * CrusherQuantise(crusher->heldLeft, levels, flip);
    right[j] = right[j] * (1 - mix) + mix * CrusherQuantise(crusher->heldRight, levels, flip);
  }
  return false;
}

// A short modulated delay with feedback; the right channel reads at three
// quarters of the left's delay.
inline uint32_t FlangerCapacity(float sampleRate) { return static_cast<uint32_t>(sampleRate * 0.04f + 32); }

// The LFO's phase step per sample.
float FlangerIncrement(const EffectContext *context, int32_t i) {
  float s = context->parameters[PARAM_FLANGER_SPEED + i];
  float speed = s < 0.5f ? 5 * s : 95 * s - 45;  // Hz
  return 2 * speed / context->sampleRate;
}

void FlangerAdvance(SynthFlangerState *flanger, float increment, uint64_t n) {
  flanger->phase = LfoPhaseSkip(flanger->phase, increment, n);
  RingSkip(&flanger->left, n);
  RingSkip(&flanger->right, n);
}

// What the flanger reads besides its state.
struct FlangerSetup {
  float minimum, sweep;  // seconds
  float feedback, mix;
  float increment;  // LFO phase step per sample
  float sampleRate;
};

// The straightforward loop: each sample's reads come before its writes.
void FlangerSamples(SynthFlangerState *flanger, const FlangerSetup *setup, float *left, float *right, uint32_t n) {
  const float minimum = setup->minimum, sweep = setup->sweep, sampleRate = setup->sampleRate;
  const float feedback = setup->feedback, mix = setup->mix;
  for (uint32_t j = 0; j < n; j++) {
    float tri = LfoTriangle(flanger->phase);
    flanger->phase = LfoPhaseStep(flanger->phase, setup->increment);
    float d = (minimum + sweep + sweep * tri) * sampleRate;
    float readLeft = RingRead(&flanger->left, static_cast<float>(flanger->left.writePosition) - d);
    float readRight = RingRead(&flanger->right, static_cast<float>(flanger->right.writePosition) - 0.75f * d);
    RingWrite(&flanger->left, left[j] + feedback * readLeft);
    RingWrite(&flanger->right, right[j] + feedback * readRight);
    left[j] = left[j] * (1 - mix) + mix * readLeft;
    right[j] = right[j] * (1 - mix) + mix * readRight;
  }
}

// The reads of samples at..at + m - 1 taken before their writes, four at a
// time, with the outputs and the values written.
void FlangerStretch(SynthRingBuffer *ring, const float *back, float feedback, float mix, float *samples,
                    uint32_t m) {
  float positions[EFFECT_STRETCH], reads[EFFECT_STRETCH], written[EFFECT_STRETCH];
  RingPositionsStretch(ring, positions, m);
  const uint32_t whole = m & ~3u;
  // The delay moves slowly: mostly the spots run on.
  TapSpots spots;
  if (TapSpotsFind<true>(&spots, ring->capacity, positions, 0.0f, back, m)) {
    const float *run = ring->data + spots.base;
    for (uint32_t j = 0; j < whole; j += 4) Float4Store(reads + j, TapSpotsRead4(&spots, run, j));
    for (uint32_t j = whole; j < m; j++) reads[j] = run[j] + spots.fraction[j] * (run[j + 1] - run[j]);
  } else {
    RingReadsNear(ring, positions, back, reads, m);
  }
  for (uint32_t j = 0; j < whole; j += 4) {
    Float4 in = Float4Load(samples + j), read = Float4Load(reads + j);
    Float4Store(written + j, in + feedback * read);
    Float4Store(samples + j, in * (1 - mix) + mix * read);
  }
  for (uint32_t j = whole; j < m; j++) {
    written[j] = samples[j] + feedback * reads[j];
    samples[j] = samples[j] * (1 - mix) + mix * reads[j];
  }
  RingWriteStretch(ring, written, m);
}

// Up to EFFECT_STRETCH samples with the LFO phases and the delays of both
// channels found first. From each sample on, the longest run whose reads
// stay further behind the write position than their place in the run (so
// that none reaches a position the run writes before it) and inside the ring
// is taken as a stretch; a sample that starts no run of four is taken alone,
// its read before its write.
void FlangerChunk(SynthFlangerState *flanger, const FlangerSetup *setup, float *left, float *right, uint32_t n) {
  const uint32_t capacity = flanger->left.capacity;
  float phases[EFFECT_STRETCH];
  flanger->phase = LfoPhasesStretch(flanger->phase, setup->increment, phases, n);
  const uint32_t whole4 = (n + 3) & ~3u;
  for (uint32_t j = n; j < whole4; j++) phases[j] = 0;  // delays past n are not used
  float backLeft[EFFECT_STRETCH], backRight[EFFECT_STRETCH];
  const float minimum = setup->minimum, sweep = setup->sweep, sampleRate = setup->sampleRate;
  for (uint32_t j = 0; j < whole4; j += 4) {
    Float4 d = (minimum + sweep + sweep * LfoTriangle4(Float4Load(phases + j))) * sampleRate;
    Float4Store(backLeft + j, d);
    Float4Store(backRight + j, 0.75f * d);
  }
  // Sample k may join a run from s when both its delays are at least
  // k - s + 4, that is when reach[k] = floor(the shorter delay) - k is at
  // least 4 - s; a delay outside 0..capacity - 4 (or NaN) joins none.
  const float limit = static_cast<float>(capacity) - 4;
  int32_t reach[EFFECT_STRETCH];
  const Int4 lane = {0, 1, 2, 3};
  for (uint32_t j = 0; j < whole4; j += 4) {
    Float4 l = Float4Load(backLeft + j), r = Float4Load(backRight + j);
    Int4 inside = (l >= 0) & (r >= 0) & (l <= limit) & (r <= limit);
    Float4 shorter = l < r ? l : r;
    Int4 k = static_cast<int32_t>(j) + lane;
    Int4 value = inside ? __builtin_convertvector(shorter, Int4) - k : INT32_MIN / 2;
    memcpy(reach + j, &value, sizeof(value));
  }
  const float feedback = setup->feedback, mix = setup->mix;
  for (uint32_t at = 0; at < n;) {
    uint32_t m = 0;
    const int32_t least = 4 - static_cast<int32_t>(at);
    while (at + m < n && reach[at + m] >= least) m++;
    if (m >= 4) {
      FlangerStretch(&flanger->left, backLeft + at, feedback, mix, left + at, m);
      FlangerStretch(&flanger->right, backRight + at, feedback, mix, right + at, m);
      at += m;
      continue;
    }
    float readLeft = RingRead(&flanger->left, static_cast<float>(flanger->left.writePosition) - backLeft[at]);
    float readRight = RingRead(&flanger->right, static_cast<float>(flanger->right.writePosition) - backRight[at]);
    RingWrite(&flanger->left, left[at] + feedback * readLeft);
    RingWrite(&flanger->right, right[at] + feedback * readRight);
    left[at] = left[at] * (1 - mix) + mix * readLeft;
    right[at] = right[at] * (1 - mix) + mix * readRight;
    at++;
  }
}

bool FlangerProcess(SynthEffectsState *effects, const EffectContext *context, int32_t i, float *left, float *right,
                    uint32_t n, bool silent) {
  const float *p = context->parameters;
  const float sampleRate = context->sampleRate;
  SynthFlangerState *flanger = &effects->flanger[i];
  uint32_t capacity = FlangerCapacity(sampleRate);
  if (!RingPairEnsure(&flanger->left, &flanger->right, capacity)) return false;

  float delay = p[PARAM_FLANGER_DELAY + i];
  float depth = p[PARAM_FLANGER_DEPTH + i];
  float minimum = delay * delay * delay * delay * 0.0199f + 0.0001f;  // seconds
  float sweep = depth * depth * depth * depth * 0.00995f + 0.00005f;  // seconds
  float feedback = 1.8f * p[PARAM_FLANGER_FEEDBACK + i] - 0.9f;
  float mix = p[PARAM_FLANGER_MIX + i];
  float increment = FlangerIncrement(context, i);
  if (silent && RingIsSilent(&flanger->left) && RingIsSilent(&flanger->right)) {
    FlangerAdvance(flanger, increment, n);
    return true;
  }
  const FlangerSetup setup = {minimum, sweep, feedback, mix, increment, sampleRate};
  if (flanger->left.capacity >= RING_NEAR_CAPACITY_LIMIT) {
    FlangerSamples(flanger, &setup, left, right, n);
    return false;
  }
  for (uint32_t at = 0; at < n; at += EFFECT_STRETCH)
    FlangerChunk(flanger, &setup, left + at, right + at, n - at < EFFECT_STRETCH ? n - at : EFFECT_STRETCH);
  return false;
}

struct PatternDelayTap {
  float offset;  // samples behind the next write position, before the modulation
  float level;
};

// Collects the taps 1..15 whose level is not 0; returns their count.
int32_t PatternDelayTaps(const float (*levels)[PATTERN_DELAY_CHANNEL_COUNT], int32_t channel, float samplesPerBeat,
                         PatternDelayTap *taps) {
  int32_t count = 0;
  for (int32_t j = 1; j < PATTERN_DELAY_TAP_COUNT; j++) {
    if (levels[j][channel] == 0) continue;
    taps[count].offset = static_cast<float>(j) * samplesPerBeat / 4;
    taps[count].level = levels[j][channel];
    count++;
  }
  return count;
}

inline uint32_t PatternDelayCapacity(const EffectContext *context) {
  return static_cast<uint32_t>(4 * context->samplesPerBeat + 32 + 0.006f * context->sampleRate);
}

// The echoes' high pass: its coefficient follows the rate.
void PatternDelayHighPassSet(SynthPatternDelayState *delay, float sampleRate) {
  if (delay->highPassRate == sampleRate) return;
  float t = tanf(3.1415925f * Clamp(PATTERN_DELAY_HIGH_PASS / sampleRate, 0.0f, 0.48f));
  delay->highPassCoefficient = t / (1 + t);
  delay->highPassRate = sampleRate;
}

inline bool PatternDelayIsSilent(const SynthPatternDelayState *delay) {
  return RingIsSilent(&delay->left) && RingIsSilent(&delay->right) && delay->highPassLeft == 0 &&
         delay->highPassRight == 0;
}

void PatternDelayAdvance(SynthPatternDelayState *delay, float sampleRate, uint64_t n) {
  float increment = PATTERN_DELAY_LFO_RATE / sampleRate;
  delay->phase = LfoPhaseSkip(delay->phase, increment, n);
  RingSkip(&delay->left, n);
  RingSkip(&delay->right, n);
}

// What the pattern delay reads for one call: the taps of both channels, the
// levels and the filter's coefficient.
struct PatternDelaySetup {
  PatternDelayTap tapsLeft[PATTERN_DELAY_TAP_COUNT], tapsRight[PATTERN_DELAY_TAP_COUNT];
  int32_t countLeft, countRight;
  float dryLeft, dryRight;
  float mix;
  float g;  // the high pass's coefficient
  float increment;  // LFO phase step per sample
  float depth;  // samples of modulation at the top of the LFO, halved
  float nearest, farthest;  // the least and greatest tap offset of both channels
  bool shared;  // both rings read at the same spots
};

// The straightforward loop: each sample is written into the rings before the
// taps read them.
void PatternDelaySamples(SynthPatternDelayState *delay, const PatternDelaySetup *setup, float *left, float *right,
                         uint32_t n) {
  const PatternDelayTap *tapsLeft = setup->tapsLeft, *tapsRight = setup->tapsRight;
  const float mix = setup->mix, g = setup->g;
  for (uint32_t j = 0; j < n; j++) {
    float tri = LfoTriangle(delay->phase);
    delay->phase = LfoPhaseStep(delay->phase, setup->increment);
    RingWrite(&delay->left, left[j]);
    RingWrite(&delay->right, right[j]);
    float modulation = setup->depth * (1 + tri);
    float nextLeft = static_cast<float>(delay->left.writePosition);
    float nextRight = static_cast<float>(delay->right.writePosition);
    float wetLeft = setup->dryLeft * left[j];
    float wetRight = setup->dryRight * right[j];
    if (setup->shared) {
      for (int32_t k = 0; k < setup->countLeft; k++) {
        RingSpot spot = RingSpotAt(delay->left.capacity, nextLeft - tapsLeft[k].offset - modulation);
        wetLeft += tapsLeft[k].level * RingReadSpot(&delay->left, spot);
        wetRight += tapsRight[k].level * RingReadSpot(&delay->right, spot);
      }
    } else {
      for (int32_t k = 0; k < setup->countLeft; k++)
        wetLeft += tapsLeft[k].level * RingRead(&delay->left, nextLeft - tapsLeft[k].offset - modulation);
      for (int32_t k = 0; k < setup->countRight; k++)
        wetRight += tapsRight[k].level * RingRead(&delay->right, nextRight - tapsRight[k].offset - modulation);
    }

    // One-pole low pass in trapezoidal form; wet minus it is the high pass.
    float y = OnePoleStep(wetLeft, &delay->highPassLeft, g);
    left[j] = left[j] * (1 - mix) + mix * (wetLeft - y);
    y = OnePoleStep(wetRight, &delay->highPassRight, g);
    right[j] = right[j] * (1 - mix) + mix * (wetRight - y);
  }
}

// wet[j] += level × the ring read at spots that run on, each lane as RingReadSpot.
void TapSpotsAdd(const TapSpots *spots, const float *data, float level, float *wet, uint32_t n) {
  const uint32_t whole = n & ~3u;
  const float *run = data + spots->base;
  for (uint32_t j = 0; j < whole; j += 4)
    Float4Store(wet + j, Float4Load(wet + j) + level * TapSpotsRead4(spots, run, j));
  for (uint32_t j = whole; j < n; j++) {
    float a = run[j], b = run[j + 1];
    wet[j] += level * (a + spots->fraction[j] * (b - a));
  }
}

// The same sums at spots found anywhere in the ring, one sample at a time.
void TapSpotsAddScattered(const SynthRingBuffer *ring, float level, const float *next, float offset,
                          const float *modulation, float *wet, uint32_t n) {
  const uint32_t capacity = ring->capacity;
  const float size = static_cast<float>(capacity);
  for (uint32_t j = 0; j < n; j++) {
    RingSpot spot = RingSpotNear(capacity, size, next[j] - offset - modulation[j]);
    wet[j] += level * RingReadSpot(ring, spot);
  }
}

// The wet signal of one or two channels over a stretch: each tap's reads
// added to wet in tap order, at the spots RingSpotNear finds behind next.
// With two rings (in step, taps at the same offsets) each spot serves both.
void PatternDelayTapsRead(const SynthRingBuffer *ring, const SynthRingBuffer *second, const PatternDelayTap *taps,
                          const PatternDelayTap *secondTaps, int32_t count, const float *next,
                          const float *modulation, float *wet, float *secondWet, uint32_t n) {
  TapSpots spots;
  for (int32_t k = 0; k < count; k++) {
    if (TapSpotsFind<true>(&spots, ring->capacity, next, taps[k].offset, modulation, n)) {
      TapSpotsAdd(&spots, ring->data, taps[k].level, wet, n);
      if (second) TapSpotsAdd(&spots, second->data, secondTaps[k].level, secondWet, n);
    } else {
      TapSpotsAddScattered(ring, taps[k].level, next, taps[k].offset, modulation, wet, n);
      if (second) TapSpotsAddScattered(second, secondTaps[k].level, next, taps[k].offset, modulation, secondWet, n);
    }
  }
}

// The same stretch as PatternDelaySamples gives, with the samples written
// into the rings first and the taps read afterwards, tap by tap. That holds
// only while no tap can reach a position the stretch writes after the sample
// it reads for, and while every position is exact in a float; false, with
// nothing changed, when the stretch must take the loop instead.
bool PatternDelayStretch(SynthPatternDelayState *delay, const PatternDelaySetup *setup, float *left, float *right,
                         uint32_t n) {
  const uint32_t capacity = delay->left.capacity;
  if (delay->right.capacity != capacity || capacity >= RING_NEAR_CAPACITY_LIMIT || n > EFFECT_STRETCH)
    return false;
  // From a phase in 0..1 the triangle stays in -1..1, so the modulation
  // stays in 0..2 × depth. A read then lands within three samples of
  // offset + modulation behind the next write position, rounding included.
  const PatternDelaySetup &s = *setup;
  if (!(delay->phase >= 0 && delay->phase < 1 && s.nearest >= 4 &&
        static_cast<double>(s.farthest) + 2 * static_cast<double>(s.depth) + n + 4 <= capacity))
    return false;
  const uint32_t whole = n & ~3u;
  float phases[EFFECT_STRETCH];
  delay->phase = LfoPhasesStretch(delay->phase, s.increment, phases, n);
  float modulation[EFFECT_STRETCH];
  for (uint32_t j = 0; j < whole; j += 4)
    Float4Store(modulation + j, s.depth * (1 + LfoTriangle4(Float4Load(phases + j))));
  for (uint32_t j = whole; j < n; j++) modulation[j] = s.depth * (1 + LfoTriangle(phases[j]));

  float next[2][EFFECT_STRETCH];
  SynthRingBuffer *rings[2] = {&delay->left, &delay->right};
  const float *inputs[2] = {left, right};
  for (int c = 0; c < 2; c++) {
    uint32_t position = rings[c]->writePosition;
    RingWriteStretch(rings[c], inputs[c], n);
    if (position + n < capacity) {
      const Int4 lane = {1, 2, 3, 4};
      for (uint32_t j = 0; j < whole; j += 4)
        Float4Store(next[c] + j, __builtin_convertvector(static_cast<int32_t>(position + j) + lane, Float4));
      for (uint32_t j = whole; j < n; j++) next[c][j] = static_cast<float>(static_cast<int32_t>(position + 1 + j));
    } else {
      for (uint32_t j = 0; j < n; j++) {
        if (++position >= capacity) position = 0;
        next[c][j] = static_cast<float>(position);
      }
    }
  }

  float wetLeft[EFFECT_STRETCH], wetRight[EFFECT_STRETCH];
  for (uint32_t j = 0; j < whole; j += 4) {
    Float4Store(wetLeft + j, s.dryLeft * Float4Load(left + j));
    Float4Store(wetRight + j, s.dryRight * Float4Load(right + j));
  }
  for (uint32_t j = whole; j < n; j++) {
    wetLeft[j] = s.dryLeft * left[j];
    wetRight[j] = s.dryRight * right[j];
  }
  if (s.shared) {
    PatternDelayTapsRead(&delay->left, &delay->right, s.tapsLeft, s.tapsRight, s.countLeft, next[0], modulation,
                         wetLeft, wetRight, n);
  } else {
    PatternDelayTapsRead(&delay->left, nullptr, s.tapsLeft, nullptr, s.countLeft, next[0], modulation, wetLeft,
                         nullptr, n);
    PatternDelayTapsRead(&delay->right, nullptr, s.tapsRight, nullptr, s.countRight, next[1], modulation, wetRight,
                         nullptr, n);
  }

  const float mix = s.mix, g = s.g;
  float highPassLeft = delay->highPassLeft, highPassRight = delay->highPassRight;
  for (uint32_t j = 0; j < n; j++) {
    float y = OnePoleStep(wetLeft[j], &highPassLeft, g);
    left[j] = left[j] * (1 - mix) + mix * (wetLeft[j] - y);
    y = OnePoleStep(wetRight[j], &highPassRight, g);
    right[j] = right[j] * (1 - mix) + mix * (wetRight[j] - y);
  }
  delay->highPassLeft = highPassLeft;
  delay->highPassRight = highPassRight;
  return true;
}

// Sixteenth-note taps with their own levels (tap 0 is the dry signal); the
// echoes are high-passed at 140 Hz before they are mixed in.
bool PatternDelayProcess(SynthEffectsState *effects, const EffectContext *context, int32_t i, float *left,
                         float *right, uint32_t n, bool silent) {
  const float *p = context->parameters;
  const float sampleRate = context->sampleRate;
  const float samplesPerBeat = context->samplesPerBeat;
  SynthPatternDelayState *delay = &effects->patternDelay[i];
  context->instance->feedback.idle.store(0, std::memory_order_relaxed);
  float mix = p[PARAM_PATTERN_DELAY_MIX + i];
  if (mix == 0) return false;
  uint32_t capacity = PatternDelayCapacity(context);
  if (!RingPairEnsure(&delay->left, &delay->right, capacity)) return false;

  PatternDelayHighPassSet(delay, sampleRate);
  PatternDelaySetup setup;
  setup.mix = mix;
  setup.g = delay->highPassCoefficient;
  const float(*levels)[PATTERN_DELAY_CHANNEL_COUNT] =
      context->extras ? context->extras->patternDelayLevels[i] : PatternDelayDefaultLevels;
  int32_t rightChannel = p[PARAM_PATTERN_DELAY_STEREO + i] > 0.5f ? 1 : 0;
  setup.countLeft = PatternDelayTaps(levels, 0, samplesPerBeat, setup.tapsLeft);
  if (rightChannel == 0) {
    memcpy(setup.tapsRight, setup.tapsLeft, sizeof(setup.tapsLeft));
    setup.countRight = setup.countLeft;
  } else {
    setup.countRight = PatternDelayTaps(levels, rightChannel, samplesPerBeat, setup.tapsRight);
  }
  setup.dryLeft = levels[0][0];
  setup.dryRight = levels[0][rightChannel];
  setup.increment = PATTERN_DELAY_LFO_RATE / sampleRate;
  setup.depth = 0.001f * sampleRate;
  if (silent && PatternDelayIsSilent(delay)) {
    PatternDelayAdvance(delay, sampleRate, n);
    return true;
  }

  // Rings in step with taps at the same offsets read both channels at the
  // same spots: each spot is found once for the two.
  bool shared = delay->left.capacity == delay->right.capacity &&
                delay->left.writePosition == delay->right.writePosition && setup.countLeft == setup.countRight;
  for (int32_t k = 0; shared && k < setup.countLeft; k++)
    shared = setup.tapsLeft[k].offset == setup.tapsRight[k].offset;
  setup.shared = shared;
  setup.nearest = FLT_MAX;
  setup.farthest = 0;
  const PatternDelayTap *channelTaps[2] = {setup.tapsLeft, setup.tapsRight};
  const int32_t channelCounts[2] = {setup.countLeft, setup.countRight};
  for (int c = 0; c < 2; c++)
    for (int32_t k = 0; k < channelCounts[c]; k++) {
      float offset = channelTaps[c][k].offset;
      setup.nearest = offset < setup.nearest ? offset : setup.nearest;
      setup.farthest = offset > setup.farthest ? offset : setup.farthest;
    }

  for (uint32_t at = 0; at < n;) {
    uint32_t m = n - at < EFFECT_STRETCH ? n - at : EFFECT_STRETCH;
    if (!PatternDelayStretch(delay, &setup, left + at, right + at, m))
      PatternDelaySamples(delay, &setup, left + at, right + at, m);
    at += m;
  }
  // Once the echoes have died away the low pass would stop on a tiny value.
  OnePoleSettle(&delay->highPassLeft, setup.g);
  OnePoleSettle(&delay->highPassRight, setup.g);
  return false;
}

inline uint32_t DelayLineCapacity(const EffectContext *context) {
  return static_cast<uint32_t>(4 * context->samplesPerBeat + 32);
}

// One channel of the delay line sample by sample: each read comes before the
// write of its sample. gain is the channel's pan gain times the wet level.
void DelayLineSamples(SynthRingBuffer *ring, float d, float gain, float dry, float feedback, float *samples,
                      uint32_t n) {
  for (uint32_t j = 0; j < n; j++) {
    float w = gain * RingRead(ring, static_cast<float>(ring->writePosition) - d);
    float in = samples[j];
    samples[j] = w + in * dry;
    RingWrite(ring, in + w * feedback);
  }
}

// One channel of the delay line over a stretch with every read taken before
// the stretch's writes, which holds while no read reaches back to a position
// the stretch writes before the sample it reads for.
void DelayLineStretch(SynthRingBuffer *ring, float d, float gain, float dry, float feedback, float *samples,
                      uint32_t n) {
  const uint32_t capacity = ring->capacity;
  const uint32_t whole = n & ~3u;
  float positions[EFFECT_STRETCH];
  RingPositionsStretch(ring, positions, n);
  float reads[EFFECT_STRETCH];
  TapSpots spots;
  if (TapSpotsFind<false>(&spots, capacity, positions, d, nullptr, n)) {
    const float *run = ring->data + spots.base;
    for (uint32_t j = 0; j < whole; j += 4) Float4Store(reads + j, TapSpotsRead4(&spots, run, j));
    for (uint32_t j = whole; j < n; j++) reads[j] = run[j] + spots.fraction[j] * (run[j + 1] - run[j]);
  } else {
    const float size = static_cast<float>(capacity);
    for (uint32_t j = 0; j < n; j++) reads[j] = RingReadSpot(ring, RingSpotNear(capacity, size, positions[j] - d));
  }
  float written[EFFECT_STRETCH];
  for (uint32_t j = 0; j < whole; j += 4) {
    Float4 w = gain * Float4Load(reads + j);
    Float4 in = Float4Load(samples + j);
    Float4Store(samples + j, w + in * dry);
    Float4Store(written + j, in + w * feedback);
  }
  for (uint32_t j = whole; j < n; j++) {
    float w = gain * reads[j];
    float in = samples[j];
    samples[j] = w + in * dry;
    written[j] = in + w * feedback;
  }
  RingWriteStretch(ring, written, n);
}

// The channel over the whole call in stretches, when its delay keeps every
// read at least a stretch and four samples behind the write position and
// four samples short of the ring's end, in a ring whose positions are exact
// in a float. False, with nothing changed, otherwise.
bool DelayLineStretches(SynthRingBuffer *ring, float d, float gain, float dry, float feedback, float *samples,
                        uint32_t n) {
  const uint32_t stretch = n < EFFECT_STRETCH ? n : EFFECT_STRETCH;
  if (!(ring->capacity < RING_NEAR_CAPACITY_LIMIT && d >= stretch + 4 && d + 4 <= ring->capacity)) return false;
  for (uint32_t at = 0; at < n; at += stretch)
    DelayLineStretch(ring, d, gain, dry, feedback, samples + at, n - at < stretch ? n - at : stretch);
  return true;
}

// A delay of up to one bar with dry and wet levels, feedback and panning of
// the wet part.
bool DelayLineProcess(SynthEffectsState *effects, const EffectContext *context, int32_t i, float *left, float *right,
                      uint32_t n, bool silent) {
  const float *p = context->parameters;
  const float samplesPerBeat = context->samplesPerBeat;
  SynthDelayLineState *line = &effects->delayLine[i];
  context->instance->feedback.idle.store(0, std::memory_order_relaxed);
  uint32_t capacity = DelayLineCapacity(context);
  if (!RingPairEnsure(&line->left, &line->right, capacity)) return false;
  if (silent && RingIsSilent(&line->left) && RingIsSilent(&line->right)) {
    RingSkip(&line->left, n);
    RingSkip(&line->right, n);
    return true;
  }

  float d = p[PARAM_DELAY_LINE_TIME + i] * 4 * samplesPerBeat + 4;
  float pan = p[PARAM_DELAY_LINE_PAN + i];
  float gainLeft = pan >= 0.5f ? 2 - 2 * pan : 1;
  float gainRight = pan <= 0.5f ? 2 * pan : 1;
  float dry = p[PARAM_DELAY_LINE_DRY + i];
  float wet = p[PARAM_DELAY_LINE_WET + i];
  float feedback = p[PARAM_DELAY_LINE_FEEDBACK + i];
  // The channels are independent: each runs on its own.
  if (!DelayLineStretches(&line->left, d, gainLeft * wet, dry, feedback, left, n))
    DelayLineSamples(&line->left, d, gainLeft * wet, dry, feedback, left, n);
  if (!DelayLineStretches(&line->right, d, gainRight * wet, dry, feedback, right, n))
    DelayLineSamples(&line->right, d, gainRight * wet, dry, feedback, right, n);
  return false;
}

}  // namespace

SynthRingSpot SynthRingSpotAt(uint32_t capacity, float position) { return RingSpotAt(capacity, position); }

bool EffectSlotDecode(float value, EffectSlotTarget *target) {
  // The range check comes first so that the conversion is always defined;
  // it also refuses NaN.
  if (!(value >= 1 && value < 1 + EFFECT_INSTANCE_COUNT * EFFECT_SLOT_STRIDE)) return false;
  int32_t c = static_cast<int32_t>(value) - 1;
  int32_t kind = c % EFFECT_SLOT_STRIDE;
  if (kind >= EFFECT_KIND_COUNT) return false;
  target->kind = kind;
  target->instance = c / EFFECT_SLOT_STRIDE;
  return true;
}

void SynthEQBandCoefficients(SynthEQBand *band, int32_t type, float frequency, float bandwidth, float gain) {
  if (type != EQ_BAND_PEAKING && type != EQ_BAND_LOW_SHELF && type != EQ_BAND_HIGH_SHELF) return;
  float w = 6.28318f * frequency;
  float cs = cosf(w);
  float alpha = sinf(w) * (1 - bandwidth);
  float a = powf(10.0f, gain - 0.5f);
  float beta = 2 * sqrtf(a) * alpha;
  float a0, a1, a2, b0, b1, b2;
  if (type == EQ_BAND_PEAKING) {
    a0 = 1 + alpha / a;
    b0 = 1 + alpha * a;
    b1 = -2 * cs;
    b2 = 1 - alpha * a;
    a1 = -2 * cs;
    a2 = 1 - alpha / a;
  } else if (type == EQ_BAND_LOW_SHELF) {
    a0 = (a + 1) + (a - 1) * cs + beta;
    b0 = a * ((a + 1) - (a - 1) * cs + beta);
    b1 = 2 * a * ((a - 1) - (a + 1) * cs);
    b2 = a * ((a + 1) - (a - 1) * cs - beta);
    a1 = -2 * ((a - 1) + (a + 1) * cs);
    a2 = (a + 1) + (a - 1) * cs - beta;
  } else {
    a0 = (a + 1) - (a - 1) * cs + beta;
    b0 = a * ((a + 1) + (a - 1) * cs + beta);
    b1 = -2 * a * ((a - 1) + (a + 1) * cs);
    b2 = a * ((a + 1) + (a - 1) * cs - beta);
    a1 = 2 * ((a - 1) - (a + 1) * cs);
    a2 = (a + 1) - (a - 1) * cs - beta;
  }
  band->b0 = b0 / a0;
  band->b1 = b1 / a0;
  band->b2 = b2 / a0;
  band->a1 = a1 / a0;
  band->a2 = a2 / a0;
}

namespace {

// The settings the effects read: the slots and everything after them. Only
// these are copied for them.
constexpr int32_t EFFECT_PARAMETER_FIRST = PARAM_EFFECT_SLOT_1;
constexpr int32_t EffectParametersRead[] = {
    PARAM_TRANCEGATE_ENABLE,    PARAM_TRANCEGATE_MIX,       PARAM_TRANCEGATE_STEREO,     PARAM_FIVE_BAND_EQ_ENABLE,
    PARAM_FIVE_BAND_EQ_BASS,    PARAM_FIVE_BAND_EQ_LOW_MID, PARAM_FIVE_BAND_EQ_MID,      PARAM_FIVE_BAND_EQ_HIGH_MID,
    PARAM_FIVE_BAND_EQ_HIGH,    PARAM_BITCRUSHER_ENABLE,    PARAM_BITCRUSHER_MIX,        PARAM_BITCRUSHER_BITS,
    PARAM_BITCRUSHER_FLIPPER,   PARAM_BITCRUSHER_RATE_REDUCER, PARAM_FLANGER_ENABLE,     PARAM_FLANGER_MIX,
    PARAM_FLANGER_DELAY,        PARAM_FLANGER_DEPTH,        PARAM_FLANGER_SPEED,         PARAM_FLANGER_FEEDBACK,
    PARAM_PATTERN_DELAY_ENABLE, PARAM_PATTERN_DELAY_MIX,    PARAM_PATTERN_DELAY_STEREO,  PARAM_DELAY_LINE_ENABLE,
    PARAM_DELAY_LINE_DRY,       PARAM_DELAY_LINE_WET,       PARAM_DELAY_LINE_TIME,       PARAM_DELAY_LINE_PAN,
    PARAM_DELAY_LINE_FEEDBACK,
};
constexpr bool EffectParametersCopied() {
  for (int32_t index : EffectParametersRead)
    if (index < EFFECT_PARAMETER_FIRST || index + EFFECT_INSTANCE_COUNT > PARAMETER_COUNT) return false;
  return EFFECT_PARAMETER_FIRST + EFFECT_SLOT_COUNT <= PARAMETER_COUNT;
}
static_assert(EffectParametersCopied());

// The effects read a copy p of the settings whose non-finite values are 0, as
// a loaded patch would hold them: a NaN that reached the live values cannot
// enter a filter state or a ring and silence the output for good. Buffers are
// sized from the tempo, which is held to 20..999 BPM (NaN reads as the
// fastest), so no host value can ask for a huge or empty buffer.
EffectContext EffectContextMake(MyPlugin *instance, double timelineCounter, float p[PARAMETER_COUNT]) {
  const float sampleRate = instance->sampleRate;
  float shortest = sampleRate * 60 / 999, longest = sampleRate * 60 / 20;
  float samplesPerBeat = Clamp(instance->samplesPerBeat, shortest, longest);
  for (int32_t i = EFFECT_PARAMETER_FIRST; i < PARAMETER_COUNT; i++) {
    float value = instance->renderParameters[i];
    p[i] = isfinite(value) ? value : 0.0f;
  }
  return {instance, p, sampleRate, samplesPerBeat, timelineCounter, instance->extras};
}

// Whether the slot's effect, when enabled, would skip silent input: its state
// holds only zeros and its buffers are in place. Changes nothing.
bool EffectWouldSkip(const SynthEffectsState *effects, const EffectContext *context, EffectSlotTarget target) {
  const float *p = context->parameters;
  int32_t i = target.instance;
  switch (target.kind) {
    case EFFECT_TRANCEGATE: return true;
    case EFFECT_FIVE_BAND_EQ: return !EffectEnabled(p, PARAM_FIVE_BAND_EQ_ENABLE, i) || EqualiserIsSilent(effects->eq[i]);
    case EFFECT_BITCRUSHER: return !EffectEnabled(p, PARAM_BITCRUSHER_ENABLE, i) || CrusherIsSilent(&effects->crusher[i]);
    case EFFECT_FLANGER: {
      const SynthFlangerState *f = &effects->flanger[i];
      return !EffectEnabled(p, PARAM_FLANGER_ENABLE, i) ||
             RingPairIsSilent(&f->left, &f->right, FlangerCapacity(context->sampleRate));
    }
    case EFFECT_PATTERN_DELAY: {
      const SynthPatternDelayState *d = &effects->patternDelay[i];
      return !EffectEnabled(p, PARAM_PATTERN_DELAY_ENABLE, i) || p[PARAM_PATTERN_DELAY_MIX + i] == 0 ||
             (RingPairIsSilent(&d->left, &d->right, PatternDelayCapacity(context)) && PatternDelayIsSilent(d));
    }
    case EFFECT_DELAY_LINE: {
      const SynthDelayLineState *l = &effects->delayLine[i];
      return !EffectEnabled(p, PARAM_DELAY_LINE_ENABLE, i) ||
             RingPairIsSilent(&l->left, &l->right, DelayLineCapacity(context));
    }
  }
  return false;
}

// What the slot's effect does over n samples of zeros once it skips them,
// as its process function does on each piece of them.
void EffectSkip(SynthEffectsState *effects, const EffectContext *context, EffectSlotTarget target, uint64_t n) {
  const float *p = context->parameters;
  int32_t i = target.instance;
  switch (target.kind) {
    case EFFECT_FIVE_BAND_EQ:
      if (EffectEnabled(p, PARAM_FIVE_BAND_EQ_ENABLE, i)) EqualiserCoefficientsSet(effects->eq[i], context, i);
      break;
    case EFFECT_BITCRUSHER:
      if (EffectEnabled(p, PARAM_BITCRUSHER_ENABLE, i)) CrusherAdvance(&effects->crusher[i], CrusherStep(context, i), n);
      break;
    case EFFECT_FLANGER:
      if (EffectEnabled(p, PARAM_FLANGER_ENABLE, i)) FlangerAdvance(&effects->flanger[i], FlangerIncrement(context, i), n);
      break;
    case EFFECT_PATTERN_DELAY:
      if (EffectEnabled(p, PARAM_PATTERN_DELAY_ENABLE, i)) {
        context->instance->feedback.idle.store(0, std::memory_order_relaxed);
        if (p[PARAM_PATTERN_DELAY_MIX + i] == 0) break;
        PatternDelayHighPassSet(&effects->patternDelay[i], context->sampleRate);
        PatternDelayAdvance(&effects->patternDelay[i], context->sampleRate, n);
      } else {
        RingFree(&effects->patternDelay[i].left);
        RingFree(&effects->patternDelay[i].right);
      }
      break;
    case EFFECT_DELAY_LINE:
      if (EffectEnabled(p, PARAM_DELAY_LINE_ENABLE, i)) {
        context->instance->feedback.idle.store(0, std::memory_order_relaxed);
        RingSkip(&effects->delayLine[i].left, n);
        RingSkip(&effects->delayLine[i].right, n);
      } else {
        RingFree(&effects->delayLine[i].left);
        RingFree(&effects->delayLine[i].right);
      }
      break;
  }
}

}  // namespace

bool SynthEffectsSkipSilence(MyPlugin *instance, SynthEffectsState *effects, uint64_t length) {
  if (!SilenceSkip || !SynthSampleRateIsValid(instance->sampleRate)) return false;
  float p[PARAMETER_COUNT];
  const EffectContext context = EffectContextMake(instance, 0, p);  // the trancegate keeps no state
  EffectSlotTarget targets[EFFECT_SLOT_COUNT];
  bool filled[EFFECT_SLOT_COUNT];
  for (int32_t s = 0; s < EFFECT_SLOT_COUNT; s++) {
    filled[s] = EffectSlotDecode(p[PARAM_EFFECT_SLOT_1 + s], &targets[s]);
    if (filled[s] && !EffectWouldSkip(effects, &context, targets[s])) return false;
  }
  for (int32_t s = 0; s < EFFECT_SLOT_COUNT; s++)
    if (filled[s]) EffectSkip(effects, &context, targets[s], length);
  return true;
}

void SynthEffectsProcess(MyPlugin *instance, SynthEffectsState *effects, double timelineCounter, float *left,
                         float *right, uint32_t length) {
  if (!length || !SynthSampleRateIsValid(instance->sampleRate)) return;
  float p[PARAMETER_COUNT];
  const EffectContext context = EffectContextMake(instance, timelineCounter, p);

  // Silent: the block holds only zeros. An effect that ran over its samples
  // may have made sound, so the block is looked at again after it.
  bool silent = SilenceSkip && BlockIsSilent(left, right, length);
  auto after = [&](bool skipped) {
    if (!skipped) silent = SilenceSkip && BlockIsSilent(left, right, length);
  };
  for (int32_t s = 0; s < EFFECT_SLOT_COUNT; s++) {
    EffectSlotTarget target;
    if (!EffectSlotDecode(p[PARAM_EFFECT_SLOT_1 + s], &target)) continue;
    int32_t i = target.instance;
    switch (target.kind) {
      case EFFECT_TRANCEGATE:
        if (EffectEnabled(p, PARAM_TRANCEGATE_ENABLE, i)) after(TrancegateProcess(&context, i, left, right, length, silent));
        break;
      case EFFECT_FIVE_BAND_EQ:
        if (EffectEnabled(p, PARAM_FIVE_BAND_EQ_ENABLE, i))
          after(EqualiserProcess(effects, &context, i, left, right, length, silent));
        break;
      case EFFECT_BITCRUSHER:
        if (EffectEnabled(p, PARAM_BITCRUSHER_ENABLE, i))
          after(CrusherProcess(effects, &context, i, left, right, length, silent));
        break;
      case EFFECT_FLANGER:
        if (EffectEnabled(p, PARAM_FLANGER_ENABLE, i))
          after(FlangerProcess(effects, &context, i, left, right, length, silent));
        break;
      case EFFECT_PATTERN_DELAY:
        if (EffectEnabled(p, PARAM_PATTERN_DELAY_ENABLE, i)) {
          after(PatternDelayProcess(effects, &context, i, left, right, length, silent));
        } else {
          RingFree(&effects->patternDelay[i].left);
          RingFree(&effects->patternDelay[i].right);
        }
        break;
      case EFFECT_DELAY_LINE:
        if (EffectEnabled(p, PARAM_DELAY_LINE_ENABLE, i)) {
          after(DelayLineProcess(effects, &context, i, left, right, length, silent));
        } else {
          RingFree(&effects->delayLine[i].left);
          RingFree(&effects->delayLine[i].right);
        }
        break;
    }
  }
}

void SynthEffectsSilenceSkipSetForTests(bool skip) { SilenceSkip = skip; }

bool SynthEffectsSilenceSkipAllowed() { return SilenceSkip; }

void SynthEffectsReset(SynthEffectsState *effects) {
  for (int32_t i = 0; i < EFFECT_INSTANCE_COUNT; i++) {
    RingFree(&effects->flanger[i].left);
    RingFree(&effects->flanger[i].right);
    RingFree(&effects->patternDelay[i].left);
    RingFree(&effects->patternDelay[i].right);
    RingFree(&effects->delayLine[i].left);
    RingFree(&effects->delayLine[i].right);
    for (SynthEQBand &band : effects->eq[i]) {
      memset(band.y1, 0, sizeof(band.y1));
      memset(band.y2, 0, sizeof(band.y2));
      memset(band.x1, 0, sizeof(band.x1));
      memset(band.x2, 0, sizeof(band.x2));
    }
  }
}
