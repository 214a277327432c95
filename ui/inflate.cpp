// DEFLATE decoding: stored, fixed and dynamic blocks into one buffer of known
// size, with flat one-bit-at-a-time Huffman tables, over an InflateSource.
#include "ui/inflate.h"

#include <string.h>

const uint16_t InflateLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                        31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t InflateLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t InflateDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                          33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                          1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t InflateDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const uint8_t InflateCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

namespace {

constexpr uint32_t LITERAL_SYMBOLS_MAXIMUM = 288;
constexpr uint32_t DISTANCE_SYMBOLS_MAXIMUM = 32;

inline const uint8_t *SourceNextByte(InflateSource *source) {
  if (source->error) return nullptr;
  if (source->left == 0 && !(source->refill && source->refill(source) && source->left > 0)) {
    source->error = 1;
    return nullptr;
  }
  source->left--;
  return source->next++;
}

inline uint32_t InflateReadBit(InflateSource *source) {
  if (source->bitsLeft == 0) {
    const uint8_t *byte = SourceNextByte(source);
    if (!byte) return 0;
    source->bitBuffer = *byte;
    source->bitsLeft = 8;
  }
  uint32_t bit = source->bitBuffer & 1u;
  source->bitBuffer = static_cast<uint8_t>(source->bitBuffer >> 1);
  source->bitsLeft--;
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

// Stored block: LEN bytes taken straight from the source's runs.
bool InflateStored(InflateSource *source, uint8_t *output, uint64_t size, uint64_t *produced) {
  source->bitsLeft = 0;  // the rest of the current byte is dropped
  source->bitBuffer = 0;
  uint32_t length = InflateReadBits(source, 16);
  InflateReadBits(source, 16);  // NLEN, not checked
  if (source->error) return false;
  if (length > size - *produced) return false;
  while (length > 0) {
    if (source->left == 0) {
      const uint8_t *byte = SourceNextByte(source);  // walks on to the next run
      if (!byte) return false;
      output[(*produced)++] = *byte;
      length--;
      continue;
    }
    uint64_t n = source->left < length ? source->left : length;
    memcpy(output + *produced, source->next, n);
    source->next += n;
    source->left -= n;
    *produced += n;
    length -= static_cast<uint32_t>(n);
  }
  return true;
}

// Reads the code lengths of a dynamic block into lengths (literal/length
// first, then distance).
bool InflateReadDynamicLengths(InflateSource *source, uint8_t *lengths, uint32_t *literalCount, uint32_t *distanceCount) {
  uint32_t hlit = InflateReadBits(source, 5) + 257;
  uint32_t hdist = InflateReadBits(source, 5) + 1;
  uint32_t hclen = InflateReadBits(source, 4) + 4;
  uint8_t codeLengthLengths[19] = {};
  for (uint32_t i = 0; i < hclen; i++) codeLengthLengths[InflateCodeLengthOrder[i]] = static_cast<uint8_t>(InflateReadBits(source, 3));
  if (source->error) return false;

  uint32_t codeLengthTable[INFLATE_CODE_LENGTH_ENTRIES] = {};
  if (!InflateBuildHuffman(19, codeLengthLengths, codeLengthTable, INFLATE_CODE_LENGTH_ENTRIES)) return false;

  uint32_t total = hlit + hdist, filled = 0;
  while (filled < total) {
    uint32_t symbol = InflateDecodeSymbol(source, codeLengthTable, INFLATE_CODE_LENGTH_ENTRIES);
    if (source->error) return false;
    if (symbol < 16) {
      lengths[filled++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint8_t value = 0;
    uint32_t repeat;
    if (symbol == 16) {
      if (filled == 0) return false;
      value = lengths[filled - 1];
      repeat = 3 + InflateReadBits(source, 2);
    } else if (symbol == 17) {
      repeat = 3 + InflateReadBits(source, 3);
    } else {
      repeat = 11 + InflateReadBits(source, 7);
    }
    if (source->error || repeat > total - filled) return false;
    memset(lengths + filled, value, repeat);
    filled += repeat;
  }
  *literalCount = hlit;
  *distanceCount = hdist;
  return true;
}

// Symbols of one Huffman block until its end-of-block symbol.
bool InflateCodes(InflateSource *source, const uint32_t *literalTable, const uint32_t *distanceTable, uint8_t *output,
                  uint64_t size, uint64_t *produced) {
  for (;;) {
    uint32_t symbol = InflateDecodeSymbol(source, literalTable, INFLATE_CODE_ENTRIES);
    if (source->error) return false;
    if (symbol < 256) {
      if (*produced >= size) return false;
      output[(*produced)++] = static_cast<uint8_t>(symbol);
      continue;
    }
    if (symbol == 256) return true;
    if (symbol > 285) return false;
    uint32_t length = InflateLengthBase[symbol - 257] + InflateReadBits(source, InflateLengthExtra[symbol - 257]);
    uint32_t distanceSymbol = InflateDecodeSymbol(source, distanceTable, INFLATE_CODE_ENTRIES);
    uint32_t distance = 0;  // symbols 30 and 31
    if (distanceSymbol < 30) distance = InflateDistanceBase[distanceSymbol] + InflateReadBits(source, InflateDistanceExtra[distanceSymbol]);
    if (source->error) return false;
    if (distance == 0 || distance > *produced || length > size - *produced) return false;
    InflateCopyMatch(output + *produced, distance, length);
    *produced += length;
  }
}

// What the two tables hold between blocks.
enum InflateTables { INFLATE_TABLES_UNKNOWN, INFLATE_TABLES_CLEAR, INFLATE_TABLES_BUILT };

}  // namespace

InflateSource InflateSourceMake(const uint8_t *data, uint64_t size, InflateRefillFunction refill, void *user) {
  InflateSource source = {};
  source.next = data;
  source.left = size;
  source.refill = refill;
  source.user = user;
  return source;
}

const uint8_t *InflateReadByte(InflateSource *source) { return SourceNextByte(source); }

uint32_t InflateReadBits(InflateSource *source, uint32_t n) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < n && i < 32; i++) value |= InflateReadBit(source) << i;
  return value;
}

bool InflateBuildHuffman(uint32_t count, const uint8_t *lengths, uint32_t *table, uint32_t entries) {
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

void InflateClearHuffman(uint32_t count, const uint8_t *lengths, uint32_t *table, uint32_t entries) {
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

uint32_t InflateDecodeSymbol(InflateSource *source, const uint32_t *table, uint32_t entries) {
  // The bit state is kept in locals and written back once: this loop is the
  // decoder's hot path.
  uint32_t buffer = source->bitBuffer, left = source->bitsLeft, code = 0;
  // Canonical code 0 belongs to the shortest length, so no entry can match
  // before table[0]'s length; those bits are read without looking.
  uint32_t shortest = table[0] >> 16;
  for (uint32_t n = 1; n <= 15; n++) {
    if (left == 0) {
      const uint8_t *byte = SourceNextByte(source);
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
      source->bitBuffer = static_cast<uint8_t>(buffer);
      source->bitsLeft = static_cast<uint8_t>(left);
      return entry & 0xFFFFu;
    }
  }
  // A code past the table, or none within 15 bits: the table has none that fits.
  source->bitBuffer = static_cast<uint8_t>(buffer);
  source->bitsLeft = static_cast<uint8_t>(left);
  source->error = 1;
  return 0;
}

bool Inflate(InflateSource *source, uint8_t *output, uint64_t size, uint32_t *tables) {
  uint32_t *literalTable = tables;
  uint32_t *distanceTable = tables + INFLATE_CODE_ENTRIES;
  // Lengths of the codes the tables hold: the literal/length lengths, then the
  // distance lengths. Clearing just those entries leaves the tables as zero as
  // clearing all 256 KiB, at a fraction of the cost on streams of tiny blocks.
  uint8_t lengths[LITERAL_SYMBOLS_MAXIMUM + DISTANCE_SYMBOLS_MAXIMUM];
  uint32_t literalCount = 0, distanceCount = 0;
  InflateTables state = INFLATE_TABLES_UNKNOWN;
  bool holdFixed = false;  // the built codes are the fixed ones
  uint64_t produced = 0;

  for (;;) {
    uint32_t final = InflateReadBits(source, 1);
    uint32_t type = InflateReadBits(source, 2);
    if (source->error || type == 3) break;
    if (type == 0) {
      if (!InflateStored(source, output, size, &produced)) break;
    } else {
      if (!(type == 1 && holdFixed)) {
        if (state == INFLATE_TABLES_UNKNOWN) {
          memset(tables, 0, INFLATE_TABLES_BYTES);
        } else if (state == INFLATE_TABLES_BUILT) {
          InflateClearHuffman(literalCount, lengths, literalTable, INFLATE_CODE_ENTRIES);
          InflateClearHuffman(distanceCount, lengths + literalCount, distanceTable, INFLATE_CODE_ENTRIES);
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
        } else if (!InflateReadDynamicLengths(source, lengths, &literalCount, &distanceCount)) {
          break;
        }
        if (!InflateBuildHuffman(literalCount, lengths, literalTable, INFLATE_CODE_ENTRIES)) break;
        if (!InflateBuildHuffman(distanceCount, lengths + literalCount, distanceTable, INFLATE_CODE_ENTRIES)) break;
        state = INFLATE_TABLES_BUILT;
        holdFixed = type == 1;
      }
      if (!InflateCodes(source, literalTable, distanceTable, output, size, &produced)) break;
    }
    if (source->error) break;
    if (final) {
      if (produced == size) return true;
      break;
    }
  }
  source->error = 1;
  return false;
}
