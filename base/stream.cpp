// Memory streams: the one growth path of every serialised patch, history
// entry and dump.
#include "base/stream.h"

#include <stdlib.h>
#include <string.h>

#include "base/array.h"

bool MemoryStreamWrite(void *user, uint8_t *bytes, uint64_t count) {
  MemoryStream *stream = static_cast<MemoryStream *>(user);
  uint64_t needed = stream->position + count;
  // Twice the old capacity when that still leaves the 64-byte slack, else
  // exactly the needed size plus the slack: 10 bytes into an empty stream
  // give 74, then 100 more give 174.
  if (needed < stream->position || needed > UINT64_MAX - 64) return false;
  if (!ArrayReserve(&stream->data, &stream->capacity, needed, needed + 64)) return false;
  if (count) memcpy(stream->data + stream->position, bytes, count);
  stream->position = needed;
  return true;
}

bool MemoryStreamRead(void *user, uint8_t *output, uint64_t count) {
  MemoryStream *stream = static_cast<MemoryStream *>(user);
  if (stream->position > stream->capacity || count > stream->capacity - stream->position) return false;
  if (count) memcpy(output, stream->data + stream->position, count);
  stream->position += count;
  return true;
}

MemoryStream MemoryStreamForReading(const uint8_t *data, uint64_t size) {
  return MemoryStream{const_cast<uint8_t *>(data), 0, size};
}

StreamCallbacks MemoryStreamWriter(MemoryStream *stream) {
  return StreamCallbacks{MemoryStreamWrite, nullptr, stream};
}

StreamCallbacks MemoryStreamReader(MemoryStream *stream) {
  return StreamCallbacks{nullptr, MemoryStreamRead, stream};
}

void MemoryStreamFree(MemoryStream *stream) {
  free(stream->data);
  *stream = MemoryStream{};
}
