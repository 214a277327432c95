// List instructions of the script machine: load, store, resize, add,
// insert, delete, first and last, and finding items.
#include <string.h>

#include "script/token_kinds.h"
#include "script/vm_heap.h"

// Lists hold at most this many items.
static const uint64_t ScriptListLimit = 999999999;

// Shared by resize, add and insert, which report it before they change the list.
static const char ScriptListRangeMessage[] = "The new length of the list is out of the supported range (0..1000000000).\n";

// The list operand fromTop places below the top, reporting a null list.
// Gives the entry index, 0 after the null error, -1 when malformed.
static int64_t ScriptMachineList(ScriptMachine *machine, uint64_t fromTop) {
  int64_t list = ScriptMachineEntryOfKind(machine, fromTop, NODE_LIST_TYPE);
  // A null list is told apart from a malformed operand here, so the handlers test only for list <=
  // 0 and leave the choice of result to ScriptListResult.
  if (list == 0) ScriptReportRuntimeError(machine->context, machine->offset, "The list is null.\n");
  return list;
}

// Meant for the two values of ScriptMachineList that are not a usable entry: -1 becomes
// SCRIPT_MALFORMED, and 0 becomes a plain SCRIPT_STOP because the null error has been reported by
// then.
static int ScriptListResult(int64_t list) { return list < 0 ? SCRIPT_MALFORMED : SCRIPT_STOP; }

// Sets a list's capacity to exactly capacity items (freeing for 0).
static bool ScriptListReallocate(ScriptContext *context, uint64_t list, uint64_t capacity) {
  ScriptHeapEntry *entry = &context->heap[list];
  uint64_t count = ScriptListCount(entry);
  uint64_t oldCapacity = ScriptListCapacity(entry);
  uint64_t *items = ScriptListItems(entry);
  // A capacity of 0 leaves no array at all. The pointer becomes null, so the next growth takes the
  // allocating branch below instead of the reallocating one.
  if (capacity == 0) {
    ScriptMemoryFree(context, items, oldCapacity * 8);
    items = nullptr;
  } else if (items) {
    items = static_cast<uint64_t *>(ScriptMemoryReallocate(context, items, oldCapacity * 8, capacity * 8));
    // The entry has not been written yet, so after a failure it still has its former count,
    // capacity and pointer.
    if (!items) return false;
  } else {
    items = static_cast<uint64_t *>(ScriptMemoryAllocate(context, capacity * 8));
    if (!items) return false;
  }
  // Shrinking cuts the count to fit: 10 items brought to a capacity of 6 keep the first 6. Slots
  // beyond the count are not cleared here, so a caller that raises the count must fill them.
  if (count > capacity) count = capacity;
  entry->b = reinterpret_cast<uint64_t>(items);
  ScriptListSetSize(entry, count, capacity);
  return true;
}

// Room for one more item: capacity 4, then doubling.
static bool ScriptListGrowForOne(ScriptContext *context, uint64_t list) {
  ScriptHeapEntry *entry = &context->heap[list];
  uint64_t capacity = ScriptListCapacity(entry);
  if (ScriptListCount(entry) < capacity) return true;
  // Adding a fifth item to a full list of 4 gives room for 8, so a long run of adds copies a
  // constant amount per item on average.
  return ScriptListReallocate(context, list, capacity ? capacity * 2 : 4);
}

// Takes the index from the top and the list from below it, and leaves the item in their place. One
// reference flag covers all items of a list, so the pushed value gets its flag from the entry.
int ScriptListLoad(ScriptMachine *machine) {
  if (machine->task->depth < 2 || ScriptMachineFlag(machine, 0)) return SCRIPT_MALFORMED;
  int64_t list = ScriptMachineList(machine, 1);
  if (list <= 0) return ScriptListResult(list);
  const ScriptHeapEntry *entry = &machine->context->heap[list];
  uint64_t index = ScriptMachineValue(machine, 0);
  // The index is unsigned here, so a negative one such as -1 turns into a huge number and fails
  // this same test. The message casts it back and shows -1.
  if (index >= ScriptListCount(entry)) {
    ScriptReportRuntimeError(machine->context, machine->offset,
                             "The index %ld is not valid for the list, which has length %d.\n",
                             static_cast<long>(index), static_cast<int>(ScriptListCount(entry)));
    return SCRIPT_STOP;
  }
  ScriptMachineReplace(machine, 2, ScriptListItems(entry)[index], entry->referenceFlag);
  return SCRIPT_CONTINUE;
}

