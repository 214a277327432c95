// The compiler arena: bump allocation from zero-filled blocks taken with
// calloc, each linked to the previous one so the whole chain is freed at once.
#include "script/arena.h"

#include <stdlib.h>

#include "script/print.h"

ScriptArena ScriptCompilerArena = {};

namespace {

const uint64_t ScriptArenaLinkSize = sizeof(ScriptArenaBlock);

uint8_t *ScriptArenaBytes(ScriptArenaBlock *block) {
  return reinterpret_cast<uint8_t *>(block) + ScriptArenaLinkSize;
}

void *ScriptArenaOutOfMemory() {
  ScriptPrint("%s", ScriptOutOfMemoryMessage);
  return nullptr;
}

}  // namespace

void *ScriptArenaAllocate(ScriptArena *arena, uint64_t size) {
  // Rounding and the block header must not wrap around.
  if (size > UINT64_MAX - ScriptArenaLinkSize - 8) return ScriptArenaOutOfMemory();
  size = (size + 7) & ~static_cast<uint64_t>(7);
  if (arena->current && arena->used + size < arena->capacity) {
    void *piece = ScriptArenaBytes(arena->current) + arena->used;
    arena->used += size;
    return piece;
  }
  uint64_t capacity = size > ScriptArenaBlockSize ? size : ScriptArenaBlockSize;
  ScriptArenaBlock *block = static_cast<ScriptArenaBlock *>(calloc(1, ScriptArenaLinkSize + capacity));
  if (!block) return ScriptArenaOutOfMemory();
  block->previous = arena->current;
  arena->current = block;
  arena->capacity = capacity;
  arena->used = size;
  return ScriptArenaBytes(block);
}

char *ScriptArenaAllocateString(ScriptArena *arena, uint64_t length) {
  return static_cast<char *>(ScriptArenaAllocate(arena, length));
}

void ScriptArenaFree(ScriptArena *arena) {
  ScriptArenaBlock *block = arena->current;
  while (block) {
    ScriptArenaBlock *previous = block->previous;
    free(block);
    block = previous;
  }
  *arena = {};
}

uint64_t ScriptArenaBlockCount(const ScriptArena *arena) {
  uint64_t count = 0;
  for (const ScriptArenaBlock *block = arena->current; block; block = block->previous) count++;
  return count;
}
