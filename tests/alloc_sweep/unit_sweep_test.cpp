// Allocation-failure sweep of a unit load (hook message 44): a load that
// reports success holds the stream's curves; one that fails says so.
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "base/stream.h"
#include "content/editor_hook.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "engine/patch_extras.h"
#include "tests/support/allocation_failure.h"
#include "tests/support/instance_fixture.h"
#include "tests/support/temp_home.h"

namespace {

// Saves one unit with a known curve, then reloads it into a new instance for each attempt while
// allocations fail. UnitAttempt carries the saved bytes and expected points through set-up, run
// and tear-down, and the tear-down compares the curves before deleting the instance. Mismatches
// gather in whole, which the test checks after the sweep.
class UnitLoadSweepTest : public TempHome {};

struct UnitAttempt {
  std::vector<uint8_t> stream;        // the saved unit
  std::vector<CurvePoint> points[CURVE_COUNT];  // its curves as saved
  MyPlugin *instance;
  int result;
  bool whole = true;
};

// Holds the instance mutex around the hook call; both the save and the load go through here.
int UnitHook(MyPlugin *instance, int message, void *data) {
  pthread_mutex_lock(&instance->instanceMutex);
  int result = SynthEditorHook(instance, instance->editor, instance, message, UNIT_LFO_1, data);
  pthread_mutex_unlock(&instance->instanceMutex);
  return result;
}

bool UnitLoadSetUp(void *user) {
  UnitAttempt *attempt = static_cast<UnitAttempt *>(user);
  attempt->instance = TestInstanceNew();
  // The tear-down reads extras->curves without a check, so an instance that came up without extras
  // counts as a failed set-up.
  return attempt->instance && attempt->instance->extras;
}

bool UnitLoadRun(void *user) {
  UnitAttempt *attempt = static_cast<UnitAttempt *>(user);
  // Built anew for each run, so every load reads from the first byte.
  MemoryStream stream = MemoryStreamForReading(attempt->stream.data(), attempt->stream.size());
  StreamCallbacks callbacks = MemoryStreamReader(&stream);
  attempt->result = UnitHook(attempt->instance, HOOK_UNIT_LOAD, &callbacks);
  return attempt->result == 0;
}

bool UnitLoadTearDown(void *user) {
  UnitAttempt *attempt = static_cast<UnitAttempt *>(user);
  int32_t first = 0, count = 0;
  UnitCurveRange(UNIT_LFO_1, &first, &count);
  for (int32_t c = first; c < first + count; c++) {
    const Curve &curve = attempt->instance->extras->curves[c];
    // The counts are compared first, so memcmp never reads past the saved points.
    bool same = curve.count == attempt->points[c].size() &&
                memcmp(curve.points, attempt->points[c].data(), curve.count * sizeof(CurvePoint)) == 0;
    // Every curve is in use either way; a reported load holds the saved points.
    attempt->whole &= curve.count >= CURVE_POINTS_MIN && (attempt->result != 0 || same);
  }
  TestInstanceDelete(attempt->instance);
  attempt->instance = nullptr;
  // Returns true even after a mismatch, since the verdict is kept in whole.
  return true;
}

}  // namespace

TEST_F(UnitLoadSweepTest, ACurveThatCannotBeAllocatedFailsTheLoad) {
  MyPlugin *source = TestInstanceNew();
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source->extras, nullptr);
  int32_t first = 0, count = 0;
  ASSERT_TRUE(UnitCurveRange(UNIT_LFO_1, &first, &count));
  Curve *curve = &source->extras->curves[first];
  // The old points are released before the pointer is overwritten, or they would leak.
  CurveRelease(curve);
  curve->points = static_cast<CurvePoint *>(calloc(5, sizeof(CurvePoint)));
  ASSERT_NE(curve->points, nullptr);
  // Point 3, for example, becomes {0.75, 0.5, 1.0}.
  for (int p = 0; p < 5; p++) curve->points[p] = {p / 4.0f, (p % 2) * 0.5f, p - 2.0f};
  curve->count = 5;

  UnitAttempt attempt;
  MemoryStream saved{};
  StreamCallbacks writer = MemoryStreamWriter(&saved);
  ASSERT_EQ(UnitHook(source, HOOK_UNIT_SAVE, &writer), 0);
  // After the save, position is the number of bytes written. They are copied out before the
  // stream's memory is freed.
  attempt.stream.assign(saved.data, saved.data + saved.position);
  MemoryStreamFree(&saved);
  // The expected points are copied while source still owns them; it is deleted right after.
  for (int32_t c = first; c < first + count; c++) {
    const Curve &own = source->extras->curves[c];
    attempt.points[c].assign(own.points, own.points + own.count);
  }
  TestInstanceDelete(source);

  AllocationSweepResult result = AllocationSweep({UnitLoadSetUp, UnitLoadRun, UnitLoadTearDown, &attempt, false});
  EXPECT_TRUE(attempt.whole);
  EXPECT_GE(result.allocations, count);
}
