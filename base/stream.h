// Growable byte buffer and the callback pair every serialiser writes and reads through.
#pragma once
#include <stdint.h>
#include <stddef.h>

// A zeroed record is an empty stream for writing. While writing, capacity is
// the allocated size; while reading, it is the total size of the data.
struct MemoryStream {
  uint8_t *data;
  uint64_t position;
  uint64_t capacity;
};

typedef bool (*StreamFunction)(void *user, uint8_t *bytes, uint64_t count);

struct StreamCallbacks {
  StreamFunction write;
  StreamFunction read;
  void *user;
};

// Appends at the position, growing to twice the capacity or to the needed
// size + 64. False only when the allocator fails (the stream is unchanged).
bool MemoryStreamWrite(void *stream, uint8_t *bytes, uint64_t count);
// False, copying nothing, when fewer than count bytes remain.
bool MemoryStreamRead(void *stream, uint8_t *output, uint64_t count);

// A stream to read: the bytes are borrowed, position 0.
MemoryStream MemoryStreamForReading(const uint8_t *data, uint64_t size);
StreamCallbacks MemoryStreamWriter(MemoryStream *stream);
StreamCallbacks MemoryStreamReader(MemoryStream *stream);
void MemoryStreamFree(MemoryStream *stream);
