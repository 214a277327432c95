// The script code generator: the run's one code buffer with its line table,
// and the walk that turns typed function bodies into bytecode.
#pragma once
#include <stdint.h>

#include "script/module.h"
#include "script/node.h"
#include "script/tokenizer.h"

// Maps one code offset back to a source line for run-time errors.
struct ScriptLineEntry {
  ScriptModule *module;
  uint32_t offset;
  uint32_t line;
  const ScriptToken *function;  // name of the enclosing function declaration; null outside functions
};

// The code of every module of a run. Appends grow the buffer to the appended
// count plus twice the old capacity and the line table to twice its capacity
// plus 4. Types that anytype conversions and casts name are kept in a table
// and referred to by index, so the code holds no pointers.
struct FunctionBuilder {
  uint8_t *code;
  uint64_t length;
  uint64_t capacity;
  ScriptLineEntry *lines;
  uint64_t lineCount;
  uint64_t lineCapacity;
  int32_t pendingOperand;  // slot or field operand of the store chosen for an assignment target
  uint8_t pendingStore;    // that store instruction (0 when none)
  uint64_t firstGlobal;    // global slot of the first global of the module being compiled
  ScriptModule *module;    // module being compiled
  const ScriptNode **types;  // type descriptions named by NODE_TO_ANYTYPE and OP_ANYTYPE_CAST
  uint64_t typeCount;
  uint64_t typeCapacity;
};

// Code offsets are kept in 30 bits of a call frame, so the buffer never grows
// past this; an append beyond it fails as out of memory.
const uint64_t ScriptCodeLimit = uint64_t(1) << 30;

// Expressions and statements nest at most this deep in the generator (every
// syntax node below a function body counts); deeper code is a compile error,
// so a long operator chain cannot exhaust the native stack.
const int ScriptCodegenDepthLimit = 2000;

// Local scopes hold at most this many slots, structs at most this many fields.
const uint64_t ScriptScopeSlotLimit = 10000;
const uint64_t ScriptStructFieldLimit = 1000;

// Appends bytes; false after printing the out-of-memory message.
bool FunctionBuilderAppend(FunctionBuilder *builder, const void *bytes, uint64_t count);
bool FunctionBuilderAppendByte(FunctionBuilder *builder, uint8_t byte);
bool FunctionBuilderAppendU16(FunctionBuilder *builder, uint16_t value);
bool FunctionBuilderAppendU32(FunctionBuilder *builder, uint32_t value);
bool FunctionBuilderAppendU64(FunctionBuilder *builder, uint64_t value);

// An opcode followed by a 32-bit jump operand of 0; *operand receives the
// operand's position for FunctionBuilderPatchJump.
bool FunctionBuilderAppendJump(FunctionBuilder *builder, uint8_t opcode, uint64_t *operand);
// Sets the jump operand at operand to target minus operand.
void FunctionBuilderPatchJump(FunctionBuilder *builder, uint64_t operand, uint64_t target);

// Records a line entry at the current code offset for node's line, naming the
// function that encloses node.
bool FunctionBuilderAddLine(FunctionBuilder *builder, const ScriptNode *node);

// The index of a type in the builder's type table: a new row unless the
// last row holds the same node; -1 after printing the out-of-memory message.
int64_t FunctionBuilderTypeIndex(FunctionBuilder *builder, const ScriptNode *type);

// Frees the code, the line table and the type table and empties the builder.
void FunctionBuilderFree(FunctionBuilder *builder);

// The line entry recorded at exactly this offset, or null.
const ScriptLineEntry *FunctionBuilderLineAt(const FunctionBuilder *builder, uint64_t offset);

// Whether values of this type are heap references: str, structs, err types,
// handletypes, anytype, function types, lists, maps and null.
bool ScriptTypeIsReference(const ScriptNode *type);

// Emits the code of node; with store set, node is an assignment target and
// the store is left in the builder's pending fields. False after an error
// was printed at the offending node.
bool FunctionBuilderRecurse(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder, bool store);

// Emits the load of a name or, with store set, records its store as pending.
bool ScriptEmitVariableAccess(ScriptTokenizer *tokenizer, FunctionBuilder *builder, ScriptNode *identifier,
                              bool store);

// Writes the jump operands of the break and continue statements of a loop
// body (not those of nested loops).
void ScriptPatchLoopJumps(ScriptNode *body, FunctionBuilder *builder, uint64_t breakTarget, uint64_t continueTarget);

// The value of an integer constant expression, with wrapping 64-bit
// arithmetic; a division by zero or a shift count outside 0..63 is reported
// and sets *error.
int64_t ScriptFoldIntegerConstant(ScriptTokenizer *tokenizer, const ScriptNode *expression, bool *error);

// A number literal's 64-bit value by its type: an int's value, a float's IEEE
// bits, 0 otherwise.
uint64_t ScriptEvaluateNumberLiteral(const ScriptNode *number);
