// The bytecode disassembler: decodes each instruction's operands by the
// opcode's operand layout and prints them with the line table's source lines.
#include "script/disassemble.h"

#include <inttypes.h>
#include <string.h>

#include "script/token_kinds.h"

namespace {

// Groups opcodes by the operand bytes that follow them. ScriptInstructionLength and
// ScriptDisassemble both switch on the shape, so a new one needs a case in both: without one in
// the first, the size stays 1 and the walk goes on to read operand bytes as opcodes.
enum ScriptOperandShape : uint8_t {
  SHAPE_NONE,
  SHAPE_STRING,     // 32-bit length, then the bytes
  SHAPE_IMMEDIATE,  // 64-bit value
  SHAPE_TYPE,       // 64-bit index into the type table
  SHAPE_SLOT,       // signed 32-bit variable slot
  SHAPE_JUMP,       // signed 32-bit relative jump
  SHAPE_COUNT,      // unsigned 16-bit count
  SHAPE_LOCALS,     // unsigned 16-bit count, then one flag byte per local
  SHAPE_ROW,        // unsigned 16-bit host-function row
  SHAPE_FIELD16,    // signed 16-bit field
  SHAPE_FIELD32,    // signed 32-bit field
  SHAPE_KIND,       // signed 16-bit kind of new
};

// Token, node and OP_ kinds share the one opcode byte. An opcode not listed here counts as a
// single byte, so one that gains an operand must be added or the listing loses step right after
// it.
ScriptOperandShape ScriptOperandShapeOf(uint8_t opcode) {
  switch (opcode) {
    case TOKEN_STRING: return SHAPE_STRING;
    case TOKEN_NUMBER: case OP_CALL_NATIVE: return SHAPE_IMMEDIATE;
    case NODE_TO_ANYTYPE: case OP_ANYTYPE_CAST: return SHAPE_TYPE;
    case TOKEN_EQUALS: case NODE_IDENTIFIER: return SHAPE_SLOT;
    case TOKEN_LOGICAL_AND: case TOKEN_LOGICAL_OR: case OP_JUMP: case TOKEN_IF: return SHAPE_JUMP;
    case OP_DROP_LOCALS: return SHAPE_COUNT;
    case NODE_FUNCTION_BODY: case NODE_BLOCK: return SHAPE_LOCALS;
    case TOKEN_EXTCALL: return SHAPE_ROW;
    case TOKEN_DOT: return SHAPE_FIELD16;
    case OP_STRUCT_STORE: return SHAPE_FIELD32;
    case TOKEN_NEW: return SHAPE_KIND;
    default: return SHAPE_NONE;
  }
}

// The result is zero-extended, so callers cast to the signed width to get the sign back: the bytes
// FE FF read as 65534, and as -2 once cast to int16_t. Width may be at most 8.
uint64_t ScriptReadLittle(const uint8_t *bytes, int width) {
  uint64_t value = 0;
  // Widened before the shift, since shifting a promoted int by 32 or more is undefined.
  for (int i = 0; i < width; i++) value |= uint64_t(bytes[i]) << (8 * i);
  return value;
}

// The quote and the backslash are escaped as well, so the closing quote is unambiguous and the
// text stays on one line: a newline prints as \x0A.
void ScriptPrintEscaped(const uint8_t *bytes, uint64_t length, FILE *stream) {
  fputc('"', stream);
  for (uint64_t i = 0; i < length; i++) {
    uint8_t c = bytes[i];
    if (c >= 32 && c < 127 && c != '"' && c != '\\')
      fputc(c, stream);
    else
      fprintf(stream, "\\x%02X", c);
  }
  fputc('"', stream);
}

// Line entries are recorded in increasing offset order, so one cursor
// moving forward finds the entry of each offset.
const ScriptLineEntry *ScriptLineCursorAt(const FunctionBuilder *builder, uint64_t *cursor, uint64_t offset) {
  while (*cursor < builder->lineCount && builder->lines[*cursor].offset < offset) ++*cursor;
  // The cursor stays on a match, so asking again for the same offset finds the same entry. Entries
  // already passed are not found again, so offsets must not go backwards.
  if (*cursor < builder->lineCount && builder->lines[*cursor].offset == offset) return &builder->lines[*cursor];
  return nullptr;
}

void ScriptPrintHeading(const ScriptLineEntry *entry, const uint8_t *code, uint64_t offset, int64_t shown,
                        FILE *stream) {
  if (code[offset] == 0) {
    fprintf(stream, "prelude at %" PRId64 "\n", shown);
    return;
  }
  const char *module = entry && entry->module && entry->module->name ? entry->module->name : "??";
  // The name comes from the line entry; a function without one gets a heading with its offset
  // alone.
  if (entry && entry->function)
    fprintf(stream, "function %.*s of '%s' at %" PRId64 "\n", static_cast<int>(entry->function->length),
            entry->function->text, module, shown);
  else
    fprintf(stream, "function at %" PRId64 "\n", shown);
}

}  // namespace

