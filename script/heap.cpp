// The managed heap of a script run: entry allocation with mark-and-sweep
// collection, freeing by kind, string flattening and the counted memory of a run.
#include "script/heap.h"

#include <stdlib.h>
#include <string.h>

#include "script/print.h"
#include "script/token_kinds.h"

// {====== Counted memory ======}

void ScriptReportOutOfMemory(ScriptContext *context) {
  if (!context->outOfMemory) ScriptPrint("%s", ScriptOutOfMemoryMessage);
  context->outOfMemory = true;
}

// Written so that nothing wraps: memoryUsed + bytes could overflow, and memoryLimit - bytes would
// without the first test. With a limit of 100 and 70 used, 30 bytes fit (70 <= 70) and 31 do not
// (70 > 69).
static bool ScriptMemoryFits(ScriptContext *context, uint64_t bytes) {
  return bytes <= context->memoryLimit && context->memoryUsed <= context->memoryLimit - bytes;
}

void *ScriptMemoryAllocate(ScriptContext *context, uint64_t bytes) {
  if (!ScriptMemoryFits(context, bytes)) {
    ScriptReportOutOfMemory(context);
    return nullptr;
  }
  // A request of 0 bytes still takes a one-byte block, so a null result means failure and nothing
  // else; it is counted as 0.
  void *pointer = malloc(bytes ? bytes : 1);
  if (!pointer) {
    ScriptReportOutOfMemory(context);
    return nullptr;
  }
  context->memoryUsed += bytes;
  return pointer;
}

// Only the growth is held against the limit, and a shrinking block is not tested. On failure the
// old block stays valid and counted, so the caller must keep its old pointer until it has a
// non-null result.
void *ScriptMemoryReallocate(ScriptContext *context, void *pointer, uint64_t oldBytes, uint64_t newBytes) {
  if (newBytes > oldBytes && !ScriptMemoryFits(context, newBytes - oldBytes)) {
    ScriptReportOutOfMemory(context);
    return nullptr;
  }
  void *grown = realloc(pointer, newBytes ? newBytes : 1);
  if (!grown) {
    ScriptReportOutOfMemory(context);
    return nullptr;
  }
  context->memoryUsed = context->memoryUsed - oldBytes + newBytes;
  return grown;
}

// The bytes must be the size the block was counted with, as no size is stored with it; another
// number would leave memoryUsed wrong from then on.
void ScriptMemoryFree(ScriptContext *context, void *pointer, uint64_t bytes) {
  if (!pointer) return;
  free(pointer);
  context->memoryUsed -= bytes;
}

// {====== Work list ======}

// Doubles the work list (counted memory); false on out-of-memory.
static bool ScriptWorkGrow(ScriptContext *context) {
  // Capacities run 64, 128, 256 and so on; a failed reallocation leaves the old list in use.
  uint64_t capacity = context->workCapacity ? context->workCapacity * 2 : 64;
  uint64_t *grown = static_cast<uint64_t *>(
      ScriptMemoryReallocate(context, context->work, context->workCapacity * 8, capacity * 8));
  if (!grown) return false;
  context->work = grown;
  context->workCapacity = capacity;
  return true;
}

static inline bool ScriptWorkPush(ScriptContext *context, uint64_t index) {
  if (context->workCount == context->workCapacity && !ScriptWorkGrow(context)) return false;
  context->work[context->workCount++] = index;
  return true;
}

// {====== Table ======}

bool ScriptHeapInitialise(ScriptContext *context) {
  context->heap = static_cast<ScriptHeapEntry *>(ScriptMemoryAllocate(context, 2 * sizeof(ScriptHeapEntry)));
  if (!context->heap) return false;
  memset(context->heap, 0, 2 * sizeof(ScriptHeapEntry));
  context->heap[0].kind = HEAP_NULL;
  context->heap[1].kind = HEAP_FREE;
  // Entry 1 was zeroed, so its link in a is 0 and the free list ends there. Index 0 can be the end
  // mark because entry 0 is never handed out.
  context->heapCount = 2;
  context->freeHead = 1;
  return true;
}

