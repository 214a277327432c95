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

// {====== Calls and returns ======}

int ScriptMachineCall(ScriptMachine *machine, uint64_t function, uint64_t returnOffset) {
  ScriptContext *context = machine->context;
  ScriptTask *task = machine->task;
  if (function == 0) {
    ScriptReportRuntimeError(context, machine->offset, "Function pointer was null.\n");
    return SCRIPT_STOP;
  }
  uint64_t marks = 0;
  for (;;) {
    if (function >= context->heapCount) return SCRIPT_MALFORMED;
    const ScriptHeapEntry *entry = &context->heap[function];
    if (entry->kind == NODE_FUNCTION_POINTER_TYPE) break;
    if (entry->kind == OP_FUNCTION_DISCARD) {
      marks |= ScriptFrameDiscard;
    } else if (entry->kind == OP_FUNCTION_ASSERT) {
      marks |= ScriptFrameAssert;
    } else if (entry->kind == OP_FUNCTION_CURRY) {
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
  if (context->stepLimited && context->stepsLeft-- == 0) {
    ScriptReportRuntimeError(context, machine->offset, "%s", ScriptStepLimitMessage);
    return SCRIPT_STOP;
  }
  task->frames[task->frameDepth++] = ScriptFrameMake(returnOffset, machine->base, marks);
  machine->base = static_cast<int64_t>(task->localCount) - 1;
  machine->position = context->heap[function].a;
  return SCRIPT_CONTINUE;
}

int ScriptMachineReturn(ScriptMachine *machine, uint64_t errorOffset) {
  ScriptTask *task = machine->task;
  task->localCount = static_cast<uint64_t>(machine->base + 1);
  if (task->frameDepth == 0) return ScriptTaskEndOfRun(machine);
  uint64_t frame = task->frames[task->frameDepth - 1];
  if (frame & (ScriptFrameDiscard | ScriptFrameAssert)) {
    if (task->depth == 0) return SCRIPT_MALFORMED;
    uint64_t value = task->stack[--task->depth];
    if ((frame & ScriptFrameAssert) && value == 0) {
      ScriptReportRuntimeError(machine->context, errorOffset,
                               "Return value was false on an asserting function pointer.\n");
      return SCRIPT_STOP;
    }
  }
  task->frameDepth--;
  machine->base = ScriptFrameBase(frame);
  machine->position = ScriptFrameReturnOffset(frame);
  if (machine->base < -1 || static_cast<uint64_t>(machine->base + 1) > task->localCount) return SCRIPT_MALFORMED;
  return SCRIPT_CONTINUE;
}

// {====== Host calls ======}

// The host-call instruction, after its frame was pushed by the call.
static int ScriptMachineExternalCall(ScriptMachine *machine) {
  const uint8_t *operand;
  if (!ScriptMachineOperand(machine, 2, &operand)) return SCRIPT_MALFORMED;
  uint16_t row = ScriptReadU16(operand);
  if (row >= ScriptHostFunctionCount) return SCRIPT_MALFORMED;
  const ScriptExternalFunction *function = &ScriptHostFunctionTable[row];
  ScriptContext *context = machine->context;
  ScriptTask *task = machine->task;
  int kind;
  uint64_t value;
  if (function->builtin) {
    value = 0;
    kind = function->builtin(context, &value);
    if (kind < 1) return kind;
    if (kind == SCRIPT_RETURN_BLOCK) return ScriptTaskBlockInBuiltin(machine);
    if (task->blockedInBuiltin) {
      task->blockedInBuiltin = false;
      context->blockedCount--;
    }
  } else if (function->host) {
    task->popCounter = 0;
    task->pendingKind = SCRIPT_RETURN_VOID;
    task->pendingValue = 0;
    if (!function->host(context)) return SCRIPT_STOP;
    if (task->popCounter > task->depth) return SCRIPT_MALFORMED;
    task->depth -= task->popCounter;
    kind = task->pendingKind;
    value = task->pendingValue;
  } else {
    return SCRIPT_MALFORMED;
  }
  int pushed = ScriptPushCallbackResult(context, kind, value);
  if (pushed != SCRIPT_CONTINUE) return pushed;
  return ScriptMachineReturn(machine, machine->offset);
}

// {====== The loop ======}

// Signed arithmetic through unsigned words, so overflow wraps without
// undefined behaviour.
static inline uint64_t ScriptShiftCount(uint64_t count) { return count & 63; }

static inline double ScriptAsDouble(uint64_t bits) {
  double value;
  memcpy(&value, &bits, 8);
  return value;
}
static inline uint64_t ScriptAsBits(double value) {
  uint64_t bits;
  memcpy(&bits, &value, 8);
  return bits;
}

static int64_t ScriptTruncateDouble(double value) {
  if (isnan(value)) return 0;
  if (value >= 9223372036854775808.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value);
}

int ScriptRunFunction(uint64_t offset, ScriptContext *context) {
  ScriptMachine machine;
  machine.context = context;
  machine.task = context->currentTask;
  machine.code = context->builder->code;
  machine.length = context->builder->length;
  machine.offset = offset;
  machine.position = offset;
  machine.base = static_cast<int64_t>(machine.task->localCount) - 1;
  machine.result = 0;
  machine.finished = false;
  const uint8_t *const code = machine.code;
  const uint64_t length = machine.length;

  // Registers of the running task; written back before every handler that
  // looks at the task and read again after it.
  ScriptTask *task = machine.task;
  uint64_t *stack = task->stack;
  uint8_t *flags = task->stackFlags;
  uint64_t depth = task->depth;
  uint64_t position = machine.position;
  int64_t base = machine.base;

#define SCRIPT_SAVE()          \
  do {                         \
    task->depth = depth;       \
    machine.position = position; \
    machine.base = base;       \
  } while (0)
#define SCRIPT_LOAD()              \
  do {                             \
    task = machine.task;           \
    stack = task->stack;           \
    flags = task->stackFlags;      \
    depth = task->depth;           \
    position = machine.position;   \
    base = machine.base;           \
  } while (0)
#define SCRIPT_NEED(count) \
  if (depth < (count)) goto malformed
#define SCRIPT_OPERAND(count) \
  if (length - position < (count)) goto malformed
#define SCRIPT_RUNTIME_ERROR(...)                                       \
  do {                                                                  \
    SCRIPT_SAVE();                                                      \
    ScriptReportRuntimeError(context, machine.offset, __VA_ARGS__);     \
    return 0;                                                           \
  } while (0)
#define SCRIPT_PUSH_CHECK() \
  if (depth >= ScriptStackCapacity) SCRIPT_RUNTIME_ERROR("Stack overflow.\n")
// Not wrapped in do-while: its continue must reach the loop.
#define SCRIPT_HANDLER_RESULT(r)                           \
  {                                                        \
    int handled = (r);                                     \
    if (handled == SCRIPT_CONTINUE) {                      \
      SCRIPT_LOAD();                                       \
      continue;                                            \
    }                                                      \
    if (handled == SCRIPT_FINISHED) return machine.result; \
    return handled;                                        \
  }

  for (;;) {
    if (position >= length) goto malformed;
    machine.offset = position;
    uint8_t opcode = code[position++];
    switch (opcode) {
      // {====== Stack and control ======}
      case TOKEN_NUMBER:
        SCRIPT_OPERAND(8);
        SCRIPT_PUSH_CHECK();
        stack[depth] = ScriptReadU64(code + position);
        flags[depth++] = 0;
        position += 8;
        continue;
      case TOKEN_ZERO:
      case TOKEN_NULL:
        SCRIPT_PUSH_CHECK();
        stack[depth] = 0;
        flags[depth++] = opcode == TOKEN_NULL;
        continue;
      case OP_DROP:
        SCRIPT_NEED(1);
        depth--;
        continue;
      case OP_DUPLICATE:
        SCRIPT_NEED(1);
        SCRIPT_PUSH_CHECK();
        stack[depth] = stack[depth - 1];
        flags[depth] = flags[depth - 1];
        depth++;
        continue;
      case OP_SWAP: {
        SCRIPT_NEED(2);
        uint64_t value = stack[depth - 1];
        uint8_t flag = flags[depth - 1];
        stack[depth - 1] = stack[depth - 2];
        flags[depth - 1] = flags[depth - 2];
        stack[depth - 2] = value;
        flags[depth - 2] = flag;
        continue;
      }
      case OP_ROTATE: {
        SCRIPT_NEED(3);
        uint64_t value = stack[depth - 3];
        uint8_t flag = flags[depth - 3];
        stack[depth - 3] = stack[depth - 2];
        flags[depth - 3] = flags[depth - 2];
        stack[depth - 2] = stack[depth - 1];
        flags[depth - 2] = flags[depth - 1];
        stack[depth - 1] = value;
        flags[depth - 1] = flag;
        continue;
      }
      case OP_JUMP:
      case TOKEN_IF:
      case TOKEN_LOGICAL_AND:
      case TOKEN_LOGICAL_OR: {
        SCRIPT_OPERAND(4);
        int32_t relative = static_cast<int32_t>(ScriptReadU32(code + position));
        uint64_t target = position + static_cast<uint64_t>(static_cast<int64_t>(relative));
        bool jump = true;
        if (opcode == TOKEN_IF) {
          SCRIPT_NEED(1);
          jump = stack[--depth] == 0;
        } else if (opcode != OP_JUMP) {
          SCRIPT_NEED(1);
          jump = (stack[depth - 1] != 0) == (opcode == TOKEN_LOGICAL_OR);
          if (!jump) depth--;
        }
        if (!jump) {
          position += 4;
          continue;
        }
        if (relative <= 0 && context->stepLimited && context->stepsLeft-- == 0)
          SCRIPT_RUNTIME_ERROR("%s", ScriptStepLimitMessage);
        position = target;
        continue;
      }
      case TOKEN_ASSERT:
        SCRIPT_NEED(1);
        if (stack[--depth] == 0) SCRIPT_RUNTIME_ERROR("Assertion failed.\n");
        continue;
      case OP_END:
        SCRIPT_SAVE();
        SCRIPT_HANDLER_RESULT(ScriptTaskEndOfRun(&machine));

      // {====== Integers ======}
      case TOKEN_ADD:
        SCRIPT_NEED(2);
        depth--;
        stack[depth - 1] += stack[depth];
        flags[depth - 1] = 0;
        continue;
      case TOKEN_SUBTRACT:
        SCRIPT_NEED(2);
        depth--;
        stack[depth - 1] -= stack[depth];
        flags[depth - 1] = 0;
        continue;
      case TOKEN_MULTIPLY:
        SCRIPT_NEED(2);
        depth--;
        stack[depth - 1] *= stack[depth];
        flags[depth - 1] = 0;
        continue;
      case TOKEN_DIVIDE: {
        SCRIPT_NEED(2);
        int64_t right = static_cast<int64_t>(stack[depth - 1]);
        int64_t left = static_cast<int64_t>(stack[depth - 2]);
        if (right == 0) SCRIPT_RUNTIME_ERROR("Attempted division by zero.\n");
        depth--;
        stack[depth - 1] = (left == INT64_MIN && right == -1) ? static_cast<uint64_t>(INT64_MIN)
                                                                : static_cast<uint64_t>(left / right);
        flags[depth - 1] = 0;
        continue;
      }
      case NODE_NEGATE:
        SCRIPT_NEED(1);
        stack[depth - 1] = 0 - stack[depth - 1];
        flags[depth - 1] = 0;
        continue;
      case TOKEN_GREATER:
      case TOKEN_LESS:
      case TOKEN_GREATER_EQUAL:
      case TOKEN_LESS_EQUAL:
      case TOKEN_DOUBLE_EQUAL:
      case TOKEN_NOT_EQUAL: {
        SCRIPT_NEED(2);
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
        continue;
      }
      case TOKEN_LOGICAL_NOT:
        SCRIPT_NEED(1);
        stack[depth - 1] = stack[depth - 1] == 0;
        flags[depth - 1] = 0;
        continue;
      case TOKEN_SHIFT_LEFT:
        SCRIPT_NEED(2);
        depth--;
        stack[depth - 1] <<= ScriptShiftCount(stack[depth]);
        flags[depth - 1] = 0;
        continue;
      case TOKEN_SHIFT_RIGHT:
        SCRIPT_NEED(2);
        depth--;
        stack[depth - 1] >>= ScriptShiftCount(stack[depth]);
        flags[depth - 1] = 0;
        continue;
      case TOKEN_BITWISE_OR:
        SCRIPT_NEED(2);
        depth--;
        stack[depth - 1] |= stack[depth];
        flags[depth - 1] = 0;
        continue;
      case TOKEN_BITWISE_AND:
        SCRIPT_NEED(2);
        depth--;
        stack[depth - 1] &= stack[depth];
        flags[depth - 1] = 0;
        continue;
      case TOKEN_BITWISE_XOR:
        SCRIPT_NEED(2);
        depth--;
        stack[depth - 1] ^= stack[depth];
        flags[depth - 1] = 0;
        continue;
      case TOKEN_BITWISE_NOT:
        SCRIPT_NEED(1);
        stack[depth - 1] = ~stack[depth - 1];
        flags[depth - 1] = 0;
        continue;

      // {====== Floats ======}
      case OP_FLOAT_ADD:
      case OP_FLOAT_SUBTRACT:
      case OP_FLOAT_MULTIPLY:
      case OP_FLOAT_DIVIDE: {
        SCRIPT_NEED(2);
        double right = ScriptAsDouble(stack[depth - 1]);
        double left = ScriptAsDouble(stack[depth - 2]);
        double value = opcode == OP_FLOAT_ADD        ? left + right
                       : opcode == OP_FLOAT_SUBTRACT ? left - right
                       : opcode == OP_FLOAT_MULTIPLY ? left * right
                                                     : left / right;
        depth--;
        stack[depth - 1] = ScriptAsBits(value);
        flags[depth - 1] = 0;
        continue;
      }
      case OP_FLOAT_NEGATE:
        SCRIPT_NEED(1);
        stack[depth - 1] = ScriptAsBits(-ScriptAsDouble(stack[depth - 1]));
        flags[depth - 1] = 0;
        continue;
      case OP_FLOAT_GREATER:
      case OP_FLOAT_LESS:
      case OP_FLOAT_GREATER_EQUAL:
      case OP_FLOAT_LESS_EQUAL:
      case OP_FLOAT_EQUAL:
      case OP_FLOAT_NOT_EQUAL: {
        SCRIPT_NEED(2);
        double right = ScriptAsDouble(stack[depth - 1]);
        double left = ScriptAsDouble(stack[depth - 2]);
        bool value = opcode == OP_FLOAT_GREATER         ? left > right
                     : opcode == OP_FLOAT_LESS          ? left < right
                     : opcode == OP_FLOAT_GREATER_EQUAL ? left >= right
                     : opcode == OP_FLOAT_LESS_EQUAL    ? left <= right
                     : opcode == OP_FLOAT_EQUAL         ? left == right
                                                        : left != right;
        depth--;
        stack[depth - 1] = value;
        flags[depth - 1] = 0;
        continue;
      }
      case OP_INT_TO_FLOAT:
        SCRIPT_NEED(1);
        stack[depth - 1] = ScriptAsBits(static_cast<double>(static_cast<int64_t>(stack[depth - 1])));
        flags[depth - 1] = 0;
        continue;
      case OP_FLOAT_TRUNCATE:
        SCRIPT_NEED(1);
        stack[depth - 1] = static_cast<uint64_t>(ScriptTruncateDouble(ScriptAsDouble(stack[depth - 1])));
        flags[depth - 1] = 0;
        continue;

      // {====== Variables and locals ======}
      case NODE_BLOCK:
      case NODE_FUNCTION_BODY: {
        SCRIPT_OPERAND(2);
        uint64_t count = ScriptReadU16(code + position);
        position += 2;
        SCRIPT_OPERAND(count);
        if (opcode == NODE_FUNCTION_BODY) SCRIPT_NEED(count);
        uint64_t first = task->localCount;
        if (first + count > ScriptLocalLimit) {
          SCRIPT_SAVE();
          ScriptReportOutOfMemory(context);
          return 0;
        }
        if (first + count > task->localCapacity) {
          SCRIPT_SAVE();
          if (!ScriptTaskReserveLocals(context, task, first + count)) return 0;
        }
        if (count) {
          uint64_t *locals = task->locals + first;
          uint8_t *localFlags = task->localFlags + first;
          memcpy(localFlags, code + position, count);
          if (opcode == NODE_FUNCTION_BODY) {
            for (uint64_t i = 0; i < count; i++) locals[i] = stack[--depth];
          } else {
            memset(locals, 0, count * 8);
          }
        }
        task->localCount = first + count;
        position += count;
        continue;
      }
      case OP_DROP_LOCALS: {
        SCRIPT_OPERAND(2);
        uint64_t count = ScriptReadU16(code + position);
        position += 2;
        if (task->localCount < count) goto malformed;
        task->localCount -= count;
        continue;
      }
      case NODE_IDENTIFIER: {
        SCRIPT_OPERAND(4);
        int64_t slot = static_cast<int32_t>(ScriptReadU32(code + position));
        position += 4;
        uint64_t value;
        uint8_t flag;
        if (slot < 0) {
          uint64_t index = static_cast<uint64_t>(base - slot);
          if (base - slot < 0 || index >= task->localCount) goto malformed;
          value = task->locals[index];
          flag = task->localFlags[index];
        } else {
          if (static_cast<uint64_t>(slot) >= context->globalCount) goto malformed;
          value = context->globals[slot];
          flag = context->globalFlags[slot];
        }
        if (depth >= ScriptStackCapacity) {
          SCRIPT_SAVE();
          ScriptPrint("Stack overflow.\n");
          return -1;
        }
        stack[depth] = value;
        flags[depth++] = flag;
        continue;
      }
      case TOKEN_EQUALS: {
        SCRIPT_OPERAND(4);
        SCRIPT_NEED(1);
        int64_t slot = static_cast<int32_t>(ScriptReadU32(code + position));
        position += 4;
        depth--;
        if (slot < 0) {
          uint64_t index = static_cast<uint64_t>(base - slot);
          if (base - slot < 0 || index >= task->localCount || task->localFlags[index] != flags[depth])
            goto malformed;
          task->locals[index] = stack[depth];
        } else {
          if (static_cast<uint64_t>(slot) >= context->globalCount || context->globalFlags[slot] != flags[depth])
            goto malformed;
          context->globals[slot] = stack[depth];
        }
        continue;
      }

      // {====== Calls ======}
      case NODE_CALL:
        SCRIPT_NEED(1);
        if (!flags[depth - 1]) goto malformed;
        depth--;
        SCRIPT_SAVE();
        SCRIPT_HANDLER_RESULT(ScriptMachineCall(&machine, stack[depth], position));
      case OP_RETURN:
        SCRIPT_SAVE();
        SCRIPT_HANDLER_RESULT(ScriptMachineReturn(&machine, machine.offset));
      case TOKEN_EXTCALL:
        SCRIPT_SAVE();
        SCRIPT_HANDLER_RESULT(ScriptMachineExternalCall(&machine));
      case OP_CALL_NATIVE:
        goto malformed;

      // {====== Tasks ======}
      case OP_FUNCTION_ASYNC:
        SCRIPT_SAVE();
        SCRIPT_HANDLER_RESULT(ScriptTaskStart(&machine));
      case TOKEN_AWAIT:
        SCRIPT_SAVE();
        SCRIPT_HANDLER_RESULT(ScriptTaskAwait(&machine));

      default: {
        ScriptInstructionHandler handler = ScriptHeapInstructions.handlers[opcode];
        if (!handler) {
          SCRIPT_SAVE();
          ScriptPrint("Unknown command %d.\n", opcode);
          return -1;
        }
        SCRIPT_SAVE();
        SCRIPT_HANDLER_RESULT(handler(&machine));
      }
    }
  }
malformed:
  SCRIPT_SAVE();
  return -1;
#undef SCRIPT_SAVE
#undef SCRIPT_LOAD
#undef SCRIPT_NEED
#undef SCRIPT_OPERAND
#undef SCRIPT_RUNTIME_ERROR
#undef SCRIPT_PUSH_CHECK
#undef SCRIPT_HANDLER_RESULT
}
