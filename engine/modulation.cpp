// Modulation: starting, loading and stepping a voice's modulators, and the
// slot table through which they modulate the render snapshot.
#include "engine/modulation.h"
#include "engine/patch_extras.h"
#include "engine/dsp.h"
#include "engine/fast_math.h"
#include "engine/instance.h"
#include "engine/lfo_phase.h"

#include <float.h>
#include <math.h>
#include <string.h>

namespace {

// Runs a voice's noise, envelopes, LFOs and math units piece by piece and lets them shift the
// render's parameters. SynthVoiceModulatorsStart clears the state and loads the settings.
// SynthModulatorsStep computes the sources, saves the parameters the active slots point at and
// modulates them in place; SynthModulatorsRestore puts them back afterwards and needs the same
// slot table. SynthModulatorsStepRun moves the state over many pieces, with shortcuts when nothing
// reads a source.
constexpr SynthSlotInfo SlotInfo(int slot) {
  if (slot < 6) {
    // Slots 0..5 are three matrix rows with two destinations each, and rows lie three parameters
    // apart: slot 3 is pair 1, j 1, offset 3 * 1 + 1 = 4.
    int pair = slot / 2, j = slot % 2;
    return {PARAM_MATRIX_SOURCE_1 + pair, -1, PARAM_MATRIX_DESTINATION_1 + 3 * pair + j,
            PARAM_MATRIX_AMOUNT_1 + 3 * pair + j};
  }
  if (slot < 15) {
    // Here the parameters run through the three LFOs before the next assignment begins: slot 10 is
    // k 1, j 1, offset 1 + 3 * 1 = 4. The envelope slots below follow the same pattern.
    int k = (slot - 6) / 3, j = (slot - 6) % 3;
    return {-1, MOD_SOURCE_LFO_1 + k, PARAM_LFO_1_ASSIGNMENT_1_DESTINATION + k + 3 * j,
            PARAM_LFO_1_ASSIGNMENT_1_AMOUNT + k + 3 * j};
  }
  if (slot < 24) {
    int i = (slot - 15) / 3, j = (slot - 15) % 3;
    return {-1, MOD_SOURCE_ENVELOPE_1 + i, PARAM_ENVELOPE_1_ASSIGNMENT_1_DESTINATION + i + 3 * j,
            PARAM_ENVELOPE_1_ASSIGNMENT_1_AMOUNT + i + 3 * j};
  }
  // With two math units the assignments lie two apart: slot 28 is m 1, j 1, offset 1 + 2 * 1 = 3.
  int m = (slot - 24) / 3, j = (slot - 24) % 3;
  return {-1, MOD_SOURCE_MATH_1 + m, PARAM_MATH_1_ASSIGNMENT_1_DESTINATION + m + 2 * j,
          PARAM_MATH_1_ASSIGNMENT_1_AMOUNT + m + 2 * j};
}

// 32 × t^5 seconds.
inline float EnvelopeTime(float t) { return 32.0f * t * t * t * t * t; }

// Sustain holds for good until a release: with stage times that are not
// negative (or NaN) the time since the start never falls back below the sum
// of the stages before it, so a step would only set the level.
bool EnvelopeHoldsSustain(const SynthEnvelopeState *envelope, const SynthEnvelopeSettings *settings,
                          float sampleRate) {
  // The tests are written as !(x < 0) so that a NaN passes too: it makes the comparisons in
  // SynthEnvelopeStep fail, which also ends in sustain.
  return envelope->stage == ENVELOPE_SUSTAIN && !(settings->delay < 0) && !(settings->attack < 0) &&
         !(settings->hold < 0) && !(settings->decay < 0) && !(sampleRate < 0);
}

float LfoPeriod(const SynthModulators *modulators, int k, const MyPlugin *instance) {
  float rate = modulators->lfoRate[k];
  if (instance->renderParameters[PARAM_LFO_1_RATE_TEMPO_SYNC + k] > 0.5f) {
    int32_t division = SynthParameterIndex(rate * 26.9973f);
    division = Clamp(division, 0, 26);
    return instance->samplesPerBeat * SynthLfoBeats[division];
  }
  return instance->sampleRate / (100 * rate * rate * rate * rate);
}

// A phase of exactly 1 does not count as passed. From 0.9 an increment of 0.2 leaves 0.1 when
// looping and 1 when not; looped is set in both cases and stays set until the voice starts again.
void LfoAdvance(SynthLfoState *lfo, float increment, bool loop) {
  lfo->phase += increment;
  if (lfo->phase > 1) {
    lfo->looped = 1;
    lfo->phase = loop ? Frac(lfo->phase) : 1;
  }
}

// Cycles of the sample-and-hold per piece, at 100 * r^4 a second: r = 0.5 with 480 samples at
// 48000 gives 6.25 * 0.01 = 0.0625.
inline float MathPhaseIncrement(float r, uint32_t pieceLength, float sampleRate) {
  return r * r * r * r * pieceLength * 100 / sampleRate;
}

// The smoothing coefficient depends on the setting, the piece length and the
// rate only; it is computed again when one of them changed.
void MathCoefficientRefresh(SynthMathState *math, float smoothing, uint32_t pieceLength, float sampleRate) {
  // SynthVoiceModulatorsStart zeroes the state, and the stored length 0 matches no real piece, so
  // the first call computes.
  if (math->coefficientLength == pieceLength && math->coefficientSmoothing == smoothing &&
      math->coefficientRate == sampleRate)
    return;
  float q = smoothing * 1.5f;
  q *= q;
  // The cutoff in cycles per piece: 200 Hz at smoothing 0, falling with its fourth power to 0.5 Hz
  // at 2/3, where q is 1.
  float f = pieceLength * 200 / (sampleRate * (1 + 399 * q * q));
  // The cap at 0.48 keeps tanf away from its pole at half a cycle, which long pieces could
  // otherwise reach or pass.
  float t = tanf(3.1415925f * Clamp(f, 0.0f, 0.48f));
  math->smoothCoefficient = t / (1 + t);
  math->coefficientLength = pieceLength;
  math->coefficientSmoothing = smoothing;
  math->coefficientRate = sampleRate;
}

// Both SynthMathStep and the shortcut in SynthModulatorsStepRun go through here, so smoothState
// moves by the same arithmetic on either path.
float MathSmooth(SynthMathState *math) {
  float y = OnePoleStep(math->held, &math->smoothState, math->smoothCoefficient);
  OnePoleSettle(&math->smoothState, math->smoothCoefficient);
  return y;
}

// The seed after n draws: the generator's multiplier and increment composed
// by squaring, the same as n steps one by one (arithmetic modulo 2^32).
uint32_t RandomSeedSkip(uint32_t seed, uint64_t n) {
  // These must match the generator behind SynthRandomUniform, or a skipped run would go on with
  // different noise.
  uint32_t multiplier = 1103515245u, increment = 12345u;
  uint32_t totalMultiplier = 1, totalIncrement = 0;
  while (n > 0) {
    if (n & 1) {
      // The pair (multiplier, increment) stands for 1, 2, 4, ... draws in turn, and the set bits
      // of n choose which to compose: n = 5 takes the 1 and the 4. With n = 0 the seed comes back
      // unchanged.
      totalMultiplier *= multiplier;
      totalIncrement = totalIncrement * multiplier + increment;
    }
    // Applying the map twice gives m * (m * x + c) + c, so the new increment needs the old
    // multiplier and must be computed before the squaring.
    increment = increment * multiplier + increment;
    multiplier *= multiplier;
    n >>= 1;
  }
  return seed * totalMultiplier + totalIncrement;
}

}  // namespace