void ScriptHeapDestroy(ScriptContext *context) {
  for (uint64_t i = 1; i < context->heapCount; i++) {
    if (context->heap[i].kind != HEAP_FREE) ScriptHeapFreeEntry(context, i);
  }
  ScriptMemoryFree(context, context->heap, context->heapCount * sizeof(ScriptHeapEntry));
  ScriptMemoryFree(context, context->work, context->workCapacity * 8);
  context->heap = nullptr;
  context->heapCount = 0;
  context->freeHead = 0;
  context->work = nullptr;
  context->workCount = context->workCapacity = 0;
}

// Does not link the entry into the free list; ScriptHeapCollect does that after each call.
void ScriptHeapFreeEntry(ScriptContext *context, uint64_t index) {
  ScriptHeapEntry *entry = &context->heap[index];
  switch (entry->kind) {
    case NODE_LIST_TYPE:
      ScriptMemoryFree(context, ScriptListItems(entry), uint64_t(ScriptListCapacity(entry)) * 8);
      break;
    case NODE_MAP_INT_TYPE:
    case NODE_MAP_STR_TYPE:
      ScriptMemoryFree(context, ScriptMapPairs(entry), uint64_t(ScriptMapCapacity(entry)) * 16);
      break;
    case TOKEN_STR:
      ScriptMemoryFree(context, reinterpret_cast<void *>(entry->b), entry->a);
      break;
    case TOKEN_STRUCT:
      if (entry->b) {
        // b points at the fields, past the flag area, so the start of the block has to be worked
        // out again. With 3 fields the area is 8 bytes and the block 8 + 24 = 32.
        uint64_t area = ScriptStructFlagArea(entry->a);
        ScriptMemoryFree(context, reinterpret_cast<uint8_t *>(entry->b) - area, area + entry->a * 8);
      }
      break;
    case TOKEN_HANDLETYPE: {
      ScriptHandleDestructor destructor = reinterpret_cast<ScriptHandleDestructor>(entry->a);
      void *pointer = reinterpret_cast<void *>(entry->b);
      entry->kind = HEAP_FREE;  // a destructor that looks at the heap sees the entry gone
      if (destructor) destructor(context, pointer);
      // The destructor may have allocated and moved the table, which would leave the old pointer
      // dangling.
      entry = &context->heap[index];
      break;
    }
    default:
      break;
  }
  entry->kind = HEAP_FREE;
  entry->a = 0;
  entry->b = 0;
  entry->pins = 0;
  entry->referenceFlag = 0;
}

// {====== Marking ======}

// Pushes the entries that index refers to. Indices that are out of the table
// are left alone: instructions check them before use.
static bool ScriptMarkChildren(ScriptContext *context, uint64_t index) {
  const ScriptHeapEntry *entry = &context->heap[index];
  switch (entry->kind) {
    // b holds the length of the text, so only the two halves of a are indices.
    case OP_CONCATENATE:
      return ScriptWorkPush(context, ScriptConcatenationLeft(entry)) &&
             ScriptWorkPush(context, ScriptConcatenationRight(entry));
    case NODE_LIST_TYPE:
      // One flag covers the whole list: when it is clear the items are plain values and must not
      // be taken for indices.
      if (entry->referenceFlag) {
        uint32_t count = ScriptListCount(entry);
        for (uint32_t i = 0; i < count; i++) {
          if (!ScriptWorkPush(context, ScriptListItems(&context->heap[index])[i])) return false;
        }
      }
      return true;
    case NODE_MAP_INT_TYPE:
    case NODE_MAP_STR_TYPE: {
      // Keys of a string map are entries and are marked whatever the flag says; the flag speaks
      // for the values alone.
      bool keys = entry->kind == NODE_MAP_STR_TYPE;
      bool values = entry->referenceFlag;
      uint32_t count = ScriptMapCount(entry);
      for (uint32_t i = 0; i < count; i++) {
        const uint64_t *pair = ScriptMapPairs(&context->heap[index]) + 2 * i;
        if (keys && !ScriptWorkPush(context, pair[0])) return false;
        if (values && !ScriptWorkPush(context, pair[1])) return false;
      }
      return true;
    }
    case TOKEN_STRUCT: {
      uint64_t count = entry->a;
      for (uint64_t i = 0; i < count; i++) {
        const ScriptHeapEntry *current = &context->heap[index];
        if (*ScriptStructFlag(current, i) && !ScriptWorkPush(context, ScriptStructFields(current)[i])) return false;
      }
      return true;
    }
    case OP_FUNCTION_DISCARD:
    case OP_FUNCTION_ASSERT:
      return ScriptWorkPush(context, entry->a);
    case OP_FUNCTION_CURRY:
      if (!ScriptWorkPush(context, entry->a)) return false;
      return !context->heap[index].referenceFlag || ScriptWorkPush(context, context->heap[index].b);
    case TOKEN_ERR:
    case TOKEN_ANYTYPE:
      return !entry->referenceFlag || ScriptWorkPush(context, entry->b);
    default:
      return true;
  }
}

