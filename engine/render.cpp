// The render driver: engine state, reset, curve tables, the voice allocator
// with mono, legato and portamento rules, and the 32-sample control-block loop.
#include "engine/render.h"
#include "engine/patch_extras.h"
#include "engine/dsp.h"
#include "engine/effects.h"
#include "engine/fast_math.h"
#include "engine/float_mode.h"
#include "engine/instance.h"
#include "engine/modulation.h"
#include "engine/voice.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

// RenderVoices calls the voice stage through this pointer for every piece. It is one variable for
// the whole process, so replacing it affects every instance.
SynthVoicesRenderer VoicesRenderer = SynthVoicesRender;

// Falls back to the default curves, so CurveTablesRefresh works the same for an instance without a
// patch block.
const Curve *RenderCurves(const MyPlugin *instance) {
  return instance->extras ? instance->extras->curves : SynthDefaultCurves();
}

// Keeps the array gap-free and oldest first. With 5 voices and index 1, three voices move down,
// the count becomes 4 and slot 4 is cleared. The index must be below activeCount, or the unsigned
// length wraps. Pointers to later voices refer to a different voice afterwards.
void VoiceRemoveAt(SynthRenderState *state, uint64_t index) {
  memmove(&state->voices[index], &state->voices[index + 1],
          (state->activeCount - index - 1) * sizeof(SynthVoice));
  state->activeCount--;
  memset(static_cast<void *>(&state->voices[state->activeCount]), 0, sizeof(SynthVoice));
}

// Checks every active voice instead of stopping at the first match, so the result does not rely on
// a note having a single voice.
void VoicesMarkReleased(SynthRenderState *state, const NoteRecord *note) {
  for (uint64_t v = 0; v < state->activeCount; v++)
    if (state->voices[v].note == note) state->voices[v].released = 1;
}

// Appends a voice for the note; held is the number of notes held before this one. All random
// values come from the one state seed, so adding, removing or reordering a draw changes every
// later random value.
void VoiceStart(MyPlugin *instance, SynthRenderState *state, NoteRecord *note, uint64_t held, uint64_t limit) {
  const float *p = instance->renderParameters;
  if (state->activeCount >= limit) {
    // Index 0 is the oldest voice because new ones are appended at the end. Removing it makes room
    // before the append below.
    VoiceRemoveAt(state, 0);
    FeedbackSet(instance->feedback.stealFlash, 1);
  }
  SynthVoice *voice = &state->voices[state->activeCount++];
  memset(static_cast<void *>(voice), 0, sizeof(*voice));
  voice->note = note;
  voice->velocity = note->velocity;
  for (int r = 0; r < 3; r++)
    voice->modulators.sources[MOD_SOURCE_PER_NOTE_RND_1 + r] = SynthRandomUniform(&state->seed);
  uint32_t x = SynthRandomNext(&state->seed);
  // The low 16 bits give 0 to just under 4, shifted to -2..2 cents: 0x8000 is 32768 / 16384 - 2 =
  // 0. The same draw also seeds the voice's noise.
  voice->detune = static_cast<float>(x & 0xFFFF) * (1.0f / 16384) - 2;
  voice->modulators.noiseSeed = x;

  // Phase advance per sample for the oscilloscope, at a quarter of the note's frequency so that
  // one sweep shows four periods. For cents 0 at 48,000 Hz it is about 0.00136, a sweep of roughly
  // 734 samples.
  float increment = FastExp2(FastLog2(65.406395f / instance->sampleRate) + note->cents / 1200);
  voice->scopeIncrement = increment;
  state->scopeIncrement = increment;

  // While other notes are held, the modulators start from the oldest voice not yet released;
  // otherwise from the global copy.
  const SynthModulators *phaseSource = &state->global;
  if (held > 0)
    for (uint64_t v = 0; v < state->activeCount; v++)
      if (!state->voices[v].released) {
        phaseSource = &state->voices[v].modulators;
        break;
      }
  SynthVoiceModulatorsStart(&voice->modulators, instance, held == 0, phaseSource);

  // A random number is drawn only when retrigger is off, so this setting also shifts the values
  // that later draws return.
  voice->phase1 = p[PARAM_GENERATOR_1_RETRIGGER] < 0.5f ? SynthRandomUniform(&state->seed) : 0;
  voice->phase2 = p[PARAM_GENERATOR_2_RETRIGGER] < 0.5f ? SynthRandomUniform(&state->seed) : 0;

  // A glide starts from the last pitch. Without one, the start equals the note's own pitch, which
  // leaves no distance to cover, and lastPitch is set so that a following glide begins there.
  if (held > 0 || p[PARAM_ALWAYS_GLIDE] > 0.5f) {
    voice->glideStart = state->lastPitch;
  } else {
    voice->glideStart = note->cents;
    state->lastPitch = note->cents;
  }
  voice->glideProgress = 0;
}

