// PNG decoder against libpng: files written by libpng or assembled here,
// decoded by both and compared pixel for pixel.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <set>

#include "tests/ui/png_support.h"
#include "ui/png.h"

namespace {

// Arguments for TestImageMake. The two sizes count entries, not bytes: {3, 4, 16, 5} is a 4-bit
// palette image with 16 colours, the first 5 of which get an alpha from tRNS.
struct AcceptedKind {
  uint8_t colourType, bitDepth;
  uint32_t paletteSize, trnsSize;
};

// Every kind the decoder takes; palettes fill part of their index range and
// tRNS covers part of the palette, so entries past either keep defaults.
const AcceptedKind acceptedKinds[] = {
    {0, 8, 0, 0}, {2, 8, 0, 0}, {6, 8, 0, 0}, {3, 1, 2, 1}, {3, 2, 3, 2}, {3, 4, 16, 5}, {3, 8, 200, 17},
};

// Packed rows end inside a byte at many of these widths: at depth 1, widths 7, 8 and 9 take 1, 1
// and 2 bytes.
const uint32_t oddWidths[] = {1, 2, 3, 5, 7, 8, 9, 13, 31, 33};

// A mask tells libpng which filters it may use. What it really wrote is read back by FiltersUsed.
struct FilterChoice {
  const char *name;
  int mask;
};
const FilterChoice filterChoices[] = {{"libpng's choice", PNG_ALL_FILTERS}, {"None", PNG_FILTER_NONE},
                                      {"Sub", PNG_FILTER_SUB},             {"Up", PNG_FILTER_UP},
                                      {"Average", PNG_FILTER_AVG},         {"Paeth", PNG_FILTER_PAETH}};

// Both decoders agree with each other and with the samples.
void ExpectSameAsLibpng(const Bytes &file, const std::vector<uint32_t> &expected) {
  std::vector<uint32_t> reference;
  uint32_t w = 0, h = 0;
  // A failed ASSERT returns from this helper alone, so the calling loop goes on with its next
  // image.
  ASSERT_TRUE(LibpngRead(file, &reference, &w, &h));
  TestDecode mine = TestDecodeBytes(file);
  ASSERT_TRUE(mine.ok);
  EXPECT_EQ(mine.width, w);
  EXPECT_EQ(mine.height, h);
  // Checked apart from the decoder's own result, so a wrong fixture is not mistaken for a decoding
  // error.
  EXPECT_EQ(reference, expected) << "the test's own expectation disagrees with libpng";
  EXPECT_EQ(mine.pixels, reference);
}

// The filter types of a file's rows.
std::set<uint8_t> FiltersUsed(const Bytes &file, const TestImage &image) {
  // If inflating fails, ok stops the loop below and the set comes back empty.
  bool ok = false;
  Bytes raw = ZlibInflate(PNGIdatData(file), &ok);
  std::set<uint8_t> used;
  // Each row starts with its filter byte. An RGB image 5 wide has 15 sample bytes per row, so the
  // stride is 16 and the types lie at 0, 16, 32.
  size_t stride = TestRowBytes(image) + 1;
  for (size_t at = 0; ok && at < raw.size(); at += stride) used.insert(raw[at]);
  return used;
}

}  // namespace

TEST(PngLibpng, EveryAcceptedKindWidthAndFilterMatches) {
  std::set<uint8_t> filtersSeen;
  // Raised for each image, so every combination has a seed of its own.
  uint32_t seed = 1;
  for (const AcceptedKind &kind : acceptedKinds) {
    for (uint32_t width : oddWidths) {
      // With height 1 there is no row above, so Up, Average and Paeth can see zeros there. Height
      // 6 adds real previous rows.
      for (uint32_t height : {1u, 6u}) {
        for (const FilterChoice &filter : filterChoices) {
          SCOPED_TRACE(testing::Message() << "type " << int(kind.colourType) << " depth " << int(kind.bitDepth) << " "
                                          << width << "x" << height << " " << filter.name);
          TestImage image =
              TestImageMake(kind.colourType, kind.bitDepth, width, height, seed++, kind.paletteSize, kind.trnsSize);
          Bytes file = LibpngWrite(image, filter.mask);
          ASSERT_FALSE(file.empty());
          ExpectSameAsLibpng(file, TestImageExpected(image));
          std::set<uint8_t> used = FiltersUsed(file, image);
          filtersSeen.insert(used.begin(), used.end());
        }
      }
    }
  }
  // Compared as a union over all the files, since a single small file need not contain each type.
  // A type above 4 would fail here as well.
  EXPECT_EQ(filtersSeen, (std::set<uint8_t>{0, 1, 2, 3, 4})) << "the fixtures exercise every filter";
}

