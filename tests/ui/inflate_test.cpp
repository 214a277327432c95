// DEFLATE decoding: the chunk reader, bit reader, Huffman tables and blocks,
// on hand-assembled streams checked against zlib's own inflate.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "tests/ui/png_support.h"
#include "ui/inflate.h"
#include "ui/png.h"

namespace {

// A reader over chunks written after a signature, positioned at the first chunk.
struct ChunkReader {
  // The reader points into file's bytes and the source points at the reader, so the struct is
  // filled in place by ChunkReaderOpen and must not be copied or moved afterwards.
  Bytes file;
  PNGReader reader;
  InflateSource source;  // the IDAT data of reader
};

void ChunkReaderOpen(ChunkReader *r, const std::vector<PNGChunk> &chunks) {
  r->file = PNGJoin(chunks);
  r->reader = PNGReaderMake(r->file.data(), r->file.size());
  r->reader.position = 8;
  r->source = PNGIdatSource(&r->reader);
}

// A xorshift generator, so a given start state repeats the same run of values. The state must not
// be 0, since shifting and xoring 0 gives 0 for ever.
uint32_t Random(uint32_t *state) {
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}

// Inflate over the deflate data in one IDAT chunk, into exactly size bytes,
// starting from tables full of junk.
bool InflateBytes(const Bytes &deflate, uint64_t size, Bytes *out, uint32_t idatSize = 0x7FFFFFFF) {
  std::vector<PNGChunk> chunks;
  // Cuts the stream into chunks of idatSize bytes, with std::min trimming the last: 305 bytes at 7
  // give 43 full chunks and one of 4. idatSize must not be 0, or the loop would not advance.
  for (size_t at = 0; at < deflate.size(); at += idatSize)
    chunks.push_back({"IDAT", Bytes(deflate.begin() + at, deflate.begin() + std::min<size_t>(deflate.size(), at + idatSize))});
  chunks.push_back({"IEND", {}});
  ChunkReader r;
  ChunkReaderOpen(&r, chunks);
  // The tables are scratch memory given as 32-bit words. Junk in them catches a decoder that
  // counts on finding them zeroed.
  std::vector<uint32_t> tables(INFLATE_TABLES_BYTES / 4, 0xA5A5A5A5u);
  out->assign(size, 0xEE);
  return Inflate(&r.source, out->data(), size, tables.data());
}

// zlib must take the stream too, so the stream itself is proven good.
void ExpectZlibAgrees(const Bytes &deflate, const Bytes &expected) {
  bool ok = false;
  // The zlib format ends in a checksum of the uncompressed data, so wrapping the raw stream needs
  // the expected bytes too.
  Bytes zlibOut = ZlibInflate(ZlibWrap(deflate, expected), &ok);
  EXPECT_TRUE(ok) << "zlib refuses the hand-made stream";
  EXPECT_EQ(zlibOut, expected);
}

struct Token {
  bool match;
  uint32_t value;  // the literal, or the length of a match
  uint32_t distance;
};

void TokensApply(const std::vector<Token> &tokens, Bytes *produced) {
  for (const Token &t : tokens) {
    if (!t.match) {
      produced->push_back(static_cast<uint8_t>(t.value));
      continue;
    }
    // The distance must lie between 1 and the size so far; a larger one would wrap this
    // subtraction.
    size_t from = produced->size() - t.distance;
    // Copying byte by byte lets a match read what it has just written: after "ab", length 5 at
    // distance 2 appends "ababa".
    for (uint32_t i = 0; i < t.value; i++) produced->push_back((*produced)[from + i]);
  }
}

void TokensPut(BitWriter *bits, const std::vector<Token> &tokens, const DeflateCode &literals, const DeflateCode &distances) {
  for (const Token &t : tokens) {
    if (t.match)
      DeflatePutMatch(bits, literals, distances, t.value, t.distance);
    else
      DeflatePutSymbol(bits, literals, t.value);
  }
  // Symbol 256 ends a block. It is added here and not held in the tokens, so an empty token list
  // still makes a whole block.
  DeflatePutSymbol(bits, literals, 256);
}

// Code lengths from a Huffman construction over random weights, so codes of
// many shapes appear; a balanced code when a length would pass 15.
Bytes RandomCodeLengths(const std::vector<uint32_t> &used, uint32_t count, uint32_t *state) {
  // A lone symbol would never be merged and would keep length 0, which means unused, so fewer than
  // two symbols take another route.
  if (used.size() < 2) return HuffmanCompleteLengths(used, count);
  struct Node {
    uint64_t weight;
    std::vector<uint32_t> symbols;
  };
  std::vector<Node> nodes;
  for (uint32_t s : used) nodes.push_back({1 + (Random(state) % 1000) * (Random(state) % 1000), {s}});
  Bytes lengths(count, 0);
  while (nodes.size() > 1) {
    std::sort(nodes.begin(), nodes.end(), [](const Node &a, const Node &b) { return a.weight > b.weight; });
    Node a = nodes.back();
    nodes.pop_back();
    Node b = nodes.back();
    nodes.pop_back();
    // Each merge puts the symbols of both nodes one level deeper, so a symbol's count of merges is
    // its code length: weights 1, 2 and 4 end with lengths 2, 2 and 1.
    for (uint32_t s : a.symbols) lengths[s]++;
    for (uint32_t s : b.symbols) lengths[s]++;
    a.symbols.insert(a.symbols.end(), b.symbols.begin(), b.symbols.end());
    nodes.push_back({a.weight + b.weight, a.symbols});
  }
  for (uint8_t l : lengths)
    if (l > 15) return HuffmanCompleteLengths(used, count);
  return lengths;
}

// A dynamic block for the tokens with codes over the used symbols (plus a few
// unused ones).
void DynamicBlockPut(BitWriter *bits, bool final, const std::vector<Token> &tokens, uint32_t *state) {
  // The end-of-block symbol is needed whatever the tokens are, and distance symbol 0 keeps the
  // distance list from being empty when no token is a match.
  std::vector<uint32_t> literalsUsed = {256}, distancesUsed = {0};
  for (const Token &t : tokens) {
    literalsUsed.push_back(t.match ? DeflateLengthSymbol(t.value) : t.value);
    if (t.match) distancesUsed.push_back(DeflateDistanceSymbol(t.distance));
  }
  for (int i = Random(state) % 4; i > 0; i--) literalsUsed.push_back(Random(state) % 286);
  std::sort(literalsUsed.begin(), literalsUsed.end());
  // unique drops only equal neighbours, hence the sort first. A symbol left in twice would be
  // counted twice in the merges and get a wrong length.
  literalsUsed.erase(std::unique(literalsUsed.begin(), literalsUsed.end()), literalsUsed.end());
  std::sort(distancesUsed.begin(), distancesUsed.end());
  distancesUsed.erase(std::unique(distancesUsed.begin(), distancesUsed.end()), distancesUsed.end());
  // The header lists lengths for a run of symbols from 0, so each count is the highest used symbol
  // plus one: a match of length 258, symbol 285, makes it 286. DEFLATE cannot state fewer than 257
  // here.
  uint32_t literalCount = std::max<uint32_t>(257, literalsUsed.back() + 1);
  uint32_t distanceCount = distancesUsed.back() + 1;
  Bytes literalLengths = RandomCodeLengths(literalsUsed, literalCount, state);
  Bytes distanceLengths = RandomCodeLengths(distancesUsed, distanceCount, state);
  Bytes all = literalLengths;
  all.insert(all.end(), distanceLengths.begin(), distanceLengths.end());
  DeflatePutDynamicHeader(bits, final, literalCount, distanceCount, CodeLengthsEncode(all));
  TokensPut(bits, tokens, DeflateCodeMake(literalLengths), DeflateCodeMake(distanceLengths));
}

}  // namespace

