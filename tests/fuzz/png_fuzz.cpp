// Fuzz target for the PNG decoder: any bytes decode or are refused with every
// allocation released, and a decoded image is consistent with its header.
#include "ui/png.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

void FuzzCheck(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "png_fuzz: invariant broken: %s\n", what);
  abort();
}

// The caller's heap: at most two blocks are live at once (scratch and
// pixels). Requests over 16 MiB are refused, as a real caller may do, which
// also keeps each run fast.
constexpr uint64_t FUZZ_HEAP_LIMIT = 16u << 20;
constexpr int FUZZ_HEAP_SLOTS = 4;

struct FuzzHeap {
  void *blocks[FUZZ_HEAP_SLOTS];
  uint64_t sizes[FUZZ_HEAP_SLOTS];
  int live;
};
FuzzHeap fuzzHeap;

void *FuzzAllocate(uint64_t size) {
  if (size > FUZZ_HEAP_LIMIT) return nullptr;
  for (int i = 0; i < FUZZ_HEAP_SLOTS; i++) {
    if (fuzzHeap.blocks[i]) continue;
    fuzzHeap.blocks[i] = malloc(size ? size : 1);
    fuzzHeap.sizes[i] = size;
    fuzzHeap.live++;
    return fuzzHeap.blocks[i];
  }
  FuzzCheck(false, "more than four blocks live at once");
  return nullptr;
}

void FuzzRelease(void *block) {
  for (int i = 0; i < FUZZ_HEAP_SLOTS; i++) {
    if (fuzzHeap.blocks[i] != block || !block) continue;
    free(block);
    fuzzHeap.blocks[i] = nullptr;
    fuzzHeap.live--;
    return;
  }
  FuzzCheck(false, "released a block the heap never handed out");
}

uint64_t FuzzBlockSize(const void *block) {
  for (int i = 0; i < FUZZ_HEAP_SLOTS; i++)
    if (fuzzHeap.blocks[i] == block) return fuzzHeap.sizes[i];
  FuzzCheck(false, "pixels are not a live block of the caller's heap");
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  PNGReader reader = PNGReaderMake(data, size);
  uint32_t sentinel = 0;
  uint32_t *pixels = &sentinel, width = 0xAAAAAAAAu, height = 0xBBBBBBBBu;
  bool ok = PNGDecode(&reader, &pixels, &width, &height, FuzzAllocate, FuzzRelease);

  if (!ok) {
    FuzzCheck(fuzzHeap.live == 0, "a refusal leaves nothing allocated");
    FuzzCheck(pixels == &sentinel && width == 0xAAAAAAAAu && height == 0xBBBBBBBBu, "a refusal stores nothing");
    FuzzCheck(reader.error != 0, "a refusal marks the reader");
    return 0;
  }

  FuzzCheck(fuzzHeap.live == 1, "only the pixels outlive a decode");
  FuzzCheck(width >= 1 && width <= PNG_MAXIMUM_SIDE && height >= 1 && height <= PNG_MAXIMUM_SIDE, "size in bounds");
  FuzzCheck(FuzzBlockSize(pixels) == static_cast<uint64_t>(width) * height * 4, "pixel block holds the image exactly");

  // The header reader sees the same size.
  PNGReader header = PNGReaderMake(data, size);
  int headerWidth = 0, headerHeight = 0;
  FuzzCheck(PNGReadDimensions(&header, &headerWidth, &headerHeight), "a decodable file has a readable header");
  FuzzCheck(static_cast<uint32_t>(headerWidth) == width && static_cast<uint32_t>(headerHeight) == height,
            "header size matches the decoded size");

  // Kinds without alpha are opaque; grey has equal channels.
  uint8_t colourType = data[25];
  uint64_t count = static_cast<uint64_t>(width) * height;
  for (uint64_t i = 0; i < count; i++) {
    uint32_t p = pixels[i];
    if (colourType == 0) FuzzCheck(p >> 24 == 0xFF && (p & 0xFF) * 0x010101u == (p & 0xFFFFFFu), "grey pixel");
    if (colourType == 2) FuzzCheck(p >> 24 == 0xFF, "RGB pixel is opaque");
  }

  // Decoding keeps no state: a second decode gives the same pixels.
  PNGReader again = PNGReaderMake(data, size);
  uint32_t *second = nullptr, secondWidth = 0, secondHeight = 0;
  FuzzCheck(PNGDecode(&again, &second, &secondWidth, &secondHeight, FuzzAllocate, FuzzRelease), "second decode");
  FuzzCheck(secondWidth == width && secondHeight == height && memcmp(second, pixels, count * 4) == 0, "same pixels");
  FuzzRelease(second);

  FuzzRelease(pixels);
  FuzzCheck(fuzzHeap.live == 0, "every block released");
  return 0;
}