// The index is the slot's bit in the active mask, its place in the amounts and saved arrays, and
// its turn when the slots are applied. The 30 slots fit the 32-bit mask.
const SynthSlotInfo SynthSlots[SYNTH_SLOT_COUNT] = {
#define SLOT(n) SlotInfo(n)
    SLOT(0),  SLOT(1),  SLOT(2),  SLOT(3),  SLOT(4),  SLOT(5),  SLOT(6),  SLOT(7),  SLOT(8),  SLOT(9),
    SLOT(10), SLOT(11), SLOT(12), SLOT(13), SLOT(14), SLOT(15), SLOT(16), SLOT(17), SLOT(18), SLOT(19),
    SLOT(20), SLOT(21), SLOT(22), SLOT(23), SLOT(24), SLOT(25), SLOT(26), SLOT(27), SLOT(28), SLOT(29),
#undef SLOT
};

// Groups of three, a power of two followed by its 3/4 and 2/3, in falling order, so that a higher
// rate setting gives a shorter cycle.
const float SynthLfoBeats[27] = {32,        24,   21.333334f, 16,   12,         10.666667f, 8,     6,
                                 5.3333335f, 4,   3,          2.6666667f, 2, 1.5f, 1.3333334f, 1,
                                 0.75f,     0.6666667f, 0.5f, 0.375f, 0.33333334f, 0.25f, 0.1875f, 0.16666667f,
                                 0.125f,    0.09375f, 0.083333336f};

