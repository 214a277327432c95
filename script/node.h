// The syntax-tree node of the script compiler: the parser makes it, the scope,
// type and code-generation passes fill in the rest.
#pragma once
#include <stdint.h>

#include "script/tokenizer.h"

struct ScriptScope;

// Nodes come zero-filled from the compiler arena and are never freed one by
// one. A node's name, where it has one, is its token's text; children form a
// list through child, then sibling of sibling.
struct ScriptNode {
  uint8_t kind;            // a keyword's token kind or a NODE_ kind
  uint8_t identifierMark;  // name use with no earlier local declaration in sight
  uint8_t external;        // function declared with #extcall
  uint8_t option;          // global declared with #option
  uint8_t resolving;       // type-name resolution in progress
  uint8_t inherits;        // inttype or handletype with a parent type
  uint8_t operation;       // opcode the type checker chose for a ':' operation
  int32_t index;           // slot of an inline-imported name (-1: none); also the generator's
  ScriptToken token;       // the token the node was made from; its line is the node's line
  ScriptNode *child;
  ScriptNode *sibling;
  ScriptNode *parent;
  ScriptScope *scope;
  ScriptNode *type;
  ScriptNode *expectedType;
  ScriptModule *module;  // imported module of an import or inline-imported name
};

// A zero-filled node from the compiler arena holding a copy of the token, with
// the given kind; null (the arena has reported it) when memory runs out.
ScriptNode *ScriptNodeCreate(uint8_t kind, const ScriptToken *token);

// Puts child at the end of parent's child list.
void ScriptNodeAppendChild(ScriptNode *parent, ScriptNode *child);

// The n-th child (0 = the first), or null when there are fewer.
ScriptNode *ScriptNodeChild(const ScriptNode *node, uint32_t n);
uint32_t ScriptNodeChildCount(const ScriptNode *node);

// Visits every node below root depth first with an explicit stack, so deep
// trees cannot exhaust the native stack: before(child, parent, user) as each
// child is reached, after(node, user) once all its children were visited
// (root included). A false answer stops the walk; so does running out of
// memory (reported). Returns whether the walk went to the end.
typedef bool (*ScriptNodeBefore)(ScriptNode *child, ScriptNode *parent, void *user);
typedef bool (*ScriptNodeAfter)(ScriptNode *node, void *user);
bool ScriptNodeWalk(ScriptNode *root, ScriptNodeBefore before, ScriptNodeAfter after, void *user);
