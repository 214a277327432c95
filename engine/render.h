// The render engine's state and entry points: voices, modulators and the
// block renderer that turns queued note events into interleaved stereo audio.
#pragma once
#include <stdint.h>

#include "engine/effects.h"
#include "engine/note.h"
#include "engine/fast_math.h"
#include "engine/parameter_table.h"

struct MyPlugin;
struct Curve;

constexpr int SYNTH_MAX_VOICES = 32;
constexpr int SYNTH_CONTROL_BLOCK = 32;  // samples between modulator steps
constexpr int SYNTH_SLOT_COUNT = 30;
constexpr int SYNTH_SOURCE_COUNT = 24;
constexpr int SYNTH_GENERATOR_CURVES = 6;
constexpr int SYNTH_CURVE_TABLE_SIZE = 128;

enum ModulationSource : int32_t {
  MOD_SOURCE_LFO_1 = 0,
  MOD_SOURCE_AMP_ENVELOPE = 3,
  MOD_SOURCE_ENVELOPE_1 = 4,
  MOD_SOURCE_KEY_TRACK = 7,
  MOD_SOURCE_VELOCITY = 8,
  MOD_SOURCE_MOD_WHEEL = 9,
  MOD_SOURCE_MIDI_PRESSURE = 10,
  MOD_SOURCE_PER_NOTE_RND_1 = 11,
  MOD_SOURCE_MATH_1 = 14,
  MOD_SOURCE_LFO_1_BIPOLAR = 16,
  MOD_SOURCE_NOISE_1 = 19,
  MOD_SOURCE_NOTE_IS_HELD = 22,
  MOD_SOURCE_NOTE_HELD_COUNT = 23,
};

struct SynthLfoState {
  float phase;
  uint8_t looped;  // the phase has passed 1 at least once
};

enum SynthEnvelopeStage : int32_t {
  ENVELOPE_DELAY, ENVELOPE_ATTACK, ENVELOPE_HOLD, ENVELOPE_DECAY, ENVELOPE_SUSTAIN, ENVELOPE_RELEASE,
};

struct SynthEnvelopeState {
  float value;
  float releaseStart;
  float progress;
  int32_t stage;
  // Set when a release step ended at progress 1, with the curve value was
  // shaped with: while neither changes, later steps give the same value.
  int32_t releaseEnded;
  float releaseEndCurve;
};

struct SynthMathState {
  float phase;
  float held;
  float smoothState;
  float smoothCoefficient;
  // What smoothCoefficient was computed from; a length of 0 means never.
  float coefficientSmoothing, coefficientRate;
  uint32_t coefficientLength;
  uint8_t started;
};

struct SynthEnvelopeSettings {
  float delay, attack, hold, decay, sustain, release;
  float attackCurve, decayCurve, releaseCurve;
};

struct SynthMathSettings {
  float smoothing;
  float rate;
};

// One voice's modulators, or the global copy of the newest voice's.
struct SynthModulators {
  SynthLfoState lfo[3];
  SynthEnvelopeState envelope[4];  // amp envelope, Envelopes 1-3
  SynthMathState math[2];
  float amounts[SYNTH_SLOT_COUNT];
  float lfoRate[3];
  SynthEnvelopeSettings envelopeSettings[4];
  SynthMathSettings mathSettings[2];
  float sources[SYNTH_SOURCE_COUNT];
  float ampEnd;
  uint32_t noiseSeed;
};

// The 30 modulation slots as read from the snapshot: a slot is active when its
// source is 0..23 and its destination 0..275.
struct SynthSlotTable {
  int32_t source[SYNTH_SLOT_COUNT];
  int32_t destination[SYNTH_SLOT_COUNT];
  // Bit s set: source s must be evaluated by the modulator step. The build
  // sets every bit; a render that shows nothing narrows it to the sources its
  // active slots read (the Math units' own sources are added per piece).
  uint32_t readSources;
  uint32_t active;  // bit s: slot s has a source and a destination (SynthSlotIsActive)
};

