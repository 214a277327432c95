// Tests of the unit stream (hook messages 43 and 44): round trips between
// like units, older and newer row counts, hostile and truncated streams.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <vector>

#include "editor/parameter_controls.h"
#include "editor/unit_stream.h"
#include "engine/parameter_table.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/editor/extras_support.h"

namespace {

// The table is scanned from row 0 up, so the list is in ascending row order. Tests use an index
// into it as the value's position in the stream.
std::vector<int32_t> UnitRows(int32_t unit) {
  std::vector<int32_t> rows;
  for (int32_t row = 0; row < PARAMETER_COUNT; row++)
    if (ParameterTable[row].unit == unit) rows.push_back(row);
  return rows;
}

// A unit's curves form one contiguous index range, and a unit without curves gives an empty list,
// so loops over the result simply do nothing.
std::vector<int32_t> UnitCurves(int32_t unit) {
  std::vector<int32_t> curves;
  int32_t first = 0, count = 0;
  if (UnitCurveRange(unit, &first, &count))
    for (int32_t c = first; c < first + count; c++) curves.push_back(c);
  return curves;
}

// A valid value for the row that differs from its default: position-dependent
// for continuous rows, the default plus one for stepped rows.
float DistinctValue(int32_t row, int32_t position) {
  // Runs from 0.05 at position 0 to 0.89 at position 12, inside 0..1, then repeats: position 13
  // gives 0.05 again.
  if (ParameterIsContinuousKind(ParameterTable[row].kind)) return 0.05f + 0.07f * static_cast<float>(position % 13);
  return floorf(ParameterTable[row].defaultValue) + 1.0f;
}

// The index shifts three of the four heights, so a curve that lands in the wrong place shows up.
// Index 20 gives k = 0.5 and heights 0.6, 0.4, 0.4 and 0.5. Heights stay within 0..1 up to index
// 36, where 0.9 - k reaches 0.
CurveContent DistinctCurve(int32_t index) {
  float k = static_cast<float>(index) / 40.0f;
  return {1, {{0.0f, 0.1f + k, 0.0f}, {0.3f, 0.9f - k, 3.5f}, {0.7f, 0.4f, -7.0f}, {1.0f, k, 12.0f}}};
}

// Sets a curve by sending the content through CurveRead instead of writing the points directly.
// The ASSERT returns from this helper only, so after a failure the calling test goes on.
void CurveFromContent(MyPlugin *instance, int32_t index, const CurveContent &content) {
  StreamBytes bytes;
  bytes.Tagged(content);
  MemoryStream stream = MemoryStreamForReading(bytes.bytes.data(), bytes.bytes.size());
  ASSERT_TRUE(CurveRead(&instance->extras->curves[index], MemoryStreamRead, &stream));
}

std::vector<CurvePoint> CurvePoints(const Curve &curve) {
  return std::vector<CurvePoint>(curve.points, curve.points + curve.count);
}

// Compares bytes, so only bit-identical points match. The empty check keeps memcmp away from the
// pointer of an empty vector, which may be null.
bool PointsEqual(const std::vector<CurvePoint> &a, const std::vector<CurvePoint> &b) {
  return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof(CurvePoint)) == 0);
}

// Live values and every curve, to compare an instance before and after.
struct InstanceSnapshot {
  std::vector<float> values;
  std::vector<std::vector<CurvePoint>> curves;
  // Parallel to curves: entry c of both belongs to curve c.
  std::vector<uint16_t> loopStarts;
};

// Copies everything out, so later loads cannot alter it. It reads instance->extras and therefore
// needs the extras block to exist.
InstanceSnapshot Snapshot(const MyPlugin *instance) {
  InstanceSnapshot snapshot;
  snapshot.values.assign(instance->parameters, instance->parameters + PARAMETER_COUNT);
  for (const Curve &curve : instance->extras->curves) {
    snapshot.curves.push_back(CurvePoints(curve));
    snapshot.loopStarts.push_back(curve.loopStart);
  }
  return snapshot;
}

