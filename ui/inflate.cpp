// DEFLATE decoding for the PNG decoder: stored, fixed and dynamic blocks
// into one buffer of known size, with flat one-bit-at-a-time Huffman tables.
#include "ui/inflate.h"

#include <string.h>

namespace {

// Length symbols 257-285 and distance symbols 0-29: base values and extra bits.
const uint16_t lengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t distanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                   193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t distanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Order in which a dynamic block stores the lengths of the code-length code.
const uint8_t codeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr uint32_t LITERAL_SYMBOLS_MAXIMUM = 288;
constexpr uint32_t DISTANCE_SYMBOLS_MAXIMUM = 32;

inline uint32_t InflateReadBit(PNGReader *reader) {
  if (reader->bitsLeft == 0) {
    const uint8_t *byte = PNGReadByte(reader);
    if (!byte) return 0;
    reader->bitBuffer = *byte;
    reader->bitsLeft = 8;
  }
  uint32_t bit = reader->bitBuffer & 1u;
  reader->bitBuffer = static_cast<uint8_t>(reader->bitBuffer >> 1);
  reader->bitsLeft--;
  return bit;
}

// First canonical code of each length 1..15; false when a length exceeds 15.
bool HuffmanFirstCodes(uint32_t count, const uint8_t *lengths, uint32_t next[16]) {
  uint32_t counts[16] = {};
  for (uint32_t symbol = 0; symbol < count; symbol++) {
    if (lengths[symbol] > 15) return false;
    counts[lengths[symbol]]++;
  }
  counts[0] = 0;
  uint32_t code = 0;
  next[0] = 0;
  for (uint32_t length = 1; length < 16; length++) {
    code = (code + counts[length - 1]) << 1;
    next[length] = code;
  }
  return true;
}

// Copies a back-reference that ends inside output. Overlapping copies repeat
// the last distance bytes; each pass copies whole periods already in place,
// so passes never overlap and double in size.
inline void InflateCopyMatch(uint8_t *to, uint32_t distance, uint32_t length) {
  const uint8_t *from = to - distance;
  if (distance >= length) {
    memcpy(to, from, length);
    return;
  }
  if (distance == 1) {
    memset(to, from[0], length);
    return;
  }
  uint32_t done = 0, span = distance;
  while (done < length) {
    uint32_t n = length - done < span ? length - done : span;
    memcpy(to + done, to + done - span, n);
    done += n;
    span = (done / distance + 1) * distance;
  }
}

// Stored block: LEN bytes taken straight from the IDAT chunks.
bool InflateStored(PNGReader *reader, uint8_t *output, uint64_t size, uint64_t *produced) {
  reader->bitsLeft = 0;  // the rest of the current byte is dropped
  reader->bitBuffer = 0;
  uint32_t length = PNGReadBits(reader, 16);
  PNGReadBits(reader, 16);  // NLEN, not checked
  if (reader->error) return false;
  if (length > size - *produced) return false;
  while (length > 0) {
    if (reader->idatLeft == 0) {
      const uint8_t *byte = PNGReadByte(reader);  // walks on to the next IDAT
      if (!byte) return false;
      output[(*produced)++] = *byte;
      length--;
      continue;
    }
    uint64_t n = reader->idatLeft < length ? reader->idatLeft : length;
    memcpy(output + *produced, reader->idatNext, n);
    reader->idatNext += n;
    reader->idatLeft -= n;
    *produced += n;
    length -= static_cast<uint32_t>(n);
  }
  return true;
}

// Reads the code lengths of a dynamic block into lengths (literal/length
// first, then distance).
bool InflateReadDynamicLengths(PNGReader *reader, uint8_t *lengths, uint32_t *literalCount, uint32_t *distanceCount) {
  uint32_t hlit = PNGReadBits(reader, 5) + 257;
  uint32_t hdist = PNGReadBits(reader, 5) + 1;
  uint32_t hclen = PNGReadBits(reader, 4) + 4;
  uint8_t codeLengthLengths[19] = {};
  for (uint32_t i = 0; i < hclen; i++) codeLengthLengths[codeLengthOrder[i]] = static_cast<uint8_t>(PNGReadBits(reader, 3));
  if (reader->error) return false;

  uint32_t codeLengthTable[PNG_CODE_LENGTH_ENTRIES] = {};
  if (!PNGBuildHuffman(19, codeLengthLengths, codeLengthTable, PNG_CODE_LENGTH_ENTRIES)) return false;

  uint32_t total = hlit + hdist, filled = 0;
  while (filled < total) {
    uint32_t symbol = PNGDecodeSymbol(reader, codeLengthTable, PNG_CODE_LENGTH_ENTRIES);
    if (reader->error) return false;
    if (symbol < 16) {
      lengths[filled++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint8_t value = 0;
    uint32_t repeat;
    if (symbol == 16) {
      if (filled == 0) return false;
      value = lengths[filled - 1];
      repeat = 3 + PNGReadBits(reader, 2);
    } else if (symbol == 17) {
      repeat = 3 + PNGReadBits(reader, 3);
    } else {
      repeat = 11 + PNGReadBits(reader, 7);
    }
    if (reader->error || repeat > total - filled) return false;
    memset(lengths + filled, value, repeat);
    filled += repeat;
  }
  *literalCount = hlit;
  *distanceCount = hdist;
  return true;
}

// Symbols of one Huffman block until its end-of-block symbol.
bool InflateCodes(PNGReader *reader, const uint32_t *literalTable, const uint32_t *distanceTable, uint8_t *output,
                  uint64_t size, uint64_t *produced) {
  for (;;) {
    uint32_t symbol = PNGDecodeSymbol(reader, literalTable, PNG_CODE_ENTRIES);
    if (reader->error) return false;
    if (symbol < 256) {
      if (*produced >= size) return false;
      output[(*produced)++] = static_cast<uint8_t>(symbol);
      continue;
    }
    if (symbol == 256) return true;
    if (symbol > 285) return false;
    uint32_t length = lengthBase[symbol - 257] + PNGReadBits(reader, lengthExtra[symbol - 257]);
    uint32_t distanceSymbol = PNGDecodeSymbol(reader, distanceTable, PNG_CODE_ENTRIES);
    uint32_t distance = 0;  // symbols 30 and 31
    if (distanceSymbol < 30) distance = distanceBase[distanceSymbol] + PNGReadBits(reader, distanceExtra[distanceSymbol]);
    if (reader->error) return false;
    if (distance == 0 || distance > *produced || length > size - *produced) return false;
    InflateCopyMatch(output + *produced, distance, length);
    *produced += length;
  }
}

// What the two tables hold between blocks.
enum InflateTables { INFLATE_TABLES_UNKNOWN, INFLATE_TABLES_CLEAR, INFLATE_TABLES_BUILT };

}  // namespace

uint32_t PNGReadBits(PNGReader *reader, uint32_t n) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < n && i < 32; i++) value |= InflateReadBit(reader) << i;
  return value;
}

