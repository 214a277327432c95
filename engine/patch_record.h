// The current patch of an instance, its source and the recent-patch history.
// PatchRecord's 16,120 bytes also head the plug-in's saved state: a stored format.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "base/stream.h"

constexpr uint64_t MAGIC_PATCH_RECORD = 0x58f2b8d640265c53ull;
constexpr uint64_t MAGIC_PATCH_FILE = 0x58f2b8d640265c54ull;
constexpr uint64_t PATCH_VERSION = 14;
constexpr int PATCH_NAME_SIZE = 100;
constexpr int PATCH_DATA_COUNT = 4000;  // values 0..275 are parameters, the rest travel unchanged

struct PatchProgram {
  char name[PATCH_NAME_SIZE];  // zero-terminated, at most 99 bytes
  float data[PATCH_DATA_COUNT];
};
static_assert(sizeof(PatchProgram) == 16100, "PatchProgram is 16,100 bytes");

struct PatchRecord {
  uint64_t magic;
  uint64_t version;
  uint16_t programIndex;  // always 0
  uint16_t zero;
  PatchProgram program;
};
static_assert(sizeof(PatchRecord) == 16120, "PatchRecord is 16,120 bytes");
static_assert(offsetof(PatchRecord, program) == 20, "the program follows the index");

// Where the current patch came from: nothing (the built-in default), a
// factory row, or the wide path of the file last loaded (owned).
enum PatchSourceKind : uint8_t { PATCH_SOURCE_NONE, PATCH_SOURCE_FACTORY, PATCH_SOURCE_FILE };

struct PatchSource {
  PatchSourceKind kind;
  int32_t factoryRow;
  wchar_t *path;
};

constexpr int PATCH_HISTORY_SIZE = 10;

// Recent patches, entry 0 the newest; an entry without data is empty.
struct PatchHistory {
  MemoryStream entries[PATCH_HISTORY_SIZE];
};