// PNGTake returns a pointer into the input, not a copy, and moves position only when it succeeds.
// A failed take sets error, which then outlives a change of position.
TEST(PngChunks, SwapAndTake) {
  EXPECT_EQ(PNGSwap32(0x11223344u), 0x44332211u);
  EXPECT_EQ(PNGSwap32(0xFF000080u), 0x800000FFu);
  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  PNGReader reader = PNGReaderMake(bytes, 5);
  EXPECT_EQ(PNGTake(&reader, 0), bytes);
  EXPECT_EQ(PNGTake(&reader, 3), bytes);
  EXPECT_EQ(reader.position, 3u);
  EXPECT_EQ(PNGTake(&reader, 2), bytes + 3);
  EXPECT_FALSE(reader.error);
  EXPECT_EQ(PNGTake(&reader, 1), nullptr);
  EXPECT_TRUE(reader.error);
  EXPECT_EQ(reader.position, 5u);
  reader.position = 0;
  EXPECT_EQ(PNGTake(&reader, 1), nullptr) << "nothing more once error is set";

  PNGReader huge = PNGReaderMake(bytes, 5);
  huge.position = 2;
  // In 64 bits 2 + (2^64 - 1) wraps to 1, which is below the size of 5, so a check made on the sum
  // would let this through.
  EXPECT_EQ(PNGTake(&huge, ~0ull), nullptr) << "no wrap-around in the bounds check";
}

