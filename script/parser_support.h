// Pieces the parser's files share: lookahead by copying the tokenizer, error
// reports at a token, node lists and the nesting-depth guard.
#pragma once
#include <stdint.h>

#include "script/node.h"
#include "script/tokenizer.h"

// Reads the next token into a copy: after holds the state past it, and the
// caller assigns it back to consume the token. A lexical error (kind 0) is
// printed once here and sets the error flag of tokenizer too, so the caller
// fails at once instead of reading the token again.
ScriptToken ScriptPeekToken(ScriptTokenizer *tokenizer, ScriptTokenizer *after);

// Compile error at the token's line; nothing is printed for a token of kind 0,
// whose lexical error the tokenizer has already reported.
void ScriptReportErrorAtTokenFound(ScriptTokenizer *tokenizer, const ScriptToken *found, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// Appends child to parent's children, last being the current last child (null for none).
inline void ScriptNodeAppendAfter(ScriptNode *parent, ScriptNode **last, ScriptNode *child) {
  if (*last)
    (*last)->sibling = child;
  else
    parent->child = child;
  *last = child;
}

// Entering a nested block, type or expression: false (with the error printed
// unless silent) when the limit is reached. Every successful enter is paired
// with one leave.
bool ScriptParseDepthEnter(ScriptTokenizer *tokenizer, bool silent);
void ScriptParseDepthLeave();
int ScriptParseDepthCurrent();

// A block node carrying the module and the tokenizer's current position and line.
ScriptNode *ScriptParseBlockNodeCreate(ScriptTokenizer *tokenizer);