// Source and destination settings count from 1, with 0 for none, which becomes -1 here.
void SynthSlotTableBuild(SynthSlotTable *slots, const float *parameters) {
  uint32_t active = 0;
  for (int s = 0; s < SYNTH_SLOT_COUNT; s++) {
    const SynthSlotInfo &info = SynthSlots[s];
    int32_t source = info.sourceParameter >= 0 ? SynthParameterIndex(parameters[info.sourceParameter]) - 1
                                               : info.fixedSource;
    int32_t destination = SynthParameterIndex(parameters[info.destinationParameter]) - 1;
    slots->source[s] = source;
    slots->destination[s] = destination;
    // An active bit vouches for both indices; the loops that apply and restore slots use them
    // without another range check.
    if (source >= 0 && source < SYNTH_SOURCE_COUNT && ParameterIndexIsValid(destination)) active |= 1u << s;
  }
  // Until this is narrowed, each source counts as read, so no curve is skipped and
  // SynthModulatorsStepRun takes no shortcuts.
  slots->readSources = ~0u;
  slots->active = active;
}

// Covers the slots alone; inputs of the math units are added by SynthModulatorsStep itself.
uint32_t SynthSlotReadSources(const SynthSlotTable *slots) {
  uint32_t read = 0;
  for (int s = 0; slots->active && s < SYNTH_SLOT_COUNT; s++)
    if (SynthSlotIsActive(slots, s)) read |= 1u << slots->source[s];
  return read;
}

bool SynthSlotIsActive(const SynthSlotTable *slots, int slot) { return (slots->active >> slot) & 1; }

void SynthEnvelopeLoad(SynthEnvelopeSettings *settings, const float *parameters, int envelope) {
  if (envelope == 0) {
    // The amplitude envelope has no delay, a squared sustain level (0.5 gives 0.25) and fixed
    // curves: a straight attack, and a decay and release that move fastest at their start.
    float sustain = parameters[PARAM_AMP_SUSTAIN_LEVEL];
    *settings = {0,
                 parameters[PARAM_AMP_ATTACK_TIME],
                 parameters[PARAM_AMP_HOLD_TIME],
                 parameters[PARAM_AMP_DECAY_TIME],
                 sustain * sustain,
                 parameters[PARAM_AMP_RELEASE_TIME],
                 0.5f,
                 0.4f,
                 0.4f};
    return;
  }
  int i = envelope - 1;
  *settings = {parameters[PARAM_ENVELOPE_1_DELAY_TIME + i],   parameters[PARAM_ENVELOPE_1_ATTACK_TIME + i],
               parameters[PARAM_ENVELOPE_1_HOLD_TIME + i],    parameters[PARAM_ENVELOPE_1_DECAY_TIME + i],
               parameters[PARAM_ENVELOPE_1_SUSTAIN_LEVEL + i], parameters[PARAM_ENVELOPE_1_RELEASE_TIME + i],
               parameters[PARAM_ENVELOPE_1_ATTACK_CURVE + i], parameters[PARAM_ENVELOPE_1_DECAY_CURVE + i],
               parameters[PARAM_ENVELOPE_1_RELEASE_CURVE + i]};
}

