// The code buffer of a run: appending bytes and operands, jump patching, the
// line table, the type table of anytype references and the reference-type test.
#include <stdlib.h>
#include <string.h>

#include "base/array.h"
#include "script/codegen.h"
#include "script/print.h"

namespace {

// Grows the run's bytecode buffer and the two tables that go with it, all owned by one
// FunctionBuilder. The operand writers end in FunctionBuilderAppend, where the code's capacity and
// size limit are checked; a jump is appended with a blank operand and filled in once its target is
// known. Line entries take the current code length as their offset, so they must be added just
// before the instruction they describe. Allocation failures print the out-of-memory message and
// return false or -1.
bool ScriptCodegenOutOfMemory() {
  ScriptPrint("%s", ScriptOutOfMemoryMessage);
  return false;
}

// The search starts at the node itself. The result points into the tree, so the nodes must outlive
// the line table.
const ScriptToken *ScriptEnclosingFunctionName(const ScriptNode *node) {
  for (; node; node = node->parent)
    if (node->kind == NODE_FUNCTION) return &node->token;
  return nullptr;
}

}  // namespace

bool FunctionBuilderAppend(FunctionBuilder *builder, const void *bytes, uint64_t count) {
  // Written as a subtraction so that a huge count cannot overflow a sum; length never exceeds the
  // limit, so this does not wrap either.
  if (count > ScriptCodeLimit - builder->length) return ScriptCodegenOutOfMemory();
  if (builder->length + count > builder->capacity) {
    // Always enough, as length is at most the old capacity: a capacity of 10 and 5 bytes to append
    // give 25. The clamp still fits the data because of the check above.
    uint64_t capacity = count + 2 * builder->capacity;
    if (capacity > ScriptCodeLimit) capacity = ScriptCodeLimit;
    // Kept apart until it is checked, since a failed realloc leaves the old block valid and the
    // builder still has to free it.
    uint8_t *grown = static_cast<uint8_t *>(realloc(builder->code, capacity));
    if (!grown) return ScriptCodegenOutOfMemory();
    builder->code = grown;
    builder->capacity = capacity;
  }
  // An empty append may come while the buffer is still null, and memcpy must not be given null
  // pointers.
  if (count) memcpy(builder->code + builder->length, bytes, count);
  builder->length += count;
  return true;
}

bool FunctionBuilderAppendByte(FunctionBuilder *builder, uint8_t byte) {
  return FunctionBuilderAppend(builder, &byte, 1);
}

// Operands are little-endian and unaligned.
bool FunctionBuilderAppendU16(FunctionBuilder *builder, uint16_t value) {
  uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
  return FunctionBuilderAppend(builder, bytes, 2);
}

bool FunctionBuilderAppendU32(FunctionBuilder *builder, uint32_t value) {
  uint8_t bytes[4];
  for (int i = 0; i < 4; i++) bytes[i] = uint8_t(value >> (8 * i));
  return FunctionBuilderAppend(builder, bytes, 4);
}

bool FunctionBuilderAppendU64(FunctionBuilder *builder, uint64_t value) {
  uint8_t bytes[8];
  for (int i = 0; i < 8; i++) bytes[i] = uint8_t(value >> (8 * i));
  return FunctionBuilderAppend(builder, bytes, 8);
}

bool FunctionBuilderAppendJump(FunctionBuilder *builder, uint8_t opcode, uint64_t *operand) {
  if (!FunctionBuilderAppendByte(builder, opcode)) return false;
  *operand = builder->length;
  return FunctionBuilderAppendU32(builder, 0);
}

void FunctionBuilderPatchJump(FunctionBuilder *builder, uint64_t operand, uint64_t target) {
  // Both offsets are below the 30-bit code limit, so the difference fits.
  uint32_t relative = static_cast<uint32_t>(static_cast<int32_t>(int64_t(target) - int64_t(operand)));
  // An operand at 10 with target 25 stores 15 as 0F 00 00 00. The distance runs from the operand's
  // first byte, and a backward jump is stored in two's complement.
  for (int i = 0; i < 4; i++) builder->code[operand + i] = uint8_t(relative >> (8 * i));
}

bool FunctionBuilderAddLine(FunctionBuilder *builder, const ScriptNode *node) {
  if (builder->lineCount == builder->lineCapacity) {
    uint64_t capacity = builder->lineCapacity * 2 + 4;
    if (capacity > SIZE_MAX / sizeof(ScriptLineEntry)) return ScriptCodegenOutOfMemory();
    ScriptLineEntry *grown =
        static_cast<ScriptLineEntry *>(realloc(builder->lines, capacity * sizeof(ScriptLineEntry)));
    if (!grown) return ScriptCodegenOutOfMemory();
    builder->lines = grown;
    builder->lineCapacity = capacity;
  }
  builder->lines[builder->lineCount++] = {builder->module, static_cast<uint32_t>(builder->length),
                                          node->token.line, ScriptEnclosingFunctionName(node)};
  return true;
}

int64_t FunctionBuilderTypeIndex(FunctionBuilder *builder, const ScriptNode *type) {
  // The same node named again in a row (a conversion right before another of
  // the same value) shares its row; otherwise every site adds one, so many
  // conversions cost linear time, not a search of the table each.
  if (builder->typeCount && builder->types[builder->typeCount - 1] == type)
    return static_cast<int64_t>(builder->typeCount - 1);
  if (!ArrayReserve(&builder->types, &builder->typeCapacity, builder->typeCount + 1, 8)) {
    ScriptCodegenOutOfMemory();
    return -1;
  }
  builder->types[builder->typeCount] = type;
  return static_cast<int64_t>(builder->typeCount++);
}

void FunctionBuilderFree(FunctionBuilder *builder) {
  free(builder->code);
  free(builder->lines);
  free(builder->types);
  *builder = {};
}

const ScriptLineEntry *FunctionBuilderLineAt(const FunctionBuilder *builder, uint64_t offset) {
  // The first of several entries with the same offset wins.
  for (uint64_t i = 0; i < builder->lineCount; i++)
    if (builder->lines[i].offset == offset) return &builder->lines[i];
  return nullptr;
}

bool ScriptTypeIsReference(const ScriptNode *type) {
  // An expression without a type counts as a plain value.
  if (!type) return false;
  switch (type->kind) {
    case TOKEN_STR:
    case TOKEN_STRUCT:
    case TOKEN_ERR:
    case TOKEN_HANDLETYPE:
    case TOKEN_ANYTYPE:
    case NODE_FUNCTION_POINTER_TYPE:
    case NODE_LIST_TYPE:
    case NODE_MAP_INT_TYPE:
    case NODE_MAP_STR_TYPE:
    case TOKEN_NULL:
      return true;
    default:
      return false;
  }
}
