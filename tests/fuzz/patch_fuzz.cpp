// Fuzz target: loading any bytes as a patch file leaves a sound instance:
// normalised values, a complete per-patch data block, a terminated name.
#include "content/patch.h"
#include "engine/patch_extras.h"
#include "engine/instance.h"
#include "platform/instance_lifecycle.h"
#include "tests/fuzz/fuzz_instance.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The instance is shared by all runs, so each input loads over what earlier ones left behind,
  // and a failure may depend on them.
  MyPlugin *instance = FuzzInstance();
  MemoryStream stream = MemoryStreamForReading(data, size);
  bool loaded = PatchLoadFromStream(instance, &stream);
  // Holds one way only: a load that succeeds needs a full header, while a refused one may have any
  // size. The checks below run in both cases.
  Check(!loaded || size >= PATCH_FILE_HEADER_SIZE);
  Check(instance->extras != nullptr);
  for (int c = 0; c < CURVE_COUNT; c++) {
    const Curve &curve = instance->extras->curves[c];
    Check(curve.count >= CURVE_POINTS_MIN && curve.count <= CURVE_POINTS_MAX && curve.points);
    for (int i = 0; i < curve.count; i++) {
      const CurvePoint &point = curve.points[i];
      // A NaN fails these comparisons, so it is caught along with values out of range.
      Check(point.x >= 0 && point.x <= 1 && point.y >= 0 && point.y <= 1);
      Check(point.curvature >= -20 && point.curvature <= 20);
    }
  }
  Check(memchr(instance->extras->author, 0, PATCH_AUTHOR_SIZE) != nullptr);
  Check(memchr(instance->currentPatch.program.name, 0, PATCH_NAME_SIZE) != nullptr);
  for (int i = 0; i < PARAMETER_COUNT; i++) {
    float value = instance->parameters[i];
    // A stored value must come back unchanged from normalising; NaN never equals itself and fails.
    Check(value == ParameterNormaliseValue(i, value));
  }
  // Cleared here so a pending request does not carry over into the next input.
  instance->resetRequested = 0;
  return 0;
}
