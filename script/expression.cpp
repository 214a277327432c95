// Script parser, expressions: precedence climbing over the operator table,
// prefix operators, calls, indexing, members, ':' operations, ternaries and initializers.
#include <string.h>

#include "script/parser.h"
#include "script/parser_support.h"
#include "script/report.h"
#include "script/string_literal.h"

namespace {

struct ScriptPrecedenceRow {
  uint8_t kind;
  uint8_t power;
};

// A higher power binds tighter. In a + b * c the right side of '+' is parsed with minimum 50, and
// '*' at 60 exceeds that, so b * c is grouped first.
const ScriptPrecedenceRow ScriptPrecedenceTable[] = {
    {TOKEN_EQUALS, 10},      {TOKEN_ADD_EQUALS, 10},  {TOKEN_SUBTRACT_EQUALS, 10}, {TOKEN_MULTIPLY_EQUALS, 10},
    {TOKEN_DIVIDE_EQUALS, 10}, {TOKEN_COMMA, 12},     {TOKEN_IF, 13},              {TOKEN_LOGICAL_OR, 14},
    {TOKEN_LOGICAL_AND, 15}, {TOKEN_BITWISE_OR, 16},  {TOKEN_BITWISE_XOR, 17},     {TOKEN_BITWISE_AND, 18},
    {TOKEN_DOUBLE_EQUAL, 20}, {TOKEN_NOT_EQUAL, 20},  {TOKEN_LESS, 25},            {TOKEN_GREATER, 25},
    {TOKEN_LESS_EQUAL, 25},  {TOKEN_GREATER_EQUAL, 25}, {TOKEN_SHIFT_LEFT, 30},    {TOKEN_SHIFT_RIGHT, 30},
    {TOKEN_ADD, 50},         {TOKEN_SUBTRACT, 50},    {TOKEN_MULTIPLY, 60},        {TOKEN_DIVIDE, 60},
    {NODE_NEGATE, 70},       {TOKEN_LOGICAL_NOT, 70}, {TOKEN_BITWISE_NOT, 70},     {TOKEN_NEW, 75},
    {TOKEN_DOT, 80},         {TOKEN_COLON, 80},       {TOKEN_AWAIT, 90},           {TOKEN_LEFT_PAREN, 100},
};

// These powers repeat rows of the table above. ScriptParseInfix takes binary operators from the
// table and the other forms from these constants, so a change to one must be made in the other
// too.
const int ScriptAssignmentPower = 10;
const int ScriptCommaPower = 12;
const int ScriptTernaryPower = 13;
const int ScriptPrefixPower = 70;
const int ScriptNewMessagePower = 75;
const int ScriptMemberPower = 80;
const int ScriptAwaitPower = 90;
const int ScriptCallPower = 100;
// One above assignment, so that parsing a key stops in front of its '=' instead of reporting an
// assignment inside an expression.
const int ScriptInitializerItemPower = 11;

// The operators that share the plain left-associative rule in ScriptParseInfix. Assignment, comma
// and the ternary are left out because they depend on the statement level or group to the right.
bool ScriptIsBinaryOperator(uint8_t kind) {
  switch (kind) {
    case TOKEN_ADD: case TOKEN_SUBTRACT: case TOKEN_MULTIPLY: case TOKEN_DIVIDE:
    case TOKEN_LESS: case TOKEN_GREATER: case TOKEN_LESS_EQUAL: case TOKEN_GREATER_EQUAL:
    case TOKEN_DOUBLE_EQUAL: case TOKEN_NOT_EQUAL: case TOKEN_LOGICAL_AND: case TOKEN_LOGICAL_OR:
    case TOKEN_SHIFT_LEFT: case TOKEN_SHIFT_RIGHT: case TOKEN_BITWISE_OR: case TOKEN_BITWISE_AND:
    case TOKEN_BITWISE_XOR:
      return true;
    default:
      return false;
  }
}

// The result 0 also serves as the test for "not a compound assignment" in ScriptParseInfix.
uint8_t ScriptCompoundOperator(uint8_t kind) {
  switch (kind) {
    case TOKEN_ADD_EQUALS: return TOKEN_ADD;
    case TOKEN_SUBTRACT_EQUALS: return TOKEN_SUBTRACT;
    case TOKEN_MULTIPLY_EQUALS: return TOKEN_MULTIPLY;
    case TOKEN_DIVIDE_EQUALS: return TOKEN_DIVIDE;
    default: return 0;
  }
}

// A node of kind with the two operands as children.
ScriptNode *ScriptBinaryNode(uint8_t kind, const ScriptToken *token, ScriptNode *left, ScriptNode *right) {
  ScriptNode *node = ScriptNodeCreate(kind, token);
  if (!node) return nullptr;
  node->child = left;
  // Operands are linked through their own sibling field, so a node can stand in one child list at
  // a time, and any earlier sibling of left is overwritten here.
  left->sibling = right;
  return node;
}

// '[' already read: a list literal, or a struct/map initializer of key = value items.
ScriptNode *ScriptParseInitializer(ScriptTokenizer *tokenizer, const ScriptToken *open) {
  // Starts as a list and becomes a struct literal if '=' follows the first item, so an empty "[]"
  // stays a list.
  ScriptNode *node = ScriptNodeCreate(NODE_LIST_LITERAL, open);
  if (!node) return nullptr;
  ScriptNode *last = nullptr;
  for (bool first = true;; first = false) {
    ScriptTokenizer after;
    // Peeking leaves the tokenizer in place and puts the position behind the token in after;
    // assigning after to the tokenizer is what consumes it.
    ScriptToken token = ScriptPeekToken(tokenizer, &after);
    if (token.kind == 0) return nullptr;
    if (token.kind == TOKEN_RIGHT_BRACKET) {
      *tokenizer = after;
      return node;
    }
    if (!first) {
      *tokenizer = after;
      if (token.kind != TOKEN_COMMA) {
        ScriptReportErrorAtTokenFound(tokenizer, &token, "Expected a comma between initializer items.\n");
        return nullptr;
      }
      // Looks again behind the comma, since a bracket there closes the initializer: [1, 2,] has
      // two items. Any other token stays unread for the item's own parse.
      token = ScriptPeekToken(tokenizer, &after);
      if (token.kind == 0) return nullptr;
      if (token.kind == TOKEN_RIGHT_BRACKET) {  // a trailing comma
        *tokenizer = after;
        return node;
      }
    }
    ScriptNode *item = ScriptParseExpression(tokenizer, false, ScriptInitializerItemPower);
    if (!item) return nullptr;
    ScriptToken equals = ScriptPeekToken(tokenizer, &after);
    if (equals.kind == 0) return nullptr;
    // The first item alone settles the form. From then on a list rejects '=' and a struct or map
    // demands it, so [1, a = 2] and [a = 1, 2] are both errors.
    if (equals.kind == TOKEN_EQUALS && first) node->kind = NODE_STRUCT_LITERAL;
    if (node->kind == NODE_LIST_LITERAL) {
      if (equals.kind == TOKEN_EQUALS) {
        ScriptReportErrorAtTokenFound(tokenizer, &equals, "Expected \"<key> = <value>\" in struct/map initializer.\n");
        return nullptr;
      }
      ScriptNodeAppendAfter(node, &last, item);
      continue;
    }
    if (equals.kind != TOKEN_EQUALS) {
      ScriptReportErrorAtTokenFound(tokenizer, &equals, "Expected an equals sign after the key.\n");
      return nullptr;
    }
    *tokenizer = after;
    // The key stopped at minimum 11, but the value is a whole expression with minimum 0. It still
    // ends at the comma between items, because a comma joins expressions only at statement level.
    ScriptNode *value = ScriptParseExpression(tokenizer, false, 0);
    if (!value) return nullptr;
    ScriptNode *pair = ScriptBinaryNode(NODE_KEY_VALUE, &equals, item, value);
    if (!pair) return nullptr;
    ScriptNodeAppendAfter(node, &last, pair);
  }
}

// The first piece of an expression, made from its first token.
ScriptNode *ScriptParsePrefix(ScriptTokenizer *tokenizer) {
  ScriptToken token = ScriptNextToken(tokenizer);
  switch (token.kind) {
    case 0:
      return nullptr;
    case TOKEN_IDENTIFIER:
      return ScriptNodeCreate(NODE_IDENTIFIER, &token);
    case TOKEN_NUMBER: case TOKEN_ZERO: case TOKEN_NULL: case TOKEN_FALSE: case TOKEN_TRUE: case TOKEN_SUCCESS:
      return ScriptNodeCreate(token.kind, &token);
    case TOKEN_STRING:
      return ScriptStringLiteralParse(tokenizer, &token);
    case TOKEN_SUBTRACT: case TOKEN_LOGICAL_NOT: case TOKEN_BITWISE_NOT: {
      // Negation gets a kind of its own so that the tree can tell it from subtraction, which uses
      // the same token.
      uint8_t kind = token.kind == TOKEN_SUBTRACT ? static_cast<uint8_t>(NODE_NEGATE) : token.kind;
      ScriptNode *node = ScriptNodeCreate(kind, &token);
      if (!node) return nullptr;
      // With minimum 70, -a * b becomes (-a) * b since '*' has only 60, while -a.b becomes -(a.b)
      // since '.' has 80.
      node->child = ScriptParseExpression(tokenizer, false, ScriptPrefixPower);
      return node->child ? node : nullptr;
    }
    case TOKEN_LEFT_PAREN: {
      ScriptNode *inner = ScriptParseExpression(tokenizer, false, 0);
      if (!inner) return nullptr;
      ScriptToken close = ScriptNextToken(tokenizer);
      // The inner tree is returned as it is; parentheses steer the grouping and leave no node
      // behind.
      if (close.kind == TOKEN_RIGHT_PAREN) return inner;
      ScriptReportErrorAtTokenFound(tokenizer, &close, "Expected a matching closing bracket.\n");
      return nullptr;
    }
    case TOKEN_LEFT_BRACKET:
      return ScriptParseInitializer(tokenizer, &token);
    case TOKEN_NEW: {
      ScriptNode *node = ScriptNodeCreate(TOKEN_NEW, &token);
      if (!node) return nullptr;
      ScriptNode *type = ScriptParseType(tokenizer, false, false, false);
      if (!type) return nullptr;
      node->child = type;
      // Child and type refer to the same node, so a change made through one shows through the
      // other.
      node->type = type;
      if (type->kind == TOKEN_ERR) {
        // The message becomes the second child, after the type. Minimum 75 keeps it short: in new
        // err "x" + y the '+' applies to the finished new expression, not to the message.
        type->sibling = ScriptParseExpression(tokenizer, false, ScriptNewMessagePower);
        if (!type->sibling) return nullptr;
      }
      return node;
    }
    case TOKEN_AWAIT: {
      ScriptNode *node = ScriptNodeCreate(TOKEN_AWAIT, &token);
      if (!node) return nullptr;
      // With minimum 90, a call at 100 belongs to the operand but a member at 80 does not: await
      // f() awaits the call's result, and await a.b reads b from the awaited a.
      node->child = ScriptParseExpression(tokenizer, false, ScriptAwaitPower);
      return node->child ? node : nullptr;
    }
    default:
      ScriptReportErrorAtTokenFound(tokenizer, &token,
                                    "Expected an expression. Expressions can start with a variable identifier, a "
                                    "string literal, a number, 'await', 'new', '-', '!', '[' or '('.\n");
      return nullptr;
  }
}

// The word reaches the parser as an ordinary identifier, so it is told apart by its text.
bool ScriptIsCastName(const ScriptToken *name) {
  return name->kind == TOKEN_IDENTIFIER && name->length == 4 && memcmp(name->text, "cast", 4) == 0;
}

// ':' already read: the operation name with its arguments, or cast with its type.
ScriptNode *ScriptParseOperation(ScriptTokenizer *tokenizer, ScriptNode *left) {
  ScriptToken name = ScriptNextToken(tokenizer);
  // These three words have token kinds of their own and would otherwise be refused as operation
  // names.
  if (name.kind != TOKEN_IDENTIFIER && name.kind != TOKEN_FLOAT && name.kind != TOKEN_STR &&
      name.kind != TOKEN_ASSERT) {
    ScriptReportErrorAtTokenFound(tokenizer, &name, "Expected an identifier for the operation name after ':'.\n");
    return nullptr;
  }
  if (!ScriptIsCastName(&name)) {
    // Borrows the call parser with left in the callee's place, then relabels the node. In x:f(1)
    // the children are therefore x and the argument list, and the node's token is f.
    ScriptNode *call = ScriptParseCallArguments(tokenizer, left);
    if (!call) return nullptr;
    call->kind = TOKEN_COLON;
    call->token = name;
    return call;
  }
  ScriptToken open = ScriptNextToken(tokenizer);
  if (open.kind != TOKEN_LEFT_PAREN) {
    ScriptReportErrorAtTokenFound(tokenizer, &open, "Expected a '(' before the type to cast to.\n");
    return nullptr;
  }
  // The wrapper node takes the place the argument list has in other operations, so a cast has the
  // same outline: the value first, then what is applied to it.
  ScriptNode *castType = ScriptNodeCreate(NODE_CAST_TYPE, &open);
  if (!castType) return nullptr;
  castType->child = ScriptParseType(tokenizer, false, false, false);
  if (!castType->child) return nullptr;
  ScriptToken close = ScriptNextToken(tokenizer);
  if (close.kind != TOKEN_RIGHT_PAREN) {
    ScriptReportErrorAtTokenFound(tokenizer, &close, "Expected a ')' after the type to cast to.\n");
    return nullptr;
  }
  return ScriptBinaryNode(TOKEN_COLON, &name, left, castType);
}

// a op= b at statement level: a = a op b, the second a a field-for-field
// copy of the first that shares its children.
ScriptNode *ScriptParseCompoundAssignment(ScriptTokenizer *tokenizer, const ScriptToken *token, ScriptNode *left) {
  // The right side is complete before the operation is built, so a -= b - c becomes a = a - (b -
  // c).
  ScriptNode *right = ScriptParseExpression(tokenizer, false, ScriptAssignmentPower);
  if (!right) return nullptr;
  // A second node is needed because the target and the left operand each need their own sibling
  // link: one leads to the operation, the other to the right side. The sibling copied along with
  // the fields is replaced when the last node is built.
  ScriptNode *copy = ScriptNodeCreate(left->kind, &left->token);
  if (!copy) return nullptr;
  *copy = *left;
  ScriptNode *operation = ScriptBinaryNode(ScriptCompoundOperator(token->kind), token, left, right);
  if (!operation) return nullptr;
  return ScriptBinaryNode(TOKEN_EQUALS, token, copy, operation);
}

// One step of the operator loop on left. Gives left itself when the next
// token ends the expression here (*stop set), the bigger tree, or null after an error.
ScriptNode *ScriptParseInfix(ScriptTokenizer *tokenizer, bool statementLevel, int minimum, ScriptNode *left,
                             bool *stop) {
  ScriptTokenizer after;
  ScriptToken token = ScriptPeekToken(tokenizer, &after);
  *stop = false;
  if (token.kind == 0) return nullptr;
  int power = ScriptOperatorPrecedence(token.kind);
  if (ScriptIsBinaryOperator(token.kind) || (token.kind == TOKEN_EQUALS && statementLevel)) {
    // Stopping on equal power makes these operators group to the left: in a - b - c the right side
    // of the first '-' stops at the second, giving (a - b) - c.
    if (power <= minimum) {
      *stop = true;
      return left;
    }
    *tokenizer = after;
    ScriptNode *right = ScriptParseExpression(tokenizer, false, power);
    return right ? ScriptBinaryNode(token.kind, &token, left, right) : nullptr;
  }
  // An assignment outside statement level. A caller whose minimum is 10 or more gets its
  // expression back with the token unread, as with the key in [a = 1]; with a lower minimum, as
  // for the argument in f(a = 1), it is an error.
  if (token.kind == TOKEN_EQUALS || (ScriptCompoundOperator(token.kind) && !statementLevel)) {
    if (ScriptAssignmentPower <= minimum) {
      *stop = true;
      return left;
    }
    ScriptReportErrorAtNode(tokenizer, left, "Variable assignment is not allowed within an expression.\n");
    return nullptr;
  }
  switch (token.kind) {
    case TOKEN_ADD_EQUALS: case TOKEN_SUBTRACT_EQUALS: case TOKEN_MULTIPLY_EQUALS: case TOKEN_DIVIDE_EQUALS:
      // The target is copied sharing its children, so a chain such as
      // a += 1 += 1 ... would double the walked tree at every step; an
      // assignment is never a target anyway.
      if (left->kind == TOKEN_EQUALS) {
        ScriptReportErrorAtNode(tokenizer, left, "Variable assignment is not allowed within an expression.\n");
        return nullptr;
      }
      *tokenizer = after;
      return ScriptParseCompoundAssignment(tokenizer, &token, left);
    case TOKEN_COMMA: {
      // Equal power goes on here, so a, b, c nests to the right as a, (b, c). As '=' has less
      // power than the comma, a, b = c assigns to the whole list. Away from statement level the
      // comma is left for the argument or initializer loop.
      if (ScriptCommaPower < minimum || !statementLevel) break;
      *tokenizer = after;
      ScriptNode *right = ScriptParseExpression(tokenizer, true, ScriptCommaPower);
      return right ? ScriptBinaryNode(NODE_EXPRESSION_LIST, &token, left, right) : nullptr;
    }
    case TOKEN_LEFT_PAREN:
      if (ScriptCallPower <= minimum) break;
      // The tokenizer is not moved, because ScriptParseCallArguments reads the '(' itself.
      return ScriptParseCallArguments(tokenizer, left);
    // Indexing ignores the minimum and so binds to whatever stands directly before it: -a[0]
    // negates the element.
    case TOKEN_LEFT_BRACKET: {
      *tokenizer = after;
      ScriptNode *index = ScriptParseExpression(tokenizer, false, 0);
      if (!index) return nullptr;
      ScriptToken close = ScriptNextToken(tokenizer);
      if (close.kind != TOKEN_RIGHT_BRACKET) {
        ScriptReportErrorAtTokenFound(tokenizer, &close, "Expected a matching closing bracket.\n");
        return nullptr;
      }
      return ScriptBinaryNode(NODE_INDEX, &token, left, index);
    }
    case TOKEN_DOT: {
      if (ScriptMemberPower <= minimum) break;
      *tokenizer = after;
      ScriptToken name = ScriptNextToken(tokenizer);
      if (name.kind != TOKEN_IDENTIFIER) {
        ScriptReportErrorAtTokenFound(tokenizer, &name, "Expected an identifier for the struct field after '.'.\n");
        return nullptr;
      }
      // The field name is kept as the node's token, leaving the object as its one child.
      ScriptNode *node = ScriptNodeCreate(TOKEN_DOT, &name);
      if (!node) return nullptr;
      node->child = left;
      return node;
    }
    case TOKEN_COLON:
      if (ScriptMemberPower <= minimum) break;
      *tokenizer = after;
      return ScriptParseOperation(tokenizer, left);
    case TOKEN_IF: {
      // Equal power goes on, so a if c else b if d else e groups as a if c else (b if d else e). A
      // tighter operator stops first, which makes a + b if c else d choose between a + b and d.
      if (ScriptTernaryPower < minimum) break;
      *tokenizer = after;
      ScriptNode *condition = ScriptParseExpression(tokenizer, false, ScriptTernaryPower);
      if (!condition) return nullptr;
      ScriptToken otherwise = ScriptNextToken(tokenizer);
      if (otherwise.kind != TOKEN_ELSE) {
        ScriptReportErrorAtTokenFound(tokenizer, &otherwise, "Expected \"else\" for the ternary operator.\n");
        return nullptr;
      }
      ScriptNode *falseValue = ScriptParseExpression(tokenizer, false, ScriptTernaryPower);
      if (!falseValue) return nullptr;
      ScriptNode *node = ScriptBinaryNode(NODE_TERNARY, &token, left, condition);
      if (!node) return nullptr;
      // The children follow source order: true value, condition, false value. Code that walks them
      // meets the true value before the condition that selects it.
      condition->sibling = falseValue;
      return node;
    }
    default:
      break;
  }
  *stop = true;
  return left;
}

// Grows the tree leftmost piece first: the node built so far becomes the left operand of the next
// step. The loop ends on an error, with null, or when the next token does not belong here, leaving
// that token unread.
ScriptNode *ScriptParseExpressionNested(ScriptTokenizer *tokenizer, bool statementLevel, int minimum) {
  ScriptNode *node = ScriptParsePrefix(tokenizer);
  while (node) {
    bool stop;
    node = ScriptParseInfix(tokenizer, statementLevel, minimum, node, &stop);
    if (stop) break;
  }
  return node;
}

}  // namespace

