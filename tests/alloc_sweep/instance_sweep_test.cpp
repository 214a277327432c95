// Allocation-failure sweeps that need an instance: starting and destroying
// the first instance, and loading a patch with its per-patch data from memory.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "content/patch.h"
#include "engine/patch_extras.h"
#include "engine/instance.h"
#include "engine/note.h"
#include "platform/instance_lifecycle.h"
#include "engine/render.h"
#include "tests/support/allocation_failure.h"
#include "tests/support/temp_home.h"

namespace {

class AllocationSweepTest : public TempHome {};

// --- The first instance: initialise, play one note, destroy ---------------

struct InstanceAttempt {
  MyPlugin *instance;
  std::vector<float> out = std::vector<float>(2 * 64);
  bool whole = true;  // every success left a working instance and freed the process state
};

bool InstanceStartAttempt(void *user) {
  InstanceAttempt *attempt = static_cast<InstanceAttempt *>(user);
  MyPlugin *instance = attempt->instance;
  memset(static_cast<void *>(instance), 0, sizeof(*instance));
  if (!InstanceInitialise(instance)) {
    attempt->whole &= InstanceList.count == 0 && InstanceList.items == nullptr;
    return false;
  }
  bool defaults = instance->patch == &instance->currentPatch;
  for (int i = 0; i < PARAMETER_COUNT; i++) defaults &= instance->parameters[i] == ParameterTable[i].defaultValue;
  // A render state that cannot be made renders silence; either way the output is defined.
  instance->sampleRate = 48000;
  instance->samplesPerBeat = 24000;
  MidiHandleMessage(instance, 0x90, 60, 100);
  SynthRender(instance, attempt->out.data(), 64);
  bool finite = true;
  for (float v : attempt->out) finite &= isfinite(v);
  bool last = InstanceDestroy(instance);
  attempt->whole &= defaults && finite && last && InstanceList.count == 0 && InstanceList.items == nullptr;
  return true;
}

// --- Loading a patch from a memory stream ---------------------------------

struct PatchAttempt {
  std::string file;        // the saved patch
  PatchProgram program;    // its values as the saving instance held them
  PatchExtras *extras;     // its per-patch data, from a clean load
  MyPlugin *instance;
  bool loaded;
  std::string broken;      // what the first broken run left, if any
};

bool CurvesEqual(const Curve &a, const Curve &b) {
  return a.count == b.count && a.loopStart == b.loopStart &&
         memcmp(a.points, b.points, a.count * sizeof(CurvePoint)) == 0;
}

bool ExtrasEqual(const PatchExtras *a, const PatchExtras *b) {
  if (!a || !b) return false;
  for (int c = 0; c < CURVE_COUNT; c++)
    if (!CurvesEqual(a->curves[c], b->curves[c])) return false;
  return memcmp(a->trancegateMasks, b->trancegateMasks, sizeof(a->trancegateMasks)) == 0 &&
         memcmp(a->patternDelayLevels, b->patternDelayLevels, sizeof(a->patternDelayLevels)) == 0 &&
         strcmp(a->author, b->author) == 0 && strcmp(a->text, b->text) == 0;
}

MyPlugin *InstanceNew() {
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  if (instance && !InstanceInitialise(instance)) {
    free(instance);
    return nullptr;
  }
  return instance;
}

void InstanceDelete(MyPlugin *instance) {
  if (!instance) return;
  InstanceDestroy(instance);
  free(instance);
}

bool PatchLoadSetUp(void *user) {
  PatchAttempt *attempt = static_cast<PatchAttempt *>(user);
  attempt->instance = InstanceNew();
  return attempt->instance != nullptr;
}

bool PatchLoadRun(void *user) {
  PatchAttempt *attempt = static_cast<PatchAttempt *>(user);
  MemoryStream stream =
      MemoryStreamForReading(reinterpret_cast<const uint8_t *>(attempt->file.data()), attempt->file.size());
  attempt->loaded = PatchLoadFromStream(attempt->instance, &stream);
  return attempt->loaded;
}

// A reported load holds the file's values and per-patch data; a refused one
// keeps the values it had. Either way the instance still renders and is destroyed whole.
bool PatchLoadTearDown(void *user) {
  PatchAttempt *attempt = static_cast<PatchAttempt *>(user);
  MyPlugin *instance = attempt->instance;
  bool whole = true;
  if (attempt->loaded) {
    whole = memcmp(instance->currentPatch.program.data, attempt->program.data, sizeof(attempt->program.data)) == 0 &&
            strcmp(instance->currentPatch.program.name, attempt->program.name) == 0;
    if (!whole && attempt->broken.empty()) attempt->broken = "the values differ from the file's";
    if (!ExtrasEqual(instance->extras, attempt->extras)) {
      whole = false;
      if (attempt->broken.empty()) attempt->broken = "the per-patch data differs from the file's";
    }
  } else {
    for (int i = 0; i < PARAMETER_COUNT; i++) whole &= instance->parameters[i] == ParameterTable[i].defaultValue;
    if (!whole && attempt->broken.empty()) attempt->broken = "a refused load changed the values";
  }
  instance->sampleRate = 48000;
  instance->samplesPerBeat = 24000;
  std::vector<float> out(2 * 64);
  MidiHandleMessage(instance, 0x90, 60, 100);
  SynthRender(instance, out.data(), 64);
  for (float v : out) whole &= isfinite(v);
  InstanceDelete(instance);
  attempt->instance = nullptr;
  return whole;
}

}  // namespace

