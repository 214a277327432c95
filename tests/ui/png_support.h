// PNG test helpers: test images, files written and read by libpng, chunk
// surgery and zlib streams; hand-made DEFLATE data comes from deflate_writer.h.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "tests/support/deflate_writer.h"
#include "ui/png.h"

// An image as stored before filtering: packed rows of TestRowBytes bytes.
struct TestImage {
  uint32_t width, height;
  uint8_t colourType, bitDepth;
  Bytes rows;
  Bytes palette;  // RGB triples, palette images only
  Bytes trns;     // tRNS chunk data; empty for none
};

uint32_t TestChannels(uint8_t colourType);
uint32_t TestRowBytes(const TestImage &image);
// Smooth gradients mixed with noise, so that libpng's filter choice varies
// from row to row. Palette images get paletteSize entries (and as many tRNS
// bytes as trnsSize) and indices below paletteSize.
TestImage TestImageMake(uint8_t colourType, uint8_t bitDepth, uint32_t width, uint32_t height, uint32_t seed,
                        uint32_t paletteSize = 0, uint32_t trnsSize = 0);
// The words PNGDecode must give for the image, worked out from the samples.
std::vector<uint32_t> TestImageExpected(const TestImage &image);

// libpng: filters is a PNG_FILTER_ mask (or PNG_ALL_FILTERS).
Bytes LibpngWrite(const TestImage &image, int filters, bool interlace = false, int level = 6);
// libpng's decoding as alpha, red, green, blue words; tRNS is used for
// palette images only, as the decoder does. False when libpng refuses.
bool LibpngRead(const Bytes &file, std::vector<uint32_t> *pixels, uint32_t *width, uint32_t *height);

struct PNGChunk {
  std::string type;
  Bytes data;
};
// The chunks of a file (whose chunks must be well formed); CRCs are dropped.
std::vector<PNGChunk> PNGSplit(const Bytes &file);
// Signature plus chunks with correct CRCs.
Bytes PNGJoin(const std::vector<PNGChunk> &chunks);
Bytes PNGIhdr(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType, uint8_t compression = 0,
              uint8_t filter = 0, uint8_t interlace = 0);
// A whole file: IHDR, PLTE and tRNS when the image has them, the stream as
// IDAT chunks of at most idatSize bytes, IEND.
Bytes PNGBuild(const TestImage &image, const Bytes &zlibStream, uint32_t idatSize = 0x7FFFFFFF);
// All IDAT data of a file, in order.
Bytes PNGIdatData(const Bytes &file);

// Filtered rows (filter byte before each row), with each row's filter type
// from filters (repeated when shorter than the image).
Bytes FilterRows(const TestImage &image, const std::vector<uint8_t> &filters);
Bytes ZlibCompress(const Bytes &data, int level, int strategy, int windowBits = 15);
Bytes ZlibInflate(const Bytes &stream, bool *ok);  // zlib's own decoding, for checking hand-made streams
// zlib header 78 01, the DEFLATE data, and the Adler-32 of payload.
Bytes ZlibWrap(const Bytes &deflate, const Bytes &payload);

// Decodes with malloc and free, keeping the pixels in a vector.
struct TestDecode {
  bool ok;
  uint32_t width, height;
  std::vector<uint32_t> pixels;
};
TestDecode TestDecodeBytes(const Bytes &file);

// A heap that counts and checks every allocation the decoder makes through
// it; failAt makes the n-th allocation (from 1) return null.
struct TestHeap {
  int live;
  int calls;
  int failAt;
  bool badRelease;  // a block released that was never handed out
  std::vector<uint64_t> sizes;
};
extern TestHeap testHeap;
void TestHeapReset(int failAt = 0);
void *TestHeapAllocate(uint64_t size);
void TestHeapRelease(void *block);
// The byte offset of the nth chunk of that type in a file, or 0.
size_t PNGChunkOffset(const Bytes &file, const char *type, int nth = 0);
