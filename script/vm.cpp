// The script virtual machine's interpreter loop: stack and control
// instructions, variables, calls and returns, integer and float arithmetic.
#include "script/vm.h"

#include <math.h>

#include "script/codegen.h"
#include "script/heap.h"
#include "script/host.h"
#include "script/print.h"
#include "script/task.h"
#include "script/token_kinds.h"
#include "script/vm_heap.h"
#include "script/vm_prepare.h"

// {====== Calls and returns ======}

int ScriptMachineCall(ScriptMachine *machine, uint64_t function, uint64_t returnOffset) {
  ScriptContext *context = machine->context;
  ScriptTask *task = machine->task;
  // Heap index 0 stands for null. A script can get here with it, so it is a reported runtime
  // error, while an index beyond the heap means malformed code.
  if (function == 0) {
    ScriptReportRuntimeError(context, machine->offset, "Function pointer was null.\n");
    return SCRIPT_STOP;
  }
  // Collects what the wrappers ask for. It is stored in the frame, where ScriptMachineReturn acts
  // on it.
  uint64_t marks = 0;
  // Peels wrappers off until a plain function is left, each wrapper naming the next value in a.
  // For a discard around a curry around F, the mark is set, the bound argument is pushed, and F is
  // entered.
  for (;;) {
    if (function >= context->heapCount) return SCRIPT_MALFORMED;
    const ScriptHeapEntry *entry = &context->heap[function];
    if (entry->kind == NODE_FUNCTION_POINTER_TYPE) break;
    if (entry->kind == OP_FUNCTION_DISCARD) {
      marks |= ScriptFrameDiscard;
    } else if (entry->kind == OP_FUNCTION_ASSERT) {
      marks |= ScriptFrameAssert;
    } else if (entry->kind == OP_FUNCTION_CURRY) {
      // The bound argument lands on top of those the caller pushed. NODE_FUNCTION_BODY fills its
      // locals from the top of the stack, so with a single curry it becomes the first local.
      if (!ScriptMachinePush(machine, entry->b, entry->referenceFlag)) {
        ScriptReportRuntimeError(context, machine->offset, "Stack overflow.\n");
        return SCRIPT_STOP;
      }
    } else {
      return SCRIPT_MALFORMED;
    }
    function = entry->a;
  }
  if (task->frameDepth >= ScriptFrameCapacity) {
    ScriptReportRuntimeError(context, machine->offset, "Back trace overflow.\n");
    return SCRIPT_STOP;
  }
  // A call costs a step like a jump that does not go forward, so recursion is bounded as loops
  // are. The test reads the count before lowering it: with one step left this call still goes
  // through, and the next is stopped.
  if (context->stepLimited && context->stepsLeft-- == 0) {
    ScriptReportRuntimeError(context, machine->offset, "%s", ScriptStepLimitMessage);
    return SCRIPT_STOP;
  }
  // Checked before the frame is pushed, so that a bad offset does not leave a frame behind.
  if (context->heap[function].a >= machine->length) return SCRIPT_MALFORMED;
  task->frames[task->frameDepth++] = ScriptFrameMake(returnOffset, machine->base, marks);
  // The callee's locals begin right above base. With 5 locals in use base becomes 4, and slot -1
  // is index 4 - (-1) = 5. With none in use base is -1 and slot -1 is index 0.
  machine->base = static_cast<int64_t>(task->localCount) - 1;
  machine->position = context->heap[function].a;
  return SCRIPT_CONTINUE;
}

int ScriptMachineReturn(ScriptMachine *machine, uint64_t errorOffset) {
  ScriptTask *task = machine->task;
  // Drops the function's locals together with those of blocks still open: with base at 4 the count
  // goes back to 5.
  task->localCount = static_cast<uint64_t>(machine->base + 1);
  // No caller is left in this task, so what happens next is decided by the end of the run.
  if (task->frameDepth == 0) return ScriptTaskEndOfRun(machine);
  uint64_t frame = task->frames[task->frameDepth - 1];
  // Either mark takes the returned value off the stack, so the caller finds nothing there. Only
  // the assert mark also looks at the value.
  if (frame & (ScriptFrameDiscard | ScriptFrameAssert)) {
    if (task->depth == 0) return SCRIPT_MALFORMED;
    uint64_t value = task->stack[--task->depth];
    if ((frame & ScriptFrameAssert) && value == 0) {
      ScriptReportRuntimeError(machine->context, errorOffset,
                               "Return value was false on an asserting function pointer.\n");
      return SCRIPT_STOP;
    }
  }
  // The frame goes only after the assert check, so it is still in place when that error is
  // reported.
  task->frameDepth--;
  machine->base = ScriptFrameBase(frame);
  machine->position = ScriptFrameReturnOffset(frame);
  // The restored base may be -1 but no lower, and may not reach beyond the locals that remain. A
  // position equal to length is let through: the prepared copy has an end marker there, which the
  // loop answers as malformed.
  if (machine->base < -1 || static_cast<uint64_t>(machine->base + 1) > task->localCount ||
      machine->position > machine->length)
    return SCRIPT_MALFORMED;
  return SCRIPT_CONTINUE;
}

// {====== Host calls ======}

// The host-call instruction, after its frame was pushed by the call.
static int ScriptMachineExternalCall(ScriptMachine *machine) {
  const uint8_t *operand;
  if (!ScriptMachineOperand(machine, 2, &operand)) return SCRIPT_MALFORMED;
  uint16_t row = ScriptReadU16(operand);
  // The row number comes from the code, so it is checked before it indexes the table.
  if (row >= ScriptHostFunctionCount) return SCRIPT_MALFORMED;
  const ScriptExternalFunction *function = &ScriptHostFunctionTable[row];
  ScriptContext *context = machine->context;
  ScriptTask *task = machine->task;
  int kind;
  uint64_t value;
  // The two kinds of function hand back results differently. A builtin returns the kind and writes
  // the value through a pointer; a host function leaves both in the task, along with the number of
  // arguments to pop.
  if (function->builtin) {
    value = 0;
    kind = function->builtin(context, &value);
    // A number below 1 is not a result: it is passed on as it is, with nothing pushed and the
    // frame kept.
    if (kind < 1) return kind;
    // The task has to wait, so no result is pushed here and the function does not return yet.
    if (kind == SCRIPT_RETURN_BLOCK) return ScriptTaskBlockInBuiltin(machine);
    // The builtin had blocked before and has now come through. Clearing the flag together with
    // lowering the count keeps one wait from being subtracted twice.
    if (task->blockedInBuiltin) {
      task->blockedInBuiltin = false;
      context->blockedCount--;
    }
  } else if (function->host) {
    // Reset before the call, so that a host function which sets nothing pops nothing and returns
    // void, rather than repeating the result of an earlier call.
    task->popCounter = 0;
    task->pendingKind = SCRIPT_RETURN_VOID;
    task->pendingValue = 0;
    if (!function->host(context)) return SCRIPT_STOP;
    // Tested before the subtraction, which would wrap if more were popped than the stack holds.
    if (task->popCounter > task->depth) return SCRIPT_MALFORMED;
    // The arguments leave the stack only after the host function has run, so it can read them
    // during the call.
    task->depth -= task->popCounter;
    kind = task->pendingKind;
    value = task->pendingValue;
  } else {
    return SCRIPT_MALFORMED;
  }
  int pushed = ScriptPushCallbackResult(context, kind, value);
  if (pushed != SCRIPT_CONTINUE) return pushed;
  // The result is pushed first, then the frame is left by the ordinary return, so discard and
  // assert wrappers work on host functions as they do on script functions.
  return ScriptMachineReturn(machine, machine->offset);
}

