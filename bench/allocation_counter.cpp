// Replaces malloc and friends to count heap allocations, so a measured stretch
// of code can be checked for allocating. Not for sanitizer builds, which bring
// their own allocator.
#include "bench/allocation_counter.h"

#include <stddef.h>

std::atomic<uint64_t> BenchAllocations{0};

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *memory, size_t size);
void __libc_free(void *memory);

void *malloc(size_t size) noexcept {
  BenchAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) noexcept {
  BenchAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}

void *realloc(void *memory, size_t size) noexcept {
  BenchAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(memory, size);
}

void free(void *memory) noexcept { __libc_free(memory); }
}
