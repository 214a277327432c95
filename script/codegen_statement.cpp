// Code of statements: assignments and declarations, if and if-in, the three
// loops with their break and continue jumps.
#include <stdlib.h>

#include "script/codegen_internal.h"
#include "script/print.h"
#include "script/report.h"

namespace {

// Turns statement nodes into instructions by appending to one FunctionBuilder in a single pass, so
// a forward jump is written first and its operand patched once the target offset is known. Values
// travel on the evaluation stack: an expression leaves its value there and a store takes it off. A
// target emitted in store mode leaves its opcode and slot in the builder's pending fields, which
// must be emitted or cleared before the next target. Break and continue jumps are written while a
// body is being emitted, with the operand position kept in the node, and the enclosing loop fills
// them in after the body is complete.
uint8_t ScriptTypeKindOf(const ScriptNode *node) {
  return node && node->type ? node->type->kind : 0;
}

// One target in store mode, a line entry and its pending store.
bool ScriptCodegenStoreTarget(ScriptTokenizer *tokenizer, ScriptNode *target, FunctionBuilder *builder) {
  // The recursion in store mode may emit code of its own for the target, so the store instruction
  // has to come after it.
  return FunctionBuilderRecurse(tokenizer, target, builder, true) && FunctionBuilderAddLine(builder, target) &&
         ScriptCodegenEmitPendingStore(builder);
}

// Stores into every target of the list from the last to the first: the last
// target takes the top value.
bool ScriptCodegenStoreTargets(ScriptTokenizer *tokenizer, ScriptNode *first, const ScriptNode *end,
                               FunctionBuilder *builder) {
  // Siblings are linked only forwards, so the targets are copied to an array that can be walked
  // backwards. For targets a, b, c the stores come out as c, b, a. The end node is excluded, which
  // lets a caller pass a list whose last node is the value.
  uint64_t count = 0;
  for (ScriptNode *target = first; target && target != end; target = target->sibling) count++;
  // Leaving here also keeps malloc from being asked for zero bytes, where a null result would look
  // like running out of memory.
  if (!count) return true;
  ScriptNode **targets = static_cast<ScriptNode **>(malloc(count * sizeof(ScriptNode *)));
  if (!targets) {
    ScriptPrint("%s", ScriptOutOfMemoryMessage);
    return false;
  }
  uint64_t i = 0;
  for (ScriptNode *target = first; target && target != end; target = target->sibling) targets[i++] = target;
  bool ok = true;
  while (ok && i) ok = ScriptCodegenStoreTarget(tokenizer, targets[--i], builder);
  free(targets);
  return ok;
}

ScriptNode *ScriptLastOf(ScriptNode *first) {
  while (first && first->sibling) first = first->sibling;
  return first;
}

// The statement after an if or loop head: a block, emitted with its own scope.
bool ScriptCodegenBody(ScriptTokenizer *tokenizer, ScriptNode *body, FunctionBuilder *builder) {
  // A missing body counts as success and emits nothing, so callers may pass an absent else branch.
  return !body || (FunctionBuilderRecurse(tokenizer, body, builder, false) &&
                   ScriptCodegenStatementResult(tokenizer, body, builder));
}

// Emits the condition and a TOKEN_IF jump that is taken when it does not hold. The operand
// receives the position of the jump's target, which the caller must patch. A condition of error
// type first goes through OP_ERR_SUCCESS, so the branch tests whether it succeeded.
bool ScriptCodegenCondition(ScriptTokenizer *tokenizer, ScriptNode *condition, FunctionBuilder *builder,
                            uint64_t *operand) {
  if (!FunctionBuilderRecurse(tokenizer, condition, builder, false)) return false;
  if (ScriptTypeKindOf(condition) == TOKEN_ERR && !FunctionBuilderAppendByte(builder, OP_ERR_SUCCESS)) return false;
  return FunctionBuilderAddLine(builder, condition) && FunctionBuilderAppendJump(builder, TOKEN_IF, operand);
}

// Locals of the scopes between a break or continue and its loop, or -1 when
// the statement stands in no loop of its function.
int64_t ScriptLocalsToLoop(const ScriptNode *node) {
  int64_t count = 0;
  for (const ScriptNode *above = node->parent; above; above = above->parent) {
    // Blocks inside the loop are counted before the loop is reached: a break in a block with 2
    // slots, itself in a body block with 3, gives 5.
    if (ScriptIsLoopNode(above->kind)) return count;
    // Stopping at a function body keeps a break inside a nested function from binding to a loop
    // around that function.
    if (above->kind == NODE_FUNCTION_BODY || above->kind == NODE_ROOT) return -1;
    if (above->kind == NODE_BLOCK && above->scope) count += static_cast<int64_t>(above->scope->slotCount);
  }
  return -1;
}

// Finds the slot of a variable without emitting a store. It borrows the store path of
// ScriptEmitVariableAccess, which checks that the name can be assigned and only fills the pending
// fields, then clears them so that no later store picks them up.
bool ScriptCodegenVariableOperand(ScriptTokenizer *tokenizer, ScriptNode *variable, FunctionBuilder *builder,
                                  int32_t *slot) {
  if (!ScriptEmitVariableAccess(tokenizer, builder, variable, true)) return false;
  *slot = builder->pendingOperand;
  builder->pendingStore = 0;
  builder->pendingOperand = 0;
  return true;
}

bool ScriptCodegenSlotInstruction(FunctionBuilder *builder, uint8_t opcode, int32_t slot) {
  return FunctionBuilderAppendByte(builder, opcode) && FunctionBuilderAppendU32(builder, static_cast<uint32_t>(slot));
}

}  // namespace

