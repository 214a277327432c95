// The script virtual machine: running a function's bytecode on the current
// task, the run-time error report with its back trace, and the handler interface.
#pragma once
#include <stdarg.h>
#include <stdint.h>
#include <string.h>

#include "script/context.h"

// Runs the function at offset on the context's current task until it returns:
// 1 when it returned and no other task is left, 0 after a run-time error
// (reported) or a host function's stop, -1 for malformed code.
int ScriptRunFunction(uint64_t offset, ScriptContext *context);

// A run-time error: the header with the line and module of the line entry at
// exactly offset (line 0 and "??" when none), the message, the source line
// and the back trace of the current task.
void ScriptReportRuntimeError(ScriptContext *context, uint64_t offset, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// The back trace of a task: the line of offset, then one line per frame from
// the top down (for a task from :async() without its starting call).
void ScriptPrintBackTrace(ScriptContext *context, uint64_t offset, const ScriptTask *task, const char *indent);

// The state of the machine that instruction handlers see and change. The
// handler runs with position just after the opcode byte; it reads its
// operands from there and leaves position at the next instruction (or at a
// jump's target). Task switches change task and base.
struct ScriptMachine {
  ScriptContext *context;
  ScriptTask *task;
  const uint8_t *code;
  uint64_t length;
  uint64_t offset;    // offset of the instruction being run
  uint64_t position;  // next byte to read
  int64_t base;       // local base of the running function
  int result;         // the run's result once finished is set
  bool finished;
};

// What a run that passes the host's step limit reports.
constexpr char ScriptStepLimitMessage[] = "The script ran past its step limit.\n";

// Handler results: go on, run-time error (reported), malformed code.
const int SCRIPT_CONTINUE = 1;
const int SCRIPT_STOP = 0;
const int SCRIPT_MALFORMED = -1;
// A handler that ended the run (tasks finished, deadlock) sets finished and
// result and returns this.
const int SCRIPT_FINISHED = 2;

typedef int (*ScriptInstructionHandler)(ScriptMachine *machine);

// Handlers of the heap instructions, by opcode; null where the loop handles
// the opcode itself or none exists.
struct ScriptHandlerTable {
  ScriptInstructionHandler handlers[256];
};
extern const ScriptHandlerTable ScriptHeapInstructions;

// Frame words: return offset in bits 0-29, discard mark 30, assert mark 31,
// caller's base as a signed 30-bit number in bits 32-61.
const uint64_t ScriptFrameDiscard = uint64_t(1) << 30;
const uint64_t ScriptFrameAssert = uint64_t(1) << 31;
inline uint64_t ScriptFrameMake(uint64_t returnOffset, int64_t base, uint64_t marks) {
  return (returnOffset & 0x3FFFFFFFu) | marks | ((static_cast<uint64_t>(base) & 0x3FFFFFFFu) << 32);
}
inline uint64_t ScriptFrameReturnOffset(uint64_t frame) { return frame & 0x3FFFFFFFu; }
inline int64_t ScriptFrameBase(uint64_t frame) {
  int64_t base = static_cast<int64_t>((frame >> 32) & 0x3FFFFFFFu);
  return base >= 0x20000000 ? base - 0x40000000 : base;
}
// The most locals a task may hold, so that every base fits its 30 bits.
const uint64_t ScriptLocalLimit = uint64_t(1) << 28;

// Operand reads, little-endian and unaligned; the caller checked the bounds.
inline uint16_t ScriptReadU16(const uint8_t *bytes) {
  uint16_t value;
  memcpy(&value, bytes, 2);
  return value;
}
inline uint32_t ScriptReadU32(const uint8_t *bytes) {
  uint32_t value;
  memcpy(&value, bytes, 4);
  return value;
}
inline uint64_t ScriptReadU64(const uint8_t *bytes) {
  uint64_t value;
  memcpy(&value, bytes, 8);
  return value;
}

// Takes count operand bytes at the machine's position into *operand (null
// to skip); false when they run past the code.
inline bool ScriptMachineOperand(ScriptMachine *machine, uint64_t count, const uint8_t **operand) {
  if (machine->length - machine->position < count) return false;
  if (operand) *operand = machine->code + machine->position;
  machine->position += count;
  return true;
}

// Pushes onto the running task's stack; false when it is full.
inline bool ScriptMachinePush(ScriptMachine *machine, uint64_t value, uint8_t reference) {
  ScriptTask *task = machine->task;
  if (task->depth >= ScriptStackCapacity) return false;
  task->stack[task->depth] = value;
  task->stackFlags[task->depth] = reference;
  task->depth++;
  return true;
}

// The entry a stack slot names when it is a reference below the heap count;
// null otherwise (malformed code).
inline ScriptHeapEntry *ScriptMachineReference(ScriptMachine *machine, uint64_t slot) {
  ScriptTask *task = machine->task;
  if (!task->stackFlags[slot] || task->stack[slot] >= machine->context->heapCount) return nullptr;
  return &machine->context->heap[task->stack[slot]];
}

// Call steps shared by the call instruction and a new task: follow the
// wrapper chain from the function value, push the frame and enter the
// function. Returns a handler result.
int ScriptMachineCall(ScriptMachine *machine, uint64_t function, uint64_t returnOffset);
// The return steps shared by OP_RETURN and host calls, after the result is
// on the stack. errorOffset is where a failed assert mark is reported.
int ScriptMachineReturn(ScriptMachine *machine, uint64_t errorOffset);
