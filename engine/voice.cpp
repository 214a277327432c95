// Voice synthesis: per piece, the targets of pitch, amplitude and filter; per
// sample, two phase-distortion sine generators, the four-pole ladder filter,
// the drive stage, the amplitude ramp and the DC blocker, one voice at a time.
#include "engine/voice.h"
#include "engine/voice_setup.h"
#include "engine/patch_extras.h"
#include "engine/dsp.h"
#include "engine/fast_math.h"
#include "engine/instance.h"
#include "engine/modulation.h"

#include <math.h>

namespace {

// Turns one voice and one piece of a control block into sound in two stages. SynthVoicePrepare
// steps the modulators on the shared parameter snapshot, derives the piece's constants into a
// SynthVoiceSetup and puts the snapshot back for the next voice. A sample loop then reads that
// setup; the scalar one, SynthVoiceSamples, is instantiated per filter mode. Phases, filter memory
// and glide progress live in SynthVoice and carry over between pieces, so each piece must be
// prepared before its samples run, and pieces must run in time order.
inline float PanGain(float q) {
  return 1.42234f * q * ((((142.2222f - 56.8889f * q) * q - 103.1111f) * q + 12.4444f) * q + 5.3333f);
}

void GeneratorSetupMake(SynthGeneratorSetup *g, SynthVoice *voice, const float *p, int n, float octaves,
                        const SynthCurveTable *tables) {
  // Adding n (0 or 1) to a generator 1 index must land on the same setting of generator n + 1, so
  // each such pair has to stay adjacent in the parameter order.
  g->enabled = p[PARAM_GENERATOR_1_ENABLE + n] >= 0.5f;
  g->increment = FastKeptApply(&voice->increments[n], FastExp2, octaves);
  float sync = p[PARAM_GENERATOR_1_SYNC_AMOUNT + n];
  // Sync amounts of 0, 0.5 and 1 give factors of 1, 2.75 and 8.
  g->syncFactor = 1 + 7 * sync * sync;
  g->distortion1 = p[PARAM_GENERATOR_1_DISTORTION_1 + n];
  g->distortion2 = p[PARAM_GENERATOR_1_DISTORTION_2 + n];
  g->distortion3 = p[PARAM_GENERATOR_1_DISTORTION_3 + n];
  g->phaseOffset = p[PARAM_GENERATOR_1_PHASE + n];
  float volume = p[PARAM_GENERATOR_1_VOLUME + n];
  // The square makes the control finer near silence: volume 1 gives 0.25 and 0.5 gives 0.0625.
  // Inverting only flips the sign.
  g->volume = volume * volume * 0.25f * (p[PARAM_GENERATOR_1_INVERT + n] > 0.5f ? -1.0f : 1.0f);
  SynthPanGains(p[PARAM_GENERATOR_1_PAN + n], &g->leftGain, &g->rightGain);
  g->tables = tables;
}

// One sample of a generator; advances its phase.
__attribute__((always_inline)) inline float GeneratorSample(const SynthGeneratorSetup *g, float *phase) {
  // The scaled phase climbs from 0 towards syncFactor and jumps back when the phase wraps, which
  // restarts the wave as hard sync does. Each distortion then blends x with its table: 0 keeps x,
  // 1 takes the table's value. The order matters, because each lookup reads the result of the one
  // before.
  float x = *phase * g->syncFactor;
  x = x + g->distortion3 * (SynthCurveTableLookup(&g->tables[2], x) - x);
  x = x + g->distortion2 * (SynthCurveTableLookup(&g->tables[1], x) - x);
  // The phase offset is added outside the lookup, so it shifts the sine without moving the point
  // read from the table.
  float angle = (x + g->phaseOffset + g->distortion1 * (SynthCurveTableLookup(&g->tables[0], x) - x)) * 6.24f;
  *phase = Frac(*phase + g->increment);
  return FastSine(angle);
}

// The ladder filter on one channel; s points at s1 of that channel, stride 2.
// The mode is a template argument so that the per-sample loop carries no switch.
template <int Mode>
inline float FilterSample(const SynthFilterSetup *f, float x, float *s) {
  float &s1 = s[0], &s2 = s[2], &s3 = s[4], &s4 = s[6];
  float G = f->G, b = f->beta, k = f->k;
  switch (Mode) {
    // The feedback needs y4 of this very sample, so the loop is solved instead of delayed: y4
    // equals b * S + G^4 * u, where S gathers what the four states contribute, and u = x - k * y4
    // is rearranged for u. S must be taken before the steps below change the states.
    case 1: {
      float S = s1 * G * G * G + s2 * G * G + s3 * G + s4;
      float u = (x - k * b * S) / (1 + k * G * G * G * G);
      float y1 = OnePoleStep(u, &s1, G), y2 = OnePoleStep(y1, &s2, G), y3 = OnePoleStep(y2, &s3, G),
            y4 = OnePoleStep(y3, &s4, G);
      // A constant input settles at x / (1 + k) inside the loop; the factor restores its level at
      // any resonance.
      return y4 * (1 + k);
    }
    case 2: {
      // The same solution for four high-pass stages, each passing on its input minus its low-pass
      // output. S is the states' share of the result and b4 * u the direct share.
      float S = -b * (s4 + b * (s3 + b * (s2 + b * s1)));
      float b4 = b * b * b * b;
      float u = (x - k * S) / (1 + k * b4);
      float y1 = OnePoleStep(u, &s1, G), h1 = u - y1;
      float y2 = OnePoleStep(h1, &s2, G), h2 = h1 - y2;
      float y3 = OnePoleStep(h2, &s3, G), h3 = h2 - y3;
      // Only the state of the last stage is advanced; its output is already known as S + b4 * u.
      s4 = s4 + 2 * G * (h3 - s4);
      return (S + b4 * u) * (1 + k);
    }
    case 3:
    case 4: {
      float S = ((s3 + G * (b * s1 - s2)) * b - s4) * b;
      float u = (x - k * S) / (1 + k * b * G);
      float y1 = OnePoleStep(u, &s1, G), y2 = OnePoleStep(y1, &s2, G), y3 = OnePoleStep(y1 - y2, &s3, G);
      s4 = s4 + 2 * G * (y3 - s4);
      float band = f->bandGain * (S + b * G * u);
      // Mode 4 removes the band from the dry input, which leaves a notch; both modes advance the
      // states alike.
      return Mode == 3 ? band : x - band;
    }
    default:
      // Any other mode passes no generator signal on, though the generators' phases still advance.
      return 0;
  }
}

// The ratio t is a tanh-shaped curve between -1 and 1, and the added sine bends it further. For y
// = 1, e is 2, t is 1/3 and the result is about 0.42 + 0.33 = 0.75.
inline float Drive(float filtered, float driveGain) {
  float y = filtered * driveGain;
  // At 50 either way t has already reached 1 or -1 in float precision, so the clamp costs nothing
  // audible and keeps the ratio from becoming infinity over infinity.
  y = Clamp(y, -50.0f, 50.0f);
  float e = FastExp2Guarded(y);
  float t = (e - 1) / (e + 1);
  return FastSine(1.3f * t) + t;
}

// The voice's running state is worked on in locals and stored back at the
// end: the bus writes could otherwise alias it and force a reload per sample.
template <int Mode>
void VoiceSamples(SynthVoice *voice, const SynthVoiceSetup *setup, uint32_t n, float *left, float *right) {
  float phases[2] = {voice->phase1, voice->phase2};
  float filterState[8];
  for (int j = 0; j < 8; j++) filterState[j] = voice->filterState[j];
  float dcState[2] = {voice->dcState[0], voice->dcState[1]};
  const float dcCoefficient = voice->dcCoefficient;
  float glideProgress = voice->glideProgress;
  const SynthFilterSetup filter = setup->filter;
  const SynthGeneratorSetup generators[2] = {setup->generators[0], setup->generators[1]};
  float *bus[2] = {left, right};
  for (uint32_t i = 0; i < n; i++) {
    float L = 0, R = 0;
    for (int k = 0; k < 2; k++) {
      const SynthGeneratorSetup *gen = &generators[k];
      // A disabled generator's phase stands still, so it resumes from there when enabled again.
      if (!gen->enabled) continue;
      float s = GeneratorSample(gen, &phases[k]);
      L += gen->volume * gen->leftGain * s;
      R += gen->volume * gen->rightGain * s;
    }
    // The ramp starts exactly at ampStart and stops one step short of ampEnd: with n = 32 the last
    // sample sits at 31/32 of the way. n must be at least 1.
    float amp = setup->ampStart + (setup->ampEnd - setup->ampStart) * static_cast<float>(i) / static_cast<float>(n);
    float in[2] = {L, R};
    for (int ch = 0; ch < 2; ch++) {
      float filtered = FilterSample<Mode>(&filter, in[ch], &filterState[ch]);
      float out = setup->outputGain * amp * Drive(filtered, setup->driveGain);
      float y = OnePoleStep(out, &dcState[ch], dcCoefficient);
      // y follows the slow average of out, so subtracting it removes the DC. The result is added
      // because the voices share the buses.
      bus[ch][i] += out - y;
    }
    // Counts samples since the glide began; SynthVoicePrepare compares it with the glide length.
    glideProgress += 1;
  }
  // A silent input (generators off, or the envelope at 0) lets the filter and
  // DC-blocker states decay; they end at exact zeros.
  for (int j = 0; j < 8; j++) OnePoleSettle(&filterState[j], filter.G);
  OnePoleSettle(&dcState[0], dcCoefficient);
  OnePoleSettle(&dcState[1], dcCoefficient);
  voice->phase1 = phases[0];
  voice->phase2 = phases[1];
  for (int j = 0; j < 8; j++) voice->filterState[j] = filterState[j];
  voice->dcState[0] = dcState[0];
  voice->dcState[1] = dcState[1];
  voice->glideProgress = glideProgress;
}

// The per-note sources a voice's modulators see.
void VoiceSourcesSet(MyPlugin *instance, const SynthRenderState *state, SynthVoice *voice) {
  float *sources = voice->modulators.sources;
  // Cents are mapped linearly: 0 gives 0.5 and 2400 gives 0.75. Nothing clamps the result here.
  sources[MOD_SOURCE_KEY_TRACK] = (voice->pitch + voice->glideOffset) / 9600 + 0.5f;
  sources[MOD_SOURCE_VELOCITY] = voice->velocity;
  sources[MOD_SOURCE_MOD_WHEEL] = instance->modWheel;
  sources[MOD_SOURCE_MIDI_PRESSURE] = instance->channelPressure + voice->note->pressure;
  sources[MOD_SOURCE_NOTE_IS_HELD] = voice->released ? 0.0f : 1.0f;
  // Approaches 1 as more notes are held: counts of 0, 1, 2 and 3 give 0, 0.5, 0.75 and 0.875.
  sources[MOD_SOURCE_NOTE_HELD_COUNT] =
      1 - FastKeptApply(&voice->heldCountGain, FastExp2Guarded, -static_cast<float>(state->heldCount));
}

}  // namespace

