// The PNG encoder: round trips through our own decoder for each colour type,
// the colour type it chooses, chunk CRCs and zlib stream, small output.
#include "tools/pngwrite/png_writer.h"
#include "tests/support/temp_home.h"
#include "ui/png.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

// Encodes generated images and examines the PNG bytes in three independent ways: a chunk walk that
// checks CRCs, zlib unpacking the joined image data, and the program's own decoder giving the
// pixels back. Pixels are 32-bit colour words with red in the lowest byte and alpha in the
// highest, while the decoder yields red and blue the other way round, so its output is converted
// before comparing. The image makers are deterministic and picked to steer the encoder's choice of
// colour type. The decoder gets its memory through malloc and free, which lets the test release
// the result itself.
void *TestAllocate(uint64_t size) { return malloc(size); }
void TestRelease(void *block) { free(block); }

// PNG numbers are big-endian. The casts come before the shifts because a promoted byte of 0x80 or
// more, shifted by 24, would not fit a signed int.
uint32_t ReadBig32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

// Decodes with PNGDecode and turns its ARGB words (red in bits 16-23) back
// into colour words.
bool DecodeColourWords(const std::vector<uint8_t> &png, std::vector<uint32_t> *pixels, uint32_t *width,
                       uint32_t *height) {
  PNGReader reader = PNGReaderMake(png.data(), png.size());
  uint32_t *decoded = nullptr;
  if (!PNGDecode(&reader, &decoded, width, height, TestAllocate, TestRelease)) return false;
  pixels->resize(static_cast<size_t>(*width) * *height);
  for (size_t i = 0; i < pixels->size(); i++) {
    // Alpha and green stay in place while red and blue change sides: 0xff102030 becomes
    // 0xff302010.
    uint32_t v = decoded[i];
    (*pixels)[i] = (v & 0xff00ff00u) | (v >> 16 & 0xff) | (v & 0xff) << 16;
  }
  // Matches the malloc in TestAllocate, which the decoder was given.
  free(decoded);
  return true;
}

// What the checks need from a file: the chunk types in file order, the compressed stream and two
// header fields. The stream may be split over several IDAT chunks and makes sense to zlib only
// when joined.
struct ChunkList {
  std::vector<std::string> types;
  std::vector<uint8_t> idat;  // every IDAT body, joined
  uint8_t colourType = 0, bitDepth = 0;
};

// Walks the chunks after the signature, checking every CRC with zlib's.
::testing::AssertionResult ReadChunks(const std::vector<uint8_t> &png, ChunkList *list) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  if (png.size() < 8 || memcmp(png.data(), signature, 8) != 0) return ::testing::AssertionFailure() << "signature";
  size_t at = 8;
  // A chunk takes at least 12 bytes: length, type and CRC of 4 each. A shorter rest ends the loop
  // and is caught by the check after it.
  while (at + 12 <= png.size()) {
    uint32_t length = ReadBig32(&png[at]);
    // Has to come before the body is touched, as the length is read from the data itself.
    if (at + 12 + length > png.size()) return ::testing::AssertionFailure() << "chunk runs past the end";
    std::string type(reinterpret_cast<const char *>(&png[at + 4]), 4);
    // The CRC covers type and body but not the length field, hence the start at 4 and the 4 extra
    // bytes.
    uint32_t crc = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), &png[at + 4], length + 4));
    if (crc != ReadBig32(&png[at + 8 + length])) return ::testing::AssertionFailure() << "CRC of " << type;
    if (type == "IHDR") {
      // The body starts at 8 with width and height, 4 bytes each, so bit depth is at 16 and colour
      // type at 17.
      list->bitDepth = png[at + 16];
      list->colourType = png[at + 17];
    }
    if (type == "IDAT") list->idat.insert(list->idat.end(), &png[at + 8], &png[at + 8 + length]);
    list->types.push_back(type);
    at += 12 + length;
  }
  if (at != png.size()) return ::testing::AssertionFailure() << "bytes after the last chunk";
  return ::testing::AssertionSuccess();
}

// Image makers for the cases.
std::vector<uint32_t> FewColours(int w, int h, bool translucent) {
  // The first three are opaque, so the modulus in the loop decides whether translucent ones
  // appear. The last is fully transparent.
  static const uint32_t colours[5] = {0xff9c68e8, 0xff202020, 0xffffffff, 0x80ffffff, 0x00000000};
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p[y * w + x] = colours[(x / 3 + y) % (translucent ? 5 : 3)];
  return p;
}

