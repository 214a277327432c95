// A DSSI instrument in the engine comparison (amsynth by default): the plugin
// loaded with dlopen, its ports connected, notes sent through run_synth.
// Usage as peer_bench.h says; SOLVANE_DSSI_PLUGIN=PATH picks another library.
#include "bench/peers/peer_bench.h"

#include <dlfcn.h>
#include <dssi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

// Hosts one DSSI plugin behind the callbacks of PeerSynth. Create opens the library, instantiates
// the plugin and connects its ports to buffers in a heap-allocated DssiPeer, which then travels as
// the opaque state pointer. NoteOn queues events, Render passes the queue to run_synth, and Output
// copies out the block last rendered. The plugin holds raw pointers into controls, left and right,
// so those vectors must not be resized after Create.
struct DssiPeer {
  void *library;
  const DSSI_Descriptor *descriptor;
  LADSPA_Handle handle;
  // Indexed by port number, with unused entries for audio ports, so that port i and controls[i]
  // match without a lookup.
  std::vector<LADSPA_Data> controls;
  std::vector<float> left, right;
  std::vector<snd_seq_event_t> events;
};

// The port's default as its hints give it, within its bounds.
LADSPA_Data PortDefault(const LADSPA_PortRangeHint &hint) {
  LADSPA_PortRangeHintDescriptor d = hint.HintDescriptor;
  float low = hint.LowerBound, high = hint.UpperBound;
  // With this hint the bounds are multiples of the sample rate: an upper bound of 0.5 becomes
  // 24000 at 48 kHz. The scaling comes first because the defaults below are computed from the
  // bounds.
  if (LADSPA_IS_HINT_SAMPLE_RATE(d)) {
    low *= PEER_RATE;
    high *= PEER_RATE;
  }
  switch (d & LADSPA_HINT_DEFAULT_MASK) {
    case LADSPA_HINT_DEFAULT_MINIMUM: return low;
    // The weights interpolate linearly: bounds 0 and 8 give 2 here, 4 for the middle and 6 for the
    // high default.
    case LADSPA_HINT_DEFAULT_LOW: return low * 0.75f + high * 0.25f;
    case LADSPA_HINT_DEFAULT_MIDDLE: return (low + high) / 2;
    case LADSPA_HINT_DEFAULT_HIGH: return low * 0.25f + high * 0.75f;
    case LADSPA_HINT_DEFAULT_MAXIMUM: return high;
    case LADSPA_HINT_DEFAULT_0: return 0;
    case LADSPA_HINT_DEFAULT_1: return 1;
    case LADSPA_HINT_DEFAULT_100: return 100;
    case LADSPA_HINT_DEFAULT_440: return 440;
    // Without a default hint the lower bound serves, but its field means something only when the
    // port is declared bounded below.
    default: return LADSPA_IS_HINT_BOUNDED_BELOW(d) ? low : 0;
  }
}

void NoteOn(void *state, int key, int velocity) {
  DssiPeer *peer = static_cast<DssiPeer *>(state);
  snd_seq_event_t event;
  // Zeroing also sets the event's tick to 0, which DSSI reads as a frame offset, so the note
  // starts at the top of the next block.
  memset(&event, 0, sizeof(event));
  event.type = SND_SEQ_EVENT_NOTEON;
  event.data.note.channel = 0;
  event.data.note.note = static_cast<unsigned char>(key);
  event.data.note.velocity = static_cast<unsigned char>(velocity);
  peer->events.push_back(event);
}

void Render(void *state, uint32_t frames) {
  DssiPeer *peer = static_cast<DssiPeer *>(state);
  peer->descriptor->run_synth(peer->handle, frames, peer->events.data(), peer->events.size());
  // Without this the same notes would be struck again in the next block.
  peer->events.clear();
}

void Output(void *state, float *left, float *right, uint32_t frames) {
  DssiPeer *peer = static_cast<DssiPeer *>(state);
  // frames may be at most PEER_BLOCK, the length of both buffers.
  memcpy(left, peer->left.data(), frames * sizeof(float));
  memcpy(right, peer->right.data(), frames * sizeof(float));
}