// The value is emitted before its targets, so it is already on the stack when the stores run. A
// declaration without a value emits nothing.
bool ScriptCodegenAssignment(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder) {
  if (node->kind == NODE_VARIABLE) {
    ScriptNode *value = node->child ? node->child->sibling : nullptr;
    if (!value) return true;
    return FunctionBuilderRecurse(tokenizer, value, builder, false) && ScriptCodegenStoreTarget(tokenizer, node, builder);
  }
  if (node->kind == NODE_DECLARATION_GROUP) {
    // The last child of a group is the value and the ones before it are the targets, so the same
    // node also serves as the end mark of the target list.
    ScriptNode *value = ScriptLastOf(node->child);
    if (!value) return true;
    return FunctionBuilderRecurse(tokenizer, value, builder, false) &&
           ScriptCodegenStoreTargets(tokenizer, node->child, value, builder);
  }
  ScriptNode *target = node->child;
  ScriptNode *value = target ? target->sibling : nullptr;
  if (!value) return true;
  if (!FunctionBuilderRecurse(tokenizer, value, builder, false)) return false;
  if (target->kind == NODE_EXPRESSION_LIST) return ScriptCodegenStoreTargets(tokenizer, target->child, nullptr, builder);
  return ScriptCodegenStoreTarget(tokenizer, target, builder);
}

bool ScriptCodegenIf(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder) {
  ScriptNode *condition = node->child;
  ScriptNode *then = condition ? condition->sibling : nullptr;
  ScriptNode *otherwise = then ? then->sibling : nullptr;
  if (!then) return true;
  uint64_t toElse, toEnd;
  if (!ScriptCodegenCondition(tokenizer, condition, builder, &toElse) || !ScriptCodegenBody(tokenizer, then, builder))
    return false;
  if (!otherwise) {
    FunctionBuilderPatchJump(builder, toElse, builder->length);
    return true;
  }
  if (!FunctionBuilderAppendJump(builder, OP_JUMP, &toEnd)) return false;
  // Patched after the jump over the else branch was written, so a false condition lands behind
  // that jump, on the first instruction of the else branch.
  FunctionBuilderPatchJump(builder, toElse, builder->length);
  if (!ScriptCodegenBody(tokenizer, otherwise, builder)) return false;
  FunctionBuilderPatchJump(builder, toEnd, builder->length);
  return true;
}

// Tests a value that may be an error and, on success, stores it in the variable before the first
// branch runs. The duplicate is used up by the test, so the original is still on the stack in both
// branches: one asserts and stores it, the other drops it.
bool ScriptCodegenIfIn(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder) {
  ScriptNode *variable = node->child;
  ScriptNode *value = variable ? variable->sibling : nullptr;
  ScriptNode *then = value ? value->sibling : nullptr;
  ScriptNode *otherwise = then ? then->sibling : nullptr;
  if (!then) return true;
  uint64_t toElse, toEnd;
  int32_t slot;
  if (!FunctionBuilderRecurse(tokenizer, value, builder, false) || !FunctionBuilderAddLine(builder, value) ||
      !FunctionBuilderAppendByte(builder, OP_DUPLICATE) || !FunctionBuilderAppendByte(builder, OP_ERR_SUCCESS) ||
      !FunctionBuilderAppendJump(builder, TOKEN_IF, &toElse) || !FunctionBuilderAppendByte(builder, OP_ERR_ASSERT) ||
      !ScriptCodegenVariableOperand(tokenizer, variable, builder, &slot) || !FunctionBuilderAddLine(builder, variable) ||
      !ScriptCodegenSlotInstruction(builder, TOKEN_EQUALS, slot) || !ScriptCodegenBody(tokenizer, then, builder) ||
      !FunctionBuilderAppendJump(builder, OP_JUMP, &toEnd))
    return false;
  // Even without an else branch the failing path needs its own code, because the untouched value
  // must be dropped. That is why the jump to the end is always emitted, unlike in a plain if.
  FunctionBuilderPatchJump(builder, toElse, builder->length);
  if (!FunctionBuilderAppendByte(builder, OP_DROP) || !ScriptCodegenBody(tokenizer, otherwise, builder)) return false;
  FunctionBuilderPatchJump(builder, toEnd, builder->length);
  return true;
}

