// An LV2 instrument in the engine comparison (synthv1 by default), hosted
// through lilv: URID map, a worker run in place, MIDI in an atom sequence.
// Usage as peer_bench.h says; SOLVANE_LV2_PLUGIN=URI picks another plugin.
#include "bench/peers/peer_bench.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// Hosts one LV2 plugin through lilv behind the callbacks of PeerSynth. Create finds the plugin,
// offers it a URID map and a worker schedule, and connects its ports to buffers inside an Lv2Peer.
// NoteOn appends MIDI events to the sequence in events; Render runs the plugin over that sequence
// and then empties it. Both feature callbacks receive the peer as their handle, so it must exist
// before instantiation and outlive the instance.
constexpr uint32_t EVENT_CAPACITY = 8192;

struct Lv2Peer {
  LilvWorld *world;
  LilvInstance *instance;
  const LV2_Worker_Interface *worker;
  std::vector<std::string> uris;  // URID n is uris[n - 1]
  std::vector<float> controls;
  std::vector<float> silence, left, right;
  // Atoms are read through 64-bit aligned structs, and the code casts these raw bytes to them
  // directly.
  alignas(8) uint8_t events[EVENT_CAPACITY];
  alignas(8) uint8_t notify[EVENT_CAPACITY];
  LV2_URID sequenceType, midiType, chunkType;
  uint32_t pending;  // bytes of events queued after the sequence header
};

LV2_URID UridMap(LV2_URID_Map_Handle handle, const char *uri) {
  Lv2Peer *peer = static_cast<Lv2Peer *>(handle);
  // The same string has to give the same number for the life of the plugin, so entries are
  // searched first and never removed. Numbering starts at 1 because LV2 reserves 0 as no URID.
  for (size_t i = 0; i < peer->uris.size(); i++)
    if (peer->uris[i] == uri) return static_cast<LV2_URID>(i + 1);
  peer->uris.push_back(uri);
  return static_cast<LV2_URID>(peer->uris.size());
}

LV2_Worker_Status WorkerRespond(LV2_Worker_Respond_Handle handle, uint32_t size, const void *data) {
  Lv2Peer *peer = static_cast<Lv2Peer *>(handle);
  if (peer->worker && peer->worker->work_response)
    return peer->worker->work_response(lilv_instance_get_handle(peer->instance), size, data);
  return LV2_WORKER_SUCCESS;
}

// The work is done at once on the calling thread; a benchmark has no other.
LV2_Worker_Status WorkerSchedule(LV2_Worker_Schedule_Handle handle, uint32_t size, const void *data) {
  Lv2Peer *peer = static_cast<Lv2Peer *>(handle);
  // worker is still null while the plugin is being instantiated, so work scheduled that early is
  // refused.
  if (!peer->worker || !peer->worker->work) return LV2_WORKER_ERR_UNKNOWN;
  // The response comes back through WorkerRespond before this call returns. Work scheduled during
  // a run therefore finishes inside that run and counts towards its time.
  return peer->worker->work(lilv_instance_get_handle(peer->instance), WorkerRespond, peer, size, data);
}

void SequenceReset(Lv2Peer *peer) {
  LV2_Atom_Sequence *sequence = reinterpret_cast<LV2_Atom_Sequence *>(peer->events);
  sequence->atom.type = peer->sequenceType;
  // An atom's size leaves out its own 8-byte header, so an empty sequence has the size of its
  // body, 8.
  sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
  // Unit 0 means that event times are counted in audio frames.
  sequence->body.unit = 0;
  sequence->body.pad = 0;
  peer->pending = 0;
}