TEST(PngChunks, CompressedBytesWalkIdatChunksOnly) {
  ChunkReader r;
  ChunkReaderOpen(&r, {{"tEXt", {'x'}}, {"IDAT", {'a', 'b'}}, {"tIME", Bytes(7, 0)}, {"IDAT", {'c'}}, {"IEND", {}}});
  std::string got;
  for (const uint8_t *b = InflateReadByte(&r.source); b; b = InflateReadByte(&r.source)) got.push_back(static_cast<char>(*b));
  EXPECT_EQ(got, "abc");
  EXPECT_TRUE(r.reader.error);
  EXPECT_EQ(r.reader.position, PNGChunkOffset(r.file, "IEND")) << "back where the last search started";

  ChunkReaderOpen(&r, {{"tEXt", {'x'}}, {"zTXt", {'y'}}, {"IEND", {}}});
  EXPECT_EQ(InflateReadByte(&r.source), nullptr);
  EXPECT_TRUE(r.reader.error);
  EXPECT_EQ(r.reader.position, 8u) << "meeting IEND puts the position back to the start of the search";

  struct Broken {
    const char *name;
    std::vector<PNGChunk> chunks;
    size_t cut;  // bytes removed from the end
  };
  const Broken broken[] = {
      {"IDAT of length 0", {{"IDAT", {}}, {"IDAT", {'a'}}, {"IEND", {}}}, 0},
      {"IDAT whose CRC is cut", {{"IDAT", {'a', 'b'}}}, 1},
      {"IDAT whose data is cut", {{"IDAT", {'a', 'b'}}}, 5},
      {"chunk header cut", {{"tEXt", {'a'}}, {"IDAT", {'b'}}}, 11},
      {"no data at all", {}, 0},
  };
  for (const Broken &b : broken) {
    SCOPED_TRACE(b.name);
    ChunkReaderOpen(&r, b.chunks);
    // A chunk is 4 length bytes, 4 type bytes, the data and a 4-byte CRC. For the IDAT with two
    // data bytes, cutting 1 hits the CRC and cutting 5 takes the CRC and 'b'; cutting 11 from a
    // 13-byte chunk leaves 2 bytes of its length.
    r.file.resize(r.file.size() - b.cut);
    // The reader was given the size when it was opened, so it has to be told of the cut. Its data
    // pointer stays valid, as shrinking a vector does not move the bytes.
    r.reader.size = r.file.size();
    // The very first read fails, even where 'a' and 'b' are present and only the CRC is short, so
    // a chunk's full extent is checked before its data is handed out.
    EXPECT_EQ(InflateReadByte(&r.source), nullptr);
    EXPECT_TRUE(r.reader.error);
  }
}