// Marks everything on the work list and all it reaches.
static bool ScriptMarkWork(ScriptContext *context) {
  while (context->workCount) {
    uint64_t next = context->work[--context->workCount];
    // The range test comes first because indices are pushed unchecked. Setting the mark before the
    // children are pushed ends cycles and lets an entry reached twice be scanned once.
    if (next >= context->heapCount || context->heap[next].mark) continue;
    context->heap[next].mark = 1;
    if (!ScriptMarkChildren(context, next)) return false;
  }
  return true;
}

// Old marks are not cleared here, so an entry marked earlier is passed over. False means the work
// list could not grow and the marking is incomplete.
bool ScriptHeapMark(ScriptContext *context, uint64_t index) {
  context->workCount = 0;
  if (!ScriptWorkPush(context, index)) return false;
  return ScriptMarkWork(context);
}

// A root that is out of the table or already marked is passed over here,
// as the work list would pass over it; its push would still have set up an
// empty work list, so that is done here too.
static bool ScriptMarkSlots(ScriptContext *context, const uint64_t *values, const uint8_t *flags, uint64_t count) {
  for (uint64_t i = 0; i < count; i++) {
    // A slot with a clear flag holds a plain number, which may happen to look like an index.
    if (!flags[i]) continue;
    uint64_t value = values[i];
    if (value >= context->heapCount || context->heap[value].mark) {
      if (context->workCapacity == 0 && !ScriptWorkGrow(context)) return false;
      continue;
    }
    if (!ScriptHeapMark(context, value)) return false;
  }
  return true;
}

// anyPinned says whether some entry has pins, so that a table with none is
// not scanned for them.
static bool ScriptMarkRoots(ScriptContext *context, bool anyPinned) {
  for (uint64_t i = 0; anyPinned && i < context->heapCount; i++) {
    if (context->heap[i].pins && !ScriptHeapMark(context, i)) return false;
  }
  if (!ScriptMarkSlots(context, context->globals, context->globalFlags, context->globalCount)) return false;
  for (ScriptTask *task = context->tasks; task; task = task->next) {
    if (!ScriptMarkSlots(context, task->locals, task->localFlags, task->localCount)) return false;
    // Slots above depth are not roots, so a popped value no longer keeps its entry alive. The
    // clamp keeps the scan within the stack.
    uint64_t depth = task->depth < ScriptStackCapacity ? task->depth : ScriptStackCapacity;
    if (!ScriptMarkSlots(context, task->stack, task->stackFlags, depth)) return false;
  }
  return true;
}

// {====== Collection ======}