// Every value except the unit's rows and every curve except the unit's
// curves are as in the snapshot.
void ExpectOthersUnchanged(const MyPlugin *instance, const InstanceSnapshot &before, int32_t unit) {
  for (int32_t row = 0; row < PARAMETER_COUNT; row++) {
    if (ParameterTable[row].unit == unit) continue;
    // An exact comparison, so a NaN in a row outside the unit fails even if it was there before.
    EXPECT_EQ(instance->parameters[row], before.values[row]) << "row " << row;
  }
  std::vector<int32_t> own = UnitCurves(unit);
  for (int32_t c = 0; c < CURVE_COUNT; c++) {
    bool mine = false;
    for (int32_t o : own) mine |= o == c;
    if (mine) continue;
    EXPECT_TRUE(PointsEqual(CurvePoints(instance->extras->curves[c]), before.curves[c])) << "curve " << c;
    EXPECT_EQ(instance->extras->curves[c].loopStart, before.loopStarts[c]) << "curve " << c;
  }
}

// Runs the save hook into a growing memory stream and hands back both the bytes written and the
// hook's result, so a refused save can be checked for leaving no output.
std::vector<uint8_t> UnitSaved(MyPlugin *instance, int32_t unit, int *result) {
  MemoryStream stream{};
  StreamCallbacks callbacks = MemoryStreamWriter(&stream);
  *result = HookOn(instance, HOOK_UNIT_SAVE, unit, &callbacks);
  // The bytes must be copied before MemoryStreamFree releases the buffer. With nothing written the
  // range is empty.
  std::vector<uint8_t> bytes(stream.data, stream.data + stream.position);
  MemoryStreamFree(&stream);
  return bytes;
}

// Runs the load hook with the instance mutex held. The result is kept in a local so that the
// unlock comes before the return on every path.
int UnitLoad(MyPlugin *instance, int32_t unit, const std::vector<uint8_t> &bytes) {
  MemoryStream stream = MemoryStreamForReading(bytes.data(), bytes.size());
  StreamCallbacks callbacks = MemoryStreamReader(&stream);
  pthread_mutex_lock(&instance->instanceMutex);
  int result = HookOn(instance, HOOK_UNIT_LOAD, unit, &callbacks);
  pthread_mutex_unlock(&instance->instanceMutex);
  return result;
}

// Resets the headless toolkit around each test and fails a test that raised a dialog it had not
// announced.
class UnitStreamTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    ToolkitHeadlessReset();
  }
  void TearDown() override {
    // Read before the reset, while the toolkit still holds what the test left behind.
    EXPECT_EQ(ToolkitHeadlessUnexpectedCount(), 0u);
    ToolkitHeadlessReset();
    InstanceTest::TearDown();
  }
  // Gives the unit's rows distinct values and its curves distinct shapes.
  void FillUnit(MyPlugin *target, int32_t unit) {
    // Continuous values depend on the position and not on the unit, so two like units filled this
    // way hold equal values there. Curves depend on their own index and do differ.
    std::vector<int32_t> rows = UnitRows(unit);
    for (size_t i = 0; i < rows.size(); i++)
      EditorSetParameter(nullptr, target, rows[i], DistinctValue(rows[i], static_cast<int32_t>(i)));
    for (int32_t c : UnitCurves(unit)) CurveFromContent(target, c, DistinctCurve(c));
  }
};

struct CopyCase {
  int32_t from, to;
};

