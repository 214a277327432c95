// The unit stream: writing and reading one unit's parameter values and
// curves for unit copies and unit presets.
#include "editor/unit_stream.h"

#include <string.h>

#include "base/dialog.h"
#include "editor/parameter_controls.h"
#include "engine/patch_extras.h"
#include "engine/instance.h"
#include "engine/parameter_table.h"

const char UnitStreamNewerMessage[] =
    "The unit preset could not be loaded. It was saved using a newer version of Solvane.";

namespace {

bool UnitStreamWriteU32(const StreamCallbacks *stream, uint32_t value) {
  uint8_t bytes[4];
  memcpy(bytes, &value, sizeof(bytes));
  return stream->write(stream->user, bytes, sizeof(bytes));
}

bool UnitStreamWriteF32(const StreamCallbacks *stream, float value) {
  uint8_t bytes[4];
  memcpy(bytes, &value, sizeof(bytes));
  return stream->write(stream->user, bytes, sizeof(bytes));
}

bool UnitStreamReadU32(const StreamCallbacks *stream, uint32_t *value) {
  uint8_t bytes[4];
  if (!stream->read(stream->user, bytes, sizeof(bytes))) return false;
  memcpy(value, bytes, sizeof(bytes));
  return true;
}

bool UnitStreamReadF32(const StreamCallbacks *stream, float *value) {
  uint8_t bytes[4];
  if (!stream->read(stream->user, bytes, sizeof(bytes))) return false;
  memcpy(value, bytes, sizeof(bytes));
  return true;
}

// Writes curve index of the block, or its default shape when there is no block.
bool UnitStreamWriteCurve(const PatchExtras *extras, int32_t index, const StreamCallbacks *stream) {
  if (extras) return CurveWrite(&extras->curves[index], stream->write, stream->user);
  CurvePoint points[CURVE_DEFAULT_POINT_COUNT];
  memcpy(points, CurveDefaultPoints(index), sizeof(points));
  Curve shape{};
  shape.count = CURVE_DEFAULT_POINT_COUNT;
  shape.points = points;
  return CurveWrite(&shape, stream->write, stream->user);
}

}  // namespace

int32_t UnitStreamSave(MyPlugin *instance, int32_t unit, const StreamCallbacks *stream) {
  if (!instance || !stream || !stream->write || unit == UNIT_NONE) return -1;
  // One consistent copy of the live values, so the stream's writes run unlocked.
  float values[PARAMETER_COUNT];
  pthread_mutex_lock(&ParameterMutex);
  memcpy(values, instance->parameters, sizeof(values));
  pthread_mutex_unlock(&ParameterMutex);
  bool written = UnitStreamWriteU32(stream, UNIT_STREAM_ROW_COUNT);
  for (int32_t row = 0; row < PARAMETER_COUNT && written; row++)
    if (ParameterTable[row].unit == unit) written = UnitStreamWriteF32(stream, values[row]);
  int32_t first = 0, count = 0;
  if (written && UnitCurveRange(unit, &first, &count))
    for (int32_t c = first; c < first + count && written; c++)
      written = UnitStreamWriteCurve(instance->extras, c, stream);
  return written ? 0 : -1;
}

int32_t UnitStreamLoad(MyPlugin *instance, int32_t unit, const StreamCallbacks *stream) {
  if (!instance || !stream || !stream->read || unit == UNIT_NONE) return -1;
  // A row count that cannot be read counts as a whole current stream.
  uint32_t rowCount = UNIT_STREAM_ROW_COUNT;
  if (!UnitStreamReadU32(stream, &rowCount)) rowCount = UNIT_STREAM_ROW_COUNT;
  if (rowCount > UNIT_STREAM_ROW_COUNT) {
    DialogShowError(instance, UnitStreamNewerMessage);
    return -1;
  }
  for (int32_t row = 0; row < PARAMETER_COUNT; row++) {
    if (ParameterTable[row].unit != unit) continue;
    if (static_cast<uint32_t>(row) >= rowCount) {
      EditorSetParameter(nullptr, instance, row, ParameterTable[row].defaultValue);
      continue;
    }
    float value = 0.0f;
    if (UnitStreamReadF32(stream, &value))
      EditorSetParameter(nullptr, instance, row, ParameterNormaliseValue(row, value));
  }
  int32_t first = 0, count = 0;
  if (!instance->extras || !UnitCurveRange(unit, &first, &count)) return 0;
  // A curve whose points could not be allocated gets the fallback like an
  // invalid one, but the load then reports that it did not complete.
  int32_t result = 0;
  for (int32_t c = first; c < first + count; c++) {
    Curve *curve = &instance->extras->curves[c];
    CurveRelease(curve);
    int32_t read = CurveReadRecord(curve, stream->read, stream->user);
    if (read == CURVE_READ_OK) continue;
    CurveSetFallback(curve);
    if (read == CURVE_READ_NO_MEMORY) result = -1;
  }
  return result;
}
