// Reading per-patch data through message 40: versions, the older curve form,
// curves that fall back on their own, boundaries, and streams cut short.
#include <limits>
#include <string.h>

#include "tests/editor/extras_support.h"

// Builds byte streams from sample content, loads them into the fixture's instance and compares the
// resulting block with what the stream should give. The helpers swap in one curve record at a
// time, so a test can spoil one curve and keep the bytes around it valid. A load that meets a bad
// curve still returns 0, while a bad version or a short stream returns -1. Where a test also
// counts the bytes consumed, it shows whether the reader stayed in step with the records.
class PatchExtrasLoad : public InstanceTest {};

namespace {

// NaN compares false with every number, so a check written as "below 0 or above 1" would let it
// pass. That is why it has cases of its own.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

std::vector<uint8_t> TaggedRecord(uint16_t loopStart, const std::vector<CurvePoint> &points) {
  StreamBytes record;
  record.Tagged({loopStart, points});
  return record.bytes;
}

// The points themselves are valid, so the count is the one thing wrong with the record. All the
// points it announces are really present.
std::vector<uint8_t> TaggedCountRecord(uint16_t count) {
  return TaggedRecord(0, std::vector<CurvePoint>(count, CurvePoint{0.5f, 0.5f, 0.0f}));
}

std::vector<uint8_t> OldRecord(const std::vector<CurvePoint> &points) {
  StreamBytes record;
  record.Old(points);
  return record.bytes;
}

// Nothing follows the two bytes, so the next curve's record begins right after them. A reader that
// took more for this curve would lose its place in the stream.
std::vector<uint8_t> FirstU16Only(uint16_t value) {
  StreamBytes record;
  record.U16(value);
  return record.bytes;
}

// Three points whose middle one is the given point.
std::vector<uint8_t> WithMiddlePoint(CurvePoint middle) {
  // The loop start is 1, not 0, so a refused record also shows that its loop start is dropped
  // along with its points.
  return TaggedRecord(1, {{0.0f, 0.0f, 0.0f}, middle, {1.0f, 1.0f, 0.0f}});
}

// The sample stream with curve `index` replaced by the given record.
std::vector<uint8_t> StreamWithRecord(const ExtrasContent &content, int index, const std::vector<uint8_t> &record,
                                      uint8_t version = 2) {
  StreamBytes stream;
  stream.U8(version);
  for (int c = 0; c < CURVE_COUNT; c++) {
    if (c == index)
      stream.Append(record);
    else
      stream.Tagged(content.curves[c]);
  }
  // The tail needs the version too, because a version 1 stream ends without the two texts.
  stream.Tail(content, version);
  return stream.bytes;
}

}  // namespace

TEST_F(PatchExtrasLoad, LoadReadsEveryVersionFromOneUp) {
  struct Case {
    uint8_t version;
    bool hasTexts;
  };
  // 1 is the lowest version accepted and 255 the highest that fits the byte. Versions above 2 are
  // read with the layout of version 2.
  const Case cases[] = {{1, false}, {2, true}, {3, true}, {255, true}};
  ExtrasContent content = ExtrasContentSample();
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << int(c.version));
    std::vector<uint8_t> bytes = ExtrasStream(content, c.version);
    uint64_t consumed = 0;
    ASSERT_EQ(ExtrasLoad(instance, bytes, &consumed), 0);
    EXPECT_EQ(consumed, bytes.size());
    ExtrasContent expected = content;
    // Without the two texts both come out empty, not "author".
    if (!c.hasTexts) {
      memset(expected.author, 0, sizeof(expected.author));
      memset(expected.text, 0, sizeof(expected.text));
    }
    ExpectExtrasEqual(instance->extras, expected);
  }
}

TEST_F(PatchExtrasLoad, OlderCurveRecordLoadsWithLoopStartZero) {
  ExtrasContent content = ExtrasContentSample();
  const std::vector<CurvePoint> points = {{0.0f, 0.25f, 3.0f}, {0.5f, 0.75f, -3.0f}, {1.0f, 1.0f, 0.0f}};
  // First, middle and last curve: the last one is followed directly by the tail, not by another
  // curve.
  for (int index : {0, 9, CURVE_COUNT - 1}) {
    ASSERT_EQ(ExtrasLoad(instance, StreamWithRecord(content, index, OldRecord(points))), 0);
    ExtrasContent expected = content;
    expected.curves[index] = {0, points};
    ExpectExtrasEqual(instance->extras, expected);
  }
}

