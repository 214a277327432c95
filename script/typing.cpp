// The typing pass: the walk over a module's tree with its own stack, what
// each node tells the walk about its children, the rule table and shared helpers.
#include "script/typing.h"

#include <limits.h>
#include <stdlib.h>

#include "base/array.h"
#include "script/print.h"
#include "script/typing_internal.h"

// ==================== helpers ====================

int ScriptTypingNameLength(const ScriptNode *node) {
  // The result is used as the precision of %.*s, which printf-style formatting takes as an int, so
  // longer tokens are cut to INT_MAX instead of turning negative.
  return node->token.length > INT_MAX ? INT_MAX : static_cast<int>(node->token.length);
}

// The lone 0 has a type kind of its own, TOKEN_ZERO, so a test for TOKEN_INT alone would turn it
// away. A null type, as on a node not yet typed, is no integer.
bool ScriptTypeIsInteger(const ScriptNode *type) {
  return type && (type->kind == TOKEN_INT || type->kind == TOKEN_ZERO);
}

// The copy is shallow: it shares the children of type. Its sibling is cleared so that it can be
// linked under another parent without dragging the original's neighbours along. A null type is
// copied as void.
ScriptNode *ScriptTypeCopy(const ScriptNode *type) {
  if (!type) type = &ScriptTypeVoid;
  ScriptNode *copy = ScriptNodeCreate(type->kind, &type->token);
  if (!copy) return nullptr;
  *copy = *type;
  copy->sibling = nullptr;
  copy->expectedType = nullptr;
  return copy;
}

// Builds a type such as a list around inner. Inner is copied because a node has a single sibling
// link: linked directly, whatever follows inner in its old parent would show up as further
// children of the new type. The token gives the new type its place in the text. Returns null when
// a node cannot be created.
ScriptNode *ScriptTypeWrap(uint8_t kind, const ScriptNode *inner, const ScriptToken *token) {
  ScriptNode *type = ScriptNodeCreate(kind, token);
  if (!type) return nullptr;
  type->token.kind = kind;
  type->child = ScriptTypeCopy(inner);
  return type->child ? type : nullptr;
}

ScriptNode *ScriptFunctionTypeParameters(const ScriptNode *functionType) {
  return functionType ? functionType->child : nullptr;
}

// The parameter list is the first child of a function type and the return type is that list's
// sibling, so a type without a parameter list gives null here too.
ScriptNode *ScriptFunctionTypeReturn(const ScriptNode *functionType) {
  ScriptNode *parameters = ScriptFunctionTypeParameters(functionType);
  return parameters ? parameters->sibling : nullptr;
}

// A parameter is either a named argument, whose first child is its type, or the bare type itself.
ScriptNode *ScriptParameterType(const ScriptNode *parameter) {
  return parameter->kind == NODE_ARGUMENT ? parameter->child : const_cast<ScriptNode *>(parameter);
}

uint32_t ScriptParameterCount(const ScriptNode *functionType) {
  ScriptNode *parameters = ScriptFunctionTypeParameters(functionType);
  return parameters ? ScriptNodeChildCount(parameters) : 0;
}

// Only the link that pointed at old is rewritten, so replacement must already carry the sibling
// that followed old, or the rest of the children are lost. Nothing changes when old is not a child
// of parent.
void ScriptNodeReplaceChild(ScriptNode *parent, const ScriptNode *old, ScriptNode *replacement) {
  if (replacement == old) return;
  for (ScriptNode **link = &parent->child; *link; link = &(*link)->sibling) {
    if (*link != old) continue;
    *link = replacement;
    return;
  }
}

// Makes value, a child of parent, fit target. An assignable value goes through
// ScriptInsertImplicitConversion and the result takes its place under parent; a value of an equal
// type stays as it is; anything else prints message at node and fails. Callers that go on using
// the child must read it from parent again, since it may have been replaced.
bool ScriptTypingConvert(ScriptTypingState *state, ScriptNode *parent, ScriptNode *target, ScriptNode *value,
                         const ScriptNode *node, const char *message) {
  if (ScriptTypeIsAssignable(target, value->type)) {
    ScriptNode *converted = ScriptInsertImplicitConversion(state->tokenizer, parent, target, value);
    if (!converted) return false;
    ScriptNodeReplaceChild(parent, value, converted);
    return true;
  }
  if (ScriptTypeEquals(target, value->type)) return true;
  ScriptReportErrorAtNode(state->tokenizer, node, "%s", message);
  return false;
}

bool ScriptTypeIsStorable(const ScriptNode *type) {
  return type && type->kind != TOKEN_VOID && type->kind != TOKEN_TUPLE;
}

// ==================== what a node does before each child ====================

