// Writing per-patch data through message 39: the exact stream, round trips
// back through message 40, and the result when writes fail.
#include <stdlib.h>
#include <string.h>

#include "tests/editor/extras_support.h"

class PatchExtrasSave : public InstanceTest {};

namespace {

constexpr uint64_t TAIL_BYTES = 12 + 384 + 40 + 240;

// Gives the instance's block the content of the content by hand, without the
// loader, so saving is checked on its own.
void ExtrasFill(PatchExtras *extras, const ExtrasContent &content) {
  for (int c = 0; c < CURVE_COUNT; c++) {
    Curve *curve = &extras->curves[c];
    CurveRelease(curve);
    curve->count = static_cast<uint16_t>(content.curves[c].points.size());
    curve->loopStart = content.curves[c].loopStart;
    curve->points = static_cast<CurvePoint *>(calloc(curve->count, sizeof(CurvePoint)));
    memcpy(curve->points, content.curves[c].points.data(), curve->count * sizeof(CurvePoint));
  }
  memcpy(extras->trancegateMasks, content.masks, sizeof(content.masks));
  memcpy(extras->patternDelayLevels, content.levels, sizeof(content.levels));
  memcpy(extras->author, content.author, sizeof(content.author));
  memcpy(extras->text, content.text, sizeof(content.text));
}

uint64_t TotalPoints(const ExtrasContent &content) {
  uint64_t total = 0;
  for (const CurveContent &curve : content.curves) total += curve.points.size();
  return total;
}

// A sample with the extremes a stream must carry: a curve of 20,000 points,
// the curvature limits, a loop start late in a long curve.
ExtrasContent ExtrasContentWide() {
  ExtrasContent content = ExtrasContentSample();
  CurveContent &longest = content.curves[7];
  longest.points.clear();
  for (int k = 0; k < CURVE_POINTS_MAX; k++)
    longest.points.push_back({static_cast<float>(k) / (CURVE_POINTS_MAX - 1), (k % 3) / 2.0f,
                              k % 2 ? -CURVE_CURVATURE_MAX : CURVE_CURVATURE_MAX});
  longest.loopStart = 19998;
  return content;
}

// Accepts writes until they would pass limit bytes, then fails every write.
struct LimitedWriter {
  MemoryStream stream;
  uint64_t limit;
};

bool LimitedWrite(void *user, uint8_t *bytes, uint64_t count) {
  LimitedWriter *writer = static_cast<LimitedWriter *>(user);
  if (writer->stream.position + count > writer->limit) return false;
  return MemoryStreamWrite(&writer->stream, bytes, count);
}

// Fails only the write call numbered failing (from 0) and takes every other.
struct OneFailureWriter {
  MemoryStream stream;
  int failing;
  int calls;
};

bool OneFailureWrite(void *user, uint8_t *bytes, uint64_t count) {
  OneFailureWriter *writer = static_cast<OneFailureWriter *>(user);
  if (writer->calls++ == writer->failing) return false;
  return MemoryStreamWrite(&writer->stream, bytes, count);
}

}  // namespace