// The copies keep the values of this moment: a slot that later modulates one of these parameters
// in the render snapshot does not change them until the next load.
void SynthModulatorsLoad(SynthModulators *modulators, const float *parameters) {
  for (int s = 0; s < SYNTH_SLOT_COUNT; s++) modulators->amounts[s] = parameters[SynthSlots[s].amountParameter];
  for (int k = 0; k < 3; k++) modulators->lfoRate[k] = parameters[PARAM_LFO_1_RATE + k];
  for (int m = 0; m < 2; m++)
    modulators->mathSettings[m] = {parameters[PARAM_MATH_1_SMOOTHING + m], parameters[PARAM_MATH_1_SH_RATE + m]};
  for (int e = 0; e < 4; e++) SynthEnvelopeLoad(&modulators->envelopeSettings[e], parameters, e);
}

// The noise seed and the last source values are left as they are. phaseSource must be another
// voice's record, since this one's phases are cleared before it is read.
void SynthVoiceModulatorsStart(SynthModulators *modulators, MyPlugin *instance, bool firstNote,
                               const SynthModulators *phaseSource) {
  memset(modulators->lfo, 0, sizeof(modulators->lfo));
  memset(modulators->envelope, 0, sizeof(modulators->envelope));
  memset(modulators->math, 0, sizeof(modulators->math));
  // An LFO whose poly setting is off goes on from the phase of phaseSource, so the voices share
  // its movement; the looped flag is not taken over.
  if (!firstNote && phaseSource)
    for (int k = 0; k < 3; k++)
      if (instance->renderParameters[PARAM_LFO_1_POLY + k] < 0.5f) modulators->lfo[k].phase = phaseSource->lfo[k].phase;
  SynthModulatorsLoad(modulators, instance->renderParameters);
  for (int e = 0; e < 4; e++) {
    const SynthEnvelopeSettings &settings = modulators->envelopeSettings[e];
    // SynthEnvelopeStep returns the level from before the step, so without this a note with no
    // delay and no attack would open with a piece at 0.
    if (settings.delay == 0 && settings.attack == 0) {
      modulators->envelope[e].value = 1;
      modulators->envelope[e].stage = ENVELOPE_HOLD;
    }
  }
}

// Curve 0.5 is a straight line and the exponent grows from 1 to 6 towards either end. At half
// progress 0.7 gives 0.5^3 = 0.125, a slow start, and 0.4 gives 1 - 0.5^2 = 0.75, a fast one.
float SynthEnvelopeShape(float progress, float curve) {
  float c = curve * 10;
  if (c > 5) return FastPow(progress, c - 4);
  if (c < 5) return 1 - FastPow(1 - progress, 6 - c);
  return progress;
}