namespace {

bool ScriptIsCompoundAssignment(const ScriptNode *node) {
  if (node->kind != TOKEN_EQUALS) return false;
  // The node kind is TOKEN_EQUALS for every assignment; the operator as written survives only in
  // the token.
  uint8_t kind = node->token.kind;
  return kind == TOKEN_ADD_EQUALS || kind == TOKEN_SUBTRACT_EQUALS || kind == TOKEN_MULTIPLY_EQUALS ||
         kind == TOKEN_DIVIDE_EQUALS;
}

// In a op= b the tree is a = (a op b), the first a a field-for-field copy of
// the second that shares its children. The copy is typed as the target; the
// second a takes the copy's type instead of typing the shared children again
// (which would wrap the converted arguments of a call inside a second time).
bool ScriptIsCompoundOperand(const ScriptNode *child, const ScriptNode *parent, const ScriptNode *grandparent,
                             uint32_t index) {
  // For x += 1 the tree is =(x', +(x, 1)). While x is visited, parent is the + and grandparent the
  // =, and x' was typed already because it comes first. Only index 0 of the + can be the shared
  // operand.
  if (index != 0 || !grandparent || !ScriptIsCompoundAssignment(grandparent)) return false;
  const ScriptNode *copy = grandparent->child;
  // The text pointers are compared, not the characters, so a separate mention of the same name
  // elsewhere in the source does not match.
  return copy && copy->sibling == parent && copy != child && copy->kind == child->kind &&
         copy->child == child->child && copy->token.text == child->token.text;
}

// state->function tells the rules below which function they are in. A module-level variable clears
// it, so that its initializer is not taken for part of the function declared before it.
ScriptTypingStep ScriptTypingBeforeRootChild(ScriptTypingState *state, ScriptNode *child) {
  switch (child->kind) {
    case NODE_FUNCTION:
      state->function = child;
      return SCRIPT_TYPING_DESCEND;
    case NODE_VARIABLE:
      state->function = nullptr;
      return SCRIPT_TYPING_DESCEND;
    default:  // types, imports and inttypes (typed before the rest)
      return SCRIPT_TYPING_SKIP;
  }
}

// Hands the expected type down one level: in a literal expected to be a list of lists, each item
// expects the inner list type, which an empty item needs in order to get a type at all.
ScriptTypingStep ScriptTypingBeforeListItem(ScriptNode *item, const ScriptNode *list) {
  const ScriptNode *expected = list->expectedType;
  if (expected && expected->kind == NODE_LIST_TYPE) item->expectedType = expected->child;
  return SCRIPT_TYPING_DESCEND;
}

ScriptTypingStep ScriptTypingBeforeReturnValue(ScriptTypingState *state, ScriptNode *value, const ScriptNode *node,
                                               uint32_t index) {
  ScriptNode *returned = ScriptTypingReturnType(state);
  // A plain return expects the whole return type, while a return of several values expects the
  // tuple's types by position, so the value at index 1 gets the tuple's second type. If the
  // function returns no tuple, no expectation is set here.
  if (node->kind == TOKEN_RETURN) {
    value->expectedType = returned;
  } else if (returned && returned->kind == TOKEN_TUPLE) {
    value->expectedType = ScriptNodeChild(returned, index);
  }
  return SCRIPT_TYPING_DESCEND;
}

// Runs just before child is walked, when its earlier siblings are fully typed and child is not. It
// is therefore the place to pass an expected type down from a sibling or parent. DESCEND walks the
// child, SKIP leaves its subtree and its own rule out, and FAIL ends the pass after an error was
// printed.
ScriptTypingStep ScriptTypingBefore(ScriptTypingState *state, ScriptNode *child, ScriptNode *parent,
                                    ScriptNode *grandparent, uint32_t index) {
  if (child->kind == NODE_EXPRESSION_LIST) {
    if (parent->kind != TOKEN_EQUALS || index != 0) {
      ScriptReportErrorAtNode(state->tokenizer, child,
                              "A comma separated list of expressions can only be used to assign a tuple return "
                              "value to variables.\n");
      return SCRIPT_TYPING_FAIL;
    }
    // Has to happen before the descent, because the walk starts the list's frame from the first
    // child it has at that moment.
    ScriptTypingFlattenList(child);
  }
  if (ScriptIsCompoundOperand(child, parent, grandparent, index)) {
    child->type = grandparent->child->type;
    return SCRIPT_TYPING_SKIP;
  }
  switch (parent->kind) {
    case NODE_ROOT:
      return ScriptTypingBeforeRootChild(state, child);
    case NODE_FUNCTION:  // its function type is a type; its body is walked
    case TOKEN_NEW:      // the type, then the message of new err[T]
      return index == 0 ? SCRIPT_TYPING_SKIP : SCRIPT_TYPING_DESCEND;
    case TOKEN_INTTYPE:  // constants; the first child may be the parent type
      return child->kind == NODE_CONSTANT ? SCRIPT_TYPING_DESCEND : SCRIPT_TYPING_SKIP;
    case NODE_VARIABLE:
      if (index == 0) return SCRIPT_TYPING_SKIP;
      child->expectedType = parent->child;
      return SCRIPT_TYPING_DESCEND;
    case TOKEN_EQUALS:
      // The target at index 0 has been typed by now, so its type can guide the value.
      if (index == 1) child->expectedType = parent->child->type;
      return SCRIPT_TYPING_DESCEND;
    case NODE_CALL:
      return index == 1 ? ScriptTypingBeforeCallArguments(state, parent, child) : SCRIPT_TYPING_DESCEND;
    case TOKEN_COLON:
      return index == 1 ? ScriptTypingBeforeOperationArguments(state, parent, child) : SCRIPT_TYPING_DESCEND;
    case NODE_LIST_LITERAL:
      return ScriptTypingBeforeListItem(child, parent);
    case NODE_KEY_VALUE:
      // The expected type sits on the initializer, which is the grandparent of a key or value.
      return ScriptTypingBeforeKeyValue(state, child, grandparent, index);
    case TOKEN_RETURN:
    case NODE_RETURN_VALUES:
      return ScriptTypingBeforeReturnValue(state, child, parent, index);
    default:
      return SCRIPT_TYPING_DESCEND;
  }
}

// ==================== the rules applied after the children ====================

bool ScriptTypingNothing(ScriptTypingState *, ScriptNode *) {
  return true;
}

struct ScriptTypingRow {
  uint8_t kind;
  ScriptTypingRule rule;
};

// Maps a node kind to the rule run once the node's children are typed. The first row with a
// matching kind wins. A new node kind needs a row here, with ScriptTypingNothing if it has no
// rule, or ScriptTypingAfter prints a line for each such node.
const ScriptTypingRow ScriptTypingRules[] = {
    {TOKEN_STRING, ScriptTypingString},
    {NODE_INTERPOLATION, ScriptTypingInterpolation},
    {TOKEN_NUMBER, ScriptTypingNumber},
    {TOKEN_ZERO, ScriptTypingSelf},
    {TOKEN_NULL, ScriptTypingSelf},
    {TOKEN_TRUE, ScriptTypingBoolean},
    {TOKEN_FALSE, ScriptTypingBoolean},
    {TOKEN_SUCCESS, ScriptTypingSuccess},
    {NODE_IDENTIFIER, ScriptTypingName},
    {NODE_CONSTANT, ScriptTypingConstant},
    {TOKEN_ADD, ScriptTypingBinary},
    {TOKEN_SUBTRACT, ScriptTypingBinary},
    {TOKEN_MULTIPLY, ScriptTypingBinary},
    {TOKEN_DIVIDE, ScriptTypingBinary},
    {TOKEN_LESS, ScriptTypingBinary},
    {TOKEN_GREATER, ScriptTypingBinary},
    {TOKEN_LESS_EQUAL, ScriptTypingBinary},
    {TOKEN_GREATER_EQUAL, ScriptTypingBinary},
    {TOKEN_DOUBLE_EQUAL, ScriptTypingBinary},
    {TOKEN_NOT_EQUAL, ScriptTypingBinary},
    {TOKEN_LOGICAL_AND, ScriptTypingBinary},
    {TOKEN_LOGICAL_OR, ScriptTypingBinary},
    {TOKEN_SHIFT_LEFT, ScriptTypingBinary},
    {TOKEN_SHIFT_RIGHT, ScriptTypingBinary},
    {TOKEN_BITWISE_OR, ScriptTypingBinary},
    {TOKEN_BITWISE_AND, ScriptTypingBinary},
    {TOKEN_BITWISE_XOR, ScriptTypingBinary},
    {NODE_NEGATE, ScriptTypingUnary},
    {TOKEN_BITWISE_NOT, ScriptTypingUnary},
    {TOKEN_LOGICAL_NOT, ScriptTypingNot},
    {NODE_TERNARY, ScriptTypingTernary},
    {TOKEN_EQUALS, ScriptTypingAssignment},
    {NODE_EXPRESSION_LIST, ScriptTypingExpressionList},
    {NODE_CALL, ScriptTypingCall},
    {TOKEN_DOT, ScriptTypingMember},
    {NODE_INDEX, ScriptTypingIndex},
    {TOKEN_COLON, ScriptTypingOperation},
    {NODE_LIST_LITERAL, ScriptTypingListLiteral},
    {NODE_STRUCT_LITERAL, ScriptTypingStructLiteral},
    {TOKEN_NEW, ScriptTypingNew},
    {TOKEN_AWAIT, ScriptTypingAwait},
    {NODE_VARIABLE, ScriptTypingVariable},
    {NODE_DECLARATION_GROUP, ScriptTypingDeclarationGroup},
    {TOKEN_RETURN, ScriptTypingReturn},
    {NODE_RETURN_VALUES, ScriptTypingReturnValues},
    {TOKEN_RETERR, ScriptTypingReturnError},
    {TOKEN_IF, ScriptTypingIf},
    {TOKEN_WHILE, ScriptTypingLoopCondition},
    {TOKEN_FOR, ScriptTypingLoopCondition},
    {TOKEN_ASSERT, ScriptTypingAssert},
    {NODE_IF_IN, ScriptTypingIfIn},
    {NODE_FOR_IN, ScriptTypingForIn},
    // nodes that hold the above and need nothing of their own
    {NODE_ROOT, ScriptTypingNothing},
    {NODE_FUNCTION, ScriptTypingNothing},
    {NODE_FUNCTION_BODY, ScriptTypingNothing},
    {NODE_BLOCK, ScriptTypingNothing},
    {NODE_FUNCTION_TYPE, ScriptTypingNothing},
    {NODE_KEY_VALUE, ScriptTypingNothing},
    {NODE_DECLARATION_LIST, ScriptTypingNothing},
    {TOKEN_INTTYPE, ScriptTypingNothing},
    {TOKEN_BREAK, ScriptTypingNothing},
    {TOKEN_CONTINUE, ScriptTypingNothing},
};

bool ScriptTypingAfter(ScriptTypingState *state, ScriptNode *node) {
  for (const ScriptTypingRow &row : ScriptTypingRules)
    if (row.kind == node->kind) return row.rule(state, node);
  ScriptPrint("ASTSetTypes %d\n", node->kind);  // no parser tree holds such a node
  return true;
}

// ==================== the walk ====================

struct ScriptTypingFrame {
  // One level of the path from the walk's root to the current node; the frame below it holds the
  // parent.
  ScriptNode *node;
  ScriptNode *next;  // the next child to visit
  uint32_t index;    // its position among the node's children
};

// Types root's subtree, children before their node, asking each node
// before every child. above is root's parent (null for a module root).
bool ScriptTypingWalk(ScriptTypingState *state, ScriptNode *root, ScriptNode *above) {
  uint64_t capacity = 64, depth = 0;
  ScriptTypingFrame *stack = static_cast<ScriptTypingFrame *>(malloc(capacity * sizeof(ScriptTypingFrame)));
  if (!stack) {
    ScriptPrint("%s", ScriptOutOfMemoryMessage);
    return false;
  }
  stack[depth++] = {root, root->child, 0};
  bool ok = true;
  while (ok && depth) {
    ScriptTypingFrame *top = &stack[depth - 1];
    ScriptNode *child = top->next;
    if (!child) {
      // No child is left, so the node's own rule can rely on the types below it. The frame is
      // popped even when the rule fails; ok then ends the loop.
      ok = ScriptTypingAfter(state, top->node);
      depth--;
      continue;
    }
    // The bottom frame has no frame under it, so above stands in: for an inttype walked on its own
    // it is the module root.
    ScriptNode *grandparent = depth >= 2 ? stack[depth - 2].node : above;
    ScriptTypingStep step = ScriptTypingBefore(state, child, top->node, grandparent, top->index++);
    top->next = child->sibling;  // read after the step, which may rewrite the child in place
    if (step == SCRIPT_TYPING_FAIL) {
      ok = false;
      break;
    }
    if (step == SCRIPT_TYPING_SKIP) continue;
    // Growing may move the stack, so top must not be used past this point; its next and index were
    // already advanced above.
    if (!ArrayReserve(&stack, &capacity, depth + 1)) {
      ScriptPrint("%s", ScriptOutOfMemoryMessage);
      ok = false;
      break;
    }
    stack[depth++] = {child, child->child, 0};
  }
  free(stack);
  return ok;
}

}  // namespace

bool ASTSetTypes(ScriptTokenizer *tokenizer, ScriptNode *node) {
  ScriptTypingState state = {tokenizer, nullptr};
  if (node->kind == NODE_ROOT) {
    // Only direct children of the root are searched. The second walk skips these declarations in
    // ScriptTypingBeforeRootChild, so their constants are not typed twice.
    for (ScriptNode *declaration = node->child; declaration; declaration = declaration->sibling)
      if (declaration->kind == TOKEN_INTTYPE && !ScriptTypingWalk(&state, declaration, node)) return false;
  }
  return ScriptTypingWalk(&state, node, nullptr);
}
