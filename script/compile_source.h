// Compiling a host script without running it: the whole setting a compile
// needs (context, code buffer, module list), for tools, tests and benchmarks.
#pragma once
#include <stdint.h>

#include "script/codegen.h"
#include "script/compile.h"
#include "script/context.h"

struct ScriptCompilation {
  ScriptContext context;
  FunctionBuilder builder;
  ScriptCompileState state;
  ScriptModule input;  // "__input__"
  bool contextMade;
};

// Sets up the compilation without compiling anything yet: the context with
// its code buffer and module list, and the host-function table.
bool ScriptCompilationBegin(ScriptCompilation *compilation, const ScriptExternalFunction *rows, uint64_t rowCount);

// Compiles the text (which must outlive the compilation) as "__input__" with
// the base module imported, binding #extcall declarations to the rows given
// (rows 0 and 1 are "Log" and "RandomInt" in a real run). Messages are
// printed through ScriptPrint. True when the compile succeeded; free the
// compilation either way.
bool ScriptCompileSource(ScriptCompilation *compilation, const char *text, uint64_t length,
                         const ScriptExternalFunction *rows, uint64_t rowCount);

// Frees everything the compile made, the compiler arena and scopes included,
// and clears the host-function table.
void ScriptCompilationFree(ScriptCompilation *compilation);

// The code offset of the function with this name among the module's
// top-level declarations; false when it has none.
bool ScriptFunctionCodeOffset(const ScriptContext *context, const ScriptModule *module, const char *name,
                              uint64_t *offset);

// The two built-in rows by name only, for compiles that never run.
extern const ScriptExternalFunction ScriptCompileOnlyRows[2];
