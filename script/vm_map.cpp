// Map instructions of the script machine: maps with integer or string keys,
// held as arrays of key-value pairs sorted by key and searched by halving.
#include <string.h>

#include "script/token_kinds.h"
#include "script/vm_heap.h"

namespace {

// A key operand: an integer, or a string's bytes.
struct ScriptMapKey {
  int64_t integer;
  const uint8_t *bytes;
  uint64_t length;
};

// Bytewise with each byte as a signed 8-bit number; a prefix sorts first.
int ScriptCompareKeyBytes(const uint8_t *a, uint64_t aLength, const uint8_t *b, uint64_t bLength) {
  uint64_t shorter = aLength < bLength ? aLength : bLength;
  for (uint64_t i = 0; i < shorter; i++) {
    int8_t x = static_cast<int8_t>(a[i]);
    int8_t y = static_cast<int8_t>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
}

// Finds the key: true with its pair index, or false with the index where it
// would be inserted. -1 in *result when a stored key is malformed, 0 on
// out-of-memory.
bool ScriptMapSearch(ScriptContext *context, uint64_t map, bool strings, const ScriptMapKey *key, uint64_t *at,
                     int *result) {
  *result = SCRIPT_CONTINUE;
  uint64_t low = 0;
  uint64_t high = ScriptMapCount(&context->heap[map]);
  // Keys met in increasing order (filling a map in a loop) go after the
  // last pair, found with one comparison.
  if (!strings) {
    const uint64_t *pairs = ScriptMapPairs(&context->heap[map]);
    if (high && key->integer > static_cast<int64_t>(pairs[2 * (high - 1)])) {
      *at = high;
      return false;
    }
    bool found;
    *at = ScriptMapIntegerSearch(pairs, high, key->integer, &found);
    return found;
  }
  while (low < high) {
    uint64_t middle = low + (high - low) / 2;
    uint64_t stored = ScriptMapPairs(&context->heap[map])[2 * middle];
    if (stored >= context->heapCount || !ScriptKindIsString(context->heap[stored].kind)) {
      *result = SCRIPT_MALFORMED;
      return false;
    }
    const uint8_t *bytes;
    uint64_t length;
    if (!ScriptFlattenString(context, stored, &bytes, &length)) {
      *result = SCRIPT_STOP;
      return false;
    }
    int order = ScriptCompareKeyBytes(bytes, length, key->bytes, key->length);
    if (order == 0) {
      *at = middle;
      return true;
    }
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  *at = low;
  return false;
}

// Reads the map below `above` values and the key on top of those: the
// map's index (0 after reporting a null map) or -1 when malformed.
int64_t ScriptMachineMap(ScriptMachine *machine, uint64_t mapFromTop, bool *strings, ScriptMapKey *key,
                         int *result) {
  *result = SCRIPT_CONTINUE;
  ScriptHeapEntry *entry = ScriptMachineReference(machine, ScriptMachineSlot(machine, mapFromTop));
  if (!entry) return -1;
  uint64_t map = ScriptMachineValue(machine, mapFromTop);
  if (map == 0) {
    ScriptReportRuntimeError(machine->context, machine->offset, "The map is null.\n");
    *result = SCRIPT_STOP;
    return 0;
  }
  if (entry->kind != NODE_MAP_INT_TYPE && entry->kind != NODE_MAP_STR_TYPE) return -1;
  *strings = entry->kind == NODE_MAP_STR_TYPE;
  // The key sits just above the map.
  uint64_t keyFromTop = mapFromTop - 1;
  if (*strings) {
    int read = ScriptMachineString(machine, keyFromTop, &key->bytes, &key->length);
    if (read != SCRIPT_CONTINUE) {
      *result = read;
      return read == SCRIPT_MALFORMED ? -1 : 0;
    }
  } else {
    if (ScriptMachineFlag(machine, keyFromTop)) return -1;
    key->integer = static_cast<int64_t>(ScriptMachineValue(machine, keyFromTop));
  }
  return static_cast<int64_t>(map);
}

// Turns a failed map read into a handler result.
int ScriptMapFailure(int64_t map, int result) {
  if (map < 0) return SCRIPT_MALFORMED;
  return result == SCRIPT_CONTINUE ? SCRIPT_STOP : result;
}

// The map below the top of the stack and the key on top: the map's entry,
// whether the key is there, and the pair it is at or would go to.
int ScriptMapFindKey(ScriptMachine *machine, int64_t *map, uint64_t *at, bool *found) {
  if (machine->task->depth < 2) return SCRIPT_MALFORMED;
  bool strings = false;
  ScriptMapKey key = {0, nullptr, 0};
  int result;
  *map = ScriptMachineMap(machine, 1, &strings, &key, &result);
  if (*map <= 0) return ScriptMapFailure(*map, result);
  *found = ScriptMapSearch(machine->context, static_cast<uint64_t>(*map), strings, &key, at, &result);
  return result;
}

}  // namespace

int ScriptMapStore(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  if (machine->task->depth < 3) return SCRIPT_MALFORMED;
  bool strings = false;
  ScriptMapKey key = {0, nullptr, 0};
  int result;
  int64_t map = ScriptMachineMap(machine, 1, &strings, &key, &result);
  if (map <= 0) return ScriptMapFailure(map, result);
  if (ScriptMachineFlag(machine, 2) != context->heap[map].referenceFlag) return SCRIPT_MALFORMED;
  uint64_t at;
  bool found = ScriptMapSearch(context, static_cast<uint64_t>(map), strings, &key, &at, &result);
  if (result != SCRIPT_CONTINUE) return result;
  ScriptHeapEntry *entry = &context->heap[map];
  uint64_t value = ScriptMachineValue(machine, 2);
  if (!found) {
    uint64_t count = ScriptMapCount(entry);
    uint64_t capacity = ScriptMapCapacity(entry);
    if (count >= 0xFFFFFFFFu) {
      ScriptReportOutOfMemory(context);
      return SCRIPT_STOP;
    }
    if (count == capacity) {
      // Spare room keeps a run of inserts amortised constant in copying.
      uint64_t grown = capacity ? capacity * 2 : 4;
      if (grown > 0xFFFFFFFFu) grown = 0xFFFFFFFFu;
      uint64_t *pairs = static_cast<uint64_t *>(
          ScriptMemoryReallocate(context, ScriptMapPairs(entry), capacity * 16, grown * 16));
      if (!pairs) return SCRIPT_STOP;
      entry->b = reinterpret_cast<uint64_t>(pairs);
      capacity = grown;
    }
    uint64_t *pairs = ScriptMapPairs(entry);
    memmove(pairs + 2 * (at + 1), pairs + 2 * at, (count - at) * 16);
    pairs[2 * at] = ScriptMachineValue(machine, 0);
    entry->a = (count + 1) | (capacity << 32);
  }
  ScriptMapPairs(entry)[2 * at + 1] = value;
  machine->task->depth -= 3;
  return SCRIPT_CONTINUE;
}

int ScriptMapLoad(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  int64_t map;
  uint64_t at;
  bool found;
  int result = ScriptMapFindKey(machine, &map, &at, &found);
  if (result != SCRIPT_CONTINUE) return result;
  const ScriptHeapEntry *entry = &context->heap[map];
  ScriptMachineReplace(machine, 2, found ? ScriptMapPairs(entry)[2 * at + 1] : 0, entry->referenceFlag);
  return SCRIPT_CONTINUE;
}

int ScriptMapDelete(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  int64_t map;
  uint64_t at;
  bool found;
  int result = ScriptMapFindKey(machine, &map, &at, &found);
  if (result != SCRIPT_CONTINUE) return result;
  if (found) {
    ScriptHeapEntry *entry = &context->heap[map];
    uint64_t count = ScriptMapCount(entry);
    uint64_t *pairs = ScriptMapPairs(entry);
    memmove(pairs + 2 * at, pairs + 2 * (at + 1), (count - at - 1) * 16);
    entry->a = (count - 1) | (uint64_t(ScriptMapCapacity(entry)) << 32);
  }
  ScriptMachineReplace(machine, 2, found, 0);
  return SCRIPT_CONTINUE;
}

int ScriptMapHas(ScriptMachine *machine) {
  int64_t map;
  uint64_t at;
  bool found;
  int result = ScriptMapFindKey(machine, &map, &at, &found);
  if (result != SCRIPT_CONTINUE) return result;
  ScriptMachineReplace(machine, 2, found, 0);
  return SCRIPT_CONTINUE;
}

int ScriptMapGet(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  int64_t map;
  uint64_t at;
  bool found;
  int result = ScriptMapFindKey(machine, &map, &at, &found);
  if (result != SCRIPT_CONTINUE) return result;
  const ScriptHeapEntry *entry = &context->heap[map];
  uint64_t value = found ? ScriptMapPairs(entry)[2 * at + 1] : 0;
  uint8_t reference = found ? entry->referenceFlag : 1;
  uint64_t err = ScriptHeapNewErr(context, found, value, reference);
  if (!err) return SCRIPT_STOP;
  ScriptMachineReplace(machine, 2, err, 1);
  return SCRIPT_CONTINUE;
}
