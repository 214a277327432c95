// Compiling a host script without running it, and finding a compiled
// function's code by its name.
#include "script/compile_source.h"

#include <string.h>

#include "script/arena.h"
#include "script/run_context.h"
#include "script/scope.h"

// Sets up, runs and tears down a compile without executing the script. ScriptCompileSource calls
// ScriptCompilationBegin and then compiles the input module; ScriptFunctionCodeOffset reads the
// result and must be called before ScriptCompilationFree. The host-function table, compiler arena
// and scopes are process-wide, so compilations must not overlap.
const ScriptExternalFunction ScriptCompileOnlyRows[2] = {{"Log", nullptr, nullptr}, {"RandomInt", nullptr, nullptr}};

bool ScriptCompilationBegin(ScriptCompilation *compilation, const ScriptExternalFunction *rows, uint64_t rowCount) {
  *compilation = {};
  ScriptLimits limits = ScriptDefaultLimits();
  // Set before the context is initialised, so that ScriptCompilationFree also destroys one whose
  // set-up failed halfway.
  compilation->contextMade = true;
  ScriptHostFunctionTable = rows;
  ScriptHostFunctionCount = rowCount;
  if (!ScriptContextInitialise(&compilation->context, &limits)) return false;
  // These pointers lead back into the same struct, so it must not be moved or copied while in use.
  compilation->context.builder = &compilation->builder;
  compilation->context.compile = &compilation->state;
  return true;
}

bool ScriptCompileSource(ScriptCompilation *compilation, const char *text, uint64_t length,
                         const ScriptExternalFunction *rows, uint64_t rowCount) {
  if (!ScriptCompilationBegin(compilation, rows, rowCount)) return false;
  compilation->input.name = "__input__";
  compilation->input.source = text;
  compilation->input.length = length;
  compilation->context.inputModule = &compilation->input;
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&compilation->input);
  return ScriptCompileModule(&tokenizer, &compilation->context, &compilation->input);
}

void ScriptCompilationFree(ScriptCompilation *compilation) {
  // Destroyed while the builder it points to still exists. The reset at the end clears the flag,
  // so a second call skips this step.
  if (compilation->contextMade) ScriptContextDestroy(&compilation->context);
  FunctionBuilderFree(&compilation->builder);
  ScriptScopesFree();
  ScriptArenaFree(&ScriptCompilerArena);
  ScriptHostFunctionTable = nullptr;
  ScriptHostFunctionCount = 0;
  *compilation = {};
}

bool ScriptFunctionCodeOffset(const ScriptContext *context, const ScriptModule *module, const char *name,
                              uint64_t *offset) {
  const ScriptNode *root = module->root;
  if (!root || !root->scope) return false;
  uint64_t length = strlen(name);
  // Only the module's own declarations are searched, not names entered from imports.
  for (const ScriptNode *declaration = root->child; declaration; declaration = declaration->sibling) {
    if (declaration->kind != NODE_FUNCTION || declaration->token.length != length ||
        memcmp(declaration->token.text, name, length) != 0)
      continue;
    int64_t number = ScriptScopeSlotNumber(root->scope, declaration);
    uint64_t slot = module->firstGlobal + static_cast<uint64_t>(number);
    // Testing the number for a negative value also covers the wrapped slot computed above. A zero
    // flag means that no function value was stored there.
    if (number < 0 || slot >= context->globalCount || !context->globalFlags[slot]) return false;
    uint64_t entry = context->globals[slot];
    // The global holds a heap index, and the code offset is in that entry: firstGlobal 12 and
    // number 3 lead to global 15, then to its heap entry.
    if (entry >= context->heapCount || context->heap[entry].kind != NODE_FUNCTION_POINTER_TYPE) return false;
    *offset = context->heap[entry].a;
    return true;
  }
  return false;
}