TEST(PngBits, LeastSignificantFirstAndZeroAfterTheEnd) {
  ChunkReader r;
  // 0xB2 is 1011 0010. Taken from the low end that is 0, then 001, then 1011, so the reads give 0,
  // 1 and 11. The 12-bit read joins 0xFF with the low four bits of 0x01: 0xFF + 0x100 = 0x1FF.
  ChunkReaderOpen(&r, {{"IDAT", {0xB2, 0xFF, 0x01}}, {"IEND", {}}});
  EXPECT_EQ(InflateReadBits(&r.source, 0), 0u);
  EXPECT_EQ(r.source.bitsLeft, 0u) << "no byte taken for 0 bits";
  EXPECT_EQ(InflateReadBits(&r.source, 1), 0u);
  EXPECT_EQ(InflateReadBits(&r.source, 3), 1u);
  EXPECT_EQ(InflateReadBits(&r.source, 4), 11u);
  EXPECT_EQ(InflateReadBits(&r.source, 12), 0x1FFu);
  EXPECT_FALSE(r.reader.error);
  // These are the last four bits and really are 0. The read after them gives 0 as well, so only
  // the error flag tells data from the end.
  EXPECT_EQ(InflateReadBits(&r.source, 4), 0u);
  EXPECT_FALSE(r.reader.error);
  EXPECT_EQ(InflateReadBits(&r.source, 1), 0u);
  EXPECT_TRUE(r.reader.error);
}

TEST(PngHuffman, CanonicalCodesInAFlatTable) {
  struct Entry {
    // index is the code read as a number, first bit highest. value holds the code length in its
    // upper 16 bits and the symbol in the lower 16.
    uint32_t index, value;
  };
  struct BuildCase {
    const char *name;
    Bytes lengths;
    uint32_t entries;
    bool ok;
    std::vector<Entry> expected;  // every non-zero entry
  };
  // Codes are given out by length, then by symbol, and a longer length starts at the last code
  // plus one, shifted left. In the first case the 2-bit code is 0, the 3-bit codes run from 1 << 1
  // = 2 to 6, and the 4-bit ones start at 7 << 1 = 14. With ten 1-bit codes, 0 to 9, the 7-bit
  // code is 10 << 6 = 640, which fits 32768 entries but not 128.
  const BuildCase cases[] = {
      {"RFC 1951 example ABCDEFGH", {3, 3, 3, 3, 3, 2, 4, 4}, 32768, true,
       {{0, 2 << 16 | 5}, {2, 3 << 16 | 0}, {3, 3 << 16 | 1}, {4, 3 << 16 | 2}, {5, 3 << 16 | 3}, {6, 3 << 16 | 4},
        {14, 4 << 16 | 6}, {15, 4 << 16 | 7}}},
      {"lengths 2 1 3 3", {2, 1, 3, 3}, 32768, true, {{0, 1 << 16 | 1}, {2, 2 << 16 | 0}, {6, 3 << 16 | 2}, {7, 3 << 16 | 3}}},
      {"unused symbols between", {0, 1, 0, 0, 1}, 128, true, {{0, 1 << 16 | 1}, {1, 1 << 16 | 4}}},
      {"no codes at all", {0, 0, 0}, 32768, true, {}},
      {"one code of 15 bits", {0, 15}, 32768, true, {{0, 15 << 16 | 1}}},
      {"incomplete code", {1, 3}, 32768, true, {{0, 1 << 16 | 0}, {4, 3 << 16 | 1}}},
      {"oversubscribed within the table", {1, 1, 1}, 32768, true, {{0, 1 << 16 | 0}, {1, 1 << 16 | 1}, {2, 1 << 16 | 2}}},
      {"code values reach the 128 entries", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 7}, 128, false, {}},
      {"same lengths in a large table", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 7}, 32768, true, {}},
      {"length 16", {1, 16}, 32768, false, {}},
  };
  for (const BuildCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> table(c.entries, 0);
    EXPECT_EQ(InflateBuildHuffman(static_cast<uint32_t>(c.lengths.size()), c.lengths.data(), table.data(), c.entries), c.ok);
    if (!c.ok) continue;
    if (!c.expected.empty()) {
      std::vector<uint32_t> expected(c.entries, 0);
      for (const Entry &e : c.expected) expected[e.index] = e.value;
      EXPECT_EQ(table, expected);
    }
    InflateClearHuffman(static_cast<uint32_t>(c.lengths.size()), c.lengths.data(), table.data(), c.entries);
    EXPECT_EQ(std::count(table.begin(), table.end(), 0u), static_cast<long>(c.entries)) << "clearing undoes the build";
  }
}