// Both gains read one hump-shaped curve that is 0 at 0 and 0.5. Pan 0 gives 1.42 left and 0 right,
// pan 1 the reverse, and the middle about 1 on both.
void SynthPanGains(float pan, float *left, float *right) {
  *left = PanGain(pan / 4 + 0.25f);
  *right = PanGain(pan / 4);
}

void SynthVoicePrepare(MyPlugin *instance, SynthRenderState *state, SynthVoice *voice, bool newest,
                       const SynthSlotTable *slots, const SynthPiece *piece, SynthVoiceSetup *setup) {
  float *p = instance->renderParameters;
  const float sampleRate = instance->sampleRate;
  const uint32_t n = piece->length;
  // A released voice counts as finished unless its amplitude at the start of the piece proves
  // positive further down.
  voice->finished = voice->released;

  float bend = instance->smoothedPitchBend;
  float range = bend >= 0 ? p[PARAM_PITCH_BEND_UP_RANGE] : p[PARAM_PITCH_BEND_DOWN_RANGE];
  // The range control becomes whole semitones from 1 to 36: 0 gives 1, 0.5 gives 18 and 1 gives
  // 36. It is read before the modulators run, so their changes do not reach it.
  float semitones = FastFloor(range * 35.9964f) + 1;
  voice->pitch = voice->note->cents + voice->note->tuning + bend * 100 * semitones;
  // Key track sees the new pitch with the previous piece's glide offset.
  VoiceSourcesSet(instance, state, voice);

  int64_t dragged = instance->feedback.draggedParameter.load(std::memory_order_relaxed);
  bool dragging = ParameterIndexIsValid(dragged);
  float draggedSnapshot = 0;
  // The dragged value replaces the snapshot before the modulators step, so modulation starts from
  // what the editor shows. The index is checked first because it is used to write into the array.
  if (dragging) {
    draggedSnapshot = p[dragged];
    p[dragged] = FeedbackGet(instance->feedback.draggedValue);
  }
  float saved[SYNTH_SLOT_COUNT];
  float envelopeStart = SynthModulatorsStep(&voice->modulators, voice->released != 0, n, instance, slots, saved);

  // Portamento.
  float t = p[PARAM_PORTAMENTO_TIME];
  // The two curves meet at t = 0.6 with 0.233 seconds; the sixth power then climbs to 5 seconds at
  // t = 1.
  float seconds = t >= 0.6f ? 5 * t * t * t * t * t * t : 0.3888f * t;
  float glide = seconds * sampleRate;
  // In rate mode the time counts per octave: 0.000833 is about 1/1200, so 2400 cents take twice as
  // long.
  if (p[PARAM_PORTAMENTO_RATE] > 0.5f) glide *= 0.000833f * fabsf(voice->glideStart - voice->pitch);
  // The offset shrinks linearly to 0. Gliding from 0 to 1200 cents over 4800 samples, sample 1200
  // has offset -900 and sounds at 300 cents. Glides under 100 samples are skipped, which also
  // keeps the division away from zero.
  voice->glideOffset =
      glide >= 100 && voice->glideProgress < glide ? (voice->glideStart - voice->pitch) * (1 - voice->glideProgress / glide) : 0;
  float current = voice->pitch + voice->glideOffset;
  if (newest) state->lastPitch = current;

  // Amplitude.
  float velocityGain = p[PARAM_VELOCITY_TO_AMP] > 0.5f ? voice->velocity : voice->velocity > 0 ? 0.8f : 0.0f;
  float gain = p[PARAM_AMP_GAIN];
  // With gain 0.5 and the fixed velocity gain of 0.8, A is 0.25 * 5.4 * 0.8 = 1.08.
  float A = gain * gain * 5.4f * velocityGain;
  float ampStart = A * envelopeStart, ampEnd = A * voice->modulators.ampEnd;
  if (ampStart > 0) voice->finished = 0;

  // Master coarse pitch and its quantising.
  float m = p[PARAM_MASTER_COARSE_PITCH];
  // The control spans 6 octaves, so setting 3 rounds down to whole octaves (m = 0.5 becomes 3/6)
  // and setting 2 to semitones in 72 steps. Other settings leave it continuous.
  int32_t quantise = SynthParameterIndex(p[PARAM_MASTER_COARSE_PITCH_QUANTIZE]);
  if (quantise == 3)
    m = FastFloor(m * 6.9993f) / 6;
  else if (quantise == 2)
    m = FastFloor(m * 72.9927f) / 72;

  // Filter and DC blocker coefficients.
  float c = p[PARAM_FILTER_CUTOFF] + p[PARAM_FILTER_KEY_TRACK] * current * 9.1877984e-05f;
  // A cutoff sum c of 0 means 40 Hz and 1 about 21.5 kHz, as a fraction of the sample rate. The
  // key track constant times 9.070121 is 1/1200, so full tracking moves the cutoff one octave per
  // 1200 cents.
  float f = 40 / sampleRate * FastKeptApply(&voice->cutoffGain, FastExp2Guarded, 9.070121f * c);
  // The tangent below has its pole at f = 0.5, so the limit keeps g finite and positive.
  f = Clamp(f, 0.0f, 0.48f);
  // The tangent is taken again only when the cutoff moved (f is never -0 or
  // NaN here, and a new voice's 0 and 0 agree with tanf(0)).
  float g = f == voice->filterFrequency ? voice->filterG : tanf(3.1415925f * f);
  voice->filterFrequency = f;
  voice->filterG = g;
  voice->filterGRatio = g / (1 + g);
  float resonance = p[PARAM_FILTER_RESONANCE];
  // Full resonance gives 3.92, just under the loop gain of 4 at which a four-pole low-pass ladder
  // oscillates by itself.
  voice->filterFeedback = resonance * 3.92f;
  voice->dcCoefficient = state->dcCoefficient;
  // G and beta add up to 1, which the solved feedback equations rely on. The band gain equals 2 *
  // (1 + k).
  setup->filter = {SynthParameterIndex(p[PARAM_FILTER_MODE]), voice->filterGRatio, 1 / (1 + g),
                   voice->filterFeedback, 7.84f * resonance + 2};

  // Generator pitches in octaves.
  float base = FastKeptApply(&voice->rateOctaves, FastLog2, 4.0878997f / sampleRate) - 1.0f / 24 + 6 * m +
               p[PARAM_MASTER_FINE_PITCH] / 12 - 1.0f / 24;
  // Cents to octaves. With a generator's key track off, the detune is dropped along with the
  // note's pitch.
  float keyed = (voice->detune + current) / 1200;
  const SynthCurveTable *tables = state->curveTables;
  for (int k = 0; k < 2; k++) {
    // Each fine control spans a semitone centred on 0.5, where its 1/24 octave cancels one of the
    // two 1/24 terms in base.
    float octaves = base + 6 * p[PARAM_GENERATOR_1_COARSE_PITCH + k] + p[PARAM_GENERATOR_1_FINE_PITCH + k] / 12 +
                    (p[PARAM_GENERATOR_1_KEY_TRACK + k] >= 0.5f ? keyed : 0);
    GeneratorSetupMake(&setup->generators[k], voice, p, k, octaves, tables + 3 * k);
  }

  float drive = p[PARAM_FILTER_DRIVE];
  // More drive pushes the shaper harder while the output gain falls to compensate: drive 0 gives
  // gains of 1 and 2, 0.5 gives 6 and 0.5125, and 1 gives 21 and 0.3.
  float driveGain = 20 * drive * drive + 1;
  float outputGain = 1.7f * (1 - drive) * (1 - drive) * (1 - drive) + 0.3f;

  setup->ampStart = ampStart;
  setup->ampEnd = ampEnd;
  setup->driveGain = driveGain;
  setup->outputGain = outputGain;

  // The modulators load from p while it still holds this voice's modulated values, so this has to
  // come before the restore.
  if (piece->completesBlock) SynthModulatorsLoad(&voice->modulators, p);
  // The slots go back first and the dragged parameter last: a slot on that parameter saved the
  // dragged value, not the snapshot's, and would otherwise leave it behind for the next voice.
  SynthModulatorsRestore(slots, saved, p);
  if (dragging) p[dragged] = draggedSnapshot;
}

void SynthVoiceSamples(SynthVoice *voice, const SynthVoiceSetup *setup, uint32_t n, float *left, float *right) {
  // The mode is constant for the piece, so one branch here replaces one per sample. Unlisted modes
  // run the loop whose filter returns 0.
  switch (setup->filter.mode) {
    case 1: VoiceSamples<1>(voice, setup, n, left, right); break;
    case 2: VoiceSamples<2>(voice, setup, n, left, right); break;
    case 3: VoiceSamples<3>(voice, setup, n, left, right); break;
    case 4: VoiceSamples<4>(voice, setup, n, left, right); break;
    default: VoiceSamples<0>(voice, setup, n, left, right); break;
  }
}
