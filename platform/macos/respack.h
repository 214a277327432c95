// The resource pack's mapping and the tables the build generates with it;
// the entry points the shared code calls are declared in base/respack.h.
#pragma once
#include <stdint.h>

#include "base/respack.h"

// Generated with the pack by the build.
extern const uint64_t ResPackBytes;
extern const uint64_t ResPackBuildId;
extern const uint64_t ResPackItemCount;
extern const ResPackItem ResPackItems[];  // ends with a null name

// Tests point the loader at a pack of their own; null restores the default.
void ResPackSetPathForTesting(const char *path);
