// PNG test helpers: libpng writing and reading through memory, chunk
// surgery and zlib streams.
#include "tests/ui/png_support.h"

#include <png.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

namespace {

// Makes PNG test images and files, and supplies independent answers to compare a decoder with. A
// TestImage holds unfiltered rows, which become a file either through libpng or by hand, through
// FilterRows, ZlibCompress and PNGBuild, where each stage can be given unusual settings.
// TestImageExpected and LibpngRead both yield 0xAARRGGBB pixels, so their results compare
// directly. The counting heap keeps its state in the globals testHeap and testHeapBlocks, which
// TestHeapReset must clear before a decode is measured. Random values come from a seeded
// generator, so the same arguments give the same image.
uint32_t TestRandom(uint32_t *state) {
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}

// Adapts malloc to the 64-bit size that PNGDecode's allocator takes; its blocks are released with
// free.
void *TestAllocate(uint64_t size) {
  return malloc(size);
}

// A read cursor over bytes it does not own, which must outlive the libpng read. The offset stays
// at or below size, so size - offset cannot wrap.
struct LibpngMemory {
  const uint8_t *data;
  size_t size, offset;
};

void LibpngReadData(png_structp png, png_bytep out, size_t length) {
  LibpngMemory *memory = static_cast<LibpngMemory *>(png_get_io_ptr(png));
  // png_error does not return: it jumps back to the setjmp in LibpngReadInto, so the copy below
  // never runs on a short input.
  if (memory->size - memory->offset < length) png_error(png, "read past the end");
  memcpy(out, memory->data + memory->offset, length);
  memory->offset += length;
}

void LibpngWriteData(png_structp png, png_bytep bytes, size_t length) {
  Bytes *out = static_cast<Bytes *>(png_get_io_ptr(png));
  out->insert(out->end(), bytes, bytes + length);
}

void LibpngFlush(png_structp) {}

// Installed as the warning handler only. Errors still go to libpng's default handler, which ends
// in the longjmp that the callers rely on.
void LibpngQuiet(png_structp, png_const_charp) {}

// Writes the most significant byte first, as PNG lengths, CRCs and the Adler-32 require. The shift
// is signed so that it can drop below 0 and end the loop.
void PutWord(Bytes *out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

// The caller must make sure four bytes are there. The cast keeps a first byte of 0x80 or more from
// being shifted into the sign bit of an int.
uint32_t GetWord(const uint8_t *bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b, then c. For a = 10, b =
// 20, c = 12 the estimate is 18, the distances are 8, 2 and 6, and b wins. The arithmetic is in
// int because the estimate can leave the byte range.
uint8_t Paeth(int a, int b, int c) {
  int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

}  // namespace

uint32_t TestChannels(uint8_t colourType) {
  switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

uint32_t TestRowBytes(const TestImage &image) {
  // Rounds up to whole bytes: a 2-bit palette row of 7 pixels has 14 bits and takes (14 + 7) / 8 =
  // 2 bytes.
  return (TestChannels(image.colourType) * image.bitDepth * image.width + 7) / 8;
}

TestImage TestImageMake(uint8_t colourType, uint8_t bitDepth, uint32_t width, uint32_t height, uint32_t seed,
                        uint32_t paletteSize, uint32_t trnsSize) {
  TestImage image = {width, height, colourType, bitDepth, {}, {}, {}};
  // The added 1 gives seed 0 a nonzero state; the xorshift in TestRandom would stay at 0 forever.
  uint32_t state = seed * 2654435761u + 1;
  uint32_t rowBytes = TestRowBytes(image);
  // The new bytes are zero, which the palette branch needs because it ORs its pixels into them.
  image.rows.resize(static_cast<size_t>(rowBytes) * height);
  if (colourType == 3) {
    for (uint32_t i = 0; i < paletteSize * 3; i++) image.palette.push_back(static_cast<uint8_t>(TestRandom(&state)));
    for (uint32_t i = 0; i < trnsSize; i++) image.trns.push_back(static_cast<uint8_t>(TestRandom(&state)));
    uint32_t perByte = 8 / bitDepth;
    for (uint32_t y = 0; y < height; y++) {
      for (uint32_t x = 0; x < width; x++) {
        // One row in four is random and the others change index every three pixels. paletteSize
        // must be nonzero and no more than 1 << bitDepth, or an index would spill into the
        // neighbouring pixel's bits.
        uint32_t index = (y % 4 == 1 ? TestRandom(&state) : x / 3 + y) % paletteSize;
        // The leftmost pixel takes the highest bits. At 2 bits, x = 5 is the second pixel of byte
        // 1, so the shift is 8 - 2 × 2 = 4.
        uint32_t shift = 8 - bitDepth * (x % perByte + 1);
        image.rows[static_cast<size_t>(y) * rowBytes + x / perByte] |= static_cast<uint8_t>(index << shift);
      }
    }
    return image;
  }
  uint32_t bytesPerPixel = (TestChannels(colourType) * bitDepth + 7) / 8;
  for (uint32_t y = 0; y < height; y++) {
    for (uint32_t i = 0; i < rowBytes; i++) {
      uint32_t x = i / bytesPerPixel, channel = i % bytesPerPixel;
      uint32_t value;
      // The seed shifts which pattern the first row gets: with seed 1, rows 0, 1 and 2 take cases
      // 1, 2 and 3.
      switch ((y + seed) % 4) {
        case 0: value = TestRandom(&state); break;                         // noise: libpng tends to pick None or Sub
        case 1: value = x * (channel + 1) * 7 + y * 3; break;              // horizontal ramp: Sub
        case 2: value = y * 11 + channel * 40 + (x / 8) * 2; break;        // vertical ramp: Up or Average
        default: value = (x * 5 + y * 9 + channel * 31) ^ (x * y); break;  // Paeth likes mixed slopes
      }
      image.rows[static_cast<size_t>(y) * rowBytes + i] = static_cast<uint8_t>(value);
    }
  }
  return image;
}

// Works out the pixels straight from the unfiltered rows, with no PNG code involved. Grey, RGB and
// RGBA are read at one byte a sample, so they need a bit depth of 8; every other colour type is
// treated as palette indexes.
std::vector<uint32_t> TestImageExpected(const TestImage &image) {
  std::vector<uint32_t> pixels;
  uint32_t rowBytes = TestRowBytes(image);
  uint32_t palette[256];
  for (uint32_t i = 0; i < 256; i++) {
    // Entries beyond the palette stay opaque black, and colours beyond the end of tRNS keep full
    // alpha.
    palette[i] = 0xFF000000u;
    if (i * 3 + 2 < image.palette.size())
      palette[i] |= image.palette[i * 3] << 16 | image.palette[i * 3 + 1] << 8 | image.palette[i * 3 + 2];
    if (i < image.trns.size()) palette[i] = (palette[i] & 0xFFFFFFu) | static_cast<uint32_t>(image.trns[i]) << 24;
  }
  for (uint32_t y = 0; y < image.height; y++) {
    const uint8_t *row = image.rows.data() + static_cast<size_t>(y) * rowBytes;
    for (uint32_t x = 0; x < image.width; x++) {
      switch (image.colourType) {
        case 0: pixels.push_back(0xFF000000u | row[x] * 0x010101u); break;
        case 2: pixels.push_back(0xFF000000u | row[3 * x] << 16 | row[3 * x + 1] << 8 | row[3 * x + 2]); break;
        case 6:
          pixels.push_back(static_cast<uint32_t>(row[4 * x + 3]) << 24 | row[4 * x] << 16 | row[4 * x + 1] << 8 |
                           row[4 * x + 2]);
          break;
        default: {
          uint32_t depth = image.bitDepth, perByte = 8 / depth;
          // Undoes the packing of TestImageMake. In the byte 00011011 at 2 bits, x = 2 shifts
          // right by 8 - 2 × 3 = 2 and masks to binary 10, index 2.
          uint32_t index = (row[x / perByte] >> (8 - depth * (x % perByte + 1))) & ((1u << depth) - 1);
          pixels.push_back(palette[index]);
        }
      }
    }
  }
  return pixels;
}

namespace {

// The output and the row pointers belong to the caller, because a longjmp out of libpng would skip
// the destructors of vectors created here after setjmp. After a failure the output may hold part
// of a file, which LibpngWrite throws away.
bool LibpngWriteInto(const TestImage &image, int filters, bool interlace, int level, Bytes *out,
                     std::vector<png_bytep> *rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, LibpngQuiet);
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 on the direct call; a libpng error in any later step comes back here with a
  // nonzero value.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, LibpngWriteData, LibpngFlush);
  png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colourType,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (image.colourType == 3) {
    png_color colours[256];
    int count = static_cast<int>(image.palette.size() / 3);
    for (int i = 0; i < count; i++) colours[i] = {image.palette[3 * i], image.palette[3 * i + 1], image.palette[3 * i + 2]};
    png_set_PLTE(png, info, colours, count);
  }
  if (!image.trns.empty()) {
    png_color_16 colour = {};
    // For palette images libpng uses the alpha array and ignores the single colour.
    png_set_tRNS(png, info, image.trns.data(), static_cast<int>(image.trns.size()), &colour);
  }
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
  png_set_compression_level(png, level);
  png_write_info(png, info);
  png_write_image(png, rows->data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Bytes LibpngWrite(const TestImage &image, int filters, bool interlace, int level) {
  Bytes out;
  uint32_t rowBytes = TestRowBytes(image);
  std::vector<png_bytep> rows(image.height);
  for (uint32_t y = 0; y < image.height; y++)
    rows[y] = const_cast<png_bytep>(image.rows.data() + static_cast<size_t>(y) * rowBytes);
  if (!LibpngWriteInto(image, filters, interlace, level, &out, &rows)) return Bytes();
  return out;
}

namespace {

// The setjmp frame holds no object that changes after setjmp; the buffers
// live in the caller's frame.
bool LibpngReadInto(const Bytes &file, Bytes *buffer, std::vector<png_bytep> *rows, uint32_t *width, uint32_t *height) {
  // Lives in this frame because libpng keeps a pointer to it until the read struct is destroyed.
  // It is filled before setjmp, and only libpng's callback changes it later.
  LibpngMemory memory = {file.data(), file.size(), 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, LibpngQuiet);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &memory, LibpngReadData);
  png_read_info(png, info);
  int colourType = png_get_color_type(png, info);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  }
  if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha
  png_set_interlace_handling(png);
  // Applies the conversions requested above to info, so the row size read next is that of the
  // converted output. The requests must therefore come first.
  png_read_update_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  // Confirms that the conversions produced four bytes a pixel, which the packing loop in
  // LibpngRead depends on.
  if (rowBytes != static_cast<size_t>(*width) * 4) png_error(png, "unexpected row size");
  buffer->resize(rowBytes * *height);
  rows->resize(*height);
  // The pointers are taken after the resize, since resizing could move the buffer.
  for (uint32_t y = 0; y < *height; y++) (*rows)[y] = buffer->data() + y * rowBytes;
  png_read_image(png, rows->data());
  // Reads on through IEND, so a file that is cut after its last row is still reported as a
  // failure.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

// On failure the pixels are left alone, though width and height may already have been written.
bool LibpngRead(const Bytes &file, std::vector<uint32_t> *pixels, uint32_t *width, uint32_t *height) {
  Bytes buffer;
  std::vector<png_bytep> rows;
  if (!LibpngReadInto(file, &buffer, &rows, width, height)) return false;
  pixels->clear();
  for (size_t i = 0; i < buffer.size(); i += 4)
    pixels->push_back(static_cast<uint32_t>(buffer[i + 3]) << 24 | buffer[i] << 16 | buffer[i + 1] << 8 | buffer[i + 2]);
  return true;
}

// Skips the 8 signature bytes without looking at them and does not verify CRCs, so damaged files
// can be split too. It stops at the first chunk that is not complete and returns those before it.
std::vector<PNGChunk> PNGSplit(const Bytes &file) {
  std::vector<PNGChunk> chunks;
  size_t at = 8;
  while (at + 12 <= file.size()) {
    uint32_t length = GetWord(file.data() + at);
    // The loop condition guarantees 12 bytes from here, so the subtraction cannot wrap, whereas
    // adding a huge length to the offset might on a 32-bit size_t.
    if (file.size() - at - 12 < length) break;
    PNGChunk chunk = {std::string(reinterpret_cast<const char *>(file.data() + at + 4), 4),
                      Bytes(file.begin() + at + 8, file.begin() + at + 8 + length)};
    chunks.push_back(chunk);
    at += 12 + length;
  }
  return chunks;
}

Bytes PNGJoin(const std::vector<PNGChunk> &chunks) {
  Bytes out = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  for (const PNGChunk &chunk : chunks) {
    PutWord(&out, static_cast<uint32_t>(chunk.data.size()));
    size_t typeAt = out.size();
    out.insert(out.end(), chunk.type.begin(), chunk.type.end());
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    // The CRC covers the type and the data but not the length, hence the start at typeAt. It is
    // correct even when the chunk's contents make no sense, so a decoder has to reject those on
    // their own account.
    PutWord(&out, static_cast<uint32_t>(crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt))));
  }
  return out;
}

// Lays out the 13 header bytes without checking any, so impossible sizes and methods can be
// written.
Bytes PNGIhdr(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType, uint8_t compression, uint8_t filter,
              uint8_t interlace) {
  Bytes data;
  PutWord(&data, width);
  PutWord(&data, height);
  data.push_back(bitDepth);
  data.push_back(colourType);
  data.push_back(compression);
  data.push_back(filter);
  data.push_back(interlace);
  return data;
}

// Puts PLTE before tRNS and both before the image data, as PNG requires. idatSize must be at least
// 1, because the loop advances by it; a 120-byte stream at 50 gives chunks of 50, 50 and 20.
Bytes PNGBuild(const TestImage &image, const Bytes &zlibStream, uint32_t idatSize) {
  std::vector<PNGChunk> chunks = {{"IHDR", PNGIhdr(image.width, image.height, image.bitDepth, image.colourType)}};
  if (image.colourType == 3) chunks.push_back({"PLTE", image.palette});
  if (!image.trns.empty()) chunks.push_back({"tRNS", image.trns});
  for (size_t at = 0; at < zlibStream.size(); at += idatSize) {
    size_t n = zlibStream.size() - at < idatSize ? zlibStream.size() - at : idatSize;
    chunks.push_back({"IDAT", Bytes(zlibStream.begin() + at, zlibStream.begin() + at + n)});
  }
  chunks.push_back({"IEND", {}});
  return PNGJoin(chunks);
}

Bytes PNGIdatData(const Bytes &file) {
  Bytes data;
  for (const PNGChunk &chunk : PNGSplit(file))
    if (chunk.type == "IDAT") data.insert(data.end(), chunk.data.begin(), chunk.data.end());
  return data;
}

// Takes the filter list in turn, starting over when the rows outnumber it, so the list must not be
// empty. A number above 4 is written as given, with the row's bytes left unchanged.
Bytes FilterRows(const TestImage &image, const std::vector<uint8_t> &filters) {
  uint32_t rowBytes = TestRowBytes(image);
  // The distance back to the matching byte of the previous pixel, at least 1 even when several
  // pixels share a byte.
  uint32_t b = (TestChannels(image.colourType) * image.bitDepth + 7) / 8;
  Bytes out;
  for (uint32_t y = 0; y < image.height; y++) {
    const uint8_t *row = image.rows.data() + static_cast<size_t>(y) * rowBytes;
    const uint8_t *above = y > 0 ? row - rowBytes : nullptr;
    uint8_t filter = filters[y % filters.size()];
    out.push_back(filter);
    for (uint32_t i = 0; i < rowBytes; i++) {
      // Neighbours come from the unfiltered rows, since a decoder predicts from bytes it has
      // already restored. Those left of the row or above the image count as 0.
      int a = i >= b ? row[i - b] : 0, up = above ? above[i] : 0, c = above && i >= b ? above[i - b] : 0;
      int predictor = 0;
      switch (filter) {
        case 1: predictor = a; break;
        case 2: predictor = up; break;
        case 3: predictor = (a + up) / 2; break;
        case 4: predictor = Paeth(a, up, c); break;
        default: break;
      }
      // The difference wraps modulo 256: 5 with a predictor of 10 is stored as 251, and adding 10
      // back gives 5 again.
      out.push_back(static_cast<uint8_t>(row[i] - predictor));
    }
  }
  return out;
}

Bytes ZlibCompress(const Bytes &data, int level, int strategy, int windowBits) {
  z_stream z = {};
  deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy);
  // With at least deflateBound bytes of room, the single deflate call with Z_FINISH can complete
  // the stream.
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
  z.next_in = const_cast<Bytef *>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Returns whatever was inflated before an error as well, so ok has to be checked. A truncated
// stream ends the loop too: once inflate can make no progress it returns Z_BUF_ERROR rather than
// Z_OK.
Bytes ZlibInflate(const Bytes &stream, bool *ok) {
  z_stream z = {};
  inflateInit(&z);
  Bytes out;
  uint8_t buffer[4096];
  z.next_in = const_cast<Bytef *>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  int result;
  do {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
  } while (result == Z_OK);
  inflateEnd(&z);
  *ok = result == Z_STREAM_END;
  return out;
}

// Wraps raw DEFLATE data made elsewhere. The header is valid because 0x7801, or 30721, is a
// multiple of 31. The checksum is taken from payload, which is not compared with what the DEFLATE
// data expands to.
Bytes ZlibWrap(const Bytes &deflate, const Bytes &payload) {
  Bytes out = {0x78, 0x01};
  out.insert(out.end(), deflate.begin(), deflate.end());
  PutWord(&out, static_cast<uint32_t>(adler32(1, payload.data(), static_cast<uInt>(payload.size()))));
  return out;
}

TestDecode TestDecodeBytes(const Bytes &file) {
  PNGReader reader = PNGReaderMake(file.data(), file.size());
  uint32_t *pixels = nullptr;
  TestDecode result = {false, 0, 0, {}};
  result.ok = PNGDecode(&reader, &pixels, &result.width, &result.height, TestAllocate, free);
  if (result.ok) {
    result.pixels.assign(pixels, pixels + static_cast<size_t>(result.width) * result.height);
    free(pixels);
  }
  return result;
}

TestHeap testHeap;

namespace {

// The blocks handed out and not yet released, which is how a bad release is recognised and
// leftovers are freed.
std::vector<void *> testHeapBlocks;

}  // namespace

// failAt counts calls from 1, so 1 refuses the first allocation and 0 refuses none. Blocks still
// held are freed here, so pointers from an earlier decode must not be used afterwards.
void TestHeapReset(int failAt) {
  for (void *block : testHeapBlocks) free(block);
  testHeapBlocks.clear();
  testHeap = {0, 0, failAt, false, {}};
}

void *TestHeapAllocate(uint64_t size) {
  testHeap.calls++;
  // Recorded before the refusal below, so sizes also lists requests that got no memory.
  testHeap.sizes.push_back(size);
  // Refuses anything above 2 GiB, so a damaged header cannot make the test take that much memory.
  if (testHeap.calls == testHeap.failAt || size > (1ull << 31)) return nullptr;
  // Asks for at least one byte because malloc(0) may return null, which would look like a refusal.
  void *block = malloc(size ? size : 1);
  testHeapBlocks.push_back(block);
  testHeap.live++;
  return block;
}

void TestHeapRelease(void *block) {
  for (size_t i = 0; i < testHeapBlocks.size(); i++) {
    if (testHeapBlocks[i] != block) continue;
    testHeapBlocks.erase(testHeapBlocks.begin() + i);
    testHeap.live--;
    free(block);
    return;
  }
  // Reached when the block is not in the list, for example on a second release. It is flagged and
  // not freed, so the test can report it and carry on.
  testHeap.badRelease = true;
}

// Returns the offset of the chunk's length field, with the data 8 bytes further on, or 0 if there
// is none; a real chunk never starts before 8. Unlike PNGSplit it needs only the 8 header bytes,
// so it also finds a chunk whose data is cut off.
size_t PNGChunkOffset(const Bytes &file, const char *type, int nth) {
  size_t at = 8;
  while (at + 8 <= file.size()) {
    // nth counts from 0 and drops only when the type matches, because && skips the decrement
    // otherwise.
    if (memcmp(file.data() + at + 4, type, 4) == 0 && nth-- == 0) return at;
    at += 12 + static_cast<size_t>(GetWord(file.data() + at));
  }
  return 0;
}