TEST(PngHuffman, SymbolsUpToFifteenBitsAndNoFurther) {
  // Lengths 1, 2, ..., 14, 15, 15: symbol 15 is fifteen 1 bits, symbol 14
  // fourteen 1 bits and a 0.
  Bytes lengths;
  for (uint8_t l = 1; l <= 15; l++) lengths.push_back(l);
  lengths.push_back(15);
  std::vector<uint32_t> table(INFLATE_CODE_ENTRIES, 0);
  ASSERT_TRUE(InflateBuildHuffman(16, lengths.data(), table.data(), INFLATE_CODE_ENTRIES));
  DeflateCode code = DeflateCodeMake(lengths);
  BitWriter bits = {};
  // The codes take 15 + 1 + 15 + 8 + 15 = 54 bits and straddle byte borders, so taking one bit too
  // many or too few spoils the symbols after it.
  for (uint32_t s : {15u, 0u, 14u, 7u, 15u}) DeflatePutSymbol(&bits, code, s);
  ChunkReader r;
  ChunkReaderOpen(&r, {{"IDAT", bits.bytes}, {"IEND", {}}});
  for (uint32_t s : {15u, 0u, 14u, 7u, 15u}) EXPECT_EQ(InflateDecodeSymbol(&r.source, table.data(), INFLATE_CODE_ENTRIES), s);
  EXPECT_FALSE(r.source.error);

  // An empty table never matches: after exactly 15 zero bits the decode fails.
  std::vector<uint32_t> empty(INFLATE_CODE_ENTRIES, 0);
  ChunkReaderOpen(&r, {{"IDAT", {0x00, 0x80, 0xFF}}, {"IEND", {}}});
  EXPECT_EQ(InflateDecodeSymbol(&r.source, empty.data(), INFLATE_CODE_ENTRIES), 0u);
  EXPECT_TRUE(r.source.error);
  EXPECT_EQ(r.source.bitsLeft, 1) << "15 bits read, the 16th left";

  // A code-length table stops as soon as the code passes its 128 entries.
  std::vector<uint32_t> small(INFLATE_CODE_LENGTH_ENTRIES, 0);
  // The single code is 0, so for a run of 1 bits the entries 1, 3, 7 and so on up to 127 are
  // empty, and the eighth bit makes 255.
  Bytes one = {1};
  ASSERT_TRUE(InflateBuildHuffman(1, one.data(), small.data(), INFLATE_CODE_LENGTH_ENTRIES));
  ChunkReaderOpen(&r, {{"IDAT", {0xFF, 0xFF}}, {"IEND", {}}});
  EXPECT_EQ(InflateDecodeSymbol(&r.source, small.data(), INFLATE_CODE_LENGTH_ENTRIES), 0u);
  EXPECT_TRUE(r.source.error);
  EXPECT_EQ(r.source.bitsLeft, 0);
  EXPECT_EQ(r.source.left, 1u) << "8 bits read: code 255 is past 128";
}

TEST(PngInflate, StoredBlockOf300Bytes) {
  // LEN 2C 01, NLEN D3 FE: 300 bytes, a grey row of 299 pixels.
  Bytes area(300);
  // The first byte stays 0, which as a PNG row filter means none, so the other 299 reach the
  // pixels unchanged.
  for (int i = 1; i < 300; i++) area[i] = static_cast<uint8_t>(i * 7);
  Bytes deflate = {0x01, 0x2C, 0x01, 0xD3, 0xFE};
  deflate.insert(deflate.end(), area.begin(), area.end());
  ExpectZlibAgrees(deflate, area);
  for (uint32_t idatSize : {1000u, 7u, 1u}) {
    SCOPED_TRACE(idatSize);
    Bytes out;
    EXPECT_TRUE(InflateBytes(deflate, 300, &out, idatSize));
    EXPECT_EQ(out, area);
  }
  TestImage header = {299, 1, 0, 8, {}, {}, {}};
  TestDecode decoded = TestDecodeBytes(PNGBuild(header, ZlibWrap(deflate, area)));
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.width, 299u);
  // Multiplying by 0x010101 copies the grey value to the three colour bytes, so area[1] = 7 gives
  // 0xFF070707. The + 1 skips the filter byte.
  for (int x = 0; x < 299; x++) EXPECT_EQ(decoded.pixels[x], 0xFF000000u | area[x + 1] * 0x010101u);

  // NLEN is not checked; empty stored blocks are fine.
  Bytes loose = {0x00, 0x00, 0x00, 0x12, 0x34, 0x01, 0x2C, 0x01, 0x00, 0x00};
  // Ahead of the data stand a non-final stored block of length 0 and the header of the final one.
  // zlib does check NLEN, so it is not asked about this stream.
  loose.insert(loose.end(), area.begin(), area.end());
  Bytes out;
  EXPECT_TRUE(InflateBytes(loose, 300, &out, 5));
  EXPECT_EQ(out, area);
}

