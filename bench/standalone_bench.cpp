// Benchmark of the standalone's audio callback: the time of each 256-frame
// block over a minute of audio with 8 held notes, in every output format.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/instance.h"
#include "hosts/standalone/shell.h"
#include "platform/toolkit/headless/headless.h"

namespace {

// Starts the standalone host on a simulated audio device and MIDI keyboard, then calls its render
// callback directly and times each call. The device and the source are set up before the host
// starts, and the notes are sent after it. For each sample format the block times are sorted to
// give minimum, median and maximum. HOME points at a temporary folder, which is removed at the
// end.
constexpr uint32_t FRAMES = 256;
constexpr double RATE = 48000.0;
// 60 * 48000 / 256 = 11,250 blocks, run once per format.
constexpr uint64_t BLOCKS = static_cast<uint64_t>(60.0 * RATE / FRAMES);

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// Static storage, so it is zero-filled before the host starts and takes no stack space.
MyPlugin instance;

}  // namespace

int main() {
  char folder[] = "/tmp/solvane-bench-standalone-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  setenv("HOME", folder, 1);
  ToolkitHeadlessSetMainThread();
  ToolkitHeadlessAudioDevice device = {};
  device.name = "Speakers";
  device.outputChannels = 2;
  device.sampleRate = RATE;
  device.isDefault = true;
  ToolkitHeadlessAudioSetDevices({device});
  ToolkitMidiSource source = {TOOLKIT_MIDI_ALSA, "Keyboard"};
  ToolkitHeadlessMidiSetSources({source});
  if (!StandaloneHostStart(&instance)) {
    fprintf(stderr, "the instance did not start\n");
    return 1;
  }
  const uint8_t keys[8] = {48, 52, 55, 59, 60, 64, 67, 71};
  for (uint8_t key : keys) {
    // A note-on on the first channel at velocity 100. No note-off follows, so the notes stay held
    // through all three formats.
    const uint8_t on[] = {0x90, key, 100};
    ToolkitHeadlessMidiSend("Keyboard", on, sizeof(on));
  }

  const struct {
    uint8_t mode;
    const char *name;
    uint32_t bytes;
  } formats[] = {{SAMPLE_FORMAT_FLOAT32, "float 32", 4}, {SAMPLE_FORMAT_INT32, "signed 32", 4},
                 {SAMPLE_FORMAT_INT16, "signed 16", 2}};
  printf("audio callback, %u frames at %.0f Hz, 8 held notes, %llu blocks (one minute):\n", FRAMES, RATE,
         static_cast<unsigned long long>(BLOCKS));
  for (const auto &format : formats) {
    StandaloneShell.sampleFormatMode = format.mode;
    // The size must follow the format: 256 frames of two channels take 2,048 bytes at 4 bytes a
    // sample and 1,024 at 2.
    std::vector<uint8_t> bytes(FRAMES * 2 * format.bytes);
    ToolkitAudioBuffer buffer = {2, static_cast<uint32_t>(bytes.size()), bytes.data()};
    // Sized in advance, so storing a time never allocates during the run.
    std::vector<double> times(BLOCKS);
    for (uint64_t b = 0; b < BLOCKS; b++) {
      double start = Now();
      StandaloneHostRenderCallback(nullptr, &buffer, 1, FRAMES);
      times[b] = Now() - start;
    }
    std::sort(times.begin(), times.end());
    // The time one block lasts, 256 / 48000 = 5.33 ms; a callback that takes longer cannot keep
    // up.
    double period = FRAMES / RATE;
    printf("  %-9s  min %7.1f us  median %7.1f us  max %7.1f us  (median %.2f %% of the %.2f ms period)\n",
           format.name, times.front() * 1e6, times[BLOCKS / 2] * 1e6, times.back() * 1e6,
           100.0 * times[BLOCKS / 2] / period, period * 1e3);
  }
  StandaloneHostCloseDevices();
  std::error_code error;
  // With the error argument, a failed removal is not thrown as an exception.
  std::filesystem::remove_all(folder, error);
  return 0;
}
