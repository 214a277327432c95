// PNG decoder timings: 1 MiB inputs of several kinds of garbage and of
// worst-case streams, and large valid images.
#include "tests/support/deflate_writer.h"
#include "ui/inflate.h"
#include "ui/png.h"

#include <chrono>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t MEBIBYTE = 1u << 20;

uint32_t BenchRandom(uint32_t *state) {
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}

// CRCs are never checked by the decoder, so the bench writes zeros.
void ChunkPut(Bytes *file, const char *type, const Bytes &data) {
  uint32_t n = static_cast<uint32_t>(data.size());
  for (int shift = 24; shift >= 0; shift -= 8) file->push_back(static_cast<uint8_t>(n >> shift));
  file->insert(file->end(), type, type + 4);
  file->insert(file->end(), data.begin(), data.end());
  file->insert(file->end(), 4, 0);
}

Bytes PNGMake(uint32_t width, uint32_t height, uint8_t colourType, const Bytes &zlibStream) {
  Bytes file = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back(static_cast<uint8_t>(v >> shift));
  ihdr.insert(ihdr.end(), {8, colourType, 0, 0, 0});
  ChunkPut(&file, "IHDR", ihdr);
  if (colourType == 3) ChunkPut(&file, "PLTE", Bytes(768, 0x40));
  for (size_t at = 0; at < zlibStream.size(); at += 65536) {
    size_t n = zlibStream.size() - at < 65536 ? zlibStream.size() - at : 65536;
    ChunkPut(&file, "IDAT", Bytes(zlibStream.begin() + at, zlibStream.begin() + at + n));
  }
  ChunkPut(&file, "IEND", {});
  return file;
}

// Fixed Huffman codes of RFC 1951.
const DeflateCode fixedLiterals = DeflateFixedLiterals();
const DeflateCode fixedDistances = DeflateFixedDistances();

// One fixed block with greedy matches at one pixel or one row back: a plain
// encoder, enough to give a realistic mix of literals and copies.
Bytes DeflateFixed(const Bytes &data, uint32_t pixelBytes, uint32_t stride) {
  BitWriter w = {{0x78, 0x01}, 16};
  BitWriterPut(&w, 1, 1);
  BitWriterPut(&w, 1, 2);
  size_t i = 0;
  while (i < data.size()) {
    uint32_t best = 0, bestDistance = 0;
    for (uint32_t distance : {pixelBytes, stride}) {
      if (distance > i || distance > 32768) continue;
      uint32_t n = 0;
      while (n < 258 && i + n < data.size() && data[i + n] == data[i + n - distance]) n++;
      if (n > best) best = n, bestDistance = distance;
    }
    if (best >= 3) {
      DeflatePutMatch(&w, fixedLiterals, fixedDistances, best, bestDistance);
      i += best;
    } else {
      DeflatePutSymbol(&w, fixedLiterals, data[i++]);
    }
  }
  DeflatePutSymbol(&w, fixedLiterals, 256);
  w.bytes.insert(w.bytes.end(), 4, 0);  // Adler-32, never read
  return w.bytes;
}

Bytes DeflateStored(const Bytes &data) {
  Bytes out = {0x78, 0x01};
  for (size_t at = 0; at < data.size() || at == 0; at += 65535) {
    size_t n = data.size() - at < 65535 ? data.size() - at : 65535;
    out.push_back(at + n >= data.size() ? 1 : 0);
    out.insert(out.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
                           static_cast<uint8_t>(~n >> 8)});
    out.insert(out.end(), data.begin() + at, data.begin() + at + n);
  }
  out.insert(out.end(), 4, 0);
  return out;
}

// A photo-like RGBA image: smooth gradients with some noise, filtered with Up
// on alternate rows.
Bytes ImageFiltered(uint32_t width, uint32_t height, uint32_t channels) {
  uint32_t rowBytes = width * channels, state = 7;
  Bytes rows(static_cast<size_t>(rowBytes) * height), out;
  for (uint32_t y = 0; y < height; y++)
    for (uint32_t i = 0; i < rowBytes; i++) {
      uint32_t x = i / channels, c = i % channels;
      uint32_t noise = BenchRandom(&state) % 4;
      rows[static_cast<size_t>(y) * rowBytes + i] = static_cast<uint8_t>((x / 16 + y / 8) * (c + 1) + (noise == 0 ? 1 : 0));
    }
  out.reserve(rows.size() + height);
  for (uint32_t y = 0; y < height; y++) {
    uint8_t filter = y % 2 ? 2 : 0;
    out.push_back(filter);
    const uint8_t *row = rows.data() + static_cast<size_t>(y) * rowBytes, *above = row - rowBytes;
    for (uint32_t i = 0; i < rowBytes; i++) out.push_back(filter == 2 ? static_cast<uint8_t>(row[i] - above[i]) : row[i]);
  }
  return out;
}

void *BenchAllocate(uint64_t size) {
  return malloc(size);
}

void Measure(const char *name, const Bytes &file, int runs) {
  double best = 1e30, total = 0;
  bool ok = false;
  uint32_t width = 0, height = 0;
  for (int r = 0; r < runs; r++) {
    PNGReader reader = PNGReaderMake(file.data(), file.size());
    uint32_t *pixels = nullptr;
    Clock::time_point start = Clock::now();
    ok = PNGDecode(&reader, &pixels, &width, &height, BenchAllocate, free);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (ok) free(pixels);
    if (seconds < best) best = seconds;
    total += seconds;
  }
  printf("%-58s %8.2f MiB in  %8.2f ms best  %8.2f ms mean  %s", name, file.size() / double(MEBIBYTE), best * 1e3,
         total / runs * 1e3, ok ? "decoded" : "refused");
  if (ok) printf(" %ux%u, %.0f MiB/s of pixels", width, height, width * 4.0 * height / MEBIBYTE / best);
  printf("\n");
}

}  // namespace

