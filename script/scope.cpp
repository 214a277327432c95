// Script scopes: making scopes, entering declarations with the duplicate
// check, name lookup and the scope pass that walks a module's tree.
#include "script/scope.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "base/array.h"
#include "base/hash.h"
#include "script/arena.h"
#include "script/print.h"
#include "script/report.h"

ScriptImportFunction ScriptScopeImport = nullptr;

namespace {

const char ScriptBaseModuleName[] = "__base_module__";

// Every scope made since the last ScriptScopesFree, newest first.
ScriptScope *ScriptScopesMade = nullptr;

int ScriptNameLength(const ScriptNode *node) {
  return node->token.length > INT_MAX ? INT_MAX : static_cast<int>(node->token.length);
}

ScriptNode *ScriptScopeEntryNamed(const ScriptScope *scope, const ScriptNode *name) {
  int64_t index = ScriptScopeEntryIndex(scope, name->token.text, name->token.length);
  return index < 0 ? nullptr : scope->entries[index];
}

uint64_t ScriptNameHash(const char *text, uint64_t length) {
  return HashFnv1a64(text, length, nullptr, 0);
}

// Whether an entry goes into the name index: hidden for-in variables are
// nameless, and an unnamed entry can never be looked up.
bool ScriptIsIndexed(const ScriptNode *entry) {
  return entry->kind != NODE_FOR_IN_VARIABLE && entry->token.length != 0;
}

void ScriptNameIndexPut(uint32_t *names, uint64_t capacity, const ScriptNode *entry, uint64_t index) {
  uint64_t row = ScriptNameHash(entry->token.text, entry->token.length) & (capacity - 1);
  while (names[row]) row = (row + 1) & (capacity - 1);
  names[row] = static_cast<uint32_t>(index + 1);
}

// Keeps the index at most half full, rebuilding it at twice the size.
bool ScriptNameIndexReserve(ScriptScope *scope) {
  if ((scope->nameCount + 1) * 2 <= scope->nameCapacity) return true;
  uint64_t capacity = scope->nameCapacity ? scope->nameCapacity * 2 : 16;
  if (capacity > (uint64_t(1) << 32)) return false;
  uint32_t *names = static_cast<uint32_t *>(calloc(capacity, sizeof(uint32_t)));
  if (!names) return false;
  for (uint64_t i = 0; i < scope->count; i++)
    if (ScriptIsIndexed(scope->entries[i])) ScriptNameIndexPut(names, capacity, scope->entries[i], i);
  free(scope->names);
  scope->names = names;
  scope->nameCapacity = capacity;
  return true;
}

bool ScriptIsInlineImport(const ScriptNode *node) {
  return node->kind == TOKEN_IMPORT &&
         (node->token.kind == TOKEN_INLINE ||
          (node->token.length == 7 && memcmp(node->token.text, "#inline", 7) == 0));
}

// A declaration in a scope other than a module root's: visible only to the
// statements after it. Module-level names (inttype constants included) are
// visible everywhere.
bool ScriptIsLocal(const ScriptNode *declaration) {
  return declaration->scope && !declaration->scope->moduleRoot;
}

bool ScriptScopeGrow(ScriptScope *scope) {
  // Both arrays grow alike from the same capacity, so they stay the same length.
  uint64_t slotsCapacity = scope->capacity;
  if (ArrayReserve(&scope->slotsBefore, &slotsCapacity, scope->capacity + 1, 4) &&
      ArrayReserve(&scope->entries, &scope->capacity, scope->capacity + 1, 4))
    return true;
  ScriptPrint("%s", ScriptOutOfMemoryMessage);
  return false;
}

void ScriptReportDuplicate(ScriptTokenizer *tokenizer, const ScriptNode *declaration, const ScriptNode *existing) {
  ScriptReportErrorAtNode(tokenizer, declaration, "The identifier '%.*s' was already used in this scope.\n",
                          ScriptNameLength(declaration), declaration->token.text);
  if (existing->kind != TOKEN_INLINE) return;
  const char *name = existing->module && existing->module->name ? existing->module->name : "";
  if (strcmp(name, ScriptBaseModuleName) == 0)
    ScriptPrint("It was declared in base library module.\n");
  else
    ScriptPrint("It was imported inline from the module '%s'.\n", name);
}

bool ScriptIsDeclaration(const ScriptNode *node) {
  switch (node->kind) {
    case TOKEN_FUNCTYPE:
    case TOKEN_STRUCT:
    case TOKEN_INTTYPE:
    case TOKEN_HANDLETYPE:
    case NODE_FUNCTION:
    case NODE_CONSTANT:
      return true;
    case NODE_VARIABLE:
      return !(node->parent && node->parent->kind == TOKEN_STRUCT);
    default:
      return false;
  }
}

bool ScriptOpensScope(uint8_t kind) {
  return kind == NODE_ROOT || kind == NODE_FUNCTION_BODY || kind == NODE_BLOCK;
}

// The arguments of the function that owns body, entered into the body's scope.
bool ScriptEnterArguments(ScriptTokenizer *tokenizer, ScriptNode *body) {
  ScriptNode *function = body->parent;
  if (!function || function->kind != NODE_FUNCTION || !function->child) return true;
  ScriptNode *arguments = function->child->child;  // the function type's argument list
  if (!arguments || arguments->kind != NODE_FUNCTION_TYPE) return true;
  for (ScriptNode *argument = arguments->child; argument; argument = argument->sibling)
    if (argument->kind == NODE_ARGUMENT && !ScriptScopeAdd(tokenizer, body->scope, argument)) return false;
  return true;
}

// Marks a name use that has no earlier local declaration in sight.
void ScriptMarkIdentifier(ScriptTokenizer *tokenizer, ScriptNode *use) {
  ScriptNode *found = ScriptScopeFind(use);
  if (!found || !ScriptIsLocal(found)) {
    use->identifierMark = 1;
  } else if (use->identifierMark) {
    ScriptReportErrorAtNode(tokenizer, use, "The identifier '%.*s' is used before it is declared in this scope.\n",
                            ScriptNameLength(use), use->token.text);
  }
}

// Work done on a node before its children: parents, its scope, the arguments
// of a function body and the mark of a name use.
bool ScriptScopesBefore(ScriptTokenizer *tokenizer, ScriptNode *node, ScriptScope *given) {
  for (ScriptNode *child = node->child; child; child = child->sibling) child->parent = node;
  if (ScriptOpensScope(node->kind)) {
    node->scope = ScriptScopeCreate(node->kind == NODE_ROOT, node->kind == NODE_ROOT ? nullptr : given);
    if (!node->scope) return false;
    if (node->kind == NODE_FUNCTION_BODY && !ScriptEnterArguments(tokenizer, node)) return false;
  } else {
    node->scope = given;
  }
  if (node->kind == NODE_IDENTIFIER && node->scope) ScriptMarkIdentifier(tokenizer, node);
  return true;
}

// Work done after a node's children: declarations entered, the hidden
// variables of a for-in loop and imports.
bool ScriptScopesAfter(ScriptTokenizer *tokenizer, ScriptNode *node) {
  ScriptScope *scope = node->scope;
  if (!scope) return true;
  if (node->kind == TOKEN_IMPORT) {
    if (ScriptScopeImport) return ScriptScopeImport(tokenizer, node, scope);
    return ScriptScopeAdd(tokenizer, scope, node);
  }
  if (ScriptIsDeclaration(node)) return ScriptScopeAdd(tokenizer, scope, node);
  if (node->kind == NODE_FOR_IN) {
    for (int i = 0; i < 2; i++) {
      ScriptNode *hidden = ScriptNodeCreate(NODE_FOR_IN_VARIABLE, &node->token);
      if (!hidden) return false;
      hidden->token.length = 0;  // nameless: no use can find it
      hidden->parent = node;
      if (!ScriptScopeAdd(tokenizer, scope, hidden)) return false;
    }
  }
  return true;
}

bool ScopesBeforeChild(ScriptNode *child, ScriptNode *parent, void *user) {
  return ScriptScopesBefore(static_cast<ScriptTokenizer *>(user), child, parent->scope);
}

bool ScopesAfterNode(ScriptNode *node, void *user) {
  return ScriptScopesAfter(static_cast<ScriptTokenizer *>(user), node);
}

}  // namespace