void Destroy(void *state) {
  DssiPeer *peer = static_cast<DssiPeer *>(state);
  const LADSPA_Descriptor *ladspa = peer->descriptor->LADSPA_Plugin;
  // LADSPA lets a plugin omit deactivate, but not cleanup. Both functions, and the descriptor
  // itself, live in the library, so dlclose has to follow them.
  if (ladspa->deactivate) ladspa->deactivate(peer->handle);
  ladspa->cleanup(peer->handle);
  dlclose(peer->library);
  delete peer;
}

// Heavy: the filter resonant and driven, both oscillators and the ring
// modulator mixed in, the LFO on pitch and filter, distortion and reverb.
const char *const HeavyControls[][2] = {
    {"filter_resonance", "0.6"}, {"osc_mix", "0"},          {"osc_mix_mode", "0.5"},
    {"lfo_to_oscs", "0.2"},      {"lfo_to_filter_cutoff", "0.5"}, {"distortion_crunch", "0.4"},
    {"reverb_wet", "0.5"},       {"filter_env_amount", "0.5"},
};

bool Create(PeerSynth *synth, const char *patch) {
  const char *path = getenv("SOLVANE_DSSI_PLUGIN");
  if (!path) path = "/usr/lib/dssi/amsynth_dssi.so";
  // RTLD_NOW makes an unresolved symbol fail here, and keeps symbol binding out of the timed
  // renders.
  void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  DSSI_Descriptor_Function entry = library ? reinterpret_cast<DSSI_Descriptor_Function>(dlsym(library, "dssi_descriptor")) : nullptr;
  const DSSI_Descriptor *descriptor = entry ? entry(0) : nullptr;
  // DSSI allows run_synth to be null, and such a plugin could not be played by Render.
  if (!descriptor || !descriptor->run_synth) {
    fprintf(stderr, "no DSSI instrument in %s%s%s\n", path, library ? "" : ": ", library ? "" : dlerror());
    if (library) dlclose(library);
    return false;
  }
  const LADSPA_Descriptor *ladspa = descriptor->LADSPA_Plugin;
  DssiPeer *peer = new DssiPeer();
  peer->library = library;
  peer->descriptor = descriptor;
  peer->handle = ladspa->instantiate(ladspa, static_cast<unsigned long>(PEER_RATE));
  if (!peer->handle) {
    fprintf(stderr, "%s did not instantiate\n", path);
    dlclose(library);
    delete peer;
    return false;
  }
  peer->controls.assign(ladspa->PortCount, 0);
  peer->left.assign(PEER_BLOCK, 0);
  peer->right.assign(PEER_BLOCK, 0);
  int audioOut = 0;
  for (unsigned long i = 0; i < ladspa->PortCount; i++) {
    LADSPA_PortDescriptor d = ladspa->PortDescriptors[i];
    if (LADSPA_IS_PORT_CONTROL(d)) {
      peer->controls[i] = PortDefault(ladspa->PortRangeHints[i]);
      // The first letter is enough, since PeerBenchMain accepts just "default" and "heavy". Output
      // controls are left alone because the plugin writes them. A plugin without a port of a
      // listed name keeps its default there.
      if (patch[0] == 'h' && LADSPA_IS_PORT_INPUT(d))
        for (const auto &setting : HeavyControls)
          if (strcmp(setting[0], ladspa->PortNames[i]) == 0) peer->controls[i] = static_cast<float>(atof(setting[1]));
      ladspa->connect_port(peer->handle, i, &peer->controls[i]);
    } else if (LADSPA_IS_PORT_AUDIO(d) && LADSPA_IS_PORT_OUTPUT(d)) {
      // The first audio output goes left and later ones go right. With a single output, right
      // keeps its zeros.
      ladspa->connect_port(peer->handle, i, audioOut++ == 0 ? peer->left.data() : peer->right.data());
    }
  }
  if (ladspa->activate) ladspa->activate(peer->handle);
  *synth = {peer, NoteOn, Render, Output, Destroy};
  return true;
}

}  // namespace

int main(int argc, char **argv) { return PeerBenchMain(argc, argv, Create); }
