// The run-time records of one script run: heap entries, tasks with their
// stacks, host-function rows and the context that every run-time function takes.
#pragma once
#include <stdint.h>

#include "script/module.h"

struct FunctionBuilder;
struct ScriptCompileState;
struct ScriptContext;

// One entry of the managed heap table. Fields a and b hold, by kind:
//   HEAP_FREE                   a next free index (0 ends the list)
//   NODE_FUNCTION_POINTER_TYPE  a code offset
//   NODE_LIST_TYPE              a count (low 32) and capacity (high 32), b item array
//   NODE_MAP_INT/STR_TYPE       a count, b array of key-value pairs sorted by key
//   OP_CONCATENATE              a left index (low 32) and right index (high 32), b total length
//   OP_FUNCTION_DISCARD/ASSERT  a wrapped function value
//   OP_FUNCTION_CURRY           a wrapped function value, b bound value
//   TOKEN_STR                   a length, b byte pointer (none for length 0)
//   TOKEN_STRUCT                a field count, b field array; flag of field i at byte -1-i
//   TOKEN_ERR                   a success flag, b success value or error string
//   TOKEN_HANDLETYPE            a destructor, b host pointer
//   TOKEN_ANYTYPE               a type reference (index into the builder's type table), b value
// The reference flag says whether list items, map values, or the value held by
// an err, anytype or curry entry are heap references.
struct ScriptHeapEntry {
  uint8_t kind;
  uint8_t mark;
  uint8_t referenceFlag;
  uint32_t pins;
  uint64_t a;
  uint64_t b;
};
static_assert(sizeof(ScriptHeapEntry) == 24, "heap entries are 24-byte records");

// A pinned count at this value cannot be raised.
const uint32_t ScriptPinLimit = 0xFFFFFFFFu;

// Fixed sizes of a task's inline stacks.
const uint64_t ScriptStackCapacity = 50;
const uint64_t ScriptFrameCapacity = 300;

// How a host function or built-in hands its result to the machine.
enum ScriptReturnKind : int32_t {
  SCRIPT_RETURN_VOID = 1,
  SCRIPT_RETURN_SCALAR = 2,
  SCRIPT_RETURN_REFERENCE = 3,
  SCRIPT_RETURN_BLOCK = 4,
  SCRIPT_RETURN_SUCCESS_SCALAR = 5,
  SCRIPT_RETURN_SUCCESS_REFERENCE = 6,
  SCRIPT_RETURN_ERROR = 7,
};

struct ScriptTask;

// Where a waiting task is registered: the awaited task and the position in
// its waiter array. Kept as a pair, since waiter arrays move when they grow.
struct ScriptWaitSlot {
  ScriptTask *task;
  uint64_t index;
};

// One cooperative task: its locals, value stack and call frames. A frame word
// packs the return offset (bits 0-29), the discard mark (30), the assert mark
// (31) and the caller's local base as a signed 30-bit number (32-61).
struct ScriptTask {
  uint64_t *locals;
  uint8_t *localFlags;
  uint64_t localCount;
  uint64_t localCapacity;
  uint64_t stack[ScriptStackCapacity];
  uint8_t stackFlags[ScriptStackCapacity];
  uint64_t depth;
  uint64_t capacity;
  uint64_t frames[ScriptFrameCapacity];
  uint64_t frameDepth;
  uint64_t savedPosition;
  int64_t savedBase;
  uint64_t id;
  int64_t wakeValue;
  ScriptTask *next;
  ScriptTask *previous;
  ScriptTask *readyNext;
  ScriptTask *readyPrevious;
  ScriptTask **waiters;  // an empty slot is null: that waiter was woken by another task
  uint64_t waiterCount;
  uint64_t waiterCapacity;
  ScriptWaitSlot *waitSlots;
  uint64_t waitSlotCount;
  uint64_t waitSlotCapacity;
  bool suspended;
  bool startedByAsync;
  bool blockedInBuiltin;
  uint64_t popCounter;
  uint64_t pendingValue;
  int32_t pendingKind;
};

// A host function returns nonzero to let the script go on, 0 to stop the run.
typedef int (*ScriptHostFunction)(ScriptContext *context);
// A built-in removes its own arguments, writes its result to *result and
// returns a ScriptReturnKind, 0 (run-time error reported) or -1 (malformed).
typedef int (*ScriptBuiltinFunction)(ScriptContext *context, uint64_t *result);
// Called with the host pointer when a handle entry is freed.
typedef void (*ScriptHandleDestructor)(ScriptContext *context, void *pointer);

// One row of the host-function table; exactly one of the two functions is set.
struct ScriptExternalFunction {
  const char *name;  // not copied: outlives the run
  ScriptBuiltinFunction builtin;
  ScriptHostFunction host;
};

// Bounds a host sets on a run. Memory counts the heap table and every
// payload (string bytes, list, map and struct arrays, task records); a run
// that would pass it stops with the out-of-memory message. Steps count
// backward jumps and calls; 0 means no step limit.
struct ScriptLimits {
  uint64_t memoryLimit;
  uint64_t stepLimit;
};

// The default memory cap of a run: 512 MiB.
const uint64_t ScriptDefaultMemoryLimit = uint64_t(512) << 20;

// The run-time context of one run.
struct ScriptContext {
  uint64_t *globals;
  uint8_t *globalFlags;
  uint64_t globalCount;
  ScriptHeapEntry *heap;
  uint64_t freeHead;
  uint64_t heapCount;
  FunctionBuilder *builder;
  ScriptCompileState *compile;  // working fields of module compilation
  ScriptModule *inputModule;
  ScriptTask *currentTask;
  ScriptTask *tasks;       // all live tasks, newest first
  ScriptTask *readyTasks;  // head of the last-in first-out ready queue
  uint64_t lastTaskId;
  uint32_t blockedCount;
  // Limits and their counters.
  uint64_t memoryUsed;
  uint64_t memoryLimit;
  uint64_t stepsLeft;  // counts down when stepLimited
  bool stepLimited;
  bool outOfMemory;  // set once the out-of-memory message was printed
  // The code as the machine runs it: a copy of the builder's code with
  // fused instructions and an end marker (script/vm_prepare.h).
  uint8_t *preparedCode;
  uint64_t preparedLength;
  // Work list of the collector's marking and of string copies, kept between uses.
  uint64_t *work;
  uint64_t workCount;
  uint64_t workCapacity;
};


// The host-function table of the run under way (rows 0 "Log" and 1
// "RandomInt", then the caller's), process-wide for one ScriptExecute: the
// #extcall binding looks names up in it and the machine indexes it by row.
extern const ScriptExternalFunction *ScriptHostFunctionTable;
extern uint64_t ScriptHostFunctionCount;
