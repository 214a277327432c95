// Solvane in the engine comparison: the engine rendered directly, with the
// default patch or the heavy one (every generator feature, all 30 slots, three
// delays in the slots); SOLVANE_VOICE_PATH=N picks a voice path.
#include "bench/peers/peer_bench.h"
#include "engine/effects.h"
#include "engine/instance.h"
#include "engine/modulation.h"
#include "engine/note.h"
#include "engine/render.h"
#include "engine/voice.h"

#include <stdio.h>
#include <stdlib.h>

namespace {

// Plays the engine directly, with no plugin interface between it and the driver. Create allocates
// an engine instance and, for the heavy patch, writes values straight into its renderParameters.
// NoteOn sends MIDI messages to the instance, Render fills the interleaved buffer, and Output
// splits that into two channels. The peer owns the instance, and both come from calloc, so Destroy
// releases them with free.
struct SolvanePeer {
  MyPlugin *instance;
  float interleaved[2 * PEER_BLOCK];
};

struct Setting {
  int32_t index;
  float value;
};

// The two math sources are stored as 1 plus the source constant, the same offset that
// HeavySlotsAssign uses for its sources and destinations.
const Setting HeavySettings[] = {
    {PARAM_GENERATOR_2_ENABLE, 1},
    {PARAM_GENERATOR_1_DISTORTION_1, 0.6f}, {PARAM_GENERATOR_1_DISTORTION_2, 0.7f}, {PARAM_GENERATOR_1_DISTORTION_3, 0.5f},
    {PARAM_GENERATOR_2_DISTORTION_1, 0.8f}, {PARAM_GENERATOR_2_DISTORTION_2, 0.6f}, {PARAM_GENERATOR_2_DISTORTION_3, 0.4f},
    {PARAM_GENERATOR_1_SYNC_AMOUNT, 0.6f},  {PARAM_GENERATOR_2_SYNC_AMOUNT, 0.3f},
    {PARAM_FILTER_RESONANCE, 0.6f},         {PARAM_FILTER_DRIVE, 0.4f},             {PARAM_FILTER_KEY_TRACK, 0.7f},
    {PARAM_EFFECT_SLOT_1, EffectSlotCode(EFFECT_PATTERN_DELAY, 0)},
    {PARAM_EFFECT_SLOT_2, EffectSlotCode(EFFECT_DELAY_LINE, 0)},
    {PARAM_EFFECT_SLOT_3, EffectSlotCode(EFFECT_FLANGER, 0)},
    {PARAM_PATTERN_DELAY_ENABLE, 1},        {PARAM_PATTERN_DELAY_MIX, 0.4f},
    {PARAM_DELAY_LINE_ENABLE, 1},           {PARAM_FLANGER_ENABLE, 1},
    {PARAM_MATH_1_SOURCE, 1 + MOD_SOURCE_LFO_1},
    {PARAM_MATH_2_SOURCE, 1 + MOD_SOURCE_ENVELOPE_1},
};

// Destinations the slots take in turn: timbre, filter, pitch and pan.
const int32_t HeavyDestinations[] = {
    PARAM_GENERATOR_1_DISTORTION_1, PARAM_GENERATOR_1_DISTORTION_2, PARAM_GENERATOR_1_DISTORTION_3,
    PARAM_GENERATOR_2_DISTORTION_1, PARAM_GENERATOR_2_DISTORTION_2, PARAM_GENERATOR_2_DISTORTION_3,
    PARAM_FILTER_CUTOFF,            PARAM_FILTER_RESONANCE,         PARAM_GENERATOR_1_FINE_PITCH,
    PARAM_GENERATOR_2_FINE_PITCH,   PARAM_GENERATOR_1_PAN,          PARAM_GENERATOR_2_PAN,
    PARAM_GENERATOR_1_PHASE,        PARAM_GENERATOR_2_PHASE,        PARAM_FILTER_DRIVE,
};

// Every slot active: the matrix reads velocity, key track and the mod wheel.
void HeavySlotsAssign(float *p) {
  // Indexed by s / 2, so slots 0 and 1 read velocity, 2 and 3 key track, 4 and 5 the mod wheel. A
  // slot with a source parameter must therefore be among the first six.
  const int32_t matrixSources[] = {MOD_SOURCE_VELOCITY, MOD_SOURCE_KEY_TRACK, MOD_SOURCE_MOD_WHEEL};
  const int count = sizeof(HeavyDestinations) / sizeof(HeavyDestinations[0]);
  for (int s = 0; s < SYNTH_SLOT_COUNT; s++) {
    const SynthSlotInfo &info = SynthSlots[s];
    // A negative index marks a slot without a source to choose.
    if (info.sourceParameter >= 0) p[info.sourceParameter] = static_cast<float>(1 + matrixSources[s / 2]);
    // The 15 destinations repeat: slot 17 takes entry 17 % 15 = 2, the third one.
    p[info.destinationParameter] = static_cast<float>(1 + HeavyDestinations[s % count]);
    // Amounts run from 0.55 to 0.61 in a cycle of 7. Slots 0 and 15 share a destination but get
    // 0.55 and 0.56.
    p[info.amountParameter] = 0.55f + 0.01f * static_cast<float>(s % 7);
  }
}

void NoteOn(void *state, int key, int velocity) {
  // Status 0x90 is a note-on for the first MIDI channel.
  MidiHandleMessage(static_cast<SolvanePeer *>(state)->instance, 0x90, key, velocity);
}

void Render(void *state, uint32_t frames) {
  SolvanePeer *peer = static_cast<SolvanePeer *>(state);
  SynthRender(peer->instance, peer->interleaved, frames);
  // Nothing here reads the note events, so the count returns to zero instead of carrying over into
  // the next block.
  peer->instance->noteEventCount = 0;
}

void Output(void *state, float *left, float *right, uint32_t frames) {
  SolvanePeer *peer = static_cast<SolvanePeer *>(state);
  // Frame 3, for example, sits at positions 6 and 7. frames may be at most PEER_BLOCK.
  for (uint32_t i = 0; i < frames; i++) {
    left[i] = peer->interleaved[2 * i];
    right[i] = peer->interleaved[2 * i + 1];
  }
}

void Destroy(void *state) {
  SolvanePeer *peer = static_cast<SolvanePeer *>(state);
  // The engine is torn down while its instance is still allocated, and the peer goes last because
  // it holds the pointer.
  InstanceEngineDestroy(peer->instance);
  free(peer->instance);
  free(peer);
}

bool Create(PeerSynth *synth, const char *patch) {
  const char *path = getenv("SOLVANE_VOICE_PATH");
  // Chosen before anything is allocated, so a refusal has nothing to release. With the variable
  // unset, the engine's own choice stands.
  if (path && !SynthVoicePathSetForTests(atoi(path))) {
    fprintf(stderr, "voice path %s is not offered by this processor\n", path);
    return false;
  }
  SolvanePeer *peer = static_cast<SolvanePeer *>(calloc(1, sizeof(SolvanePeer)));
  // A failed first allocation also leaves instance null, so one check covers both, and free
  // accepts a null peer.
  MyPlugin *instance = peer ? static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin))) : nullptr;
  if (!instance) {
    free(peer);
    return false;
  }
  InstanceEngineInitialise(instance);
  instance->sampleRate = PEER_RATE;
  // 24000 samples a beat is half a second, or 120 beats per minute.
  instance->samplesPerBeat = PEER_RATE / 2;
  float *p = instance->renderParameters;
  if (patch[0] == 'h') {
    for (const Setting &s : HeavySettings) p[s.index] = s.value;
    HeavySlotsAssign(p);
  }
  peer->instance = instance;
  *synth = {peer, NoteOn, Render, Output, Destroy};
  return true;
}

}  // namespace

int main(int argc, char **argv) { return PeerBenchMain(argc, argv, Create); }