// The note of an ON or RELEASED event is freed when a REMOVED event for the
// same pointer follows it in the queue; such an event must not read its note.
bool EventNoteRemovedLater(const MyPlugin *instance, uint64_t index) {
  const NoteRecord *note = instance->noteEvents[index].note;
  for (uint64_t j = index + 1; j < instance->noteEventCount; j++)
    if (NoteEventKind(instance->noteEvents[j].word) == NOTE_EVENT_REMOVED && instance->noteEvents[j].note == note)
      return true;
  return false;
}

// Applies the queued events in order, so that voices and heldCount match the notes before any
// audio is made. In mono a single voice is passed from note to note instead of starting new ones.
// The queue is read here but not emptied.
void EventsDrain(MyPlugin *instance, SynthRenderState *state) {
  const float *p = instance->renderParameters;
  uint64_t limit = SynthVoiceLimit(p);
  bool anyRemoved = false;
  // Finding out once whether any removal is queued spares most drains the look-ahead scan for each
  // ON event.
  for (uint64_t i = 0; i < instance->noteEventCount; i++)
    anyRemoved |= NoteEventKind(instance->noteEvents[i].word) == NOTE_EVENT_REMOVED;

  for (uint64_t i = 0; i < instance->noteEventCount; i++) {
    const NoteEvent &event = instance->noteEvents[i];
    uint64_t kind = NoteEventKind(event.word);
    bool mono = p[PARAM_MASTER_MONO] >= 0.5f;
    // The count before this event: VoiceStart needs it to choose glide and phase source, and the
    // mono part below compares against it to see whether the event changed anything.
    uint64_t held = state->heldCount;
    if (kind == NOTE_EVENT_ON) {
      state->heldCount++;
      bool stale = anyRemoved && EventNoteRemovedLater(instance, i);
      // The note is counted as held even when no voice starts. In mono with another note held, the
      // sounding voice is moved to the new note further down.
      if (!(mono && held > 0) && !stale) VoiceStart(instance, state, event.note, held, limit);
    } else if (kind == NOTE_EVENT_RELEASED) {
      // The count is unsigned, so the test keeps an unmatched release from wrapping it to a huge
      // number.
      if (state->heldCount) state->heldCount--;
      if (!mono) VoicesMarkReleased(state, event.note);
    } else if (kind == NOTE_EVENT_REMOVED) {
      // When the second-lowest byte of the word is 1, the removal leaves the held count as it is.
      if (((event.word >> 8) & 0xFF) != 1 && state->heldCount) state->heldCount--;
      // Runs backwards because VoiceRemoveAt shifts later voices down; a forward loop would skip
      // the one that moves into the gap.
      for (uint64_t v = state->activeCount; v-- > 0;)
        if (state->voices[v].note == event.note) VoiceRemoveAt(state, v);
    } else {
      continue;
    }
    if (!mono) continue;
    // Mono only: when the held count changed and notes remain, the voice goes to the last
    // unreleased note in the list. Hold A, press B, release B: the count falls from 2 to 1 and the
    // voice glides back to A.
    if (state->heldCount != held && state->heldCount != 0 && state->activeCount > 0) {
      NoteRecord *newest = nullptr;
      for (uint64_t n = instance->noteCount; n-- > 0;)
        if (!instance->notes[n]->released) {
          newest = instance->notes[n];
          break;
        }
      SynthVoice *voice = &state->voices[0];
      if (newest && newest != voice->note) {
        voice->note = newest;
        voice->velocity = newest->velocity;
        voice->released = 0;
        voice->glideStart = state->lastPitch;
        voice->glideProgress = 0;
        // With legato on, envelopes and LFOs run on across the note change; otherwise they start
        // again.
        if (p[PARAM_LEGATO] < 0.5f) SynthVoiceModulatorsStart(&voice->modulators, instance, false, &state->global);
      }
    }
    // In mono the release is marked only after the hand-over above, so a voice that has just moved
    // to another held note keeps sounding.
    if (kind == NOTE_EVENT_RELEASED) VoicesMarkReleased(state, event.note);
  }
}