bool ScriptCodegenWhile(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder) {
  ScriptNode *condition = node->child;
  ScriptNode *body = condition ? condition->sibling : nullptr;
  if (!condition) return true;
  // The start lies before the condition, so both the jump back and a continue evaluate it again.
  uint64_t start = builder->length, toExit;
  if (!ScriptCodegenCondition(tokenizer, condition, builder, &toExit) || !ScriptCodegenBody(tokenizer, body, builder) ||
      !ScriptCodegenJumpTo(builder, OP_JUMP, start))
    return false;
  FunctionBuilderPatchJump(builder, toExit, builder->length);
  // The body may be absent here, and ScriptPatchLoopJumps reads its first node without a null
  // test.
  if (body) ScriptPatchLoopJumps(body, builder, builder->length, start);
  return true;
}

// The source order is first, condition, step, body, but the step is emitted after the body. The
// first section runs once, ahead of the loop start.
bool ScriptCodegenFor(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder) {
  ScriptNode *first = node->child;
  ScriptNode *condition = first ? first->sibling : nullptr;
  ScriptNode *step = condition ? condition->sibling : nullptr;
  ScriptNode *body = step ? step->sibling : nullptr;
  if (!body) return true;
  if (first->kind != TOKEN_EQUALS && first->kind != NODE_VARIABLE && first->kind != NODE_DECLARATION_GROUP) {
    ScriptReportErrorAtNode(tokenizer, first,
                            "The first section of a for statement must be a variable declaration or an assignment.\n");
    return false;
  }
  if (!FunctionBuilderRecurse(tokenizer, first, builder, false)) return false;
  uint64_t start = builder->length, toExit;
  if (!ScriptCodegenCondition(tokenizer, condition, builder, &toExit) || !ScriptCodegenBody(tokenizer, body, builder))
    return false;
  // A continue has to land on the step; going to the start instead would skip it and repeat the
  // pass with unchanged variables.
  uint64_t continuePoint = builder->length;
  if (!FunctionBuilderRecurse(tokenizer, step, builder, false) ||
      !ScriptCodegenStatementResult(tokenizer, step, builder) || !ScriptCodegenJumpTo(builder, OP_JUMP, start))
    return false;
  FunctionBuilderPatchJump(builder, toExit, builder->length);
  ScriptPatchLoopJumps(body, builder, builder->length, continuePoint);
  return true;
}

