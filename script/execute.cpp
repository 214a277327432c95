// Running a script: compiling its text with the base module, binding its
// host functions, running every Initialise and then Start, and freeing the run.
#include "script/execute.h"

#include <stdlib.h>
#include <string.h>

#include "script/builtins.h"
#include "script/compile_source.h"
#include "script/print.h"
#include "script/run_context.h"
#include "script/scope.h"
#include "script/token_kinds.h"
#include "script/types.h"
#include "script/vm.h"

namespace {

// The type every Start and Initialise must have: a function taking nothing
// and returning void.
bool ScriptIsVoidFunctionType(const ScriptNode *type) {
  // Builds the wanted type on the stack and compares by structure. The pointer type's child is the
  // argument list, left without children for no arguments, and the sibling of that list is the
  // return type.
  ScriptNode arguments = {};
  arguments.kind = NODE_FUNCTION_TYPE;
  arguments.sibling = &ScriptTypeVoid;
  ScriptNode function = {};
  function.kind = NODE_FUNCTION_POINTER_TYPE;
  function.child = &arguments;
  return ScriptTypeEquals(type, &function);
}

// The first declaration of the module's root scope named name, or null.
const ScriptNode *ScriptRootEntry(const ScriptModule *module, const char *name) {
  const ScriptNode *root = module->root;
  if (!root || !root->scope) return nullptr;
  uint64_t length = strlen(name);
  const ScriptScope *scope = root->scope;
  for (uint64_t i = 0; i < scope->count; i++) {
    const ScriptNode *entry = scope->entries[i];
    // Comparing lengths first keeps memcmp inside the token and makes the match exact, so
    // "Started" is not taken for "Start".
    if (entry->token.length == length && memcmp(entry->token.text, name, length) == 0) return entry;
  }
  return nullptr;
}

// Runs a root function of the module through its global slot. False after
// the failure was reported.
bool ScriptRunRootFunction(ScriptContext *context, const ScriptModule *module, const ScriptNode *entry) {
  // A negative number means there is no slot. It is tested before slot is used, so the wrapped sum
  // below does no harm.
  int64_t number = ScriptScopeSlotNumber(module->root->scope, entry);
  uint64_t slot = module->firstGlobal + static_cast<uint64_t>(number);
  // The slot counts as a heap reference only when its flag is set; otherwise value becomes 0 and
  // takes the error path below.
  uint64_t value = number >= 0 && slot < context->globalCount && context->globalFlags[slot] ? context->globals[slot] : 0;
  if (value == 0 || value >= context->heapCount || context->heap[value].kind != NODE_FUNCTION_POINTER_TYPE) {
    ScriptReportRuntimeError(context, 0, "The script was malformed.\n");
    return false;
  }
  // Success needs both a result of 1 and a current task back at depth 0. A result of 0 returns
  // false without a further message, while anything else is reported here as malformed.
  int result = ScriptRunFunction(context->heap[value].a, context);
  if (result == 1 && context->currentTask && context->currentTask->depth == 0) return true;
  if (result != 0) ScriptReportRuntimeError(context, 0, "The script was malformed.\n");
  return false;
}

// Start is looked up and its type checked before any Initialise runs, so a script without a usable
// Start has no side effects. Start itself runs last, once the initialisers in the module list have
// succeeded.
bool ScriptRunModules(ScriptCompilation *compilation) {
  ScriptContext *context = &compilation->context;
  const ScriptModule *input = &compilation->input;
  const ScriptNode *start = ScriptRootEntry(input, "Start");
  if (!start || !ScriptScopeHoldsSlot(start)) {
    ScriptReportGeneralError("The script does not have a start function '%.*s'.\n", 5, "Start");
    return false;
  }
  if (!ScriptIsVoidFunctionType(start->type)) {
    ScriptReportGeneralError("The start function '%.*s' should take no arguments and return 'void'.\n", 5, "Start");
    return false;
  }
  for (const ScriptModule *module = compilation->state.firstModule; module; module = module->next) {
    const ScriptNode *initialise = ScriptRootEntry(module, "Initialise");
    // Initialise is optional: a module without one, or whose entry of that name holds no slot, is
    // skipped.
    if (!initialise || !ScriptScopeHoldsSlot(initialise)) continue;
    // Checked as the loop reaches the module, so initialisers of earlier modules have already run
    // when this fails.
    if (!ScriptIsVoidFunctionType(initialise->type)) {
      ScriptReportGeneralError("The 'Initialise' function in the module '%s' should take no arguments and return 'void'.\n",
                               module->name ? module->name : "");
      return false;
    }
    if (!ScriptRunRootFunction(context, module, initialise)) return false;
  }
  return ScriptRunRootFunction(context, input, start);
}

}  // namespace

int ScriptExecuteWithLimits(const char *source, const ScriptHostFunction *functions, const char *const *names,
                            uint64_t count, const ScriptLimits *limits) {
  // Two extra rows hold the built-ins that come before the host's functions.
  ScriptExternalFunction *rows =
      static_cast<ScriptExternalFunction *>(calloc(count + 2, sizeof(ScriptExternalFunction)));
  uint64_t length = strlen(source);
  char *copy = static_cast<char *>(malloc(length + 1));
  // Either allocation may have failed alone; free accepts null, so both can be released without
  // asking which.
  if (!rows || !copy) {
    free(rows);
    free(copy);
    ScriptPrint("%s", ScriptOutOfMemoryMessage);
    return 1;
  }
  memcpy(copy, source, length + 1);
  rows[0] = {"Log", ScriptBuiltinLog, nullptr};
  rows[1] = {"RandomInt", ScriptBuiltinRandomInt, nullptr};
  // A host row leaves the second field null and fills the third, the reverse of the built-in rows.
  // With 3 host functions they take rows 2 to 4 and the total passed on is 5.
  for (uint64_t i = 0; i < count; i++) rows[i + 2] = {names[i], nullptr, functions[i]};

  ScriptCompilation compilation;
  bool success = ScriptCompilationBegin(&compilation, rows, count + 2);
  if (success) {
    ScriptContext *context = &compilation.context;
    // The limits go in before compiling starts, so they are already in the context for both
    // compiling and running. A step limit of 0 means unlimited.
    context->memoryLimit = limits->memoryLimit;
    context->stepLimited = limits->stepLimit != 0;
    context->stepsLeft = limits->stepLimit;
    compilation.input.name = "__input__";
    compilation.input.source = copy;
    compilation.input.length = length;
    context->inputModule = &compilation.input;
    ScriptTokenizer tokenizer = ScriptTokenizerForModule(&compilation.input);
    // The short circuit keeps a script that failed to compile from running.
    success = ScriptCompileModule(&tokenizer, context, &compilation.input) && ScriptRunModules(&compilation);
  }
  // Reached even when beginning the compilation failed. It comes before the two frees because the
  // compilation still points to the copied source and was given the rows.
  ScriptCompilationFree(&compilation);
  free(copy);
  free(rows);
  return success ? 0 : 1;
}

int ScriptExecute(const char *source, const ScriptHostFunction *functions, const char *const *names, uint64_t count) {
  ScriptLimits limits = ScriptDefaultLimits();
  return ScriptExecuteWithLimits(source, functions, names, count, &limits);
}