int main() {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  uint32_t state = 12345;

  Bytes random(MEBIBYTE);
  for (uint8_t &b : random) b = static_cast<uint8_t>(BenchRandom(&state));
  Measure("1 MiB of random bytes", random, 20);

  // A valid header and zlib header, then random DEFLATE data.
  Bytes stream = {0x78, 0x01};
  stream.insert(stream.end(), random.begin(), random.end() - 2);
  Measure("1 MiB random DEFLATE data, 30000x30000 RGBA header", PNGMake(30000, 30000, 6, stream), 20);
  Measure("1 MiB random DEFLATE data, 2048x2048 RGBA header", PNGMake(2048, 2048, 6, stream), 20);

  // Empty fixed blocks, 10 bits each: the tables must not be re-zeroed in
  // full for every block.
  BitWriter empty = {{0x78, 0x01}, 16};
  while (empty.bytes.size() < MEBIBYTE) {
    BitWriterPut(&empty, 0, 1);
    BitWriterPut(&empty, 1, 2);
    DeflatePutSymbol(&empty, fixedLiterals, 256);
  }
  Measure("1 MiB of empty fixed blocks", PNGMake(64, 64, 0, empty.bytes), 5);

  // Empty dynamic blocks, each with a two-code literal table: the tables are
  // rebuilt for every block.
  BitWriter dynamic = {{0x78, 0x01}, 16};
  while (dynamic.bytes.size() < MEBIBYTE) {
    BitWriterPut(&dynamic, 0, 1);
    BitWriterPut(&dynamic, 2, 2);
    BitWriterPut(&dynamic, 0, 5);   // HLIT 257
    BitWriterPut(&dynamic, 0, 5);   // HDIST 1
    BitWriterPut(&dynamic, 15, 4);  // HCLEN 19
    // Code-length code: symbols 0, 1 and 18 of length 2, in the stored order
    // 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1 15.
    for (uint8_t s : InflateCodeLengthOrder) BitWriterPut(&dynamic, s == 0 || s == 1 || s == 18 ? 2 : 0, 3);
    // Canonical codes: 0 -> 00, 1 -> 01, 18 -> 10.
    BitWriterPutCode(&dynamic, 2, 2), BitWriterPut(&dynamic, 127, 7);  // 138 zeros
    BitWriterPutCode(&dynamic, 2, 2), BitWriterPut(&dynamic, 107, 7);  // 118 zeros: literals 0-255 done
    BitWriterPutCode(&dynamic, 1, 2);                                   // 256: length 1
    BitWriterPutCode(&dynamic, 1, 2);                                   // distance 0: length 1
    BitWriterPutCode(&dynamic, 0, 1);                                   // end of block
  }
  Measure("1 MiB of empty dynamic blocks", PNGMake(64, 64, 0, dynamic.bytes), 5);

  // The largest output 1 MiB can ask for: zeros, then copies of 258 at
  // distance 1 (13 bits each), into a grey image of the exact size.
  BitWriter bomb = {{0x78, 0x01}, 16};
  BitWriterPut(&bomb, 1, 1);
  BitWriterPut(&bomb, 1, 2);
  DeflatePutSymbol(&bomb, fixedLiterals, 0);
  uint64_t produced = 1;
  uint32_t width = 30000, height = 0;
  while (bomb.bytes.size() < MEBIBYTE) {
    DeflatePutMatch(&bomb, fixedLiterals, fixedDistances, 258, 1);
    produced += 258;
  }
  height = static_cast<uint32_t>(produced / (width + 1));
  uint64_t area = static_cast<uint64_t>(width + 1) * height;
  // Trim the last copies so the stream fills the image area exactly.
  BitWriter exact = {{0x78, 0x01}, 16};
  BitWriterPut(&exact, 1, 1);
  BitWriterPut(&exact, 1, 2);
  DeflatePutSymbol(&exact, fixedLiterals, 0);
  for (uint64_t left = area - 1; left > 0;) {
    uint32_t n = left > 258 ? 258 : static_cast<uint32_t>(left);
    if (n < 3) {
      for (; n > 0; n--, left--) DeflatePutSymbol(&exact, fixedLiterals, 0);
      continue;
    }
    if (left - n > 0 && left - n < 3) n -= 3;  // leave at least 3 for the last copy
    DeflatePutMatch(&exact, fixedLiterals, fixedDistances, n, 1);
    left -= n;
  }
  DeflatePutSymbol(&exact, fixedLiterals, 256);
  exact.bytes.insert(exact.bytes.end(), 4, 0);
  Measure("1 MiB stream of longest copies (30000 wide grey)", PNGMake(width, height, 0, exact.bytes), 3);

  Bytes photo = ImageFiltered(4096, 4096, 4);
  Bytes photoFixed = DeflateFixed(photo, 4, 4096 * 4 + 1);
  Measure("4096x4096 RGBA, fixed Huffman with copies", PNGMake(4096, 4096, 6, photoFixed), 5);
  Measure("4096x4096 RGBA, stored blocks", PNGMake(4096, 4096, 6, DeflateStored(photo)), 5);
  Bytes palette = ImageFiltered(4096, 2048, 1);
  Measure("4096x2048 palette, fixed Huffman with copies", PNGMake(4096, 2048, 3, DeflateFixed(palette, 1, 4097)), 5);
  return 0;
}
