// Per-patch data through the hook on real instances: the defaults of
// message 37, release by 38, randomising by 41 and the messages that do nothing.
#include <stdlib.h>
#include <string.h>

#include "tests/editor/extras_support.h"

// Sends messages to a real instance and inspects the per-patch block they leave behind. The
// default tests read the block as the fixture's instance creates it, then release it. The
// randomise tests seed rand, send the message and replay the same draws to predict each point.
// Whether a message left the block alone is judged by saving it before and after and comparing the
// bytes.
class PatchExtrasDefaults : public InstanceTest {};
class PatchExtrasRandomise : public InstanceTest {};
class SynthEditorHookMessages : public InstanceTest {};

namespace {

// Deep copy of every curve, to see what a message left alone.
struct CurvesCopy {
  // Owns its points, so it keeps the old values when a message rewrites the block's points in
  // place.
  std::vector<CurveContent> curves;
};

CurvesCopy CurvesCopyOf(const PatchExtras *extras) {
  CurvesCopy copy;
  for (const Curve &curve : extras->curves)
    copy.curves.push_back({curve.loopStart, std::vector<CurvePoint>(curve.points, curve.points + curve.count)});
  return copy;
}

// Must match the hook's own conversion draw for draw. With a RAND_MAX of 2147483647 the largest
// draw rounds up to 2147483648 as a float, so the result can be exactly 1.
float RandomUnit() { return static_cast<float>(rand()) / 2147483648.0f; }

}  // namespace

TEST_F(PatchExtrasDefaults, CreateFillsTheDefaults) {
  struct Group {
    std::vector<int> curves;
    std::vector<CurvePoint> points;
  };
  const Group groups[] = {
      {{0, 1, 2, 3, 4, 5}, {{0.0f, 0.0f, 0.0f}, {0.0625f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f}}},
      {{13, 14}, {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f}}},
      {{6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
       {{0.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}},
  };
  const PatchExtras *extras = instance->extras;
  // The lists hold 6 + 2 + 24 = 32 indices. The total is checked against CURVE_COUNT so that a
  // curve missing from the lists does not go unnoticed.
  int covered = 0;
  for (const Group &group : groups)
    for (int c : group.curves) {
      ExpectCurveEquals(extras->curves[c], {0, group.points}, c);
      EXPECT_EQ(extras->curves[c].snapshot, nullptr);
      EXPECT_EQ(extras->curves[c].snapshotCount, 0);
      covered++;
    }
  EXPECT_EQ(covered, CURVE_COUNT);

  for (int i = 0; i < PATCH_EFFECT_INSTANCE_COUNT; i++) {
    EXPECT_EQ(extras->trancegateMasks[i][0], 0x7575);
    EXPECT_EQ(extras->trancegateMasks[i][1], 0x7575);
    for (int s = 0; s < PATTERN_DELAY_STEP_COUNT; s++) {
      // Steps 4, 8 and 12 carry 0.8, 0.4 and 0.2, each half of the one before; the other steps are
      // silent.
      float level = s == 4 ? 0.8f : s == 8 ? 0.4f : s == 12 ? 0.2f : 0.0f;
      EXPECT_EQ(extras->patternDelayLevels[i][s][0], level) << i << " step " << s;
      EXPECT_EQ(extras->patternDelayLevels[i][s][1], level) << i << " step " << s;
    }
  }
  // The initialiser fills the rest of the array with zeros, so memcmp also checks the bytes behind
  // the terminator, which a save writes out too.
  char author[PATCH_AUTHOR_SIZE] = "author";
  EXPECT_EQ(memcmp(extras->author, author, sizeof(author)), 0);
  char text[PATCH_TEXT_SIZE] = {};
  EXPECT_EQ(memcmp(extras->text, text, sizeof(text)), 0);
}

TEST_F(PatchExtrasDefaults, DestroyClearsThePointerAndIsHarmlessTwice) {
  EXPECT_EQ(Hook(HOOK_EXTRAS_DESTROY), 0);
  EXPECT_EQ(instance->extras, nullptr);
  EXPECT_EQ(Hook(HOOK_EXTRAS_DESTROY), 0);
  EXPECT_EQ(instance->extras, nullptr);
  // Randomising without a block does nothing.
  EXPECT_EQ(Hook(HOOK_EXTRAS_RANDOMISE, -1), 0);
}

TEST_F(PatchExtrasDefaults, DestroyReleasesASnapshotTheEditorMade) {
  Curve *curve = &instance->extras->curves[3];
  // Once stored here the snapshot belongs to the block, so the test does not free it.
  curve->snapshot = static_cast<CurvePoint *>(calloc(curve->count, sizeof(CurvePoint)));
  curve->snapshotCount = curve->count;
  // The leak checker of the sanitised build sees a snapshot left behind.
  EXPECT_EQ(Hook(HOOK_EXTRAS_DESTROY), 0);
}

TEST_F(PatchExtrasRandomise, RandomiseRewritesOnlyTheUnitsCurves) {
  struct Case {
    int32_t unit;
    std::vector<int> curves;  // in the order the random numbers are drawn
  };
  // The order inside a list matters because all curves draw from one random sequence. -1 stands
  // for all units that have curves; the empty lists are units, or numbers outside the units, that
  // must change nothing.
  const Case cases[] = {
      {UNIT_GENERATOR_1, {0, 1, 2}},
      {UNIT_GENERATOR_2, {3, 4, 5}},
      {UNIT_MATH_1, {13}},
      {UNIT_MATH_2, {14}},
      {UNIT_LFO_1, {18}},
      {UNIT_LFO_2, {19}},
      {UNIT_LFO_3, {20}},
      {-1, {0, 1, 2, 3, 4, 5, 13, 14, 18, 19, 20}},
      {UNIT_ENVELOPE_1, {}},
      {UNIT_ENVELOPE_3, {}},
      {21, {}},
      {UNIT_GENERATOR_CURVE, {}},
      {UNIT_GENERATOR_CURVE + 5, {}},
      {UnitKindOfEffect(0, 0), {}},
      {UNIT_EFFECT_SLOTS, {}},
      {-2, {}},
  };
  // Longer curves than the defaults show that every point is reached.
  ASSERT_EQ(ExtrasLoad(instance, ExtrasStream(ExtrasContentSample())), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "unit " << c.unit);
    // Taken anew for each case, since the block keeps the changes of the cases before it.
    const CurvesCopy before = CurvesCopyOf(instance->extras);
    int saveResult = 1;
    const std::vector<uint8_t> savedBefore = ExtrasSaved(instance, &saveResult);
    // The conversion to unsigned keeps negative units well defined: -1 wraps round and gives the
    // seed 1233.
    srand(1234u + static_cast<unsigned>(c.unit));
    EXPECT_EQ(Hook(HOOK_EXTRAS_RANDOMISE, c.unit), 0);

    // Replay the draws: y then curvature, point by point, curve by curve.
    srand(1234u + static_cast<unsigned>(c.unit));
    // Starting from the old state means that curves not listed, and every x and loop start, are
    // expected to stay as they were.
    CurvesCopy expected = before;
    for (int index : c.curves)
      for (CurvePoint &point : expected.curves[index].points) {
        point.y = RandomUnit();
        // Maps 0..1 to -20..20: a draw of 0 gives -20, 0.5 gives 0 and 1 gives 20.
        point.curvature = RandomUnit() * 40.0f - 20.0f;
      }
    for (int index = 0; index < CURVE_COUNT; index++) {
      const Curve &curve = instance->extras->curves[index];
      ExpectCurveEquals(curve, expected.curves[index], index);
      for (uint16_t p = 0; p < curve.count; p++) {
        EXPECT_EQ(curve.points[p].x, before.curves[index].points[p].x);
        EXPECT_TRUE(curve.points[p].y >= 0.0f && curve.points[p].y <= 1.0f);
        EXPECT_TRUE(curve.points[p].curvature >= -20.0f && curve.points[p].curvature <= 20.0f);
      }
    }
    if (c.curves.empty()) {
      // The saved bytes also cover masks, levels and texts, which the curve comparison above does
      // not see.
      EXPECT_EQ(ExtrasSaved(instance, &saveResult), savedBefore);
    }
  }
}

