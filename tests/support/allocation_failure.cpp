// Test seam for allocation failure: the link-time wrappers of the C allocator,
// the failure counter and the table of blocks made while it is armed.
#include "tests/support/allocation_failure.h"

#include <gtest/gtest.h>
#include <stddef.h>
#include <stdint.h>

#include <atomic>

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *block, size_t size);
char *__real_strdup(const char *text);
void __real_free(void *block);
}

namespace {

std::atomic<int64_t> failAt{0};  // 0: disarmed
std::atomic<int64_t> counted{0};
std::atomic<bool> injected{false};

// Open addressing with linear probing; removal shifts the following entries
// back, so no tombstones build up. Guarded by a spin lock: the wrappers may run
// on any thread and must not allocate themselves.
constexpr uint64_t TABLE_SIZE = 1 << 17;
void *table[TABLE_SIZE];
int64_t tableCount = 0;
bool tableOverflowed = false;
std::atomic_flag tableLock = ATOMIC_FLAG_INIT;

struct TableGuard {
  TableGuard() {
    while (tableLock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~TableGuard() { tableLock.clear(std::memory_order_release); }
};

uint64_t TableSlot(void *block) {
  uint64_t h = reinterpret_cast<uintptr_t>(block);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h & (TABLE_SIZE - 1);
}

void TableAdd(void *block) {
  if (!block) return;
  TableGuard guard;
  if (tableCount >= int64_t(TABLE_SIZE / 2)) {
    tableOverflowed = true;
    return;
  }
  uint64_t i = TableSlot(block);
  while (table[i]) i = (i + 1) & (TABLE_SIZE - 1);
  table[i] = block;
  tableCount++;
}

void TableRemove(void *block) {
  if (!block) return;
  TableGuard guard;
  uint64_t i = TableSlot(block);
  while (table[i] && table[i] != block) i = (i + 1) & (TABLE_SIZE - 1);
  if (!table[i]) return;  // made before arming, or by the C library itself
  table[i] = nullptr;
  tableCount--;
  // Moves back every later entry of the run that its own slot no longer reaches.
  for (uint64_t j = (i + 1) & (TABLE_SIZE - 1); table[j]; j = (j + 1) & (TABLE_SIZE - 1)) {
    uint64_t home = TableSlot(table[j]);
    bool reachable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
    if (!reachable) continue;
    table[i] = table[j];
    table[j] = nullptr;
    i = j;
  }
}

void TableClear() {
  TableGuard guard;
  for (void *&entry : table) entry = nullptr;
  tableCount = 0;
  tableOverflowed = false;
}

bool Armed() { return failAt.load(std::memory_order_relaxed) != 0; }

// Counts one allocation; true when it is the one to fail.
bool AllocationShouldFail() {
  if (!Armed()) return false;
  int64_t n = counted.fetch_add(1) + 1;
  if (n != failAt.load()) return false;
  injected.store(true);
  return true;
}

}  // namespace

extern "C" {

void *__wrap_malloc(size_t size) {
  if (AllocationShouldFail()) return nullptr;
  void *block = __real_malloc(size);
  if (Armed()) TableAdd(block);
  return block;
}

void *__wrap_calloc(size_t count, size_t size) {
  if (AllocationShouldFail()) return nullptr;
  void *block = __real_calloc(count, size);
  if (Armed()) TableAdd(block);
  return block;
}

void *__wrap_realloc(void *block, size_t size) {
  if (block && size == 0) {  // frees, as the C library does
    TableRemove(block);
    return __real_realloc(block, size);
  }
  if (AllocationShouldFail()) return nullptr;  // the old block stays
  void *resized = __real_realloc(block, size);
  if (resized && Armed()) {
    TableRemove(block);
    TableAdd(resized);
  }
  return resized;
}

char *__wrap_strdup(const char *text) {
  if (AllocationShouldFail()) return nullptr;
  char *copy = __real_strdup(text);
  if (Armed()) TableAdd(copy);
  return copy;
}

void __wrap_free(void *block) {
  TableRemove(block);
  __real_free(block);
}

}  // extern "C"

void AllocationFailAt(int64_t k) {
  failAt.store(0);
  if (!k) return;
  TableClear();
  counted.store(0);
  injected.store(false);
  failAt.store(k);
}

int64_t AllocationCount() { return counted.load(); }

bool AllocationFailureInjected() { return injected.load(); }

int64_t AllocationOutstanding() {
  TableGuard guard;
  return tableOverflowed ? -1 : tableCount;
}

AllocationSweepResult AllocationSweep(const AllocationSweepPath &path) {
  constexpr int64_t ATTEMPTS_MAXIMUM = 100000;
  AllocationSweepResult result = {0, 0, 0};
  for (int64_t k = 1; k <= ATTEMPTS_MAXIMUM; k++) {
    if (path.setUp && !path.setUp(path.user)) {
      ADD_FAILURE() << "set-up failed before run " << k;
      return result;
    }
    AllocationFailAt(k);
    bool ok = path.run(path.user);
    int64_t count = AllocationCount();
    bool failed = AllocationFailureInjected();
    AllocationFailAt(0);
    bool undone = !path.tearDown || path.tearDown(path.user);
    int64_t outstanding = AllocationOutstanding();
    result.attempts++;
    EXPECT_TRUE(undone) << "tear-down found the result broken when allocation " << k << " failed";
    EXPECT_EQ(outstanding, 0) << "blocks left behind when allocation " << k << " failed";
    if (!failed) {
      EXPECT_TRUE(ok) << "the path failed with nothing failing (" << count << " allocations)";
      result.allocations = count;
      return result;
    }
    if (ok) result.succeeded++;
    if (ok && !path.toleratesFailure) ADD_FAILURE() << "success reported after allocation " << k << " failed";
    if (::testing::Test::HasFailure()) return result;  // the first broken run is the one to read
  }
  ADD_FAILURE() << "the path kept allocating past " << ATTEMPTS_MAXIMUM << " allocations";
  return result;
}
