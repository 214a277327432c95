// PNG decoder refusals: every fault next to the valid file it was made from,
// refused kinds of image, and failed allocations.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include "tests/ui/png_support.h"
#include "ui/png.h"

namespace {

// The valid file decodes (and, where libpng takes it too, to libpng's
// pixels); the faulty one is refused.
struct RefusalCase {
  const char *name;
  // Called with false for the valid file and with true for the same file plus its fault. The
  // lambdas below capture nothing, which lets them convert to a plain function pointer.
  Bytes (*make)(bool fault);
  // False where the valid file itself bends the PNG rules, such as an IHDR of 14 bytes. Its pixels
  // are then not compared with libpng's.
  bool libpngTakesValid;
};

TestImage RgbImage() {
  return TestImageMake(2, 8, 5, 4, 7);
}

// The base of most cases. They rely on chunks[0] being the IHDR and on the signature taking the
// first 8 bytes.
Bytes RgbFile() {
  TestImage image = RgbImage();
  return PNGBuild(image, ZlibCompress(FilterRows(image, {0, 1, 2, 3, 4}), 9, Z_DEFAULT_STRATEGY));
}

// Four colours and two alphas, so PLTE is 12 bytes long and tRNS 2.
TestImage PaletteImage() {
  return TestImageMake(3, 8, 5, 3, 9, 4, 2);
}

Bytes PaletteFile() {
  TestImage image = PaletteImage();
  return PNGBuild(image, ZlibCompress(FilterRows(image, {0}), 9, Z_DEFAULT_STRATEGY));
}

// Returns end() when the type is absent. Many cases use the result without a check, so the base
// file they start from must hold that chunk.
std::vector<PNGChunk>::iterator ChunkFind(std::vector<PNGChunk> *chunks, const char *type) {
  for (auto i = chunks->begin(); i != chunks->end(); ++i)
    if (i->type == type) return i;
  return chunks->end();
}

void ChunkRemove(std::vector<PNGChunk> *chunks, const char *type) {
  // Searches afresh after each erase, since erasing from a vector invalidates the iterators at and
  // behind that place.
  for (auto i = ChunkFind(chunks, type); i != chunks->end(); i = ChunkFind(chunks, type)) chunks->erase(i);
}

// Writes a big-endian chunk length into a finished file and leaves data and CRC as they are, so
// the length no longer matches the data. 0x7FFFFFF0 becomes 7F FF FF F0.
void LengthPatch(Bytes *file, size_t at, uint32_t length) {
  for (int i = 0; i < 4; i++) (*file)[at + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
}

// A well-formed tEXt body, keyword, zero byte and text, so the valid files carrying it stay good
// PNGs.
const Bytes textChunk = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};

// Grey 4 × 1: the image area is 00 01 02 03 00 (filter byte 0, four pixels).
const Bytes greyArea = {0, 1, 2, 3, 0};

// Wraps hand-made deflate bits as a grey 8-bit PNG. area is what the bits should inflate to in the
// valid file, the data that a zlib stream's closing Adler-32 covers.
Bytes GreyFile(uint32_t width, uint32_t height, const BitWriter &bits, const Bytes &area) {
  TestImage header = {width, height, 0, 8, {}, {}, {}};
  return PNGBuild(header, ZlibWrap(bits.bytes, area));
}

const DeflateCode &FixedLiterals() {
  // Built on the first call and shared by the later ones.
  static const DeflateCode code = DeflateFixedLiterals();
  return code;
}

const DeflateCode &FixedDistances() {
  static const DeflateCode code = DeflateFixedDistances();
  return code;
}

// Starts a block marked as the last one. Despite the name the type is free: 0 is stored, 1 fixed
// Huffman, 2 dynamic and 3 reserved.
BitWriter FixedBlock(uint32_t type) {
  BitWriter bits = {};
  BitWriterPut(&bits, 1, 1);
  BitWriterPut(&bits, type, 2);
  return bits;
}

void FixedLiteralsPut(BitWriter *bits, const Bytes &bytes) {
  for (uint8_t b : bytes) DeflatePutSymbol(bits, FixedLiterals(), b);
}

// Literals 00 01, then a length symbol with its extra bits, then a distance
// symbol with its extra bits, then end of block: 00 01 01 01 01 when valid.
Bytes FixedMatch(uint32_t lengthSymbol, uint32_t lengthExtra, uint32_t distanceSymbol) {
  BitWriter bits = FixedBlock(1);
  FixedLiteralsPut(&bits, {0, 1});
  DeflatePutSymbol(&bits, FixedLiterals(), lengthSymbol);
  // Deflate's count of extra bits: symbols 265 to 268 have 1, rising by one every four symbols to
  // 5 for 281 to 284. Symbols 257 to 264 and 285 have none, and 286 and 287 get none here.
  BitWriterPut(&bits, lengthExtra, lengthSymbol >= 265 && lengthSymbol < 285 ? (lengthSymbol - 261) / 4 : 0);
  // No extra bits follow, so a valid distance symbol has to be one of 0 to 3, which need none.
  // Symbol 0 means distance 1.
  DeflatePutSymbol(&bits, FixedDistances(), distanceSymbol);
  DeflatePutSymbol(&bits, FixedLiterals(), 256);
  return GreyFile(4, 1, bits, {0, 1, 1, 1, 1});
}

// Literal/length lengths over the literals 0-3, end of block and the
// lengths 3-5: eight codes of 3 bits, 260 lengths.
Bytes LiteralLengthsOfEight() {
  // Eight codes of 3 bits fill the code space exactly, and a dynamic block must list at least 257
  // literal/length lengths.
  return HuffmanCompleteLengths({0, 1, 2, 3, 256, 257, 258, 259}, 260);
}

// a is taken by value, so the caller's list is not extended.
std::vector<CodeLengthSymbol> Concatenate(std::vector<CodeLengthSymbol> a, const std::vector<CodeLengthSymbol> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A dynamic block with the given code-length symbols that spells the grey area.
Bytes DynamicFile(uint32_t distanceCount, const std::vector<CodeLengthSymbol> &symbols, const Bytes &literalLengths) {
  BitWriter bits = {};
  // The header is written from symbols, but the data below is coded from literalLengths. In a
  // valid file the symbols must therefore spell those lengths followed by distanceCount distance
  // lengths.
  DeflatePutDynamicHeader(&bits, true, static_cast<uint32_t>(literalLengths.size()), distanceCount, symbols);
  DeflateCode literals = DeflateCodeMake(literalLengths);
  for (uint8_t b : greyArea) DeflatePutSymbol(&bits, literals, b);
  DeflatePutSymbol(&bits, literals, 256);
  return GreyFile(4, 1, bits, greyArea);
}

// Within a case, the choice made on fault should be the one difference between the two files, so
// that a refusal can be put down to it.
const RefusalCase refusalCases[] = {
    // Signature and header.
    {"file shorter than the signature",
     [](bool fault) {
       Bytes file = RgbFile();
       // One byte less than the signature's 8.
       if (fault) file.resize(7);
       return file;
     },
     true},
    {"wrong signature",
     [](bool fault) {
       Bytes file = RgbFile();
       // Turns the G of the signature into g.
       if (fault) file[3] ^= 0x20;
       return file;
     },
     true},
    {"first chunk is not IHDR",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(RgbFile());
       // Position 0 puts the text before IHDR, position 1 right behind it, where it is allowed.
       chunks.insert(chunks.begin() + (fault ? 0 : 1), PNGChunk{"tEXt", textChunk});
       return PNGJoin(chunks);
     },
     true},
    {"IHDR shorter than 13 bytes (14 are fine)",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(RgbFile());
       // 12 bytes lose the interlace field, while 14 add a spare zero at the end.
       chunks[0].data.resize(fault ? 12 : 14);
       return PNGJoin(chunks);
     },
     false},
    {"IHDR runs past the data",
     [](bool fault) {
       Bytes file = RgbFile();
       // The first chunk's length field follows the signature at offset 8.
       if (fault) LengthPatch(&file, 8, 0x7FFFFFF0u);
       return file;
     },
     true},
    {"IHDR's CRC runs past the data",
     [](bool fault) {
       Bytes file = RgbFile();
       if (fault) {
         // Takes off the signature (8), the length and type (8) and 3 more bytes. In a file of 100
         // bytes the length is 81, so the data ends at 97 and 3 bytes are left for a CRC of 4.
         LengthPatch(&file, 8, static_cast<uint32_t>(file.size() - 8 - 8 - 3));  // all of its CRC but one byte
       }
       return file;
     },
     true},
    {"width 30001 (30000 is fine)",
     [](bool fault) {
       TestImage image = TestImageMake(2, 8, fault ? 30001 : 30000, 1, 3);
       return PNGBuild(image, ZlibCompress(FilterRows(image, {1}), 6, Z_DEFAULT_STRATEGY));
     },
     true},
    {"height 30001 (30000 is fine)",
     [](bool fault) {
       TestImage image = TestImageMake(0, 8, 1, fault ? 30001 : 30000, 3);
       return PNGBuild(image, ZlibCompress(FilterRows(image, {2}), 6, Z_DEFAULT_STRATEGY));
     },
     true},
    {"width 0",
     [](bool fault) {
       // Two rows of width 0 are just two filter bytes. The stream fits its header, which leaves
       // the zero width as the reason to refuse.
       return PNGJoin({{"IHDR", PNGIhdr(fault ? 0 : 1, 2, 8, 0)},
                       {"IDAT", ZlibCompress(fault ? Bytes{0, 0} : Bytes{0, 0x55, 0, 0x66}, 6, Z_DEFAULT_STRATEGY)},
                       {"IEND", {}}});
     },
     true},
    {"height 0",
     [](bool fault) {
       return PNGJoin({{"IHDR", PNGIhdr(2, fault ? 0 : 1, 8, 0)},
                       {"IDAT", ZlibCompress(fault ? Bytes{} : Bytes{0, 0x55, 0x66}, 6, Z_DEFAULT_STRATEGY)},
                       {"IEND", {}}});
     },
     true},
    {"compression method 1",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(RgbFile());
       // IHDR holds width and height in bytes 0 to 7, then bit depth, colour type, compression,
       // filter and interlace in bytes 8 to 12. The cases for bytes 10, 11 and 12 each change one
       // of them.
       chunks[0].data[10] = fault ? 1 : 0;
       return PNGJoin(chunks);
     },
     true},
    {"filter method 1",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(RgbFile());
       chunks[0].data[11] = fault ? 1 : 0;
       return PNGJoin(chunks);
     },
     true},
    {"interlace method 1 (Adam7, written by libpng)",
     [](bool fault) { return LibpngWrite(RgbImage(), PNG_ALL_FILTERS, fault); }, true},
    {"interlace method 2",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(RgbFile());
       chunks[0].data[12] = fault ? 2 : 0;
       return PNGJoin(chunks);
     },
     true},

    // Palette walk.
    {"palette image without PLTE",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(PaletteFile());
       if (fault) ChunkRemove(&chunks, "PLTE");
       return PNGJoin(chunks);
     },
     true},
    {"PLTE of 770 bytes (768 are fine)",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(PaletteFile());
       // 770 is over the limit and no multiple of 3 either. The next two cases part the rules: 771
       // breaks the limit alone, 13 the multiple alone.
       ChunkFind(&chunks, "PLTE")->data.resize(fault ? 770 : 768);
       return PNGJoin(chunks);
     },
     true},
    {"PLTE of 771 bytes, a multiple of 3 over 768",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(PaletteFile());
       ChunkFind(&chunks, "PLTE")->data.resize(fault ? 771 : 768);
       return PNGJoin(chunks);
     },
     true},
    {"PLTE of 13 bytes, not a multiple of 3",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(PaletteFile());
       ChunkFind(&chunks, "PLTE")->data.resize(fault ? 13 : 12);
       return PNGJoin(chunks);
     },
     true},
    {"tRNS of 257 bytes (256 are fine)",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(PaletteFile());
       // A palette of 256 entries first, since libpng does not accept a tRNS with more entries
       // than the palette has.
       ChunkFind(&chunks, "PLTE")->data.resize(768);
       ChunkFind(&chunks, "tRNS")->data.resize(fault ? 257 : 256, 0x80);
       return PNGJoin(chunks);
     },
     true},
    {"palette image: a chunk after IDAT runs past the data",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(PaletteFile());
       // Placed between IDAT and IEND. A decoder that stopped reading at the image data would miss
       // the fault.
       chunks.insert(chunks.end() - 1, PNGChunk{"tEXt", textChunk});
       Bytes file = PNGJoin(chunks);
       // The value is so close to 2^32 that adding it to a position in 32 bits could wrap:
       // 0xFFFFFF00 + 0x100 gives 0, which would look like a place inside the file.
       if (fault) LengthPatch(&file, PNGChunkOffset(file, "tEXt"), 0xFFFFFF00u);
       return file;
     },
     true},
    {"palette image: the data ends without IEND",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(PaletteFile());
       // Matters for palette images because their walk reads the whole file. An RGB file without
       // IEND decodes, as the case on IDAT's CRC shows.
       if (fault) ChunkRemove(&chunks, "IEND");
       return PNGJoin(chunks);
     },
     true},

    // Compressed byte stream.
    {"no IDAT before IEND",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(RgbFile());
       if (fault) ChunkRemove(&chunks, "IDAT");
       return PNGJoin(chunks);
     },
     true},
    {"an IDAT of length 0 in the stream (after its end it is never read)",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(RgbFile());
       auto idat = ChunkFind(&chunks, "IDAT");
       // In the faulty file the empty chunk comes before the real data, otherwise after it. idat
       // is not used again, as the insertion may invalidate it.
       chunks.insert(fault ? idat : idat + 1, PNGChunk{"IDAT", {}});
       return PNGJoin(chunks);
     },
     false},
    {"a chunk before IDAT runs past the data",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(RgbFile());
       chunks.insert(ChunkFind(&chunks, "IDAT"), PNGChunk{"tEXt", textChunk});
       Bytes file = PNGJoin(chunks);
       if (fault) LengthPatch(&file, PNGChunkOffset(file, "tEXt"), 0xFFFFFF00u);
       return file;
     },
     true},
    {"IDAT's CRC runs past the data (a missing IEND alone is fine)",
     [](bool fault) {
       Bytes file = RgbFile();
       // Cutting at IEND's offset leaves IDAT whole. One byte less takes the last byte of its CRC.
       file.resize(PNGChunkOffset(file, "IEND") - (fault ? 1 : 0));
       return file;
     },
     false},
    {"stream cut short before IEND (the Adler-32 alone may be missing)",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(RgbFile());
       Bytes &stream = ChunkFind(&chunks, "IDAT")->data;
       // The last 4 bytes are the Adler-32, so removing 5 also takes the final byte of the deflate
       // data. Here the reader meets IEND while it still needs input; in the next case it meets
       // the end of the file.
       stream.resize(stream.size() - (fault ? 5 : 4));
       return PNGJoin(chunks);
     },
     false},
    {"stream cut short at the end of the data",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(RgbFile());
       Bytes &stream = ChunkFind(&chunks, "IDAT")->data;
       stream.resize(stream.size() - (fault ? 5 : 4));
       ChunkRemove(&chunks, "IEND");
       return PNGJoin(chunks);
     },
     false},

    // zlib header.
    {"compression method 7 in CMF",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(RgbFile());
       // The low half of CMF is the method, where 8 is deflate, and the high half is the window
       // size.
       ChunkFind(&chunks, "IDAT")->data[0] = fault ? 0x77 : 0x78;
       return PNGJoin(chunks);
     },
     true},
    {"window bits 8 in CMF",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(RgbFile());
       // The high half counts up from 256 bytes: 7 is 32 KiB, the largest zlib allows, and 8 would
       // be 64 KiB.
       ChunkFind(&chunks, "IDAT")->data[0] = fault ? 0x88 : 0x78;
       return PNGJoin(chunks);
     },
     true},
    {"preset dictionary bit in FLG",
     [](bool fault) {
       std::vector<PNGChunk> chunks = PNGSplit(RgbFile());
       if (fault) ChunkFind(&chunks, "IDAT")->data[1] |= 0x20;
       return PNGJoin(chunks);
     },
     true},

    // Blocks and symbols.
    {"block type 3",
     [](bool fault) {
       BitWriter bits = FixedBlock(fault ? 3 : 1);
       FixedLiteralsPut(&bits, greyArea);
       DeflatePutSymbol(&bits, FixedLiterals(), 256);
       return GreyFile(4, 1, bits, greyArea);
     },
     true},
    {"stored block past the image area",
     [](bool fault) {
       BitWriter bits = FixedBlock(0);
       // A stored block's length starts on a byte boundary, so the rest of the byte after the 3
       // header bits is padding.
       BitWriterAlign(&bits);
       uint8_t length = fault ? 6 : 5;
       // Length and its complement, low byte first: 05 00 FA FF for the valid block. The closing 9
       // is copied in when the length is 6, as the byte past the area.
       Bytes block = {length, 0, static_cast<uint8_t>(~length), 0xFF, 0, 1, 2, 3, 0, 9};
       bits.bytes.insert(bits.bytes.end(), block.begin(), block.begin() + 4 + length);
       return GreyFile(4, 1, bits, greyArea);
     },
     true},
    {"literal past the image area",
     [](bool fault) {
       BitWriter bits = FixedBlock(1);
       FixedLiteralsPut(&bits, greyArea);
       if (fault) FixedLiteralsPut(&bits, {7});
       DeflatePutSymbol(&bits, FixedLiterals(), 256);
       return GreyFile(4, 1, bits, greyArea);
     },
     true},
    {"one byte short of the image area",
     [](bool fault) {
       BitWriter bits = FixedBlock(1);
       // The other side of the previous case: a clean end of block after four of the five bytes is
       // refused too.
       FixedLiteralsPut(&bits, fault ? Bytes{0, 1, 2, 3} : greyArea);
       DeflatePutSymbol(&bits, FixedLiterals(), 256);
       return GreyFile(4, 1, bits, greyArea);
     },
     true},
    {"length symbol 286", [](bool fault) { return FixedMatch(fault ? 286 : 257, 0, 0); }, true},
    {"length symbol 287", [](bool fault) { return FixedMatch(fault ? 287 : 257, 0, 0); }, true},
    {"distance symbol 30", [](bool fault) { return FixedMatch(257, 0, fault ? 30 : 0); }, true},
    {"distance symbol 31", [](bool fault) { return FixedMatch(257, 0, fault ? 31 : 0); }, true},
    {"distance beyond the bytes produced",
     [](bool fault) {
       BitWriter bits = FixedBlock(1);
       FixedLiteralsPut(&bits, {0, 1});
       // Two bytes exist when the match starts, so distance 2 reaches the very first one and 3
       // would reach before it. The valid copy overlaps itself and gives 0 1 0.
       DeflatePutMatch(&bits, FixedLiterals(), FixedDistances(), 3, fault ? 3 : 2);
       DeflatePutSymbol(&bits, FixedLiterals(), 256);
       return GreyFile(4, 1, bits, {0, 1, 0, 1, 0});
     },
     true},
    {"copy past the image area",
     [](bool fault) {
       BitWriter bits = FixedBlock(1);
       FixedLiteralsPut(&bits, {0, 1});
       // Two literals and a copy of 3 fill the area of 5 bytes exactly; a copy of 4 would write a
       // sixth.
       DeflatePutMatch(&bits, FixedLiterals(), FixedDistances(), fault ? 4 : 3, 1);
       DeflatePutSymbol(&bits, FixedLiterals(), 256);
       return GreyFile(4, 1, bits, {0, 1, 1, 1, 1});
     },
     true},
    {"code-length repeat 16 at the first position",
     [](bool fault) {
       Bytes lengths = LiteralLengthsOfEight();
       lengths.push_back(1);  // one distance code
       // Symbol 16 with extra 0 repeats the previous length 3 times. After a 3 it completes four
       // lengths of 3, but at the start there is nothing to repeat.
       std::vector<CodeLengthSymbol> head = fault ? std::vector<CodeLengthSymbol>{{16, 0}, {3, 0}}
                                                  : std::vector<CodeLengthSymbol>{{3, 0}, {16, 0}};
       // Either head stands for the first four lengths, so the encoding of the rest starts at
       // index 4.
       std::vector<CodeLengthSymbol> symbols =
           Concatenate(head, CodeLengthsEncode(Bytes(lengths.begin() + 4, lengths.end())));
       return DynamicFile(1, symbols, LiteralLengthsOfEight());
     },
     true},
    {"code-length run past HLIT + HDIST",
     [](bool fault) {
       // 260 literal/length lengths, then distances 1, 0, 0, 0 with the zeros as one run of 17.
       Bytes literals = LiteralLengthsOfEight();
       // Symbol 17 means 3 zeros plus its extra value. One distance length and 3 zeros make the 4
       // announced; with extra 1 the run ends one past the 264 lengths in total.
       std::vector<CodeLengthSymbol> symbols = Concatenate(CodeLengthsEncode(literals), {{1, 0}, {17, fault ? 1u : 0u}});
       return DynamicFile(4, symbols, literals);
     },
     true},
    {"literal/length code with values past the table",
     [](bool fault) {
       // 256 codes of one bit push the first 8-bit code to 32768.
       Bytes literals = LiteralLengthsOfEight();
       if (fault) {
         for (int i = 0; i < 256; i++) literals[i] = 1;
         literals[256] = 8;
       }
       // A copy, because the header needs the distance length appended while DynamicFile codes the
       // data from the literal/length part alone.
       Bytes all = literals;
       all.push_back(1);
       return DynamicFile(1, CodeLengthsEncode(all), literals);
     },
     true},
    {"distance symbol not found within 15 bits",
     [](bool fault) {
       // With no distance code at all, the zero bits after a length symbol
       // never make a code: a decoder without the 15-bit limit would spin here.
       Bytes literals = LiteralLengthsOfEight();
       Bytes all = literals;
       // Length 0 means the symbol has no code, which leaves the distance code empty.
       all.push_back(fault ? 0 : 1);
       BitWriter bits = {};
       DeflatePutDynamicHeader(&bits, true, 260, 1, CodeLengthsEncode(all));
       DeflateCode code = DeflateCodeMake(literals);
       DeflatePutSymbol(&bits, code, 0);
       DeflatePutSymbol(&bits, code, 1);
       DeflatePutSymbol(&bits, code, 257);  // length 3
       if (!fault) {
         // The single distance code has one bit, and canonical codes start at 0.
         BitWriterPut(&bits, 0, 1);  // distance symbol 0: distance 1
         DeflatePutSymbol(&bits, code, 256);
       }
       // 64 more zero bits, so the decoder cannot be stopped merely by running out of input before
       // it reaches the limit.
       if (fault) bits.bytes.insert(bits.bytes.end(), 8, 0);
       return GreyFile(4, 1, bits, {0, 1, 1, 1, 1});
     },
     true},

    // Filters.
    {"filter type 5",
     [](bool fault) {
       TestImage image = RgbImage();
       // 5 is the first value past the five filter types. It stands on the third row, so the fault
       // lies behind two rows with a valid type.
       return PNGBuild(image, ZlibCompress(FilterRows(image, {4, 4, fault ? uint8_t(5) : uint8_t(4)}), 9, Z_DEFAULT_STRATEGY));
     },
     true},
};

}  // namespace