TEST_F(PatchExtrasRandomise, RandomiseLeavesMasksLevelsAndTextsAlone) {
  int result = 1;
  const std::vector<uint8_t> before = ExtrasSaved(instance, &result);
  srand(7);
  Hook(HOOK_EXTRAS_RANDOMISE, -1);
  const std::vector<uint8_t> after = ExtrasSaved(instance, &result);
  // Sizes of the masks, levels, author and text, 676 bytes in all. They end the stream, so they
  // are compared from its end.
  const uint64_t tail = 12 + 384 + 40 + 240;
  // Randomising changes values but not point counts, so both streams have the same length.
  ASSERT_EQ(before.size(), after.size());
  EXPECT_TRUE(std::equal(before.end() - tail, before.end(), after.end() - tail));
}

TEST_F(SynthEditorHookMessages, MessagesWithoutWorkReturnZeroAndChangeNothing) {
  const int messages[] = {-1, 0, 19, 23, 24, 28, 33, 35, 36, 45, 46, 47, 49, 1000};
  int result = 1;
  const std::vector<uint8_t> before = ExtrasSaved(instance, &result);
  PatchExtras *block = instance->extras;
  for (int message : messages) {
    EXPECT_EQ(Hook(message, 0, nullptr), 0) << "message " << message;
    // The same address shows that the block was not released and created again; the saved bytes
    // below show that its content is unchanged.
    EXPECT_EQ(instance->extras, block);
  }
  EXPECT_EQ(ExtrasSaved(instance, &result), before);
}
