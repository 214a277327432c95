// Script type-name resolution: type names replaced by copies of the
// declarations they name, with the parent chains of inttypes and handletypes copied in.
#include <limits.h>
#include <stdlib.h>

#include "base/array.h"
#include "script/print.h"
#include "script/report.h"
#include "script/scope.h"
#include "script/types.h"

namespace {


int ScriptNameLength(const ScriptNode *node) {
  return node->token.length > INT_MAX ? INT_MAX : static_cast<int>(node->token.length);
}

// A growing list of the declarations along one parent chain, each marked as resolving.
struct ScriptMarkList {
  ScriptNode **nodes;
  uint64_t count;
  uint64_t capacity;
};

bool ScriptMarkListAdd(ScriptMarkList *list, ScriptNode *node) {
  if (!ArrayReserve(&list->nodes, &list->capacity, list->count + 1, 16)) {
    ScriptPrint("%s", ScriptOutOfMemoryMessage);
    return false;
  }
  node->resolving = 1;
  list->nodes[list->count++] = node;
  return true;
}

ScriptNode *ScriptNodeCopy(const ScriptNode *source, ScriptNode *parent) {
  ScriptNode *copy = ScriptNodeCreate(source->kind, &source->token);
  if (!copy) return nullptr;
  *copy = *source;
  copy->sibling = nullptr;
  copy->parent = parent;
  copy->resolving = 0;
  return copy;
}

bool ScriptIsTypeDeclaration(uint8_t kind) {
  return kind == TOKEN_INTTYPE || kind == TOKEN_HANDLETYPE || kind == TOKEN_STRUCT;
}

// Copies the parent chain of an inttype or handletype into node. The
// declarations along the chain are found first, each marked as resolving, so
// a cycle anywhere along it is reported instead of followed for ever; then,
// from the far end back, each one's first child becomes a copy of its
// parent's declaration. The declarations met are thereby resolved in place
// too, so a long chain is copied once, not once per member.
bool ScriptResolveParentChain(ScriptTokenizer *tokenizer, ScriptNode *node) {
  ScriptMarkList chain = {nullptr, 0, 0};
  bool ok = ScriptMarkListAdd(&chain, node);
  for (ScriptNode *current = node; ok && current->inherits && current->child;) {
    ScriptNode *parent = current->child;
    if (parent->kind == current->kind) break;  // the rest of the chain is in already
    if (parent->kind != TOKEN_IDENTIFIER) {
      ScriptReportErrorAtNode(tokenizer, parent, "Types can only inherit from similar types.\n");
      ok = false;
      break;
    }
    ScriptNode *declaration = ScriptScopeLookup(tokenizer, parent);
    if (!declaration) {
      ok = false;
      break;
    }
    if (declaration->kind != current->kind) {
      ScriptReportErrorAtNode(tokenizer, parent, "Types can only inherit from similar types.\n");
      ok = false;
      break;
    }
    if (declaration->resolving) {
      ScriptReportErrorAtNode(tokenizer, declaration, "Cyclic type inheritance.\n");
      ok = false;
      break;
    }
    ok = ScriptMarkListAdd(&chain, declaration);
    current = declaration;
  }
  for (uint64_t i = chain.count - 1; ok && i > 0; i--) {
    ScriptNode *child = chain.nodes[i - 1];
    ScriptNode *copy = ScriptNodeCopy(chain.nodes[i], child);
    if (!copy) {
      ok = false;
      break;
    }
    copy->sibling = child->child->sibling;
    child->child = copy;
  }
  for (uint64_t i = 0; i < chain.count; i++) chain.nodes[i]->resolving = 0;
  free(chain.nodes);
  return ok;
}

bool ScriptNeedsParentChain(const ScriptNode *type) {
  return (type->kind == TOKEN_INTTYPE || type->kind == TOKEN_HANDLETYPE) && type->inherits && type->child &&
         type->child->kind != type->kind;
}

// The type a declaration found for a type name stands for: the declaration
// itself, or a functype's function type; null when it names no type.
const ScriptNode *ScriptDeclaredType(const ScriptNode *declaration) {
  if (ScriptIsTypeDeclaration(declaration->kind)) return declaration;
  if (declaration->kind == TOKEN_FUNCTYPE) return declaration->child;
  return nullptr;
}

// A type name (an identifier type node) turned in place into the type it names.
bool ScriptResolveTypeName(ScriptTokenizer *tokenizer, ScriptNode *type) {
  ScriptNode *declaration = ScriptScopeLookup(tokenizer, type);
  if (!declaration) return false;
  const ScriptNode *named = ScriptDeclaredType(declaration);
  if (!named) {
    ScriptReportErrorAtNode(tokenizer, type, "The identifier did not resolve to a type.\n");
    return false;
  }
  ScriptNode *sibling = type->sibling, *parent = type->parent;
  *type = *named;
  type->sibling = sibling;
  type->parent = parent;
  type->resolving = 0;
  return !ScriptNeedsParentChain(type) || ScriptResolveParentChain(tokenizer, type);
}

// The return type of a function type, when it is a type name.
bool ScriptResolveReturnType(ScriptTokenizer *tokenizer, ScriptNode *node) {
  ScriptNode *arguments = node->child;
  ScriptNode *type = arguments ? arguments->sibling : nullptr;
  if (!type || type->kind != TOKEN_IDENTIFIER) return true;
  ScriptNode *declaration = ScriptScopeLookup(tokenizer, type);
  if (!declaration) return false;
  const ScriptNode *named = ScriptDeclaredType(declaration);
  if (!named) {
    ScriptReportErrorAtNode(tokenizer, type, "The identifier '%.*s' did not resolve to a type.\n",
                            ScriptNameLength(type), type->token.text);
    return false;
  }
  ScriptNode *copy = ScriptNodeCopy(named, node);
  if (!copy) return false;
  arguments->sibling = copy;
  return !ScriptNeedsParentChain(copy) || ScriptResolveParentChain(tokenizer, copy);
}

bool ScriptResolveTupleMembers(ScriptTokenizer *tokenizer, ScriptNode *tuple) {
  ScriptNode *last = nullptr;
  ScriptNode *member = tuple->child;
  tuple->child = nullptr;
  while (member) {
    ScriptNode *next = member->sibling;
    const ScriptNode *source = member;
    if (member->kind == TOKEN_IDENTIFIER) {
      ScriptNode *declaration = ScriptScopeLookup(tokenizer, member);
      if (!declaration) return false;
      source = ScriptDeclaredType(declaration);
      if (!source) {
        ScriptReportErrorAtNode(tokenizer, member, "The identifier did not resolve to a type.\n");
        return false;
      }
    }
    ScriptNode *copy = ScriptNodeCopy(source, tuple);
    if (!copy) return false;
    if (last)
      last->sibling = copy;
    else
      tuple->child = copy;
    last = copy;
    if (ScriptNeedsParentChain(copy) && !ScriptResolveParentChain(tokenizer, copy)) return false;
    member = next;
  }
  return true;
}

// Nodes whose first child is a type to resolve.
bool ScriptHoldsTypeFirst(uint8_t kind) {
  switch (kind) {
    case NODE_ARGUMENT:
    case NODE_VARIABLE:
    case NODE_LIST_TYPE:
    case NODE_MAP_INT_TYPE:
    case NODE_MAP_STR_TYPE:
    case NODE_CAST_TYPE:
    case TOKEN_NEW:
    case TOKEN_ERR:
      return true;
    default:
      return false;
  }
}

bool ScriptResolveNode(ScriptTokenizer *tokenizer, ScriptNode *node) {
  switch (node->kind) {
    case NODE_FUNCTION_POINTER_TYPE:
      return ScriptResolveReturnType(tokenizer, node);
    case NODE_QUALIFIED_TYPE: {
      // Named imports have no spelling in the language, so no module can be
      // found here; the module identifier is reported as not naming one.
      ScriptNode *module = node->child;
      if (!module) return true;
      ScriptNode *declaration = ScriptScopeLookup(tokenizer, module);
      if (!declaration) return false;
      ScriptReportErrorAtNode(tokenizer, module, "The identifier '%.*s' did not resolve to an imported module.\n",
                              ScriptNameLength(module), module->token.text);
      return false;
    }
    case TOKEN_TUPLE:
      return ScriptResolveTupleMembers(tokenizer, node);
    case TOKEN_INTTYPE:
    case TOKEN_HANDLETYPE:
      if (!node->inherits) return true;
      if (node->child && node->child->kind != TOKEN_IDENTIFIER && node->child->kind != node->kind) {
        ScriptReportErrorAtNode(tokenizer, node->child, "Types can only inherit from similar types.\n");
        return false;
      }
      return !ScriptNeedsParentChain(node) || ScriptResolveParentChain(tokenizer, node);
    default:
      if (ScriptHoldsTypeFirst(node->kind) && node->child && node->child->kind == TOKEN_IDENTIFIER)
        return ScriptResolveTypeName(tokenizer, node->child);
      return true;
  }
}

bool ResolveAfterNode(ScriptNode *node, void *user) {
  return ScriptResolveNode(static_cast<ScriptTokenizer *>(user), node);
}

}  // namespace

bool ScriptResolveTypeNames(ScriptTokenizer *tokenizer, ScriptNode *node) {
  return ScriptNodeWalk(node, nullptr, ResolveAfterNode, tokenizer);
}