TEST(PngRefusal, EachFaultIsRefusedWhereItsValidTwinDecodes) {
  for (const RefusalCase &c : refusalCases) {
    SCOPED_TRACE(c.name);
    // The valid file goes first. If it does not decode, the ASSERT ends the test before the fault
    // is tried.
    for (bool fault : {false, true}) {
      Bytes file = c.make(fault);
      PNGReader reader = PNGReaderMake(file.data(), file.size());
      // Recognisable values in all three outputs show whether a refusal wrote to them.
      uint32_t sentinel = 0xDEADBEEFu;
      uint32_t *pixels = &sentinel, width = 77, height = 88;
      // Resets the heap's counters so that live and sizes speak of this one decode.
      TestHeapReset();
      bool ok = PNGDecode(&reader, &pixels, &width, &height, TestHeapAllocate, TestHeapRelease);
      EXPECT_FALSE(testHeap.badRelease);
      if (fault) {
        EXPECT_FALSE(ok);
        EXPECT_TRUE(reader.error) << "a refusal marks the reader";
        EXPECT_EQ(testHeap.live, 0) << "scratch released";
        EXPECT_EQ(pixels, &sentinel);
        EXPECT_EQ(width, 77u);
        EXPECT_EQ(height, 88u);
        // pixels still points at the local sentinel here, so it must not reach the release below.
        continue;
      }
      ASSERT_TRUE(ok);
      EXPECT_FALSE(reader.error);
      EXPECT_EQ(testHeap.live, 1) << "only the pixels stay";
      // The pixel buffer is the last request, at 4 bytes a pixel: 5 × 4 pixels ask for 80.
      EXPECT_EQ(testHeap.sizes.back(), static_cast<uint64_t>(width) * height * 4);
      // Copied first, because the caller owns the buffer and has to give it back through the
      // matching release function.
      std::vector<uint32_t> mine(pixels, pixels + static_cast<size_t>(width) * height);
      TestHeapRelease(pixels);
      if (!c.libpngTakesValid) continue;
      std::vector<uint32_t> expected;
      uint32_t w, h;
      ASSERT_TRUE(LibpngRead(file, &expected, &w, &h)) << "the valid twin is a good PNG";
      EXPECT_EQ(w, width);
      EXPECT_EQ(h, height);
      EXPECT_EQ(mine, expected);
    }
  }
  // testHeap is shared by the tests, so it is left reset for the next one.
  TestHeapReset();
}

