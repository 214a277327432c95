// The instrument hook's dragged value (message 25): the vertical formula on
// the virtual pointer at any scale, the sensitivity per kind and each shift
// snapping rule; and the display kind of a parameter (message 42).
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "content/editor_hook.h"
#include "editor/hook_drag.h"
#include "engine/parameter_table.h"
#include "tests/editor/control_support.h"
#include "ui/ui_settings.h"

namespace {

class HookDragTest : public ControlTest {
 protected:
  float Drag(int32_t index, int32_t y, bool shift = false) {
    DragValueRequest request = {};
    request.shift = shift;
    request.y = y;
    EXPECT_EQ(SynthEditorHook(instance, editor, instance, HOOK_DRAG_VALUE, index, &request), 0);
    return request.result;
  }
};

}  // namespace

TEST_F(HookDragTest, ValueFollowsTheVirtualPointerWithTheKindsSensitivity) {
  struct Case {
    int32_t index;
    int32_t scale;
    int32_t virtualY;  // pixels
    int32_t y;         // design units
    float start;
    float value;
  } cases[] = {
      {PARAM_FILTER_RESONANCE, 100, 200, 200, 0.4f, 0.4f},
      {PARAM_FILTER_RESONANCE, 100, 300, 200, 0.4f, 0.9f},   // 100 units up
      {PARAM_FILTER_RESONANCE, 150, 150, 120, 0.4f, 0.3f},   // virtual 100 units, pointer 20 below
      {PARAM_GENERATOR_1_COARSE_PITCH, 150, 150, 120, 0.4f, 0.34f},
      {PARAM_GENERATOR_1_COARSE_PITCH, 200, 400, 100, 0.5f, 0.8f},
      {PARAM_ENVELOPE_1_ASSIGNMENT_1_AMOUNT, 100, 0, 10, 0.5f, 0.45f},  // unsnapped without shift
      {PARAM_FILTER_RESONANCE, 100, 100, 500, 0.5f, -1.5f},             // not clamped here
      {-1, 100, 100, 120, 0.5f, 0.4f},  // no row: the default sensitivity
  };
  for (const Case &c : cases) {
    UISettings.UIScale = c.scale;
    editor->virtualPointer[1] = c.virtualY;
    editor->dragStartValues[1] = c.start;
    EXPECT_NEAR(Drag(c.index, c.y), c.value, 1e-6) << c.index << " at " << c.scale;
  }
  DragValueRequest request = {};
  EXPECT_EQ(SynthEditorHook(instance, nullptr, instance, HOOK_DRAG_VALUE, 2, &request), -1);
  EXPECT_EQ(SynthEditorHook(instance, editor, instance, HOOK_DRAG_VALUE, 2, nullptr), -1);
}

TEST_F(HookDragTest, ShiftSnapsSemitonesToWholeOctavesFromTheBottom) {
  const int32_t coarse = PARAM_GENERATOR_1_COARSE_PITCH;
  struct Case {
    float raw;
    int32_t octave;
  } cases[] = {{0.0f, 0}, {0.1f, 0}, {0.17f, 1}, {0.5f, 3}, {0.65f, 3}, {0.66f, 4}, {0.97f, 5},
               {1.0f, 6}, {-0.3f, -1}, {1.3f, 7}};  // outside 0..1 the setter clamps
  editor->virtualPointer[1] = 100;
  for (const Case &c : cases) {
    editor->dragStartValues[1] = c.raw;
    float snapped = Drag(coarse, 100, true);
    EXPECT_FLOAT_EQ(snapped, static_cast<float>(12 * c.octave + 1) / 73) << c.raw;
    if (c.octave >= 0) {
      EXPECT_EQ(static_cast<int32_t>(floorf(snapped * 73 * 0.9999f)), 12 * c.octave) << c.raw;
    }
  }
  // Every raw value lands on a step index that is a multiple of 12.
  for (int i = 0; i <= 1000; i++) {
    int32_t step = ParameterStepIndex(DragSnapSemitones(i / 1000.0f, 73), 73);
    EXPECT_EQ(step % 12, 0) << i;
  }
  EXPECT_FLOAT_EQ(DragSnapSemitones(0.37f, 0), 0.37f);  // a row without steps is left alone
  // Other kinds ignore shift.
  editor->dragStartValues[1] = 0.37f;
  EXPECT_FLOAT_EQ(Drag(PARAM_FILTER_RESONANCE, 100, true), 0.37f);
}

