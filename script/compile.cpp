// Module compilation: reading a module's top-level declarations, the four
// checking passes, the module's globals and function values, #extcall
// binding and the code of every function body.
#include "script/compile.h"

#include <stdlib.h>
#include <string.h>

#include "script/arena.h"
#include "script/codegen.h"
#include "script/heap.h"
#include "script/parser.h"
#include "script/parser_support.h"
#include "script/print.h"
#include "script/report.h"
#include "script/types.h"
#include "script/typing.h"

namespace {

// Compiles one module at a time into the run's shared builder, globals and heap.
// ScriptCompileModule reads the declarations under a root node, runs the passes, then lets
// ScriptCompileGlobals reserve slots and generate each function. The scope pass calls back through
// ScriptScopeImport for imports, which enters ScriptCompileModule again, so the working state is
// saved on entry and restored on exit. Imported modules therefore have their globals and code in
// place before the importer's own are added.
const char ScriptInlineText[] = "#inline";

// Builds the same shape as ScriptParseImport: the import node holds the name token and its child
// the path. The token points at ScriptInlineText, which has to outlive the node.
ScriptNode *ScriptImplicitBaseImport(ScriptModule *module) {
  ScriptToken token = {module, ScriptInlineText, 7, 1, TOKEN_INLINE};
  ScriptNode *import = ScriptNodeCreate(TOKEN_IMPORT, &token);
  ScriptToken path = {module, ScriptBaseModuleName, strlen(ScriptBaseModuleName), 1, TOKEN_STRING};
  ScriptNode *pathNode = ScriptNodeCreate(NODE_IMPORT_PATH, &path);
  if (!import || !pathNode) return nullptr;
  import->child = pathNode;
  return import;
}

// The import declaration after its keyword: a string path, a name or
// #inline, and a semicolon.
ScriptNode *ScriptParseImport(ScriptTokenizer *tokenizer) {
  // The caller has already consumed the import keyword, so the path comes first, as in: "path"
  // name;
  ScriptToken path = ScriptNextToken(tokenizer);
  if (path.kind != TOKEN_STRING) {
    ScriptReportErrorAtTokenFound(tokenizer, &path, "The path to the script file to import must be a string literal.\n");
    return nullptr;
  }
  ScriptToken name = ScriptNextToken(tokenizer);
  if (name.kind != TOKEN_IDENTIFIER && name.kind != TOKEN_INLINE) {
    ScriptReportErrorAtTokenFound(tokenizer, &name, "Expected an identifier for the name to import the module as.\n");
    return nullptr;
  }
  ScriptToken semicolon = ScriptNextToken(tokenizer);
  if (semicolon.kind != TOKEN_SEMICOLON) {
    ScriptReportErrorAtTokenFound(tokenizer, &semicolon, "Expected a semicolon after the #import statement.\n");
    return nullptr;
  }
  ScriptNode *import = ScriptNodeCreate(TOKEN_IMPORT, &name);
  ScriptNode *pathNode = ScriptNodeCreate(NODE_IMPORT_PATH, &path);
  if (!import || !pathNode) return nullptr;
  import->child = pathNode;
  return import;
}

// Step 2: every top-level declaration appended to the root until the end.
bool ScriptReadDeclarations(ScriptTokenizer *tokenizer, ScriptNode *root) {
  // Appending starts after children that are already there, which keeps the implicit base import
  // in front of the module's own declarations.
  ScriptNode *last = root->child;
  while (last && last->sibling) last = last->sibling;
  for (;;) {
    ScriptTokenizer after;
    // Peeking leaves the tokenizer in place. Only an import moves past its first token here; the
    // declaration parser reads that token itself.
    ScriptToken token = ScriptPeekToken(tokenizer, &after);
    if (token.kind == 0) return false;
    if (token.kind == TOKEN_EOF) return true;
    ScriptNode *declaration;
    if (token.kind == TOKEN_IMPORT) {
      *tokenizer = after;
      declaration = ScriptParseImport(tokenizer);
    } else {
      declaration = ScriptParseTopLevelDeclaration(tokenizer);
    }
    // The tokenizer's error flag is tested as well as the node, so a declaration returned along
    // with an error is not accepted.
    if (!declaration || tokenizer->error) return false;
    ScriptNodeAppendAfter(root, &last, declaration);
  }
}

bool ScriptRunPasses(ScriptTokenizer *tokenizer, ScriptNode *root) {
  // The order matters: building scopes also compiles the imports and enters their names, which the
  // later passes can then look up. The first pass that fails stops the rest.
  return ScriptBuildScopes(tokenizer, root, nullptr) && ScriptResolveTypeNames(tokenizer, root) &&
         ASTSetTypes(tokenizer, root) && ScriptCheckReturnPaths(tokenizer, root);
}

bool ScriptGlobalsGrow(ScriptContext *context, uint64_t count) {
  uint64_t total = context->globalCount + count;
  // Catches both a sum that wraps around and a table whose byte size would not fit in size_t.
  if (total < context->globalCount || total > SIZE_MAX / sizeof(uint64_t)) {
    ScriptPrint("%s", ScriptOutOfMemoryMessage);
    return false;
  }
  if (!count) return true;
  // Both tables are counted against the run's memory cap; a failure has printed the message.
  uint64_t *globals = static_cast<uint64_t *>(
      ScriptMemoryReallocate(context, context->globals, context->globalCount * 8, total * 8));
  if (!globals) return false;
  // Stored at once, because the old block may have moved even if growing the flags fails
  // afterwards. With 4 globals and 3 more, the values grow from 32 to 56 bytes and the flags from
  // 4 to 7.
  context->globals = globals;
  uint8_t *flags =
      static_cast<uint8_t *>(ScriptMemoryReallocate(context, context->globalFlags, context->globalCount, total));
  if (!flags) {
    // Keep the value table's accounting consistent with the old count.
    uint64_t *shrunk = static_cast<uint64_t *>(
        ScriptMemoryReallocate(context, context->globals, total * 8, context->globalCount * 8));
    // If shrinking fails, the larger block stays in use.
    if (shrunk) context->globals = shrunk;
    return false;
  }
  context->globalFlags = flags;
  memset(context->globals + context->globalCount, 0, count * sizeof(uint64_t));
  memset(context->globalFlags + context->globalCount, 0, count);
  // Raised last, so a failure on the way leaves the old count and its slots valid.
  context->globalCount = total;
  return true;
}

// The first host-function row whose name is exactly the declaration's, or -1.
int64_t ScriptExternalFunctionFind(const ScriptToken *name) {
  // With duplicate names the lowest row wins. Lengths are compared first because a token's text is
  // bounded by its length and not by a terminator.
  for (uint64_t row = 0; row < ScriptHostFunctionCount; row++) {
    const char *rowName = ScriptHostFunctionTable[row].name;
    if (rowName && strlen(rowName) == name->length && memcmp(rowName, name->text, name->length) == 0)
      return static_cast<int64_t>(row);
  }
  return -1;
}

bool ScriptCompileFunction(ScriptTokenizer *tokenizer, ScriptContext *context, ScriptNode *function,
                           uint64_t slot) {
  FunctionBuilder *builder = context->builder;
  uint64_t entry = ScriptHeapAllocate(context);
  if (!entry) return false;
  context->heap[entry].kind = NODE_FUNCTION_POINTER_TYPE;
  // Taken before any code is appended, so the entry holds the offset at which this function's code
  // starts.
  context->heap[entry].a = builder->length;
  // The slot holds the heap index and its flag marks it as a reference. Both are set before the
  // body is generated.
  context->globals[slot] = entry;
  context->globalFlags[slot] = 1;
  if (function->external) {
    int64_t row = ScriptExternalFunctionFind(&function->token);
    // The row is written as 16 bits, so 65535 is the highest that can be bound; a higher one is
    // reported like a missing name.
    if (row < 0 || row > UINT16_MAX) {
      ScriptReportErrorAtNode(tokenizer, function, "No such external function '%.*s'.\n",
                              static_cast<int>(function->token.length), function->token.text);
      return false;
    }
    return FunctionBuilderAddLine(builder, function) && FunctionBuilderAppendByte(builder, TOKEN_EXTCALL) &&
           FunctionBuilderAppendU16(builder, static_cast<uint16_t>(row));
  }
  // The body is the second child. A function without one keeps its value but adds no code.
  ScriptNode *body = function->child ? function->child->sibling : nullptr;
  if (!body || body->kind != NODE_FUNCTION_BODY) return true;
  return FunctionBuilderRecurse(tokenizer, body, builder, false);
}

// Steps 5 and 6: the module's globals, then each function's value and code.
bool ScriptCompileGlobals(ScriptTokenizer *tokenizer, ScriptContext *context, ScriptModule *module, ScriptNode *root) {
  FunctionBuilder *builder = context->builder;
  const ScriptScope *scope = root->scope;
  // Read before the table grows: with 12 globals from imports, this module's slot number 2 becomes
  // global 14.
  module->firstGlobal = context->globalCount;
  builder->firstGlobal = module->firstGlobal;
  // All slots are made before the loop, since ScriptCompileFunction writes to its slot without a
  // bounds check.
  if (!ScriptGlobalsGrow(context, scope ? scope->slotCount : 0)) return false;
  for (ScriptNode *declaration = root->child; declaration; declaration = declaration->sibling) {
    if (declaration->kind != NODE_VARIABLE && declaration->kind != NODE_FUNCTION) continue;
    int64_t number = ScriptScopeSlotNumber(scope, declaration);
    // A negative number means the scope gives this declaration no slot.
    if (number < 0) continue;
    uint64_t slot = module->firstGlobal + static_cast<uint64_t>(number);
    if (declaration->kind == NODE_VARIABLE) {
      context->globals[slot] = 0;
      context->globalFlags[slot] = ScriptTypeIsReference(declaration->child) ? 1 : 0;
      continue;
    }
    if (!ScriptCompileFunction(tokenizer, context, declaration, slot)) return false;
  }
  return true;
}

// The context of the compile under way, for imports compiled from inside the scope pass.
ScriptContext *ScriptCompilingContext = nullptr;

}  // namespace