// Returns the level at the start of the piece and leaves the level at its end in envelope->value.
float SynthEnvelopeStep(SynthEnvelopeState *envelope, const SynthEnvelopeSettings *settings, bool released,
                        uint32_t pieceLength, float sampleRate) {
  float before = envelope->value;
  // The release starts from the level reached so far, in whatever stage, so there is no jump.
  if (released && envelope->stage != ENVELOPE_RELEASE) {
    envelope->releaseEnded = 0;
    envelope->stage = ENVELOPE_RELEASE;
    envelope->progress = 0;
    envelope->releaseStart = envelope->value;
  }
  if (!released && EnvelopeHoldsSustain(envelope, settings, sampleRate)) {
    // The level is set again because the sustain setting may have been reloaded since the last
    // step.
    envelope->value = settings->sustain < 1 ? settings->sustain : 1;
    return before;
  }
  // Stage settings become seconds by 32 * t^5: 0.5 is 1 second.
  float D = EnvelopeTime(settings->delay), A = EnvelopeTime(settings->attack), H = EnvelopeTime(settings->hold);
  float Dc = EnvelopeTime(settings->decay), R = EnvelopeTime(settings->release);
  float dt = pieceLength / sampleRate;
  float p = envelope->progress;
  float value;
  if (envelope->stage == ENVELOPE_RELEASE) {
    // At the end of the release, a finite time that is not negative keeps
    // the progress at 1 ((dt + R) / R >= 1, and dt / 0 is infinite): with the
    // same curve the value is the one already there.
    if (envelope->releaseEnded && p == 1 && R >= 0 && R <= FLT_MAX && dt > 0 &&
        envelope->releaseEndCurve == settings->releaseCurve)
      return before;
    // Progress is a fraction of the stage, so a changed release time alters the speed from here
    // on, not the level. With R = 0 the quotient is infinite and the clamp ends the release at
    // once.
    envelope->progress = Clamp((dt + R * p) / R, 0.0f, 1.0f);
    value = envelope->releaseStart * (1 - SynthEnvelopeShape(envelope->progress, settings->releaseCurve));
    envelope->releaseEnded = envelope->progress == 1;
    envelope->releaseEndCurve = settings->releaseCurve;
  } else {
    // The time since the start is rebuilt from stage and progress with the current times: half way
    // through a 1 second attack with no delay, a 0.01 second piece gives 0.51. The chain below
    // then finds the stage, so one piece may pass several short ones.
    float e;
    switch (envelope->stage) {
      case ENVELOPE_DELAY: e = p * D + dt; break;
      case ENVELOPE_ATTACK: e = D + p * A + dt; break;
      case ENVELOPE_HOLD: e = D + A + p * H + dt; break;
      case ENVELOPE_DECAY: e = D + A + H + p * Dc + dt; break;
      default: e = D + A + H + Dc + dt; break;
    }
    // A stage of length 0 fails its comparison, so the divisions by D, A, H and Dc are not reached
    // with 0.
    if (e < D) {
      envelope->stage = ENVELOPE_DELAY;
      envelope->progress = e / D;
      value = 0;
    } else if (e < D + A) {
      envelope->stage = ENVELOPE_ATTACK;
      envelope->progress = (e - D) / A;
      value = SynthEnvelopeShape(envelope->progress, settings->attackCurve);
    } else if (e < D + A + H) {
      envelope->stage = ENVELOPE_HOLD;
      envelope->progress = (e - D - A) / H;
      value = 1;
    } else if (e < D + A + H + Dc) {
      envelope->stage = ENVELOPE_DECAY;
      envelope->progress = (e - D - A - H) / Dc;
      // Falls from 1 to the sustain level: half way down in shape with sustain 0.25 gives 1 - 0.5
      // * 0.75 = 0.625.
      value = 1 - SynthEnvelopeShape(envelope->progress, settings->decayCurve) * (1 - settings->sustain);
    } else {
      envelope->stage = ENVELOPE_SUSTAIN;
      value = settings->sustain;
    }
  }
  // Written so that a NaN also becomes 1.
  envelope->value = value < 1 ? value : 1;
  return before;
}

float SynthMathStep(SynthModulators *modulators, int unit, uint32_t pieceLength, MyPlugin *instance, bool evaluate) {
  SynthMathState *math = &modulators->math[unit];
  float r = modulators->mathSettings[unit].rate;
  float sampleRate = instance->sampleRate;
  math->phase += MathPhaseIncrement(r, pieceLength, sampleRate);
  // A new value is taken when the phase completes a cycle, on the first step, and at rate 1 in
  // every piece.
  if (r == 1 || math->phase >= 1 || !math->started) {
    int32_t source = SynthParameterIndex(instance->renderParameters[PARAM_MATH_1_SOURCE + unit]) - 1;
    // Unit 1 is stepped after unit 0 and can read its value from this piece; a unit reading itself
    // or a later one gets the value of the piece before.
    math->held = source >= 0 && source < SYNTH_SOURCE_COUNT ? modulators->sources[source] : 0;
    math->phase = Frac(math->phase);
    if (!math->started) {
      math->started = 1;
      // Starts the smoothing at the first held value, so that it does not glide up from 0.
      math->smoothState = math->held;
    }
  }
  MathCoefficientRefresh(math, modulators->mathSettings[unit].smoothing, pieceLength, sampleRate);
  // Runs before the evaluate test, because the smoothing state must keep moving while nobody reads
  // the result.
  float y = MathSmooth(math);
  if (!evaluate) return 0;
  const Curve *curves = instance->extras ? instance->extras->curves : SynthDefaultCurves();
  // The curve is applied to the magnitude and the sign put back, so -0.3 gives the negative of
  // what 0.3 gives.
  float shaped = SynthCurveEvaluate(curves, 13 + unit, false, y >= 0 ? y : -y);
  return y >= 0 ? shaped : -shaped;
}