void CurveTablesRefresh(const MyPlugin *instance, SynthRenderState *state) {
  const Curve *curves = RenderCurves(instance);
  for (int i = 0; i < SYNTH_GENERATOR_CURVES; i++) {
    // The added 1 keeps 0 free to mean never built. The built-in defaults have change count 0 and
    // are stored as 1, so a zeroed state still builds them on its first render.
    uint64_t built = curves[i].changes + 1;
    if (built == state->curveTables[i].builtFrom) continue;
    state->curveTables[i].builtFrom = built;
    SynthCurveTableBuild(&state->curveTables[i], curves, i);
  }
}

// Moves value toward target by at most step, without overshooting.
float SlewToward(float value, float target, float step) {
  if (value < target) return value + step < target ? value + step : target;
  return value - step > target ? value - step : target;
}

// Modulation is written straight into renderParameters, the effects read it there, and the old
// values are put back before returning. Everything that needs modulated values must therefore stay
// between the step and the restore.
void GlobalPass(MyPlugin *instance, SynthRenderState *state, const SynthSlotTable *slots, uint32_t n,
                bool completesBlock, float *left, float *right) {
  float *p = instance->renderParameters;
  SynthFeedback *feedback = &instance->feedback;
  bool visible = feedback->editorVisible.load(std::memory_order_relaxed) != 0;

  int64_t dragged = feedback->draggedParameter.load(std::memory_order_relaxed);
  bool dragging = ParameterIndexIsValid(dragged);
  float draggedSnapshot = 0;
  if (dragging) {
    draggedSnapshot = p[dragged];
    // A dragged control follows at 5 units per second, so a full 0..1 jump takes 0.2 s; 32 samples
    // at 48,000 Hz allow a step of about 0.0033.
    float value = SlewToward(FeedbackGet(feedback->draggedValue), draggedSnapshot, 5.0f * n / instance->sampleRate);
    FeedbackSet(feedback->draggedValue, value);
    p[dragged] = value;
  }

  // Taken after the drag value is written, so the offsets published below contain modulation
  // alone.
  if (visible) memcpy(state->premodParameters, p, sizeof(state->premodParameters));
  float saved[SYNTH_SLOT_COUNT];
  SynthModulatorsStep(&state->global, false, n, instance, slots, saved);
  // Settings are reloaded only after a piece of its intended length, not after one cut short by
  // the end of the render. This has to precede the restore, while p still holds modulated values.
  if (completesBlock) SynthModulatorsLoad(&state->global, p);
  if (visible && feedback->soundActive.load(std::memory_order_relaxed))
    for (int i = 0; i < PARAMETER_COUNT; i++) FeedbackSet(feedback->modulationOffset[i], p[i] - state->premodParameters[i]);

  if (p[PARAM_BYPASS_FX] < 0.5f)
    SynthEffectsProcess(instance, &state->effects, state->timelineCounter, left, right, n);
  // Advanced after the effects, which are given the timeline position of the piece's first sample.
  state->sampleCounter += n;
  state->timelineCounter += n;

  if (visible)
    memcpy(p, state->premodParameters, sizeof(state->premodParameters));
  else
    SynthModulatorsRestore(slots, saved, p);
  // Must come last: the restore above brings back the slewed drag value, and this line replaces it
  // with the one from the snapshot.
  if (dragging) p[dragged] = draggedSnapshot;
}