struct SynthCurveTable {
  uint64_t builtFrom;  // the curve's change count + 1 when built; 0 before the first build
  float value[SYNTH_CURVE_TABLE_SIZE];
  float next[SYNTH_CURVE_TABLE_SIZE];
};

struct SynthVoice {
  NoteRecord *note;
  float pitch;  // target pitch in cents from C4, with tuning and bend
  float velocity;
  float detune;  // cents, -2..2
  float glideStart;
  float glideProgress;
  float glideOffset;
  float scopeIncrement;
  uint8_t released;
  uint8_t finished;
  SynthModulators modulators;
  float phase1, phase2;
  float dcState[2];
  float dcCoefficient;
  float filterState[8];  // s1..s4, each left then right
  float filterG, filterGRatio, filterFeedback;
  float filterFrequency;  // the normalised cutoff filterG is the tangent for
  FastKept heldCountGain, cutoffGain, increments[2], rateOctaves;
};

struct SynthRenderState {
  SynthVoice voices[SYNTH_MAX_VOICES];  // active ones are 0..activeCount-1, oldest first
  uint64_t activeCount;
  uint64_t heldCount;
  uint32_t lastPieceLength;
  float premodParameters[PARAMETER_COUNT];
  float lastPitch;
  SynthModulators global;
  uint32_t seed;
  float tailSamples;
  double sampleCounter;
  double timelineCounter;
  float scopePhasePre, scopePhasePost, scopeIncrement;
  float samplesSinceVoice;
  float dcRate;  // the rate dcCoefficient was computed for; 0 before the first render
  float dcCoefficient;  // the voices' DC blocker, 30 Hz
  SynthCurveTable curveTables[SYNTH_GENERATOR_CURVES];
  SynthEffectsState effects;
  uint64_t silentRenders;  // renders that found nothing to sound and only advanced the state
};

// Renders frames of interleaved stereo into out, overwriting it. Called with
// the instance's render lock held, after the shell refreshed the snapshot.
void SynthRender(MyPlugin *instance, float *out, uint64_t frames);
void SynthResetState(SynthRenderState *state);
void SynthDestroyState(MyPlugin *instance);

// Publishes the modulator rings and in-use flags for the editor; once at the
// end of every render, only while the editor is visible and sound is active.
void SynthModulationFeedback(const SynthModulators *global, MyPlugin *instance, uint64_t frames,
                             const SynthSlotTable *slots);
// Hands the whole render state to append once; nothing when none exists.
void SynthDumpState(MyPlugin *instance, void (*append)(void *user, const void *bytes, uint64_t length), void *user);

// The voice limit the snapshot asks for: 1 in mono, else 2..32.
uint64_t SynthVoiceLimit(const float *parameters);

// The engine's linear congruential generator.
inline uint32_t SynthRandomNext(uint32_t *seed) {
  *seed = *seed * 1103515245u + 12345u;
  return *seed;
}
inline float SynthRandomUniform(uint32_t *seed) { return (SynthRandomNext(seed) & 0xFFFF) / 65536.0f; }

// Curve value at x, or -1 outside 0..1; 0 when the curve does not exist. The
// segment is found by bisection: x values are non-decreasing along a curve.
float SynthCurveEvaluate(const Curve *curves, int index, bool loopActive, float x);
void SynthCurveTableBuild(SynthCurveTable *table, const Curve *curves, int index);
// The default curves, read when an instance has no per-patch data block.
const Curve *SynthDefaultCurves();

// Generator table lookup: linear between value[j] and next[j], wrapping modulo 1.
inline float SynthCurveTableLookup(const SynthCurveTable *table, float x) {
  float scaled = x * 128.0f;
  int whole = static_cast<int>(scaled);
  return table->value[whole & 127] + (table->next[whole & 127] - table->value[whole & 127]) * (scaled - whole);
}
