// The resource pack: built-in data shipped beside the code as "respack.dat",
// mapped read-only once per process and addressed by offsets fixed at build time.
#pragma once
#include <stdint.h>

struct ResPackItem {
  const char *name;
  uint64_t offset;
  uint64_t size;
};

// Generated with the pack by the build.
extern const uint64_t ResPackBytes;
extern const uint64_t ResPackBuildId;
extern const uint64_t ResPackItemCount;
extern const ResPackItem ResPackItems[];  // ends with a null name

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

// Tests point the loader at a pack of their own; null restores the default.
void ResPackSetPathForTesting(const char *path);
