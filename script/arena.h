// The compiler arena of the script language: zero-filled blocks of 1 MiB from
// which nodes, scopes, module records and copied strings are taken, freed as a whole.
#pragma once
#include <stdint.h>

// A block is this link followed by its bytes; the links chain every block of
// the arena from the current one back to the first.
struct ScriptArenaBlock {
  ScriptArenaBlock *previous;
};

struct ScriptArena {
  ScriptArenaBlock *current;  // null until the first request
  uint64_t used;              // bytes handed out from the current block
  uint64_t capacity;          // bytes behind the current block's link
};

const uint64_t ScriptArenaBlockSize = 1048576;

// The arena of the one compile and run that may be under way in the process.
extern ScriptArena ScriptCompilerArena;

// Zero-filled bytes from the arena. A request is served from the current
// block when it ends strictly below the block's end; otherwise a new block is
// taken (of the request's own size when that exceeds a block) and becomes
// current. Sizes are rounded up to a multiple of 8 so every piece stays
// aligned for a record. Out of memory prints
// "Internal error: not enough memory to run the script." and gives null.
void *ScriptArenaAllocate(ScriptArena *arena, uint64_t size);

// Room for a copied string of length bytes, rounded up to a multiple of 8.
char *ScriptArenaAllocateString(ScriptArena *arena, uint64_t length);

// Frees every block and leaves the arena empty, ready for the next run.
void ScriptArenaFree(ScriptArena *arena);

// Blocks the arena holds now (for tests and diagnostics).
uint64_t ScriptArenaBlockCount(const ScriptArena *arena);