bool PNGBuildHuffman(uint32_t count, const uint8_t *lengths, uint32_t *table, uint32_t entries) {
  uint32_t next[16];
  if (!HuffmanFirstCodes(count, lengths, next)) return false;
  for (uint32_t symbol = 0; symbol < count; symbol++) {
    uint32_t length = lengths[symbol];
    if (length == 0) continue;
    uint32_t code = next[length]++;
    if (code >= entries) return false;
    table[code] = (length << 16) | symbol;
  }
  return true;
}

void PNGClearHuffman(uint32_t count, const uint8_t *lengths, uint32_t *table, uint32_t entries) {
  uint32_t next[16];
  if (!HuffmanFirstCodes(count, lengths, next)) return;
  for (uint32_t symbol = 0; symbol < count; symbol++) {
    uint32_t length = lengths[symbol];
    if (length == 0) continue;
    uint32_t code = next[length]++;
    if (code >= entries) return;  // the build stopped here too
    table[code] = 0;
  }
}

uint32_t PNGDecodeSymbol(PNGReader *reader, const uint32_t *table, uint32_t entries) {
  // The bit state is kept in locals and written back once: this loop is the
  // decoder's hot path.
  uint32_t buffer = reader->bitBuffer, left = reader->bitsLeft, code = 0;
  // Canonical code 0 belongs to the shortest length, so no entry can match
  // before table[0]'s length; those bits are read without looking.
  uint32_t shortest = table[0] >> 16;
  for (uint32_t n = 1; n <= 15; n++) {
    if (left == 0) {
      const uint8_t *byte = PNGReadByte(reader);
      buffer = byte ? *byte : 0;  // no byte: the bit reads as 0, with error set
      left = byte ? 8 : 1;
    }
    code = (code << 1) | (buffer & 1u);
    buffer >>= 1;
    left--;
    if (n < shortest) continue;
    if (code >= entries) break;
    uint32_t entry = table[code];
    if ((entry >> 16) == n) {
      reader->bitBuffer = static_cast<uint8_t>(buffer);
      reader->bitsLeft = static_cast<uint8_t>(left);
      return entry & 0xFFFFu;
    }
  }
  // A code past the table, or none within 15 bits: the table has none that fits.
  reader->bitBuffer = static_cast<uint8_t>(buffer);
  reader->bitsLeft = static_cast<uint8_t>(left);
  reader->error = 1;
  return 0;
}

