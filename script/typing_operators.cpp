// Typing of operators: binary and unary operators, the ternary, assignment
// and the comma list that assigns the members of a tuple.
#include "script/typing_internal.h"

namespace {

// Types == and != take.
bool ScriptTypeIsComparable(const ScriptNode *type) {
  // The null test comes first because an expression without a value, such as an assignment, has a
  // null type and may still turn up as an operand.
  if (!type) return false;
  switch (type->kind) {
    case TOKEN_INT:
    case TOKEN_ZERO:
    case TOKEN_FLOAT:
    case TOKEN_STR:
    case TOKEN_BOOL:
    case NODE_FUNCTION_POINTER_TYPE:
    case NODE_LIST_TYPE:
    case NODE_MAP_INT_TYPE:
    case NODE_MAP_STR_TYPE:
    case TOKEN_STRUCT:
    case TOKEN_INTTYPE:
    case TOKEN_HANDLETYPE:
      return true;
    default:
      return false;
  }
}

// Counts an inttype as an integer, so binary arithmetic, shifts and orderings accept it.
// ScriptTypingUnary does not use this wider test.
bool ScriptTypeIsIntegerLike(const ScriptNode *type) {
  return ScriptTypeIsInteger(type) || (type && type->kind == TOKEN_INTTYPE);
}

// ScriptTypingBinary reads type->kind straight after this has returned true, so a null type must
// not pass here.
bool ScriptTypeIsNumber(const ScriptNode *type) {
  return ScriptTypeIsIntegerLike(type) || (type && type->kind == TOKEN_FLOAT);
}

bool ScriptIsBitwiseOperator(uint8_t kind) {
  return kind == TOKEN_SHIFT_LEFT || kind == TOKEN_SHIFT_RIGHT || kind == TOKEN_BITWISE_OR ||
         kind == TOKEN_BITWISE_AND || kind == TOKEN_BITWISE_XOR;
}

bool ScriptIsOrdering(uint8_t kind) {
  return kind == TOKEN_LESS || kind == TOKEN_GREATER || kind == TOKEN_LESS_EQUAL || kind == TOKEN_GREATER_EQUAL;
}

// The type both operands share. The lone 0 gives way to the other side; of
// two different inttypes the more derived one wins.
ScriptNode *ScriptBinaryOperandType(ScriptNode *left, ScriptNode *right) {
  // A lone 0 on the left takes the type of the right side. A 0 on the right needs no case of its
  // own, since the left type is what the function falls back to; for 0 + 0 the result is still the
  // type of a lone 0.
  if (left && left->kind == TOKEN_ZERO && right) return right;
  if (left && right && left->kind == TOKEN_INTTYPE && right->kind == TOKEN_INTTYPE &&
      !ScriptTypeEquals(left, right))
    return ScriptTypeIsAssignable(right, left) ? right : left;
  return left;
}

// Two inttypes match when either can be assigned to the other, so it does not matter which side
// holds which. Other pairs have to satisfy ScriptTypeEquals.
bool ScriptOperandsMatch(const ScriptNode *left, const ScriptNode *right) {
  if (ScriptTypeEquals(left, right)) return true;
  return left && right && left->kind == TOKEN_INTTYPE && right->kind == TOKEN_INTTYPE &&
         (ScriptTypeIsAssignable(left, right) || ScriptTypeIsAssignable(right, left));
}

}  // namespace

