// Render cost: nanoseconds per voice-sample and the real-time factor for 1, 8
// and 32 held voices at 48 kHz in 256-frame blocks, with the default patch and
// with both generators, every distortion and sync at work.
#include "engine/instance.h"
#include "engine/render.h"

#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <vector>

namespace {

struct Setting {
  int32_t index;
  float value;
};

const Setting Heavy[] = {
    {PARAM_GENERATOR_2_ENABLE, 1},       {PARAM_GENERATOR_1_DISTORTION_2, 0.7f}, {PARAM_GENERATOR_1_DISTORTION_3, 0.5f},
    {PARAM_GENERATOR_2_DISTORTION_1, 0.8f}, {PARAM_GENERATOR_2_DISTORTION_2, 0.6f}, {PARAM_GENERATOR_2_DISTORTION_3, 0.4f},
    {PARAM_GENERATOR_1_SYNC_AMOUNT, 0.6f}, {PARAM_GENERATOR_2_SYNC_AMOUNT, 0.3f},  {PARAM_FILTER_RESONANCE, 0.5f},
    {PARAM_FILTER_DRIVE, 0.4f},
};

void Measure(const char *patch, const Setting *settings, int settingCount, int voices) {
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  InstanceEngineInitialise(instance);
  instance->sampleRate = 48000;
  instance->samplesPerBeat = 24000;
  for (int i = 0; i < settingCount; i++) instance->renderParameters[settings[i].index] = settings[i].value;
  instance->renderParameters[PARAM_AMP_RELEASE_TIME] = 1;
  for (int v = 0; v < voices; v++) MidiHandleMessage(instance, 0x90, 36 + v, 100);
  std::vector<float> out(256 * 2);
  SynthRender(instance, out.data(), 256);
  instance->noteEventCount = 0;

  const int blocks = 48000 * 10 / 256;
  auto start = std::chrono::steady_clock::now();
  for (int b = 0; b < blocks; b++) SynthRender(instance, out.data(), 256);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double audio = blocks * 256 / 48000.0;
  printf("%-8s %2d voices: %6.1f ns per voice-sample, %7.1f x real time\n", patch, voices,
         seconds * 1e9 / (blocks * 256.0 * voices), audio / seconds);
  InstanceEngineDestroy(instance);
  free(instance);
}

}  // namespace

int main() {
  for (int voices : {1, 8, 32}) Measure("default", nullptr, 0, voices);
  for (int voices : {1, 8, 32}) Measure("heavy", Heavy, sizeof(Heavy) / sizeof(Heavy[0]), voices);
  return 0;
}