// Each case saves a unit from one instance and loads it into a like unit of a second one, then
// compares row by row in list order. The last case copies a unit onto the same unit of the other
// instance.
TEST_F(UnitStreamTest, CopiesValuesByPositionAndCurvesIntoALikeUnit) {
  const CopyCase cases[] = {
      {UNIT_ENVELOPE_1, UNIT_ENVELOPE_3},
      {UNIT_LFO_2, UNIT_LFO_1},
      {UNIT_GENERATOR_1, UNIT_GENERATOR_2},
      {UNIT_MATH_2, UNIT_MATH_1},
      {UNIT_GENERATOR_CURVE + 1, UNIT_GENERATOR_CURVE + 4},
      {UnitKindOfEffect(0, 5), UnitKindOfEffect(2, 5)},
      {UnitKindOfEffect(1, 1), UnitKindOfEffect(0, 1)},
      {UNIT_EFFECT_SLOTS, UNIT_EFFECT_SLOTS},
  };
  for (const CopyCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.to);
    std::vector<int32_t> fromRows = UnitRows(c.from), toRows = UnitRows(c.to);
    std::vector<int32_t> fromCurves = UnitCurves(c.from), toCurves = UnitCurves(c.to);
    // The loops below index both lists with one counter, so unequal lengths must stop the test
    // here.
    ASSERT_EQ(fromRows.size(), toRows.size());
    ASSERT_EQ(fromCurves.size(), toCurves.size());
    FillUnit(instance, c.from);
    // Taken before the load, and anew for each case, because earlier cases have already changed
    // the second instance.
    InstanceSnapshot before = Snapshot(Other());

    int saved = 1;
    std::vector<uint8_t> bytes = UnitSaved(instance, c.from, &saved);
    EXPECT_EQ(saved, 0);
    uint32_t count = 0;
    // Four bytes of count, then four per value; curve data may follow, hence "at least". This also
    // guards the memcpy below.
    ASSERT_GE(bytes.size(), 4u + 4u * fromRows.size());
    memcpy(&count, bytes.data(), 4);
    // The count is the same for every unit: it is compared with row numbers of the whole table and
    // does not say how many values follow.
    EXPECT_EQ(count, 276u);
    EXPECT_EQ(UnitLoad(other, c.to, bytes), 0);

    for (size_t i = 0; i < toRows.size(); i++)
      EXPECT_EQ(other->parameters[toRows[i]], instance->parameters[fromRows[i]]) << "position " << i;
    for (size_t i = 0; i < toCurves.size(); i++) {
      const Curve &got = other->extras->curves[toCurves[i]];
      const Curve &want = instance->extras->curves[fromCurves[i]];
      EXPECT_TRUE(PointsEqual(CurvePoints(got), CurvePoints(want))) << "curve " << toCurves[i];
      EXPECT_EQ(got.loopStart, want.loopStart);
    }
    ExpectOthersUnchanged(other, before, c.to);
  }
}

// Pins the size at 4 + 9 × 4 = 40 bytes. That leaves room for nothing but the count and the
// values, so the stream does not name its unit kind.
TEST_F(UnitStreamTest, EnvelopeCopyCarriesNineValuesAndNoCurve) {
  EXPECT_EQ(UnitRows(UNIT_ENVELOPE_1).size(), 9u);
  EXPECT_TRUE(UnitCurves(UNIT_ENVELOPE_1).empty());
  int saved = 1;
  EXPECT_EQ(UnitSaved(instance, UNIT_ENVELOPE_1, &saved).size(), 4u + 9u * 4u);
}

// A stream holds values only for rows below its count. With count 0 it has none, so every row of
// the unit must fall back to its default while the curve that follows is still read.
TEST_F(UnitStreamTest, RowsAtOrAboveAnOlderCountGetTheirDefaults) {
  struct Case {
    int32_t unit;
    uint32_t count;
  };
  const Case cases[] = {{UnitKindOfEffect(0, 1), 200}, {UNIT_ENVELOPE_1, 60}, {UNIT_LFO_3, 0}, {UNIT_LFO_3, 276}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "unit " << c.unit << " count " << c.count);
    FillUnit(instance, c.unit);
    InstanceSnapshot before = Snapshot(instance);
    std::vector<int32_t> rows = UnitRows(c.unit);
    StreamBytes bytes;
    // Low byte first: 276 is sent as 20, 1, 0, 0. The counts used here fit in the first two bytes.
    bytes.U8(c.count & 0xff), bytes.U8(c.count >> 8), bytes.U8(0), bytes.U8(0);
    std::vector<float> sent;
    for (size_t i = 0; i < rows.size(); i++) {
      if (static_cast<uint32_t>(rows[i]) >= c.count) continue;
      // The shift by 5 makes continuous values differ from those FillUnit stored: position 0 holds
      // 0.05 and is sent 0.40.
      float value = DistinctValue(rows[i], static_cast<int32_t>(i) + 5);
      sent.push_back(value);
      bytes.F32(value);
    }
    for (int32_t curve : UnitCurves(c.unit)) bytes.Tagged(DistinctCurve(curve + 3));
    EXPECT_EQ(UnitLoad(instance, c.unit, bytes.bytes), 0);
    size_t next = 0;
    for (int32_t row : rows) {
      // next advances only for rows below the count, in the same order as the loop that sent them,
      // so each value meets its own row.
      float want = static_cast<uint32_t>(row) < c.count ? sent[next++] : ParameterTable[row].defaultValue;
      EXPECT_EQ(instance->parameters[row], want) << "row " << row;
    }
    for (int32_t curve : UnitCurves(c.unit))
      ExpectCurveEquals(instance->extras->curves[curve], DistinctCurve(curve + 3), curve);
    ExpectOthersUnchanged(instance, before, c.unit);
  }
}

