// Variable slots: where a name lives (a global of its module, or a local
// counted down from -1 through the enclosing scopes), and its load or store.
#include "script/codegen_internal.h"
#include "script/report.h"
#include "script/scope.h"

namespace {

struct ScriptNameSlot {
  const ScriptNode *declaration;
  bool global;
  int64_t slot;
};

// Position of the entry with the name among the slot-holding entries before
// it, or -1 when the scope does not declare the name.
int64_t ScriptScopePositionOf(const ScriptScope *scope, const ScriptToken *name, const ScriptNode **found) {
  int64_t index = ScriptScopeEntryIndex(scope, name->text, name->length);
  if (index < 0) return -1;
  *found = scope->entries[index];
  return static_cast<int64_t>(scope->slotsBefore[index]);
}

bool ScriptNameSlotFind(const ScriptNode *identifier, ScriptNameSlot *result) {
  const ScriptScope *scope = identifier->scope;
  const ScriptScope *declaring = nullptr;
  int64_t position = -1;
  for (; scope; scope = scope->enclosing) {
    if (declaring) {
      position += static_cast<int64_t>(scope->slotCount);
    } else {
      position = ScriptScopePositionOf(scope, &identifier->token, &result->declaration);
      if (position >= 0) declaring = scope;
    }
    if (scope->moduleRoot) break;
  }
  if (!declaring) return false;
  if (declaring->moduleRoot) {
    result->global = true;
    const ScriptNode *declaration = result->declaration;
    if (declaration->kind == TOKEN_INLINE) {
      uint64_t first = declaration->module ? declaration->module->firstGlobal : 0;
      result->slot = static_cast<int64_t>(first) + declaration->index;
    } else {
      result->slot = position;
    }
    return true;
  }
  // scope is the module root here; position counts every enclosing scope up to it.
  int64_t rootSlots = scope ? static_cast<int64_t>(scope->slotCount) : 0;
  result->global = false;
  result->slot = rootSlots - 1 - position;
  return true;
}

// The declaration of an inttype constant a name stands for, through an
// inline import when the name came from one; null when it is none.
const ScriptNode *ScriptConstantOf(const ScriptNode *declaration) {
  if (declaration->kind == NODE_CONSTANT) return declaration;
  if (declaration->kind != TOKEN_INLINE || !declaration->module || !declaration->module->root) return nullptr;
  const ScriptScope *scope = declaration->module->root->scope;
  int64_t index = scope ? ScriptScopeEntryIndex(scope, declaration->token.text, declaration->token.length) : -1;
  return index >= 0 && scope->entries[index]->kind == NODE_CONSTANT ? scope->entries[index] : nullptr;
}

}  // namespace

bool ScriptEmitVariableAccess(ScriptTokenizer *tokenizer, FunctionBuilder *builder, ScriptNode *identifier,
                              bool store) {
  ScriptNameSlot found = {};
  if (!ScriptNameSlotFind(identifier, &found)) {
    ScriptReportErrorAtNode(tokenizer, identifier, "A value cannot be assigned to this. Try putting a variable name here.\n");
    return false;
  }
  const ScriptNode *declaration = found.declaration;
  if (store) {
    if (declaration->kind == NODE_ARGUMENT) {
      ScriptReportErrorAtNode(tokenizer, identifier, "Function arguments cannot be modified.\n");
      return false;
    }
    if (declaration->kind != NODE_VARIABLE) {
      ScriptReportErrorAtNode(tokenizer, identifier,
                              "A value cannot be assigned to this. Try putting a variable name here.\n");
      return false;
    }
    builder->pendingStore = TOKEN_EQUALS;
    builder->pendingOperand = static_cast<int32_t>(found.global ? builder->firstGlobal + found.slot : found.slot);
    return true;
  }
  const ScriptNode *constant = ScriptConstantOf(declaration);
  if (constant) {
    bool error = false;
    int64_t value = constant->child ? ScriptFoldIntegerConstant(tokenizer, constant->child, &error) : 0;
    return !error && ScriptCodegenNumber(builder, static_cast<uint64_t>(value));
  }
  if (declaration->kind == TOKEN_IMPORT) return FunctionBuilderAppendByte(builder, TOKEN_ZERO);  // a module has no value
  int64_t slot = found.slot;
  if (found.global && declaration->kind != TOKEN_INLINE) slot += static_cast<int64_t>(builder->firstGlobal);
  return FunctionBuilderAddLine(builder, identifier) && FunctionBuilderAppendByte(builder, NODE_IDENTIFIER) &&
         FunctionBuilderAppendU32(builder, static_cast<uint32_t>(static_cast<int32_t>(slot)));
}