// Raw sizes run to 200 rows of 901 bytes, 180200 in all, far beyond deflate's 32 KiB window. Level
// 0 covers stored data and the 256-entry palette uses the full index range.
TEST(PngLibpng, LargerImagesWithManyBlocks) {
  struct Large {
    uint8_t colourType, bitDepth;
    uint32_t width, height, paletteSize;
    int level;
  };
  const Large cases[] = {{6, 8, 257, 61, 0, 9}, {2, 8, 300, 200, 0, 1}, {0, 8, 1024, 70, 0, 6},
                         {3, 8, 199, 150, 256, 9}, {3, 1, 1001, 40, 2, 9}, {3, 4, 333, 90, 16, 0}};
  for (const Large &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " type " << int(c.colourType));
    // The width doubles as the seed.
    TestImage image = TestImageMake(c.colourType, c.bitDepth, c.width, c.height, c.width, c.paletteSize, 0);
    ExpectSameAsLibpng(LibpngWrite(image, PNG_ALL_FILTERS, false, c.level), TestImageExpected(image));
  }
}

// 30000 is the largest width the decoder takes. One such RGB row is 90001 bytes with its filter
// byte, longer than the whole deflate window.
TEST(PngLibpng, WidestRowDecodes) {
  TestImage image = TestImageMake(2, 8, 30000, 1, 4);
  ExpectSameAsLibpng(LibpngWrite(image, PNG_ALL_FILTERS), TestImageExpected(image));
}

TEST(PngLibpng, TrnsOfGreyAndRgbImagesLeavesThemOpaque) {
  for (uint8_t colourType : {uint8_t(0), uint8_t(2)}) {
    SCOPED_TRACE(int(colourType));
    TestImage image = TestImageMake(colourType, 8, 9, 5, 2);
    // A tRNS colour that matches the first pixel: a decoder that applied it
    // would make that pixel transparent.
    Bytes trns = colourType == 0 ? Bytes{0, image.rows[0]} : Bytes{0, image.rows[0], 0, image.rows[1], 0, image.rows[2]};
    std::vector<PNGChunk> chunks = PNGSplit(LibpngWrite(image, PNG_ALL_FILTERS));
    // Goes right behind IHDR, because PNG wants tRNS before the image data.
    chunks.insert(chunks.begin() + 1, PNGChunk{"tRNS", trns});
    Bytes file = PNGJoin(chunks);
    ExpectSameAsLibpng(file, TestImageExpected(image));
    // Alpha is the top byte of a pixel.
    for (uint32_t pixel : TestDecodeBytes(file).pixels) EXPECT_EQ(pixel >> 24, 0xFFu);
  }
}

TEST(PngLibpng, PaletteAndTrnsInEitherOrder) {
  TestImage image = TestImageMake(3, 4, 11, 7, 3, 12, 7);
  std::vector<PNGChunk> chunks = PNGSplit(LibpngWrite(image, PNG_ALL_FILTERS));
  // The indices used below rely on the layout IHDR, PLTE, tRNS, IDAT, IEND.
  ASSERT_EQ(chunks[1].type, "PLTE");
  ASSERT_EQ(chunks[2].type, "tRNS");
  std::vector<uint32_t> expected = TestImageExpected(image);
  ExpectSameAsLibpng(PNGJoin(chunks), expected);

  // From here on libpng is no longer asked, as PNG requires PLTE to come before tRNS. The expected
  // pixels stay those of the regular order.
  std::swap(chunks[1], chunks[2]);  // tRNS first
  TestDecode before = TestDecodeBytes(PNGJoin(chunks));
  ASSERT_TRUE(before.ok);
  EXPECT_EQ(before.pixels, expected);

  // After the image data, too: the palette walk reads the whole file.
  std::vector<PNGChunk> late = {chunks[0], chunks[3], chunks[2], chunks[1], chunks[4]};
  // After the swap chunks[2] is PLTE, so late reads IHDR, IDAT, PLTE, tRNS, IEND.
  ASSERT_EQ(late[1].type, "IDAT");
  TestDecode after = TestDecodeBytes(PNGJoin(late));
  ASSERT_TRUE(after.ok);
  EXPECT_EQ(after.pixels, expected);
}

