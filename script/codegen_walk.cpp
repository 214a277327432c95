// The code generator's walk: the dispatch over node kinds with its depth
// guard, function bodies and blocks, statement results and shared helpers.
#include <stdlib.h>
#include <string.h>

#include "script/codegen_internal.h"
#include "script/print.h"
#include "script/report.h"

namespace {

// Turns a syntax tree into bytes of the function builder. FunctionBuilderRecurse counts the
// nesting and hands the node to ScriptCodegenDispatch, which picks the generator for its kind;
// generators come back to FunctionBuilderRecurse for child nodes. Scoped nodes write a header,
// then their statements, each followed by the drops for a result it leaves. A false return means
// failure and is passed straight up. The depth counter is shared by the whole walk and returns to
// its earlier value on success and failure alike.
int ScriptCodegenDepth = 0;

// Drops per value a statement's type leaves: a tuple counts its members.
uint32_t ScriptValueCount(const ScriptNode *type) {
  // A missing type counts like void. A tuple of three members gives 3, any other type 1.
  if (!type || type->kind == TOKEN_VOID) return 0;
  if (type->kind != TOKEN_TUPLE) return 1;
  uint32_t count = 0;
  for (const ScriptNode *member = type->child; member; member = member->sibling) count++;
  return count;
}

// Deletions may stand alone as statements although they have a value: ScriptCodegenStatementResult
// drops it, while it reports other TOKEN_COLON operations as unused.
bool ScriptIsDroppedOperation(uint8_t operation) {
  return operation == OP_LIST_FIND_AND_DELETE || operation == OP_LIST_FIND_AND_DELETE_STR ||
         operation == OP_MAP_INT_DELETE || operation == OP_MAP_STR_DELETE;
}

// NODE_FUNCTION_BODY or NODE_BLOCK: header, statements, locals dropped.
bool ScriptCodegenScoped(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder) {
  if (!FunctionBuilderAddLine(builder, node)) return false;
  uint16_t count;
  // The count is handed back so that the closing OP_DROP_LOCALS names the same number of slots as
  // the header.
  if (!ScriptCodegenScopeHeader(tokenizer, node, builder, &count)) return false;
  for (ScriptNode *statement = node->child; statement; statement = statement->sibling) {
    if (!FunctionBuilderRecurse(tokenizer, statement, builder, false)) return false;
    // Must follow the statement's own code directly: the drops take what that statement has just
    // left, so values do not pile up from one statement to the next.
    if (!ScriptCodegenStatementResult(tokenizer, statement, builder)) return false;
  }
  if (!FunctionBuilderAddLine(builder, node)) return false;
  if (!FunctionBuilderAppendByte(builder, OP_DROP_LOCALS) || !FunctionBuilderAppendU16(builder, count)) return false;
  // A function body ends in OP_RETURN even when its last statement already returns; a block runs
  // on into the code after it.
  return node->kind != NODE_FUNCTION_BODY || FunctionBuilderAppendByte(builder, OP_RETURN);
}

bool ScriptCodegenChildrenThenOwn(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder) {
  // Operands go out before the instruction that uses them: children a and b give a, b,
  // instruction.
  for (ScriptNode *child = node->child; child; child = child->sibling)
    if (!FunctionBuilderRecurse(tokenizer, child, builder, false)) return false;
  return ScriptCodegenOwnInstruction(tokenizer, node, builder);
}

bool ScriptCodegenDispatch(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder, bool store) {
  // Refused before the switch, because the generators of other kinds are not given the store flag
  // and would compile the node as if it were being read.
  if (store && node->kind != NODE_IDENTIFIER && node->kind != NODE_VARIABLE && node->kind != TOKEN_DOT &&
      node->kind != NODE_INDEX) {
    ScriptReportErrorAtNode(tokenizer, node,
                            "A value cannot be assigned to this expression. Try putting a variable name here.\n");
    return false;
  }
  switch (node->kind) {
    case TOKEN_EQUALS:
    case NODE_DECLARATION_GROUP:
      return ScriptCodegenAssignment(tokenizer, node, builder);
    case NODE_VARIABLE:
      // As a store target the declaration only receives a value; visited as a statement it is
      // compiled as a declaration of its own.
      if (store) return ScriptEmitVariableAccess(tokenizer, builder, node, true);
      return ScriptCodegenAssignment(tokenizer, node, builder);
    case TOKEN_LOGICAL_AND:
    case TOKEN_LOGICAL_OR:
      return ScriptCodegenLogical(tokenizer, node, builder);
    case TOKEN_COLON:
      return ScriptCodegenOperation(tokenizer, node, builder);
    case NODE_FUNCTION_BODY:
    case NODE_BLOCK:
      return ScriptCodegenScoped(tokenizer, node, builder);
    case NODE_CALL:
      return ScriptCodegenCall(tokenizer, node, builder);
    case NODE_LIST_LITERAL:
      return ScriptCodegenListLiteral(tokenizer, node, builder);
    case NODE_STRUCT_LITERAL:
      return ScriptCodegenStructLiteral(tokenizer, node, builder);
    case TOKEN_NEW:
      return ScriptCodegenNew(tokenizer, node, builder);
    case TOKEN_IF:
      return ScriptCodegenIf(tokenizer, node, builder);
    case NODE_IF_IN:
      return ScriptCodegenIfIn(tokenizer, node, builder);
    case NODE_TERNARY:
      return ScriptCodegenTernary(tokenizer, node, builder);
    case TOKEN_WHILE:
      return ScriptCodegenWhile(tokenizer, node, builder);
    case TOKEN_FOR:
      return ScriptCodegenFor(tokenizer, node, builder);
    case NODE_FOR_IN:
      return ScriptCodegenForIn(tokenizer, node, builder);
    case TOKEN_BREAK:
    case TOKEN_CONTINUE:
      return ScriptCodegenLoopExit(tokenizer, node, builder);
    case TOKEN_DOT:
      return ScriptCodegenDot(tokenizer, node, builder, store);
    case NODE_INDEX:
      return ScriptCodegenIndex(tokenizer, node, builder, store);
    case NODE_IDENTIFIER:
      return ScriptEmitVariableAccess(tokenizer, builder, node, store);
    case NODE_DECLARATION_LIST:
      return true;
    default:
      return ScriptCodegenChildrenThenOwn(tokenizer, node, builder);
  }
}

// Statements that never leave a value, whatever their type field holds.
bool ScriptIsPlainStatement(uint8_t kind) {
  switch (kind) {
    case TOKEN_RETURN: case NODE_RETURN_VALUES: case TOKEN_ASSERT: case TOKEN_RETERR: case TOKEN_IF:
    case NODE_IF_IN: case TOKEN_WHILE: case TOKEN_FOR: case NODE_FOR_IN: case TOKEN_BREAK: case TOKEN_CONTINUE:
    case NODE_BLOCK:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool FunctionBuilderRecurse(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder, bool store) {
  // The test comes before the increment, so a limit of N allows N nested calls and refuses the
  // next one. This also bounds the native recursion.
  if (ScriptCodegenDepth >= ScriptCodegenDepthLimit) {
    ScriptReportErrorAtNode(tokenizer, node, "The expression is nested too deeply (the maximum is %d levels).\n",
                            ScriptCodegenDepthLimit);
    return false;
  }
  ScriptCodegenDepth++;
  // The result is held so that the counter is lowered after a failure too; returning directly
  // would leave later walks with less depth.
  bool ok = ScriptCodegenDispatch(tokenizer, node, builder, store);
  ScriptCodegenDepth--;
  return ok;
}


// Decides whether a finished statement needs drops, nothing or an error. A call whose type is a
// tuple of two emits two OP_DROP bytes, and a void call emits none.
bool ScriptCodegenStatementResult(ScriptTokenizer *tokenizer, const ScriptNode *statement, FunctionBuilder *builder) {
  if (ScriptIsPlainStatement(statement->kind)) return true;
  uint32_t values = ScriptValueCount(statement->type);
  if (!values) return true;
  // Assignments and declarations may carry a type but have already stored their values, so a drop
  // here would remove something else.
  switch (statement->kind) {
    case TOKEN_EQUALS:
    case NODE_VARIABLE:
    case NODE_DECLARATION_GROUP:
    case NODE_DECLARATION_LIST:
      return true;
    case NODE_CALL:
    case TOKEN_AWAIT:
      break;
    case TOKEN_COLON:
      if (ScriptIsDroppedOperation(statement->operation)) break;
      [[fallthrough]];
    default:
      ScriptReportErrorAtNode(tokenizer, statement, "The result of the expression is unused.\n");
      return false;
  }
  for (uint32_t i = 0; i < values; i++)
    if (!FunctionBuilderAppendByte(builder, OP_DROP)) return false;
  return true;
}

const ScriptNode *ScriptDeclarationType(const ScriptNode *declaration) {
  // For a for-in variable the child is not consulted; for other declarations a child takes
  // precedence over the type field.
  if (declaration->kind == NODE_FOR_IN_VARIABLE) return declaration->type;
  return declaration->child ? declaration->child : declaration->type;
}

bool ScriptCodegenScopeHeader(ScriptTokenizer *tokenizer, const ScriptNode *node, FunctionBuilder *builder,
                              uint16_t *count) {
  const ScriptScope *scope = node->scope;
  uint64_t slots = scope ? scope->slotCount : 0;
  // Tested on the 64-bit count before it is narrowed: 65537 would otherwise turn into 1.
  if (slots > ScriptScopeSlotLimit) {
    ScriptReportErrorAtNode(tokenizer, node, "There are too many variables in this scope (the maximum is 10000).\n");
    return false;
  }
  *count = static_cast<uint16_t>(slots);
  if (!FunctionBuilderAppendByte(builder, node->kind) || !FunctionBuilderAppendU16(builder, *count)) return false;
  for (uint64_t i = 0; scope && i < scope->count; i++) {
    const ScriptNode *entry = scope->entries[i];
    // Entries without a slot get no byte, so the flags line up with the slot holders and not with
    // positions in the scope's entry list.
    if (!ScriptScopeHoldsSlot(entry)) continue;
    bool reference = ScriptTypeIsReference(ScriptDeclarationType(entry));
    // The hidden pair of a for-in loop holds the container, then the index.
    if (entry->kind == NODE_FOR_IN_VARIABLE && !entry->type)
      reference = i == 0 || scope->entries[i - 1]->kind != NODE_FOR_IN_VARIABLE;
    // For a hidden pair at positions 0 and 1 the bytes are 1 and 0: the first has no entry before
    // it, the second follows another NODE_FOR_IN_VARIABLE.
    if (!FunctionBuilderAppendByte(builder, reference ? 1 : 0)) return false;
  }
  return true;
}

// Needs a store to be pending, since the opcode is appended without a test for zero.
bool ScriptCodegenEmitPendingStore(FunctionBuilder *builder) {
  uint8_t opcode = builder->pendingStore;
  int32_t operand = builder->pendingOperand;
  // Cleared before anything is appended, so the same store is not written twice, even after a
  // failed append.
  builder->pendingStore = 0;
  builder->pendingOperand = 0;
  if (!FunctionBuilderAppendByte(builder, opcode)) return false;
  // Only these two stores carry an operand. The cast keeps the bits, so -1 goes out as 0xFFFFFFFF.
  if (opcode == TOKEN_EQUALS || opcode == OP_STRUCT_STORE)
    return FunctionBuilderAppendU32(builder, static_cast<uint32_t>(operand));
  return true;
}

// For a target that is already known: the jump is appended with its operand open, then filled in
// at once at the position handed back.
bool ScriptCodegenJumpTo(FunctionBuilder *builder, uint8_t opcode, uint64_t target) {
  uint64_t operand;
  if (!FunctionBuilderAppendJump(builder, opcode, &operand)) return false;
  FunctionBuilderPatchJump(builder, operand, target);
  return true;
}

bool ScriptCodegenNumber(FunctionBuilder *builder, uint64_t value) {
  return FunctionBuilderAppendByte(builder, TOKEN_NUMBER) && FunctionBuilderAppendU64(builder, value);
}

// Items first, second, third are generated as third, second, first. The sibling links are followed
// forward, so the node pointers are gathered in a temporary array.
bool ScriptCodegenReversed(ScriptTokenizer *tokenizer, ScriptNode *first, FunctionBuilder *builder) {
  uint64_t count = 0;
  for (ScriptNode *item = first; item; item = item->sibling) count++;
  // Leaves before malloc, which may return null for zero bytes and would look like a lack of
  // memory.
  if (!count) return true;
  ScriptNode **items = static_cast<ScriptNode **>(malloc(count * sizeof(ScriptNode *)));
  if (!items) {
    ScriptPrint("%s", ScriptOutOfMemoryMessage);
    return false;
  }
  uint64_t i = 0;
  for (ScriptNode *item = first; item; item = item->sibling) items[i++] = item;
  // A failure ends the loop instead of returning, so the array is freed on that path as well.
  bool ok = true;
  while (ok && i) ok = FunctionBuilderRecurse(tokenizer, items[--i], builder, false);
  free(items);
  return ok;
}

bool ScriptIsLoopNode(uint8_t kind) {
  return kind == TOKEN_WHILE || kind == TOKEN_FOR || kind == NODE_FOR_IN;
}

bool ScriptTokenEqualsText(const ScriptToken *a, const ScriptToken *b) {
  // The length test keeps memcmp away from the text pointers of empty tokens.
  return a->length == b->length && (a->length == 0 || memcmp(a->text, b->text, a->length) == 0);
}
