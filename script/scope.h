// Script scopes: the scope record, entering declarations with the duplicate
// check, name lookup through the enclosing scopes and the scope pass over a tree.
#pragma once
#include <stdint.h>

#include "script/node.h"
#include "script/tokenizer.h"

// One per module root, function body and block, taken from the compiler arena.
// The entries array comes from the C allocator (4 entries, then doubling) and
// is released by ScriptScopesFree; every scope made is linked for that. Named
// entries are also kept in a hash index, so finding a name costs the same in
// a scope of ten names as in one of a hundred thousand.
struct ScriptScope {
  ScriptNode **entries;  // declarations in the order they were entered
  uint64_t *slotsBefore;  // per entry: the slot-holding entries before it (allocated as entries)
  uint64_t count;        // entries in use
  uint64_t slotCount;    // entries holding a storage slot (arguments, functions, variables, hidden for-in variables)
  uint64_t capacity;     // entries allocated
  uint32_t *names;        // open-addressed index of named entries: entry index + 1, 0 when empty
  uint64_t nameCapacity;  // rows of names, a power of two (0 until the first named entry)
  uint64_t nameCount;     // entries in the index
  bool moduleRoot;       // the scope of a module root
  ScriptScope *enclosing;  // scope of the node that opened this one; null for a module root
  ScriptScope *made;     // the scope made before this one, for ScriptScopesFree
};

// Compiles an import node met by the scope pass and enters its names into
// scope; module compilation installs it. With none installed an import is
// only entered under its name (an inline import enters nothing).
typedef bool (*ScriptImportFunction)(ScriptTokenizer *tokenizer, ScriptNode *import, ScriptScope *scope);
extern ScriptImportFunction ScriptScopeImport;

// A new empty scope inside enclosing, from the compiler arena; null
// (reported) when memory runs out. Searches go from a scope out through the
// enclosing ones, which are the scopes of the node's ancestors, each once.
ScriptScope *ScriptScopeCreate(bool moduleRoot, ScriptScope *enclosing);

// Frees the entries arrays of every scope made so far; call before the
// compiler arena itself is freed.
void ScriptScopesFree();

// Whether a declaration of this kind takes a storage slot.
bool ScriptScopeHoldsSlot(const ScriptNode *declaration);

// Enters a declaration: sets its scope and type fields, checks for a
// duplicate name in this and the enclosing scopes (a local may shadow a
// module-level name) and appends it. False after the error was printed.
bool ScriptScopeAdd(ScriptTokenizer *tokenizer, ScriptScope *scope, ScriptNode *declaration);

// The first declaration with the node's name, searching from the node's
// scope outwards through the enclosing scopes; null when none.
// No message and no check of the identifier mark.
ScriptNode *ScriptScopeFind(const ScriptNode *name);

// As ScriptScopeFind, but a marked use that finds a local is reported as used
// before its declaration, and nothing found is reported; null after an error.
ScriptNode *ScriptScopeLookup(ScriptTokenizer *tokenizer, const ScriptNode *name);

// The index in entries of the entry with this name, or -1. Hidden for-in
// variables have no name and are never found.
int64_t ScriptScopeEntryIndex(const ScriptScope *scope, const char *text, uint64_t length);

// Position of a slot-holding entry among the slot-holding entries of its scope, or -1.
int64_t ScriptScopeSlotNumber(const ScriptScope *scope, const ScriptNode *declaration);

// The scope pass over node and its subtree, given the scope of the enclosing
// node (null for a module root): parents, scopes, identifier marks and
// declarations. Walks with a stack of its own, so deep trees cannot exhaust
// the native stack. False after the first error.
bool ScriptBuildScopes(ScriptTokenizer *tokenizer, ScriptNode *node, ScriptScope *scope);
