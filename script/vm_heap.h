// Helpers that the machine's heap-instruction handlers share: reading
// string, list and map operands and reporting their common errors.
#pragma once
#include <stdint.h>

#include "script/heap.h"
#include "script/vm.h"

// The stack slot depth - 1 - fromTop of the running task.
inline uint64_t ScriptMachineSlot(const ScriptMachine *machine, uint64_t fromTop) {
  return machine->task->depth - 1 - fromTop;
}
inline uint64_t ScriptMachineValue(const ScriptMachine *machine, uint64_t fromTop) {
  return machine->task->stack[ScriptMachineSlot(machine, fromTop)];
}
inline uint8_t ScriptMachineFlag(const ScriptMachine *machine, uint64_t fromTop) {
  return machine->task->stackFlags[ScriptMachineSlot(machine, fromTop)];
}
// Drops count values and pushes value in their place (the stack held them).
inline void ScriptMachineReplace(ScriptMachine *machine, uint64_t count, uint64_t value, uint8_t reference) {
  ScriptTask *task = machine->task;
  task->depth -= count;
  task->stack[task->depth] = value;
  task->stackFlags[task->depth] = reference;
  task->depth++;
}

// The pair index of key among a map's integer keys (sorted, each once), or
// the index where it would be inserted; *found says which. Halves without a
// branch on the comparison, so a run of unpredictable keys costs no stalls.
inline uint64_t ScriptMapIntegerSearch(const uint64_t *pairs, uint64_t count, int64_t key, bool *found) {
  if (count == 0) {
    *found = false;
    return 0;
  }
  uint64_t low = 0;
  uint64_t size = count;
  while (size > 1) {
    uint64_t half = size / 2;
    low = static_cast<int64_t>(pairs[2 * (low + half)]) < key ? low + half : low;
    size -= half;
  }
  uint64_t at = low + (static_cast<int64_t>(pairs[2 * low]) < key);
  *found = at < count && static_cast<int64_t>(pairs[2 * at]) == key;
  return at;
}

inline bool ScriptKindIsString(uint8_t kind) { return kind == TOKEN_STR || kind == OP_CONCATENATE || kind == HEAP_NULL; }

// A string operand fromTop places below the top: a reference to null, a
// string or a concatenation, flattened. Handler results: go on, stop
// (out of memory) or malformed.
int ScriptMachineString(ScriptMachine *machine, uint64_t fromTop, const uint8_t **bytes, uint64_t *length);

// A list (or map) operand: the entry index, 0 for null; -1 when malformed.
int64_t ScriptMachineEntryOfKind(ScriptMachine *machine, uint64_t fromTop, uint8_t kind);

// Reports "Stack overflow." as a run-time error and stops.
int ScriptMachineStackOverflow(ScriptMachine *machine);

// The handlers, by family.
int ScriptStringLiteral(ScriptMachine *machine);
int ScriptStringConcatenate(ScriptMachine *machine);
int ScriptStringInterpolate(ScriptMachine *machine);
int ScriptStringIndex(ScriptMachine *machine);
int ScriptStringCompare(ScriptMachine *machine);
int ScriptValueLength(ScriptMachine *machine);
int ScriptStringByte(ScriptMachine *machine);
int ScriptStringSlice(ScriptMachine *machine);
int ScriptIntegerToString(ScriptMachine *machine);

int ScriptListLoad(ScriptMachine *machine);
int ScriptListStore(ScriptMachine *machine);
int ScriptListResize(ScriptMachine *machine);
int ScriptListAdd(ScriptMachine *machine);
int ScriptListInsert(ScriptMachine *machine);
int ScriptListInsertMany(ScriptMachine *machine);
int ScriptListDelete(ScriptMachine *machine);
int ScriptListDeleteLast(ScriptMachine *machine);
int ScriptDeleteAll(ScriptMachine *machine);
int ScriptListEnd(ScriptMachine *machine);
int ScriptListFind(ScriptMachine *machine);

int ScriptMapStore(ScriptMachine *machine);
int ScriptMapLoad(ScriptMachine *machine);
int ScriptMapDelete(ScriptMachine *machine);
int ScriptMapHas(ScriptMachine *machine);
int ScriptMapGet(ScriptMachine *machine);

int ScriptStructLoad(ScriptMachine *machine);
int ScriptStructStore(ScriptMachine *machine);
int ScriptNewValue(ScriptMachine *machine);
int ScriptErrWrap(ScriptMachine *machine);
int ScriptErrAssert(ScriptMachine *machine);
int ScriptErrSuccess(ScriptMachine *machine);
int ScriptErrError(ScriptMachine *machine);
int ScriptErrDefault(ScriptMachine *machine);
int ScriptAnytypeWrap(ScriptMachine *machine);
int ScriptAnytypeCast(ScriptMachine *machine);
int ScriptFunctionWrap(ScriptMachine *machine);

// A new err entry: success flag, value and its flag; 0 on out-of-memory.
uint64_t ScriptHeapNewErr(ScriptContext *context, bool success, uint64_t value, uint8_t reference);
