// Pieces the code generator's files share: the handlers of node kinds and
// small helpers for types, scopes and emitting instructions.
#pragma once
#include <stdint.h>

#include "script/codegen.h"
#include "script/scope.h"

// Handlers of node kinds with an order of their own, by file. Each returns
// false after an error was printed.
bool ScriptCodegenAssignment(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder);
bool ScriptCodegenIf(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder);
bool ScriptCodegenIfIn(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder);
bool ScriptCodegenWhile(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder);
bool ScriptCodegenFor(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder);
bool ScriptCodegenForIn(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder);
bool ScriptCodegenLoopExit(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder);
bool ScriptCodegenStatementResult(ScriptTokenizer *tokenizer, const ScriptNode *statement, FunctionBuilder *builder);

bool ScriptCodegenLogical(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder);
bool ScriptCodegenTernary(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder);
bool ScriptCodegenOperation(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder);
bool ScriptCodegenCall(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder);
bool ScriptCodegenListLiteral(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder);
bool ScriptCodegenStructLiteral(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder);
bool ScriptCodegenNew(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder);
bool ScriptCodegenDot(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder, bool store);
bool ScriptCodegenIndex(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder, bool store);
// The instruction of a node whose children come first, after them.
bool ScriptCodegenOwnInstruction(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder);

// The declared type of an argument, variable or hidden for-in variable.
const ScriptNode *ScriptDeclarationType(const ScriptNode *declaration);

// The opcode with its 32-bit operand that an assignment target left pending,
// then clears the pending fields.
bool ScriptCodegenEmitPendingStore(FunctionBuilder *builder);

// Emits a jump backwards (or to any known target) directly.
bool ScriptCodegenJumpTo(FunctionBuilder *builder, uint8_t opcode, uint64_t target);

bool ScriptCodegenNumber(FunctionBuilder *builder, uint64_t value);

// Emits the items of a sibling list from the last to the first.
bool ScriptCodegenReversed(ScriptTokenizer *tokenizer, ScriptNode *first, FunctionBuilder *builder);

// The scope's slot count as the 16-bit count of a block, or an error when
// over the limit; then one flag byte per slot-holding entry.
bool ScriptCodegenScopeHeader(ScriptTokenizer *tokenizer, const ScriptNode *node, FunctionBuilder *builder,
                              uint16_t *count);

// Field operand of a struct field by name: its position, or -position-1 for
// a reference-typed field; false when the struct has no such field.
bool ScriptStructFieldOperand(const ScriptNode *structType, const ScriptToken *name, int32_t *operand);

// The struct's field count.
uint64_t ScriptStructFieldCount(const ScriptNode *structType);

// The kind operand of TOKEN_NEW for a type.
bool ScriptCodegenNewKind(ScriptTokenizer *tokenizer, const ScriptNode *at, const ScriptNode *type, int16_t *kind);

// Whether the node is one of the loops break and continue belong to.
bool ScriptIsLoopNode(uint8_t kind);

bool ScriptTokenEqualsText(const ScriptToken *a, const ScriptToken *b);