// Kinds missing from the table give 0, the lowest power.
int ScriptOperatorPrecedence(uint8_t kind) {
  for (const ScriptPrecedenceRow &row : ScriptPrecedenceTable)
    if (row.kind == kind) return row.power;
  return 0;
}

// Parentheses, prefix operators, arguments and initializer items all recurse through this
// function, so the depth is counted here. Leaving runs for a failed parse as well, which keeps the
// count balanced; when entering is refused there is nothing to undo.
ScriptNode *ScriptParseExpression(ScriptTokenizer *tokenizer, bool statementLevel, int minimumBindingPower) {
  if (!ScriptParseDepthEnter(tokenizer, false)) return nullptr;
  ScriptNode *node = ScriptParseExpressionNested(tokenizer, statementLevel, minimumBindingPower);
  ScriptParseDepthLeave();
  return node;
}

// Also used for ':' operations, which change the kind and token of the node returned. The callee
// becomes the first child and the argument list, a node that exists even for f(), the second.
ScriptNode *ScriptParseCallArguments(ScriptTokenizer *tokenizer, ScriptNode *callee) {
  ScriptToken open = ScriptNextToken(tokenizer);
  if (open.kind != TOKEN_LEFT_PAREN) {
    ScriptReportErrorAtTokenFound(tokenizer, &open, "Expected a '(' to start the list of arguments.\n");
    return nullptr;
  }
  ScriptNode *arguments = ScriptNodeCreate(NODE_FUNCTION_TYPE, &open);
  if (!arguments) return nullptr;
  ScriptNode *call = ScriptBinaryNode(NODE_CALL, &open, callee, arguments);
  if (!call) return nullptr;
  ScriptNode *last = nullptr;
  for (bool first = true;; first = false) {
    ScriptTokenizer after;
    ScriptToken token = ScriptPeekToken(tokenizer, &after);
    if (token.kind == 0) return nullptr;
    if (token.kind == TOKEN_RIGHT_PAREN) {
      *tokenizer = after;
      return call;
    }
    if (!first) {
      *tokenizer = after;
      if (token.kind != TOKEN_COMMA) {
        ScriptReportErrorAtTokenFound(tokenizer, &token, "Expected a comma to separate function arguments.\n");
        return nullptr;
      }
    }
    // After a comma an argument must follow, so f(a,) fails here, unlike the trailing comma an
    // initializer accepts.
    ScriptNode *argument = ScriptParseExpression(tokenizer, false, 0);
    if (!argument) return nullptr;
    ScriptNodeAppendAfter(arguments, &last, argument);
  }
}
