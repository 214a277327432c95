// PNG decoder: the reader over one PNG in memory, the decode entry point and
// the header reader, plus the chunk-level steps and the IDAT byte source.
#pragma once
#include <stdint.h>

#include "ui/inflate.h"

// Largest width or height accepted by PNGDecode.
constexpr uint32_t PNG_MAXIMUM_SIDE = 30000;

// Memory comes from the caller. allocate returns null when it cannot serve the
// request, and is expected to align blocks at least as malloc does.
typedef void *(*PNGAllocateFunction)(uint64_t size);
typedef void (*PNGReleaseFunction)(void *block);

// Cursor over one PNG held in memory, made by PNGReaderMake. PNGDecode and
// PNGReadDimensions each need a fresh reader.
struct PNGReader {
  const uint8_t *data;  // the whole PNG file
  uint64_t size;        // its length in bytes
  uint64_t position;    // byte position of the next chunk to look at
  uint8_t error;        // set once anything is wrong; never cleared
};

// A reader at the start of the size bytes at data.
PNGReader PNGReaderMake(const uint8_t *data, uint64_t size);

// Decodes the whole image into width × height words, rows top to bottom, each
// word alpha in bits 24-31, red 16-23, green 8-15 and blue 0-7 (the skin
// loader swaps red and blue into the colour word). On success the pixels come
// from allocate and belong to the caller. On failure returns false and stores
// nothing. Scratch memory is released in either case.
bool PNGDecode(PNGReader *reader, uint32_t **pixels, uint32_t *width, uint32_t *height,
               PNGAllocateFunction allocate, PNGReleaseFunction release);

// Checks the signature and the IHDR chunk and reports the size it states,
// without the decoder's limits (zero included). Sizes beyond what an int holds
// are refused. Stores nothing on failure.
bool PNGReadDimensions(PNGReader *reader, int *width, int *height);

// The next n bytes at position, advancing it; null with error set when fewer
// than n bytes remain or error is already set.
const uint8_t *PNGTake(PNGReader *reader, uint64_t n);

// The value with its four bytes reversed (chunk lengths and types are big-endian).
uint32_t PNGSwap32(uint32_t value);

// The compressed stream as an inflate source: the data of the IDAT chunks
// from the reader's position on, walking past other chunks. The source refers
// to the reader, which must outlive it. When no byte comes (the data ends,
// IEND comes first, or an IDAT chunk is empty) both error flags are set, and
// meeting IEND puts the position back where the search started.
InflateSource PNGIdatSource(PNGReader *reader);
