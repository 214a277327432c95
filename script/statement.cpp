// Script parser, statements: blocks, if, while, counted and for-in loops,
// return, assert, reterr, break, continue, declarations and expression statements.
#include "script/parser.h"
#include "script/parser_support.h"
#include "script/report.h"

namespace {

// Reads the ';' that ends a statement, reporting message when something else stands there.
bool ScriptExpectSemicolon(ScriptTokenizer *tokenizer, const char *message) {
  ScriptToken token = ScriptNextToken(tokenizer);
  if (token.kind == TOKEN_SEMICOLON) return true;
  // The message is passed as an argument, not as the format, so a percent sign in it would be
  // printed as it stands.
  ScriptReportErrorAtTokenFound(tokenizer, &token, "%s", message);
  return false;
}

// An expression statement (statement level) with its ';'.
ScriptNode *ScriptParseExpressionStatement(ScriptTokenizer *tokenizer) {
  ScriptNode *expression = ScriptParseExpression(tokenizer, true, 0);
  if (!expression) return nullptr;
  ScriptToken token = ScriptNextToken(tokenizer);
  if (token.kind == TOKEN_SEMICOLON) return expression;
  if (token.kind != 0)
    ScriptReportErrorAtNode(tokenizer, expression, "Expected a semicolon at the end of the expression.\n");
  return nullptr;
}

// A single expression statement standing for a block after if or else; the
// block carries the line of the statement's first token.
ScriptNode *ScriptParseWrappedStatement(ScriptTokenizer *tokenizer, const ScriptToken *first) {
  ScriptNode *block = ScriptParseBlockNodeCreate(tokenizer);
  if (!block) return nullptr;
  block->token.text = first->text;
  block->token.line = first->line;
  block->child = ScriptParseExpressionStatement(tokenizer);
  return block->child ? block : nullptr;
}

// A block after '{', a ';' for an empty block, or the message.
ScriptNode *ScriptParseLoopBody(ScriptTokenizer *tokenizer, const char *message) {
  ScriptToken token = ScriptNextToken(tokenizer);
  // ScriptParseBlock expects the '{' to be consumed already, which the read above has done.
  if (token.kind == TOKEN_LEFT_BRACE) return ScriptParseBlock(tokenizer);
  if (token.kind == TOKEN_SEMICOLON) return ScriptParseBlockNodeCreate(tokenizer);
  ScriptReportErrorAtTokenFound(tokenizer, &token, "%s", message);
  return nullptr;
}

// A trial type, then a name and the token after it, read from a copy of the
// tokenizer. Gives the type (and fills name, next and after) when all three
// are there; null otherwise. failed is set after a lexical error.
ScriptNode *ScriptTrialTypedName(ScriptTokenizer *tokenizer, ScriptToken *name, ScriptToken *next,
                                 ScriptTokenizer *after, bool *failed) {
  ScriptTokenizer trial = *tokenizer;
  // A null type is no error here; it only means that the text does not start with a type, and the
  // caller can still read it as something else.
  ScriptNode *type = ScriptParseType(&trial, true, false, false);
  *failed = false;
  if (type) {
    *name = ScriptNextToken(&trial);
    // The state is saved between the two reads, so a caller that assigns after has consumed the
    // name but not next. When the type is null, name and next may never have been set, so callers
    // test the type first.
    if (name->kind == TOKEN_IDENTIFIER) {
      *after = trial;  // after the name
      *next = ScriptNextToken(&trial);
    } else {
      type = nullptr;
    }
  }
  // The flag would be lost with the copy. Passing it on, together with failed, makes the callers
  // stop instead of reading the bad token again as part of an expression.
  if (trial.error) {
    tokenizer->error = true;
    *failed = true;
    return nullptr;
  }
  return type;
}

// Takes over after the first variable and its ','. Each further variable states its own type, so
// "T a, U b = e;" gives a list with the children a, b and e.
ScriptNode *ScriptParseVariableGroup(ScriptTokenizer *tokenizer, ScriptNode *first) {
  ScriptNode *list = ScriptNodeCreate(NODE_DECLARATION_LIST, &first->token);
  if (!list) return nullptr;
  ScriptNode *last = nullptr;
  ScriptNodeAppendAfter(list, &last, first);
  for (;;) {
    ScriptNode *type = ScriptParseType(tokenizer, false, false, false);
    if (!type) return nullptr;
    ScriptToken name = ScriptNextToken(tokenizer);
    if (name.kind != TOKEN_IDENTIFIER) {
      ScriptReportErrorAtTokenFound(tokenizer, &name, "Expected an identifier for the variable name.\n");
      return nullptr;
    }
    ScriptNode *variable = ScriptNodeCreate(NODE_VARIABLE, &name);
    if (!variable) return nullptr;
    variable->child = type;
    ScriptNodeAppendAfter(list, &last, variable);
    ScriptToken token = ScriptNextToken(tokenizer);
    if (token.kind == TOKEN_COMMA) continue;
    if (token.kind == TOKEN_SEMICOLON) return list;
    if (token.kind == TOKEN_EQUALS) {
      // The kind tells later passes how to read the last child: in a NODE_DECLARATION_LIST it is a
      // variable like the others, in a NODE_DECLARATION_GROUP it is the value.
      list->kind = NODE_DECLARATION_GROUP;
      ScriptNode *value = ScriptParseExpression(tokenizer, false, 0);
      if (!value) return nullptr;
      ScriptNodeAppendAfter(list, &last, value);
      if (!ScriptExpectSemicolon(tokenizer, "Expected a semicolon at the end of the variable declaration group.\n"))
        return nullptr;
      return list;
    }
    ScriptReportErrorAtTokenFound(tokenizer, &token,
                                  "Expected one of ',', '=' or ';' in the variable declaration group.\n");
    return nullptr;
  }
}

// The declaration or expression statement; stoppedAtIn tells a caller that
// the declaration ended before an 'in' (only with allowForIn).
ScriptNode *ScriptParseDeclarationOrExpression(ScriptTokenizer *tokenizer, bool allowForIn, bool *stoppedAtIn) {
  *stoppedAtIn = false;
  ScriptToken name, next;
  ScriptTokenizer afterName;
  bool failed;
  ScriptNode *type = ScriptTrialTypedName(tokenizer, &name, &next, &afterName, &failed);
  if (failed) return nullptr;
  // A type and a name alone do not make a declaration; one of these four tokens must follow. type
  // is tested first because next is unset without it.
  bool declaration = type && (next.kind == TOKEN_IN || next.kind == TOKEN_COMMA || next.kind == TOKEN_EQUALS ||
                              next.kind == TOKEN_SEMICOLON);
  // The trial moved only its copy, so the expression is read from the statement's first token.
  if (!declaration) return ScriptParseExpressionStatement(tokenizer);

  // The trial read exactly these tokens without an error, so its type stands.
  *tokenizer = afterName;
  ScriptNode *variable = ScriptNodeCreate(NODE_VARIABLE, &name);
  if (!variable) return nullptr;
  variable->child = type;
  if (next.kind == TOKEN_IN) {
    if (allowForIn) {
      *stoppedAtIn = true;
      // The 'in' stays unread; ScriptParseFor consumes it when it sees stoppedAtIn.
      return variable;
    }
    ScriptReportErrorAtTokenFound(tokenizer, &next, "Expected a semicolon at the end of the variable declaration.\n");
    return nullptr;
  }
  ScriptNextToken(tokenizer);  // the ',', '=' or ';' seen by the trial
  if (next.kind == TOKEN_SEMICOLON) return variable;
  if (next.kind == TOKEN_COMMA) return ScriptParseVariableGroup(tokenizer, variable);
  // The value becomes the second child of the variable, after the type. "T a = e;" gives a the
  // children T and e, while "T a;" leaves T without a sibling.
  type->sibling = ScriptParseExpression(tokenizer, false, 0);
  if (!type->sibling) return nullptr;
  if (!ScriptExpectSemicolon(tokenizer, "Expected a semicolon at the end of the variable declaration.\n"))
    return nullptr;
  return variable;
}

// 'for' First ( 'in' Expression | Condition ';' Step ) Body, after the keyword.
ScriptNode *ScriptParseFor(ScriptTokenizer *tokenizer, const ScriptToken *keyword) {
  ScriptNode *loop = ScriptNodeCreate(TOKEN_FOR, keyword);
  // The scope pass opens a scope for each NODE_BLOCK, so the wrapper keeps the loop's variable to
  // the loop: two loops in a row can both declare i without a duplicate error.
  ScriptNode *wrapper = ScriptNodeCreate(NODE_BLOCK, keyword);
  if (!loop || !wrapper) return nullptr;
  wrapper->child = loop;
  ScriptNode *last = nullptr;
  bool stoppedAtIn;
  // Unless it stopped at 'in', this has consumed the first ';' as well, so the condition follows
  // directly.
  ScriptNode *first = ScriptParseDeclarationOrExpression(tokenizer, true, &stoppedAtIn);
  if (!first) return nullptr;
  ScriptNodeAppendAfter(loop, &last, first);
  if (stoppedAtIn) {
    ScriptNextToken(tokenizer);  // the 'in'
    // The kind changes with the children: a for-in has the variable, the sequence and the body, a
    // counted loop has the first part, the condition, the step and the body. The scope pass adds
    // two hidden variables for NODE_FOR_IN.
    loop->kind = NODE_FOR_IN;
    ScriptNode *sequence = ScriptParseExpression(tokenizer, false, 0);
    if (!sequence) return nullptr;
    ScriptNodeAppendAfter(loop, &last, sequence);
  } else {
    ScriptNode *condition = ScriptParseExpression(tokenizer, false, 0);
    if (!condition) return nullptr;
    ScriptNodeAppendAfter(loop, &last, condition);
    if (!ScriptExpectSemicolon(tokenizer, "Expected a semicolon.\n")) return nullptr;
    // The step is parsed at statement level like an expression statement, but no ';' is read after
    // it, since the body comes next.
    ScriptNode *step = ScriptParseExpression(tokenizer, true, 0);
    if (!step) return nullptr;
    ScriptNodeAppendAfter(loop, &last, step);
  }
  ScriptNode *body = ScriptParseLoopBody(tokenizer, "Expected a block or semicolon to complete the for statement.\n");
  if (!body) return nullptr;
  ScriptNodeAppendAfter(loop, &last, body);
  return wrapper;
}

// 'while' Condition ( Block | ';' ), after the keyword.
ScriptNode *ScriptParseWhile(ScriptTokenizer *tokenizer, const ScriptToken *keyword) {
  // The loop declares nothing itself, so it is returned without the wrapping block that for and if
  // have.
  ScriptNode *loop = ScriptNodeCreate(TOKEN_WHILE, keyword);
  if (!loop) return nullptr;
  loop->child = ScriptParseExpression(tokenizer, false, 0);
  if (!loop->child) return nullptr;
  loop->child->sibling = ScriptParseLoopBody(tokenizer, "Expected a block or semicolon after the while condition.\n");
  return loop->child->sibling ? loop : nullptr;
}

// 'return' [ Value { ',' Value } ] ';', after the keyword.
ScriptNode *ScriptParseReturn(ScriptTokenizer *tokenizer, const ScriptToken *keyword) {
  ScriptNode *node = ScriptNodeCreate(TOKEN_RETURN, keyword);
  if (!node) return nullptr;
  ScriptTokenizer after;
  // Only a peek, because a token other than ';' is the start of the first value and must still be
  // there for the expression parser.
  ScriptToken token = ScriptPeekToken(tokenizer, &after);
  if (token.kind == 0) return nullptr;
  if (token.kind == TOKEN_SEMICOLON) {
    *tokenizer = after;
    return node;
  }
  ScriptNode *last = nullptr;
  for (;;) {
    ScriptNode *value = ScriptParseExpression(tokenizer, false, 0);
    if (!value) return nullptr;
    ScriptNodeAppendAfter(node, &last, value);
    token = ScriptNextToken(tokenizer);
    if (token.kind == TOKEN_SEMICOLON) return node;
    if (token.kind != TOKEN_COMMA) {
      ScriptReportErrorAtTokenFound(tokenizer, &token, "Expected a semicolon at the end of the statement.\n");
      return nullptr;
    }
    // Reached only after a comma, so TOKEN_RETURN stands for no value or one, and "return a, b;"
    // becomes NODE_RETURN_VALUES.
    node->kind = NODE_RETURN_VALUES;
  }
}

// assert or reterr with its expression, after the keyword.
ScriptNode *ScriptParseKeywordExpression(ScriptTokenizer *tokenizer, const ScriptToken *keyword) {
  ScriptNode *node = ScriptNodeCreate(keyword->kind, keyword);
  if (!node) return nullptr;
  node->child = ScriptParseExpression(tokenizer, false, 0);
  if (!node->child) return nullptr;
  if (!ScriptExpectSemicolon(tokenizer, "Expected a semicolon at the end of the statement.\n")) return nullptr;
  return node;
}

// One statement of a block, given its first token (not consumed) and the state after it.
ScriptNode *ScriptParseStatement(ScriptTokenizer *tokenizer, const ScriptToken *first, ScriptTokenizer *after) {
  // Cases that assign after consume the first token. The 'if' case and the default leave it
  // unread, because ScriptParseIf reads its own keyword and a declaration or expression begins
  // with that token.
  switch (first->kind) {
    case TOKEN_LEFT_BRACE:
      *tokenizer = *after;
      return ScriptParseBlock(tokenizer);
    case TOKEN_IF:
      return ScriptParseIf(tokenizer);
    case TOKEN_WHILE:
      *tokenizer = *after;
      return ScriptParseWhile(tokenizer, first);
    case TOKEN_FOR:
      *tokenizer = *after;
      return ScriptParseFor(tokenizer, first);
    case TOKEN_RETURN:
      *tokenizer = *after;
      return ScriptParseReturn(tokenizer, first);
    case TOKEN_ASSERT:
    case TOKEN_RETERR:
      *tokenizer = *after;
      return ScriptParseKeywordExpression(tokenizer, first);
    case TOKEN_BREAK:
    case TOKEN_CONTINUE: {
      *tokenizer = *after;
      ScriptNode *node = ScriptNodeCreate(first->kind, first);
      if (!node || !ScriptExpectSemicolon(tokenizer, "Expected a semicolon at the end of the statement.\n"))
        return nullptr;
      return node;
    }
    default:
      // With false, a "T name in" outside a for head is reported as a missing semicolon.
      return ScriptParseVariableDeclaration(tokenizer, false);
  }
}

// Starts after the '{' and consumes the matching '}'. The first failing statement ends the whole
// block with null; there is no attempt to resume at a later statement.
ScriptNode *ScriptParseBlockNested(ScriptTokenizer *tokenizer) {
  ScriptNode *block = ScriptParseBlockNodeCreate(tokenizer);
  if (!block) return nullptr;
  ScriptNode *last = nullptr;
  for (;;) {
    ScriptTokenizer after;
    ScriptToken token = ScriptPeekToken(tokenizer, &after);
    if (token.kind == 0) return nullptr;
    if (token.kind == TOKEN_RIGHT_BRACE) {
      *tokenizer = after;
      return block;
    }
    ScriptNode *statement = ScriptParseStatement(tokenizer, &token, &after);
    if (!statement) return nullptr;
    // A declaration of several variables arrives as one list node and so adds one child, not one
    // per variable.
    ScriptNodeAppendAfter(block, &last, statement);
  }
}

// The then- or else-part: a block after '{' or a single expression statement.
ScriptNode *ScriptParseBranch(ScriptTokenizer *tokenizer) {
  ScriptTokenizer after;
  ScriptToken token = ScriptPeekToken(tokenizer, &after);
  if (token.kind == 0) return nullptr;
  if (token.kind == TOKEN_LEFT_BRACE) {
    *tokenizer = after;
    return ScriptParseBlock(tokenizer);
  }
  // Without a '{' the branch goes straight to the expression parser; declarations and keyword
  // statements are not tried here.
  return ScriptParseWrappedStatement(tokenizer, &token);
}

ScriptNode *ScriptParseIfNested(ScriptTokenizer *tokenizer) {
  ScriptToken keyword = ScriptNextToken(tokenizer);
  ScriptNode *node = ScriptNodeCreate(TOKEN_IF, &keyword);
  // As with for, the wrapper gives a variable bound by the if a scope that ends with the
  // statement, its else part included.
  ScriptNode *wrapper = ScriptNodeCreate(NODE_BLOCK, &keyword);
  if (!node || !wrapper) return nullptr;
  wrapper->child = node;
  ScriptNode *last = nullptr;

  // if T name in e: binds the success value of an err value.
  ScriptToken name, next;
  ScriptTokenizer afterName;
  bool failed;
  ScriptNode *type = ScriptTrialTypedName(tokenizer, &name, &next, &afterName, &failed);
  if (failed) return nullptr;
  // Without the 'in' the trial result is dropped and the condition is read from the token after
  // the keyword, as the tokenizer has not moved.
  if (type && next.kind == TOKEN_IN) {
    ScriptNode *variable = ScriptNodeCreate(NODE_VARIABLE, &name);
    if (!variable) return nullptr;
    variable->child = type;
    // This kind puts the variable before the condition: NODE_IF_IN has the children variable,
    // condition, then and perhaps else, while TOKEN_IF starts with the condition.
    node->kind = NODE_IF_IN;
    ScriptNodeAppendAfter(node, &last, variable);
    *tokenizer = afterName;
    ScriptNextToken(tokenizer);  // the 'in'
  }

  ScriptNode *condition = ScriptParseExpression(tokenizer, false, 0);
  if (!condition) return nullptr;
  ScriptNodeAppendAfter(node, &last, condition);
  ScriptNode *then = ScriptParseBranch(tokenizer);
  if (!then) return nullptr;
  ScriptNodeAppendAfter(node, &last, then);

  ScriptTokenizer after;
  ScriptToken token = ScriptPeekToken(tokenizer, &after);
  if (token.kind == 0) return nullptr;
  // The token peeked at belongs to whatever follows the if, so it is left unread.
  if (token.kind != TOKEN_ELSE) return wrapper;
  *tokenizer = after;
  token = ScriptPeekToken(tokenizer, &after);
  if (token.kind == 0) return nullptr;
  // An else-if comes back in its own wrapper, so the else part is a block in each case. It is
  // parsed before this if leaves its depth level, so a chain of three ifs holds three levels at
  // once.
  ScriptNode *otherwise = token.kind == TOKEN_IF ? ScriptParseIf(tokenizer) : ScriptParseBranch(tokenizer);
  if (!otherwise) return nullptr;
  ScriptNodeAppendAfter(node, &last, otherwise);
  return wrapper;
}

}  // namespace

ScriptNode *ScriptParseBlock(ScriptTokenizer *tokenizer) {
  // A refused enter returns without a leave. After a successful one, the nested function's many
  // error returns all come back through the single leave below, which keeps the count paired.
  if (!ScriptParseDepthEnter(tokenizer, false)) return nullptr;
  ScriptNode *block = ScriptParseBlockNested(tokenizer);
  ScriptParseDepthLeave();
  return block;
}

// The if takes a level apart from its branches: "if c { }" holds two while the block is parsed,
// one here and one in ScriptParseBlock.
ScriptNode *ScriptParseIf(ScriptTokenizer *tokenizer) {
  if (!ScriptParseDepthEnter(tokenizer, false)) return nullptr;
  ScriptNode *node = ScriptParseIfNested(tokenizer);
  ScriptParseDepthLeave();
  return node;
}

ScriptNode *ScriptParseVariableDeclaration(ScriptTokenizer *tokenizer, bool allowForIn) {
  bool stoppedAtIn;
  // stoppedAtIn is not passed on, so a caller that allows 'in' has to look at the next token to
  // learn whether the declaration ended there.
  return ScriptParseDeclarationOrExpression(tokenizer, allowForIn, &stoppedAtIn);
}
