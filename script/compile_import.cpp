// Imports met by the scope pass: the imported module made and compiled with
// a fresh tokenizer, cyclic imports refused, and its names entered into the
// importing scope, by the import's name or inline one by one.
#include <string.h>

#include "script/arena.h"
#include "script/base_module.h"
#include "script/compile.h"
#include "script/print.h"
#include "script/types.h"

const char ScriptBaseModuleName[] = "__base_module__";
ScriptModuleTextFunction ScriptModuleTextFind = nullptr;

namespace {

bool ScriptIsInlineImportNode(const ScriptNode *import) {
  return import->token.kind == TOKEN_INLINE ||
         (import->token.length == 7 && memcmp(import->token.text, "#inline", 7) == 0);
}

// Whether the path names a module on the importer chain that starts at module.
bool ScriptImportIsCyclic(const ScriptModule *module, const char *path) {
  for (; module; module = module->importer)
    if (module->name && strcmp(module->name, path) == 0) return true;
  return false;
}

void ScriptReportCycle(const ScriptModule *imported) {
  ScriptReportGeneralError("There is a cyclic import dependency.\n");
  for (const ScriptModule *link = imported; link->importer; link = link->importer)
    ScriptPrint("- '%s' is imported by '%s'\n", link->name ? link->name : "",
                link->importer->name ? link->importer->name : "");
}

ScriptModule *ScriptImportedModuleCreate(const char *path, ScriptModule *importer) {
  ScriptModule *module = static_cast<ScriptModule *>(ScriptArenaAllocate(&ScriptCompilerArena, sizeof(ScriptModule)));
  if (!module) return nullptr;
  module->importer = importer;
  if (strcmp(path, ScriptBaseModuleName) == 0) {
    module->name = ScriptBaseModuleName;
    module->source = ScriptBaseModuleText;
    module->length = ScriptBaseModuleLength;
    module->baseModule = true;
    return module;
  }
  const char *text;
  uint64_t length;
  if (ScriptModuleTextFind && ScriptModuleTextFind(path, &text, &length)) {
    module->name = path;
    module->source = text;
    module->length = length;
  }
  return module;
}

// Every name of the imported root scope that did not come in inline itself,
// entered as an alias carrying its type, its module and its slot number.
bool ScriptEnterInlineNames(ScriptTokenizer *tokenizer, ScriptModule *module, ScriptScope *scope) {
  const ScriptScope *imported = module->root ? module->root->scope : nullptr;
  for (uint64_t i = 0; imported && i < imported->count; i++) {
    ScriptNode *entry = imported->entries[i];
    if (entry->kind == TOKEN_INLINE) continue;
    ScriptNode *alias = ScriptNodeCreate(TOKEN_INLINE, &entry->token);
    if (!alias) return false;
    alias->child = entry->kind == NODE_FUNCTION || entry->kind == NODE_VARIABLE || entry->kind == NODE_CONSTANT
                       ? entry->type
                       : entry;
    alias->module = module;
    alias->index = static_cast<int32_t>(ScriptScopeSlotNumber(imported, entry));
    if (!ScriptScopeAdd(tokenizer, scope, alias)) return false;
  }
  return true;
}

}  // namespace

bool ScriptCompileImport(ScriptTokenizer *tokenizer, ScriptNode *import, ScriptScope *scope) {
  ScriptContext *context = ScriptCompileContextCurrent();
  return context && ScriptCompileImportInto(context, tokenizer, import, scope);
}

bool ScriptCompileImportInto(ScriptContext *context, ScriptTokenizer *tokenizer, ScriptNode *import,
                             ScriptScope *scope) {
  const ScriptNode *pathNode = import->child;
  uint64_t length = pathNode ? pathNode->token.length : 0;
  char *path = ScriptArenaAllocateString(&ScriptCompilerArena, length + 1);
  if (!path) return false;
  if (length) memcpy(path, pathNode->token.text, length);
  path[length] = 0;

  ScriptModule *importer = tokenizer->module;
  ScriptModule *module = ScriptImportedModuleCreate(path, importer);
  if (!module) return false;
  if (ScriptImportIsCyclic(importer, path)) {
    ScriptReportCycle(module);
    return false;
  }
  ScriptTokenizer fresh = ScriptTokenizerForModule(module);
  if (!ScriptCompileModule(&fresh, context, module)) return false;
  import->module = module;
  if (!ScriptIsInlineImportNode(import)) return ScriptScopeAdd(tokenizer, scope, import);
  return ScriptEnterInlineNames(tokenizer, module, scope);
}
