// The counting allocator: the C allocator wrapped with process-wide counters
// of outstanding allocations and their total size, and a report of both.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Bytes before every block; its first 8 hold the size that was requested.
constexpr size_t COUNTING_ALLOCATOR_HEADER = 16;

struct CountingAllocatorTotals {
  int32_t count;  // outstanding allocations
  int64_t size;   // their requested bytes
};

// 0 gives null without counting.
void *CountingAllocate(size_t size);
// Either 0 gives null; the header records the element size only.
void *CountingAllocateZeroed(size_t count, size_t elementSize);
// Null does nothing.
void CountingFree(void *block);
// Both set: resized, total adjusted by the difference; size 0: freed, null;
// block null: allocated.
void *CountingReallocate(void *block, size_t size);
CountingAllocatorTotals CountingAllocatorRead(void);
// Flushes standard output, then prints both counters to standard error.
void CountingAllocatorReport(void);