TEST_F(UnitStreamTest, NewerCountShowsTheMessageAndChangesNothing) {
  // 277 is the smallest count refused, one above the 276 that is accepted. 0xffffffff would be -1
  // if read as signed and could then pass for an old count.
  for (uint32_t count : {277u, 300u, 0xffffffffu}) {
    SCOPED_TRACE(count);
    // Clears the dialog of the previous count, so that exactly one is expected in each round.
    ToolkitHeadlessReset();
    FillUnit(instance, UNIT_LFO_1);
    InstanceSnapshot before = Snapshot(instance);
    StreamBytes bytes;
    for (int i = 0; i < 4; i++) bytes.U8(static_cast<uint8_t>(count >> (8 * i)));
    // A full set of values and a curve follow the count, so the refusal cannot come from missing
    // data.
    for (size_t i = 0; i < UnitRows(UNIT_LFO_1).size(); i++) bytes.F32(0.5f);
    bytes.Tagged({0, {{0, 0, 0}, {1, 1, 0}}});
    // Must be announced before the load, or TearDown would count the alert as unexpected.
    ToolkitHeadlessExpectAlert(0);
    EXPECT_EQ(UnitLoad(instance, UNIT_LFO_1, bytes.bytes), -1);
    ASSERT_EQ(ToolkitHeadlessDialogCount(), 1u);
    EXPECT_EQ(ToolkitHeadlessDialogAt(0)->message,
              "The unit preset could not be loaded. It was saved using a newer version of Solvane.");
    ExpectOthersUnchanged(instance, before, UNIT_NONE);  // nothing at all changed
    EXPECT_TRUE(PointsEqual(CurvePoints(instance->extras->curves[18]), before.curves[18]));
  }
}

// Bad values do not fail a load: each is normalised on its own and the result is still 0. A bad
// curve is replaced by its fallback without harming the curves after it.
TEST_F(UnitStreamTest, HostileValuesAreNormalisedAndABadCurveFallsBack) {
  const float hostile[] = {NAN, INFINITY, -INFINITY, -5.0f, 7.5f, 1e30f, -1e30f, 0.25f, 3.7f};
  const int32_t units[] = {UNIT_ENVELOPE_2, UNIT_LFO_1, UNIT_GENERATOR_1, UnitKindOfEffect(0, 2)};
  for (int32_t unit : units) {
    SCOPED_TRACE(unit);
    FillUnit(instance, unit);
    InstanceSnapshot before = Snapshot(instance);
    std::vector<int32_t> rows = UnitRows(unit);
    std::vector<int32_t> curves = UnitCurves(unit);
    StreamBytes bytes;
    bytes.U8(276 & 0xff), bytes.U8(276 >> 8), bytes.U8(0), bytes.U8(0);
    for (size_t i = 0; i < rows.size(); i++) bytes.F32(hostile[i % 9]);
    // First curve: a NaN point; the others stay valid and must still load.
    for (size_t i = 0; i < curves.size(); i++) {
      CurveContent content = DistinctCurve(curves[i]);
      // Only the number is spoiled, not the length, so the next curve still starts at the right
      // byte.
      if (i == 0) content.points[1].y = NAN;
      bytes.Tagged(content);
    }
    EXPECT_EQ(UnitLoad(instance, unit, bytes.bytes), 0);
    for (size_t i = 0; i < rows.size(); i++) {
      float got = instance->parameters[rows[i]];
      // The expected value comes from ParameterNormaliseValue itself, so this checks that the load
      // applies it; the next line separately demands a finite result.
      EXPECT_EQ(got, ParameterNormaliseValue(rows[i], hostile[i % 9])) << "row " << rows[i];
      EXPECT_TRUE(isfinite(got));
    }
    for (size_t i = 0; i < curves.size(); i++) {
      if (i == 0)
        ExpectCurveIsFallback(instance->extras->curves[curves[i]], curves[i]);
      else
        ExpectCurveEquals(instance->extras->curves[curves[i]], DistinctCurve(curves[i]), curves[i]);
    }
    ExpectOthersUnchanged(instance, before, unit);
  }
}

