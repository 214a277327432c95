// Fuzz target: any bytes as a unit preset file are refused by their header or
// loaded into the unit, leaving normalised values and every other unit alone.
#include "content/editor_hook.h"
#include "editor/unit_preset.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"
#include "engine/patch_extras.h"
#include "platform/instance_lifecycle.h"
#include "platform/toolkit/headless/headless.h"
#include "tests/fuzz/fuzz_instance.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The first input byte picks the unit the rest is loaded into.
const int32_t FuzzUnits[] = {
    UNIT_GENERATOR_1, UNIT_GENERATOR_2, UNIT_ENVELOPE_1, UNIT_ENVELOPE_3, UNIT_MATH_1,
    UNIT_LFO_2,       UNIT_LFO_3,       UNIT_GENERATOR_CURVE + 2, UnitKindOfEffect(0, 1),
};

void Check(bool condition) {
  if (!condition) abort();
}

// Decides separately from the loader whether the header is good, so the two can be compared. Magic
// and version are put together lowest byte first, which works at any alignment and on any byte
// order.
bool HeaderValid(const uint8_t *bytes, size_t size) {
  if (size < UNIT_PRESET_HEADER_SIZE) return false;
  uint64_t magic = 0, version = 0;
  for (int i = 0; i < 8; i++) {
    magic |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    version |= static_cast<uint64_t>(bytes[8 + i]) << (8 * i);
  }
  return magic == MAGIC_UNIT_PRESET && version == UNIT_PRESET_VERSION;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The first byte is the unit selector, so at least one is needed; the preset itself starts at
  // data + 1 and may be empty.
  if (size < 1) return 0;
  MyPlugin *instance = FuzzInstance();
  Check(instance->extras != nullptr);
  // The remainder keeps every byte value in range: with nine units, 10 picks index 1,
  // UNIT_GENERATOR_2.
  int32_t unit = FuzzUnits[data[0] % (sizeof(FuzzUnits) / sizeof(FuzzUnits[0]))];
  int32_t first = 0, count = 0;
  bool hasCurves = UnitCurveRange(unit, &first, &count);

  float before[PARAMETER_COUNT];
  memcpy(before, instance->parameters, sizeof(before));
  const CurvePoint *points[CURVE_COUNT];
  for (int c = 0; c < CURVE_COUNT; c++) points[c] = instance->extras->curves[c].points;

  ToolkitHeadlessReset();
  ToolkitHeadlessExpectAlert(0);  // a newer row count shows one message
  const char *refusal = UnitPresetLoadBytes(instance, unit, data + 1, size - 1);
  bool valid = HeaderValid(data + 1, size - 1);
  // Holds both ways, so the header alone decides: a good header followed by a damaged or short
  // body must still load.
  Check(valid == (refusal == nullptr));
  Check(refusal == nullptr || strcmp(refusal, UnitPresetInvalidMessage) == 0);
  Check(ToolkitHeadlessUnexpectedCount() == 0);

  for (int i = 0; i < PARAMETER_COUNT; i++) {
    float value = instance->parameters[i];
    // Compares bits rather than values, so that even a change from 0 to -0 in another unit's
    // parameter is caught. After a refusal this covers the chosen unit too.
    if (!valid || ParameterTable[i].unit != unit) Check(memcmp(&value, &before[i], sizeof(float)) == 0);
    else Check(value == ParameterNormaliseValue(i, value));
  }
  for (int c = 0; c < CURVE_COUNT; c++) {
    const Curve &curve = instance->extras->curves[c];
    // The range is half open: first 4 and count 2 mean curves 4 and 5. hasCurves guards it for
    // units without curves.
    bool mine = valid && hasCurves && c >= first && c < first + count;
    // Address only: this notices a replaced point array, not a point edited in place.
    if (!mine) Check(curve.points == points[c]);
    else Check(curve.count >= CURVE_POINTS_MIN && curve.count <= CURVE_POINTS_MAX && curve.points);
  }
  ToolkitHeadlessReset();
  return 0;
}
