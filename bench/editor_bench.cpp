// Editor cost on one core: opening the editor (interface parse, panels,
// first paint) at 100 % and 200 %, full paints of the page at 100 %, 150 % and
// 200 %, and the partial paint of the feedback (voice count, scopes) at 100 %.
// Usage: solvane_bench_editor [INTERFACE_FILE] (default: the pack's own).
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/preferences.h"
#include "editor/editor_lifecycle.h"
#include "editor/effect_slots.h"
#include "engine/instance.h"
#include "engine/parameter_ids.h"
#include "engine/parameter_set.h"
#include "platform/instance_lifecycle.h"
#include "platform/toolkit/headless/headless.h"
#include "ui/editor_state.h"
#include "ui/skin.h"
#include "ui/ui_settings.h"
#include "ui/window.h"

namespace {

constexpr int RUNS = 5;
constexpr int OPENS = 20;
constexpr int FULL_PAINTS = 50;
constexpr int PARTIAL_PAINTS = 500;

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

void ScaleSet(int scale) {
  UISettings.UIScale = scale;
  SkinLoad();
}

// The best of RUNS runs (the machine may be shared): seconds per open, from
// the closed editor to its first full paint.
double OpenTime(MyPlugin *instance) {
  double best = 1e9;
  for (int run = 0; run < RUNS; run++) {
    double total = 0;
    for (int i = 0; i < OPENS; i++) {
      double start = Now();
      EditorInitialise(instance->editor, instance);
      EditorPaint(instance, instance->editor, instance, false);
      total += Now() - start;
      EditorDestroy(instance->editor, instance);
    }
    if (total / OPENS < best) best = total / OPENS;
  }
  return best;
}

// Seconds per paint, the best of RUNS runs of count paints.
double PaintTime(MyPlugin *instance, bool partial, int count) {
  double best = 1e9;
  for (int run = 0; run < RUNS; run++) {
    double start = Now();
    for (int i = 0; i < count; i++) EditorPaint(instance, instance->editor, instance, partial);
    double seconds = (Now() - start) / count;
    if (seconds < best) best = seconds;
  }
  return best;
}

}  // namespace

int main(int argc, char **argv) {
  std::string layout;
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      fprintf(stderr, "cannot read %s\n", argv[1]);
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    layout = text.str();
    EditorInterfaceSetForTesting(layout.data(), layout.size());
  }
  char pattern[] = "/tmp/solvane-editor-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  std::string home = pattern;
  setenv("HOME", home.c_str(), 1);
  std::filesystem::create_directories(home + "/Library/Preferences");
  // Folders already chosen, so the editor opens on its main page, not the folders panel.
  std::wstring wideHome(home.begin(), home.end());
  PreferencesWrite(L"UserPatches", (wideHome + L"/Patches").c_str());
  PreferencesWrite(L"UserUnitPresets", (wideHome + L"/Unit Presets").c_str());

  // One core, the one the program starts on.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
  sched_setaffinity(0, sizeof(one), &one);

  ToolkitHeadlessSetMainThread();
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  if (!instance || !InstanceInitialise(instance)) return 1;
  // The composed page: a unit in every effect slot, the editor shown.
  for (int slot = 0; slot < EDITOR_EFFECT_SLOTS; slot++)
    EditorSetParameter(nullptr, instance, PARAM_EFFECT_SLOT_1 + slot, static_cast<float>(1 + slot));
  EffectSlotsSync(instance);
  instance->feedback.editorVisible.store(1, std::memory_order_relaxed);

  ScaleSet(100);
  EditorInitialise(instance->editor, instance);
  printf("page of %llu elements, %d x %d pixels at 100 %%\n",
         static_cast<unsigned long long>(instance->editor->main.count), SkinImages[SKIN_PAGE_MAIN].pixelWidth,
         SkinImages[SKIN_PAGE_MAIN].pixelHeight);
  EditorDestroy(instance->editor, instance);

  for (int scale : {100, 200}) {
    ScaleSet(scale);
    printf("open (parse, panels, first paint) at %d %%: %.3f ms\n", scale, OpenTime(instance) * 1e3);
  }
  for (int scale : {100, 150, 200}) {
    ScaleSet(scale);
    EditorInitialise(instance->editor, instance);
    EditorPaint(instance, instance->editor, instance, false);
    printf("full paint at %d %%: %.4f ms\n", scale, PaintTime(instance, false, FULL_PAINTS) * 1e3);
    EditorDestroy(instance->editor, instance);
  }
  // Partial paints happen while no voice sounds but the engine is not idle
  // (a delay tail): the voice count and the scopes only.
  ScaleSet(100);
  EditorInitialise(instance->editor, instance);
  instance->feedback.soundActive.store(0, std::memory_order_relaxed);
  EditorPaint(instance, instance->editor, instance, false);
  printf("partial paint at 100 %%: %.4f ms\n", PaintTime(instance, true, PARTIAL_PAINTS) * 1e3);
  EditorDestroy(instance->editor, instance);

  InstanceDestroy(instance);
  free(instance);
  UISettings.UIScale = UI_SETTINGS_DEFAULTS.UIScale;
  std::filesystem::remove_all(home);
  return 0;
}
