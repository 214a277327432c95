// A small DEFLATE encoder for tests and benchmarks: a bit writer and the
// pieces of hand-made streams (codes, symbols, matches, dynamic headers).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

typedef std::vector<uint8_t> Bytes;

// DEFLATE bits: values least significant bit first, Huffman codes most
// significant bit first.
struct BitWriter {
  Bytes bytes;
  uint32_t bitCount;
};
void BitWriterPut(BitWriter *writer, uint32_t value, uint32_t n);
void BitWriterPutCode(BitWriter *writer, uint32_t code, uint32_t length);
void BitWriterAlign(BitWriter *writer);

// Canonical codes of the lengths (0 for unused symbols).
std::vector<uint32_t> HuffmanCodes(const Bytes &lengths);
// Lengths of a complete code over the used symbols (others 0).
Bytes HuffmanCompleteLengths(const std::vector<uint32_t> &used, uint32_t count);

struct DeflateCode {
  Bytes lengths;
  std::vector<uint32_t> codes;
};
DeflateCode DeflateCodeMake(const Bytes &lengths);
DeflateCode DeflateFixedLiterals();
DeflateCode DeflateFixedDistances();
void DeflatePutSymbol(BitWriter *writer, const DeflateCode &code, uint32_t symbol);
// The length symbol (257..285) of a match length 3..258 and the distance
// symbol (0..29) of a distance 1..32768.
uint32_t DeflateLengthSymbol(uint32_t length);
uint32_t DeflateDistanceSymbol(uint32_t distance);
// A back-reference: its length symbol and extra bits, then its distance.
void DeflatePutMatch(BitWriter *writer, const DeflateCode &literals, const DeflateCode &distances, uint32_t length,
                     uint32_t distance);

// One code-length symbol of a dynamic header with its extra bits.
struct CodeLengthSymbol {
  uint32_t symbol, extra;
};
// Code-length symbols that spell out the lengths with plain symbols and runs
// of 16, 17 and 18.
std::vector<CodeLengthSymbol> CodeLengthsEncode(const Bytes &lengths);
// A dynamic block header (BFINAL, BTYPE 2, HLIT, HDIST, HCLEN, the code-length
// code, the symbols), with a complete code-length code.
void DeflatePutDynamicHeader(BitWriter *writer, bool final, uint32_t literalCount, uint32_t distanceCount,
                             const std::vector<CodeLengthSymbol> &symbols);
