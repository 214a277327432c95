// Syntax-tree nodes of the script compiler: creation from the compiler arena
// and the few list operations on a node's children.
#include "script/node.h"

#include "script/arena.h"

static_assert(sizeof(ScriptNode) % 8 == 0, "nodes keep the arena's pieces aligned");

ScriptNode *ScriptNodeCreate(uint8_t kind, const ScriptToken *token) {
  ScriptNode *node = static_cast<ScriptNode *>(ScriptArenaAllocate(&ScriptCompilerArena, sizeof(ScriptNode)));
  if (!node) return nullptr;
  node->kind = kind;
  node->token = *token;
  return node;
}

void ScriptNodeAppendChild(ScriptNode *parent, ScriptNode *child) {
  if (!parent->child) {
    parent->child = child;
    return;
  }
  ScriptNode *last = parent->child;
  while (last->sibling) last = last->sibling;
  last->sibling = child;
}

ScriptNode *ScriptNodeChild(const ScriptNode *node, uint32_t n) {
  ScriptNode *child = node->child;
  for (; child && n; n--) child = child->sibling;
  return child;
}

uint32_t ScriptNodeChildCount(const ScriptNode *node) {
  uint32_t count = 0;
  for (const ScriptNode *child = node->child; child; child = child->sibling) count++;
  return count;
}
