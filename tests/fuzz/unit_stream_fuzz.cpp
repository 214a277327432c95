// Fuzz target: loading any bytes as a unit stream (a unit preset file's body)
// leaves normalised values, valid curves for the unit and every other curve as it was.
#include "content/editor_hook.h"
#include "engine/patch_extras.h"
#include "editor/unit_stream.h"
#include "engine/instance.h"
#include "platform/instance_lifecycle.h"
#include "engine/parameter_table.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/fuzz/fuzz_instance.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The first input byte picks one of these.
const int32_t FuzzUnits[] = {
    UNIT_GENERATOR_1, UNIT_GENERATOR_2, UNIT_ENVELOPE_1, UNIT_ENVELOPE_3, UNIT_MATH_1,
    UNIT_LFO_2,       UNIT_GENERATOR_CURVE + 3, UnitKindOfEffect(0, 1), UnitKindOfEffect(2, 5), UNIT_EFFECT_SLOTS,
};

void Check(bool condition) {
  if (!condition) abort();
}

bool CurveValid(const Curve &curve) {
  if (curve.count < CURVE_POINTS_MIN || curve.count > CURVE_POINTS_MAX || !curve.points) return false;
  for (int i = 0; i < curve.count; i++) {
    const CurvePoint &point = curve.points[i];
    if (!(point.x >= 0 && point.x <= 1 && point.y >= 0 && point.y <= 1)) return false;
    if (!(point.curvature >= -20 && point.curvature <= 20)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  MyPlugin *instance = FuzzInstance();
  Check(instance->extras != nullptr);
  int32_t unit = FuzzUnits[data[0] % (sizeof(FuzzUnits) / sizeof(FuzzUnits[0]))];
  int32_t first = 0, count = 0;
  bool hasCurves = UnitCurveRange(unit, &first, &count);

  float before[PARAMETER_COUNT];
  memcpy(before, instance->parameters, sizeof(before));
  // Other curves must not move: keep their point arrays' addresses and counts.
  const CurvePoint *points[CURVE_COUNT];
  uint16_t counts[CURVE_COUNT];
  for (int c = 0; c < CURVE_COUNT; c++) {
    points[c] = instance->extras->curves[c].points;
    counts[c] = instance->extras->curves[c].count;
  }

  ToolkitHeadlessReset();
  ToolkitHeadlessExpectAlert(0);  // a newer row count shows one message
  MemoryStream stream = MemoryStreamForReading(data + 1, size - 1);
  StreamCallbacks callbacks = MemoryStreamReader(&stream);
  pthread_mutex_lock(&instance->instanceMutex);
  int result = SynthEditorHook(instance, instance->editor, instance, HOOK_UNIT_LOAD, unit, &callbacks);
  pthread_mutex_unlock(&instance->instanceMutex);
  Check(result == 0 || result == -1);
  Check(ToolkitHeadlessUnexpectedCount() == 0);

  for (int i = 0; i < PARAMETER_COUNT; i++) {
    float value = instance->parameters[i];
    if (ParameterTable[i].unit != unit || result == -1) Check(memcmp(&value, &before[i], sizeof(float)) == 0);
    else Check(value == ParameterNormaliseValue(i, value));
  }
  for (int c = 0; c < CURVE_COUNT; c++) {
    bool mine = hasCurves && result == 0 && c >= first && c < first + count;
    const Curve &curve = instance->extras->curves[c];
    if (mine) Check(CurveValid(curve));
    else Check(curve.points == points[c] && curve.count == counts[c]);
  }
  ToolkitHeadlessReset();
  return 0;
}
