// PNG decoder: chunks, the header and palette, the compressed byte stream over
// IDAT chunks, scan-line filters and the expansion to 32-bit pixels.
#include "ui/png.h"

#include <bit>
#include <string.h>

#include "ui/inflate.h"

static_assert(std::endian::native == std::endian::little, "chunk fields are read as little-endian words and swapped");

namespace {

const uint8_t pngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

struct PNGHeader {
  uint32_t width, height;
  uint8_t bitDepth, colourType, compression, filter, interlace;
};

uint32_t PNGReadWord(const uint8_t *bytes) {
  uint32_t word;
  memcpy(&word, bytes, 4);
  return PNGSwap32(word);
}

bool PNGChunkIs(const uint8_t *chunkHeader, const char *type) {
  return memcmp(chunkHeader + 4, type, 4) == 0;
}

// Refusals mark the reader, whose error flag says something went wrong.
bool PNGRefuse(PNGReader *reader) {
  reader->error = 1;
  return false;
}

// The signature and the IHDR chunk, which must come first and lie wholly
// inside the data, CRC included. Position ends after IHDR.
bool PNGReadHeader(PNGReader *reader, PNGHeader *header) {
  const uint8_t *signature = PNGTake(reader, 8);
  if (!signature || memcmp(signature, pngSignature, 8) != 0) return PNGRefuse(reader);
  const uint8_t *chunk = PNGTake(reader, 8);
  if (!chunk) return false;
  uint32_t length = PNGReadWord(chunk);
  if (!PNGChunkIs(chunk, "IHDR") || length < 13) return PNGRefuse(reader);
  const uint8_t *body = PNGTake(reader, static_cast<uint64_t>(length) + 4);
  if (!body) return false;
  header->width = PNGReadWord(body);
  header->height = PNGReadWord(body + 4);
  header->bitDepth = body[8];
  header->colourType = body[9];
  header->compression = body[10];
  header->filter = body[11];
  header->interlace = body[12];
  return true;
}

// The kinds of image the decoder accepts: bytes per row and bytes per pixel
// for filtering. False for every other kind.
bool PNGKindMeasure(const PNGHeader *header, uint32_t *rowBytes, uint32_t *pixelBytes) {
  uint32_t width = header->width;
  switch (header->colourType) {
    case 0:
    case 2:
    case 6: {
      if (header->bitDepth != 8) return false;
      uint32_t channels = header->colourType == 0 ? 1 : header->colourType == 2 ? 3 : 4;
      *rowBytes = channels * width;
      *pixelBytes = channels;
      return true;
    }
    case 3:
      if (header->bitDepth != 1 && header->bitDepth != 2 && header->bitDepth != 4 && header->bitDepth != 8) return false;
      *rowBytes = (header->bitDepth * width + 7) / 8;
      *pixelBytes = 1;
      return true;
    default:
      return false;
  }
}

// Walks the chunks after IHDR up to IEND for PLTE and tRNS, then puts the
// position back. Entries are opaque black until a chunk says otherwise; PLTE
// keeps the alpha, so tRNS may come before or after it.
bool PNGReadPalette(PNGReader *reader, uint32_t *palette) {
  for (int i = 0; i < 256; i++) palette[i] = 0xFF000000u;
  uint64_t start = reader->position;
  bool present = false;
  for (;;) {
    const uint8_t *chunk = PNGTake(reader, 8);
    if (!chunk) return false;  // runs past the data, or the data ends without IEND
    if (PNGChunkIs(chunk, "IEND")) break;
    uint32_t length = PNGReadWord(chunk);
    const uint8_t *body = PNGTake(reader, static_cast<uint64_t>(length) + 4);
    if (!body) return false;
    if (PNGChunkIs(chunk, "PLTE")) {
      if (length > 768 || length % 3 != 0) return PNGRefuse(reader);
      for (uint32_t i = 0; i < length / 3; i++) {
        const uint8_t *rgb = body + 3 * i;
        palette[i] = (palette[i] & 0xFF000000u) | static_cast<uint32_t>(rgb[0]) << 16 |
                     static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
      }
      present = true;
    } else if (PNGChunkIs(chunk, "tRNS")) {
      if (length > 256) return PNGRefuse(reader);
      for (uint32_t i = 0; i < length; i++) palette[i] = (palette[i] & 0x00FFFFFFu) | static_cast<uint32_t>(body[i]) << 24;
    }
  }
  if (!present) return PNGRefuse(reader);
  reader->position = start;
  return true;
}

// The refill of the IDAT source: the body of the next IDAT chunk.
bool PNGNextIdat(InflateSource *source) {
  PNGReader *reader = static_cast<PNGReader *>(source->user);
  uint64_t start = reader->position;
  for (;;) {
    const uint8_t *chunk = PNGTake(reader, 8);
    if (!chunk) return false;
    if (PNGChunkIs(chunk, "IEND")) {
      reader->position = start;
      return PNGRefuse(reader);
    }
    uint32_t length = PNGReadWord(chunk);
    const uint8_t *body = PNGTake(reader, static_cast<uint64_t>(length) + 4);  // the CRC must be there too
    if (!body) return false;
    if (!PNGChunkIs(chunk, "IDAT")) continue;
    if (length == 0) return PNGRefuse(reader);
    source->next = body;
    source->left = length;
    return true;
  }
}

uint8_t PNGPaeth(uint8_t a, uint8_t b, uint8_t c) {
  int p = a + b - c;
  int pa = p > a ? p - a : a - p;
  int pb = p > b ? p - b : b - p;
  int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

// Undoes the filters in place, row by row; rows are a filter byte and
// rowBytes data bytes. Bytes left of a row and above the first row are 0.
bool PNGUnfilter(uint8_t *image, uint32_t rowBytes, uint32_t height, uint32_t pixelBytes) {
  uint64_t stride = static_cast<uint64_t>(rowBytes) + 1;
  uint32_t left = pixelBytes < rowBytes ? pixelBytes : rowBytes;
  for (uint32_t y = 0; y < height; y++) {
    uint8_t *row = image + y * stride;
    uint8_t filter = row[0];
    uint8_t *line = row + 1;
    const uint8_t *above = y > 0 ? line - stride : nullptr;
    switch (filter) {
      case 0:
        break;
      case 1:
        for (uint32_t i = pixelBytes; i < rowBytes; i++) line[i] = static_cast<uint8_t>(line[i] + line[i - pixelBytes]);
        break;
      case 2:
        if (!above) break;
        for (uint32_t i = 0; i < rowBytes; i++) line[i] = static_cast<uint8_t>(line[i] + above[i]);
        break;
      case 3:
        if (!above) {
          for (uint32_t i = pixelBytes; i < rowBytes; i++) line[i] = static_cast<uint8_t>(line[i] + (line[i - pixelBytes] >> 1));
          break;
        }
        for (uint32_t i = 0; i < left; i++) line[i] = static_cast<uint8_t>(line[i] + (above[i] >> 1));
        for (uint32_t i = left; i < rowBytes; i++)
          line[i] = static_cast<uint8_t>(line[i] + ((line[i - pixelBytes] + above[i]) >> 1));
        break;
      case 4:
        if (!above) {  // with nothing above, Paeth always picks the left byte
          for (uint32_t i = pixelBytes; i < rowBytes; i++) line[i] = static_cast<uint8_t>(line[i] + line[i - pixelBytes]);
          break;
        }
        for (uint32_t i = 0; i < left; i++) line[i] = static_cast<uint8_t>(line[i] + above[i]);
        for (uint32_t i = left; i < rowBytes; i++)
          line[i] = static_cast<uint8_t>(line[i] + PNGPaeth(line[i - pixelBytes], above[i], above[i - pixelBytes]));
        break;
      default:
        return false;
    }
  }
  return true;
}

// Forms the pixels of the unfiltered rows.
void PNGExpand(const PNGHeader *header, const uint8_t *image, uint32_t rowBytes, const uint32_t *palette, uint32_t *pixels) {
  uint32_t width = header->width, height = header->height;
  uint64_t stride = static_cast<uint64_t>(rowBytes) + 1;
  for (uint32_t y = 0; y < height; y++) {
    const uint8_t *line = image + y * stride + 1;
    uint32_t *out = pixels + static_cast<uint64_t>(y) * width;
    switch (header->colourType) {
      case 0:
        for (uint32_t x = 0; x < width; x++) out[x] = 0xFF000000u | line[x] * 0x010101u;
        break;
      case 2:
        for (uint32_t x = 0; x < width; x++, line += 3)
          out[x] = 0xFF000000u | static_cast<uint32_t>(line[0]) << 16 | static_cast<uint32_t>(line[1]) << 8 | line[2];
        break;
      case 6:
        for (uint32_t x = 0; x < width; x++, line += 4)
          out[x] = static_cast<uint32_t>(line[3]) << 24 | static_cast<uint32_t>(line[0]) << 16 |
                   static_cast<uint32_t>(line[1]) << 8 | line[2];
        break;
      default: {
        // Index bits most significant first: the left pixel is in the high bits.
        uint32_t depth = header->bitDepth, mask = (1u << depth) - 1, perByte = 8 / depth;
        for (uint32_t x = 0; x < width; x++) {
          uint32_t shift = 8 - depth * (x % perByte + 1);
          out[x] = palette[(line[x / perByte] >> shift) & mask];
        }
        break;
      }
    }
  }
}

}  // namespace

uint32_t PNGSwap32(uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

const uint8_t *PNGTake(PNGReader *reader, uint64_t n) {
  if (reader->error || reader->position > reader->size || reader->size - reader->position < n) {
    reader->error = 1;
    return nullptr;
  }
  const uint8_t *bytes = reader->data + reader->position;
  reader->position += n;
  return bytes;
}

PNGReader PNGReaderMake(const uint8_t *data, uint64_t size) {
  PNGReader reader = {};
  reader.data = data;
  reader.size = size;
  return reader;
}

InflateSource PNGIdatSource(PNGReader *reader) { return InflateSourceMake(nullptr, 0, PNGNextIdat, reader); }

bool PNGReadDimensions(PNGReader *reader, int *width, int *height) {
  PNGHeader header;
  if (!PNGReadHeader(reader, &header)) return false;
  if (header.width > 0x7FFFFFFFu || header.height > 0x7FFFFFFFu) return PNGRefuse(reader);
  *width = static_cast<int>(header.width);
  *height = static_cast<int>(header.height);
  return true;
}

bool PNGDecode(PNGReader *reader, uint32_t **pixels, uint32_t *width, uint32_t *height, PNGAllocateFunction allocate,
               PNGReleaseFunction release) {
  PNGHeader header;
  if (!PNGReadHeader(reader, &header)) return false;
  if (header.width == 0 || header.height == 0 || header.width > PNG_MAXIMUM_SIDE || header.height > PNG_MAXIMUM_SIDE)
    return PNGRefuse(reader);
  if (header.compression != 0 || header.filter != 0 || header.interlace != 0) return PNGRefuse(reader);
  uint32_t rowBytes, pixelBytes;
  if (!PNGKindMeasure(&header, &rowBytes, &pixelBytes)) return PNGRefuse(reader);

  uint32_t palette[256];
  if (header.colourType == 3 && !PNGReadPalette(reader, palette)) return false;

  // zlib header: deflate, a window of at most 32 KiB, no preset dictionary.
  // The check bits are not tested. A missing byte reads as 0.
  InflateSource source = PNGIdatSource(reader);
  const uint8_t *cmfByte = InflateReadByte(&source);
  uint8_t cmf = cmfByte ? *cmfByte : 0;
  const uint8_t *flgByte = InflateReadByte(&source);
  uint8_t flg = flgByte ? *flgByte : 0;
  if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (flg & 0x20) != 0) return PNGRefuse(reader);

  // Within the size limit this stays below 3.7e9, so no product overflows.
  uint64_t imageSize = (static_cast<uint64_t>(rowBytes) + 1) * header.height;
  // The tables lead the block so that their words are aligned.
  uint8_t *scratch = static_cast<uint8_t *>(allocate(imageSize + INFLATE_TABLES_BYTES));
  if (!scratch) return PNGRefuse(reader);
  uint8_t *image = scratch + INFLATE_TABLES_BYTES;
  if (reader->error || source.error || !Inflate(&source, image, imageSize, reinterpret_cast<uint32_t *>(scratch)) ||
      !PNGUnfilter(image, rowBytes, header.height, pixelBytes)) {
    release(scratch);
    return PNGRefuse(reader);
  }

  uint32_t *result = static_cast<uint32_t *>(allocate(static_cast<uint64_t>(header.width) * 4 * header.height));
  if (!result) {
    release(scratch);
    return PNGRefuse(reader);
  }
  PNGExpand(&header, image, rowBytes, palette, result);
  release(scratch);
  *pixels = result;
  *width = header.width;
  *height = header.height;
  return true;
}