TEST(PngLibpng, PaletteEdges) {
  // Indices past a 2-entry palette are opaque black; an empty PLTE counts as
  // present and leaves every entry opaque black.
  TestImage image = TestImageMake(3, 2, 9, 4, 6, 4, 0);
  std::vector<PNGChunk> chunks = PNGSplit(LibpngWrite(image, PNG_FILTER_NONE));
  // Six bytes are two RGB entries, while the pixels may still use indices 0 to 3. The model's
  // palette is cut alike, so TestImageExpected works from the same two colours.
  chunks[1].data.resize(6);
  image.palette.resize(6);
  TestDecode shortPalette = TestDecodeBytes(PNGJoin(chunks));
  ASSERT_TRUE(shortPalette.ok);
  EXPECT_EQ(shortPalette.pixels, TestImageExpected(image));
  // Guards the fixture: if no pixel were black, the comparison above would say nothing about
  // indices past the palette.
  EXPECT_NE(std::count(shortPalette.pixels.begin(), shortPalette.pixels.end(), 0xFF000000u), 0);

  chunks[1].data.clear();
  TestDecode empty = TestDecodeBytes(PNGJoin(chunks));
  ASSERT_TRUE(empty.ok);
  for (uint32_t pixel : empty.pixels) EXPECT_EQ(pixel, 0xFF000000u);

  // A later PLTE overwrites colours and keeps the alphas tRNS gave.
  std::vector<PNGChunk> twice = PNGSplit(LibpngWrite(TestImageMake(3, 8, 3, 1, 1, 3, 3), PNG_FILTER_NONE));
  // Position 3 is behind IHDR, PLTE and tRNS. Nine bytes recolour all three entries.
  twice.insert(twice.begin() + 3, PNGChunk{"PLTE", Bytes(9, 0x11)});
  TestDecode repainted = TestDecodeBytes(PNGJoin(twice));
  ASSERT_TRUE(repainted.ok);
  // The mask drops the alpha byte, so this compares colours alone.
  for (uint32_t pixel : repainted.pixels) EXPECT_EQ(pixel & 0xFFFFFFu, 0x111111u);
}

TEST(PngLibpng, OwnFiltersOfEveryTypeOnEveryKind) {
  // FilterRows sets the types directly instead of leaving them to libpng. Runs starting with 2, 3
  // or 4 put a filter that looks upwards on the first row, where the row above counts as zeros.
  const std::vector<std::vector<uint8_t>> filterRuns = {{0}, {1}, {2}, {3}, {4}, {4, 3, 2, 1, 0}, {2, 4, 1, 3}};
  uint32_t seed = 100;
  for (const AcceptedKind &kind : acceptedKinds) {
    for (uint32_t width : {1u, 2u, 3u, 7u, 17u}) {
      for (const std::vector<uint8_t> &filters : filterRuns) {
        SCOPED_TRACE(testing::Message() << "type " << int(kind.colourType) << " depth " << int(kind.bitDepth)
                                        << " width " << width << " first filter " << int(filters[0]));
        TestImage image = TestImageMake(kind.colourType, kind.bitDepth, width, 5, seed++, kind.paletteSize, kind.trnsSize);
        Bytes file = PNGBuild(image, ZlibCompress(FilterRows(image, filters), 6, Z_DEFAULT_STRATEGY));
        ExpectSameAsLibpng(file, TestImageExpected(image));
      }
    }
  }
}