// The index is on top, then the list, then the value. All three are dropped and nothing is pushed.
int ScriptListStore(ScriptMachine *machine) {
  if (machine->task->depth < 3 || ScriptMachineFlag(machine, 0)) return SCRIPT_MALFORMED;
  int64_t list = ScriptMachineList(machine, 1);
  if (list <= 0) return ScriptListResult(list);
  ScriptHeapEntry *entry = &machine->context->heap[list];
  // A value of the other sort must not get in: with one flag for the whole list, a plain integer
  // would later be read back as a heap reference, or the reverse.
  if (ScriptMachineFlag(machine, 2) != entry->referenceFlag) return SCRIPT_MALFORMED;
  uint64_t index = ScriptMachineValue(machine, 0);
  if (index >= ScriptListCount(entry)) {
    ScriptReportRuntimeError(machine->context, machine->offset,
                             "The index %ld is not valid for the list, which has length %d.\n",
                             static_cast<long>(index), static_cast<int>(ScriptListCount(entry)));
    return SCRIPT_STOP;
  }
  ScriptListItems(entry)[index] = ScriptMachineValue(machine, 2);
  machine->task->depth -= 3;
  return SCRIPT_CONTINUE;
}

// Takes the new length from the top and the list from below it. The capacity becomes exactly that
// length, so an add right after a resize to 10 has to reallocate, to 20.
int ScriptListResize(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  if (machine->task->depth < 2 || ScriptMachineFlag(machine, 0)) return SCRIPT_MALFORMED;
  int64_t list = ScriptMachineList(machine, 1);
  if (list <= 0) return ScriptListResult(list);
  uint64_t count = ScriptMachineValue(machine, 0);
  // The unsigned comparison also turns away negative lengths.
  if (count > ScriptListLimit) {
    ScriptReportRuntimeError(context, machine->offset, "%s", ScriptListRangeMessage);
    return SCRIPT_STOP;
  }
  // Marks where the new items begin, and is needed after the reallocation.
  uint64_t oldCount = ScriptListCount(&context->heap[list]);
  if (!ScriptListReallocate(context, list, count)) return SCRIPT_STOP;
  ScriptHeapEntry *entry = &context->heap[list];
  // Growing from 3 to 8 items clears items 3 to 7, which is 40 bytes. In a list of references 0
  // stands for null.
  if (count > oldCount) memset(ScriptListItems(entry) + oldCount, 0, (count - oldCount) * 8);
  // The reallocation kept the old count when growing, so the new one is set only now, with the
  // added items already cleared.
  ScriptListSetSize(entry, count, count);
  machine->task->depth -= 2;
  return SCRIPT_CONTINUE;
}

// Appends the value on top to the list below it. The value stays on the stack until the item is
// written, so it can be read after the growth.
int ScriptListAdd(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  if (machine->task->depth < 2) return SCRIPT_MALFORMED;
  int64_t list = ScriptMachineList(machine, 1);
  if (list <= 0) return ScriptListResult(list);
  ScriptHeapEntry *entry = &context->heap[list];
  if (ScriptMachineFlag(machine, 0) != entry->referenceFlag) return SCRIPT_MALFORMED;
  uint64_t count = ScriptListCount(entry);
  if (count + 1 > ScriptListLimit) {
    ScriptReportRuntimeError(context, machine->offset, "%s", ScriptListRangeMessage);
    return SCRIPT_STOP;
  }
  if (!ScriptListGrowForOne(context, list)) return SCRIPT_STOP;
  entry = &context->heap[list];
  // Growing may have moved the array, so the items pointer is fetched after it and not before.
  ScriptListItems(entry)[count] = ScriptMachineValue(machine, 0);
  ScriptListSetSize(entry, count + 1, ScriptListCapacity(entry));
  machine->task->depth -= 2;
  return SCRIPT_CONTINUE;
}

