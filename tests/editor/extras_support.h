// Shared by the editor tests: an initialised instance record with a block of
// per-patch data, and a byte builder for hand-made per-patch data streams.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>
#include <vector>

#include "base/stream.h"
#include "content/editor_hook.h"
#include "engine/patch_extras.h"
#include "engine/instance.h"

// An instance made the way the shells make one, holding default per-patch data.
class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  int Hook(int message, int argument = 0, void *data = nullptr);
  // A second instance for round trips; destroyed with the first.
  MyPlugin *Other();

  MyPlugin *instance = nullptr;
  MyPlugin *other = nullptr;
};

MyPlugin *InstanceCreate();
void InstanceFree(MyPlugin *instance);
int HookOn(MyPlugin *instance, int message, int argument = 0, void *data = nullptr);

// Saves the instance's block through message 39 into bytes; the hook's result
// in *result.
std::vector<uint8_t> ExtrasSaved(MyPlugin *instance, int *result);
// Loads bytes into the instance through message 40; returns the result.
int ExtrasLoad(MyPlugin *instance, const std::vector<uint8_t> &bytes, uint64_t *consumed = nullptr);

// One curve as a test describes it.
struct CurveContent {
  uint16_t loopStart;
  std::vector<CurvePoint> points;
};

// The whole block as a test describes it.
struct ExtrasContent {
  CurveContent curves[CURVE_COUNT];
  uint16_t masks[PATCH_EFFECT_INSTANCE_COUNT][TRANCEGATE_MASK_COUNT];
  float levels[PATCH_EFFECT_INSTANCE_COUNT][PATTERN_DELAY_STEP_COUNT][PATTERN_DELAY_CHANNEL_COUNT];
  uint8_t author[PATCH_AUTHOR_SIZE];
  uint8_t text[PATCH_TEXT_SIZE];
};

// Distinct, valid content in every field: curves of 2 to 6 points with loop
// starts, masks and levels that differ per slot, author and text filled.
ExtrasContent ExtrasContentSample();

struct StreamBytes {
  std::vector<uint8_t> bytes;
  void U8(uint8_t value);
  void U16(uint16_t value);
  void F32(float value);
  void Points(const std::vector<CurvePoint> &points);
  void Tagged(const CurveContent &curve);
  void Old(const std::vector<CurvePoint> &points);  // the older record form
  void Append(const std::vector<uint8_t> &more);
  // Masks, levels and (from version 2) author and text of the content.
  void Tail(const ExtrasContent &content, uint8_t version);
};

// A whole stream of the content with tagged records.
std::vector<uint8_t> ExtrasStream(const ExtrasContent &content, uint8_t version = 2);

void ExpectCurveEquals(const Curve &curve, const CurveContent &content, int index);
void ExpectCurveIsFallback(const Curve &curve, int index);
// Curves, masks, levels, author and text equal the content, byte for byte.
void ExpectExtrasEqual(const PatchExtras *extras, const ExtrasContent &content);