TEST(PngInflate, EveryLengthAndDistanceSymbolAtBothEnds) {
  uint32_t state = 99;
  std::vector<Token> tokens;
  // Every literal, with the 8- and 9-bit fixed codes, then enough bytes that
  // the longest distance reaches back.
  for (uint32_t i = 0; i < 33000; i++) tokens.push_back({false, i < 256 ? i : Random(&state) & 0xFF, 0});
  // The lowest and highest length behind each symbol: 11 and 12 share one and differ in its extra
  // bit. 227 to 257 share a symbol, while 258 has its own.
  const uint16_t lengthEnds[] = {3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,
                                 19,  22,  23,  26,  27,  30,  31,  34,  35,  42,  43,  50,  51,  58,  59,  66,
                                 67,  82,  83,  98,  99,  114, 115, 130, 131, 162, 163, 194, 195, 226, 227, 257, 258};
  const uint16_t distanceEnds[] = {1,    2,    3,    4,    5,    6,    7,     8,     9,     12,    13,    16,
                                   17,   24,   25,   32,   33,   48,   49,    64,    65,    96,    97,    128,
                                   129,  192,  193,  256,  257,  384,  385,   512,   513,   768,   769,   1024,
                                   1025, 1536, 1537, 2048, 2049, 3072, 3073,  4096,  4097,  6144,  6145,  8192,
                                   8193, 12288, 12289, 16384, 16385, 24576, 24577, 32768};
  for (uint16_t length : lengthEnds)
    for (uint16_t distance : distanceEnds) tokens.push_back({true, length, distance});
  Bytes expected;
  TokensApply(tokens, &expected);

  BitWriter bits = {};
  BitWriterPut(&bits, 1, 1);
  BitWriterPut(&bits, 1, 2);
  TokensPut(&bits, tokens, DeflateFixedLiterals(), DeflateFixedDistances());
  ExpectZlibAgrees(bits.bytes, expected);
  Bytes out;
  ASSERT_TRUE(InflateBytes(bits.bytes, expected.size(), &out, 4096));
  EXPECT_TRUE(out == expected);

  // The same tokens in a dynamic block with long codes.
  BitWriter dynamic = {};
  DynamicBlockPut(&dynamic, true, tokens, &state);
  ExpectZlibAgrees(dynamic.bytes, expected);
  ASSERT_TRUE(InflateBytes(dynamic.bytes, expected.size(), &out));
  EXPECT_TRUE(out == expected);
}

TEST(PngInflate, OverlappingCopiesRepeatTheirPattern) {
  // Distances below the length: a decoder that copied in one block would
  // read bytes not yet written.
  for (uint32_t distance = 1; distance <= 9; distance++) {
    for (uint32_t length : {3u, 4u, 7u, 17u, 100u, 258u}) {
      SCOPED_TRACE(testing::Message() << "distance " << distance << " length " << length);
      std::vector<Token> tokens;
      for (uint32_t i = 0; i < distance; i++) tokens.push_back({false, 'a' + i, 0});
      tokens.push_back({true, length, distance});
      // Reaches one byte further back than the first match, but no more than its own length:
      // distance 2 with length 7 gives 3, and distance 9 with length 3 gives 3 too.
      tokens.push_back({true, length, distance + 1 > length ? length : distance + 1});
      Bytes expected;
      TokensApply(tokens, &expected);
      BitWriter bits = {};
      BitWriterPut(&bits, 1, 1);
      BitWriterPut(&bits, 1, 2);
      TokensPut(&bits, tokens, DeflateFixedLiterals(), DeflateFixedDistances());
      ExpectZlibAgrees(bits.bytes, expected);
      Bytes out;
      ASSERT_TRUE(InflateBytes(bits.bytes, expected.size(), &out));
      EXPECT_EQ(out, expected);
    }
  }
}