// Oscilloscope ring: four periods of the newest note over 128 entries.
void ScopeFeed(FeedbackFloat *left, FeedbackFloat *right, float *phase, float increment, const float *l,
               const float *r, uint32_t n, float gain, uint32_t stride) {
  for (uint32_t j = 0; j < n; j++) {
    // Phase 0.5 lands on entry 63. The stride is 1 for separate channel buffers and 2 for
    // interleaved output.
    int index = Clamp(static_cast<int>(*phase * 127), 0, 127);
    FeedbackSet(left[index], l[j * stride] * gain);
    FeedbackSet(right[index], r[j * stride] * gain);
    // The comparison is also false for NaN, so a bad increment restarts the sweep at 0 instead of
    // sticking in the phase.
    float next = *phase + increment;
    *phase = next >= 0 ? Frac(next) : 0;
  }
}

// A render with no voice, nothing shown, no drag and no active slot, whose
// effects all hold silence, leaves the zeros already in out: the effects only
// advance their phases and rings over the whole render at once, and the
// pieces keep only what later renders read (their lengths, the pitch-bend
// glide, the global modulators, which a later slot or note may read, and the
// sample counters). False, with nothing changed, when the render must run.
bool SilenceRender(MyPlugin *instance, SynthRenderState *state, const SynthSlotTable *slots, uint64_t frames,
                   float volume, bool visible) {
  float *p = instance->renderParameters;
  if (state->activeCount > 0 || visible || !SynthEffectsSilenceSkipAllowed()) return false;
  if (ParameterIndexIsValid(instance->feedback.draggedParameter.load(std::memory_order_relaxed))) return false;
  // Zeros times the volume are +0 only for a finite volume without a sign.
  if (!(volume >= 0 && volume <= 1e30f) || signbit(volume)) return false;
  if (slots->active) return false;
  // Kept as the last test because a successful skip has already advanced the effects; a later
  // return of false would make the normal path advance them twice.
  if (p[PARAM_BYPASS_FX] < 0.5f && !SynthEffectsSkipSilence(instance, &state->effects, frames)) return false;

  const float sampleRate = instance->sampleRate;
  uint64_t position = 0;
  bool loaded = false;  // the settings do not change in here: loading them again writes the same values
  while (position < frames) {
    // Must split the render exactly as RenderVoices does, since lastPieceLength carries over to
    // the next render whichever path that one takes.
    uint32_t intended = state->lastPieceLength == SYNTH_CONTROL_BLOCK ? SYNTH_CONTROL_BLOCK
                                                                      : SYNTH_CONTROL_BLOCK - state->lastPieceLength;
    uint32_t n = frames - position < intended ? static_cast<uint32_t>(frames - position) : intended;
    // Once loaded, the whole pieces that follow share one length and settings:
    // the modulators take them as one run.
    uint64_t count = loaded && n == SYNTH_CONTROL_BLOCK ? (frames - position) / SYNTH_CONTROL_BLOCK : 1;
    state->lastPieceLength = n;
    // For 100 frames after a full piece, the passes are one piece of 32, a run of two, then a rest
    // of 4. The bend still moves once per piece.
    for (uint64_t i = 0; i < count; i++) {
      float bend = SlewToward(instance->smoothedPitchBend, instance->pitchBend, 5.0f * n / sampleRate);
      bool settled = FloatSame(bend, instance->smoothedPitchBend);
      instance->smoothedPitchBend = bend;
      if (settled) break;  // a fixed point: the later pieces leave it too
    }
    if (count > 1) {
      SynthModulatorsStepRun(&state->global, n, count, instance, slots);
    } else {
      float saved[SYNTH_SLOT_COUNT];
      SynthModulatorsStep(&state->global, false, n, instance, slots, saved);
    }
    if (n == intended && !loaded) {
      SynthModulatorsLoad(&state->global, p);
      loaded = true;
    }
    // Adding piece by piece gives the double counters the same sequence of additions as the normal
    // path.
    for (uint64_t i = 0; i < count; i++) {
      state->sampleCounter += n;
      state->timelineCounter += n;
    }
    position += count * n;
  }
  state->silentRenders++;
  return true;
}

