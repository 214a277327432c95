// Script return-path check: every function that returns a value must end
// each of its paths in a return, an assert of false or an endless loop.
#include "script/report.h"
#include "script/types.h"

namespace {

// Judges a block by its last statement alone, since a block whose last statement cannot be passed
// cannot be passed itself. Blocks and if statements call each other recursively: a nested block is
// judged by its own last statement, an if by both of its branches. A while loop on a literal true
// counts when no break leaves it. The first block or if that fails is reported and ends the whole
// check; functions returning void are passed over.
bool ScriptIsLoop(uint8_t kind) {
  return kind == TOKEN_WHILE || kind == TOKEN_FOR || kind == NODE_FOR_IN;
}

// Statements that hold further statements the checks look into.
bool ScriptHoldsStatements(uint8_t kind) {
  return kind == NODE_BLOCK || kind == NODE_FUNCTION_BODY || kind == TOKEN_IF || kind == NODE_IF_IN;
}

bool ScriptHasOwnBreak(const ScriptNode *statement) {
  if (statement->kind == TOKEN_BREAK) return true;
  if (!ScriptHoldsStatements(statement->kind)) return false;
  // A break in a nested loop leaves only that loop, so nested loops are not entered: in while
  // (true) { while (x) { break; } } the outer loop still counts as endless.
  for (const ScriptNode *child = statement->child; child; child = child->sibling)
    if (!ScriptIsLoop(child->kind) && ScriptHasOwnBreak(child)) return true;
  return false;
}

const ScriptNode *ScriptLastChild(const ScriptNode *node) {
  const ScriptNode *last = node->child;
  while (last && last->sibling) last = last->sibling;
  return last;
}

bool ScriptBlockEndsInReturn(ScriptTokenizer *tokenizer, const ScriptNode *block);

bool ScriptIfEndsInReturn(ScriptTokenizer *tokenizer, const ScriptNode *node) {
  // if: condition, then, else; if-in: variable, value, then, else.
  uint32_t then = node->kind == NODE_IF_IN ? 2 : 1;
  const ScriptNode *thenPart = ScriptNodeChild(node, then);
  const ScriptNode *elsePart = ScriptNodeChild(node, then + 1);
  if (!thenPart || !elsePart) {
    ScriptReportErrorAtNode(tokenizer, node,
                            "This function returns a value, so this if statement needs an else block which ends "
                            "with a return statement.\n");
    return false;
  }
  // The else part is looked at only when the then part passes, so one if gives at most one error.
  return ScriptBlockEndsInReturn(tokenizer, thenPart) && ScriptBlockEndsInReturn(tokenizer, elsePart);
}

bool ScriptBlockEndsInReturn(ScriptTokenizer *tokenizer, const ScriptNode *block) {
  const ScriptNode *last = ScriptLastChild(block);
  if (last) {
    switch (last->kind) {
      case TOKEN_RETURN:
      case NODE_RETURN_VALUES:
        return true;
      case TOKEN_ASSERT:
        if (last->child && last->child->kind == TOKEN_FALSE) return true;
        break;
      case NODE_BLOCK:
        return ScriptBlockEndsInReturn(tokenizer, last);
      case TOKEN_IF:
      case NODE_IF_IN:
        return ScriptIfEndsInReturn(tokenizer, last);
      case TOKEN_WHILE:
        // Only the literal true is recognised. Any other condition is not evaluated and leads to
        // the error below.
        if (last->child && last->child->kind == TOKEN_TRUE && !ScriptLoopHasBreak(last)) return true;
        break;
      default:
        break;
    }
  }
  ScriptReportErrorAtNode(tokenizer, block, "This block needs to end with a return statement.\n");
  return false;
}

}  // namespace

bool ScriptLoopHasBreak(const ScriptNode *loop) {
  const ScriptNode *body = ScriptLastChild(loop);
  // When the body is itself a loop, its breaks end that inner loop and not this one.
  return body && !ScriptIsLoop(body->kind) && ScriptHasOwnBreak(body);
}

bool ScriptCheckReturnPaths(ScriptTokenizer *tokenizer, ScriptNode *root) {
  for (const ScriptNode *function = root->child; function; function = function->sibling) {
    if (function->kind != NODE_FUNCTION || !function->child) continue;
    // A function's first child is its function type, which holds the argument list and then the
    // return type; the function's second child is the body.
    const ScriptNode *arguments = function->child->child;
    const ScriptNode *returned = arguments ? arguments->sibling : nullptr;
    const ScriptNode *body = function->child->sibling;
    if (!returned || returned->kind == TOKEN_VOID || !body || body->kind != NODE_FUNCTION_BODY) continue;
    const ScriptNode *block = body->child ? body->child : body;
    if (!ScriptBlockEndsInReturn(tokenizer, block)) return false;
  }
  return true;
}
