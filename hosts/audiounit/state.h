// The plug-in's saved state: the blob of the current patch record and its
// per-patch data that the host keeps, written, restored and reset to default.
#pragma once
#include <stdint.h>

#include "base/stream.h"

struct MyPlugin;

// The blob: 8 zero bytes, the 16,120-byte PatchRecord, then the per-patch data stream.
constexpr uint64_t STATE_ZERO_SIZE = 8;
constexpr uint64_t STATE_EXTRAS_OFFSET = 16128;
constexpr uint64_t STATE_INITIAL_CAPACITY = 16192;

enum StateRestoreResult : uint8_t {
  STATE_RESTORED,
  STATE_REFUSED,        // short, not headed by zero, a foreign or newer record, another program: nothing changed
  STATE_EXTRAS_FAILED,  // the per-patch data could not be read: the default patch is now in place
};

// Applies the pending host values, then writes the blob into stream (which
// must be zeroed). False, with the stream freed, when memory ran out.
bool StateBlobWrite(MyPlugin *instance, MemoryStream *stream);
// Restores the blob under the render lock: every value normalised, the
// per-patch data replaced, host values not yet applied dropped. The caller
// tells the host of the new values (STATE_RESTORED and STATE_EXTRAS_FAILED).
StateRestoreResult StateBlobRestore(MyPlugin *instance, const uint8_t *bytes, uint64_t size);
// The current patch and live values become the built-in default patch, with
// fresh default per-patch data and an engine reset requested; host values
// not yet applied are dropped. The caller holds the render lock and tells
// the host afterwards.
void StateResetToDefaultPatchLocked(MyPlugin *instance);