TEST_F(PatchExtrasLoad, AnInvalidCurveFallsBackAloneAndTheRestStillLoads) {
  struct Case {
    const char *name;
    std::vector<uint8_t> record;
  };
  // Each record breaks one rule and keeps the others. A first u16 of 0xFF00 ends the record after
  // two bytes, whereas a count of 20001 is refused but its points still have to be read past.
  const Case cases[] = {
      {"first u16 0xFF00", FirstU16Only(0xFF00)},
      {"first u16 0xFF80", FirstU16Only(0xFF80)},
      {"first u16 0xFFFE", FirstU16Only(0xFFFE)},
      {"tagged count 0", TaggedCountRecord(0)},
      {"tagged count 1", TaggedCountRecord(1)},
      {"tagged count 20001", TaggedCountRecord(20001)},
      {"tagged count 65535", TaggedCountRecord(65535)},
      {"older count 1", OldRecord({{0.5f, 0.5f, 0.0f}})},
      {"older count 20001", OldRecord(std::vector<CurvePoint>(20001, CurvePoint{0.5f, 0.5f, 0.0f}))},
      {"x 1.5", WithMiddlePoint({1.5f, 0.5f, 0.0f})},
      {"x below 0", WithMiddlePoint({-0.001f, 0.5f, 0.0f})},
      {"y 1.5", WithMiddlePoint({0.5f, 1.5f, 0.0f})},
      {"y below 0", WithMiddlePoint({0.5f, -0.5f, 0.0f})},
      {"curvature 20.5", WithMiddlePoint({0.5f, 0.5f, 20.5f})},
      {"curvature -20.5", WithMiddlePoint({0.5f, 0.5f, -20.5f})},
      {"x NaN", WithMiddlePoint({NaN, 0.5f, 0.0f})},
      {"y NaN", WithMiddlePoint({0.5f, NaN, 0.0f})},
      {"curvature NaN", WithMiddlePoint({0.5f, 0.5f, NaN})},
      {"x infinite", WithMiddlePoint({Infinity, 0.5f, 0.0f})},
      {"y infinite", WithMiddlePoint({0.5f, -Infinity, 0.0f})},
      {"curvature infinite", WithMiddlePoint({0.5f, 0.5f, Infinity})},
      {"first point invalid", TaggedRecord(0, {{2.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f}})},
      {"older form, point invalid", OldRecord({{0.0f, 0.0f, 0.0f}, {1.0f, NaN, 0.0f}})},
  };
  ExtrasContent content = ExtrasContentSample();
  for (const Case &c : cases) {
    for (int index : {0, 13, CURVE_COUNT - 1}) {
      SCOPED_TRACE(testing::Message() << c.name << " in curve " << index);
      std::vector<uint8_t> bytes = StreamWithRecord(content, index, c.record);
      uint64_t consumed = 0;
      ASSERT_EQ(ExtrasLoad(instance, bytes, &consumed), 0);
      // A refused record must be consumed to its end or the next curve would start at the wrong
      // byte. With a tagged count of 65535 that means 6 + 12 × 65535 = 786426 bytes.
      EXPECT_EQ(consumed, bytes.size());
      ExpectCurveIsFallback(instance->extras->curves[index], index);
      ExtrasContent expected = content;
      // The fallback is a flat line of two points at zero, the same for every index. It differs
      // from the three-point curves that a newly created block gets.
      expected.curves[index] = {0, {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}};
      ExpectExtrasEqual(instance->extras, expected);
    }
  }
}

TEST_F(PatchExtrasLoad, BoundaryPointsAndCountsAreAccepted) {
  std::vector<CurvePoint> longest(CURVE_POINTS_MAX, CurvePoint{0.5f, 0.5f, 0.0f});
  longest.front() = {0.0f, 0.0f, -20.0f};
  longest.back() = {1.0f, 1.0f, 20.0f};
  // The limits themselves are valid: two points at least, curvature of exactly -20 and 20, and a
  // loop start on the last point (19999 of 20000). Two points may share an x, and negative zero
  // passes because it compares equal to 0.
  const CurveContent curves[] = {
      {0, {{0.0f, 0.0f, -20.0f}, {1.0f, 1.0f, 20.0f}}},
      {1, {{0.0f, 1.0f, 20.0f}, {0.0f, 0.0f, -20.0f}, {1.0f, 0.0f, 0.0f}}},
      {0, {{-0.0f, -0.0f, -0.0f}, {1.0f, 1.0f, 0.0f}}},
      {19999, longest},
  };
  ExtrasContent content = ExtrasContentSample();
  for (const CurveContent &curve : curves) {
    SCOPED_TRACE(testing::Message() << curve.points.size() << " points");
    content.curves[5] = curve;
    ASSERT_EQ(ExtrasLoad(instance, ExtrasStream(content)), 0);
    ExpectExtrasEqual(instance->extras, content);
  }
}

TEST_F(PatchExtrasLoad, LevelsThatAreNotNumbersAreRefused) {
  struct Case {
    float stored;
    float loaded;
  };
  // Finite values are clamped to 0..1, so 1.5 loads as 1. Infinity loads as 0, not 1, so it has to
  // be caught before the clamp.
  const Case cases[] = {{NaN, 0.0f}, {Infinity, 0.0f}, {-Infinity, 0.0f}, {1.5f, 1.0f},
                        {-0.5f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.3f, 0.3f}};
  ExtrasContent content = ExtrasContentSample();
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "stored " << c.stored);
    ExtrasContent stored = content;
    // One level in the middle of the table is changed; all the others must come through untouched.
    stored.levels[1][7][1] = c.stored;
    ASSERT_EQ(ExtrasLoad(instance, ExtrasStream(stored)), 0);
    ExtrasContent expected = content;
    expected.levels[1][7][1] = c.loaded;
    ExpectExtrasEqual(instance->extras, expected);
  }
}