TEST_F(PatchExtrasSave, SaveWritesTheExactStreamAndLoadGivesEveryByteBack) {
  ExtrasContent content = ExtrasContentWide();
  ExtrasFill(instance->extras, content);
  int result = 1;
  std::vector<uint8_t> saved = ExtrasSaved(instance, &result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(saved.size(), 1 + CURVE_COUNT * 6 + 12 * TotalPoints(content) + TAIL_BYTES);
  EXPECT_EQ(saved, ExtrasStream(content));

  uint64_t consumed = 0;
  ASSERT_EQ(ExtrasLoad(Other(), saved, &consumed), 0);
  EXPECT_EQ(consumed, saved.size());
  ExpectExtrasEqual(other->extras, content);
  EXPECT_EQ(ExtrasSaved(other, &result), saved);
  EXPECT_EQ(result, 0);
}

TEST_F(PatchExtrasSave, DefaultBlockSavesToItsLength) {
  int result = 1;
  std::vector<uint8_t> saved = ExtrasSaved(instance, &result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(saved[0], 2);
  EXPECT_EQ(saved.size(), 1 + CURVE_COUNT * 6 + 12 * 3 * CURVE_COUNT + TAIL_BYTES);
}

TEST_F(PatchExtrasSave, SaveFailsWhenTheStreamRunsOutAnywhere) {
  int result = 1;
  const uint64_t full = ExtrasSaved(instance, &result).size();
  ASSERT_EQ(result, 0);
  for (uint64_t limit = 0; limit <= full; limit++) {
    LimitedWriter writer{{}, limit};
    StreamCallbacks callbacks{LimitedWrite, nullptr, &writer};
    EXPECT_EQ(Hook(HOOK_EXTRAS_SAVE, 0, &callbacks), limit == full ? 0 : -1) << "limit " << limit;
    MemoryStreamFree(&writer.stream);
  }
}

TEST_F(PatchExtrasSave, SaveFailsWhenAnySingleWriteFails) {
  // A failure inside one curve record, with every later write succeeding,
  // still has to reach the caller.
  int calls = 0;
  {
    OneFailureWriter counter{{}, -1, 0};
    StreamCallbacks callbacks{OneFailureWrite, nullptr, &counter};
    ASSERT_EQ(Hook(HOOK_EXTRAS_SAVE, 0, &callbacks), 0);
    calls = counter.calls;
    MemoryStreamFree(&counter.stream);
  }
  ASSERT_GT(calls, CURVE_COUNT);
  for (int failing = 0; failing < calls; failing++) {
    OneFailureWriter writer{{}, failing, 0};
    StreamCallbacks callbacks{OneFailureWrite, nullptr, &writer};
    EXPECT_EQ(Hook(HOOK_EXTRAS_SAVE, 0, &callbacks), -1) << "failing call " << failing;
    MemoryStreamFree(&writer.stream);
  }
}

TEST_F(PatchExtrasSave, ACurveWhoseWriteFailsLosesOnlyTheRestOfItsRecord) {
  // Write calls: the version byte, then tag, loop start, count and points of
  // each curve. A failure in curve 1 drops the rest of its record; the
  // records after it follow directly.
  struct Case {
    int failing;
    uint64_t keptOfRecord;  // bytes of curve 1's record written before the failure
  };
  const Case cases[] = {{5, 0}, {6, 2}, {7, 4}, {8, 6}};
  ExtrasContent content = ExtrasContentSample();
  ExtrasFill(instance->extras, content);
  int result = 1;
  const std::vector<uint8_t> whole = ExtrasSaved(instance, &result);
  const uint64_t curve1 = 1 + 6 + 12 * content.curves[0].points.size();
  const uint64_t curve1End = curve1 + 6 + 12 * content.curves[1].points.size();
  for (const Case &c : cases) {
    OneFailureWriter writer{{}, c.failing, 0};
    StreamCallbacks callbacks{OneFailureWrite, nullptr, &writer};
    EXPECT_EQ(Hook(HOOK_EXTRAS_SAVE, 0, &callbacks), -1);
    std::vector<uint8_t> written(writer.stream.data, writer.stream.data + writer.stream.position);
    MemoryStreamFree(&writer.stream);
    std::vector<uint8_t> expected(whole.begin(), whole.begin() + curve1 + c.keptOfRecord);
    expected.insert(expected.end(), whole.begin() + curve1End, whole.end());
    EXPECT_EQ(written, expected) << "failing call " << c.failing;
  }
}

TEST_F(PatchExtrasSave, SaveWithoutABlockOrStreamFails) {
  EXPECT_EQ(Hook(HOOK_EXTRAS_SAVE, 0, nullptr), -1);
  Hook(HOOK_EXTRAS_DESTROY);
  MemoryStream stream{};
  StreamCallbacks callbacks = MemoryStreamWriter(&stream);
  EXPECT_EQ(Hook(HOOK_EXTRAS_SAVE, 0, &callbacks), -1);
  EXPECT_EQ(stream.position, 0u);
  MemoryStreamFree(&stream);
}