// {====== The loop ======}

// Signed arithmetic through unsigned words, so overflow wraps without
// undefined behaviour.
static inline uint64_t ScriptShiftCount(uint64_t count) { return count & 63; }

// Copies the bits without converting the number, and without the aliasing trouble of a pointer
// cast: the word 0x3FF0000000000000 reads as 1.0.
static inline double ScriptAsDouble(uint64_t bits) {
  double value;
  memcpy(&value, &bits, 8);
  return value;
}
// A float must go through this before it is stored in a stack word; plain assignment would convert
// it, turning 1.5 into 1.
static inline uint64_t ScriptAsBits(double value) {
  uint64_t bits;
  memcpy(&bits, &value, 8);
  return bits;
}

// Casting NaN or a value outside the range of int64_t is undefined, so those cases are settled
// first. The upper bound is 2^63 with >=, because INT64_MAX has no exact double. Inside the range
// the fraction is cut off: -2.7 gives -2.
static int64_t ScriptTruncateDouble(double value) {
  if (isnan(value)) return 0;
  if (value >= 9223372036854775808.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value);
}

// Runs the current task from offset until the run ends or a handler stops it. Reported errors
// raised in the loop return 0, malformed code and unknown instructions -1. The task's counters and
// the position live in local variables meanwhile, so a handler must be called between SCRIPT_SAVE
// and SCRIPT_LOAD: without the first it would see old counters, without the second the loop would
// go on with its own old copies.
int ScriptRunFunction(uint64_t offset, ScriptContext *context) {
  ScriptMachine machine;
  machine.context = context;
  machine.task = context->currentTask;
  // Has to come before preparedCode and preparedLength are read.
  if (!ScriptPrepareCode(context)) return 0;
  machine.code = context->preparedCode;
  machine.length = context->preparedLength;
  machine.offset = offset;
  machine.position = offset;
  machine.base = static_cast<int64_t>(machine.task->localCount) - 1;
  machine.result = 0;
  machine.finished = false;
  // code is the prepared copy, which ends in markers, so reading the opcode
  // at any position up to length needs no check; original is the builder's.
  const uint8_t *const code = machine.code;
  // Shows which instruction really stands at an offset where the prepared copy holds a fused
  // opcode. The fused handlers and op_default depend on both arrays using the same offsets.
  const uint8_t *const original = context->builder->code;
  const uint64_t length = machine.length;
  if (offset >= length) return -1;

  // Registers of the running task; written back before every handler that
  // looks at the task and read again after it.
  ScriptTask *task = machine.task;
  uint64_t *stack = task->stack;
  uint8_t *flags = task->stackFlags;
  uint64_t depth = task->depth;
  uint64_t position = machine.position;
  // Stays on the opcode while position moves over the operands. Errors are reported at this
  // offset.
  uint64_t start = position;  // offset of the instruction being run
  int64_t base = machine.base;
  uint64_t *locals = task->locals;
  uint8_t *localFlags = task->localFlags;
  uint64_t localCount = task->localCount;
  // Globals do not change size while code runs.
  uint64_t *const globals = context->globals;
  uint8_t *const globalFlags = context->globalFlags;
  const uint64_t globalCount = context->globalCount;
  // Can be kept in a constant because the flag is fixed for the run; stepsLeft changes and is
  // therefore reached through context.
  const bool stepLimited = context->stepLimited;

// The stack and the locals are written straight into the task's arrays. Only the counters, the
// offsets and base are held back and need storing.
#define SCRIPT_SAVE()            \
  do {                           \
    task->depth = depth;         \
    task->localCount = localCount; \
    machine.offset = start;      \
    machine.position = position; \
    machine.base = base;         \
  } while (0)
// Begins with machine.task, since a handler may have put another task there. The array pointers
// are fetched again as well, because locals can be moved when they grow.
#define SCRIPT_LOAD()              \
  do {                             \
    task = machine.task;           \
    stack = task->stack;           \
    flags = task->stackFlags;      \
    depth = task->depth;           \
    locals = task->locals;         \
    localFlags = task->localFlags; \
    localCount = task->localCount; \
    position = machine.position;   \
    base = machine.base;           \
  } while (0)
// Expands to an if without an else, so an else written after it would attach to the macro's if.
#define SCRIPT_NEED(count) \
  if (depth < (count)) goto malformed
// Written as a subtraction so that a large count cannot overflow the sum; position must not be
// beyond length. At position 98 of 100 an operand of 4 bytes fails.
#define SCRIPT_OPERAND(count) \
  if (length - position < (count)) goto malformed
// Leaves ScriptRunFunction with 0. The message carries the start of the instruction, which
// SCRIPT_SAVE has just put into machine.offset.
#define SCRIPT_RUNTIME_ERROR(...)                                       \
  do {                                                                  \
    SCRIPT_SAVE();                                                      \
    ScriptReportRuntimeError(context, machine.offset, __VA_ARGS__);     \
    return 0;                                                           \
  } while (0)
#define SCRIPT_PUSH_CHECK() \
  if (depth >= ScriptStackCapacity) SCRIPT_RUNTIME_ERROR("Stack overflow.\n")
// Each instruction ends by jumping straight to the next one's code through
// the label table, so every instruction has a branch of its own to predict.
#define SCRIPT_DISPATCH()                        \
  do {                                           \
    start = position;                            \
    opcode = code[position++];                   \
    goto *labels[opcode];                        \
  } while (0)
// An empty block (NODE_BLOCK 0) and dropping no locals (OP_DROP_LOCALS 0)
// do nothing; the code is full of them around blocks, so the instructions
// that meet them most step over them. Their operand bytes are read from the
// copy, whose end markers are never 0, so a cut-off one is not skipped.
#define SCRIPT_IS_NOTHING(at, op) ((ScriptReadU32(code + (at)) & 0xFFFFFFu) == (op))
// The comparison keeps the low three bytes of a four-byte read: the opcode in the lowest, the
// 16-bit count above it. Equality with the bare opcode thus means a count of 0. One such
// instruction is stepped over, not a run of them.
#define SCRIPT_SKIP_EMPTY_BLOCK(at) \
  if (SCRIPT_IS_NOTHING(at, NODE_BLOCK)) (at) += 3
#define SCRIPT_SKIP_EMPTY_DROP(at) \
  if (SCRIPT_IS_NOTHING(at, OP_DROP_LOCALS)) (at) += 3
  uint8_t opcode;
  uint64_t function;
  // Holds an entry for all 256 byte values, so the jump needs no range check. Opcodes not named
  // below go to op_default, which looks for a handler elsewhere. Taking the address of a label is
  // a GNU extension that GCC and Clang support.
  void *labels[256];
  for (void *&label : labels) label = &&op_default;
  labels[SCRIPT_CODE_END_MARKER] = &&op_end_marker;
  // The three forms compute the same value and part ways at the end of the shared handler,
  // according to opcode.
  labels[SCRIPT_FUSED_LOCAL_IMMEDIATE] = &&op_fused_local_immediate;
  labels[SCRIPT_FUSED_LOCAL_IMMEDIATE_IF] = &&op_fused_local_immediate;
  labels[SCRIPT_FUSED_LOCAL_IMMEDIATE_STORE] = &&op_fused_local_immediate;
  labels[SCRIPT_FUSED_GLOBAL_CALL] = &&op_fused_global_call;
  labels[SCRIPT_FUSED_LOCAL_LESS_IF] = &&op_fused_local_less_if;
  labels[SCRIPT_FUSED_LOCAL_ADD_STORE] = &&op_fused_local_add_store;
  labels[SCRIPT_FUSED_LOCAL_LESS_IF_BLOCK] = &&op_fused_local_less_if_block;
  labels[SCRIPT_FUSED_LOCAL_ADD_STORE_DROP_JUMP] = &&op_fused_local_add_store_drop_jump;
  labels[SCRIPT_FUSED_LOCAL_ADD_STORE_JUMP] = &&op_fused_local_add_store_jump;
  labels[SCRIPT_FUSED_LOCAL_RETURN] = &&op_fused_local_return;
  labels[SCRIPT_FUSED_ADD_RETURN] = &&op_fused_add_return;
  // The two forms differ in how many empty blocks follow the body, which the handler works out
  // from opcode.
  labels[SCRIPT_FUSED_BODY_BLOCK] = &&op_fused_body_blocks;
  labels[SCRIPT_FUSED_BODY_BLOCKS] = &&op_fused_body_blocks;
  labels[NODE_BLOCK] = &&op_NODE_BLOCK;
  labels[NODE_CALL] = &&op_NODE_CALL;
  labels[NODE_FUNCTION_BODY] = &&op_NODE_FUNCTION_BODY;
  labels[NODE_IDENTIFIER] = &&op_NODE_IDENTIFIER;
  labels[NODE_NEGATE] = &&op_NODE_NEGATE;
  labels[OP_CALL_NATIVE] = &&op_OP_CALL_NATIVE;
  labels[OP_DROP] = &&op_OP_DROP;
  labels[OP_DROP_LOCALS] = &&op_OP_DROP_LOCALS;
  labels[OP_DUPLICATE] = &&op_OP_DUPLICATE;
  labels[OP_END] = &&op_OP_END;
  labels[OP_FLOAT_ADD] = &&op_OP_FLOAT_ADD;
  labels[OP_FLOAT_DIVIDE] = &&op_OP_FLOAT_DIVIDE;
  labels[OP_FLOAT_EQUAL] = &&op_OP_FLOAT_EQUAL;
  labels[OP_FLOAT_GREATER] = &&op_OP_FLOAT_GREATER;
  labels[OP_FLOAT_GREATER_EQUAL] = &&op_OP_FLOAT_GREATER_EQUAL;
  labels[OP_FLOAT_LESS] = &&op_OP_FLOAT_LESS;
  labels[OP_FLOAT_LESS_EQUAL] = &&op_OP_FLOAT_LESS_EQUAL;
  labels[OP_FLOAT_MULTIPLY] = &&op_OP_FLOAT_MULTIPLY;
  labels[OP_FLOAT_NEGATE] = &&op_OP_FLOAT_NEGATE;
  labels[OP_FLOAT_NOT_EQUAL] = &&op_OP_FLOAT_NOT_EQUAL;
  labels[OP_FLOAT_SUBTRACT] = &&op_OP_FLOAT_SUBTRACT;
  labels[OP_FLOAT_TRUNCATE] = &&op_OP_FLOAT_TRUNCATE;
  labels[OP_FUNCTION_ASYNC] = &&op_OP_FUNCTION_ASYNC;
  labels[OP_INT_TO_FLOAT] = &&op_OP_INT_TO_FLOAT;
  labels[OP_JUMP] = &&op_OP_JUMP;
  labels[OP_RETURN] = &&op_OP_RETURN;
  labels[OP_MAP_INT_LOAD] = &&op_OP_MAP_INT_LOAD;
  labels[OP_MAP_INT_STORE] = &&op_OP_MAP_INT_STORE;
  labels[OP_ROTATE] = &&op_OP_ROTATE;
  labels[OP_SWAP] = &&op_OP_SWAP;
  labels[TOKEN_ADD] = &&op_TOKEN_ADD;
  labels[TOKEN_ASSERT] = &&op_TOKEN_ASSERT;
  labels[TOKEN_AWAIT] = &&op_TOKEN_AWAIT;
  labels[TOKEN_BITWISE_AND] = &&op_TOKEN_BITWISE_AND;
  labels[TOKEN_BITWISE_NOT] = &&op_TOKEN_BITWISE_NOT;
  labels[TOKEN_BITWISE_OR] = &&op_TOKEN_BITWISE_OR;
  labels[TOKEN_BITWISE_XOR] = &&op_TOKEN_BITWISE_XOR;
  labels[TOKEN_DIVIDE] = &&op_TOKEN_DIVIDE;
  labels[TOKEN_DOUBLE_EQUAL] = &&op_TOKEN_DOUBLE_EQUAL;
  labels[TOKEN_EQUALS] = &&op_TOKEN_EQUALS;
  labels[TOKEN_EXTCALL] = &&op_TOKEN_EXTCALL;
  labels[TOKEN_GREATER] = &&op_TOKEN_GREATER;
  labels[TOKEN_GREATER_EQUAL] = &&op_TOKEN_GREATER_EQUAL;
  labels[TOKEN_IF] = &&op_TOKEN_IF;
  labels[TOKEN_LESS] = &&op_TOKEN_LESS;
  labels[TOKEN_LESS_EQUAL] = &&op_TOKEN_LESS_EQUAL;
  labels[TOKEN_LOGICAL_AND] = &&op_TOKEN_LOGICAL_AND;
  labels[TOKEN_LOGICAL_NOT] = &&op_TOKEN_LOGICAL_NOT;
  labels[TOKEN_LOGICAL_OR] = &&op_TOKEN_LOGICAL_OR;
  labels[TOKEN_MULTIPLY] = &&op_TOKEN_MULTIPLY;
  labels[TOKEN_NOT_EQUAL] = &&op_TOKEN_NOT_EQUAL;
  labels[TOKEN_NULL] = &&op_TOKEN_NULL;
  labels[TOKEN_NUMBER] = &&op_TOKEN_NUMBER;
  labels[TOKEN_SHIFT_LEFT] = &&op_TOKEN_SHIFT_LEFT;
  labels[TOKEN_SHIFT_RIGHT] = &&op_TOKEN_SHIFT_RIGHT;
  labels[TOKEN_SUBTRACT] = &&op_TOKEN_SUBTRACT;
  labels[TOKEN_ZERO] = &&op_TOKEN_ZERO;

// Not wrapped in do-while, so that it reads as the statement it ends with.
#define SCRIPT_HANDLER_RESULT(r)                           \
  {                                                        \
    int handled = (r);                                     \
    if (handled == SCRIPT_CONTINUE) {                      \
      SCRIPT_LOAD();                                       \
      SCRIPT_DISPATCH();                                   \
    }                                                      \
    if (handled == SCRIPT_FINISHED) return machine.result; \
    return handled;                                        \
  }

  SCRIPT_DISPATCH();
      // {====== Stack and control ======}
      op_TOKEN_NUMBER:
        SCRIPT_OPERAND(8);
        // The check must come before the write at stack[depth], which would otherwise land behind
        // the array.
        SCRIPT_PUSH_CHECK();
        stack[depth] = ScriptReadU64(code + position);
        flags[depth++] = 0;
        position += 8;
        SCRIPT_DISPATCH();
      op_TOKEN_ZERO:
      op_TOKEN_NULL:
        SCRIPT_PUSH_CHECK();
        stack[depth] = 0;
        // Zero and null are the same word and differ in the flag that marks a reference. NODE_CALL
        // therefore takes null and ends in the null pointer error, but treats a plain 0 as
        // malformed.
        flags[depth++] = opcode == TOKEN_NULL;
        SCRIPT_DISPATCH();
      op_OP_DROP:
        SCRIPT_NEED(1);
        depth--;
        SCRIPT_DISPATCH();
      op_OP_DUPLICATE:
        SCRIPT_NEED(1);
        SCRIPT_PUSH_CHECK();
        // A value and its flag move as a pair throughout; copying one without the other would turn
        // a number into a reference or the reverse.
        stack[depth] = stack[depth - 1];
        flags[depth] = flags[depth - 1];
        depth++;
        SCRIPT_DISPATCH();
      op_OP_SWAP: {
        SCRIPT_NEED(2);
        uint64_t value = stack[depth - 1];
        uint8_t flag = flags[depth - 1];
        stack[depth - 1] = stack[depth - 2];
        flags[depth - 1] = flags[depth - 2];
        stack[depth - 2] = value;
        flags[depth - 2] = flag;
        SCRIPT_DISPATCH();
      }
      // Brings the third value to the top and moves the two above it down: a b c becomes a stack
      // of b c a.
      op_OP_ROTATE: {
        SCRIPT_NEED(3);
        uint64_t value = stack[depth - 3];
        uint8_t flag = flags[depth - 3];
        stack[depth - 3] = stack[depth - 2];
        flags[depth - 3] = flags[depth - 2];
        stack[depth - 2] = stack[depth - 1];
        flags[depth - 2] = flags[depth - 1];
        stack[depth - 1] = value;
        flags[depth - 1] = flag;
        SCRIPT_DISPATCH();
      }
      op_OP_JUMP:
      op_TOKEN_IF:
      op_TOKEN_LOGICAL_AND:
      op_TOKEN_LOGICAL_OR: {
        SCRIPT_OPERAND(4);
        int32_t relative = static_cast<int32_t>(ScriptReadU32(code + position));
        // The distance counts from the operand, not from the opcode. A jump at 10 has its operand
        // at 11, so a distance of 4 leads to 15, the next instruction. Going back past 0 wraps to
        // a huge number, which the comparison with length catches.
        uint64_t target = position + static_cast<uint64_t>(static_cast<int64_t>(relative));
        bool jump = true;
        if (opcode == TOKEN_IF) {
          SCRIPT_NEED(1);
          // The condition is popped whether or not the jump is taken.
          jump = stack[--depth] == 0;
        } else if (opcode != OP_JUMP) {
          SCRIPT_NEED(1);
          // Short circuit: "and" jumps on zero, "or" on anything else, and the left value stays on
          // the stack as the result. Without the jump it is dropped, and the right operand's value
          // takes its place.
          jump = (stack[depth - 1] != 0) == (opcode == TOKEN_LOGICAL_OR);
          if (!jump) depth--;
        }
        if (!jump) {
          position += 4;
          SCRIPT_DISPATCH();
        }
        if (target >= length) goto malformed;
        // Jumps that go forward are free, since a loop needs one that does not. The order of the
        // tests matters: stepsLeft goes down only when a limit is set and the jump counts.
        if (relative <= 0 && stepLimited && context->stepsLeft-- == 0)
          SCRIPT_RUNTIME_ERROR("%s", ScriptStepLimitMessage);
        position = target;
        SCRIPT_DISPATCH();
      }
      op_TOKEN_ASSERT:
        SCRIPT_NEED(1);
        if (stack[--depth] == 0) SCRIPT_RUNTIME_ERROR("Assertion failed.\n");
        SCRIPT_DISPATCH();
      op_OP_END:
        SCRIPT_SAVE();
        // On SCRIPT_CONTINUE the loop goes on with the task that machine.task names by then, on
        // SCRIPT_FINISHED it returns machine.result, and any other status is returned unchanged.
        SCRIPT_HANDLER_RESULT(ScriptTaskEndOfRun(&machine));

      // {====== Integers ======}
      op_TOKEN_ADD:
        SCRIPT_NEED(2);
        // After this, depth is the slot of the right operand and depth - 1 that of the left, which
        // receives the result.
        depth--;
        stack[depth - 1] += stack[depth];
        // The result is a number, so the slot's flag is cleared even if the left operand carried
        // one.
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();
      op_TOKEN_SUBTRACT:
        SCRIPT_NEED(2);
        depth--;
        // The left operand was pushed first: with 7 and then 2 on the stack this leaves 5.
        stack[depth - 1] -= stack[depth];
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();
      op_TOKEN_MULTIPLY:
        SCRIPT_NEED(2);
        depth--;
        stack[depth - 1] *= stack[depth];
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();
      op_TOKEN_DIVIDE: {
        SCRIPT_NEED(2);
        int64_t right = static_cast<int64_t>(stack[depth - 1]);
        int64_t left = static_cast<int64_t>(stack[depth - 2]);
        // Tested before depth changes, so both operands are still on the stack when the error is
        // reported.
        if (right == 0) SCRIPT_RUNTIME_ERROR("Attempted division by zero.\n");
        depth--;
        // The quotient of INT64_MIN and -1 would be 2^63, which does not fit and is undefined in
        // C++. It wraps to INT64_MIN, the same answer that negating INT64_MIN gives.
        stack[depth - 1] = (left == INT64_MIN && right == -1) ? static_cast<uint64_t>(INT64_MIN)
                                                                : static_cast<uint64_t>(left / right);
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();
      }
      op_NODE_NEGATE:
        SCRIPT_NEED(1);
        stack[depth - 1] = 0 - stack[depth - 1];
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();
      op_TOKEN_GREATER:
      op_TOKEN_LESS:
      op_TOKEN_GREATER_EQUAL:
      op_TOKEN_LESS_EQUAL:
      op_TOKEN_DOUBLE_EQUAL:
      op_TOKEN_NOT_EQUAL: {
        SCRIPT_NEED(2);
        // Stack words are unsigned, so they are turned into signed values first; otherwise -1 < 0
        // would be false. The flags are not compared, so two references are equal when their words
        // are.
        int64_t right = static_cast<int64_t>(stack[depth - 1]);
        int64_t left = static_cast<int64_t>(stack[depth - 2]);
        bool value = opcode == TOKEN_GREATER         ? left > right
                     : opcode == TOKEN_LESS          ? left < right
                     : opcode == TOKEN_GREATER_EQUAL ? left >= right
                     : opcode == TOKEN_LESS_EQUAL    ? left <= right
                     : opcode == TOKEN_DOUBLE_EQUAL  ? left == right
                                                     : left != right;
        depth--;
        stack[depth - 1] = value;
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();
      }
      op_TOKEN_LOGICAL_NOT:
        SCRIPT_NEED(1);
        stack[depth - 1] = stack[depth - 1] == 0;
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();
      op_TOKEN_SHIFT_LEFT:
        SCRIPT_NEED(2);
        depth--;
        // The count is taken modulo 64, so shifting by 65 shifts by 1 and shifting by -1 shifts by
        // 63. A count of 64 or more would be undefined without the mask.
        stack[depth - 1] <<= ScriptShiftCount(stack[depth]);
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();
      op_TOKEN_SHIFT_RIGHT:
        SCRIPT_NEED(2);
        depth--;
        // The word is unsigned, so zeros move in from the left: -1 >> 1 gives 9223372036854775807
        // and not -1.
        stack[depth - 1] >>= ScriptShiftCount(stack[depth]);
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();
      op_TOKEN_BITWISE_OR:
        SCRIPT_NEED(2);
        depth--;
        stack[depth - 1] |= stack[depth];
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();
      op_TOKEN_BITWISE_AND:
        SCRIPT_NEED(2);
        depth--;
        stack[depth - 1] &= stack[depth];
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();
      op_TOKEN_BITWISE_XOR:
        SCRIPT_NEED(2);
        depth--;
        stack[depth - 1] ^= stack[depth];
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();
      op_TOKEN_BITWISE_NOT:
        SCRIPT_NEED(1);
        stack[depth - 1] = ~stack[depth - 1];
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();

      // {====== Floats ======}
      op_OP_FLOAT_ADD:
      op_OP_FLOAT_SUBTRACT:
      op_OP_FLOAT_MULTIPLY:
      op_OP_FLOAT_DIVIDE: {
        SCRIPT_NEED(2);
        double right = ScriptAsDouble(stack[depth - 1]);
        double left = ScriptAsDouble(stack[depth - 2]);
        // Division by zero is no runtime error here as it is for integers; under IEEE 754 it gives
        // an infinity or NaN.
        double value = opcode == OP_FLOAT_ADD        ? left + right
                       : opcode == OP_FLOAT_SUBTRACT ? left - right
                       : opcode == OP_FLOAT_MULTIPLY ? left * right
                                                     : left / right;
        depth--;
        stack[depth - 1] = ScriptAsBits(value);
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();
      }
      op_OP_FLOAT_NEGATE:
        SCRIPT_NEED(1);
        // Negates the double itself instead of subtracting it from zero, so 0.0 becomes -0.0.
        stack[depth - 1] = ScriptAsBits(-ScriptAsDouble(stack[depth - 1]));
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();
      op_OP_FLOAT_GREATER:
      op_OP_FLOAT_LESS:
      op_OP_FLOAT_GREATER_EQUAL:
      op_OP_FLOAT_LESS_EQUAL:
      op_OP_FLOAT_EQUAL:
      op_OP_FLOAT_NOT_EQUAL: {
        SCRIPT_NEED(2);
        double right = ScriptAsDouble(stack[depth - 1]);
        double left = ScriptAsDouble(stack[depth - 2]);
        // If either side is NaN, not-equal gives true and the other five comparisons give false.
        bool value = opcode == OP_FLOAT_GREATER         ? left > right
                     : opcode == OP_FLOAT_LESS          ? left < right
                     : opcode == OP_FLOAT_GREATER_EQUAL ? left >= right
                     : opcode == OP_FLOAT_LESS_EQUAL    ? left <= right
                     : opcode == OP_FLOAT_EQUAL         ? left == right
                                                        : left != right;
        depth--;
        stack[depth - 1] = value;
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();
      }
      op_OP_INT_TO_FLOAT:
        SCRIPT_NEED(1);
        // The word is made signed first, so that -1 becomes -1.0 and not about 1.8e19. Integers
        // beyond 2^53 may be rounded.
        stack[depth - 1] = ScriptAsBits(static_cast<double>(static_cast<int64_t>(stack[depth - 1])));
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();
      op_OP_FLOAT_TRUNCATE:
        SCRIPT_NEED(1);
        stack[depth - 1] = static_cast<uint64_t>(ScriptTruncateDouble(ScriptAsDouble(stack[depth - 1])));
        flags[depth - 1] = 0;
        SCRIPT_DISPATCH();

      // {====== Variables and locals ======}
      op_NODE_BLOCK:
      op_NODE_FUNCTION_BODY: {
        // The instruction is the opcode, a 16-bit count and then one flag byte per local. A block
        // and a function body differ in where the first values come from: zeros or the stack.
        SCRIPT_OPERAND(2);
        uint64_t count = ScriptReadU16(code + position);
        position += 2;
        SCRIPT_OPERAND(count);
        // A function body takes its arguments from the stack, one for each local it opens here.
        if (opcode == NODE_FUNCTION_BODY) SCRIPT_NEED(count);
        uint64_t first = localCount;
        if (count) {
          if (first + count > ScriptLocalLimit) {
            SCRIPT_SAVE();
            ScriptReportOutOfMemory(context);
            return 0;
          }
          if (first + count > task->localCapacity) {
            SCRIPT_SAVE();
            // Growing can move both arrays, so the pointers held in local variables are fetched
            // again right after.
            if (!ScriptTaskReserveLocals(context, task, first + count)) return 0;
            locals = task->locals;
            localFlags = task->localFlags;
          }
          if (opcode == NODE_FUNCTION_BODY) {
            for (uint64_t i = 0; i < count; i++) {
              localFlags[first + i] = code[position + i];
              // Arguments come off the top, so the last one pushed becomes the first local: after
              // pushing 1 and then 2, slot -1 holds 2.
              locals[first + i] = stack[--depth];
            }
          } else {
            for (uint64_t i = 0; i < count; i++) {
              localFlags[first + i] = code[position + i];
              // The slot may still hold a value from a block that has ended, so it is cleared.
              // With a reference flag the 0 reads as null.
              locals[first + i] = 0;
            }
          }
        }
        localCount = first + count;
        position += count;
        SCRIPT_SKIP_EMPTY_BLOCK(position);
        SCRIPT_DISPATCH();
      }
      op_OP_DROP_LOCALS: {
        SCRIPT_OPERAND(2);
        uint64_t count = ScriptReadU16(code + position);
        position += 2;
        if (localCount < count) goto malformed;
        // Only the count goes down. The old words stay in the array until a later block or body
        // takes over the slots.
        localCount -= count;
        SCRIPT_DISPATCH();
      }
      op_NODE_IDENTIFIER: {
        SCRIPT_OPERAND(4);
        int64_t slot = static_cast<int32_t>(ScriptReadU32(code + position));
        position += 4;
        uint64_t value;
        uint8_t flag;
        // Negative slots are locals counted from base: with base 4, slot -1 is index 5 and slot -2
        // index 6. Slots from 0 up are globals.
        if (slot < 0) {
          uint64_t index = static_cast<uint64_t>(base - slot);
          if (index >= localCount) goto malformed;  // a negative base - slot wraps past it
          value = locals[index];
          flag = localFlags[index];
        } else {
          if (static_cast<uint64_t>(slot) >= globalCount) goto malformed;
          value = globals[slot];
          flag = globalFlags[slot];
        }
        // This overflow prints its message without a code offset and returns -1, unlike
        // SCRIPT_PUSH_CHECK. Fused sequences that start with a local fall back to this instruction
        // when the stack is nearly full, so they can end here too.
        if (depth >= ScriptStackCapacity) {
          SCRIPT_SAVE();
          ScriptPrint("Stack overflow.\n");
          return -1;
        }
        stack[depth] = value;
        flags[depth++] = flag;
        SCRIPT_DISPATCH();
      }
      op_TOKEN_EQUALS: {
        SCRIPT_OPERAND(4);
        SCRIPT_NEED(1);
        int64_t slot = static_cast<int32_t>(ScriptReadU32(code + position));
        position += 4;
        depth--;
        if (slot < 0) {
          uint64_t index = static_cast<uint64_t>(base - slot);
          // A slot keeps the flag it was opened with, and a store with a different flag is
          // malformed. This keeps a plain number out of a slot that is read as a heap index.
          if (index >= localCount || localFlags[index] != flags[depth]) goto malformed;
          locals[index] = stack[depth];
        } else {
          if (static_cast<uint64_t>(slot) >= globalCount || globalFlags[slot] != flags[depth]) goto malformed;
          globals[slot] = stack[depth];
        }
        SCRIPT_DISPATCH();
      }

      // {====== Calls ======}
      op_NODE_CALL:
        SCRIPT_NEED(1);
        // The called value must be marked as a reference, because it is used as a heap index next.
        if (!flags[depth - 1]) goto malformed;
        depth--;
        function = stack[depth];
      // Also entered from op_fused_global_call. By then function must hold the value to call and
      // position the offset to return to.
      call:
        // A plain function value is entered here; wrappers, errors and the
        // step count go through ScriptMachineCall.
        if (function && function < context->heapCount && !stepLimited &&
            task->frameDepth < ScriptFrameCapacity) {
          const ScriptHeapEntry *entry = &context->heap[function];
          if (entry->kind == NODE_FUNCTION_POINTER_TYPE && entry->a < length) {
            // Saves the caller's base, so it must come before base is moved up to the callee's.
            task->frames[task->frameDepth++] = ScriptFrameMake(position, base, 0);
            base = static_cast<int64_t>(localCount) - 1;
            position = entry->a;
            start = position;
            opcode = code[position++];
            // The label table would lead to the same place; the direct jump spares the lookup for
            // functions that open with a fused body.
            if (opcode == SCRIPT_FUSED_BODY_BLOCKS || opcode == SCRIPT_FUSED_BODY_BLOCK) goto op_fused_body_blocks;
            goto *labels[opcode];
          }
        }
        SCRIPT_SAVE();
        // ScriptMachineCall does its own checks from the beginning, since none of the state was
        // changed above.
        SCRIPT_HANDLER_RESULT(ScriptMachineCall(&machine, function, position));
      op_OP_RETURN:
        if (task->frameDepth) {
          uint64_t frame = task->frames[task->frameDepth - 1];
          int64_t callerBase = ScriptFrameBase(frame);
          uint64_t returnOffset = ScriptFrameReturnOffset(frame);
          // The short way is for frames without marks whose saved base and return offset are in
          // range. Everything else, an empty frame stack included, goes to ScriptMachineReturn.
          if (!(frame & (ScriptFrameDiscard | ScriptFrameAssert)) && callerBase >= -1 &&
              static_cast<uint64_t>(callerBase + 1) <= static_cast<uint64_t>(base + 1) && returnOffset < length) {
            // Uses the callee's base, so it has to come before base is replaced by the caller's.
            localCount = static_cast<uint64_t>(base + 1);
            task->frameDepth--;
            base = callerBase;
            position = returnOffset;
            SCRIPT_DISPATCH();
          }
        }
        SCRIPT_SAVE();
        SCRIPT_HANDLER_RESULT(ScriptMachineReturn(&machine, machine.offset));

      // {====== Fused sequences (script/vm_prepare.h) ======}
      op_fused_local_immediate: {
        // A byte of the code can have a fused opcode's value without being one. The builder's copy
        // decides: a real sequence begins there with NODE_IDENTIFIER, and anything else is run by
        // op_default.
        if (original[start] != NODE_IDENTIFIER) goto op_default;
        // Offsets from start: the local's slot at 1, the number's opcode at 5 and its value at 6,
        // the operator at 14. In the longer forms a branch or store stands at 15 with its operand
        // at 16, and the next instruction at 20.
        int64_t slot = static_cast<int32_t>(ScriptReadU32(code + start + 1));
        uint64_t index = static_cast<uint64_t>(base - slot);
        // The separate instructions would hold both operands on the stack at once, so room for two
        // is required although one value at most is pushed. If it is lacking, the fallback raises
        // the overflow.
        if (index >= localCount || depth + 2 > ScriptStackCapacity) goto fused_fallback;
        int64_t left = static_cast<int64_t>(locals[index]);
        int64_t right = static_cast<int64_t>(ScriptReadU64(code + start + 6));
        uint64_t value;
        switch (code[start + 14]) {
          case TOKEN_ADD: value = static_cast<uint64_t>(left) + static_cast<uint64_t>(right); break;
          case TOKEN_SUBTRACT: value = static_cast<uint64_t>(left) - static_cast<uint64_t>(right); break;
          case TOKEN_MULTIPLY: value = static_cast<uint64_t>(left) * static_cast<uint64_t>(right); break;
          case TOKEN_GREATER: value = left > right; break;
          case TOKEN_LESS: value = left < right; break;
          case TOKEN_GREATER_EQUAL: value = left >= right; break;
          case TOKEN_LESS_EQUAL: value = left <= right; break;
          case TOKEN_DOUBLE_EQUAL: value = left == right; break;
          case TOKEN_NOT_EQUAL: value = left != right; break;
          case TOKEN_SHIFT_LEFT: value = static_cast<uint64_t>(left) << ScriptShiftCount(static_cast<uint64_t>(right)); break;
          case TOKEN_SHIFT_RIGHT: value = static_cast<uint64_t>(left) >> ScriptShiftCount(static_cast<uint64_t>(right)); break;
          case TOKEN_BITWISE_OR: value = static_cast<uint64_t>(left | right); break;
          case TOKEN_BITWISE_AND: value = static_cast<uint64_t>(left & right); break;
          // Any operator not listed is computed as exclusive or, so only the operators above and
          // TOKEN_BITWISE_XOR may be fused into this form.
          default: value = static_cast<uint64_t>(left ^ right); break;
        }
        if (opcode == SCRIPT_FUSED_LOCAL_IMMEDIATE_IF) {
          int32_t relative = static_cast<int32_t>(ScriptReadU32(code + start + 16));
          // Counted from the branch's operand at start + 16, exactly as the plain branch does it.
          uint64_t target = start + 16 + static_cast<uint64_t>(static_cast<int64_t>(relative));
          if (value != 0) {
            position = start + 20;
            SCRIPT_DISPATCH();
          }
          // Under a step limit a jump that does not go forward is left to the plain branch, which
          // counts the step. Nothing has been changed so far, so the sequence can be run again
          // from its start.
          if (target >= length || (relative <= 0 && stepLimited)) goto fused_fallback;
          position = target;
          SCRIPT_DISPATCH();
        }
        if (opcode == SCRIPT_FUSED_LOCAL_IMMEDIATE_STORE) {
          // The result is a number and may not go into a reference slot. It is written to the slot
          // it was read from, without a look at the store's own operand, so this form suits only
          // cases such as n = n + 1.
          if (localFlags[index]) goto fused_fallback;
          locals[index] = value;
          position = start + 20;
          SCRIPT_DISPATCH();
        }
        stack[depth] = value;
        flags[depth++] = 0;
        // Just behind the operator, where the plain form of the sequence ends.
        position = start + 15;
        if (code[position] == SCRIPT_FUSED_GLOBAL_CALL) {
          // An argument worked out just before a call, as in F(n - 1).
          start = position;
          opcode = code[position++];
          goto op_fused_global_call;
        }
        SCRIPT_DISPATCH();
      }
      // The loop shapes, one label per form so that each knows its offsets.
      // A local's slot is negative, so base - slot is never below 0; a
      // malformed one still fails the unsigned compare with localCount.
#define SCRIPT_FUSED_LESS_IF(after)                                                            \
  {                                                                                            \
    if (original[start] != NODE_IDENTIFIER) goto op_default;                                   \
    uint64_t index = static_cast<uint64_t>(base - static_cast<int32_t>(ScriptReadU32(code + start + 1))); \
    if (index >= localCount || depth + 2 > ScriptStackCapacity) goto fused_fallback;           \
    if (static_cast<int64_t>(locals[index]) < static_cast<int64_t>(ScriptReadU64(code + start + 6))) { \
      position = start + (after);                                                              \
      SCRIPT_DISPATCH();                                                                       \
    }                                                                                          \
    int32_t relative = static_cast<int32_t>(ScriptReadU32(code + start + 16));                 \
    uint64_t target = start + 16 + static_cast<uint64_t>(static_cast<int64_t>(relative));      \
    if (target >= length || (relative <= 0 && stepLimited)) goto fused_fallback;               \
    SCRIPT_SKIP_EMPTY_DROP(target);                                                            \
    position = target;                                                                         \
    SCRIPT_DISPATCH();                                                                         \
  }
      op_fused_local_less_if:
        // The sequence is 20 bytes long: 5 for the local, 9 for the number, 1 for the comparison
        // and 5 for the branch. The block form adds the 3 bytes of the empty block.
        SCRIPT_FUSED_LESS_IF(20)
      op_fused_local_less_if_block:
        // The empty block after the branch does nothing.
        SCRIPT_FUSED_LESS_IF(23)
#undef SCRIPT_FUSED_LESS_IF
      op_fused_local_add_store: {
        if (original[start] != NODE_IDENTIFIER) goto op_default;
        uint64_t index = static_cast<uint64_t>(base - static_cast<int32_t>(ScriptReadU32(code + start + 1)));
        // A reference slot falls back as well, so that the plain store can refuse it as malformed.
        if (index >= localCount || depth + 2 > ScriptStackCapacity || localFlags[index]) goto fused_fallback;
        locals[index] += ScriptReadU64(code + start + 6);
        position = start + 20;
        SCRIPT_DISPATCH();
      }
      // The same followed by the loop's jump back at jump (after an
      // OP_DROP_LOCALS 0 that does nothing in the DROP_JUMP form); a jump to
      // the loop's condition goes there directly.
#define SCRIPT_FUSED_ADD_STORE_JUMP(jump)                                                      \
  {                                                                                            \
    if (original[start] != NODE_IDENTIFIER) goto op_default;                                   \
    uint64_t index = static_cast<uint64_t>(base - static_cast<int32_t>(ScriptReadU32(code + start + 1))); \
    if (index >= localCount || depth + 2 > ScriptStackCapacity || localFlags[index]) goto fused_fallback; \
    int32_t relative = static_cast<int32_t>(ScriptReadU32(code + start + (jump) + 1));         \
    uint64_t target = start + (jump) + 1 + static_cast<uint64_t>(static_cast<int64_t>(relative)); \
    if (target >= length || (relative <= 0 && stepLimited)) goto fused_fallback;               \
    locals[index] += ScriptReadU64(code + start + 6);                                          \
    start = target;                                                                            \
    opcode = code[start];                                                                      \
    position = start + 1;                                                                      \
    if (opcode == SCRIPT_FUSED_LOCAL_LESS_IF_BLOCK) goto op_fused_local_less_if_block;         \
    goto *labels[opcode];                                                                      \
  }
      op_fused_local_add_store_jump:
        // The jump's opcode stands at 20, so its distance is read at 21 and counted from there.
        // The macro makes its checks before it adds: the fallback runs the sequence from the start
        // and would otherwise add a second time.
        SCRIPT_FUSED_ADD_STORE_JUMP(20)
      op_fused_local_add_store_drop_jump:
        SCRIPT_FUSED_ADD_STORE_JUMP(23)
#undef SCRIPT_FUSED_ADD_STORE_JUMP
      op_fused_global_call: {
        if (original[start] != NODE_IDENTIFIER) goto op_default;
        int64_t slot = static_cast<int32_t>(ScriptReadU32(code + start + 1));
        // A negative slot, which names a local, becomes a huge number as unsigned and falls back
        // too. So does a global that is not a reference, leaving the plain call to refuse it.
        if (static_cast<uint64_t>(slot) >= globalCount || !globalFlags[slot] || depth >= ScriptStackCapacity)
          goto fused_fallback;
        // The function value does not pass through the stack, so depth is already what it would be
        // after the call had popped it.
        function = globals[slot];
        // Errors of the call name the call instruction.
        start += 5;
        // The call is a single byte, so this is both the next instruction and the offset to return
        // to.
        position = start + 1;
        goto call;
      }
      op_fused_local_return: {
        if (original[start] != NODE_IDENTIFIER) goto op_default;
        int64_t slot = static_cast<int32_t>(ScriptReadU32(code + start + 1));
        uint64_t index = static_cast<uint64_t>(base - slot);
        // Without a frame the plain return has to run, because it ends the task's run.
        if (index >= localCount || depth >= ScriptStackCapacity || !task->frameDepth)
          goto fused_fallback;
        uint64_t frame = task->frames[task->frameDepth - 1];
        int64_t callerBase = ScriptFrameBase(frame);
        uint64_t returnOffset = ScriptFrameReturnOffset(frame);
        // The same conditions as the plain return's own fast path.
        if ((frame & (ScriptFrameDiscard | ScriptFrameAssert)) || callerBase < -1 ||
            static_cast<uint64_t>(callerBase + 1) > static_cast<uint64_t>(base + 1) || returnOffset >= length)
          goto fused_fallback;
        stack[depth] = locals[index];
        flags[depth++] = localFlags[index];
        localCount = static_cast<uint64_t>(base + 1);
        task->frameDepth--;
        base = callerBase;
        position = returnOffset;
        SCRIPT_DISPATCH();
      }
      op_fused_add_return:
        if (original[start] != TOKEN_ADD) goto op_default;
        // Fails as the plain addition would with fewer than two values.
        if (depth < 2) goto malformed;
        depth--;
        stack[depth - 1] += stack[depth];
        flags[depth - 1] = 0;
        // The return names its own instruction.
        start++;
        position = start + 1;
        // The opcode variable still holds the fused form, which does no harm since the return
        // handler does not read it.
        goto op_OP_RETURN;
      op_fused_body_blocks: {
        if (original[start] != NODE_FUNCTION_BODY) goto op_default;
        // The prepared code holds the whole body instruction and its blocks.
        uint64_t count = ScriptReadU16(code + start + 1);
        uint64_t first = localCount;
        // Too few arguments or too little room: the plain instruction takes over, which reports
        // the error or grows the arrays. It tells a body from a block by opcode, so that has to be
        // set back first.
        if (depth < count || first + count > task->localCapacity || first + count > ScriptLocalLimit) {
          opcode = NODE_FUNCTION_BODY;
          position = start + 1;
          goto op_NODE_BLOCK;
        }
        const uint8_t *localKinds = code + start + 3;
        // One argument is handled without a loop; the result is the same as one round of the loop
        // below.
        if (count == 1) {
          localFlags[first] = localKinds[0];
          locals[first] = stack[--depth];
        } else {
          for (uint64_t i = 0; i < count; i++) {
            localFlags[first + i] = localKinds[i];
            locals[first + i] = stack[--depth];
          }
        }
        localCount = first + count;
        // Steps over the opcode, the count, the flag bytes and the empty blocks of 3 bytes each.
        // With two locals and two blocks the next instruction is at start + 3 + 2 + 6 = start +
        // 11.
        position = start + 3 + count + (opcode == SCRIPT_FUSED_BODY_BLOCKS ? 6 : 3);
        SCRIPT_DISPATCH();
      }
      fused_fallback:
        // Runs the sequence one instruction at a time from its first one.
        position = start + 1;
        // Sequences that come here begin with NODE_IDENTIFIER and have changed neither the stack
        // nor the locals. The instructions after the first are then dispatched one by one from the
        // prepared copy.
        goto op_NODE_IDENTIFIER;
      op_end_marker:
        // At or past length the code has run off its end. Inside the code the marker's value is
        // just a byte the builder wrote, so op_default deals with it.
        if (start >= length) goto malformed;
        goto op_default;
      // {====== Integer maps ======}
      // Reads and stores on a map with integer keys that need nothing more
      // than the search: a null map, another kind, a key to insert into a
      // full array and malformed operands go to the handler, which does the
      // whole instruction.
      op_OP_MAP_INT_LOAD: {
        // The key is on top, a plain number, with the map reference below it. Nothing is popped
        // until the checks are done, so op_default can still run the whole instruction.
        if (depth < 2 || flags[depth - 1] || !flags[depth - 2]) goto op_default;
        uint64_t map = stack[depth - 2];
        if (map == 0 || map >= context->heapCount) goto op_default;
        const ScriptHeapEntry *entry = &context->heap[map];
        if (entry->kind != NODE_MAP_INT_TYPE) goto op_default;
        bool found;
        const uint64_t *pairs = ScriptMapPairs(entry);
        uint64_t at = ScriptMapIntegerSearch(pairs, ScriptMapCount(entry), static_cast<int64_t>(stack[depth - 1]), &found);
        depth--;
        // Pairs lie as key and value side by side, so pair 3 has its key at word 6 and its value
        // at word 7. A missing key reads as 0, which is null in a map that holds references.
        stack[depth - 1] = found ? pairs[2 * at + 1] : 0;
        flags[depth - 1] = entry->referenceFlag;
        SCRIPT_DISPATCH();
      }
      op_OP_MAP_INT_STORE: {
        if (depth < 3 || flags[depth - 1] || !flags[depth - 2]) goto op_default;
        uint64_t map = stack[depth - 2];
        if (map == 0 || map >= context->heapCount) goto op_default;
        ScriptHeapEntry *entry = &context->heap[map];
        // From the top down the stack holds key, map and value. The value's flag must agree with
        // the map's, or numbers and references would mix in one map.
        if (entry->kind != NODE_MAP_INT_TYPE || flags[depth - 3] != entry->referenceFlag) goto op_default;
        uint64_t *pairs = ScriptMapPairs(entry);
        uint64_t count = ScriptMapCount(entry);
        int64_t key = static_cast<int64_t>(stack[depth - 1]);
        bool found = false;
        uint64_t at = count;
        // A key above the last one goes to the end without a search, which makes filling a map in
        // rising order cheap. The empty map is tested first, since it has no last pair to read.
        if (count == 0 || key > static_cast<int64_t>(pairs[2 * (count - 1)]))
          at = count;
        else
          at = ScriptMapIntegerSearch(pairs, count, key, &found);
        if (!found) {
          // The array is full, and growing it is left to the handler, which finds the stack still
          // unchanged.
          if (count >= ScriptMapCapacity(entry)) goto op_default;
          // Moves the pairs from at onward up by one pair of 16 bytes to keep the keys sorted.
          // Putting 7 among 2, 5 and 9 gives at = 2 and moves one pair. The areas can overlap,
          // hence memmove.
          memmove(pairs + 2 * (at + 1), pairs + 2 * at, (count - at) * 16);
          pairs[2 * at] = static_cast<uint64_t>(key);
          // The low 32 bits of a hold the count and the high 32 the capacity, so the capacity has
          // to be put back along with the new count.
          entry->a = (count + 1) | (static_cast<uint64_t>(ScriptMapCapacity(entry)) << 32);
        }
        // Reached both for a key that was there, whose value is replaced, and for the pair just
        // made.
        pairs[2 * at + 1] = stack[depth - 3];
        depth -= 3;
        SCRIPT_DISPATCH();
      }
      op_TOKEN_EXTCALL:
        // The saved position points at the row number, which ScriptMachineExternalCall reads
        // itself.
        SCRIPT_SAVE();
        SCRIPT_HANDLER_RESULT(ScriptMachineExternalCall(&machine));
      op_OP_CALL_NATIVE:
        // This opcode is not run by the loop; code that contains it ends as malformed.
        goto malformed;

      // {====== Tasks ======}
      op_OP_FUNCTION_ASYNC:
        SCRIPT_SAVE();
        SCRIPT_HANDLER_RESULT(ScriptTaskStart(&machine));
      op_TOKEN_AWAIT:
        SCRIPT_SAVE();
        SCRIPT_HANDLER_RESULT(ScriptTaskAwait(&machine));

      op_default: {
        // The prepared copy may hold a fused opcode here, so the instruction to look up is taken
        // from the builder's code.
        opcode = original[start];
        ScriptInstructionHandler handler = ScriptHeapInstructions.handlers[opcode];
        if (!handler) {
          SCRIPT_SAVE();
          ScriptPrint("Unknown command %d.\n", opcode);
          return -1;
        }
        // The handler finds its operands through the saved position, which stands right after the
        // opcode.
        SCRIPT_SAVE();
        SCRIPT_HANDLER_RESULT(handler(&machine));
      }
malformed:
  // Stores the counters in the task before leaving, so it does not keep the values from the last
  // save.
  SCRIPT_SAVE();
  return -1;
#undef SCRIPT_SAVE
#undef SCRIPT_LOAD
#undef SCRIPT_NEED
#undef SCRIPT_OPERAND
#undef SCRIPT_RUNTIME_ERROR
#undef SCRIPT_PUSH_CHECK
#undef SCRIPT_HANDLER_RESULT
#undef SCRIPT_DISPATCH
#undef SCRIPT_IS_NOTHING
#undef SCRIPT_SKIP_EMPTY_BLOCK
#undef SCRIPT_SKIP_EMPTY_DROP
}
