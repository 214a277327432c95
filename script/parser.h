// The script parser: top-level declarations, types, statements and
// expressions, read from a tokenizer into a tree of nodes in the compiler arena.
#pragma once
#include <stdint.h>

#include "script/node.h"
#include "script/tokenizer.h"

// Every routine reads from the tokenizer it is given and returns a node, or
// null after an error was printed (or a lexical error was, by the tokenizer).
// The first error ends the parse: callers return null in turn and print nothing more.

// One top-level declaration other than an import, chosen by its first token:
// functype, struct, inttype, handletype, or a function or global variable.
ScriptNode *ScriptParseTopLevelDeclaration(ScriptTokenizer *tokenizer);

// A function (NODE_FUNCTION), an external function, a global variable
// (NODE_VARIABLE) or, with neither allowed, the shape of a functype.
ScriptNode *ScriptParseGlobalDeclaration(ScriptTokenizer *tokenizer, bool allowGlobal, bool allowBody);

// One type. In a trial parse nothing is printed and null means no type
// stands here; the tokens read are not given back, so the caller restores
// its copy of the tokenizer.
ScriptNode *ScriptParseType(ScriptTokenizer *tokenizer, bool trial, bool allowVoid, bool allowTuple);

// The statements of a block whose '{' was already read, through its '}'.
ScriptNode *ScriptParseBlock(ScriptTokenizer *tokenizer);

// An if statement from its 'if' token, wrapped in a block of its own.
ScriptNode *ScriptParseIf(ScriptTokenizer *tokenizer);

// A variable declaration or, failing that, an expression statement, each
// with its ';'. With allowForIn a declaration may stop before an 'in'.
ScriptNode *ScriptParseVariableDeclaration(ScriptTokenizer *tokenizer, bool allowForIn);

// An expression whose operators bind tighter than minimumBindingPower. At
// statement level assignments, compound assignments and comma lists are allowed.
ScriptNode *ScriptParseExpression(ScriptTokenizer *tokenizer, bool statementLevel, int minimumBindingPower);

// '(' arguments ')' after callee: a NODE_CALL of the callee and a
// NODE_FUNCTION_TYPE holding the arguments.
ScriptNode *ScriptParseCallArguments(ScriptTokenizer *tokenizer, ScriptNode *callee);

// The binding power of a token kind; 0 for a token that never continues an expression.
int ScriptOperatorPrecedence(uint8_t kind);

// Blocks, types and expressions nest at most this deep; deeper input is a
// compile error, so hostile text cannot exhaust the native stack.
const int ScriptParseDepthLimit = 256;