// Returns the amplitude at the start of the piece, with its end in ampEnd. The order matters: math
// units read sources computed before them, and slots are applied after the sources are ready.
float SynthModulatorsStep(SynthModulators *modulators, bool released, uint32_t pieceLength, MyPlugin *instance,
                          const SynthSlotTable *slots, float saved[SYNTH_SLOT_COUNT]) {
  float *sources = modulators->sources;
  float *parameters = instance->renderParameters;
  // Three draws per step, read or not; SynthModulatorsStepRun counts on this when it skips the
  // seed ahead.
  for (int i = 0; i < 3; i++) sources[MOD_SOURCE_NOISE_1 + i] = SynthRandomUniform(&modulators->noiseSeed);
  for (int e = 0; e < 4; e++)
    sources[MOD_SOURCE_AMP_ENVELOPE + e] = SynthEnvelopeStep(&modulators->envelope[e], &modulators->envelopeSettings[e],
                                                             released, pieceLength, instance->sampleRate);

  // A source nobody reads keeps its last value: its curve is not evaluated.
  uint32_t read = slots->readSources;
  // A math unit's input must be evaluated even if no slot uses it.
  for (int m = 0; m < 2; m++) {
    int32_t source = SynthParameterIndex(parameters[PARAM_MATH_1_SOURCE + m]) - 1;
    if (source >= 0 && source < SYNTH_SOURCE_COUNT) read |= 1u << source;
  }
  const Curve *curves = instance->extras ? instance->extras->curves : SynthDefaultCurves();
  for (int k = 0; k < 3; k++) {
    SynthLfoState *lfo = &modulators->lfo[k];
    if (read & (1u << (MOD_SOURCE_LFO_1 + k) | 1u << (MOD_SOURCE_LFO_1_BIPOLAR + k))) {
      float v = SynthCurveEvaluate(curves, 18 + k, lfo->looped != 0, lfo->phase);
      sources[MOD_SOURCE_LFO_1 + k] = v;
      sources[MOD_SOURCE_LFO_1_BIPOLAR + k] = 2 * v - 1;
    }
    // The phase moves after the curve was read, so the source belongs to the start of the piece,
    // and it moves whether or not the LFO is read.
    LfoAdvance(lfo, pieceLength / LfoPeriod(modulators, k, instance), parameters[PARAM_LFO_1_LOOP + k] > 0.5f);
  }
  for (int m = 0; m < 2; m++) {
    bool evaluate = (read >> (MOD_SOURCE_MATH_1 + m)) & 1;
    float value = SynthMathStep(modulators, m, pieceLength, instance, evaluate);
    if (evaluate) sources[MOD_SOURCE_MATH_1 + m] = value;
  }

  // Saving finishes before the first change, so slots sharing a destination both hold its
  // unmodulated value.
  for (int s = 0; slots->active && s < SYNTH_SLOT_COUNT; s++)
    if (SynthSlotIsActive(slots, s)) saved[s] = parameters[slots->destination[s]];
  for (int s = 0; slots->active && s < SYNTH_SLOT_COUNT; s++) {
    if (!SynthSlotIsActive(slots, s)) continue;
    // Amount 0.5 is neutral; 0.75 with a source of 0.4 adds 0.5 * 0.4 = 0.2. The clamp follows
    // each slot, so order counts: 0.9 + 0.3 - 0.2 ends at 0.8, not 1.
    float *value = &parameters[slots->destination[s]];
    *value = Clamp(*value + (2 * modulators->amounts[s] - 1) * sources[slots->source[s]], 0.0f, 1.0f);
  }
  modulators->ampEnd = modulators->envelope[0].value;
  return sources[MOD_SOURCE_AMP_ENVELOPE];
}

void SynthModulatorsRestore(const SynthSlotTable *slots, const float saved[SYNTH_SLOT_COUNT], float *parameters) {
  // Entries of saved for inactive slots were not written by SynthModulatorsStep, so they must be
  // passed over.
  for (int s = SYNTH_SLOT_COUNT - 1; slots->active && s >= 0; s--)
    if (SynthSlotIsActive(slots, s)) parameters[slots->destination[s]] = saved[s];
}