ScriptScope *ScriptScopeCreate(bool moduleRoot, ScriptScope *enclosing) {
  ScriptScope *scope = static_cast<ScriptScope *>(ScriptArenaAllocate(&ScriptCompilerArena, sizeof(ScriptScope)));
  if (!scope) return nullptr;
  scope->moduleRoot = moduleRoot;
  scope->enclosing = enclosing;
  scope->made = ScriptScopesMade;
  ScriptScopesMade = scope;
  return scope;
}

void ScriptScopesFree() {
  for (ScriptScope *scope = ScriptScopesMade; scope; scope = scope->made) {
    free(scope->entries);
    free(scope->slotsBefore);
    free(scope->names);
    scope->entries = nullptr;
    scope->slotsBefore = nullptr;
    scope->names = nullptr;
    scope->count = scope->capacity = scope->slotCount = scope->nameCapacity = scope->nameCount = 0;
  }
  ScriptScopesMade = nullptr;
}

bool ScriptScopeHoldsSlot(const ScriptNode *declaration) {
  uint8_t kind = declaration->kind;
  return kind == NODE_ARGUMENT || kind == NODE_FUNCTION || kind == NODE_VARIABLE || kind == NODE_FOR_IN_VARIABLE;
}

bool ScriptScopeAdd(ScriptTokenizer *tokenizer, ScriptScope *scope, ScriptNode *declaration) {
  if (ScriptIsInlineImport(declaration)) return true;
  declaration->scope = scope;
  if (declaration->kind != NODE_FOR_IN_VARIABLE) {
    // Walking the enclosing scopes visits the scopes of the declaration's
    // ancestors, each once, without climbing a deep tree node by node.
    for (const ScriptScope *around = scope; around; around = around->enclosing) {
      if (around->moduleRoot && around != scope) continue;  // a local may shadow a module-level name
      const ScriptNode *entry = ScriptScopeEntryNamed(around, declaration);
      if (!entry) continue;
      ScriptReportDuplicate(tokenizer, declaration, entry);
      return false;
    }
  }
  if (scope->count == scope->capacity && !ScriptScopeGrow(scope)) return false;
  if (ScriptIsIndexed(declaration)) {
    if (!ScriptNameIndexReserve(scope)) {
      ScriptPrint("%s", ScriptOutOfMemoryMessage);
      return false;
    }
    ScriptNameIndexPut(scope->names, scope->nameCapacity, declaration, scope->count);
    scope->nameCount++;
  }
  scope->slotsBefore[scope->count] = scope->slotCount;
  scope->entries[scope->count++] = declaration;
  if (ScriptScopeHoldsSlot(declaration)) scope->slotCount++;
  declaration->type = declaration->child;
  return true;
}