ScriptContext *ScriptCompileContextCurrent() {
  return ScriptCompilingContext;
}

bool ScriptCompileModule(ScriptTokenizer *tokenizer, ScriptContext *context, ScriptModule *module) {
  FunctionBuilder *builder = context->builder;
  ScriptCompileState *state = context->compile;
  // Imports re-enter this function during the scope pass, so these fields are saved here and put
  // back at the single exit, whatever the result.
  ScriptNode *savedRoot = state->currentRoot;
  ScriptModule *savedModule = builder->module;
  uint64_t savedFirstGlobal = builder->firstGlobal;
  ScriptContext *savedContext = ScriptCompilingContext;
  ScriptImportFunction savedImport = ScriptScopeImport;
  ScriptCompilingContext = context;
  ScriptScopeImport = ScriptCompileImport;

  ScriptToken start = {module, module->source, 0, 1, NODE_ROOT};
  ScriptNode *root = ScriptNodeCreate(NODE_ROOT, &start);
  bool ok = root != nullptr;
  // The base module is left out, as it would import itself and be refused as a cycle.
  if (ok && !module->baseModule) {
    root->child = ScriptImplicitBaseImport(module);
    ok = root->child != nullptr;
  }
  if (ok) {
    state->currentRoot = root;
    ok = ScriptReadDeclarations(tokenizer, root);
  }
  builder->module = module;
  static const uint8_t prelude[] = {0, TOKEN_AWAIT, NODE_CALL, OP_END};
  // Appended before the passes run. For a main module importing only the base module the order is
  // main's prelude, the base prelude, the base functions, then main's functions.
  bool preludeWritten = FunctionBuilderAppend(builder, prelude, sizeof prelude);
  ok = ok && preludeWritten && ScriptRunPasses(tokenizer, root);
  if (ok) {
    builder->module = module;  // imports compiled by the scope pass changed it
    ok = ScriptCompileGlobals(tokenizer, context, module, root);
  }

  // Set after a failure too, when the root may be null or only partly processed.
  module->root = root;
  module->next = nullptr;
  // A module joins the list when it finishes, so imports come before their importer: base first,
  // then main.
  if (state->lastModule)
    state->lastModule->next = module;
  else
    state->firstModule = module;
  state->lastModule = module;
  state->currentRoot = savedRoot;
  builder->module = savedModule;
  builder->firstGlobal = savedFirstGlobal;
  ScriptCompilingContext = savedContext;
  ScriptScopeImport = savedImport;
  return ok;
}
