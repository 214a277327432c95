// PNG decoder on damaged input: every prefix and many single-byte changes of
// small files, the header reader, and the fuzz seeds.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <dirent.h>
#include <stdio.h>

#include "tests/ui/png_support.h"
#include "ui/png.h"

namespace {

// Runs the decoder over small generated PNG files that are cut short, altered byte by byte or
// built with odd headers, and checks that it either fails cleanly or gives a valid image.
// SmallFiles supplies the inputs and DecodeChecked is the common path: it resets the counting
// heap, decodes, and tests the heap balance and the result's limits, so a test that ignores the
// returned value still checks something. The global testHeap is shared by these decodes and
// describes only the latest one. The header reader and the seed folder have tests of their own,
// the seeds being compared with libpng's pixels.
struct SmallFile {
  const char *name;
  Bytes file;
};

// The palette image has 4 colours but 3 tRNS entries, so its last colour has no alpha of its own.
// The wide image filters to 3 × (1 + 120) = 363 bytes, which at level 0 spread over at least eight
// 50-byte IDAT chunks.
std::vector<SmallFile> SmallFiles() {
  TestImage grey = TestImageMake(0, 8, 3, 3, 1);
  TestImage rgb = TestImageMake(2, 8, 4, 3, 2);
  TestImage rgba = TestImageMake(6, 8, 3, 2, 3);
  TestImage palette = TestImageMake(3, 2, 7, 3, 4, 4, 3);
  TestImage wide = TestImageMake(2, 8, 40, 3, 5);
  return {
      {"grey", LibpngWrite(grey, PNG_ALL_FILTERS)},
      {"rgb", LibpngWrite(rgb, PNG_ALL_FILTERS)},
      {"rgba", LibpngWrite(rgba, PNG_ALL_FILTERS)},
      {"palette 2-bit", LibpngWrite(palette, PNG_ALL_FILTERS)},
      {"rgb stored, IDAT in 50-byte chunks", PNGBuild(wide, ZlibCompress(FilterRows(wide, {0, 2, 4}), 0, Z_DEFAULT_STRATEGY), 50)},
  };
}

// Decodes through the counting heap and checks what any result must satisfy.
TestDecode DecodeChecked(const Bytes &file) {
  PNGReader reader = PNGReaderMake(file.data(), file.size());
  uint32_t *pixels = nullptr;
  TestDecode result = {false, 0, 0, {}};
  TestHeapReset();
  result.ok = PNGDecode(&reader, &pixels, &result.width, &result.height, TestHeapAllocate, TestHeapRelease);
  EXPECT_FALSE(testHeap.badRelease);
  if (!result.ok) {
    // A failed decode must have released every block it took, because the caller gets no pointer
    // to free.
    EXPECT_EQ(testHeap.live, 0);
    EXPECT_TRUE(reader.error);
    return result;
  }
  // On success the one block still held is the pixel buffer, which now belongs to the caller.
  EXPECT_EQ(testHeap.live, 1);
  EXPECT_GE(result.width, 1u);
  EXPECT_GE(result.height, 1u);
  EXPECT_LE(result.width, PNG_MAXIMUM_SIDE);
  EXPECT_LE(result.height, PNG_MAXIMUM_SIDE);
  // The pixel buffer must be the last allocation asked for, at four bytes a pixel: a 4 × 3 image
  // needs 48.
  EXPECT_EQ(testHeap.sizes.back(), static_cast<uint64_t>(result.width) * result.height * 4);
  result.pixels.assign(pixels, pixels + static_cast<size_t>(result.width) * result.height);
  TestHeapRelease(pixels);
  EXPECT_EQ(testHeap.live, 0);
  return result;
}

// The file offset just past the last byte of DEFLATE data (the byte before
// the Adler-32), wherever the IDAT chunks split the stream.
size_t DeflateEnd(const Bytes &file) {
  size_t streamLength = PNGIdatData(file).size(), seen = 0;
  for (int i = 0;; i++) {
    size_t at = PNGChunkOffset(file, "IDAT", i);
    size_t length = static_cast<size_t>(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
    // The last DEFLATE byte has index streamLength - 5, as four Adler-32 bytes follow it. With a
    // 20-byte stream in one chunk at offset 33, that is index 15, and the result is 33 + 8 + 15 +
    // 1 = 57. The file must hold a complete zlib stream, or the subtraction wraps.
    if (seen + length > streamLength - 5) return at + 8 + (streamLength - 5 - seen) + 1;
    seen += length;
  }
}

}  // namespace

TEST(PngRobustness, EveryPrefixOfASmallFile) {
  for (const SmallFile &s : SmallFiles()) {
    SCOPED_TRACE(s.name);
    TestDecode whole = DecodeChecked(s.file);
    ASSERT_TRUE(whole.ok);
    // Palette images need their IEND's header; the others their whole
    // stream but for the Adler-32.
    bool palette = s.file[25] == 3;
    size_t needed = palette ? s.file.size() - 4 : DeflateEnd(s.file);
    // Below needed a decode has to fail. From there on either outcome is accepted, but a success
    // must give the same pixels as the whole file.
    for (size_t length = 0; length < s.file.size(); length++) {
      SCOPED_TRACE(length);
      // An exact-size copy, so any read past the prefix is caught by the sanitizer.
      Bytes prefix(s.file.begin(), s.file.begin() + length);
      prefix.shrink_to_fit();
      TestDecode cut = DecodeChecked(prefix);
      if (length < needed) {
        EXPECT_FALSE(cut.ok);
      } else if (cut.ok) {
        EXPECT_EQ(cut.pixels, whole.pixels);
      }
    }
  }
  TestHeapReset();
}

TEST(PngRobustness, SingleByteChangesAnywhere) {
  for (const SmallFile &s : SmallFiles()) {
    SCOPED_TRACE(s.name);
    for (size_t at = 0; at < s.file.size(); at++) {
      // The masks flip the lowest bit, a middle bit, the top bit and all eight. Whether the decode
      // succeeds is left open, since some changes may do no harm.
      for (uint8_t change : {0x01, 0x10, 0x80, 0xFF}) {
        Bytes damaged = s.file;
        damaged[at] ^= change;
        DecodeChecked(damaged);
      }
      Bytes zeroed = s.file;
      zeroed[at] = 0;
      DecodeChecked(zeroed);
    }
  }
  TestHeapReset();
}

TEST(PngRobustness, DimensionsFromTheHeaderAlone) {
  struct DimensionCase {
    const char *name;
    Bytes file;
    bool ok;
    int width, height;
  };
  Bytes good = LibpngWrite(TestImageMake(2, 8, 17, 5, 1), PNG_ALL_FILTERS);
  // Width 40000, height 0 and the other odd fields are still expected to be reported, so
  // PNGReadDimensions must not judge the values as a decode would.
  Bytes headerOnly = PNGJoin({{"IHDR", PNGIhdr(40000, 0, 16, 4, 1, 1, 1)}});
  Bytes notFirst = PNGJoin({{"tEXt", {'a', 0, 'b'}}, {"IHDR", PNGIhdr(3, 3, 8, 2)}});
  const DimensionCase cases[] = {
      {"a whole file", good, true, 17, 5},
      {"a header past every limit, and nothing after it", headerOnly, true, 40000, 0},
      {"header cut inside its CRC", Bytes(headerOnly.begin(), headerOnly.end() - 1), false, 0, 0},
      {"width past what an int holds", PNGJoin({{"IHDR", PNGIhdr(0x80000000u, 1, 8, 2)}}), false, 0, 0},
      {"IHDR not first", notFirst, false, 0, 0},
      {"IHDR of 12 bytes", PNGJoin({{"IHDR", Bytes(12, 1)}}), false, 0, 0},
      {"signature only", Bytes(good.begin(), good.begin() + 8), false, 0, 0},
      {"7 bytes", Bytes(good.begin(), good.begin() + 7), false, 0, 0},
  };
  for (const DimensionCase &c : cases) {
    SCOPED_TRACE(c.name);
    PNGReader reader = PNGReaderMake(c.file.data(), c.file.size());
    // These starting values show whether a failed call wrote to its outputs: they must still be -5
    // and -6 afterwards.
    int width = -5, height = -6;
    EXPECT_EQ(PNGReadDimensions(&reader, &width, &height), c.ok);
    EXPECT_EQ(width, c.ok ? c.width : -5);
    EXPECT_EQ(height, c.ok ? c.height : -6);
    EXPECT_EQ(reader.error != 0, !c.ok);
  }
}

#ifdef SOLVANE_SOURCE_DIR
TEST(PngRobustness, FuzzSeedsAreValidImages) {
  std::string folder = std::string(SOLVANE_SOURCE_DIR) + "/tests/fuzz/corpus/png";
  DIR *dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr);
  int seeds = 0;
  while (struct dirent *entry = readdir(dir)) {
    // Skips "." and ".." along with hidden files.
    if (entry->d_name[0] == '.') continue;
    SCOPED_TRACE(entry->d_name);
    FILE *f = fopen((folder + "/" + entry->d_name).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    Bytes file;
    for (int c = fgetc(f); c != EOF; c = fgetc(f)) file.push_back(static_cast<uint8_t>(c));
    fclose(f);
    seeds++;
    TestDecode mine = DecodeChecked(file);
    ASSERT_TRUE(mine.ok);
    std::vector<uint32_t> reference;
    uint32_t w, h;
    // libpng drops a tRNS that comes before PLTE; this decoder keeps it.
    size_t trns = PNGChunkOffset(file, "tRNS"), plte = PNGChunkOffset(file, "PLTE");
    // PNGChunkOffset gives 0 for a chunk that is absent, so both offsets must be nonzero before
    // their order means anything.
    bool trnsFirst = trns && plte && trns < plte;
    // A seed that libpng rejects is not compared, but it must still decode here.
    if (!trnsFirst && LibpngRead(file, &reference, &w, &h)) {
      EXPECT_EQ(mine.pixels, reference);
    }
  }
  closedir(dir);
  // Keeps the test from passing on an empty or nearly empty folder.
  EXPECT_GE(seeds, 4);
  TestHeapReset();
}
#endif