ScriptNode *ScriptScopeFind(const ScriptNode *name) {
  for (const ScriptScope *around = name->scope; around; around = around->enclosing) {
    ScriptNode *found = ScriptScopeEntryNamed(around, name);
    if (found) return found;
  }
  return nullptr;
}

ScriptNode *ScriptScopeLookup(ScriptTokenizer *tokenizer, const ScriptNode *name) {
  ScriptNode *found = ScriptScopeFind(name);
  if (!found) {
    ScriptReportErrorAtNode(tokenizer, name, "Could not find identifier '%.*s' inside its scope.\n",
                            ScriptNameLength(name), name->token.text);
    return nullptr;
  }
  if (name->identifierMark && ScriptIsLocal(found)) {
    ScriptReportErrorAtNode(tokenizer, name, "The identifier '%.*s' is used before it is declared in this scope.\n",
                            ScriptNameLength(name), name->token.text);
    return nullptr;
  }
  return found;
}

int64_t ScriptScopeEntryIndex(const ScriptScope *scope, const char *text, uint64_t length) {
  if (!scope->nameCapacity || length == 0) return -1;
  uint64_t mask = scope->nameCapacity - 1;
  for (uint64_t row = ScriptNameHash(text, length) & mask;; row = (row + 1) & mask) {
    uint32_t stored = scope->names[row];
    if (!stored) return -1;
    const ScriptNode *entry = scope->entries[stored - 1];
    if (entry->token.length == length && memcmp(entry->token.text, text, length) == 0) return stored - 1;
  }
}

int64_t ScriptScopeSlotNumber(const ScriptScope *scope, const ScriptNode *declaration) {
  int64_t found = ScriptScopeEntryIndex(scope, declaration->token.text, declaration->token.length);
  if (found >= 0 && scope->entries[found] == declaration)
    return ScriptScopeHoldsSlot(declaration) ? static_cast<int64_t>(scope->slotsBefore[found]) : -1;
  int64_t slot = 0;
  for (uint64_t i = 0; i < scope->count; i++) {
    if (scope->entries[i] == declaration) return ScriptScopeHoldsSlot(declaration) ? slot : -1;
    if (ScriptScopeHoldsSlot(scope->entries[i])) slot++;
  }
  return -1;
}

bool ScriptBuildScopes(ScriptTokenizer *tokenizer, ScriptNode *node, ScriptScope *scope) {
  if (!ScriptScopesBefore(tokenizer, node, scope)) return false;
  return ScriptNodeWalk(node, ScopesBeforeChild, ScopesAfterNode, tokenizer);
}
