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
// printed with its line. True on success.
//
// Bounds on hostile text: every node is visited once (the target of a op= b
// is typed once, though the tree shares it), plus the linear searches of a
// name through its scopes or a struct's fields; type comparisons stop at a
// fixed depth and node budget (ScriptTypeEquals). The walk keeps its own
// stack, one frame per level of the deepest path, from the C allocator and
// freed on return, so chains as long as the text (a + b + ..., a.b.c...) cannot
// exhaust the native stack; the arena grows only by the few type nodes each
// initializer, ':' operation and comma list builds.
bool ASTSetTypes(ScriptTokenizer *tokenizer, ScriptNode *node);

// Whether a typed expression is an integer literal (a number or the lone 0),
// or literals combined by + - * / << >> | & ~| and the prefix - and ~, with
// every part typed int.
bool ScriptIsConstantInteger(const ScriptNode *node);