TEST_F(AllocationSweepTest, FirstInstanceStartAndDestroy) {
  InstanceAttempt attempt;
  attempt.instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  ASSERT_NE(attempt.instance, nullptr);
  // Services the instance can do without (list entry, skin, sample index,
  // per-patch data, history) are left out when they cannot be allocated.
  AllocationSweepResult result = AllocationSweep({nullptr, InstanceStartAttempt, nullptr, &attempt, true});
  free(attempt.instance);
  EXPECT_TRUE(attempt.whole);
  EXPECT_GE(result.allocations, 10);
  RecordProperty("allocations", int(result.allocations));
  RecordProperty("succeeded", int(result.succeeded));
}

TEST_F(AllocationSweepTest, PatchLoadFromStreamWithPerPatchData) {
  // The patch: changed values, a longer curve with a loop, author text.
  MyPlugin *source = InstanceNew();
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source->extras, nullptr);
  for (int i = 0; i < PARAMETER_COUNT; i += 7)
    source->currentPatch.program.data[i] = ParameterTable[i].defaultValue == 0 ? 1 : 0;
  strcpy(source->currentPatch.program.name, "sweep");
  Curve *curve = &source->extras->curves[5];
  CurveRelease(curve);
  curve->points = static_cast<CurvePoint *>(calloc(6, sizeof(CurvePoint)));
  ASSERT_NE(curve->points, nullptr);
  for (int p = 0; p < 6; p++) curve->points[p] = {p / 5.0f, (p % 2) * 0.75f, p - 2.5f};
  curve->count = 6;
  curve->loopStart = 2;
  strcpy(source->extras->author, "sweeper");
  strcpy(source->extras->text, "loaded while allocations fail");
  std::wstring path = Widen(Path("sweep.synthpatch"));
  ASSERT_TRUE(PatchSave(source, path.c_str(), false));

  PatchAttempt attempt = {};
  attempt.file = ReadFile("sweep.synthpatch");
  attempt.extras = PatchExtrasCreate();
  MemoryStream stream =
      MemoryStreamForReading(reinterpret_cast<const uint8_t *>(attempt.file.data()), attempt.file.size());
  ASSERT_TRUE(PatchLoadFromStream(source, &stream));
  attempt.program = source->currentPatch.program;
  std::swap(attempt.extras, source->extras);
  InstanceDelete(source);

  // A lost history entry is the only thing a reported load may do without.
  AllocationSweepResult result = AllocationSweep({PatchLoadSetUp, PatchLoadRun, PatchLoadTearDown, &attempt, true});
  EXPECT_EQ(attempt.broken, "");
  EXPECT_GE(result.allocations, CURVE_COUNT + 1);
  PatchExtrasDestroy(&attempt.extras);
  RecordProperty("allocations", int(result.allocations));
  RecordProperty("succeeded", int(result.succeeded));
}