bool ScriptHeapCollect(ScriptContext *context) {
  uint32_t pinned = 0;
  for (uint64_t i = 0; i < context->heapCount; i++) {
    context->heap[i].mark = 0;
    pinned |= context->heap[i].pins;
  }
  // After an incomplete marking live entries could lack a mark, so nothing may be freed.
  if (!ScriptMarkRoots(context, pinned != 0)) return false;
  uint64_t freed = 0;
  uint64_t head = 0;
  uint64_t tail = 0;
  // Rebuilds the free list from nothing: entries that were already free are unmarked too, so they
  // are linked again and counted in freed. Appending at the tail keeps the list in index order.
  for (uint64_t i = 1; i < context->heapCount; i++) {
    if (context->heap[i].mark) continue;
    ScriptHeapFreeEntry(context, i);
    if (tail) {
      context->heap[tail].a = i;
    } else {
      head = i;
    }
    tail = i;
    freed++;
  }
  // The threshold is a fifth of the table, rounded down. With 64 entries it is 12: 12 freed
  // doubles the table to 128, 13 leaves it as it is.
  if (freed <= context->heapCount / 5) {
    uint64_t oldCount = context->heapCount;
    uint64_t newCount = oldCount * 2;
    if (newCount > ScriptHeapEntryLimit) {
      // The sweep has rewritten the links, so freeHead must be set on failure too, or it would not
      // match the rebuilt list.
      context->freeHead = head;
      return false;
    }
    ScriptHeapEntry *grown = static_cast<ScriptHeapEntry *>(ScriptMemoryReallocate(
        context, context->heap, oldCount * sizeof(ScriptHeapEntry), newCount * sizeof(ScriptHeapEntry)));
    if (!grown) {
      context->freeHead = head;
      return false;
    }
    context->heap = grown;
    // Zeroing gives each new entry a link of 0, so the last one ends the list, and clears pins and
    // marks.
    memset(grown + oldCount, 0, (newCount - oldCount) * sizeof(ScriptHeapEntry));
    for (uint64_t i = oldCount; i < newCount; i++) {
      if (tail) {
        context->heap[tail].a = i;
      } else {
        head = i;
      }
      tail = i;
    }
    context->heapCount = newCount;
  }
  context->freeHead = head;
  return true;
}

uint64_t ScriptHeapAllocate(ScriptContext *context) {
  // Collects only when the free list is empty, so a caller must expect any allocation to sweep
  // entries that have no root.
  if (!context->freeHead && (!ScriptHeapCollect(context) || !context->freeHead)) {
    ScriptReportOutOfMemory(context);
    return 0;
  }
  uint64_t index = context->freeHead;
  ScriptHeapEntry *entry = &context->heap[index];
  // While an entry is free, a holds the index of the next free one, so it is read before it is
  // cleared.
  context->freeHead = entry->a;
  entry->a = 0;
  entry->b = 0;
  entry->pins = 0;
  entry->mark = 0;
  entry->referenceFlag = 0;
  return index;
}

// {====== Strings ======}

uint64_t ScriptHeapNewString(ScriptContext *context, const void *bytes, uint64_t length) {
  // The bytes are copied before the entry is allocated, because that may collect and free the
  // string they came from. Until an entry owns the copy, a failure has to release it here.
  uint8_t *copy = nullptr;
  if (length) {
    copy = static_cast<uint8_t *>(ScriptMemoryAllocate(context, length));
    if (!copy) return 0;
    memcpy(copy, bytes, length);
  }
  uint64_t index = ScriptHeapAllocate(context);
  if (!index) {
    ScriptMemoryFree(context, copy, length);
    return 0;
  }
  ScriptHeapEntry *entry = &context->heap[index];
  entry->kind = TOKEN_STR;
  entry->a = length;
  entry->b = reinterpret_cast<uint64_t>(copy);
  return index;
}

uint64_t ScriptHeapAdoptString(ScriptContext *context, uint8_t *bytes, uint64_t length) {
  uint64_t index = ScriptHeapAllocate(context);
  if (!index) {
    ScriptMemoryFree(context, bytes, length);
    return 0;
  }
  ScriptHeapEntry *entry = &context->heap[index];
  entry->kind = TOKEN_STR;
  entry->a = length;
  entry->b = reinterpret_cast<uint64_t>(length ? bytes : nullptr);
  // An empty string stores null, so the block passed in would have no owner; it was counted as 0
  // bytes.
  if (!length) ScriptMemoryFree(context, bytes, 0);
  return index;
}