TEST_F(UnitStreamTest, TruncatedStreamAppliesOnlyTheValuesRead) {
  const int32_t unit = UNIT_LFO_2;
  std::vector<int32_t> rows = UnitRows(unit);
  FillUnit(Other(), unit);
  int saved = 1;
  std::vector<uint8_t> whole = UnitSaved(other, unit, &saved);
  ASSERT_EQ(saved, 0);
  // The offset at which the values stop and the curve begins.
  const size_t valuesEnd = 4 + 4 * rows.size();
  // Cut inside the count, after it, inside and after the values, inside the curve.
  for (size_t cut : {size_t{0}, size_t{2}, size_t{4}, size_t{10}, size_t{4 + 4 * 2}, valuesEnd, valuesEnd + 5,
                     whole.size() - 1}) {
    SCOPED_TRACE(cut);
    // An earlier cut may have loaded values, so each round starts again from the defaults.
    for (int32_t row : rows) EditorSetParameter(nullptr, instance, row, ParameterTable[row].defaultValue);
    // Curve 19 belongs to this unit. It gets a shape of its own first, so that finding the
    // fallback afterwards proves the load put it there.
    CurveFromContent(instance, 19, DistinctCurve(7));
    InstanceSnapshot before = Snapshot(instance);
    std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<long>(cut));
    EXPECT_EQ(UnitLoad(instance, unit, bytes), 0);
    // Counts whole values only: a cut at 10 gives (10 - 4) / 4 = 1, and the two odd bytes are
    // dropped. Below 4 the unsigned subtraction would wrap, hence the test. Cuts inside the curve
    // can give more than rows.size(), which the loop never reaches.
    size_t readable = cut < 4 ? 0 : (cut - 4) / 4;
    for (size_t i = 0; i < rows.size(); i++) {
      // Rows the stream ended before keep their old value, unlike rows above an older count, which
      // go to their defaults.
      float want = i < readable ? other->parameters[rows[i]] : before.values[rows[i]];
      EXPECT_EQ(instance->parameters[rows[i]], want) << "position " << i;
    }
    ExpectCurveIsFallback(instance->extras->curves[19], 19);
    ExpectOthersUnchanged(instance, before, unit);
  }
}