TEST(PngInflate, TablesOfEachBlockStartClean) {
  // Block 1's code has "0" and "1" as one-bit codes; block 2's has "0" of one
  // bit and "10", "11" of two. An entry left over from block 1 would end
  // block 2 early at its first "1".
  Bytes lengths1(257, 0), lengths2(257, 0);
  lengths1['A'] = 1;
  lengths1[256] = 1;
  lengths2['C'] = 1;
  lengths2['D'] = 2;
  lengths2[256] = 2;
  Bytes distances = {1};
  BitWriter bits = {};
  for (int block = 0; block < 2; block++) {
    const Bytes &lengths = block == 0 ? lengths1 : lengths2;
    Bytes all = lengths;
    all.insert(all.end(), distances.begin(), distances.end());
    DeflatePutDynamicHeader(&bits, block == 1, 257, 1, CodeLengthsEncode(all));
    DeflateCode code = DeflateCodeMake(lengths);
    for (char c : block == 0 ? std::string("AAA") : std::string("CDDC")) DeflatePutSymbol(&bits, code, c);
    DeflatePutSymbol(&bits, code, 256);
  }
  Bytes expected = {'A', 'A', 'A', 'C', 'D', 'D', 'C'};
  ExpectZlibAgrees(bits.bytes, expected);
  Bytes out;
  ASSERT_TRUE(InflateBytes(bits.bytes, expected.size(), &out));
  EXPECT_EQ(out, expected);
}

TEST(PngInflate, ManyBlocksOfEveryTypeInOneStream) {
  for (uint32_t seed = 1; seed <= 12; seed++) {
    SCOPED_TRACE(seed);
    uint32_t state = seed * 7919;
    BitWriter bits = {};
    Bytes produced;
    const int blocks = 60;
    for (int b = 0; b < blocks; b++) {
      bool final = b == blocks - 1;
      uint32_t type = Random(&state) % 3;
      if (type == 0) {
        uint32_t n = Random(&state) % 400;
        BitWriterPut(&bits, final, 1);
        BitWriterPut(&bits, 0, 2);
        // LEN has to start on a byte border, and the stored bytes are appended to bits.bytes
        // directly, past the bit writer.
        BitWriterAlign(&bits);
        Bytes block = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
                       static_cast<uint8_t>(~n >> 8)};
        for (uint32_t i = 0; i < n; i++) block.push_back(static_cast<uint8_t>(Random(&state)));
        bits.bytes.insert(bits.bytes.end(), block.begin(), block.end());
        BitWriterAlign(&bits);
        produced.insert(produced.end(), block.begin() + 4, block.end());
        continue;
      }
      // A small alphabet in some blocks, every byte in others.
      uint32_t alphabet = Random(&state) % 2 ? 256 : 2 + Random(&state) % 10;
      std::vector<Token> tokens;
      for (int i = Random(&state) % 200; i > 0; i--) {
        if (!produced.empty() && Random(&state) % 3 == 0) {
          // Matches may go back into earlier blocks of any type, as far as DEFLATE's window of
          // 32768 bytes.
          uint32_t reach = static_cast<uint32_t>(std::min<size_t>(produced.size(), 32768));
          tokens.push_back({true, 3 + Random(&state) % 256, 1 + Random(&state) % reach});
          TokensApply({tokens.back()}, &produced);
        } else {
          tokens.push_back({false, Random(&state) % alphabet, 0});
          produced.push_back(static_cast<uint8_t>(tokens.back().value));
        }
      }
      if (type == 1) {
        BitWriterPut(&bits, final, 1);
        BitWriterPut(&bits, 1, 2);
        TokensPut(&bits, tokens, DeflateFixedLiterals(), DeflateFixedDistances());
      } else {
        DynamicBlockPut(&bits, final, tokens, &state);
      }
    }
    ExpectZlibAgrees(bits.bytes, produced);
    Bytes out;
    ASSERT_TRUE(InflateBytes(bits.bytes, produced.size(), &out, 333));
    EXPECT_TRUE(out == produced);
  }
}

