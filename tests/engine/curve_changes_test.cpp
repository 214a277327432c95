// Curve evaluation by bisection against the linear search it replaced, and the
// change counts every engine-side curve writer leaves for the render's tables.
#include "base/stream.h"
#include "engine/patch_extras.h"
#include "engine/render.h"
#include "tests/engine/voice_reference.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <set>
#include <vector>

namespace {

// A curve of count points with sorted x, runs of equal x among them.
void CurveMake(Curve *curve, int count, uint32_t seed, uint16_t loopStart) {
  // Every case refills the same curve, so the points of the previous case have to go before the
  // pointer is overwritten.
  CurveRelease(curve);
  curve->points = static_cast<CurvePoint *>(calloc(count, sizeof(CurvePoint)));
  float x = 0;
  for (int i = 0; i < count; i++) {
    seed = seed * 1103515245u + 12345u;
    // About one point in five keeps the x before it. The others move on by less than 2 / count,
    // roughly 1 / count on average, so short and long curves cover a similar range: with 1000
    // points a step stays under 0.002.
    if (i > 0 && (seed >> 8) % 5 != 0) x += static_cast<float>((seed >> 16) & 0xFF) / (256.0f * count) * 2;
    if (x > 1) x = 1;
    // The remainder becomes an int before 20 is taken off: 5 gives -15, where unsigned arithmetic
    // would wrap to a huge value.
    curve->points[i] = CurvePoint{x, static_cast<float>((seed >> 4) & 0x3FF) / 1023.0f,
                                  static_cast<float>(static_cast<int>((seed >> 12) % 41) - 20)};
  }
  curve->count = static_cast<uint16_t>(count);
  curve->loopStart = loopStart;
  CurveChanged(curve);
}

}  // namespace

TEST(CurveEvaluate, BisectionFindsTheSegmentTheLinearSearchFound) {
  Curve curves[1] = {};
  const int counts[] = {2, 3, 7, 64, 1000, CURVE_POINTS_MAX};
  for (int count : counts) {
    for (uint16_t loopStart : {uint16_t{0}, static_cast<uint16_t>(count / 2)}) {
      CurveMake(&curves[0], count, 77u + count, loopStart);
      std::vector<float> xs = {-1.0f, -0.0f, 0.0f, 1.0f, 1.5f, NAN, INFINITY, -INFINITY, 1e-30f};
      // Curves of up to 49 points have every point tried, longer ones a sample of them: 1000
      // points are taken 21 apart.
      for (int i = 0; i < count; i += 1 + count / 50) {
        float px = curves[0].points[i].x;
        xs.push_back(px);
        // The nearest floats on either side of a point are where a wrong comparison in the
        // bisection would pick the neighbouring segment.
        xs.push_back(nextafterf(px, 2.0f));
        xs.push_back(nextafterf(px, -1.0f));
      }
      for (int k = 0; k <= 300; k++) xs.push_back(k / 300.0f);
      for (bool looped : {false, true})
        for (float x : xs) {
          float expected = ReferenceCurveEvaluate(curves, 0, looped, x);
          float actual = SynthCurveEvaluate(curves, 0, looped, x);
          // Comparing bits lets a NaN match the same NaN and tells -0 from 0, neither of which a
          // float comparison does.
          EXPECT_EQ(memcmp(&expected, &actual, sizeof(float)), 0)
              << count << " points, x " << x << ", loop " << looped << ": " << expected << " " << actual;
        }
    }
  }
  CurveRelease(&curves[0]);
}

TEST(CurveChanges, EveryWriterGivesANewCount) {
  // Holding 0 from the start makes a count that was never set fail like a repeated one.
  std::set<uint64_t> seen = {0};
  auto fresh = [&](const Curve &curve, const char *writer) {
    EXPECT_TRUE(seen.insert(curve.changes).second) << writer;
  };
  PatchExtras *extras = PatchExtrasCreate();
  ASSERT_NE(extras, nullptr);
  for (const Curve &curve : extras->curves) fresh(curve, "create");

  // Randomising writes the points of some units' curves: each curve it
  // changed has a new count.
  std::vector<std::vector<CurvePoint>> before;
  for (const Curve &curve : extras->curves) before.emplace_back(curve.points, curve.points + curve.count);
  PatchExtrasRandomise(extras, -1);  // every unit
  int changed = 0;
  for (int c = 0; c < CURVE_COUNT; c++) {
    const Curve &curve = extras->curves[c];
    // An untouched curve still has the count recorded at creation, which fresh would reject as a
    // repeat.
    if (memcmp(before[c].data(), curve.points, curve.count * sizeof(CurvePoint)) == 0) continue;
    changed++;
    fresh(curve, "randomise");
  }
  // Without this, a randomise that changed nothing would skip every curve above and pass.
  EXPECT_GT(changed, 0);

  MemoryStream saved = {};
  StreamCallbacks writer = MemoryStreamWriter(&saved);
  ASSERT_EQ(PatchExtrasSave(extras, &writer), 0);
  PatchExtras *loaded = nullptr;
  MemoryStream reading = MemoryStreamForReading(saved.data, saved.position);
  StreamCallbacks reader = MemoryStreamReader(&reading);
  ASSERT_EQ(PatchExtrasLoad(&loaded, &reader), 0);
  for (const Curve &curve : loaded->curves) fresh(curve, "load");

  // One curve now goes through three writers in a row, and each must leave a count unlike all
  // those before it, even the release that drops the points.
  Curve *curve = &loaded->curves[2];
  ASSERT_TRUE(CurveSetFallback(curve));
  fresh(*curve, "fallback");
  CurveRelease(curve);
  fresh(*curve, "release");

  MemoryStream one = {};
  StreamCallbacks oneWriter = MemoryStreamWriter(&one);
  ASSERT_TRUE(CurveWrite(&extras->curves[7], oneWriter.write, oneWriter.user));
  MemoryStream oneReading = MemoryStreamForReading(one.data, one.position);
  StreamCallbacks oneReader = MemoryStreamReader(&oneReading);
  ASSERT_TRUE(CurveRead(curve, oneReader.read, oneReader.user));
  fresh(*curve, "read");

  MemoryStreamFree(&one);
  MemoryStreamFree(&saved);
  PatchExtrasDestroy(&loaded);
  PatchExtrasDestroy(&extras);
}