TEST_F(HookDragTest, ShiftSnapsModulationAmountsToTheFifteenFractions) {
  struct Case {
    float raw;
    float amount;  // the chosen fraction of -1..1
  } cases[] = {
      {0.9375f, 0.75f},        // halfway between 0.75 and 1: the earlier candidate
      {0.5f, 0.0f},           {0.0f, -1.0f},          {1.0f, 1.0f},
      {0.65f, 1.0f / 3},       // 0.3: a third is nearer than 0.25
      {0.55f, 1.0f / 6},       // 0.1
      {0.15f, -2.0f / 3},      // -0.7
      {0.38f, -0.25f},         // -0.24
      {0.45f, -1.0f / 6},      // -0.1
      {1.5f, 1.0f},           {-0.4f, -1.0f},
  };
  editor->virtualPointer[1] = 100;
  for (const Case &c : cases) {
    editor->dragStartValues[1] = c.raw;
    EXPECT_FLOAT_EQ(Drag(PARAM_ENVELOPE_1_ASSIGNMENT_1_AMOUNT, 100, true), c.amount * 0.5f + 0.5f) << c.raw;
  }
  // A sweep stops only at the fractions.
  const float fractions[15] = {-1, -0.75f, -0.5f, -0.25f, 0, 0.25f, 0.5f, 0.75f, 1,
                               -2.0f / 3, -1.0f / 3, 1.0f / 3, 2.0f / 3, 1.0f / 6, -1.0f / 6};
  for (int i = 0; i <= 400; i++) {
    float snapped = DragSnapModulationAmount(i / 400.0f);
    bool found = false;
    for (float f : fractions) found = found || snapped == f * 0.5f + 0.5f;
    EXPECT_TRUE(found) << i;
  }
}

TEST_F(HookDragTest, DisplayKindIsTheNoteDivisionForASyncedLfoRate) {
  struct Case {
    int32_t index;
    float sync;
    int32_t kind;
  } cases[] = {
      {PARAM_LFO_1_RATE, 1.0f, PARAM_KIND_NOTE_DIVISION},
      {PARAM_LFO_1_RATE + 1, 0.6f, PARAM_KIND_NOTE_DIVISION},
      {PARAM_LFO_1_RATE + 2, 1.0f, PARAM_KIND_NOTE_DIVISION},
      {PARAM_LFO_1_RATE, 0.5f, PARAM_KIND_RATE},  // not above 0.5
      {PARAM_LFO_1_RATE, 0.0f, PARAM_KIND_RATE},
      {PARAM_LFO_1_RATE_TEMPO_SYNC, 1.0f, PARAM_KIND_RATE},  // only the three rates
      {PARAM_LFO_1_RATE - 1, 1.0f, PARAM_KIND_RATE},
      {-1, 1.0f, PARAM_KIND_RATE},
      {400, 1.0f, PARAM_KIND_RATE},
  };
  for (const Case &c : cases) {
    for (int32_t i = 0; i < 3; i++) Set(PARAM_LFO_1_RATE_TEMPO_SYNC + i, c.sync);
    int32_t kind = PARAM_KIND_RATE;
    EXPECT_EQ(SynthEditorHook(instance, editor, instance, HOOK_GET_DISPLAY_KIND, c.index, &kind), 0);
    EXPECT_EQ(kind, c.kind) << c.index << " " << c.sync;
  }
  EXPECT_EQ(SynthEditorHook(instance, editor, instance, HOOK_GET_DISPLAY_KIND, PARAM_LFO_1_RATE, nullptr), 0);
}
