// 64-bit FNV-1a, for curve-table checks and sample ids.
#pragma once
#include <stdint.h>
#include <stddef.h>

constexpr uint64_t HASH_FNV1A64_BASIS = 0xcbf29ce484222325ull;
constexpr uint64_t HASH_FNV1A64_PRIME = 0x100000001b3ull;

// Hash of the first range followed by the second (either may be empty).
uint64_t HashFnv1a64(const void *bytes, size_t length, const void *bytes2, size_t length2);
uint64_t HashFnv1a64Continue(const void *bytes, size_t length, uint64_t state);
