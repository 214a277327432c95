// PNG decoder: the reader over one PNG in memory, the decode entry point and
// the header reader, plus the chunk-level steps the inflater shares.
#pragma once
#include <stdint.h>

// Largest width or height accepted by PNGDecode.
constexpr uint32_t PNG_MAXIMUM_SIDE = 30000;

// Memory comes from the caller. allocate returns null when it cannot serve the
// request, and is expected to align blocks at least as malloc does.
typedef void *(*PNGAllocateFunction)(uint64_t size);
typedef void (*PNGReleaseFunction)(void *block);

// Cursor over one PNG held in memory. The caller fills data and size and
// zeroes the rest; PNGDecode and PNGReadDimensions each need a fresh reader.
struct PNGReader {
  const uint8_t *data;     // the whole PNG file
  uint64_t size;           // its length in bytes
  uint64_t position;       // byte position of the next chunk to look at
  uint64_t idatLeft;       // bytes not yet consumed of the current IDAT chunk
  const uint8_t *idatNext; // next byte of the current IDAT chunk
  uint8_t error;           // set once anything is wrong; never cleared
  uint8_t bitBuffer;       // the not yet consumed bits of the current byte (next bit in bit 0)
  uint8_t bitsLeft;        // how many bits bitBuffer still holds
};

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

// The next byte of the compressed stream, walking on through the IDAT chunks;
// null with error set when no byte comes.
const uint8_t *PNGReadByte(PNGReader *reader);
