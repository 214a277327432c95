// The benchmarks' heap allocation counter: a program that links
// allocation_counter.cpp counts every malloc, calloc and realloc it makes.
#pragma once
#include <atomic>
#include <stdint.h>

extern std::atomic<uint64_t> BenchAllocations;
