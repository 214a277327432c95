// Tests of the growable-array helper: the capacity it grows to, the floor a
// caller asks for, and the refusals that leave the array as it was.
#include "base/array.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>

#include <limits>

TEST(ArrayReserve, GrowsToTwiceTheCapacityOrWhatIsNeeded) {
  struct Case {
    uint64_t capacity, needed, least, expected;
  } cases[] = {
      {0, 1, 0, 1},      // empty: exactly what is needed
      {1, 2, 0, 2},      // doubling
      {4, 5, 0, 8},      // doubling beats the need
      {4, 20, 0, 20},    // the need beats doubling
      {0, 1, 16, 16},    // the floor of a fresh array
      {16, 17, 16, 32},  // the floor no longer matters
      {10, 11, 24, 24},  // a floor above twice the capacity
      {8, 8, 100, 8},    // nothing needed: nothing changes, floor or not
  };
  for (const Case &c : cases) {
    uint32_t *items = static_cast<uint32_t *>(c.capacity ? malloc(c.capacity * sizeof(uint32_t)) : nullptr);
    for (uint64_t i = 0; i < c.capacity; i++) items[i] = static_cast<uint32_t>(i * 7);
    uint64_t capacity = c.capacity;
    ASSERT_TRUE(ArrayReserve(&items, &capacity, c.needed, c.least)) << c.capacity << " " << c.needed;
    EXPECT_EQ(capacity, c.expected) << c.capacity << " " << c.needed << " " << c.least;
    for (uint64_t i = 0; i < c.capacity; i++) ASSERT_EQ(items[i], i * 7) << "kept item " << i;
    for (uint64_t i = c.capacity; i < capacity; i++) items[i] = 1;  // the new room is writable
    free(items);
  }
}

TEST(ArrayReserve, RefusalsLeaveTheArrayAsItWas) {
  // A capacity field of type int never grows past INT_MAX.
  int *small = nullptr;
  int smallCapacity = 0;
  EXPECT_FALSE(ArrayReserve(&small, &smallCapacity, static_cast<uint64_t>(std::numeric_limits<int>::max()) + 1));
  EXPECT_EQ(small, nullptr);
  EXPECT_EQ(smallCapacity, 0);

  // A byte size that would overflow is refused before any allocation.
  uint64_t *items = static_cast<uint64_t *>(malloc(4 * sizeof(uint64_t)));
  uint64_t *before = items;
  uint64_t capacity = 4;
  EXPECT_FALSE(ArrayReserve(&items, &capacity, UINT64_MAX / 4));
  EXPECT_FALSE(ArrayReserve(&items, &capacity, 5, UINT64_MAX));
  EXPECT_EQ(items, before);
  EXPECT_EQ(capacity, 4u);

  // Doubling near the top of an int stops at what the field holds.
  void *bytes = nullptr;
  uint64_t byteCapacity = 0x60;
  EXPECT_TRUE(ArrayReserveBytes(&bytes, &byteCapacity, 0x61, 0, 0x80, 1));
  EXPECT_EQ(byteCapacity, 0x80u);
  free(bytes);
  free(items);
}