// The value is on top, then the index, then the list. The checks come before the growth, so a
// rejected insert leaves the list as it was.
int ScriptListInsert(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  if (machine->task->depth < 3 || ScriptMachineFlag(machine, 1)) return SCRIPT_MALFORMED;
  int64_t list = ScriptMachineList(machine, 2);
  if (list <= 0) return ScriptListResult(list);
  ScriptHeapEntry *entry = &context->heap[list];
  if (ScriptMachineFlag(machine, 0) != entry->referenceFlag) return SCRIPT_MALFORMED;
  uint64_t count = ScriptListCount(entry);
  uint64_t index = ScriptMachineValue(machine, 1);
  // An index equal to the count is allowed and appends. A negative index is huge as an unsigned
  // number and is rejected.
  if (index > count) {
    ScriptReportRuntimeError(context, machine->offset, "Cannot insert at index %ld. The list has length %ld.\n",
                             static_cast<long>(index), static_cast<long>(count));
    return SCRIPT_STOP;
  }
  if (count + 1 > ScriptListLimit) {
    ScriptReportRuntimeError(context, machine->offset, "%s", ScriptListRangeMessage);
    return SCRIPT_STOP;
  }
  if (!ScriptListGrowForOne(context, list)) return SCRIPT_STOP;
  entry = &context->heap[list];
  uint64_t *items = ScriptListItems(entry);
  // Inserting at 1 in a list of 4 moves items 1 to 3 up to 2 to 4. The ranges overlap, which
  // memmove permits and memcpy does not.
  memmove(items + index + 1, items + index, (count - index) * 8);
  items[index] = ScriptMachineValue(machine, 0);
  ScriptListSetSize(entry, count + 1, ScriptListCapacity(entry));
  machine->task->depth -= 3;
  return SCRIPT_CONTINUE;
}

// Opens a gap of zeroed items: the index is on top, then the number of items, then the list.
int ScriptListInsertMany(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  if (machine->task->depth < 3 || ScriptMachineFlag(machine, 0) || ScriptMachineFlag(machine, 1))
    return SCRIPT_MALFORMED;
  int64_t list = ScriptMachineList(machine, 2);
  if (list <= 0) return ScriptListResult(list);
  uint64_t count = ScriptListCount(&context->heap[list]);
  uint64_t index = ScriptMachineValue(machine, 0);
  int64_t added = static_cast<int64_t>(ScriptMachineValue(machine, 1));
  if (added < 0) {
    ScriptReportRuntimeError(context, machine->offset, "The number of items to insert is negative (%ld).\n",
                             static_cast<long>(added));
    return SCRIPT_STOP;
  }
  // With added known not to be negative, the sum of it and a list's length cannot wrap around in
  // 64 bits, so the limit test below sees the true total.
  uint64_t newCount = count + static_cast<uint64_t>(added);
  if (newCount > ScriptListLimit) {
    ScriptReportRuntimeError(context, machine->offset,
                             "The new length of the list (%ld + %ld = %ld) is out of the supported range "
                             "(0..1000000000).\n",
                             static_cast<long>(count), static_cast<long>(added), static_cast<long>(newCount));
    return SCRIPT_STOP;
  }
  if (index > count) {
    ScriptReportRuntimeError(context, machine->offset, "Cannot insert at index %ld. The list has length %ld.\n",
                             static_cast<long>(index), static_cast<long>(count));
    return SCRIPT_STOP;
  }
  uint64_t capacity = ScriptListCapacity(&context->heap[list]);
  if (newCount > capacity) {
    uint64_t grown = capacity ? capacity * 2 : 4;
    // Doubling is used when it is enough, otherwise the new length plus 5 spare. From capacity 4,
    // a new length of 6 gives 8, and a new length of 20 gives 25.
    if (grown < newCount) grown = newCount + 5;
    if (!ScriptListReallocate(context, list, grown)) return SCRIPT_STOP;
  }
  ScriptHeapEntry *entry = &context->heap[list];
  uint64_t *items = ScriptListItems(entry);
  // With nothing inserted into an empty list there may be no array, and null must not reach
  // memmove or memset.
  if (newCount) {
    memmove(items + index + added, items + index, (count - index) * 8);
    memset(items + index, 0, static_cast<uint64_t>(added) * 8);
  }
  ScriptListSetSize(entry, newCount, ScriptListCapacity(entry));
  machine->task->depth -= 3;
  return SCRIPT_CONTINUE;
}

