// Render cost: nanoseconds per voice-sample and the real-time factor for 1, 8
// and 32 held voices at 48 kHz in 256-frame blocks, with the default patch and
// with both generators, every distortion and sync at work; and the cost per
// frame of the silence after a note against a held note (the median of runs);
// and 32 voices with every curve at its 20,000-point limit.
#include "engine/instance.h"
#include "engine/patch_extras.h"
#include "engine/render.h"
#include "engine/voice.h"

#include <algorithm>
#include <chrono>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

// Every curve of the block replaced by count points along a wavy line.
void CurvesFill(MyPlugin *instance, int count) {
  std::vector<CurvePoint> points(count);
  for (int i = 0; i < count; i++) {
    float x = static_cast<float>(i) / static_cast<float>(count - 1);
    points[i] = CurvePoint{x, 0.5f + 0.4f * sinf(40 * x), i % 3 == 0 ? 0.5f : 0.0f};
  }
  for (int c = 0; c < CURVE_COUNT; c++) {
    Curve *curve = &instance->extras->curves[c];
    CurveRelease(curve);
    curve->points = static_cast<CurvePoint *>(calloc(count, sizeof(CurvePoint)));
    memcpy(curve->points, points.data(), count * sizeof(CurvePoint));
    curve->count = static_cast<uint16_t>(count);
    CurveChanged(curve);
  }
}

void Measure(const char *patch, const Setting *settings, int settingCount, int voices, int curvePoints = 0) {
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  InstanceEngineInitialise(instance);
  if (curvePoints) CurvesFill(instance, curvePoints);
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

// Nanoseconds per frame over ten seconds of 256-frame blocks; counts the
// subnormal samples among them.
double TimeBlocks(MyPlugin *instance, uint64_t *subnormals) {
  std::vector<float> out(256 * 2);
  const int blocks = 48000 * 10 / 256;
  *subnormals = 0;
  double seconds = 0;
  for (int b = 0; b < blocks; b++) {
    auto start = std::chrono::steady_clock::now();
    SynthRender(instance, out.data(), 256);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (float x : out) *subnormals += fpclassify(x) == FP_SUBNORMAL;
  }
  return seconds * 1e9 / (blocks * 256.0);
}

// The default patch after one note: held, or released and followed by three
// seconds of silence before the timing starts.
double MeasureTail(bool held, uint64_t *subnormals) {
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  InstanceEngineInitialise(instance);
  instance->sampleRate = 48000;
  instance->samplesPerBeat = 24000;
  std::vector<float> out(256 * 2);
  MidiHandleMessage(instance, 0x90, 60, 100);
  for (int b = 0; b < 48000 / 2 / 256; b++) {
    SynthRender(instance, out.data(), 256);
    instance->noteEventCount = 0;
  }
  if (!held) {
    MidiHandleMessage(instance, 0x80, 60, 0);
    for (int b = 0; b < 48000 * 3 / 256; b++) {
      SynthRender(instance, out.data(), 256);
      instance->noteEventCount = 0;
    }
  }
  double ns = TimeBlocks(instance, subnormals);
  InstanceEngineDestroy(instance);
  free(instance);
  return ns;
}

void MeasureTails() {
  const int runs = 9;
  for (bool held : {true, false}) {
    double figures[runs];
    uint64_t subnormals = 0;
    for (int r = 0; r < runs; r++) figures[r] = MeasureTail(held, &subnormals);
    std::sort(figures, figures + runs);
    printf("default  %-22s %6.2f ns per frame (median of %d, fastest %.2f), %llu subnormal samples in 10 s\n",
           held ? "held note:" : "silence after a note:", figures[runs / 2], runs, figures[0],
           static_cast<unsigned long long>(subnormals));
  }
}

}  // namespace

// With an argument, only the figures whose name starts with it: "silence",
// "default", "heavy" or "20k-pt"; "path=N" renders the voices on path N
// (0 one at a time, 1 four lanes, 2 AVX2, 3 AVX-512) instead of the widest.
int main(int argc, char **argv) {
  const char *group = "";
  for (int a = 1; a < argc; a++) {
    if (strncmp(argv[a], "path=", 5) != 0) {
      group = argv[a];
      continue;
    }
    if (!SynthVoicePathSetForTests(atoi(argv[a] + 5))) {
      fprintf(stderr, "voice path %s is not offered by this processor\n", argv[a] + 5);
      return 1;
    }
  }
  auto wanted = [&](const char *name) { return strncmp(name, group, strlen(group)) == 0; };
  printf("voice path: %s\n", SynthVoicePathName(SynthVoicePathCurrent()));
  if (wanted("silence")) MeasureTails();
  if (wanted("default"))
    for (int voices : {1, 8, 32}) Measure("default", nullptr, 0, voices);
  if (wanted("heavy"))
    for (int voices : {1, 8, 32}) Measure("heavy", Heavy, sizeof(Heavy) / sizeof(Heavy[0]), voices);
  if (wanted("20k-pt")) Measure("20k-pt", nullptr, 0, 32, CURVE_POINTS_MAX);
  return 0;
}
