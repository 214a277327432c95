// Syntax-tree nodes of the script compiler: creation from the compiler arena
// and the few list operations on a node's children.
#include "script/node.h"

#include "script/arena.h"
#include "script/print.h"

#include <stdlib.h>

#include "base/array.h"

// Creates syntax-tree nodes, links them into child lists and walks whole trees. A node points to
// its first child and a child to its next sibling, so appending, indexing and counting follow the
// sibling links from the front. The walk keeps its path in a heap-allocated stack of frames, where
// a frame remembers which child comes next.
static_assert(sizeof(ScriptNode) % 8 == 0, "nodes keep the arena's pieces aligned");

ScriptNode *ScriptNodeCreate(uint8_t kind, const ScriptToken *token) {
  ScriptNode *node = static_cast<ScriptNode *>(ScriptArenaAllocate(&ScriptCompilerArena, sizeof(ScriptNode)));
  if (!node) return nullptr;
  node->kind = kind;
  node->token = *token;
  return node;
}

// The child's own sibling link is kept, so a child that already heads a list brings the rest of
// that list along.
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

namespace {

struct ScriptWalkFrame {
  ScriptNode *node;
  ScriptNode *next;  // the next child to visit
};

}  // namespace

bool ScriptNodeWalk(ScriptNode *root, ScriptNodeBefore before, ScriptNodeAfter after, void *user) {
  uint64_t capacity = 64, depth = 0;
  ScriptWalkFrame *stack = static_cast<ScriptWalkFrame *>(malloc(capacity * sizeof(ScriptWalkFrame)));
  if (!stack) {
    ScriptPrint("%s", ScriptOutOfMemoryMessage);
    return false;
  }
  stack[depth++] = {root, root->child};
  bool ok = true;
  while (ok && depth) {
    ScriptWalkFrame *top = &stack[depth - 1];
    ScriptNode *child = top->next;
    if (!child) {
      ok = !after || after(top->node, user);
      depth--;
      continue;
    }
    // Must come before the callback and before ArrayReserve: the callback may relink the child,
    // and growing the stack may move it, leaving top dangling.
    top->next = child->sibling;
    if (before && !before(child, top->node, user)) {
      ok = false;
      break;
    }
    if (!ArrayReserve(&stack, &capacity, depth + 1)) {
      ScriptPrint("%s", ScriptOutOfMemoryMessage);
      ok = false;
      break;
    }
    // Read after the before callback, so children it adds to this node are visited too.
    stack[depth++] = {child, child->child};
  }
  free(stack);
  return ok;
}
