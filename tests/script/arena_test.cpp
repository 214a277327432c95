// Compiler arena: zero-filled pieces, the strictly-below-the-end rule, blocks
// of their own for large requests, rounding to 8 bytes, release and out of memory.
#include "script/arena.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include "script/node.h"
#include "tests/script/script_test_support.h"

namespace {

// Exercises the script arena directly, on local arenas, and through the script nodes that live in
// the global ScriptCompilerArena. A local arena needs no setup beyond a zeroed struct. The node
// tests free the global arena themselves, so that their blocks do not carry over into later tests.
bool AllZero(const void *bytes, uint64_t size) {
  const uint8_t *p = static_cast<const uint8_t *>(bytes);
  for (uint64_t i = 0; i < size; i++)
    if (p[i]) return false;
  return true;
}

// Requests of 3, 5 and 16 bytes take up 8, 8 and 16, so the three pieces span 32 bytes of one
// block. The zero check reads all 32, which covers the padding after a and b as well.
TEST(ScriptArena, PiecesAreZeroFilledAndFollowEachOther) {
  ScriptArena arena = {};
  uint8_t *a = static_cast<uint8_t *>(ScriptArenaAllocate(&arena, 3));
  uint8_t *b = static_cast<uint8_t *>(ScriptArenaAllocate(&arena, 5));
  uint8_t *c = static_cast<uint8_t *>(ScriptArenaAllocate(&arena, 16));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(b, a + 8);  // rounded up to a multiple of 8
  EXPECT_EQ(c, b + 8);
  EXPECT_TRUE(AllZero(a, 32));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
  EXPECT_EQ(ScriptArenaBlockCount(&arena), 1u);
  ScriptArenaFree(&arena);
  // Release also puts the struct back to its empty state, with no block, no current pointer and
  // nothing used.
  EXPECT_EQ(ScriptArenaBlockCount(&arena), 0u);
  EXPECT_EQ(arena.current, nullptr);
  EXPECT_EQ(arena.used, 0u);
}

// With S as the block size, a first piece of S - 16 lets 8 more bytes end at S - 8, so one block
// is enough. After S - 8 the same request would end exactly at S, and a second block is opened
// although the bytes would fit.
TEST(ScriptArena, ARequestMustEndStrictlyBelowTheBlockEnd) {
  const struct {
    uint64_t first, second;
    uint64_t blocks;
  } cases[] = {
      {ScriptArenaBlockSize - 16, 8, 1},  // ends 8 bytes below the end
      {ScriptArenaBlockSize - 8, 8, 2},   // would end exactly at the end
      {ScriptArenaBlockSize, 8, 2},       // a whole block, then a new one
      {100, ScriptArenaBlockSize, 2},
  };
  for (const auto &c : cases) {
    ScriptArena arena = {};
    ASSERT_NE(ScriptArenaAllocate(&arena, c.first), nullptr);
    uint8_t *second = static_cast<uint8_t *>(ScriptArenaAllocate(&arena, c.second));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ScriptArenaBlockCount(&arena), c.blocks) << c.first << " + " << c.second;
    second[c.second - 1] = 1;  // the whole piece is usable
    ScriptArenaFree(&arena);
  }
}

TEST(ScriptArena, ALargeRequestGetsABlockOfItsOwn) {
  ScriptArena arena = {};
  ASSERT_NE(ScriptArenaAllocate(&arena, 64), nullptr);
  const uint64_t large = 3 * ScriptArenaBlockSize + 24;
  uint8_t *big = static_cast<uint8_t *>(ScriptArenaAllocate(&arena, large));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(ScriptArenaBlockCount(&arena), 2u);
  // The large block is made to measure: its capacity is the request itself, not a multiple of the
  // usual block size.
  EXPECT_EQ(arena.capacity, large);
  EXPECT_TRUE(AllZero(big, large));
  big[large - 1] = 7;
  // The large block is full, so the next request takes a fresh block.
  ASSERT_NE(ScriptArenaAllocate(&arena, 8), nullptr);
  EXPECT_EQ(ScriptArenaBlockCount(&arena), 3u);
  EXPECT_EQ(arena.capacity, ScriptArenaBlockSize);
  ScriptArenaFree(&arena);
}

// The first round leaves child and index set before the release, so the second round fails if
// memory reaches a new node without being cleared.
TEST(ScriptArena, NodesComeZeroFilledWithTheirToken) {
  ExactModule module("name");
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module.module);
  ScriptToken token = ScriptNextToken(&tokenizer);
  for (int round = 0; round < 2; round++) {  // a second run starts from fresh blocks
    ScriptNode *node = ScriptNodeCreate(NODE_IDENTIFIER, &token);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->kind, NODE_IDENTIFIER);
    EXPECT_EQ(node->token.text, token.text);
    EXPECT_EQ(node->token.kind, TOKEN_IDENTIFIER);
    EXPECT_EQ(node->child, nullptr);
    EXPECT_EQ(node->sibling, nullptr);
    EXPECT_EQ(node->parent, nullptr);
    EXPECT_EQ(node->scope, nullptr);
    EXPECT_EQ(node->type, nullptr);
    EXPECT_EQ(node->expectedType, nullptr);
    EXPECT_EQ(node->module, nullptr);
    EXPECT_EQ(node->index, 0);
    // The OR is 0 only when each of the fields is 0.
    EXPECT_EQ(node->identifierMark | node->external | node->option | node->resolving | node->inherits |
                  node->operation,
              0);
    node->child = node;  // dirty it before the arena is released
    node->index = -1;
    ScriptArenaFree(&ScriptCompilerArena);
  }
}

TEST(ScriptArena, OutOfMemoryIsReportedAndGivesNull) {
  ScriptArena arena = {};
  CapturedOutput output;
  // Rounding 2^64 - 4 up to a multiple of 8 gives 2^64, which wraps to 0 in 64 bits. The request
  // must fail rather than succeed as a tiny piece.
  EXPECT_EQ(ScriptArenaAllocate(&arena, UINT64_MAX - 3), nullptr);
  EXPECT_EQ(output.Text(), "Internal error: not enough memory to run the script.\n");
  EXPECT_EQ(ScriptArenaBlockCount(&arena), 0u);
}

// Children keep the order in which they were appended, and an index equal to the count gives null.
TEST(ScriptArena, ChildListHelpers) {
  ScriptToken token = {};
  ScriptNode *parent = ScriptNodeCreate(NODE_BLOCK, &token);
  ScriptNode *a = ScriptNodeCreate(NODE_IDENTIFIER, &token);
  ScriptNode *b = ScriptNodeCreate(NODE_IDENTIFIER, &token);
  ScriptNodeAppendChild(parent, a);
  ScriptNodeAppendChild(parent, b);
  EXPECT_EQ(ScriptNodeChildCount(parent), 2u);
  EXPECT_EQ(ScriptNodeChild(parent, 0), a);
  EXPECT_EQ(ScriptNodeChild(parent, 1), b);
  EXPECT_EQ(ScriptNodeChild(parent, 2), nullptr);
  ScriptArenaFree(&ScriptCompilerArena);
}

}  // namespace
