// The counting allocator: every block carries a 16-byte header with its
// requested size, and two atomic counters follow what is outstanding.
#include "base/counting_allocator.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

namespace {

// Keeps process-wide totals of live blocks by placing the requested size in front of the memory
// handed out. Callers see the address past the header, and freeing or resizing steps back to it to
// learn how much to subtract. A block must therefore come from these functions and go back to
// them, because plain free() would get an address inside the block.
std::atomic<int32_t> outstandingCount{0};
std::atomic<int64_t> outstandingSize{0};

void *BlockUser(void *block, uint64_t size) {
  memcpy(block, &size, sizeof(size));
  return static_cast<uint8_t *>(block) + COUNTING_ALLOCATOR_HEADER;
}

void *BlockStart(void *user) { return static_cast<uint8_t *>(user) - COUNTING_ALLOCATOR_HEADER; }

uint64_t BlockSize(void *user) {
  uint64_t size;
  memcpy(&size, BlockStart(user), sizeof(size));
  return size;
}

}  // namespace

void *CountingAllocate(size_t size) {
  // Rejects sizes whose sum with the header would wrap round and yield a block far too small.
  if (size == 0 || size > SIZE_MAX - COUNTING_ALLOCATOR_HEADER) return nullptr;
  void *block = malloc(size + COUNTING_ALLOCATOR_HEADER);
  if (!block) return nullptr;
  outstandingCount.fetch_add(1);
  outstandingSize.fetch_add(static_cast<int64_t>(size));
  return BlockUser(block, size);
}

void *CountingAllocateZeroed(size_t count, size_t elementSize) {
  if (count == 0 || elementSize == 0 || elementSize > SIZE_MAX - COUNTING_ALLOCATOR_HEADER) return nullptr;
  void *block = calloc(count, elementSize + COUNTING_ALLOCATOR_HEADER);
  if (!block) return nullptr;
  outstandingCount.fetch_add(1);
  outstandingSize.fetch_add(static_cast<int64_t>(elementSize));
  return BlockUser(block, elementSize);
}

void CountingFree(void *block) {
  if (!block) return;
  outstandingCount.fetch_sub(1);
  // The size is read from the header, so this must come before the block is released.
  outstandingSize.fetch_sub(static_cast<int64_t>(BlockSize(block)));
  free(BlockStart(block));
}

void *CountingReallocate(void *block, size_t size) {
  if (!block) return CountingAllocate(size);
  if (size == 0) {
    CountingFree(block);
    return nullptr;
  }
  if (size > SIZE_MAX - COUNTING_ALLOCATOR_HEADER) return nullptr;
  // Read before realloc, which may free or move the old header.
  uint64_t old = BlockSize(block);
  void *resized = realloc(BlockStart(block), size + COUNTING_ALLOCATOR_HEADER);
  if (!resized) return nullptr;  // the old block stays valid and counted
  // Growing 100 bytes to 160 subtracts 100 and adds 160; the block count stays the same.
  outstandingSize.fetch_sub(static_cast<int64_t>(old));
  outstandingSize.fetch_add(static_cast<int64_t>(size));
  return BlockUser(resized, size);
}

CountingAllocatorTotals CountingAllocatorRead(void) { return {outstandingCount.load(), outstandingSize.load()}; }

void CountingAllocatorReport(void) {
  fflush(stdout);
  fprintf(stderr, "outstandingAllocationCount: %d; outstandingAllocationSize: %lld\n",
          static_cast<int>(outstandingCount.load()), static_cast<long long>(outstandingSize.load()));
}
