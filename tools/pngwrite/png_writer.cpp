// PNG encoder: colour type choice, palette building, per-row filter choice,
// zlib compression and the chunk framing with CRCs.
#include "tools/pngwrite/png_writer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

namespace {

constexpr int PALETTE_LIMIT = 256;
constexpr int PALETTE_SLOTS = 1024;  // open hash of colour words, at most a quarter full

// Distinct colour words of an image, up to PALETTE_LIMIT + 1 of them.
struct PNGColourSet {
  uint32_t words[PALETTE_SLOTS];
  int16_t index[PALETTE_SLOTS];  // −1 empty, else the entry's palette index
  uint32_t entries[PALETTE_LIMIT + 1];
  int count;
};

int PNGSlotOf(const PNGColourSet *set, uint32_t word) {
  uint32_t slot = (word * 2654435761u) >> 22;  // the top 10 bits
  while (set->index[slot] >= 0 && set->words[slot] != word) slot = (slot + 1) & (PALETTE_SLOTS - 1);
  return static_cast<int>(slot);
}

// Collects the colours; false as soon as there are more than PALETTE_LIMIT.
bool PNGColourSetBuild(PNGColourSet *set, const uint32_t *pixels, uint64_t count) {
  memset(set->index, 0xff, sizeof(set->index));
  set->count = 0;
  uint32_t last = 0;
  bool haveLast = false;
  for (uint64_t i = 0; i < count; i++) {
    uint32_t word = pixels[i];
    if (haveLast && word == last) continue;
    last = word;
    haveLast = true;
    int slot = PNGSlotOf(set, word);
    if (set->index[slot] >= 0) continue;
    if (set->count == PALETTE_LIMIT) return false;
    set->words[slot] = word;
    set->index[slot] = static_cast<int16_t>(set->count);
    set->entries[set->count++] = word;
  }
  return true;
}

// Translucent entries first, so that tRNS stops at the last of them; within
// each group by word value, so the palette does not depend on pixel order.
int PNGEntryCompare(const void *a, const void *b) {
  uint32_t x = *static_cast<const uint32_t *>(a), y = *static_cast<const uint32_t *>(b);
  bool xOpaque = x >> 24 == 255, yOpaque = y >> 24 == 255;
  if (xOpaque != yOpaque) return xOpaque ? 1 : -1;
  return x < y ? -1 : x > y ? 1 : 0;
}

void PNGColourSetSort(PNGColourSet *set) {
  qsort(set->entries, set->count, sizeof(uint32_t), PNGEntryCompare);
  for (int i = 0; i < set->count; i++) set->index[PNGSlotOf(set, set->entries[i])] = static_cast<int16_t>(i);
}

void PNGPut32(std::vector<uint8_t> *out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

void PNGChunk(std::vector<uint8_t> *out, const char type[4], const uint8_t *body, uint32_t length) {
  PNGPut32(out, length);
  size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  if (length) out->insert(out->end(), body, body + length);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out->data() + start, static_cast<uInt>(length + 4));
  PNGPut32(out, static_cast<uint32_t>(crc));
}

uint8_t PNGPaeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  if (pb <= pc) return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

// Filter type `type` (1..4) of one row into out; above is null for the first
// row, which then counts as zeros. The first pixel has no left neighbour.
void PNGFilterRow(int type, const uint8_t *row, const uint8_t *above, int rowBytes, int pixelBytes, uint8_t *out) {
  int lead = pixelBytes < rowBytes ? pixelBytes : rowBytes;
  switch (type) {
    case 1:
      for (int i = 0; i < lead; i++) out[i] = row[i];
      for (int i = lead; i < rowBytes; i++) out[i] = static_cast<uint8_t>(row[i] - row[i - pixelBytes]);
      return;
    case 2:
      for (int i = 0; i < rowBytes; i++) out[i] = static_cast<uint8_t>(row[i] - (above ? above[i] : 0));
      return;
    case 3:
      for (int i = 0; i < lead; i++) out[i] = static_cast<uint8_t>(row[i] - ((above ? above[i] : 0) >> 1));
      for (int i = lead; i < rowBytes; i++)
        out[i] = static_cast<uint8_t>(row[i] - ((row[i - pixelBytes] + (above ? above[i] : 0)) >> 1));
      return;
    default:
      if (!above) {  // with zeros above, Paeth predicts the left byte
        PNGFilterRow(1, row, above, rowBytes, pixelBytes, out);
        return;
      }
      for (int i = 0; i < lead; i++) out[i] = static_cast<uint8_t>(row[i] - above[i]);
      for (int i = lead; i < rowBytes; i++)
        out[i] = static_cast<uint8_t>(row[i] - PNGPaeth(row[i - pixelBytes], above[i], above[i - pixelBytes]));
      return;
  }
}

// The bytes as signed values, summed by magnitude: the usual measure of how
// well a filtered row will compress.
uint64_t PNGRowCost(const uint8_t *bytes, int count) {
  uint64_t sum = 0;
  for (int i = 0; i < count; i++) sum += bytes[i] < 128 ? bytes[i] : 256 - bytes[i];
  return sum;
}

// The raw scan lines filtered, each with its filter byte: the cheapest of the
// five filters per row when adaptive, else none.
std::vector<uint8_t> PNGFilterImage(const std::vector<uint8_t> &raw, int rowBytes, int height, int pixelBytes,
                                    bool adaptive) {
  std::vector<uint8_t> filtered(static_cast<size_t>(rowBytes + 1) * height);
  std::vector<uint8_t> candidate(rowBytes);
  for (int y = 0; y < height; y++) {
    const uint8_t *row = raw.data() + static_cast<size_t>(y) * rowBytes;
    const uint8_t *above = y > 0 ? row - rowBytes : nullptr;
    uint8_t *out = filtered.data() + static_cast<size_t>(y) * (rowBytes + 1);
    out[0] = 0;
    memcpy(out + 1, row, rowBytes);
    if (!adaptive) continue;
    uint64_t best = PNGRowCost(row, rowBytes);
    for (int type = 1; type <= 4; type++) {
      PNGFilterRow(type, row, above, rowBytes, pixelBytes, candidate.data());
      uint64_t cost = PNGRowCost(candidate.data(), rowBytes);
      if (cost < best) {
        best = cost;
        out[0] = static_cast<uint8_t>(type);
        memcpy(out + 1, candidate.data(), rowBytes);
      }
    }
  }
  return filtered;
}

bool PNGCompress(const std::vector<uint8_t> &data, std::vector<uint8_t> *out) {
  z_stream stream;
  memset(&stream, 0, sizeof(stream));
  if (deflateInit2(&stream, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  out->resize(deflateBound(&stream, data.size()));
  stream.next_in = const_cast<Bytef *>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out->data();
  stream.avail_out = static_cast<uInt>(out->size());
  int result = deflate(&stream, Z_FINISH);
  out->resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END;
}

}  // namespace

uint8_t PNGColourTypeChoose(const uint32_t *pixels, int width, int height, bool allowPalette) {
  uint64_t count = static_cast<uint64_t>(width) * height;
  if (allowPalette) {
    PNGColourSet *set = static_cast<PNGColourSet *>(malloc(sizeof(PNGColourSet)));
    bool fits = set && PNGColourSetBuild(set, pixels, count);
    free(set);
    if (fits) return PNG_COLOUR_TYPE_PALETTE;
  }
  for (uint64_t i = 0; i < count; i++)
    if (pixels[i] >> 24 != 255) return PNG_COLOUR_TYPE_RGBA;
  return PNG_COLOUR_TYPE_RGB;
}

bool PNGEncode(const uint32_t *pixels, int width, int height, bool allowPalette, std::vector<uint8_t> *out) {
  out->clear();
  if (width < 1 || height < 1 || width > (1 << 24) || height > (1 << 24)) return false;
  uint64_t count = static_cast<uint64_t>(width) * height;
  uint8_t type = PNGColourTypeChoose(pixels, width, height, allowPalette);
  int pixelBytes = type == PNG_COLOUR_TYPE_PALETTE ? 1 : type == PNG_COLOUR_TYPE_RGB ? 3 : 4;
  int rowBytes = width * pixelBytes;

  PNGColourSet *set = nullptr;
  std::vector<uint8_t> raw(count * pixelBytes);
  if (type == PNG_COLOUR_TYPE_PALETTE) {
    set = static_cast<PNGColourSet *>(malloc(sizeof(PNGColourSet)));
    if (!set) return false;
    PNGColourSetBuild(set, pixels, count);
    PNGColourSetSort(set);
    for (uint64_t i = 0; i < count; i++) raw[i] = static_cast<uint8_t>(set->index[PNGSlotOf(set, pixels[i])]);
  } else {
    // The colour word's bytes in memory order are red, green, blue, alpha.
    uint8_t *p = raw.data();
    for (uint64_t i = 0; i < count; i++, p += pixelBytes) {
      uint32_t word = pixels[i];
      p[0] = static_cast<uint8_t>(word);
      p[1] = static_cast<uint8_t>(word >> 8);
      p[2] = static_cast<uint8_t>(word >> 16);
      if (pixelBytes == 4) p[3] = static_cast<uint8_t>(word >> 24);
    }
  }

  // Palette indices usually compress best unfiltered; both are tried for
  // them, the adaptive filters alone for the rest.
  std::vector<uint8_t> compressed;
  if (!PNGCompress(PNGFilterImage(raw, rowBytes, height, pixelBytes, true), &compressed)) {
    free(set);
    return false;
  }
  if (type == PNG_COLOUR_TYPE_PALETTE) {
    std::vector<uint8_t> plain;
    if (PNGCompress(PNGFilterImage(raw, rowBytes, height, pixelBytes, false), &plain) &&
        plain.size() <= compressed.size())
      compressed.swap(plain);
  }

  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  out->insert(out->end(), signature, signature + 8);
  uint8_t header[13] = {0};
  for (int i = 0; i < 4; i++) {
    header[i] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (24 - 8 * i));
    header[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (24 - 8 * i));
  }
  header[8] = 8;
  header[9] = type;
  PNGChunk(out, "IHDR", header, 13);
  if (type == PNG_COLOUR_TYPE_PALETTE) {
    uint8_t palette[3 * PALETTE_LIMIT], alphas[PALETTE_LIMIT];
    int translucent = 0;
    for (int i = 0; i < set->count; i++) {
      uint32_t word = set->entries[i];
      palette[3 * i] = static_cast<uint8_t>(word);
      palette[3 * i + 1] = static_cast<uint8_t>(word >> 8);
      palette[3 * i + 2] = static_cast<uint8_t>(word >> 16);
      alphas[i] = static_cast<uint8_t>(word >> 24);
      if (alphas[i] != 255) translucent = i + 1;
    }
    PNGChunk(out, "PLTE", palette, static_cast<uint32_t>(3 * set->count));
    if (translucent) PNGChunk(out, "tRNS", alphas, static_cast<uint32_t>(translucent));
    free(set);
  }
  PNGChunk(out, "IDAT", compressed.data(), static_cast<uint32_t>(compressed.size()));
  PNGChunk(out, "IEND", nullptr, 0);
  return true;
}

bool PNGWriteFile(const char *path, const uint32_t *pixels, int width, int height, bool allowPalette) {
  std::vector<uint8_t> bytes;
  if (!PNGEncode(pixels, width, height, allowPalette, &bytes)) return false;
  FILE *file = fopen(path, "wb");
  if (!file) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && ok;
}