// Compares the operands with each other first, then checks the operator against the left type, and
// sets node->type last. The operands must be typed before this runs. A false result means that an
// error was reported and node->type was not written.
bool ScriptTypingBinary(ScriptTypingState *state, ScriptNode *node) {
  ScriptNode *left = node->child;
  ScriptNode *right = left ? left->sibling : nullptr;
  // With fewer than two operands the node passes and gets no type.
  if (!right) return true;
  if (!ScriptOperandsMatch(left->type, right->type)) {
    ScriptReportTypeMismatch(state->tokenizer, node, left->type, right->type,
                             "The expression on the left and right side of a binary operator must have the same "
                             "type.\n");
    return false;
  }
  // The checks look at the left operand's type.
  const ScriptNode *type = left->type;
  switch (node->kind) {
    case TOKEN_DOUBLE_EQUAL:
    case TOKEN_NOT_EQUAL:
      if (!ScriptTypeIsComparable(type)) {
        ScriptReportErrorAtNode(state->tokenizer, node, "These types cannot be compared.\n");
        return false;
      }
      // The result is bool whatever was compared; taking the operands' type would make int == int
      // an int.
      node->type = &ScriptTypeBool;
      return true;
    case TOKEN_LOGICAL_AND:
    case TOKEN_LOGICAL_OR:
      // Testing the left side is enough: a bool can only have matched through ScriptTypeEquals, so
      // the right side is one too.
      if (!type || type->kind != TOKEN_BOOL) {
        ScriptReportErrorAtNode(state->tokenizer, node, "This operator expects boolean expressions.\n");
        return false;
      }
      node->type = &ScriptTypeBool;
      return true;
    // Addition has its own case because it also takes str. A str with any other arithmetic
    // operator reaches the default case and is refused.
    case TOKEN_ADD:
      if (!ScriptTypeIsNumber(type) && !(type && type->kind == TOKEN_STR)) {
        ScriptReportErrorAtNode(state->tokenizer, node, "The add operator expects integers, floats or strings.\n");
        return false;
      }
      break;
    default:
      // Operators without a case land here, so a new operator kind is treated as arithmetic unless
      // one of the two tests below catches it.
      if (!ScriptTypeIsNumber(type)) {
        ScriptReportErrorAtNode(state->tokenizer, node, "This operator expects either integers or floats.\n");
        return false;
      }
      // The code has no float forms of the shifts and bitwise operators.
      if (ScriptIsBitwiseOperator(node->kind) && type->kind == TOKEN_FLOAT) {
        ScriptReportErrorAtNode(state->tokenizer, node, "This operator expects integers.\n");
        return false;
      }
      // Orderings take the same operands as arithmetic but must leave before the shared assignment
      // at the end: 1.5 < 2.5 is a bool, 1.5 * 2.5 a float.
      if (ScriptIsOrdering(node->kind)) {
        node->type = &ScriptTypeBool;
        return true;
      }
      break;
  }
  node->type = ScriptBinaryOperandType(left->type, right->type);
  return true;
}

// Serves negation and bitwise not. The result has the operand's own type, and a kind other than
// NODE_NEGATE is named as bitwise not in the message.
bool ScriptTypingUnary(ScriptTypingState *state, ScriptNode *node) {
  const ScriptNode *operand = node->child;
  const char *name = node->kind == NODE_NEGATE ? "unary negate '-'" : "bitwise not '~'";
  const ScriptNode *type = operand ? operand->type : nullptr;
  if (!ScriptTypeIsInteger(type) && !(type && type->kind == TOKEN_FLOAT)) {
    ScriptReportErrorAtNode(state->tokenizer, node, "Expected a int or float for the %s operator.\n", name);
    return false;
  }
  // The test above admits floats for both operators, so bitwise not has to refuse them here: -1.5
  // passes, ~1.5 does not.
  if (node->kind == TOKEN_BITWISE_NOT && type->kind == TOKEN_FLOAT) {
    ScriptReportErrorAtNode(state->tokenizer, node, "Expected an integer for the bitwise not '~' operator.\n");
    return false;
  }
  node->type = operand->type;
  return true;
}

bool ScriptTypingNot(ScriptTypingState *state, ScriptNode *node) {
  const ScriptNode *operand = node->child;
  // A missing operand and an operand without a type get the same message as one of the wrong type.
  if (!operand || !operand->type || operand->type->kind != TOKEN_BOOL) {
    ScriptReportErrorAtNode(state->tokenizer, node, "Expected a bool for the logical not '!' operator.\n");
    return false;
  }
  node->type = &ScriptTypeBool;
  return true;
}