void NoteOn(void *state, int key, int velocity) {
  Lv2Peer *peer = static_cast<Lv2Peer *>(state);
  LV2_Atom_Sequence *sequence = reinterpret_cast<LV2_Atom_Sequence *>(peer->events);
  // The 3 MIDI bytes are padded to 8 to keep the next event aligned, which makes 16 + 8 = 24 bytes
  // an event.
  uint32_t need = static_cast<uint32_t>(sizeof(LV2_Atom_Event)) + 8;
  // After the 16-byte sequence header there is room for 340 events (16 + 340 * 24 = 8176). A
  // further note before the next render is dropped without a message.
  if (sizeof(LV2_Atom_Sequence) + peer->pending + need > EVENT_CAPACITY) return;
  LV2_Atom_Event *event = reinterpret_cast<LV2_Atom_Event *>(peer->events + sizeof(LV2_Atom_Sequence) + peer->pending);
  event->time.frames = 0;
  event->body.type = peer->midiType;
  // The unpadded length goes here; readers of the sequence round it up to find the next event.
  event->body.size = 3;
  uint8_t *bytes = reinterpret_cast<uint8_t *>(event + 1);
  memset(bytes, 0, 8);
  bytes[0] = 0x90;
  bytes[1] = static_cast<uint8_t>(key);
  bytes[2] = static_cast<uint8_t>(velocity);
  // pending locates the next free byte for NoteOn, while atom.size tells the plugin how far to
  // read. They must grow together, staying 8 bytes apart.
  peer->pending += need;
  sequence->atom.size += need;
}

void Render(void *state, uint32_t frames) {
  Lv2Peer *peer = static_cast<Lv2Peer *>(state);
  LV2_Atom *notify = reinterpret_cast<LV2_Atom *>(peer->notify);
  // On an atom output the host announces the free space as a chunk, here 8192 - 8 = 8184 bytes.
  // The plugin may overwrite this header with its own output, so it is written again before each
  // run.
  notify->type = peer->chunkType;
  notify->size = EVENT_CAPACITY - sizeof(LV2_Atom);
  lilv_instance_run(peer->instance, frames);
  // Resetting after the run delivers a note once; later blocks see an empty sequence while the
  // note stays held.
  SequenceReset(peer);
}

void Output(void *state, float *left, float *right, uint32_t frames) {
  Lv2Peer *peer = static_cast<Lv2Peer *>(state);
  memcpy(left, peer->left.data(), frames * sizeof(float));
  memcpy(right, peer->right.data(), frames * sizeof(float));
}

void Destroy(void *state) {
  Lv2Peer *peer = static_cast<Lv2Peer *>(state);
  // The instance goes before the world that its plugin description belongs to. The peer goes last,
  // because the instance holds pointers to its buffers.
  lilv_instance_deactivate(peer->instance);
  lilv_instance_free(peer->instance);
  lilv_world_free(peer->world);
  delete peer;
}

// Heavy: both layers' oscillators synced, resonant steep filters, the LFOs
// sweeping, and every effect wet.
const char *const HeavyControls[][2] = {
    {"DCO1_SYNC1", "1"}, {"DCO1_SYNC2", "1"}, {"DCO2_SYNC1", "1"},  {"DCO2_SYNC2", "1"},
    {"DCF1_RESO", "0.6"}, {"DCF2_RESO", "0.6"}, {"DCF1_SLOPE", "1"}, {"DCF2_SLOPE", "1"},
    {"LFO1_SWEEP", "0.3"}, {"LFO2_SWEEP", "0.3"}, {"LFO1_PITCH", "0.2"}, {"LFO2_PITCH", "0.2"},
    {"CHO1_WET", "0.5"}, {"FLA1_WET", "0.5"}, {"PHA1_WET", "0.5"}, {"DEL1_WET", "0.5"}, {"REV1_WET", "0.5"},
};