// OP_LIST_DELETE (i on top) and OP_LIST_DELETE_MANY (i on top, n below).
int ScriptListDelete(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  // The single form runs as a deletion of one item. taken is both the number of operands to drop
  // and, less one, the place of the list below the top.
  bool many = machine->code[machine->offset] == OP_LIST_DELETE_MANY;
  uint64_t taken = many ? 3 : 2;
  if (machine->task->depth < taken || ScriptMachineFlag(machine, 0) || (many && ScriptMachineFlag(machine, 1)))
    return SCRIPT_MALFORMED;
  int64_t list = ScriptMachineList(machine, taken - 1);
  if (list <= 0) return ScriptListResult(list);
  // Signed, so that the subtraction below can go negative and be caught.
  int64_t count = ScriptListCount(&context->heap[list]);
  int64_t index = static_cast<int64_t>(ScriptMachineValue(machine, 0));
  int64_t removed = many ? static_cast<int64_t>(ScriptMachineValue(machine, 1)) : 1;
  if (removed < 0) {
    ScriptReportRuntimeError(context, machine->offset, "The number of items to delete is negative (%ld).\n",
                             static_cast<long>(removed));
    return SCRIPT_STOP;
  }
  int64_t newCount = count - removed;
  if (newCount < 0) {
    ScriptReportRuntimeError(context, machine->offset,
                             "The new length of the list (%ld - %ld = %ld) is out of the supported range "
                             "(0..1000000000).\n",
                             static_cast<long>(count), static_cast<long>(removed), static_cast<long>(newCount));
    return SCRIPT_STOP;
  }
  // The last valid start is newCount: deleting 2 of 5 items may start at 3, which removes items 3
  // and 4, but not at 4. Passing this test also keeps the length moved below from going negative.
  if (index < 0 || index > newCount) {
    ScriptReportRuntimeError(context, machine->offset,
                             "Cannot delete %ld items starting at index %ld. The list has length %ld.\n",
                             static_cast<long>(removed), static_cast<long>(index), static_cast<long>(count));
    return SCRIPT_STOP;
  }
  ScriptHeapEntry *entry = &context->heap[list];
  uint64_t *items = ScriptListItems(entry);
  // Deleting 2 items at 1 from a list of 5 moves items 3 and 4 down to 1 and 2. Nothing needs to
  // move when none are removed, and the array may then be null.
  if (removed) memmove(items + index, items + index + removed, static_cast<uint64_t>(count - index - removed) * 8);
  ScriptListSetSize(entry, static_cast<uint64_t>(newCount), ScriptListCapacity(entry));
  machine->task->depth -= taken;
  return SCRIPT_CONTINUE;
}

// Lowers only the count. The capacity is kept, so the next add reuses the slot without allocating.
int ScriptListDeleteLast(ScriptMachine *machine) {
  if (machine->task->depth < 1) return SCRIPT_MALFORMED;
  int64_t list = ScriptMachineList(machine, 0);
  if (list <= 0) return ScriptListResult(list);
  ScriptHeapEntry *entry = &machine->context->heap[list];
  uint64_t count = ScriptListCount(entry);
  if (count == 0) {
    ScriptReportRuntimeError(machine->context, machine->offset, "The list is empty.\n");
    return SCRIPT_STOP;
  }
  ScriptListSetSize(entry, count - 1, ScriptListCapacity(entry));
  machine->task->depth -= 1;
  return SCRIPT_CONTINUE;
}

// Empties a list or a map in place. The entry itself stays, so other references to it see the
// emptied object.
int ScriptDeleteAll(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  if (machine->task->depth < 1) return SCRIPT_MALFORMED;
  ScriptHeapEntry *entry = ScriptMachineReference(machine, ScriptMachineSlot(machine, 0));
  if (!entry) return SCRIPT_MALFORMED;
  if (entry->kind == HEAP_NULL) {
    ScriptReportRuntimeError(context, machine->offset, "The object is null.\n");
    return SCRIPT_STOP;
  }
  if (entry->kind == NODE_LIST_TYPE) {
    ScriptMemoryFree(context, ScriptListItems(entry), uint64_t(ScriptListCapacity(entry)) * 8);
  } else if (entry->kind == NODE_MAP_INT_TYPE || entry->kind == NODE_MAP_STR_TYPE) {
    // A map pair is a key and a value of 8 bytes each, hence 16 where a list has 8.
    ScriptMemoryFree(context, ScriptMapPairs(entry), uint64_t(ScriptMapCapacity(entry)) * 16);
  } else {
    return SCRIPT_MALFORMED;
  }
  // The pointer and the sizes are cleared together, so nothing reaches the freed array and the
  // next insertion starts from capacity 0.
  entry->a = 0;
  entry->b = 0;
  machine->task->depth -= 1;
  return SCRIPT_CONTINUE;
}