// Nothing in the stream tells the kinds apart, so the load succeeds and reads foreign bytes as
// values and curves. What must hold is that the unit ends up valid and the rest is untouched.
TEST_F(UnitStreamTest, StreamOfAnotherUnitKindLeavesAValidUnit) {
  FillUnit(Other(), UNIT_GENERATOR_1);
  int saved = 1;
  std::vector<uint8_t> bytes = UnitSaved(other, UNIT_GENERATOR_1, &saved);
  const int32_t units[] = {UNIT_LFO_1, UNIT_ENVELOPE_1, UNIT_MATH_1, UNIT_GENERATOR_CURVE};
  for (int32_t unit : units) {
    SCOPED_TRACE(unit);
    InstanceSnapshot before = Snapshot(instance);
    EXPECT_EQ(UnitLoad(instance, unit, bytes), 0);
    for (int32_t row : UnitRows(unit))
      EXPECT_EQ(instance->parameters[row], ParameterNormaliseValue(row, instance->parameters[row]));
    for (int32_t c : UnitCurves(unit)) {
      const Curve &curve = instance->extras->curves[c];
      ASSERT_GE(curve.count, CURVE_POINTS_MIN);
      for (uint16_t p = 0; p < curve.count; p++) {
        // Both comparisons are false for NaN, so this rejects it along with points outside the
        // range.
        EXPECT_TRUE(curve.points[p].x >= 0.0f && curve.points[p].x <= 1.0f);
        EXPECT_TRUE(curve.points[p].y >= 0.0f && curve.points[p].y <= 1.0f);
      }
    }
    ExpectOthersUnchanged(instance, before, unit);
  }
}

// A write callback with a byte budget, which is whatever user points to and not a fixed four. A
// write that does not fit is refused whole and leaves the budget as it was.
bool FailAfterFour(void *user, uint8_t *, uint64_t count) {
  uint64_t *left = static_cast<uint64_t *>(user);
  if (*left < count) return false;
  *left -= count;
  return true;
}

TEST_F(UnitStreamTest, SaveReportsAFailedWriteAndRefusesNoUnit) {
  // Room for nothing, for the count alone, for the count and two values, and 23 bytes: the count,
  // four values and 3 bytes over.
  for (uint64_t room : {uint64_t{0}, uint64_t{4}, uint64_t{12}, uint64_t{4 + 4 * 4 + 3}}) {
    SCOPED_TRACE(room);
    // The callback counts this down, so it needs a fresh copy for each round.
    uint64_t left = room;
    StreamCallbacks failing{FailAfterFour, nullptr, &left};
    EXPECT_EQ(Hook(HOOK_UNIT_SAVE, UNIT_LFO_1, &failing), -1);
  }
  int result = 0;
  EXPECT_TRUE(UnitSaved(instance, UNIT_NONE, &result).empty());
  EXPECT_EQ(result, -1);
  InstanceSnapshot before = Snapshot(instance);
  // The zero bytes begin with a count of 0, which other units accept, so the refusal is due to the
  // unit.
  EXPECT_EQ(UnitLoad(instance, UNIT_NONE, std::vector<uint8_t>(64, 0)), -1);
  ExpectOthersUnchanged(instance, before, UNIT_NONE);
}

TEST_F(UnitStreamTest, WithoutABlockTheDefaultCurvesAreSavedAndValuesStillLoad) {
  // Must come before the extras block is destroyed, since it also writes the unit's curve there.
  FillUnit(instance, UNIT_LFO_3);
  int saved = 1;
  Hook(HOOK_EXTRAS_DESTROY);
  std::vector<uint8_t> bytes = UnitSaved(instance, UNIT_LFO_3, &saved);
  EXPECT_EQ(saved, 0);
  // The curve in the stream has nowhere to go, yet the load reports success.
  EXPECT_EQ(UnitLoad(instance, UNIT_LFO_1, bytes), 0);  // no block: values only
  Hook(HOOK_EXTRAS_CREATE);
  EXPECT_EQ(UnitLoad(instance, UNIT_LFO_1, bytes), 0);
  // Curve 20 is the saved unit's and curve 18 the target's. The shape set by FillUnit went with
  // the block, so the default shape of curve 20 was saved in its place.
  const CurvePoint *shape = CurveDefaultPoints(20);
  std::vector<CurvePoint> want(shape, shape + CURVE_DEFAULT_POINT_COUNT);
  EXPECT_TRUE(PointsEqual(CurvePoints(instance->extras->curves[18]), want));
  std::vector<int32_t> from = UnitRows(UNIT_LFO_3), to = UnitRows(UNIT_LFO_1);
  for (size_t i = 0; i < to.size(); i++) EXPECT_EQ(instance->parameters[to[i]], instance->parameters[from[i]]);
}

}  // namespace