bool Create(PeerSynth *synth, const char *patch) {
  const char *uri = getenv("SOLVANE_LV2_PLUGIN");
  if (!uri) uri = "http://synthv1.sourceforge.net/lv2";
  Lv2Peer *peer = new Lv2Peer();
  peer->world = lilv_world_new();
  // The lookup below finds only plugins whose bundles have been loaded into this world.
  lilv_world_load_all(peer->world);
  LilvNode *uriNode = lilv_new_uri(peer->world, uri);
  const LilvPlugin *plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(peer->world), uriNode);
  lilv_node_free(uriNode);
  if (!plugin) {
    fprintf(stderr, "LV2 plugin %s is not installed\n", uri);
    lilv_world_free(peer->world);
    delete peer;
    return false;
  }
  // Static because the plugin may keep these feature pointers after Create returns. They are
  // shared, so a second Create would redirect the first plugin's callbacks to the new peer.
  static LV2_URID_Map map;
  static LV2_Worker_Schedule schedule;
  map = {peer, UridMap};
  schedule = {peer, WorkerSchedule};
  static LV2_Feature mapFeature, scheduleFeature;
  mapFeature = {LV2_URID__map, &map};
  scheduleFeature = {LV2_WORKER__schedule, &schedule};
  const LV2_Feature *features[] = {&mapFeature, &scheduleFeature, nullptr};
  // Taken from the same table the plugin will use, so both sides agree on the numbers. Being
  // mapped first, these three become 1, 2 and 3.
  peer->sequenceType = UridMap(peer, LV2_ATOM__Sequence);
  peer->midiType = UridMap(peer, LV2_MIDI__MidiEvent);
  peer->chunkType = UridMap(peer, LV2_ATOM__Chunk);
  peer->instance = lilv_plugin_instantiate(plugin, PEER_RATE, features);
  if (!peer->instance) {
    fprintf(stderr, "LV2 plugin %s did not instantiate\n", uri);
    lilv_world_free(peer->world);
    delete peer;
    return false;
  }
  // Null when the plugin has no worker interface, which both worker callbacks check for.
  peer->worker = static_cast<const LV2_Worker_Interface *>(
      lilv_instance_get_extension_data(peer->instance, LV2_WORKER__interface));

  uint32_t ports = lilv_plugin_get_num_ports(plugin);
  // The buffers get their final size before any port is connected, since the plugin is given
  // addresses inside them.
  peer->controls.assign(ports, 0);
  peer->silence.assign(PEER_BLOCK, 0);
  peer->left.assign(PEER_BLOCK, 0);
  peer->right.assign(PEER_BLOCK, 0);
  std::vector<float> defaults(ports, 0);
  lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
  LilvNode *input = lilv_new_uri(peer->world, LV2_CORE__InputPort);
  LilvNode *audio = lilv_new_uri(peer->world, LV2_CORE__AudioPort);
  LilvNode *control = lilv_new_uri(peer->world, LV2_CORE__ControlPort);
  LilvNode *atom = lilv_new_uri(peer->world, LV2_ATOM__AtomPort);
  int audioOut = 0;
  for (uint32_t i = 0; i < ports; i++) {
    const LilvPort *port = lilv_plugin_get_port_by_index(plugin, i);
    bool isInput = lilv_port_is_a(plugin, port, input);
    const char *symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
    if (lilv_port_is_a(plugin, port, control)) {
      // lilv reports NaN for a port that declares no default.
      peer->controls[i] = isnan(defaults[i]) ? 0 : defaults[i];
      // Settings are matched by port symbol, the identifier that is unique within an LV2 plugin,
      // not by display name.
      if (patch[0] == 'h')
        for (const auto &setting : HeavyControls)
          if (strcmp(setting[0], symbol) == 0) peer->controls[i] = static_cast<float>(atof(setting[1]));
      lilv_instance_connect_port(peer->instance, i, &peer->controls[i]);
    } else if (lilv_port_is_a(plugin, port, audio)) {
      // Audio inputs share one block of zeros. Just the outputs advance audioOut, so an input
      // listed first does not take the left channel.
      float *buffer = isInput ? peer->silence.data() : audioOut++ == 0 ? peer->left.data() : peer->right.data();
      lilv_instance_connect_port(peer->instance, i, buffer);
    } else if (lilv_port_is_a(plugin, port, atom)) {
      lilv_instance_connect_port(peer->instance, i, isInput ? static_cast<void *>(peer->events) : peer->notify);
    } else {
      lilv_instance_connect_port(peer->instance, i, nullptr);
    }
  }
  lilv_node_free(input);
  lilv_node_free(audio);
  lilv_node_free(control);
  lilv_node_free(atom);
  // NoteOn adds to the header's size, so the header must be valid before the first note. This also
  // needs sequenceType to be mapped already.
  SequenceReset(peer);
  lilv_instance_activate(peer->instance);
  *synth = {peer, NoteOn, Render, Output, Destroy};
  return true;
}

}  // namespace

int main(int argc, char **argv) { return PeerBenchMain(argc, argv, Create); }