// Exactly n distinct opaque colours (n ≤ 65536), repeated over the image.
std::vector<uint32_t> CountedColours(int w, int h, int n) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < p.size(); i++) {
    // The low 16 bits of k go to red and green, so different k give different colours; k = 256
    // gives 0xff400100. All n turn up only if the image has at least n pixels; 64 x 9 = 576 is
    // enough for 257.
    uint32_t k = static_cast<uint32_t>(i % n);
    p[i] = 0xff000000u | (k & 0xff) | (k >> 8) << 8 | 0x400000u;
  }
  return p;
}

std::vector<uint32_t> Gradient(int w, int h, bool translucent) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Alpha wraps at 256, so some coloured pixels are fully transparent: x = 34, y = 6 gives 238
      // + 18 = 256, alpha 0. Their colour must survive the round trip too.
      uint32_t alpha = translucent ? static_cast<uint32_t>((x * 7 + y * 3) & 0xff) : 255;
      p[y * w + x] = alpha << 24 | static_cast<uint32_t>((x + y) & 0xff) << 16 | static_cast<uint32_t>(y & 0xff) << 8 |
                     static_cast<uint32_t>(x & 0xff);
    }
  return p;
}

// Pseudo-random words: nothing for the filters or zlib to find.
std::vector<uint32_t> Noise(int w, int h, bool opaque) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  // A fixed start gives the same image on each run, so a failure can be repeated.
  uint32_t state = 12345;
  for (uint32_t &v : p) {
    // Relies on unsigned arithmetic wrapping at 32 bits, which the language defines.
    state = state * 1664525u + 1013904223u;
    v = opaque ? state | 0xff000000u : state;
  }
  return p;
}

// One image with the outcome expected for it. The pixels must number width times height, since the
// encoder gets a bare pointer; the last two fields are the expected colour type and whether a tRNS
// chunk is written.
struct EncodeCase {
  const char *name;
  std::vector<uint32_t> pixels;
  int width, height;
  bool allowPalette;
  uint8_t colourType;
  bool transparencyChunk;
};

// The cases with 256 and 257 colours stand on both sides of the palette limit, as an 8-bit index
// reaches 256 entries. Few colours with the palette forbidden show that the flag outranks the
// count, and the one-pixel images cover the smallest size.
std::vector<EncodeCase> EncodeCases() {
  return {
      {"flat palette with translucent entries", FewColours(37, 21, true), 37, 21, true, PNG_COLOUR_TYPE_PALETTE, true},
      {"flat opaque palette", FewColours(40, 8, false), 40, 8, true, PNG_COLOUR_TYPE_PALETTE, false},
      {"256 colours still a palette", CountedColours(64, 9, 256), 64, 9, true, PNG_COLOUR_TYPE_PALETTE, false},
      {"257 colours are RGB", CountedColours(64, 9, 257), 64, 9, true, PNG_COLOUR_TYPE_RGB, false},
      {"few colours, palette not allowed", FewColours(40, 8, false), 40, 8, false, PNG_COLOUR_TYPE_RGB, false},
      {"few translucent colours, palette not allowed", FewColours(37, 21, true), 37, 21, false, PNG_COLOUR_TYPE_RGBA,
       false},
      {"opaque gradient", Gradient(300, 70, false), 300, 70, true, PNG_COLOUR_TYPE_RGB, false},
      {"translucent gradient", Gradient(300, 70, true), 300, 70, true, PNG_COLOUR_TYPE_RGBA, false},
      {"1x1 translucent", {0x7f102030}, 1, 1, true, PNG_COLOUR_TYPE_PALETTE, true},
      {"1x1 opaque RGB", {0xff102030}, 1, 1, false, PNG_COLOUR_TYPE_RGB, false},
      {"1x1 transparent RGBA", {0x00000000}, 1, 1, false, PNG_COLOUR_TYPE_RGBA, false},
      {"wide odd-width RGBA noise", Noise(1001, 3, false), 1001, 3, true, PNG_COLOUR_TYPE_RGBA, false},
      {"wide odd-width RGB noise", Noise(2047, 2, true), 2047, 2, false, PNG_COLOUR_TYPE_RGB, false},
      {"tall one-pixel column", Gradient(1, 333, true), 1, 333, false, PNG_COLOUR_TYPE_RGBA, false},
  };
}

}  // namespace

