// Module compilation: a module's text read into a tree, checked by the four
// passes, given its globals and compiled into the run's code, imports included.
#pragma once
#include <stdint.h>

#include "script/context.h"
#include "script/module.h"
#include "script/node.h"
#include "script/scope.h"
#include "script/tokenizer.h"

// Working fields of module compilation that the run context points to: the
// root of the module being compiled and the run's module list, in the order
// in which modules finished compiling.
struct ScriptCompileState {
  ScriptNode *currentRoot;
  ScriptModule *firstModule;
  ScriptModule *lastModule;
};

// Where the text of an imported module other than the base module comes
// from: gives true with the text (which must outlive the run) or false, in
// which case the module has no name and no text. None is installed by
// default; tools and tests install one.
typedef bool (*ScriptModuleTextFunction)(const char *path, const char **text, uint64_t *length);
extern ScriptModuleTextFunction ScriptModuleTextFind;

// The name of the base module, imported inline into every other module.
extern const char ScriptBaseModuleName[];

// Compiles one module from the tokenizer (at the start of its text, line 1)
// into the context: code appended to the builder, globals added, #extcall
// declarations bound to the first row of ScriptHostFunctionTable with their
// exact name, the module linked into the module list (also after a
// failure). context->builder and context->compile must be set. True on
// success; every error was printed. The context's current root, the
// builder's current module and the scope pass's import hook are as they
// were on entry when it returns.
bool ScriptCompileModule(ScriptTokenizer *tokenizer, ScriptContext *context, ScriptModule *module);

// The context of the compile under way, or null.
ScriptContext *ScriptCompileContextCurrent();

// What the scope pass calls for an import node while a compile is under way:
// compiles the imported module (refusing cycles) and enters its names.
bool ScriptCompileImport(ScriptTokenizer *tokenizer, ScriptNode *import, ScriptScope *scope);
// The same into a context given: the import node's path child names the
// module; the tokenizer's module is the importer.
bool ScriptCompileImportInto(ScriptContext *context, ScriptTokenizer *tokenizer, ScriptNode *import,
                             ScriptScope *scope);
