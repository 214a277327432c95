// 64-bit FNV-1a.
#include "base/hash.h"

// Folds bytes into a running state by XOR, then multiplication modulo 2^64, so hashing two ranges
// in turn equals hashing them joined together.
uint64_t HashFnv1a64Continue(const void *bytes, size_t length, uint64_t state) {
  const uint8_t *p = static_cast<const uint8_t *>(bytes);
  for (size_t i = 0; i < length; i++) state = (state ^ p[i]) * HASH_FNV1A64_PRIME;
  return state;
}

uint64_t HashFnv1a64(const void *bytes, size_t length, const void *bytes2, size_t length2) {
  uint64_t state = HashFnv1a64Continue(bytes, length, HASH_FNV1A64_BASIS);
  return HashFnv1a64Continue(bytes2, length2, state);
}