TEST(PngWriter, RoundTripsEveryCaseThroughTheDecoder) {
  for (const EncodeCase &c : EncodeCases()) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> png;
    ASSERT_TRUE(PNGEncode(c.pixels.data(), c.width, c.height, c.allowPalette, &png));
    // The chooser is asked separately, so it and the header actually written can't drift apart.
    EXPECT_EQ(PNGColourTypeChoose(c.pixels.data(), c.width, c.height, c.allowPalette), c.colourType);

    ChunkList chunks;
    ASSERT_TRUE(ReadChunks(png, &chunks));
    EXPECT_EQ(chunks.colourType, c.colourType);
    EXPECT_EQ(chunks.bitDepth, 8);
    // Header, image data and end marker are the least a file can have; this also guards front()
    // and back() below.
    ASSERT_GE(chunks.types.size(), 3u);
    EXPECT_EQ(chunks.types.front(), "IHDR");
    EXPECT_EQ(chunks.types.back(), "IEND");
    bool hasPalette = false, hasTransparency = false;
    for (const std::string &t : chunks.types) {
      hasPalette |= t == "PLTE";
      hasTransparency |= t == "tRNS";
    }
    EXPECT_EQ(hasPalette, c.colourType == PNG_COLOUR_TYPE_PALETTE);
    EXPECT_EQ(hasTransparency, c.transparencyChunk);

    // zlib itself accepts the stream (adler included), which holds one filter
    // byte of 0..4 per row.
    int pixelBytes = c.colourType == PNG_COLOUR_TYPE_PALETTE ? 1 : c.colourType == PNG_COLOUR_TYPE_RGB ? 3 : 4;
    // The filter byte comes before the pixels: a palette row of 37 pixels takes 38 bytes, an RGB
    // row of 40 takes 121.
    size_t rowBytes = static_cast<size_t>(c.width) * pixelBytes + 1;
    // The spare byte lets a stream that is one byte too long unpack, and then fail on its length.
    std::vector<uint8_t> scanLines(rowBytes * c.height + 1);
    // Goes in as the room available and comes back as the bytes produced.
    uLongf length = scanLines.size();
    ASSERT_EQ(uncompress(scanLines.data(), &length, chunks.idat.data(), chunks.idat.size()), Z_OK);
    ASSERT_EQ(length, rowBytes * c.height);
    for (int y = 0; y < c.height; y++) EXPECT_LE(scanLines[y * rowBytes], 4) << "row " << y;

    std::vector<uint32_t> decoded;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(DecodeColourWords(png, &decoded, &width, &height));
    EXPECT_EQ(width, static_cast<uint32_t>(c.width));
    EXPECT_EQ(height, static_cast<uint32_t>(c.height));
    // Compared as a bool, so a mismatch doesn't print thousands of pixels.
    EXPECT_TRUE(decoded == c.pixels);
  }
}

TEST(PngWriter, FiltersAndCompressionMakeSmoothImagesSmall) {
  // A smooth gradient shrinks to a tiny fraction of its 270 000 raw bytes
  // once rows are filtered; a flat image of 600 000 raw bytes close to
  // deflate's limit of about 1000 : 1.
  std::vector<uint32_t> smooth = Gradient(300, 300, false);
  std::vector<uint8_t> png;
  ASSERT_TRUE(PNGEncode(smooth.data(), 300, 300, false, &png));
  EXPECT_LT(png.size(), 4000u);
  std::vector<uint32_t> flat(500 * 400, 0xff262627);
  ASSERT_TRUE(PNGEncode(flat.data(), 500, 400, false, &png));
  EXPECT_LT(png.size(), 1500u);
}

TEST(PngWriter, RefusesEmptyImages) {
  uint32_t pixel = 0xffffffff;
  // Starts with contents, to show that a refused image leaves the output empty instead of stale.
  std::vector<uint8_t> png = {1, 2, 3};
  EXPECT_FALSE(PNGEncode(&pixel, 0, 1, true, &png));
  EXPECT_TRUE(png.empty());
  EXPECT_FALSE(PNGEncode(&pixel, 1, 0, true, &png));
  // A negative size must be refused before it is converted to an unsigned one, where it would
  // become huge.
  EXPECT_FALSE(PNGEncode(&pixel, -3, 1, true, &png));
}

class PngWriterFileTest : public TempHome {};

TEST_F(PngWriterFileTest, WritesTheEncodedBytesAndReportsFailure) {
  std::vector<uint32_t> pixels = Gradient(33, 17, true);
  std::vector<uint8_t> png;
  ASSERT_TRUE(PNGEncode(pixels.data(), 33, 17, true, &png));
  ASSERT_TRUE(PNGWriteFile(Path("image.png").c_str(), pixels.data(), 33, 17, true));
  // The file must be the in-memory encoding byte for byte, so encoding the same image twice has to
  // give the same result.
  EXPECT_EQ(ReadFile("image.png"), std::string(png.begin(), png.end()));
  // The parent folder doesn't exist, so the file can't be created.
  EXPECT_FALSE(PNGWriteFile(Path("missing-folder/image.png").c_str(), pixels.data(), 33, 17, true));
}
