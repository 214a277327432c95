// The managed heap of a script run: a growable table of entries with a free
// list, mark-and-sweep collection, pins, lazy concatenation and counted memory.
#pragma once
#include <stdint.h>

#include "script/context.h"

// Concatenations keep their parts' indices in 32 bits, so the table never
// grows past this many entries.
const uint64_t ScriptHeapEntryLimit = uint64_t(1) << 32;

// Sets up the table of a new run: entry 0 null, entry 1 free and the free
// head. False after printing the out-of-memory message.
bool ScriptHeapInitialise(ScriptContext *context);
// Frees every entry that is not free (calling handle destructors), the table
// and the work list.
void ScriptHeapDestroy(ScriptContext *context);

// The index of a free entry with pin count 0, its kind still HEAP_FREE; the
// caller sets kind and fields. May collect and move the table: re-read
// context->heap afterwards and hold what must survive as a root. 0 after
// printing the out-of-memory message.
uint64_t ScriptHeapAllocate(ScriptContext *context);
// Marks an entry and everything it reaches, with a work list instead of recursion.
bool ScriptHeapMark(ScriptContext *context, uint64_t index);
// Runs a collection now, as an allocation that found no free entry does
// (the table doubles when a fifth or less was freed).
bool ScriptHeapCollect(ScriptContext *context);
// Releases an entry's memory by kind (a handle calls its destructor) and makes it free.
void ScriptHeapFreeEntry(ScriptContext *context, uint64_t index);

// A string's bytes and length, turning a concatenation into a string in place
// first; null and other kinds give the empty text. False on out-of-memory.
bool ScriptFlattenString(ScriptContext *context, uint64_t index, const uint8_t **bytes, uint64_t *length);
// Length of a string or concatenation entry; 0 for anything else.
uint64_t ScriptStringLength(const ScriptContext *context, uint64_t index);
// Copies the bytes of a string or concatenation (its parts in order) to destination.
bool ScriptCopyStringBytes(ScriptContext *context, uint64_t index, uint8_t *destination);

// New entries; 0 on out-of-memory. The caller makes them reachable.
uint64_t ScriptHeapNewString(ScriptContext *context, const void *bytes, uint64_t length);
// A string entry that takes over bytes from ScriptMemoryAllocate (freed on failure).
uint64_t ScriptHeapAdoptString(ScriptContext *context, uint8_t *bytes, uint64_t length);
// A struct of count fields with those values and flags (both may be null for all 0).
uint64_t ScriptHeapNewStruct(ScriptContext *context, const uint64_t *fields, const uint8_t *flags, uint64_t count);

// Counted memory: the limit of the context applies; a failure prints the
// out-of-memory message once and gives null.
void *ScriptMemoryAllocate(ScriptContext *context, uint64_t bytes);
void *ScriptMemoryReallocate(ScriptContext *context, void *pointer, uint64_t oldBytes, uint64_t newBytes);
void ScriptMemoryFree(ScriptContext *context, void *pointer, uint64_t bytes);
// Prints the out-of-memory message the first time and marks the run as out of memory.
void ScriptReportOutOfMemory(ScriptContext *context);

// Accessors for the packed fields.
inline uint32_t ScriptListCount(const ScriptHeapEntry *entry) { return static_cast<uint32_t>(entry->a); }
inline uint32_t ScriptListCapacity(const ScriptHeapEntry *entry) { return static_cast<uint32_t>(entry->a >> 32); }
inline void ScriptListSetSize(ScriptHeapEntry *entry, uint64_t count, uint64_t capacity) {
  entry->a = (count & 0xFFFFFFFFu) | (capacity << 32);
}
inline uint64_t *ScriptListItems(const ScriptHeapEntry *entry) { return reinterpret_cast<uint64_t *>(entry->b); }
// Maps keep their allocated pair count in the high half of a.
inline uint32_t ScriptMapCount(const ScriptHeapEntry *entry) { return static_cast<uint32_t>(entry->a); }
inline uint32_t ScriptMapCapacity(const ScriptHeapEntry *entry) { return static_cast<uint32_t>(entry->a >> 32); }
inline uint64_t *ScriptMapPairs(const ScriptHeapEntry *entry) { return reinterpret_cast<uint64_t *>(entry->b); }
inline const uint8_t *ScriptStringBytes(const ScriptHeapEntry *entry) {
  return reinterpret_cast<const uint8_t *>(entry->b);
}
inline uint64_t *ScriptStructFields(const ScriptHeapEntry *entry) { return reinterpret_cast<uint64_t *>(entry->b); }
// The flag of field i sits at byte -1-i before the field array.
inline uint8_t *ScriptStructFlag(const ScriptHeapEntry *entry, uint64_t field) {
  return reinterpret_cast<uint8_t *>(entry->b) - 1 - field;
}
// Bytes of a struct block of n fields: the flag area rounded up to 8, then the fields.
inline uint64_t ScriptStructFlagArea(uint64_t fieldCount) { return (fieldCount + 7) & ~uint64_t(7); }
inline uint32_t ScriptConcatenationLeft(const ScriptHeapEntry *entry) { return static_cast<uint32_t>(entry->a); }
inline uint32_t ScriptConcatenationRight(const ScriptHeapEntry *entry) {
  return static_cast<uint32_t>(entry->a >> 32);
}
