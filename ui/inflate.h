// DEFLATE decoding: the byte and bit source the compressed stream is read
// from, flat canonical Huffman tables, the block loop and the format's tables.
#pragma once
#include <stdint.h>

// Entries of the code-length table and of the literal/length and distance
// tables (codes are at most 7 and 15 bits long).
constexpr uint32_t INFLATE_CODE_LENGTH_ENTRIES = 128;
constexpr uint32_t INFLATE_CODE_ENTRIES = 32768;
// Bytes of the two tables of the current block: literal/length, then distance.
constexpr uint32_t INFLATE_TABLES_BYTES = 0x40000;

// Length symbols 257-285 and distance symbols 0-29: base values and extra bits.
extern const uint16_t InflateLengthBase[29];
extern const uint8_t InflateLengthExtra[29];
extern const uint16_t InflateDistanceBase[30];
extern const uint8_t InflateDistanceExtra[30];
// Order in which a dynamic block stores the lengths of the code-length code.
extern const uint8_t InflateCodeLengthOrder[19];

struct InflateSource;
// Points next and left at the next run of compressed bytes (left above 0);
// false when no more come.
typedef bool (*InflateRefillFunction)(InflateSource *source);

// Where the compressed stream comes from: a run of bytes in memory, followed
// by the runs a refill handler hands over (a PNG's IDAT chunks, say).
struct InflateSource {
  const uint8_t *next;           // next byte of the current run
  uint64_t left;                 // bytes of the current run not yet consumed
  InflateRefillFunction refill;  // the next run; null when the first run is all
  void *user;                    // the refill handler's own record
  uint8_t error;                 // set once a byte was missing or the stream was faulty; never cleared
  uint8_t bitBuffer;             // the not yet consumed bits of the current byte (next bit in bit 0)
  uint8_t bitsLeft;              // how many bits bitBuffer still holds
};

// A source whose first run is size bytes at data; refill may be null.
InflateSource InflateSourceMake(const uint8_t *data, uint64_t size, InflateRefillFunction refill, void *user);

// The next byte, asking the refill handler when the run is used up; null with
// error set when no byte comes or error is already set.
const uint8_t *InflateReadByte(InflateSource *source);

// The next n bits (n at most 32), least significant first; 0 when n is 0.
// Bits that do not come read as 0, with error set.
uint32_t InflateReadBits(InflateSource *source, uint32_t n);

// Fills table (entries words, zeroed by the caller) with the canonical codes
// of count symbols whose lengths (0..15, 0 meaning no code) are given: the
// entry at a code's numeric value holds (length << 16) | symbol. Fails when a
// code value reaches entries or a length exceeds 15. Incomplete codes are accepted.
bool InflateBuildHuffman(uint32_t count, const uint8_t *lengths, uint32_t *table, uint32_t entries);

// Zeroes exactly the entries that InflateBuildHuffman wrote for the same
// lengths, so a table can be reused without clearing all of it.
void InflateClearHuffman(uint32_t count, const uint8_t *lengths, uint32_t *table, uint32_t entries);

// The next symbol, read one bit at a time, most significant bit of the code
// first. A code at or beyond entries, or none found within 15 bits, sets error
// and gives 0.
uint32_t InflateDecodeSymbol(InflateSource *source, const uint32_t *table, uint32_t entries);

// Inflates the DEFLATE blocks that follow the zlib header into output, which
// must receive exactly size bytes. tables is INFLATE_TABLES_BYTES of scratch
// in any state. Fails, with error set, on any fault of the stream and when the
// final block leaves other than size bytes; the Adler-32 trailer is never read.
bool Inflate(InflateSource *source, uint8_t *output, uint64_t size, uint32_t *tables);
