// DEFLATE decoding for the PNG decoder: bits of the compressed stream, flat
// canonical Huffman tables and the block loop.
#pragma once
#include <stdint.h>

#include "ui/png.h"

// Entries of the code-length table and of the literal/length and distance
// tables (codes are at most 7 and 15 bits long).
constexpr uint32_t PNG_CODE_LENGTH_ENTRIES = 128;
constexpr uint32_t PNG_CODE_ENTRIES = 32768;
// Bytes of the two tables of the current block: literal/length, then distance.
constexpr uint32_t PNG_TABLES_BYTES = 0x40000;

// The next n bits (n at most 32), least significant first; 0 when n is 0.
// Bits that do not come read as 0, with error set.
uint32_t PNGReadBits(PNGReader *reader, uint32_t n);

// Fills table (entries words, zeroed by the caller) with the canonical codes
// of count symbols whose lengths (0..15, 0 meaning no code) are given: the
// entry at a code's numeric value holds (length << 16) | symbol. Fails when a
// code value reaches entries or a length exceeds 15. Incomplete codes are accepted.
bool PNGBuildHuffman(uint32_t count, const uint8_t *lengths, uint32_t *table, uint32_t entries);

// Zeroes exactly the entries that PNGBuildHuffman wrote for the same lengths,
// so a table can be reused without clearing all of it.
void PNGClearHuffman(uint32_t count, const uint8_t *lengths, uint32_t *table, uint32_t entries);

// The next symbol, read one bit at a time, most significant bit of the code
// first. A code at or beyond entries, or none found within 15 bits, sets error
// and gives 0.
uint32_t PNGDecodeSymbol(PNGReader *reader, const uint32_t *table, uint32_t entries);

// Inflates the DEFLATE blocks that follow the zlib header into output, which
// must receive exactly size bytes. tables is PNG_TABLES_BYTES of scratch in
// any state. Fails on any fault of the stream and when the final block leaves
// other than size bytes; the Adler-32 trailer is never read.
bool PNGInflate(PNGReader *reader, uint8_t *output, uint64_t size, uint32_t *tables);