TEST_F(PatchExtrasLoad, TextsWithoutTerminatorAreCutAtTheirLastByte) {
  ExtrasContent content = ExtrasContentSample();
  memset(content.author, 'a', sizeof(content.author));
  memset(content.text, 't', sizeof(content.text));
  ASSERT_EQ(ExtrasLoad(instance, ExtrasStream(content)), 0);
  // The stream fills both arrays to the last byte with no zero in them. The loader has to
  // overwrite that last byte, or strlen would run past the array.
  EXPECT_EQ(strlen(instance->extras->author), PATCH_AUTHOR_SIZE - 1u);
  EXPECT_EQ(strlen(instance->extras->text), PATCH_TEXT_SIZE - 1u);
}

TEST_F(PatchExtrasLoad, VersionZeroOrNoVersionFailsAtOnce) {
  std::vector<uint8_t> zero = ExtrasStream(ExtrasContentSample());
  // The rest of the stream stays complete, so the version byte alone causes the failure.
  zero[0] = 0;
  const std::vector<uint8_t> streams[] = {zero, {}};
  for (const std::vector<uint8_t> &bytes : streams) {
    // Starts at a value that the check below refuses, so a count that is left unset is noticed.
    uint64_t consumed = 99;
    EXPECT_EQ(ExtrasLoad(instance, bytes, &consumed), -1);
    // The instance had a block before the call, so the old one is given up even when the load
    // fails this early.
    EXPECT_EQ(instance->extras, nullptr);
    EXPECT_LE(consumed, 1u);
    // The patch loader's recovery puts fresh defaults in place.
    EXPECT_EQ(Hook(HOOK_EXTRAS_CREATE), 0);
    ASSERT_NE(instance->extras, nullptr);
    EXPECT_STREQ(instance->extras->author, "author");
  }
}

TEST_F(PatchExtrasLoad, AStreamCutShortAnywhereFailsWithEveryCurveUsable) {
  // The last curve is longer than the rest of the stream, so a reader that
  // went on after the short read would find enough bytes for masks, levels
  // and texts inside its points.
  ExtrasContent content = ExtrasContentSample();
  // The 100 points make a record of 6 + 1200 = 1206 bytes, against a tail of 12 + 384 + 40 + 240 =
  // 676 in version 2.
  CurveContent &last = content.curves[CURVE_COUNT - 1];
  last.points.clear();
  for (int k = 0; k < 100; k++) last.points.push_back({k / 99.0f, 0.5f, 0.0f});
  for (uint8_t version : {1, 2}) {
    const std::vector<uint8_t> whole = ExtrasStream(content, version);
    uint64_t recordEnds[CURVE_COUNT];
    uint64_t end = 1;
    // Stores the offset just past each record while adding it up: the version byte, then 6 header
    // bytes and 12 for each point. Three points in curve 0 would put its end at 1 + 6 + 36 = 43.
    for (int c = 0; c < CURVE_COUNT; c++) recordEnds[c] = end += 6 + 12 * content.curves[c].points.size();
    // The full length is left out because it would load, and the empty stream because it leaves no
    // block at all.
    for (uint64_t length = 1; length < whole.size(); length++) {
      SCOPED_TRACE(testing::Message() << "version " << int(version) << ", " << length << " bytes");
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + length);
      ASSERT_EQ(ExtrasLoad(instance, cut), -1);
      // The block holds what could be read, and no curve is left without points.
      ASSERT_NE(instance->extras, nullptr);
      for (int c = 0; c < CURVE_COUNT; c++) {
        const Curve &curve = instance->extras->curves[c];
        ASSERT_GE(curve.count, CURVE_POINTS_MIN) << "curve " << c;
        ASSERT_NE(curve.points, nullptr) << "curve " << c;
        // Curves that arrived whole must hold their own content. The one that was cut and those
        // after it need only be usable.
        if (recordEnds[c] <= length) ExpectCurveEquals(curve, content.curves[c], c);
      }
      // Holds for cuts before, inside and after the author text, so the terminator cannot depend
      // on the text having been read.
      EXPECT_EQ(instance->extras->author[PATCH_AUTHOR_SIZE - 1], 0);
    }
  }
}

TEST_F(PatchExtrasLoad, LoadWithoutAReadFunctionFails) {
  EXPECT_EQ(Hook(HOOK_EXTRAS_LOAD, 0, nullptr), -1);
  // As with a bad version, the earlier block is gone after the failure.
  EXPECT_EQ(instance->extras, nullptr);
}
