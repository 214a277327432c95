// The code as the machine runs it: a copy of the run's code in which common
// instruction sequences start with a fused opcode, followed by end markers.
#include "script/vm_prepare.h"

#include <string.h>

#include "script/codegen.h"
#include "script/disassemble.h"
#include "script/heap.h"
#include "script/token_kinds.h"

namespace {

// The operators accepted after a local and a number in ScriptFusionAt. With another operator that
// sequence is left unfused.
bool ScriptIsFusableOperator(uint8_t opcode) {
  switch (opcode) {
    case TOKEN_ADD:
    case TOKEN_SUBTRACT:
    case TOKEN_MULTIPLY:
    case TOKEN_GREATER:
    case TOKEN_LESS:
    case TOKEN_GREATER_EQUAL:
    case TOKEN_LESS_EQUAL:
    case TOKEN_DOUBLE_EQUAL:
    case TOKEN_NOT_EQUAL:
    case TOKEN_SHIFT_LEFT:
    case TOKEN_SHIFT_RIGHT:
    case TOKEN_BITWISE_OR:
    case TOKEN_BITWISE_AND:
    case TOKEN_BITWISE_XOR:
      return true;
    default:
      return false;
  }
}

// The offset must not be beyond length, or the unsigned difference would wrap and let the reads
// run past the end.
bool ScriptIsEmptyBlockAt(const uint8_t *code, uint64_t length, uint64_t offset) {
  return length - offset >= 3 && code[offset] == NODE_BLOCK && code[offset + 1] == 0 && code[offset + 2] == 0;
}

// The fused opcode for the sequence starting at offset (an instruction of
// size bytes), or 0.
uint8_t ScriptFusionAt(const uint8_t *code, uint64_t length, uint64_t offset, uint64_t size) {
  if (code[offset] == NODE_FUNCTION_BODY) {
    uint64_t next = offset + size;
    if (!ScriptIsEmptyBlockAt(code, length, next)) return 0;
    // The first block took 3 bytes that are known to exist, so next + 3 is still within length.
    return ScriptIsEmptyBlockAt(code, length, next + 3) ? SCRIPT_FUSED_BODY_BLOCKS : SCRIPT_FUSED_BODY_BLOCK;
  }
  if (code[offset] == TOKEN_ADD) return length - offset >= 2 && code[offset + 1] == OP_RETURN ? SCRIPT_FUSED_ADD_RETURN : 0;
  if (code[offset] != NODE_IDENTIFIER || length - offset < 5) return 0;
  int32_t slot;
  memcpy(&slot, code + offset + 1, 4);
  uint64_t next = offset + 5;
  // A slot that is not negative is a global, which fuses only with a call. Negative slots are
  // locals and go on to the longer patterns.
  if (slot >= 0) return next < length && code[next] == NODE_CALL ? SCRIPT_FUSED_GLOBAL_CALL : 0;
  if (next < length && code[next] == OP_RETURN) return SCRIPT_FUSED_LOCAL_RETURN;
  // A number takes 9 bytes, its opcode and 8 of value, so the operator is at next + 9 and the two
  // need 10 bytes.
  if (length - next < 10 || code[next] != TOKEN_NUMBER || !ScriptIsFusableOperator(code[next + 9])) return 0;
  uint64_t after = next + 10;
  uint8_t op = code[next + 9];
  if (after < length && code[after] == TOKEN_IF) {
    if (op != TOKEN_LESS) return SCRIPT_FUSED_LOCAL_IMMEDIATE_IF;
    uint64_t fallThrough = after + 5;
    // With the local at offset 0, the number is at 5, the operator at 14, the TOKEN_IF at 15 and
    // the block at 20 to 22, so 8 bytes are needed from after.
    if (length - after >= 8 && code[fallThrough] == NODE_BLOCK && code[fallThrough + 1] == 0 &&
        code[fallThrough + 2] == 0)
      return SCRIPT_FUSED_LOCAL_LESS_IF_BLOCK;
    return SCRIPT_FUSED_LOCAL_LESS_IF;
  }
  // The store must name the same slot as the load, as in adding a number to a local in place.
  if (length - after >= 5 && code[after] == TOKEN_EQUALS && memcmp(code + after + 1, code + offset + 1, 4) == 0) {
    if (op != TOKEN_ADD) return SCRIPT_FUSED_LOCAL_IMMEDIATE_STORE;
    uint64_t rest = after + 5;
    // The longest pattern is tried first, since a shorter result would hide it.
    if (length - rest >= 8 && code[rest] == OP_DROP_LOCALS && code[rest + 1] == 0 && code[rest + 2] == 0 &&
        code[rest + 3] == OP_JUMP)
      return SCRIPT_FUSED_LOCAL_ADD_STORE_DROP_JUMP;
    if (length - rest >= 5 && code[rest] == OP_JUMP) return SCRIPT_FUSED_LOCAL_ADD_STORE_JUMP;
    return SCRIPT_FUSED_LOCAL_ADD_STORE;
  }
  return SCRIPT_FUSED_LOCAL_IMMEDIATE;
}

}  // namespace

bool ScriptPrepareCode(ScriptContext *context) {
  const FunctionBuilder *builder = context->builder;
  // The existing copy is kept while the builder's length is unchanged.
  if (context->preparedCode && context->preparedLength == builder->length) return true;
  ScriptPreparedCodeFree(context);
  uint64_t length = builder->length;
  uint8_t *copy = static_cast<uint8_t *>(ScriptMemoryAllocate(context, length + ScriptPreparedPadding));
  if (!copy) return false;
  if (length) memcpy(copy, builder->code, length);
  memset(copy + length, SCRIPT_CODE_END_MARKER, ScriptPreparedPadding);
  // Instruction starts as the code decodes from the beginning: the code is
  // preludes and function bodies laid end to end.
  for (uint64_t offset = 0; offset < length;) {
    uint64_t size = ScriptInstructionLength(builder->code, length, offset);
    // An instruction that cannot be measured ends the fusing, and the rest stays as copied.
    if (size == 0) break;
    uint8_t fused = ScriptFusionAt(builder->code, length, offset, size);
    // Only the first byte changes, so operands and offsets stay as they were. Matching reads the
    // builder's code, so fused bytes in the copy cannot disturb later matches.
    if (fused) copy[offset] = fused;
    offset += size;
  }
  context->preparedCode = copy;
  context->preparedLength = length;
  return true;
}

// The size freed must include the padding, as allocated. Clearing the pointer makes a second call
// do nothing.
void ScriptPreparedCodeFree(ScriptContext *context) {
  if (context->preparedCode)
    ScriptMemoryFree(context, context->preparedCode, context->preparedLength + ScriptPreparedPadding);
  context->preparedCode = nullptr;
  context->preparedLength = 0;
}