void RenderVoices(MyPlugin *instance, SynthRenderState *state, float *out, uint64_t frames) {
  float *p = instance->renderParameters;
  SynthFeedback *feedback = &instance->feedback;
  const float sampleRate = instance->sampleRate;
  if (state->activeCount > 0) state->samplesSinceVoice = 0;
  // Idle means no voice for at least a quarter of a second, 12,000 samples at 48,000 Hz.
  feedback->idle.store(state->samplesSinceVoice >= 0.25f * sampleRate, std::memory_order_relaxed);

  const int coarse[3] = {PARAM_GENERATOR_1_COARSE_PITCH, PARAM_GENERATOR_2_COARSE_PITCH, PARAM_MASTER_COARSE_PITCH};
  float savedCoarse[3];
  for (int c = 0; c < 3; c++) {
    savedCoarse[c] = p[coarse[c]];
    // Snaps coarse pitch to 73 positions, 0/72 to 72/72. The factor stays just under 73 so that a
    // value of 1 gives floor 72 and not 73. Done before the slots are read, so modulation adds to
    // the snapped value; the originals return after the loop.
    p[coarse[c]] = FastFloor(p[coarse[c]] * 72.9927f) / 72;
  }
  SynthSlotTable slots;
  SynthSlotTableBuild(&slots, p);
  bool visible = feedback->editorVisible.load(std::memory_order_relaxed) != 0;
  // The editor shows every modulator; otherwise only what a slot reads is evaluated.
  if (!visible) slots.readSources = SynthSlotReadSources(&slots);
  // Read once, so one gain holds for the whole render. The cube turns a setting of 0.5 into 0.125.
  float volume = p[PARAM_MASTER_VOLUME];
  volume = volume * volume * volume;

  float left[SYNTH_CONTROL_BLOCK], right[SYNTH_CONTROL_BLOCK];
  // A skipped render only bypasses the loop; the coarse pitches are still restored and the
  // feedback still published below.
  uint64_t position = SilenceRender(instance, state, &slots, frames, volume, visible) ? frames : 0;
  while (position < frames) {
    // A full piece is followed by 32 samples, a shorter one by 32 minus its length: 100 frames
    // split into 32, 32, 32 and 4, and the next render opens with 28. The result is never 0, so
    // the loop always advances.
    uint32_t intended = state->lastPieceLength == SYNTH_CONTROL_BLOCK ? SYNTH_CONTROL_BLOCK
                                                                      : SYNTH_CONTROL_BLOCK - state->lastPieceLength;
    uint32_t n = frames - position < intended ? static_cast<uint32_t>(frames - position) : intended;
    state->lastPieceLength = n;
    SynthPiece piece = {n, n == intended, left, right};
    memset(left, 0, sizeof(left));
    memset(right, 0, sizeof(right));

    // The global modulators restart each piece from the newest voice's state; with no voice they
    // carry on from their own.
    if (state->activeCount > 0) state->global = state->voices[state->activeCount - 1].modulators;
    instance->smoothedPitchBend = SlewToward(instance->smoothedPitchBend, instance->pitchBend, 5.0f * n / sampleRate);
    VoicesRenderer(instance, state, &slots, &piece);
    if (visible)
      ScopeFeed(feedback->scopePreLeft, feedback->scopePreRight, &state->scopePhasePre, state->scopeIncrement, left,
                right, n, 0.3f, 1);
    GlobalPass(instance, state, &slots, n, piece.completesBlock, left, right);

    float *o = out + 2 * position;
    bool clipped = false;
    for (uint32_t i = 0; i < n; i++) {
      o[2 * i] = left[i] * volume;
      o[2 * i + 1] = right[i] * volume;
      // Written as a negated range test so that NaN counts as clipping too.
      clipped |= !(o[2 * i] >= -1 && o[2 * i] <= 1 && o[2 * i + 1] >= -1 && o[2 * i + 1] <= 1);
    }
    if (visible) {
      ScopeFeed(feedback->scopePostLeft, feedback->scopePostRight, &state->scopePhasePost, state->scopeIncrement, o,
                o + 1, n, 1, 2);
      float fall = n / sampleRate;
      float clip = FeedbackGet(feedback->clip);
      // The clip light jumps to 1 and falls by the piece's duration in seconds, so it fades over
      // about one second. The steal flash falls at the same pace.
      FeedbackSet(feedback->clip, clipped ? 1 : clip > 0 ? clip - fall : clip);
      float steal = FeedbackGet(feedback->stealFlash);
      if (steal > 0) FeedbackSet(feedback->stealFlash, steal - fall);
    }
    position += n;
  }
  if (state->activeCount == 0) state->samplesSinceVoice += static_cast<float>(frames);
  for (int c = 0; c < 3; c++) p[coarse[c]] = savedCoarse[c];
  SynthModulationFeedback(&state->global, instance, frames, &slots);
}