// References in fields need roots of their own: ScriptHeapAllocate may collect before they are
// copied into the struct.
uint64_t ScriptHeapNewStruct(ScriptContext *context, const uint64_t *fields, const uint8_t *flags, uint64_t count) {
  uint8_t *block = nullptr;
  // Flags take a byte each, rounded up so that the fields stay aligned: 9 fields give 16 flag
  // bytes and a block of 16 + 72 = 88.
  uint64_t area = ScriptStructFlagArea(count);
  if (count) {
    block = static_cast<uint8_t *>(ScriptMemoryAllocate(context, area + count * 8));
    if (!block) return 0;
    memset(block, 0, area + count * 8);
  }
  uint64_t index = ScriptHeapAllocate(context);
  if (!index) {
    ScriptMemoryFree(context, block, area + count * 8);
    return 0;
  }
  ScriptHeapEntry *entry = &context->heap[index];
  entry->kind = TOKEN_STRUCT;
  entry->a = count;
  entry->b = block ? reinterpret_cast<uint64_t>(block + area) : 0;
  for (uint64_t i = 0; i < count; i++) {
    if (fields) ScriptStructFields(entry)[i] = fields[i];
    if (flags) *ScriptStructFlag(entry, i) = flags[i] ? 1 : 0;
  }
  return index;
}

uint64_t ScriptStringLength(const ScriptContext *context, uint64_t index) {
  if (index >= context->heapCount) return 0;
  const ScriptHeapEntry *entry = &context->heap[index];
  if (entry->kind == TOKEN_STR) return entry->a;
  if (entry->kind == OP_CONCATENATE) return entry->b;
  return 0;
}

// The destination needs room for ScriptStringLength bytes. The work list is shared with marking
// and emptied at the start, so this must not run in the middle of a mark.
bool ScriptCopyStringBytes(ScriptContext *context, uint64_t index, uint8_t *destination) {
  context->workCount = 0;
  if (!ScriptWorkPush(context, index)) return false;
  uint64_t written = 0;
  while (context->workCount) {
    uint64_t next = context->work[--context->workCount];
    if (next >= context->heapCount) continue;
    const ScriptHeapEntry *entry = &context->heap[next];
    if (entry->kind == OP_CONCATENATE) {
      uint64_t left = ScriptConcatenationLeft(entry);
      uint64_t right = ScriptConcatenationRight(entry);
      // The right part is pushed first so that the left one is popped first. For ("a" + "b") + "c"
      // the strings come off as a, b, c.
      if (!ScriptWorkPush(context, right) || !ScriptWorkPush(context, left)) return false;
    } else if (entry->kind == TOKEN_STR && entry->a) {
      memcpy(destination + written, ScriptStringBytes(entry), entry->a);
      written += entry->a;
    }
  }
  return true;
}

bool ScriptFlattenString(ScriptContext *context, uint64_t index, const uint8_t **bytes, uint64_t *length) {
  *bytes = nullptr;
  *length = 0;
  if (index >= context->heapCount) return true;
  ScriptHeapEntry *entry = &context->heap[index];
  if (entry->kind == OP_CONCATENATE) {
    uint64_t left = ScriptConcatenationLeft(entry);
    uint64_t right = ScriptConcatenationRight(entry);
    uint64_t total = ScriptStringLength(context, left) + ScriptStringLength(context, right);
    uint8_t *copy = nullptr;
    if (total) {
      copy = static_cast<uint8_t *>(ScriptMemoryAllocate(context, total));
      if (!copy) return false;
      uint64_t leftLength = ScriptStringLength(context, left);
      // The entry stays a concatenation until both parts are copied, so a failure leaves it
      // intact.
      if (!ScriptCopyStringBytes(context, left, copy) || !ScriptCopyStringBytes(context, right, copy + leftLength)) {
        ScriptMemoryFree(context, copy, total);
        return false;
      }
    }
    entry = &context->heap[index];
    // Changing the entry under its own index lets everything that refers to it see the flat
    // string, and later calls skip the copying. The parts are no longer reachable through it and
    // may be collected.
    entry->kind = TOKEN_STR;
    entry->a = total;
    entry->b = reinterpret_cast<uint64_t>(copy);
  }
  if (entry->kind != TOKEN_STR) return true;
  *bytes = ScriptStringBytes(entry);
  *length = entry->a;
  return true;
}