TEST(PngInflate, DynamicHeaderRepeatsAndAlphabetSizes) {
  // Code 16 carrying the last literal/length length into the distance
  // lengths, and HLIT 288 with HDIST 32, more than zlib allows but accepted
  // here: symbols 286, 287 and distances 30, 31 just must not be used.
  Bytes literals(288, 0), distances(32, 0);
  // In symbol order x, y, z and 256 get the codes 00, 01, 10 and 11, so any two bits decode to one
  // of these four.
  for (uint32_t s : {uint32_t('x'), uint32_t('y'), uint32_t('z'), 256u}) literals[s] = 2;
  literals[286] = literals[287] = 5;
  // Five equal lengths now stand in a row, at 286 to 290 of the joined list. Code 16 repeats the
  // length before it at least three times, so one starting at 287 has to pass 288.
  distances[0] = distances[1] = distances[2] = 5;
  distances[31] = 1;
  Bytes all = literals;
  all.insert(all.end(), distances.begin(), distances.end());
  std::vector<CodeLengthSymbol> symbols = CodeLengthsEncode(all);
  bool crossing = false;
  size_t at = 0;
  for (const CodeLengthSymbol &s : symbols) {
    // How many lengths a symbol stands for: one for 0 to 15, otherwise a base count plus the extra
    // bits, as in 11 + 5 = 16 zeros for symbol 18.
    size_t n = s.symbol < 16 ? 1 : s.symbol == 16 ? 3 + s.extra : s.symbol == 17 ? 3 + s.extra : 11 + s.extra;
    if (s.symbol == 16 && at < 288 && at + n > 288) crossing = true;
    at += n;
  }
  EXPECT_TRUE(crossing) << "a repeat runs from the literal lengths into the distance lengths";
  BitWriter bits = {};
  DeflatePutDynamicHeader(&bits, true, 288, 32, symbols);
  DeflateCode code = DeflateCodeMake(literals);
  for (char c : std::string("xyzzy")) DeflatePutSymbol(&bits, code, c);
  DeflatePutSymbol(&bits, code, 256);
  Bytes out;
  ASSERT_TRUE(InflateBytes(bits.bytes, 5, &out));
  EXPECT_EQ(out, (Bytes{'x', 'y', 'z', 'z', 'y'}));
}

TEST(PngInflate, ManyEmptyBlocksBeforeTheData) {
  // Fixed and dynamic blocks with nothing but their end, each with tables
  // built afresh.
  BitWriter bits = {};
  for (int i = 0; i < 3000; i++) {
    if (i % 2 == 0) {
      BitWriterPut(&bits, 0, 1);
      BitWriterPut(&bits, 1, 2);
      DeflatePutSymbol(&bits, DeflateFixedLiterals(), 256);
      continue;
    }
    Bytes lengths(257, 0);
    lengths[256] = 1;
    // i is odd here, so this is never the end symbol 256: each dynamic block has two 1-bit codes,
    // 0 for the literal and 1 for the end.
    lengths[i % 256] = 1;
    Bytes all = lengths;
    all.push_back(1);
    DeflatePutDynamicHeader(&bits, false, 257, 1, CodeLengthsEncode(all));
    DeflatePutSymbol(&bits, DeflateCodeMake(lengths), 256);
  }
  BitWriterPut(&bits, 1, 1);
  BitWriterPut(&bits, 1, 2);
  Bytes expected = {'o', 'k'};
  for (uint8_t c : expected) DeflatePutSymbol(&bits, DeflateFixedLiterals(), c);
  DeflatePutSymbol(&bits, DeflateFixedLiterals(), 256);
  ExpectZlibAgrees(bits.bytes, expected);
  Bytes out;
  ASSERT_TRUE(InflateBytes(bits.bytes, 2, &out));
  EXPECT_EQ(out, expected);
}