// Entries 0..1 are the Math units and 5..7 the LFOs, all taken from the global modulators.
void UnitDisplayPublish(MyPlugin *instance, const SynthRenderState *state) {
  SynthFeedback *feedback = &instance->feedback;
  for (int m = 0; m < 2; m++) {
    FeedbackSet(feedback->unitValue[m], state->global.math[m].smoothState);
    feedback->unitValueValid[m].store(1, std::memory_order_relaxed);
  }
  for (int k = 0; k < 3; k++) {
    FeedbackSet(feedback->unitValue[5 + k], state->global.lfo[k].phase);
    feedback->unitValueValid[5 + k].store(1, std::memory_order_relaxed);
    feedback->unitLooped[5 + k].store(state->global.lfo[k].looped, std::memory_order_relaxed);
  }
}

// The render proper, with flushing already on. Kept out of line so that no
// arithmetic can be moved across the switch of the floating-point mode.
__attribute__((noinline)) void RenderFlushed(MyPlugin *instance, float *out, uint64_t frames) {
  // Clearing first means that every early return below delivers silence, and SilenceRender relies
  // on these zeros.
  memset(out, 0, frames * 2 * sizeof(float));
  // Nothing can be rendered at a rate below 1 Hz, a huge one or NaN: silence.
  if (!SynthSampleRateIsValid(instance->sampleRate)) return;
  // Created on the first render that needs it, and tried again on the next if allocation fails.
  // Zeroed memory is a valid start: no voices, no curve table built, no DC coefficient computed.
  if (!instance->renderState) {
    instance->renderState = static_cast<SynthRenderState *>(calloc(1, sizeof(SynthRenderState)));
    if (!instance->renderState) return;
    instance->renderState->seed = 0x12345678;
  }
  SynthRenderState *state = instance->renderState;
  SynthFeedback *feedback = &instance->feedback;
  const float sampleRate = instance->sampleRate;
  uint64_t limit = SynthVoiceLimit(instance->renderParameters);

  // A reset clears the effects but lets voices sound on. Surplus voices are cut from the end of
  // the array, so the newest go first.
  if (instance->resetPending) {
    SynthResetState(state);
    instance->resetPending = 0;
    feedback->soundActive.store(1, std::memory_order_relaxed);
    state->tailSamples = 2 * sampleRate;
    while (state->activeCount > limit)
      memset(static_cast<void *>(&state->voices[--state->activeCount]), 0, sizeof(SynthVoice));
  }
  if (instance->timelineValid) state->sampleCounter = state->timelineCounter = instance->timelineSample;
  CurveTablesRefresh(instance, state);
  if (state->dcRate != sampleRate) {
    // Computed again only when the rate changes. At 48,000 Hz the ratio is 0.000625 and the
    // coefficient about 0.00196. The clamp at 0.48 stays clear of the tangent's pole at 0.5.
    float dcTan = tanf(3.1415925f * Clamp(30 / sampleRate, 0.0f, 0.48f));
    state->dcCoefficient = dcTan / (dcTan + 1);
    state->dcRate = sampleRate;
  }
  // Must precede the voice count and tail below, so that a note starting in this render already
  // counts as sound.
  EventsDrain(instance, state);

  feedback->activeVoices.store(static_cast<int32_t>(state->activeCount), std::memory_order_relaxed);
  if (state->activeCount > 0) state->tailSamples = 2 * sampleRate;
  // The tail holds soundActive on for about two seconds after the last voice: 96,000 samples at
  // 48,000 Hz, less the frames of each render.
  state->tailSamples = state->tailSamples - frames > 0 ? state->tailSamples - frames : 0;
  feedback->soundActive.store(state->tailSamples > 0, std::memory_order_relaxed);

  RenderVoices(instance, state, out, frames);

  // The order matters: released notes are first all marked finished, then finished voices are
  // dropped, then notes that still have a voice are unmarked. What stays marked is released and
  // silent.
  for (uint64_t n = 0; n < instance->noteCount; n++) instance->notes[n]->finished = instance->notes[n]->released;
  for (uint64_t v = state->activeCount; v-- > 0;)
    if (state->voices[v].finished) VoiceRemoveAt(state, v);
  for (uint64_t v = 0; v < state->activeCount; v++) state->voices[v].note->finished = 0;
  UnitDisplayPublish(instance, state);
}

}  // namespace