// Offset must be below length: the opcode is read at once, and the unsigned difference would wrap.
uint64_t ScriptInstructionLength(const uint8_t *code, uint64_t length, uint64_t offset) {
  uint64_t left = length - offset;
  uint64_t size = 1;
  switch (ScriptOperandShapeOf(code[offset])) {
    case SHAPE_NONE: break;
    case SHAPE_STRING:
      // The length field must lie inside the code before it is read. A string of 3 bytes then
      // takes 1 + 4 + 3 = 8.
      if (left < 5) return 0;
      size = 5 + ScriptReadLittle(code + offset + 1, 4);
      break;
    case SHAPE_IMMEDIATE: case SHAPE_TYPE: size = 9; break;
    case SHAPE_SLOT: case SHAPE_JUMP: case SHAPE_FIELD32: size = 5; break;
    case SHAPE_COUNT: case SHAPE_ROW: case SHAPE_FIELD16: case SHAPE_KIND: size = 3; break;
    case SHAPE_LOCALS:
      if (left < 3) return 0;
      size = 3 + ScriptReadLittle(code + offset + 1, 2);
      break;
  }
  // A 32-bit length plus 5 cannot wrap in 64 bits, so this one comparison is enough.
  return size <= left ? size : 0;
}

// Start must be the first byte of an instruction, since the walk finds the next one by adding the
// current length.
void ScriptDisassemble(const FunctionBuilder *builder, uint64_t start, uint64_t end, uint64_t origin, FILE *stream) {
  const uint8_t *code = builder->code;
  if (end > builder->length) end = builder->length;
  uint64_t cursor = 0;
  for (uint64_t offset = start; offset < end;) {
    uint8_t opcode = code[offset];
    const ScriptLineEntry *entry = ScriptLineCursorAt(builder, &cursor, offset);
    if (opcode == 0 || opcode == NODE_FUNCTION_BODY || opcode == TOKEN_EXTCALL)
      ScriptPrintHeading(entry, code, offset, static_cast<int64_t>(offset - origin), stream);
    // Measured against the whole code rather than end, so an instruction that begins before end is
    // printed in full even when its operands cross it.
    uint64_t size = ScriptInstructionLength(code, builder->length, offset);
    const char *name = ScriptTokenKindName(opcode);
    char unknown[16];
    if (!name) {
      snprintf(unknown, sizeof unknown, "?%d", opcode);
      name = unknown;
    }
    fprintf(stream, "%6" PRId64 "  %s", static_cast<int64_t>(offset - origin), name);
    // A size of 0 would leave offset where it is and repeat the same instruction forever.
    if (!size) {
      fprintf(stream, " (truncated)\n");
      return;
    }
    const uint8_t *operand = code + offset + 1;
    switch (ScriptOperandShapeOf(opcode)) {
      case SHAPE_NONE: break;
      case SHAPE_STRING:
        fputc(' ', stream);
        ScriptPrintEscaped(operand + 4, size - 5, stream);
        break;
      case SHAPE_IMMEDIATE:
        fprintf(stream, " %" PRId64, static_cast<int64_t>(ScriptReadLittle(operand, 8)));
        break;
      case SHAPE_TYPE:
        fprintf(stream, " type %" PRIu64, ScriptReadLittle(operand, 8));
        break;
      case SHAPE_SLOT: case SHAPE_FIELD32:
        fprintf(stream, " %" PRId32, static_cast<int32_t>(ScriptReadLittle(operand, 4)));
        break;
      case SHAPE_JUMP:
        // The distance counts from the byte after the opcode, where the operand starts: at offset
        // 10 with operand 20 and origin 0 this prints 31.
        fprintf(stream, " -> %" PRId64,
                static_cast<int64_t>(offset + 1 - origin) + static_cast<int32_t>(ScriptReadLittle(operand, 4)));
        break;
      case SHAPE_COUNT: case SHAPE_ROW:
        fprintf(stream, " %" PRIu64, ScriptReadLittle(operand, 2));
        break;
      case SHAPE_FIELD16: case SHAPE_KIND:
        fprintf(stream, " %d", static_cast<int16_t>(ScriptReadLittle(operand, 2)));
        break;
      case SHAPE_LOCALS: {
        fprintf(stream, " %" PRIu64 " [", size - 3);
        // Flag bytes start at 3, after the opcode and the 16-bit count.
        for (uint64_t i = 3; i < size; i++) fprintf(stream, i > 3 ? " %d" : "%d", code[offset + i]);
        fputc(']', stream);
        break;
      }
    }
    if (entry) fprintf(stream, "  ; line %" PRIu32, entry->line);
    fputc('\n', stream);
    offset += size;
  }
}
