// Script parser, declarations and types: functype, struct, inttype and
// handletype declarations, functions and global variables, and the type grammar.
#include "script/parser.h"

#include <limits.h>
#include <stdarg.h>

#include "script/parser_support.h"
#include "script/report.h"

namespace {

// Parses declarations and types by recursive descent, turning tokens into nodes whose children
// hold the parts. A top-level declaration is chosen by peeking at its first token; functions,
// global variables and functypes then share one routine, because all three start with a type and a
// name. Peeking reads from a copy of the tokenizer, and assigning that copy back is what consumes
// the token. Types nest through ScriptParseType, which counts the depth. A null or false result
// means that parsing failed, and callers hand it up at once without adding a message.
const uint32_t ScriptArgumentLimit = 20;
const uint32_t ScriptTupleLimit = 20;

// An identifier counts as a start because it may name a declared type or the module in front of a
// qualified one. Brackets do not: they are suffixes, read after the base type.
bool ScriptIsTypeStart(uint8_t kind) {
  return kind == TOKEN_INT || kind == TOKEN_FLOAT || kind == TOKEN_BOOL || kind == TOKEN_VOID ||
         kind == TOKEN_STR || kind == TOKEN_TUPLE || kind == TOKEN_ERR || kind == TOKEN_ANYTYPE ||
         kind == TOKEN_IDENTIFIER;
}

// Reports a type error at the token found, except in a trial parse, where
// every type error is silent; gives null for the caller to return.
ScriptNode *ScriptTypeError(ScriptTokenizer *tokenizer, bool trial, const ScriptToken *found, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

ScriptNode *ScriptTypeError(ScriptTokenizer *tokenizer, bool trial, const ScriptToken *found, const char *format, ...) {
  // Kind 0 marks a lexical error, which the tokenizer has already reported, so a second message
  // here would only repeat the failure in other words.
  if (trial || found->kind == 0) return nullptr;
  va_list arguments;
  va_start(arguments, format);
  ScriptReportErrorAtLine(tokenizer->module, found->line, format, arguments);
  va_end(arguments);
  return nullptr;
}

// err '[' T ']', after the 'err'.
ScriptNode *ScriptParseErrType(ScriptTokenizer *tokenizer, ScriptNode *node, bool trial) {
  ScriptToken token = ScriptNextToken(tokenizer);
  if (token.kind != TOKEN_LEFT_BRACKET)
    return ScriptTypeError(tokenizer, trial, &token, "Expected a '[' after 'err'.\n");
  // Void is allowed inside, so err[void] parses, while a tuple is refused by the nested call.
  ScriptNode *inner = ScriptParseType(tokenizer, trial, true, false);
  if (!inner) return nullptr;
  // Tests the outermost kind of the inner type: err[err[int]] is rejected, but in err[err[int][]]
  // the inner node is a list type and passes.
  if (inner->kind == TOKEN_ERR)
    return ScriptTypeError(tokenizer, trial, &inner->token, "Error types cannot be nested.\n");
  node->child = inner;
  token = ScriptNextToken(tokenizer);
  if (token.kind != TOKEN_RIGHT_BRACKET)
    return ScriptTypeError(tokenizer, trial, &token, "Expected a ']' after the type of 'err'.\n");
  return node;
}

// tuple '[' T1 ',' T2 { ',' Tn } ']', after the 'tuple'.
ScriptNode *ScriptParseTupleType(ScriptTokenizer *tokenizer, ScriptNode *node, bool trial) {
  ScriptToken token = ScriptNextToken(tokenizer);
  if (token.kind != TOKEN_LEFT_BRACKET)
    return ScriptTypeError(tokenizer, trial, &token, "Expected a '[' after 'tuple'.\n");
  ScriptNode *last = nullptr;
  uint32_t count = 0;
  for (;;) {
    // Tested before a member is read. After 20 members and another comma the token is still that
    // comma, so the error is reported at the comma's line and the 21st type is not parsed.
    if (count == ScriptTupleLimit)
      return ScriptTypeError(tokenizer, trial, &token,
                             "Too many values in the tuple (maximum is %d).\n", ScriptTupleLimit);
    ScriptNode *member = ScriptParseType(tokenizer, trial, false, false);
    if (!member) return nullptr;
    ScriptNodeAppendAfter(node, &last, member);
    count++;
    token = ScriptNextToken(tokenizer);
    if (token.kind == TOKEN_RIGHT_BRACKET) break;
    if (token.kind != TOKEN_COMMA)
      return ScriptTypeError(tokenizer, trial, &token, "Expected a ',' or ']' in the type list for 'tuple'.\n");
  }
  // The grammar accepts a single member, so the lower bound is checked once the list is closed:
  // tuple[int] arrives with a count of 1 and fails at its ']'.
  if (count < 2)
    return ScriptTypeError(tokenizer, trial, &token, "A tuple must have at least two types in its list.\n");
  return node;
}

// Module '.' Name: a type of an imported module, after the module's name.
ScriptNode *ScriptParseQualifiedType(ScriptTokenizer *tokenizer, ScriptNode *node, bool trial) {
  ScriptToken name = ScriptNextToken(tokenizer);
  if (name.kind != TOKEN_IDENTIFIER) {
    // The precision of '%.*s' is an int, so a longer length is clamped before the cast. The
    // precision is needed because token text is a piece of the source and need not end in a zero.
    int shown = node->token.length > INT_MAX ? INT_MAX : static_cast<int>(node->token.length);
    return ScriptTypeError(tokenizer, trial, &name,
                           "Expected an identifier for the type to import from the module '%.*s'.\n", shown,
                           node->token.text);
  }
  ScriptNode *qualified = ScriptNodeCreate(NODE_QUALIFIED_TYPE, &name);
  if (!qualified) return nullptr;
  // What was read as a type name turns out to be a module name. For m.T the result is a
  // NODE_QUALIFIED_TYPE with the token T, whose child is the identifier node m.
  node->kind = NODE_IDENTIFIER;
  qualified->child = node;
  return qualified;
}

// The '[' suffixes of list and map types, while the next token is '['.
ScriptNode *ScriptParseTypeSuffixes(ScriptTokenizer *tokenizer, ScriptNode *node, bool trial) {
  // A round wraps the type so far in a new container, so the last suffix becomes the root. For
  // int[][str], the first round makes a list of int and the second a string-keyed map whose child
  // is that list.
  for (;;) {
    ScriptTokenizer after;
    ScriptToken bracket = ScriptPeekToken(tokenizer, &after);
    if (bracket.kind == 0) return nullptr;
    if (bracket.kind != TOKEN_LEFT_BRACKET) return node;
    *tokenizer = after;
    // This and the void test can match just in the first round, since node is a list or map type
    // afterwards. They also catch void[] where plain void is allowed.
    if (node->kind == TOKEN_TUPLE)
      return ScriptTypeError(tokenizer, trial, &bracket, "\"tuple\" is not a valid type for storage in a list.\n");
    if (node->kind == TOKEN_VOID)
      return ScriptTypeError(tokenizer, trial, &bracket, "\"void\" is not a valid type for storage in a list.\n");
    uint8_t kind = NODE_LIST_TYPE;
    // Peeked, not read: in a list type this token is the ']' that must stay for the check below.
    // An int or str key is consumed, which leaves the ']' next in both cases.
    ScriptToken key = ScriptPeekToken(tokenizer, &after);
    if (key.kind == 0) return nullptr;
    if (key.kind == TOKEN_INT || key.kind == TOKEN_STR) {
      kind = key.kind == TOKEN_INT ? NODE_MAP_INT_TYPE : NODE_MAP_STR_TYPE;
      *tokenizer = after;
    }
    ScriptNode *container = ScriptNodeCreate(kind, &bracket);
    if (!container) return nullptr;
    container->child = node;
    node = container;
    ScriptToken close = ScriptNextToken(tokenizer);
    if (close.kind != TOKEN_RIGHT_BRACKET)
      return ScriptTypeError(tokenizer, trial, &close,
                             "Expected a ']' after the '[' in an %s type.\n", kind == NODE_LIST_TYPE ? "list" : "map");
  }
}

// The two allow flags concern the base type standing here; types nested in err or tuple are parsed
// with flags of their own. Suffixes are read last, so they apply to the complete base, including
// its bracketed or qualified part.
ScriptNode *ScriptParseTypeNested(ScriptTokenizer *tokenizer, bool trial, bool allowVoid, bool allowTuple) {
  ScriptToken token = ScriptNextToken(tokenizer);
  // A lexical error ends up here as well, since kind 0 starts no type; ScriptTypeError then stays
  // silent and still gives null.
  if (!ScriptIsTypeStart(token.kind))
    return ScriptTypeError(tokenizer, trial, &token, "Expected a type. This can be a builtin type or an identifier.\n");
  if (token.kind == TOKEN_VOID && !allowVoid)
    return ScriptTypeError(tokenizer, trial, &token, "The 'void' type is not allowed here.\n");
  if (token.kind == TOKEN_TUPLE && !allowTuple)
    return ScriptTypeError(tokenizer, trial, &token, "The 'tuple' type is not allowed here.\n");
  ScriptNode *node = ScriptNodeCreate(token.kind, &token);
  if (!node) return nullptr;
  if (token.kind == TOKEN_ERR) {
    node = ScriptParseErrType(tokenizer, node, trial);
  } else if (token.kind == TOKEN_TUPLE) {
    node = ScriptParseTupleType(tokenizer, node, trial);
  } else if (token.kind == TOKEN_IDENTIFIER) {
    ScriptTokenizer after;
    // Without a dot the tokenizer stays where it was, so the token after a plain type name is left
    // for the suffixes or the caller.
    ScriptToken dot = ScriptPeekToken(tokenizer, &after);
    if (dot.kind == 0) return nullptr;
    if (dot.kind == TOKEN_DOT) {
      *tokenizer = after;
      node = ScriptParseQualifiedType(tokenizer, node, trial);
    }
  }
  if (!node) return nullptr;
  return ScriptParseTypeSuffixes(tokenizer, node, trial);
}

// The argument list of a function after its '(', through the ')'.
bool ScriptParseArguments(ScriptTokenizer *tokenizer, ScriptNode *arguments) {
  ScriptNode *last = nullptr;
  uint32_t count = 0;
  for (;;) {
    ScriptTokenizer after;
    ScriptToken token = ScriptPeekToken(tokenizer, &after);
    if (token.kind == 0) return false;
    // Looked for before a comma is demanded, which lets '()' through with no arguments. A trailing
    // comma still fails: in (int a, ) the comma is consumed, and ScriptParseType then meets the
    // ')'.
    if (token.kind == TOKEN_RIGHT_PAREN) {
      *tokenizer = after;
      return true;
    }
    if (count) {
      *tokenizer = after;
      if (token.kind != TOKEN_COMMA) {
        ScriptReportErrorAtTokenFound(tokenizer, &token, "Expected a comma to separate function arguments.\n");
        return false;
      }
    }
    ScriptNode *type = ScriptParseType(tokenizer, false, false, false);
    if (!type) return false;
    // Checked once the type is known, so the error can point at the type of the 21st argument; a
    // list of exactly 20 reaches its ')' and returns before this.
    if (count == ScriptArgumentLimit) {
      ScriptReportErrorAtNode(tokenizer, type, "Functions cannot have more than %d arguments.\n", ScriptArgumentLimit);
      return false;
    }
    ScriptToken name = ScriptNextToken(tokenizer);
    if (name.kind != TOKEN_IDENTIFIER) {
      ScriptReportErrorAtTokenFound(tokenizer, &name,
                                    "Expected an identifier for the name of the function argument.\n");
      return false;
    }
    ScriptNode *argument = ScriptNodeCreate(NODE_ARGUMENT, &name);
    if (!argument) return false;
    // An argument node carries the name as its token and the type as its child.
    argument->child = type;
    ScriptNodeAppendAfter(arguments, &last, argument);
    count++;
  }
}

// After the name of a function: '(' arguments ')' and, with a body allowed,
// '#extcall' ';' or '{' body '}'.
ScriptNode *ScriptParseFunction(ScriptTokenizer *tokenizer, ScriptNode *returnType, const ScriptToken *name,
                                bool allowBody) {
  // The '(' needs no check: ScriptParseGlobalDeclaration calls this after peeking it and leaves it
  // unread.
  ScriptToken open = ScriptNextToken(tokenizer);
  ScriptNode *function = ScriptNodeCreate(NODE_FUNCTION, name);
  ScriptNode *pointerType = ScriptNodeCreate(NODE_FUNCTION_POINTER_TYPE, &open);
  ScriptNode *arguments = ScriptNodeCreate(NODE_FUNCTION_TYPE, &open);
  // One test covers all three, as arena nodes are not freed one by one and a partly built function
  // can simply be dropped.
  if (!function || !pointerType || !arguments) return nullptr;
  // For int f(str a) the function's first child is the pointer type, whose children are the
  // argument list and then the return type int. A body becomes the function's second child, as the
  // sibling of the pointer type, so an external function has no second child.
  function->child = pointerType;
  pointerType->child = arguments;
  arguments->sibling = returnType;
  if (!ScriptParseArguments(tokenizer, arguments)) return nullptr;
  // For a functype the parse ends at the ')', and the caller reads the semicolon.
  if (!allowBody) return function;
  ScriptToken token = ScriptNextToken(tokenizer);
  if (token.kind == TOKEN_EXTCALL) {
    function->external = 1;
    token = ScriptNextToken(tokenizer);
    if (token.kind != TOKEN_SEMICOLON) {
      ScriptReportErrorAtTokenFound(tokenizer, &token, "Expected a semicolon after 'extcall'.\n");
      return nullptr;
    }
    return function;
  }
  if (token.kind != TOKEN_LEFT_BRACE) {
    ScriptReportErrorAtTokenFound(tokenizer, &token, "Expected a '{' to start the function body.\n");
    return nullptr;
  }
  ScriptNode *body = ScriptNodeCreate(NODE_FUNCTION_BODY, &token);
  if (!body) return nullptr;
  pointerType->sibling = body;
  body->child = ScriptParseBlock(tokenizer);
  // The block parser gives null just for failure, so a body without a child means an error that
  // was already reported.
  return body->child ? function : nullptr;
}

// 'functype' ReturnType Name '(' Arguments ')' ';', after the keyword.
ScriptNode *ScriptParseFunctionTypeDeclaration(ScriptTokenizer *tokenizer) {
  // With both flags false, a global variable and a function body are ruled out, leaving the shape
  // of a function without a body. Overwriting the kind then tells the functype apart from a real
  // function.
  ScriptNode *node = ScriptParseGlobalDeclaration(tokenizer, false, false);
  if (!node) return nullptr;
  node->kind = TOKEN_FUNCTYPE;
  ScriptToken token = ScriptNextToken(tokenizer);
  if (token.kind != TOKEN_SEMICOLON) {
    ScriptReportErrorAtTokenFound(tokenizer, &token, "Expected a semicolon after the argument list.\n");
    return nullptr;
  }
  return node;
}

// Reads the next token and reports message unless it has the expected kind.
bool ScriptExpectToken(ScriptTokenizer *tokenizer, uint8_t kind, ScriptToken *token, const char *message) {
  *token = ScriptNextToken(tokenizer);
  if (token->kind == kind) return true;
  // The message goes through "%s" so that a percent sign in it is not taken for a format.
  ScriptReportErrorAtTokenFound(tokenizer, token, "%s", message);
  return false;
}

// 'struct' Name '{' { FieldType FieldName ';' } '}' ';', after the keyword.
ScriptNode *ScriptParseStruct(ScriptTokenizer *tokenizer) {
  ScriptToken token;
  if (!ScriptExpectToken(tokenizer, TOKEN_IDENTIFIER, &token, "Expected the name of the struct.\n")) return nullptr;
  ScriptNode *node = ScriptNodeCreate(TOKEN_STRUCT, &token);
  if (!node) return nullptr;
  if (!ScriptExpectToken(tokenizer, TOKEN_LEFT_BRACE, &token,
                         "Expected a '{' for the struct contents after the name.\n"))
    return nullptr;
  ScriptNode *last = nullptr;
  // The '}' is tested first, so a struct without fields is accepted and has no children. Fields
  // follow in source order, built like global variables: a NODE_VARIABLE with the name as its
  // token and the type as its child.
  for (;;) {
    ScriptTokenizer after;
    token = ScriptPeekToken(tokenizer, &after);
    if (token.kind == 0) return nullptr;
    if (token.kind == TOKEN_RIGHT_BRACE) {
      *tokenizer = after;
      break;
    }
    // Neither void nor tuple can be the type of a field.
    ScriptNode *type = ScriptParseType(tokenizer, false, false, false);
    if (!type) return nullptr;
    if (!ScriptExpectToken(tokenizer, TOKEN_IDENTIFIER, &token, "Expected an identifier for the field name.\n"))
      return nullptr;
    ScriptNode *field = ScriptNodeCreate(NODE_VARIABLE, &token);
    if (!field) return nullptr;
    field->child = type;
    ScriptNodeAppendAfter(node, &last, field);
    if (!ScriptExpectToken(tokenizer, TOKEN_SEMICOLON, &token, "Expected a semicolon after the field name.\n"))
      return nullptr;
  }
  if (!ScriptExpectToken(tokenizer, TOKEN_SEMICOLON, &token, "Expected a semicolon after the struct body.\n"))
    return nullptr;
  return node;
}

// An optional ':' ParentType of an inttype or handletype, as its first child.
bool ScriptParseParentType(ScriptTokenizer *tokenizer, ScriptNode *node, ScriptNode **last) {
  ScriptTokenizer after;
  ScriptToken token = ScriptPeekToken(tokenizer, &after);
  if (token.kind == 0) return false;
  // True means that parsing can go on, not that a parent was found. Without a colon nothing is
  // consumed and inherits stays 0 from the zero-filled node.
  if (token.kind != TOKEN_COLON) return true;
  *tokenizer = after;
  ScriptNode *parent = ScriptParseType(tokenizer, false, false, false);
  if (!parent) return false;
  // Marks the first child as the parent type; without the flag, the first child of an inttype is a
  // constant.
  node->inherits = 1;
  ScriptNodeAppendAfter(node, last, parent);
  return true;
}

// 'inttype' Name [ ':' ParentType ] '{' { Name '=' Expression ';' } '}' ';', after the keyword.
ScriptNode *ScriptParseIntType(ScriptTokenizer *tokenizer) {
  ScriptToken token;
  if (!ScriptExpectToken(tokenizer, TOKEN_IDENTIFIER, &token, "Expected the name of the inttype.\n")) return nullptr;
  ScriptNode *node = ScriptNodeCreate(TOKEN_INTTYPE, &token);
  if (!node) return nullptr;
  ScriptNode *last = nullptr;
  // The parent is parsed before the constants and shares last with them, so it comes first in the
  // list: inttype A : B { X = 1; }; gives the children B and X.
  if (!ScriptParseParentType(tokenizer, node, &last)) return nullptr;
  if (!ScriptExpectToken(tokenizer, TOKEN_LEFT_BRACE, &token,
                         "Expected a '{' for the inttype contents after the name.\n"))
    return nullptr;
  for (;;) {
    ScriptTokenizer after;
    token = ScriptPeekToken(tokenizer, &after);
    if (token.kind == 0) return nullptr;
    if (token.kind == TOKEN_RIGHT_BRACE) {
      *tokenizer = after;
      break;
    }
    if (!ScriptExpectToken(tokenizer, TOKEN_IDENTIFIER, &token, "Expected an identifier for the constant.\n"))
      return nullptr;
    ScriptNode *constant = ScriptNodeCreate(NODE_CONSTANT, &token);
    if (!constant) return nullptr;
    if (!ScriptExpectToken(tokenizer, TOKEN_EQUALS, &token, "Expected '=' between the constant name and the value.\n"))
      return nullptr;
    // Not at statement level, so assignments and comma lists are excluded and the expression
    // should stop at the semicolon checked below.
    constant->child = ScriptParseExpression(tokenizer, false, 0);
    if (!constant->child) return nullptr;
    ScriptNodeAppendAfter(node, &last, constant);
    if (!ScriptExpectToken(tokenizer, TOKEN_SEMICOLON, &token, "Expected a semicolon after the constant value.\n"))
      return nullptr;
  }
  if (!ScriptExpectToken(tokenizer, TOKEN_SEMICOLON, &token, "Expected a semicolon after the inttype body.\n"))
    return nullptr;
  return node;
}

// 'handletype' Name [ ':' ParentType ] ';', after the keyword.
ScriptNode *ScriptParseHandleType(ScriptTokenizer *tokenizer) {
  ScriptToken token;
  if (!ScriptExpectToken(tokenizer, TOKEN_IDENTIFIER, &token, "Expected the name of the handletype.\n"))
    return nullptr;
  ScriptNode *node = ScriptNodeCreate(TOKEN_HANDLETYPE, &token);
  if (!node) return nullptr;
  ScriptNode *last = nullptr;
  // A parent type is the one child a handletype can have, as the declaration has no body.
  if (!ScriptParseParentType(tokenizer, node, &last)) return nullptr;
  if (!ScriptExpectToken(tokenizer, TOKEN_SEMICOLON, &token, "Expected a semicolon after the handletype identifier.\n"))
    return nullptr;
  return node;
}

}  // namespace

ScriptNode *ScriptParseType(ScriptTokenizer *tokenizer, bool trial, bool allowVoid, bool allowTuple) {
  // A refused entry does not raise the depth, so it returns without leaving. After a successful
  // entry the single exit below undoes the count, whichever way the nested parse returns; a missed
  // leave would shrink the limit for later parses. In err[int[]] the depth rises by two, as
  // suffixes are read in a loop and add none.
  if (!ScriptParseDepthEnter(tokenizer, trial)) return nullptr;
  ScriptNode *node = ScriptParseTypeNested(tokenizer, trial, allowVoid, allowTuple);
  ScriptParseDepthLeave();
  return node;
}

ScriptNode *ScriptParseGlobalDeclaration(ScriptTokenizer *tokenizer, bool allowGlobal, bool allowBody) {
  // Read before it is known whether a function or a variable follows, so void and tuple are let
  // through as possible return types.
  ScriptNode *type = ScriptParseType(tokenizer, false, true, true);
  if (!type) return nullptr;
  ScriptToken name = ScriptNextToken(tokenizer);
  if (name.kind != TOKEN_IDENTIFIER) {
    const char *message = allowGlobal ? "Expected an identifier for the name of the function or global variable.\n"
                                      : "Expected an identifier for the name of the function pointer type.\n";
    ScriptReportErrorAtTokenFound(tokenizer, &name, "%s", message);
    return nullptr;
  }
  ScriptTokenizer after;
  ScriptToken token = ScriptPeekToken(tokenizer, &after);
  if (token.kind == 0) return nullptr;
  // Returns with the '(' still unread, because ScriptParseFunction takes it as the token of its
  // type nodes.
  if (token.kind == TOKEN_LEFT_PAREN) return ScriptParseFunction(tokenizer, type, &name, allowBody);
  *tokenizer = after;
  if (!allowGlobal) {
    ScriptReportErrorAtTokenFound(tokenizer, &token, "Expected a '(' to start the argument list.\n");
    return nullptr;
  }
  ScriptNode *variable = ScriptNodeCreate(NODE_VARIABLE, &name);
  if (!variable) return nullptr;
  variable->child = type;
  // The option mark stands between the name and the semicolon, so the next token is read to bring
  // the check below to the ';' in both forms.
  if (token.kind == TOKEN_OPTION) {
    variable->option = 1;
    token = ScriptNextToken(tokenizer);
  }
  if (token.kind != TOKEN_SEMICOLON) {
    ScriptReportErrorAtTokenFound(tokenizer, &token, "Expected a semicolon after the global variable definition.\n");
    return nullptr;
  }
  return variable;
}

ScriptNode *ScriptParseTopLevelDeclaration(ScriptTokenizer *tokenizer) {
  ScriptTokenizer after;
  ScriptToken token = ScriptPeekToken(tokenizer, &after);
  if (token.kind == 0) return nullptr;
  switch (token.kind) {
    case TOKEN_FUNCTYPE:
      *tokenizer = after;
      return ScriptParseFunctionTypeDeclaration(tokenizer);
    case TOKEN_STRUCT:
      *tokenizer = after;
      return ScriptParseStruct(tokenizer);
    case TOKEN_INTTYPE:
      *tokenizer = after;
      return ScriptParseIntType(tokenizer);
    case TOKEN_HANDLETYPE:
      *tokenizer = after;
      return ScriptParseHandleType(tokenizer);
    default:
      // The peeked token is not consumed here: it is the first token of the return or variable
      // type, which ScriptParseType has to read itself.
      return ScriptParseGlobalDeclaration(tokenizer, true, true);
  }
}