TEST(PngRefusal, KindsOutsideTheTable) {
  struct Kind {
    uint8_t colourType, bitDepth;
  };
  // libpng writes these, and reads them back.
  const Kind written[] = {{0, 1}, {0, 2}, {0, 4}, {0, 16}, {2, 16}, {4, 8}, {4, 16}, {6, 16}};
  for (const Kind &k : written) {
    SCOPED_TRACE(testing::Message() << "type " << int(k.colourType) << " depth " << int(k.bitDepth));
    Bytes file = LibpngWrite(TestImageMake(k.colourType, k.bitDepth, 7, 3, 5), PNG_ALL_FILTERS);
    std::vector<uint32_t> pixels;
    uint32_t w, h;
    // Proves the file is a good PNG, so the refusal below is about its kind.
    ASSERT_TRUE(LibpngRead(file, &pixels, &w, &h));
    EXPECT_FALSE(TestDecodeBytes(file).ok);
  }
  // Combinations no encoder writes: the header of a good grey image altered.
  const Kind invented[] = {{3, 16}, {3, 3}, {3, 0}, {2, 4}, {6, 4}, {1, 8}, {5, 8}, {7, 8}, {8, 8}, {255, 8}};
  TestImage grey = TestImageMake(0, 8, 6, 2, 5);
  for (const Kind &k : invented) {
    SCOPED_TRACE(testing::Message() << "type " << int(k.colourType) << " depth " << int(k.bitDepth));
    std::vector<PNGChunk> chunks = PNGSplit(PNGBuild(grey, ZlibCompress(FilterRows(grey, {0}), 6, Z_DEFAULT_STRATEGY)));
    // The depth is byte 8 of IHDR and the colour type byte 9.
    chunks[0].data[8] = k.bitDepth;
    chunks[0].data[9] = k.colourType;
    // A full palette for each kind, so the type 3 entries cannot be refused for lacking one.
    chunks.insert(chunks.begin() + 1, PNGChunk{"PLTE", Bytes(768, 0x40)});
    EXPECT_FALSE(TestDecodeBytes(PNGJoin(chunks)).ok);
  }
}