uint64_t SynthVoiceLimit(const float *parameters) {
  if (parameters[PARAM_MASTER_MONO] > 0.5f) return 1;
  int32_t v = SynthParameterIndex(parameters[PARAM_MAXIMUM_POLYPHONIC_VOICES] - 1);
  // Any decoded value outside 2..32, including 1, gives the full 32 voices; a limit of 1 comes
  // only from mono.
  return v >= 2 && v <= SYNTH_MAX_VOICES ? static_cast<uint64_t>(v) : SYNTH_MAX_VOICES;
}

// Null puts the normal renderer back. The pointer is plain shared data, so it must not be changed
// while a render is running.
void SynthVoicesRendererSetForTests(SynthVoicesRenderer renderer) {
  VoicesRenderer = renderer ? renderer : SynthVoicesRender;
}

void SynthResetState(SynthRenderState *state) { SynthEffectsReset(&state->effects); }

// Clearing the pointer makes a second call harmless and lets the next render build a new state
// with the starting seed.
void SynthDestroyState(MyPlugin *instance) {
  if (!instance->renderState) return;
  SynthResetState(instance->renderState);
  free(instance->renderState);
  instance->renderState = nullptr;
}

void SynthRender(MyPlugin *instance, float *out, uint64_t frames) {
  if (!out || !frames) return;
  // Subnormal numbers are flushed to zero for the whole render: a state that
  // decays toward silence would otherwise keep the processor on its slow path.
  FloatMode caller = FloatModeEnterFlush();
  // The early returns inside RenderFlushed all come back here, so the caller's floating-point mode
  // is restored on each path.
  RenderFlushed(instance, out, frames);
  FloatModeRestore(caller);
}
