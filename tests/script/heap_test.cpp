// Tests of the managed heap: allocation order and table growth, collection
// from every kind of root, pins, handle destructors and string flattening.
#include <gtest/gtest.h>

#include <string>

#include "script/heap.h"
#include "script/run_context.h"
#include "script/task.h"
#include "script/token_kinds.h"
#include "tests/script/script_test_support.h"

namespace {

// Works the heap of a ScriptContext by hand, without running a script: tests allocate entries,
// root or release them, and collect to see which become HEAP_FREE. Values are indexes into
// context.heap, with 0 as null. Hold makes an index a root by pushing it on the current task's
// stack, and lowering the depth lets it go. An allocation can itself collect, so whatever must
// outlive one has to be rooted first. SetUp and TearDown surround each test, so a test that
// destroys the context has to initialise it again.
struct HeapFixture : ::testing::Test {
  ScriptContext context;
  void SetUp() override {
    ScriptLimits limits = ScriptDefaultLimits();
    ASSERT_TRUE(ScriptContextInitialise(&context, &limits));
  }
  void TearDown() override {
    ScriptContextDestroy(&context);
    // The counter is read after the destruction, so a block that was never given back shows up
    // here in every test.
    EXPECT_EQ(context.memoryUsed, 0u);
  }
  // Holds a value on the first task's stack, so it is a root.
  void Hold(uint64_t index) {
    ScriptTask *task = context.currentTask;
    task->stack[task->depth] = index;
    // The flag marks the slot as a heap index; with 0 the collector would take the value for a
    // scalar and not follow it.
    task->stackFlags[task->depth] = 1;
    task->depth++;
  }
  std::string Text(uint64_t index) {
    const uint8_t *bytes;
    uint64_t length;
    EXPECT_TRUE(ScriptFlattenString(&context, index, &bytes, &length));
    // The copy uses the explicit length, so zero bytes survive and the result does not depend on
    // the entry afterwards.
    return std::string(reinterpret_cast<const char *>(bytes), length);
  }
  uint64_t Concatenate(uint64_t left, uint64_t right) {
    // Both parts must be held by the caller, as this allocation may collect.
    uint64_t index = ScriptHeapAllocate(&context);
    // Taken only after the allocation, since growing the table can move its entries.
    ScriptHeapEntry *entry = &context.heap[index];
    entry->kind = OP_CONCATENATE;
    // Two indexes share one word, the left in the low 32 bits: left 5 and right 9 give 5 + 9 *
    // 2^32 = 38654705669.
    entry->a = left | (right << 32);
    // The total length is stored at once, so asking a chain for its length needs no walk over its
    // parts.
    entry->b = ScriptStringLength(&context, left) + ScriptStringLength(&context, right);
    return index;
  }
};

TEST_F(HeapFixture, FirstAllocationTakesEntryOneAndTheSecondDoublesTheTable) {
  EXPECT_EQ(context.heapCount, 2u);
  EXPECT_EQ(context.heap[0].kind, HEAP_NULL);
  uint64_t first = ScriptHeapNewString(&context, "a", 1);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(context.heapCount, 2u);
  // Entry 1 was the only free one, so the next allocation collects; without this hold it would
  // reuse the entry instead of growing the table.
  Hold(first);
  uint64_t second = ScriptHeapNewString(&context, "b", 1);
  EXPECT_EQ(context.heapCount, 4u);
  // Growth from 2 to 4 adds entries 2 and 3; the lower is handed out first and 3 stays free.
  EXPECT_EQ(second, 2u);
  EXPECT_EQ(Text(first), "a");
  EXPECT_EQ(context.heap[3].kind, HEAP_FREE);
}

// A table of 16 entries: entry 0 is null, so holding 12 of the other 15 frees
// 3 (no more than 16 / 5) and doubles; holding 11 frees 4 and keeps the size.
TEST_F(HeapFixture, TableDoublesOnlyWhenAFifthOrLessIsFreed) {
  struct Case {
    uint64_t held;
    uint64_t countAfter;
  };
  const Case cases[] = {{12, 32}, {11, 16}};
  for (const Case &c : cases) {
    // The previous case may have doubled the table, so each case starts from a new context.
    ScriptContextDestroy(&context);
    ScriptLimits limits = ScriptDefaultLimits();
    ASSERT_TRUE(ScriptContextInitialise(&context, &limits));
    // Fill a table of 16 with 15 held strings, then let go of some.
    while (context.heapCount < 16 || context.freeHead) Hold(ScriptHeapNewString(&context, "x", 1));
    ASSERT_EQ(context.heapCount, 16u);
    // Cutting the depth releases the strings held last and keeps the first c.held of the 15.
    context.currentTask->depth = c.held;
    ASSERT_TRUE(ScriptHeapCollect(&context));
    EXPECT_EQ(context.heapCount, c.countAfter) << c.held;
    uint64_t freeEntries = 0;
    // Free entries are linked through their field a, and index 0 ends the list because the null
    // entry is never free.
    for (uint64_t i = context.freeHead; i; i = context.heap[i].a) freeEntries++;
    // The null entry and the held ones are not free: 32 - 1 - 12 = 19 and 16 - 1 - 11 = 4.
    EXPECT_EQ(freeEntries, c.countAfter - 1 - c.held);
  }
}

TEST_F(HeapFixture, EveryKindOfRootKeepsItsEntriesAndNothingElseSurvives) {
  ASSERT_TRUE(ScriptContextSetGlobalCount(&context, 2));
  uint64_t global = ScriptHeapNewString(&context, "global", 6);
  context.globals[1] = global;
  context.globalFlags[1] = 1;
  uint64_t pinned = ScriptHeapNewString(&context, "pinned", 6);
  // A pin count above zero is a root by itself; this string is on no stack, local or global.
  context.heap[pinned].pins = 1;
  ScriptTask *task = context.currentTask;
  ASSERT_TRUE(ScriptTaskReserveLocals(&context, task, 2));
  task->localCount = 2;
  uint64_t local = ScriptHeapNewString(&context, "local", 5);
  task->locals[0] = local;
  task->localFlags[0] = 1;
  task->locals[1] = 12345;  // a scalar that happens to look like an index
  task->localFlags[1] = 0;
  // A struct held on the stack keeps the list in its reference field, which
  // keeps its string items.
  uint64_t item = ScriptHeapNewString(&context, "item", 4);
  // Held for now because allocating the list and the struct could collect it.
  Hold(item);
  uint64_t list = ScriptHeapAllocate(&context);
  context.heap[list].kind = NODE_LIST_TYPE;
  // Tells the collector that the items are heap indexes to follow, not scalars.
  context.heap[list].referenceFlag = 1;
  // Allocated through the context so that the block is counted in memoryUsed and can be released
  // with the list; 8 bytes hold one item.
  uint64_t *items = static_cast<uint64_t *>(ScriptMemoryAllocate(&context, 8));
  items[0] = item;
  context.heap[list].b = reinterpret_cast<uint64_t>(items);
  ScriptListSetSize(&context.heap[list], 1, 1);
  Hold(list);
  const uint64_t fields[2] = {list, 7};
  // Each field has its own flag: the list is followed, the 7 is not.
  const uint8_t flags[2] = {1, 0};
  uint64_t structure = ScriptHeapNewStruct(&context, fields, flags, 2);
  // Drops the direct holds on item and list, so they survive only by way of the struct: structure
  // to list to item.
  task->depth = 0;
  Hold(structure);
  uint64_t garbage = ScriptHeapNewString(&context, "garbage", 7);
  ASSERT_TRUE(ScriptHeapCollect(&context));
  EXPECT_EQ(context.heap[garbage].kind, HEAP_FREE);
  for (uint64_t kept : {global, pinned, local, item, list, structure}) EXPECT_NE(context.heap[kept].kind, HEAP_FREE);
  EXPECT_EQ(Text(item), "item");
  EXPECT_EQ(Text(pinned), "pinned");
  // With the pin gone nothing refers to the string, so the next collection frees it.
  context.heap[pinned].pins = 0;
  ASSERT_TRUE(ScriptHeapCollect(&context));
  EXPECT_EQ(context.heap[pinned].kind, HEAP_FREE);
}

// A linked list of a hundred thousand structs marks without recursion.
TEST_F(HeapFixture, DeeplyNestedValuesMarkWithoutRecursion) {
  uint64_t head = 0;
  for (int i = 0; i < 100000; i++) {
    const uint64_t fields[1] = {head};
    const uint8_t flags[1] = {1};
    // Only the newest struct is held; the earlier ones are reached through its single field, which
    // makes the chain one link deeper each round.
    context.currentTask->depth = 0;
    if (head) Hold(head);
    head = ScriptHeapNewStruct(&context, fields, flags, 1);
    ASSERT_NE(head, 0u);
  }
  context.currentTask->depth = 0;
  Hold(head);
  ASSERT_TRUE(ScriptHeapCollect(&context));
  uint64_t live = 0;
  for (uint64_t i = 1; i < context.heapCount; i++) live += context.heap[i].kind == TOKEN_STRUCT;
  EXPECT_EQ(live, 100000u);
}

// The destructor is a plain function pointer and can carry no state, so it reports through these
// globals; the test resets the count before use.
int DestroyedCount = 0;
void *DestroyedPointer = nullptr;
void CountDestruction(ScriptContext *, void *pointer) {
  DestroyedCount++;
  DestroyedPointer = pointer;
}

TEST_F(HeapFixture, HandleIsDestroyedByTheCollectionAfterItsLastReferenceOrAtTheEnd) {
  DestroyedCount = 0;
  int hostValue = 0;
  uint64_t handle = ScriptHeapAllocate(&context);
  context.heap[handle].kind = TOKEN_HANDLETYPE;
  // A handle keeps its destructor in a and the host's pointer, passed to that destructor, in b.
  context.heap[handle].a = reinterpret_cast<uint64_t>(&CountDestruction);
  context.heap[handle].b = reinterpret_cast<uint64_t>(&hostValue);
  Hold(handle);
  ASSERT_TRUE(ScriptHeapCollect(&context));
  EXPECT_EQ(DestroyedCount, 0);
  context.currentTask->depth = 0;
  ASSERT_TRUE(ScriptHeapCollect(&context));
  EXPECT_EQ(DestroyedCount, 1);
  EXPECT_EQ(DestroyedPointer, &hostValue);
  uint64_t kept = ScriptHeapAllocate(&context);
  context.heap[kept].kind = TOKEN_HANDLETYPE;
  context.heap[kept].a = reinterpret_cast<uint64_t>(&CountDestruction);
  context.heap[kept].b = reinterpret_cast<uint64_t>(&hostValue);
  Hold(kept);
  // This handle is still held, so only the end of the context can destroy it, taking the count
  // from 1 to 2.
  ScriptContextDestroy(&context);
  EXPECT_EQ(DestroyedCount, 2);
  ScriptLimits limits = ScriptDefaultLimits();
  // TearDown destroys the context once more and needs an initialised one.
  ASSERT_TRUE(ScriptContextInitialise(&context, &limits));
}

// A chain as long as a loop of concatenations builds reads back in order;
// after flattening, the parts go with the next collection.
TEST_F(HeapFixture, LongConcatenationChainFlattensInOrderAndReleasesItsParts) {
  std::string expected;
  uint64_t chain = ScriptHeapNewString(&context, "", 0);
  for (int i = 0; i < 200000; i++) {
    context.currentTask->depth = 0;
    // The chain must be rooted before the new piece is allocated, and the piece before Concatenate
    // allocates.
    Hold(chain);
    char piece = static_cast<char>('a' + i % 26);
    uint64_t part = ScriptHeapNewString(&context, &piece, 1);
    Hold(part);
    chain = Concatenate(chain, part);
    expected += piece;
  }
  context.currentTask->depth = 0;
  Hold(chain);
  // The newest piece is at the top and the oldest 200000 links down, so the reading has to restore
  // the order.
  EXPECT_EQ(Text(chain), expected);
  ASSERT_TRUE(ScriptHeapCollect(&context));
  uint64_t live = 0;
  for (uint64_t i = 1; i < context.heapCount; i++) live += context.heap[i].kind != HEAP_FREE;
  // Only the flattened chain is left; had it kept its links, all its parts would still be live.
  EXPECT_EQ(live, 1u);
  // Index 0, the null entry, reads as an empty string.
  EXPECT_EQ(Text(0), "");
}

TEST_F(HeapFixture, MemoryCapStopsAllocationWithTheMessage) {
  ScriptContextDestroy(&context);
  ScriptLimits limits = ScriptDefaultLimits();
  limits.memoryLimit = 64 * 1024;
  ASSERT_TRUE(ScriptContextInitialise(&context, &limits));
  CapturedOutput output;
  // 70 KiB exceeds the 64 KiB cap on its own, however little the context already uses.
  std::string big(70 * 1024, 'x');
  // Failure comes back as index 0, which is never a valid new entry.
  EXPECT_EQ(ScriptHeapNewString(&context, big.data(), big.size()), 0u);
  EXPECT_TRUE(context.outOfMemory);
  EXPECT_EQ(output.Text(), ScriptOutOfMemoryMessage);
  // The refused request must not stay counted as used memory.
  EXPECT_LE(context.memoryUsed, limits.memoryLimit);
}

}  // namespace