TEST(PngRefusal, FailedAllocationsReleaseEverythingAndStoreNothing) {
  Bytes file = RgbFile();
  // The decoder makes two requests, working memory and then the pixels. When the second fails, the
  // first must be given back.
  for (int failAt : {1, 2}) {
    SCOPED_TRACE(failAt);
    PNGReader reader = PNGReaderMake(file.data(), file.size());
    uint32_t *pixels = nullptr, width = 0, height = 0;
    TestHeapReset(failAt);
    EXPECT_FALSE(PNGDecode(&reader, &pixels, &width, &height, TestHeapAllocate, TestHeapRelease));
    // Equal counts mean that decoding stopped at the failed request and asked for nothing more.
    EXPECT_EQ(testHeap.calls, failAt);
    EXPECT_EQ(testHeap.live, 0);
    EXPECT_FALSE(testHeap.badRelease);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(width, 0u);
  }
  // Also clears the planned failure, which would otherwise hit a later test.
  TestHeapReset();
}

TEST(PngRefusal, LargestImageAsksForSizesWithoutOverflow) {
  // 30000 × 30000 RGBA: the requests are made (and refused by this heap)
  // with their full 64-bit values.
  Bytes file = PNGJoin({{"IHDR", PNGIhdr(30000, 30000, 8, 6)},
                        {"IDAT", ZlibCompress(Bytes(1000, 0), 9, Z_DEFAULT_STRATEGY)},
                        {"IEND", {}}});
  TestHeapReset();
  PNGReader reader = PNGReaderMake(file.data(), file.size());
  uint32_t *pixels = nullptr, width, height;
  EXPECT_FALSE(PNGDecode(&reader, &pixels, &width, &height, TestHeapAllocate, TestHeapRelease));
  ASSERT_EQ(testHeap.sizes.size(), 1u);
  // Each row is 120000 bytes plus its filter byte. The sum is 3600292144, more than a signed
  // 32-bit integer holds, and the ull suffix keeps the arithmetic here in 64 bits.
  EXPECT_EQ(testHeap.sizes[0], (30000ull * 4 + 1) * 30000 + 0x40000);
  TestHeapReset();
}