bool PNGInflate(PNGReader *reader, uint8_t *output, uint64_t size, uint32_t *tables) {
  uint32_t *literalTable = tables;
  uint32_t *distanceTable = tables + PNG_CODE_ENTRIES;
  // Lengths of the codes the tables hold: the literal/length lengths, then the
  // distance lengths. Clearing just those entries leaves the tables as zero as
  // clearing all 256 KiB, at a fraction of the cost on streams of tiny blocks.
  uint8_t lengths[LITERAL_SYMBOLS_MAXIMUM + DISTANCE_SYMBOLS_MAXIMUM];
  uint32_t literalCount = 0, distanceCount = 0;
  InflateTables state = INFLATE_TABLES_UNKNOWN;
  bool holdFixed = false;  // the built codes are the fixed ones
  uint64_t produced = 0;

  for (;;) {
    uint32_t final = PNGReadBits(reader, 1);
    uint32_t type = PNGReadBits(reader, 2);
    if (reader->error || type == 3) break;
    if (type == 0) {
      if (!InflateStored(reader, output, size, &produced)) break;
    } else {
      if (!(type == 1 && holdFixed)) {
        if (state == INFLATE_TABLES_UNKNOWN) {
          memset(tables, 0, PNG_TABLES_BYTES);
        } else if (state == INFLATE_TABLES_BUILT) {
          PNGClearHuffman(literalCount, lengths, literalTable, PNG_CODE_ENTRIES);
          PNGClearHuffman(distanceCount, lengths + literalCount, distanceTable, PNG_CODE_ENTRIES);
        }
        state = INFLATE_TABLES_CLEAR;
        holdFixed = false;
        if (type == 1) {
          literalCount = 288;
          distanceCount = 32;
          memset(lengths, 8, 144);
          memset(lengths + 144, 9, 112);
          memset(lengths + 256, 7, 24);
          memset(lengths + 280, 8, 8);
          memset(lengths + 288, 5, 32);
        } else if (!InflateReadDynamicLengths(reader, lengths, &literalCount, &distanceCount)) {
          break;
        }
        if (!PNGBuildHuffman(literalCount, lengths, literalTable, PNG_CODE_ENTRIES)) break;
        if (!PNGBuildHuffman(distanceCount, lengths + literalCount, distanceTable, PNG_CODE_ENTRIES)) break;
        state = INFLATE_TABLES_BUILT;
        holdFixed = type == 1;
      }
      if (!InflateCodes(reader, literalTable, distanceTable, output, size, &produced)) break;
    }
    if (reader->error) break;
    if (final) {
      if (produced == size) return true;
      break;
    }
  }
  reader->error = 1;
  return false;
}