TEST(PngLibpng, ZlibStrategiesLevelsAndWindows) {
  struct Compression {
    const char *name;
    int level, strategy, windowBits;
    int firstBlockType;  // -1: whatever zlib picks
  };
  const Compression cases[] = {
      {"level 0: stored blocks", 0, Z_DEFAULT_STRATEGY, 15, 0},
      {"fixed Huffman", 9, Z_FIXED, 15, 1},
      {"Huffman only", 9, Z_HUFFMAN_ONLY, 15, 2},
      {"run lengths", 9, Z_RLE, 15, -1},
      {"filtered", 9, Z_FILTERED, 15, -1},
      {"level 1", 1, Z_DEFAULT_STRATEGY, 15, -1},
      {"level 9", 9, Z_DEFAULT_STRATEGY, 15, -1},
      {"window 9 bits", 9, Z_DEFAULT_STRATEGY, 9, -1},
      {"window 12 bits", 9, Z_DEFAULT_STRATEGY, 12, -1},
  };
  TestImage image = TestImageMake(6, 8, 120, 80, 8);  // 38 KiB: several stored blocks
  // Filtered once, so all the cases compress the same 80 rows of 481 bytes.
  Bytes filtered = FilterRows(image, {0, 1, 2, 3, 4});
  for (const Compression &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = ZlibCompress(filtered, c.level, c.strategy, c.windowBits);
    if (c.firstBlockType >= 0) {
      // Byte 2 follows the two-byte zlib header. Its bit 0 marks the last block and bits 1 and 2
      // hold the type: 0x05 is a last block of type 2.
      EXPECT_EQ((stream[2] >> 1) & 3, c.firstBlockType);
    }
    ExpectSameAsLibpng(PNGBuild(image, stream), TestImageExpected(image));
    // The same stream again in IDAT chunks of 1000 bytes, so codes and stored runs cross chunk
    // borders.
    ExpectSameAsLibpng(PNGBuild(image, stream, 1000), TestImageExpected(image));
  }
}

TEST(PngLibpng, IdatSplitIntoManyChunksWithOthersBetween) {
  TestImage image = TestImageMake(2, 8, 13, 9, 12);
  for (int level : {0, 9}) {
    Bytes stream = ZlibCompress(FilterRows(image, {0, 1, 2, 3, 4}), level, Z_DEFAULT_STRATEGY);
    // The raw image is 9 rows of 40 bytes. Trying every size puts a chunk border at each position
    // of the stream, including inside the zlib header and the stored block's length.
    for (uint32_t size = 1; size <= stream.size(); size++) {
      SCOPED_TRACE(testing::Message() << "level " << level << " IDAT size " << size);
      Bytes split = PNGBuild(image, stream, size);
      ExpectSameAsLibpng(split, TestImageExpected(image));
      // A text chunk after every IDAT but the last. libpng wants IDAT chunks
      // back to back; this decoder skips whatever lies between them.
      std::vector<PNGChunk> chunks = PNGSplit(split);
      // Walks backwards so an insertion does not move the positions still to visit. With three
      // IDATs at 1 to 3, i is 3 and then 2, which gives IDAT tEXt IDAT tEXt IDAT. A single IDAT
      // gets no text chunk.
      for (size_t i = chunks.size() - 2; i > 1; i--)
        if (chunks[i - 1].type == "IDAT") chunks.insert(chunks.begin() + i, PNGChunk{"tEXt", {'k', 0, 'v'}});
      TestDecode spread = TestDecodeBytes(PNGJoin(chunks));
      ASSERT_TRUE(spread.ok);
      EXPECT_EQ(spread.pixels, TestImageExpected(image));
    }
  }
}

TEST(PngLibpng, WrongCrcsAndAdlerAreNotChecked) {
  TestImage image = TestImageMake(3, 8, 10, 4, 5, 9, 3);
  Bytes file = LibpngWrite(image, PNG_ALL_FILTERS);
  TestDecode good = TestDecodeBytes(file);
  ASSERT_TRUE(good.ok);
  // Every CRC and the Adler-32 (the last 4 bytes of the IDAT data) inverted.
  size_t at = 8;
  while (at < file.size()) {
    uint32_t length = static_cast<uint32_t>(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
    bool idat = memcmp(&file[at + 4], "IDAT", 4) == 0;
    for (size_t i = 0; i < 4; i++) {
      file[at + 8 + length + i] ^= 0xFF;
      if (idat) file[at + 8 + length - 4 + i] ^= 0xFF;
    }
    at += 12 + length;
  }
  std::vector<uint32_t> reference;
  uint32_t w, h;
  // Shows that a checking decoder does refuse this file, so the success below comes from skipping
  // the checksums.
  EXPECT_FALSE(LibpngRead(file, &reference, &w, &h)) << "the damage is real";
  TestDecode damaged = TestDecodeBytes(file);
  ASSERT_TRUE(damaged.ok);
  EXPECT_EQ(damaged.pixels, good.pixels);
}
