// The unit stream: one unit's live parameter values and curves, as unit copies
// and unit presets carry them (hook messages 43 and 44).
#pragma once
#include <stdint.h>

#include "base/stream.h"

struct MyPlugin;

// Row count written at the head of every unit stream.
constexpr uint32_t UNIT_STREAM_ROW_COUNT = 276;

// Shown when a stream's row count is above UNIT_STREAM_ROW_COUNT.
extern const char UnitStreamNewerMessage[];

// Writes the row count, the live values of the unit's rows in row order and
// the unit's curve records (the default curves when the instance has no
// per-patch block). 0, or -1 when a write fails or the unit is UNIT_NONE.
int32_t UnitStreamSave(MyPlugin *instance, int32_t unit, const StreamCallbacks *stream);

// Reads a unit stream into the unit: values by position among the unit's
// rows through EditorSetParameter (normalised first; a value that cannot be
// read is not applied; rows at or above the stream's row count get their
// defaults), then each curve, an unreadable one becoming (0, 0), (1, 0).
// A row count above UNIT_STREAM_ROW_COUNT shows UnitStreamNewerMessage and
// changes nothing (-1). -1 for UNIT_NONE or a missing instance or stream.
// Takes no render lock: the sender holds instanceMutex.
int32_t UnitStreamLoad(MyPlugin *instance, int32_t unit, const StreamCallbacks *stream);
