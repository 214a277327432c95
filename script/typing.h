// The typing pass of the script compiler: every expression's type, the typing
// rules of statements, implicit conversions and the opcodes of ':' operations.
#pragma once

#include "script/node.h"
#include "script/tokenizer.h"

// Types the tree below node (a module root): sets each expression's type, the
// expected types of initializers and arguments and the operation byte of ':'
// nodes; wraps values in NODE_TO_ERR / NODE_TO_ANYTYPE where a declared type
// takes them. Inttype constants are typed before everything else, so a
// function may use a constant declared after it. Stops at the first error,
// printed with its line; walks with a stack of its own. True on success.
bool ASTSetTypes(ScriptTokenizer *tokenizer, ScriptNode *node);

// Whether a typed expression is an integer literal (a number or the lone 0),
// or literals combined by + - * / << >> | & ~| and the prefix - and ~, with
// every part typed int.
bool ScriptIsConstantInteger(const ScriptNode *node);