// The children are stored as true value, condition, false value, so the condition is child 1 and
// not child 0.
bool ScriptTypingTernary(ScriptTypingState *state, ScriptNode *node) {
  ScriptNode *whenTrue = ScriptNodeChild(node, 0);
  ScriptNode *condition = ScriptNodeChild(node, 1);
  ScriptNode *whenFalse = ScriptNodeChild(node, 2);
  // A third child implies the first two, so this one test covers all three pointers.
  if (!whenFalse) return true;
  if (!condition->type || condition->type->kind != TOKEN_BOOL) {
    ScriptReportErrorAtNode(state->tokenizer, condition, "Expected a bool for the ternary operator condition.\n");
    return false;
  }
  // The two values must have equal types; no conversion is tried, in contrast to
  // ScriptTypingReturn.
  if (!ScriptTypeEquals(whenTrue->type, whenFalse->type)) {
    ScriptReportErrorAtNode(state->tokenizer, node, "The types of the values of the ternary operator must match.\n");
    return false;
  }
  node->type = whenTrue->type;
  return true;
}

// Leaves the check of the value to ScriptTypingConvert, as ScriptTypingVariable does for an
// initial value, so both follow one rule. The target must have its type before this runs.
bool ScriptTypingAssignment(ScriptTypingState *state, ScriptNode *node) {
  ScriptNode *target = node->child;
  ScriptNode *value = target ? target->sibling : nullptr;
  if (!value) return true;
  node->type = nullptr;  // an assignment gives no value
  return ScriptTypingConvert(state, node, target->type, value, node,
                             "The type of the variable being assigned does not match the expression.\n");
}

void ScriptTypingFlattenList(ScriptNode *list) {
  // a, b, c nests to the right: (a, (b, c)). Splice each nested list's
  // children in where it stands.
  for (ScriptNode **link = &list->child; *link;) {
    // After a splice the link is not advanced: it now leads to the first spliced child, which is
    // looked at in turn, so deeper lists come apart without recursion. From (a, (b, (c, d))) the
    // steps are a, (b, (c, d)), then a, b, (c, d), then a, b, c, d.
    ScriptNode *item = *link;
    // An empty nested list stays as an item, there being no children to put in its place.
    if (item->kind != NODE_EXPRESSION_LIST || !item->child) {
      // Spliced children still name the nested list as their parent until the walk reaches them
      // here.
      item->parent = list;
      link = &item->sibling;
      continue;
    }
    ScriptNode *last = item->child;
    while (last->sibling) last = last->sibling;
    // Keeps what followed the nested list: in (a, (b, c), d) the c is linked to d, and then b
    // takes the list's place.
    last->sibling = item->sibling;
    *link = item->child;
  }
}

// Builds a tuple type with one member per child. A nested list that had not been flattened would
// count as one member, so (a, (b, c)) would give two instead of three.
bool ScriptTypingExpressionList(ScriptTypingState *, ScriptNode *node) {
  ScriptNode *tuple = ScriptNodeCreate(TOKEN_TUPLE, &node->token);
  if (!tuple) return false;
  tuple->token.kind = TOKEN_TUPLE;
  ScriptNode *last = nullptr;
  for (const ScriptNode *item = node->child; item; item = item->sibling) {
    // Members are chained through their sibling pointers, so they have to be copies; linking
    // item->type itself would change nodes used elsewhere, such as the shared ScriptTypeBool.
    ScriptNode *member = ScriptTypeCopy(item->type);
    if (!member) return false;
    if (last)
      last->sibling = member;
    else
      tuple->child = member;
    last = member;
  }
  // Written only when the chain is complete, so a failed copy leaves the node's type as it was.
  node->type = tuple;
  return true;
}
