// The resource pack as the shared code reads it: built-in data shipped beside
// the code as "respack.dat"; the platform layer maps it and defines these.
#pragma once
#include <stdint.h>

struct ResPackItem {
  const char *name;
  uint64_t offset;
  uint64_t size;
};

constexpr char RESPACK_MESSAGE_DAMAGED[] = "The resource pack is missing or damaged.";

uint64_t ResPackSize();
// Maps the pack found beside the code that holds this function. False when it
// is missing, not a regular file, has another size or belongs to another
// build, or when its bytes do not hash to the build id (checked once per file
// and process): nothing is mapped.
bool ResPackLoad();
// base + offset; callers pass offsets from the generated tables.
const uint8_t *ResPack(uint64_t offset);
void ResPackUnload();
bool ResPackIsLoaded();
// The item of that name, or null.
const ResPackItem *ResPackFind(const char *name);