void SynthModulatorsStepRun(SynthModulators *modulators, uint32_t pieceLength, uint64_t count, MyPlugin *instance,
                            const SynthSlotTable *slots) {
  const float *parameters = instance->renderParameters;
  const float sampleRate = instance->sampleRate;
  // The shortcuts below hold while no slot is active, readSources is empty and neither math unit
  // has an input.
  bool sourcesRead = slots->active || slots->readSources;
  for (int m = 0; m < 2; m++) {
    int32_t source = SynthParameterIndex(parameters[PARAM_MATH_1_SOURCE + m]) - 1;
    sourcesRead |= source >= 0 && source < SYNTH_SOURCE_COUNT;
  }
  if (sourcesRead || count < 2) {
    float saved[SYNTH_SLOT_COUNT];
    for (uint64_t i = 0; i < count; i++)
      SynthModulatorsStep(modulators, false, pieceLength, instance, slots, saved);
    return;
  }
  // Nothing reads a source: every modulator moves on its own, and only the
  // sources of the last piece remain.
  float *sources = modulators->sources;
  // Skips the draws of the pieces before the last, then draws that piece's three: for a count of
  // 100, 297 are skipped.
  modulators->noiseSeed = RandomSeedSkip(modulators->noiseSeed, 3 * (count - 1));
  for (int i = 0; i < 3; i++) sources[MOD_SOURCE_NOISE_1 + i] = SynthRandomUniform(&modulators->noiseSeed);

  for (int e = 0; e < 4; e++) {
    SynthEnvelopeState *envelope = &modulators->envelope[e];
    const SynthEnvelopeSettings *settings = &modulators->envelopeSettings[e];
    for (uint64_t i = 0; i < count; i++) {
      // The first step is always taken, as its returned level may predate a reloaded sustain
      // setting.
      if (i > 0 && EnvelopeHoldsSustain(envelope, settings, sampleRate)) {
        // Each later step returns the level the one before it set.
        sources[MOD_SOURCE_AMP_ENVELOPE + e] = envelope->value;
        break;
      }
      sources[MOD_SOURCE_AMP_ENVELOPE + e] = SynthEnvelopeStep(envelope, settings, false, pieceLength, sampleRate);
    }
  }

  for (int k = 0; k < 3; k++) {
    SynthLfoState *lfo = &modulators->lfo[k];
    float increment = pieceLength / LfoPeriod(modulators, k, instance);
    bool loop = parameters[PARAM_LFO_1_LOOP + k] > 0.5f;
    uint64_t i = 0;
    // Single steps until the first pass, because LfoPhaseSkipWith moves the phase but cannot set
    // looped.
    for (; i < count && !lfo->looped; i++) LfoAdvance(lfo, increment, loop);
    if (i < count) lfo->phase = LfoPhaseSkipWith(lfo->phase, increment, count - i,
                                                 loop ? LfoPhaseStepLooping : LfoPhaseStepOnce);
  }

  for (int m = 0; m < 2; m++) {
    SynthMathState *math = &modulators->math[m];
    float r = modulators->mathSettings[m].rate;
    float increment = MathPhaseIncrement(r, pieceLength, sampleRate);
    // With no source a sample-and-hold takes +0; from a started unit holding
    // +0 with a phase in 0..1, a step is the phase step of the effects' LFOs.
    if (!(math->started && FloatSame(math->held, 0) && math->phase >= 0 && math->phase < 1 && increment >= 0 &&
          increment < 1)) {
      // Also the way an unstarted unit gets started, which the phase skip alone would not do.
      for (uint64_t i = 0; i < count; i++) SynthMathStep(modulators, m, pieceLength, instance, false);
      continue;
    }
    math->phase = LfoPhaseSkip(math->phase, increment, count);
    MathCoefficientRefresh(math, modulators->mathSettings[m].smoothing, pieceLength, sampleRate);
    for (uint64_t i = 0; i < count; i++) {
      // The held value is constant here, so the smoothing depends on its state alone, and once a
      // step leaves that unchanged the rest of the count can be dropped.
      float before = math->smoothState;
      MathSmooth(math);
      if (FloatSame(before, math->smoothState)) break;  // a fixed point: the later steps leave it too
    }
  }
  // As after SynthModulatorsStep, the source holds the level at the start of the last piece and
  // ampEnd the level at its end.
  modulators->ampEnd = modulators->envelope[0].value;
}