// OP_LIST_FIRST and OP_LIST_LAST.
int ScriptListEnd(ScriptMachine *machine) {
  if (machine->task->depth < 1) return SCRIPT_MALFORMED;
  int64_t list = ScriptMachineList(machine, 0);
  if (list <= 0) return ScriptListResult(list);
  const ScriptHeapEntry *entry = &machine->context->heap[list];
  uint64_t count = ScriptListCount(entry);
  if (count == 0) {
    ScriptReportRuntimeError(machine->context, machine->offset, "The list is empty.\n");
    return SCRIPT_STOP;
  }
  // The empty case has been dealt with above, so count - 1 cannot wrap.
  uint64_t index = machine->code[machine->offset] == OP_LIST_FIRST ? 0 : count - 1;
  ScriptMachineReplace(machine, 1, ScriptListItems(entry)[index], entry->referenceFlag);
  return SCRIPT_CONTINUE;
}

// OP_LIST_FIND, OP_LIST_FIND_STR and the find-and-delete forms.
int ScriptListFind(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  uint8_t opcode = machine->code[machine->offset];
  bool strings = opcode == OP_LIST_FIND_STR || opcode == OP_LIST_FIND_AND_DELETE_STR;
  bool remove = opcode == OP_LIST_FIND_AND_DELETE || opcode == OP_LIST_FIND_AND_DELETE_STR;
  if (machine->task->depth < 2) return SCRIPT_MALFORMED;
  int64_t list = ScriptMachineList(machine, 1);
  if (list <= 0) return ScriptListResult(list);
  uint8_t itemFlag = context->heap[list].referenceFlag;
  // The wanted value must be of the list's own sort, and the string forms also need a list of
  // references.
  if (ScriptMachineFlag(machine, 0) != itemFlag || (strings && !itemFlag)) return SCRIPT_MALFORMED;
  const uint8_t *wanted = nullptr;
  uint64_t wantedLength = 0;
  if (strings) {
    int read = ScriptMachineString(machine, 0, &wanted, &wantedLength);
    if (read != SCRIPT_CONTINUE) return read;
  }
  uint64_t value = ScriptMachineValue(machine, 0);
  int64_t found = -1;
  // The search stops at the first match, so of several equal items the lowest index is found.
  uint32_t count = ScriptListCount(&context->heap[list]);
  for (uint32_t i = 0; i < count && found < 0; i++) {
    uint64_t item = ScriptListItems(&context->heap[list])[i];
    if (!strings) {
      // This compares the raw 64 bits. For references that means the same heap entry, not equal
      // contents.
      if (item == value) found = i;
      continue;
    }
    // Checked before the item is used as a heap index. A null item passes as a string.
    if (item >= context->heapCount || !ScriptKindIsString(context->heap[item].kind)) return SCRIPT_MALFORMED;
    const uint8_t *bytes;
    uint64_t length;
    if (!ScriptFlattenString(context, item, &bytes, &length)) return SCRIPT_STOP;
    // Lengths are compared first, and empty strings match without memcmp, whose pointers must not
    // be null even for a length of 0.
    if (length == wantedLength && (length == 0 || memcmp(bytes, wanted, length) == 0)) found = i;
  }
  if (!remove) {
    // Without a match this pushes -1 as an integer.
    ScriptMachineReplace(machine, 2, static_cast<uint64_t>(found), 0);
    return SCRIPT_CONTINUE;
  }
  if (found >= 0) {
    ScriptHeapEntry *entry = &context->heap[list];
    uint64_t *items = ScriptListItems(entry);
    // With 5 items and a match at 1, the 3 items after it move down one place. Only this first
    // match is removed.
    memmove(items + found, items + found + 1, (count - found - 1) * 8);
    ScriptListSetSize(entry, count - 1, ScriptListCapacity(entry));
  }
  // The deleting forms push 1 or 0 for whether an item was removed, not its index.
  ScriptMachineReplace(machine, 2, found >= 0, 0);
  return SCRIPT_CONTINUE;
}