// Keeps an index and the container on the stack between passes, and in the two slots below the
// loop variable while the body runs. With the variable at slot -4, the container is in -5 and the
// index in -6. The body therefore starts without them on the stack, and break and continue need
// not remove them.
bool ScriptCodegenForIn(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder) {
  ScriptNode *variable = node->child;
  ScriptNode *container = variable ? variable->sibling : nullptr;
  ScriptNode *body = container ? container->sibling : nullptr;
  if (!body) return true;
  if (variable->kind != NODE_VARIABLE) {
    ScriptReportErrorAtNode(tokenizer, variable, "The left of a for-in statement must be a variable declaration.\n");
    return false;
  }
  int32_t slot;
  if (!ScriptCodegenVariableOperand(tokenizer, variable, builder, &slot)) return false;
  // From index, container this leaves index, container and the result of length > index. Tracing
  // the top of the stack: container, index, index; then index, index, container, length; then the
  // last rotate lifts the second index above the length. An empty container gives 0 > 0, so the
  // body never runs.
  static const uint8_t test[] = {OP_SWAP, OP_DUPLICATE, OP_ROTATE, OP_DUPLICATE, OP_LENGTH, OP_ROTATE, TOKEN_GREATER};
  // From index, container this makes index, container, container, index. The load uses up the
  // upper two and leaves the item on top, ready for the three stores: item, container, index.
  static const uint8_t item[] = {OP_SWAP, OP_DUPLICATE, OP_ROTATE, OP_DUPLICATE, OP_ROTATE};
  uint8_t load = ScriptTypeKindOf(container) == TOKEN_STR ? NODE_INDEX : OP_LIST_LOAD;
  uint64_t toExit;
  if (!FunctionBuilderAppendByte(builder, TOKEN_ZERO) || !FunctionBuilderRecurse(tokenizer, container, builder, false))
    return false;
  uint64_t start = builder->length;
  if (!FunctionBuilderAppend(builder, test, sizeof test) || !FunctionBuilderAddLine(builder, node) ||
      !FunctionBuilderAppendJump(builder, TOKEN_IF, &toExit) || !FunctionBuilderAppend(builder, item, sizeof item) ||
      !FunctionBuilderAddLine(builder, node) || !FunctionBuilderAppendByte(builder, load) ||
      !ScriptCodegenSlotInstruction(builder, TOKEN_EQUALS, slot) ||
      !ScriptCodegenSlotInstruction(builder, TOKEN_EQUALS, slot - 1) ||
      !ScriptCodegenSlotInstruction(builder, TOKEN_EQUALS, slot - 2) || !ScriptCodegenBody(tokenizer, body, builder))
    return false;
  uint64_t continuePoint = builder->length;
  // Rebuilds the stack that the test expects: container, then index + 1, swapped so that the
  // container is on top again.
  if (!ScriptCodegenSlotInstruction(builder, NODE_IDENTIFIER, slot - 1) ||
      !ScriptCodegenSlotInstruction(builder, NODE_IDENTIFIER, slot - 2) || !ScriptCodegenNumber(builder, 1) ||
      !FunctionBuilderAppendByte(builder, TOKEN_ADD) || !FunctionBuilderAppendByte(builder, OP_SWAP) ||
      !ScriptCodegenJumpTo(builder, OP_JUMP, start))
    return false;
  FunctionBuilderPatchJump(builder, toExit, builder->length);
  // Only the failed test arrives here with index and container still on the stack. Breaks are
  // patched to the offset behind these two drops, since the body has already moved both into
  // slots.
  if (!FunctionBuilderAppendByte(builder, OP_DROP) || !FunctionBuilderAppendByte(builder, OP_DROP)) return false;
  ScriptPatchLoopJumps(body, builder, builder->length, continuePoint);
  return true;
}

// Drops the locals of the blocks being left, then writes a jump whose target is still unknown.
bool ScriptCodegenLoopExit(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder) {
  int64_t locals = ScriptLocalsToLoop(node);
  if (locals < 0) {
    ScriptReportErrorAtNode(tokenizer, node, "The \"%s\" statement must be contained within a loop.\n",
                            node->kind == TOKEN_BREAK ? "break" : "continue");
    return false;
  }
  uint64_t operand;
  if (!FunctionBuilderAddLine(builder, node) || !FunctionBuilderAppendByte(builder, OP_DROP_LOCALS) ||
      !FunctionBuilderAppendU16(builder, static_cast<uint16_t>(locals)) ||
      !FunctionBuilderAppendJump(builder, OP_JUMP, &operand))
    return false;
  // ScriptPatchLoopJumps reads this position back, so the node's index must stay untouched until
  // the loop has been emitted.
  node->index = static_cast<int32_t>(operand);  // below the 30-bit code limit
  return true;
}

// Must run after the body was emitted, because only then do its break and continue nodes hold
// their operand positions. The body must not be null.
void ScriptPatchLoopJumps(ScriptNode *body, FunctionBuilder *builder, uint64_t breakTarget, uint64_t continueTarget) {
  // Depth first with a stack of its own, not descending into nested loops,
  // whose statements were patched by their own loop.
  uint64_t capacity = 64, depth = 0;
  ScriptNode **stack = static_cast<ScriptNode **>(malloc(capacity * sizeof(ScriptNode *)));
  if (!stack) return;
  stack[depth++] = body;
  while (depth) {
    ScriptNode *node = stack[--depth];
    if (node->kind == TOKEN_BREAK || node->kind == TOKEN_CONTINUE) {
      FunctionBuilderPatchJump(builder, static_cast<uint64_t>(node->index),
                               node->kind == TOKEN_BREAK ? breakTarget : continueTarget);
      continue;
    }
    if (node != body && ScriptIsLoopNode(node->kind)) continue;
    for (ScriptNode *child = node->child; child; child = child->sibling) {
      // The stack doubles when full, from 64 to 128 entries and so on. The visiting order does not
      // matter, as each jump is patched on its own.
      if (depth == capacity) {
        ScriptNode **grown = static_cast<ScriptNode **>(realloc(stack, 2 * capacity * sizeof(ScriptNode *)));
        if (!grown) break;
        stack = grown;
        capacity *= 2;
      }
      stack[depth++] = child;
    }
  }
  free(stack);
}
