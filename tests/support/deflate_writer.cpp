// A small DEFLATE encoder for tests and benchmarks: bits, canonical Huffman
// codes, symbols, matches and dynamic block headers, written by hand.
#include "tests/support/deflate_writer.h"

#include "ui/inflate.h"

// Builds DEFLATE streams piece by piece in a BitWriter. Code lengths become canonical codes in a
// DeflateCode, through which symbols, matches and dynamic headers are written, with raw extra bits
// after the codes that need them. BitWriterPut does the packing: it appends a zero byte whenever
// bitCount is a multiple of 8, so bytes and bitCount must start out empty and zero together.
void BitWriterPut(BitWriter *writer, uint32_t value, uint32_t n) {
  for (uint32_t i = 0; i < n; i++) {
    if (writer->bitCount % 8 == 0) writer->bytes.push_back(0);
    writer->bytes.back() |= static_cast<uint8_t>(((value >> i) & 1) << (writer->bitCount % 8));
    writer->bitCount++;
  }
}

void BitWriterPutCode(BitWriter *writer, uint32_t code, uint32_t length) {
  // Code 6 of length 3 goes out as 1, 1, 0, which reads 011 in the low bits of a fresh byte.
  for (uint32_t i = length; i-- > 0;) BitWriterPut(writer, (code >> i) & 1, 1);
}

void BitWriterAlign(BitWriter *writer) {
  // The skipped bits are already zero: 11 bits in 2 bytes become 16.
  writer->bitCount = static_cast<uint32_t>(writer->bytes.size()) * 8;
}

// Lengths must stay below 16. Lengths 2, 1, 3, 3 give the first codes 0, 2 and 6 for 1, 2 and 3
// bits, hence the codes 2, 0, 6, 7.
std::vector<uint32_t> HuffmanCodes(const Bytes &lengths) {
  uint32_t counts[16] = {}, next[16] = {};
  for (uint8_t length : lengths) counts[length]++;
  counts[0] = 0;
  for (uint32_t length = 1, code = 0; length < 16; length++) {
    code = (code + counts[length - 1]) << 1;
    next[length] = code;
  }
  std::vector<uint32_t> codes;
  for (uint8_t length : lengths) codes.push_back(length ? next[length]++ : 0);
  return codes;
}

Bytes HuffmanCompleteLengths(const std::vector<uint32_t> &used, uint32_t count) {
  Bytes lengths(count, 0);
  uint32_t n = static_cast<uint32_t>(used.size()), k = 0;
  while ((2u << k) <= n) k++;  // 2^k <= n < 2^(k+1)
  // The formula below would give a lone symbol length 0, which means unused.
  if (n == 1) {
    lengths[used[0]] = 1;
    return lengths;
  }
  // For n = 5, k is 2: three codes of 2 bits and two of 3 bits fill the code, 3/4 + 2/8 = 1.
  uint32_t shorter = (2u << k) - n;  // codes of length k; the rest get k + 1
  for (uint32_t i = 0; i < n; i++) lengths[used[i]] = static_cast<uint8_t>(i < shorter ? k : k + 1);
  return lengths;
}

DeflateCode DeflateCodeMake(const Bytes &lengths) {
  return {lengths, HuffmanCodes(lengths)};
}

DeflateCode DeflateFixedLiterals() {
  // Symbols 286 and 287 must be counted too: without them the 9-bit codes would start at 396
  // instead of 400.
  Bytes lengths(288);
  for (uint32_t i = 0; i < 288; i++) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
  return DeflateCodeMake(lengths);
}

DeflateCode DeflateFixedDistances() {
  return DeflateCodeMake(Bytes(32, 5));
}

void DeflatePutSymbol(BitWriter *writer, const DeflateCode &code, uint32_t symbol) {
  BitWriterPutCode(writer, code.codes[symbol], code.lengths[symbol]);
}

uint32_t DeflateLengthSymbol(uint32_t length) {
  // Searching down finds the largest base not above length: 20 has base 19, symbol 269. A length
  // below 3 would find no base to stop at.
  uint32_t l = 28;
  while (InflateLengthBase[l] > length) l--;
  return 257 + l;
}

uint32_t DeflateDistanceSymbol(uint32_t distance) {
  uint32_t d = 29;
  while (InflateDistanceBase[d] > distance) d--;
  return d;
}

void DeflatePutMatch(BitWriter *writer, const DeflateCode &literals, const DeflateCode &distances, uint32_t length,
                     uint32_t distance) {
  uint32_t l = DeflateLengthSymbol(length) - 257;
  DeflatePutSymbol(writer, literals, 257 + l);
  BitWriterPut(writer, length - InflateLengthBase[l], InflateLengthExtra[l]);
  uint32_t d = DeflateDistanceSymbol(distance);
  DeflatePutSymbol(writer, distances, d);
  BitWriterPut(writer, distance - InflateDistanceBase[d], InflateDistanceExtra[d]);
}

std::vector<CodeLengthSymbol> CodeLengthsEncode(const Bytes &lengths) {
  std::vector<CodeLengthSymbol> symbols;
  size_t i = 0;
  while (i < lengths.size()) {
    size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == lengths[i]) run++;
    // Longer runs are split: 150 zeros become 138 (extra 127) and 12 (extra 1).
    if (lengths[i] == 0 && run >= 11) {
      run = run > 138 ? 138 : run;
      symbols.push_back({18, static_cast<uint32_t>(run - 11)});
    } else if (lengths[i] == 0 && run >= 3) {
      run = run > 10 ? 10 : run;
      symbols.push_back({17, static_cast<uint32_t>(run - 3)});
    } else if (i > 0 && lengths[i - 1] == lengths[i] && run >= 3) {
      // Symbol 16 copies the previous length, so five 8s become a plain 8 and one repeat of 4
      // (extra 1).
      run = run > 6 ? 6 : run;
      symbols.push_back({16, static_cast<uint32_t>(run - 3)});
    } else {
      run = 1;
      symbols.push_back({lengths[i], 0});
    }
    i += run;
  }
  return symbols;
}

void DeflatePutDynamicHeader(BitWriter *writer, bool final, uint32_t literalCount, uint32_t distanceCount,
                             const std::vector<CodeLengthSymbol> &symbols) {
  BitWriterPut(writer, final ? 1 : 0, 1);
  BitWriterPut(writer, 2, 2);
  BitWriterPut(writer, literalCount - 257, 5);
  BitWriterPut(writer, distanceCount - 1, 5);
  BitWriterPut(writer, 19 - 4, 4);
  // 13 lengths of 4 bits and 6 of 5 bits make a complete code over all 19.
  Bytes codeLengthLengths(19);
  for (uint32_t i = 0; i < 19; i++) codeLengthLengths[InflateCodeLengthOrder[i]] = i < 13 ? 4 : 5;
  for (uint32_t i = 0; i < 19; i++) BitWriterPut(writer, codeLengthLengths[InflateCodeLengthOrder[i]], 3);
  DeflateCode code = DeflateCodeMake(codeLengthLengths);
  // Together the symbols must spell out literalCount + distanceCount lengths.
  for (const CodeLengthSymbol &s : symbols) {
    DeflatePutSymbol(writer, code, s.symbol);
    if (s.symbol == 16) BitWriterPut(writer, s.extra, 2);
    if (s.symbol == 17) BitWriterPut(writer, s.extra, 3);
    if (s.symbol == 18) BitWriterPut(writer, s.extra, 7);
  }
}
