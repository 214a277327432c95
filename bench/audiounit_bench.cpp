// The plug-in through the host calls: CPU seconds per audio second for 1, 8
// and 32 held voices at 48 kHz in 256-frame blocks, and the heap allocations
// of 10,000 renders with 32 held notes after a warm-up (there must be none).
#include "hosts/audiounit/instrument.h"
#include "platform/audiounit/audio_unit_calls.h"
#include "bench/allocation_counter.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <vector>

namespace {

// Loads the plug-in with dlopen and drives it as a host does: open a unit from the factory, set
// its format and block size, initialise it, hold notes, then render block after block. Each
// measurement opens its own unit and renders some unmeasured blocks first. The voice timings run
// before the allocation count, and the exit code is 0 only when that count is zero.
constexpr uint32_t BlockFrames = 256;
constexpr double SampleRate = 48000;

// One open unit and the memory it renders into. The buffer list points into left and right, so
// these must not be resized during a render.
struct Host {
  AudioUnit unit;
  std::vector<float> left, right;
  std::vector<uint8_t> listMemory;
  double sampleTime;
};

bool HostOpen(AudioComponentFactoryFunction factory, Host *host) {
  AudioComponentDescription description = {kAudioUnitType_MusicDevice, INSTRUMENT_SUBTYPE, INSTRUMENT_MANUFACTURER,
                                           0, 0};
  if (AudioComponentInstanceOpen(factory, &description, &host->unit) != noErr) return false;
  // The channels are not interleaved, so the bytes per packet and per frame describe one channel:
  // 4 bytes for one 32-bit float, although the format has 2 channels.
  AudioStreamBasicDescription format = {SampleRate, kAudioFormatLinearPCM,
                                        kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked |
                                            kAudioFormatFlagIsNonInterleaved,
                                        4, 1, 4, 2, 32, 0};
  uint32_t frames = BlockFrames;
  // The format and the largest block go in before AudioUnitInitialize, so the unit prepares itself
  // for exactly these renders.
  if (AudioUnitSetProperty(host->unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format,
                           sizeof(format)) != noErr ||
      AudioUnitSetProperty(host->unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames,
                           sizeof(frames)) != noErr ||
      AudioUnitInitialize(host->unit) != noErr)
    return false;
  host->left.assign(BlockFrames, 0);
  host->right.assign(BlockFrames, 0);
  // AudioBufferList declares room for a single buffer, so a list of two lives in raw bytes of the
  // computed size.
  host->listMemory.assign(AudioBufferListSize(2), 0);
  host->sampleTime = 0;
  return true;
}

bool HostRender(Host *host) {
  AudioBufferList *list = reinterpret_cast<AudioBufferList *>(host->listMemory.data());
  // The list is filled again for each render, because a unit may replace the data pointers and
  // sizes it is handed.
  list->mNumberBuffers = 2;
  list->mBuffers[0] = {1, BlockFrames * 4, host->left.data()};
  list->mBuffers[1] = {1, BlockFrames * 4, host->right.data()};
  AudioTimeStamp stamp = {};
  stamp.mSampleTime = host->sampleTime;
  stamp.mFlags = kAudioTimeStampSampleTimeValid;
  AudioUnitRenderActionFlags flags = 0;
  // Moves the timeline on by one block, so that successive renders are contiguous: 0, 256, 512.
  host->sampleTime += BlockFrames;
  return AudioUnitRender(host->unit, &flags, &stamp, 0, BlockFrames, list) == noErr;
}

double ProcessSeconds() {
  timespec now;
  // CPU time of the whole process, all threads included; time spent waiting does not count.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

bool HoldNotes(Host *host, int voices) {
  // Note-on messages for consecutive keys at velocity 100: 32 voices hold keys 36 to 67. No
  // note-off follows, so the keys stay down for the whole measurement.
  for (int v = 0; v < voices; v++)
    if (MusicDeviceMIDIEvent(host->unit, 0x90, 36 + v, 100, 0) != noErr) return false;
  return true;
}

bool MeasureVoices(AudioComponentFactoryFunction factory, int voices) {
  Host host;
  if (!HostOpen(factory, &host) || !HoldNotes(&host, voices)) return false;
  // 16 blocks are 4096 frames, about 85 ms of audio, rendered before the clock starts.
  for (int b = 0; b < 16; b++) HostRender(&host);
  // 48000 × 10 / 256 gives 1875 blocks, exactly ten seconds of audio.
  const int blocks = static_cast<int>(SampleRate * 10 / BlockFrames);
  double start = ProcessSeconds();
  for (int b = 0; b < blocks; b++)
    if (!HostRender(&host)) return false;
  double seconds = ProcessSeconds() - start;
  double audio = blocks * BlockFrames / SampleRate;
  // For example, 0.5 CPU seconds for the 1875 blocks prints as 0.0500 and 266.7 us per block,
  // while a block lasts about 5333 us in real time.
  printf("%2d voices: %.4f CPU seconds per audio second, %.1f us per %u-frame block\n", voices, seconds / audio,
         seconds * 1e6 / blocks, BlockFrames);
  AudioComponentInstanceDispose(host.unit);
  return true;
}

bool MeasureAllocations(AudioComponentFactoryFunction factory) {
  Host host;
  if (!HostOpen(factory, &host) || !HoldNotes(&host, 32)) return false;
  for (int b = 0; b < 64; b++) HostRender(&host);
  // Read after the notes have started and the warm-up is done, so only allocations made during the
  // 10000 renders enter the difference.
  uint64_t before = BenchAllocations.load(std::memory_order_relaxed);
  for (int b = 0; b < 10000; b++)
    if (!HostRender(&host)) return false;
  uint64_t allocations = BenchAllocations.load(std::memory_order_relaxed) - before;
  printf("32 held notes: %llu heap allocations in 10000 renders after warm-up\n",
         static_cast<unsigned long long>(allocations));
  AudioComponentInstanceDispose(host.unit);
  return allocations == 0;
}

}  // namespace

int main() {
  // Set before the plug-in loads, so code that runs at load time already sees this HOME, and
  // PreferencesPath leads away from the user's own settings.
  setenv("HOME", "/nonexistent-solvane-bench-home", 1);
  void *plugin = dlopen(SOLVANE_AU_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!plugin) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  AudioComponentFactoryFunction factory =
      reinterpret_cast<AudioComponentFactoryFunction>(dlsym(plugin, "MyInstrumentFactory"));
  if (!factory) return 1;
  uint64_t opening = BenchAllocations.load();
  for (int voices : {1, 8, 32})
    if (!MeasureVoices(factory, voices)) return 1;
  if (BenchAllocations.load() == opening) {
    fprintf(stderr, "the plug-in's allocations are not counted\n");
    return 1;
  }
  return MeasureAllocations(factory) ? 0 : 1;
}
