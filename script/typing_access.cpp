// Typing of calls, members and indexing: argument counts and conversions,
// struct fields and imported members, and what a string, list or map index gives.
#include <string.h>

#include "script/scope.h"
#include "script/typing_internal.h"

namespace {

// The callee is a name declared at module level, so the message can name it.
bool ScriptCalleeIsNamed(const ScriptNode *callee) {
  if (callee->kind != NODE_IDENTIFIER) return false;
  const ScriptNode *declaration = ScriptScopeFind(callee);
  return declaration && declaration->scope && declaration->scope->moduleRoot;
}

// The wording follows the counts: 2 parameters and 1 argument give "takes 2 arguments, but only 1
// was passed", while 1 parameter and 3 arguments give "takes 1 argument, but 3 were passed".
void ScriptReportArgumentCount(ScriptTypingState *state, const ScriptNode *call, const ScriptNode *callee,
                               uint32_t parameters, uint32_t arguments) {
  const char *plural = parameters == 1 ? "" : "s";
  const char *only = arguments < parameters ? "only " : "";
  const char *verb = arguments == 1 ? "was" : "were";
  if (ScriptCalleeIsNamed(callee)) {
    ScriptReportErrorAtNode(state->tokenizer, call, "The function '%.*s' takes %d argument%s, but %s%d %s passed.\n",
                            ScriptTypingNameLength(callee), callee->token.text, static_cast<int>(parameters), plural,
                            only, static_cast<int>(arguments), verb);
  } else {
    ScriptReportErrorAtNode(state->tokenizer, call, "The function pointer takes %d argument%s, but %s%d %s passed.\n",
                            static_cast<int>(parameters), plural, only, static_cast<int>(arguments), verb);
  }
}

bool ScriptNameEquals(const ScriptNode *a, const ScriptNode *b) {
  // Token text is compared by length and bytes, not as a terminated string. Empty names are equal
  // without calling memcmp, whose pointers must be valid even for a length of zero.
  return a->token.length == b->token.length &&
         (a->token.length == 0 || memcmp(a->token.text, b->token.text, a->token.length) == 0);
}

}  // namespace

// Resolves module.name: the object must be an identifier that names an import, and the member is
// searched by name in the scope of that module's root. If any link of that chain is null, the loop
// does not run and the member is reported as not being in the module.
bool ScriptTypingImportedMember(ScriptTypingState *state, ScriptNode *node) {
  const ScriptNode *object = node->child;
  const ScriptNode *import = object->kind == NODE_IDENTIFIER ? ScriptScopeFind(object) : nullptr;
  const ScriptModule *module = import ? import->module : nullptr;
  const ScriptScope *scope = module && module->root ? module->root->scope : nullptr;
  const char *name = module && module->name ? module->name : "";
  for (uint64_t i = 0; scope && i < scope->count; i++) {
    const ScriptNode *entry = scope->entries[i];
    if (!ScriptNameEquals(entry, node)) continue;
    switch (entry->kind) {
      case NODE_VARIABLE:
      case NODE_FUNCTION:
      case NODE_ARGUMENT:
      case NODE_FOR_IN_VARIABLE:
      case NODE_CONSTANT:
        node->type = entry->type;
        return true;
      // The name exists in the module but stands for something that is not a value, so it gets a
      // different error from a name that is absent. The search ends at the first entry with that
      // name.
      default:
        ScriptReportErrorAtNode(state->tokenizer, node,
                                "The identifier '%.*s' did not resolve to a variable, function or constant in the "
                                "imported module '%s'.\n",
                                ScriptTypingNameLength(node), node->token.text, name);
        return false;
    }
  }
  ScriptReportErrorAtNode(state->tokenizer, node, "The variable or function '%.*s' is not in the imported module '%s'.\n",
                          ScriptTypingNameLength(node), node->token.text, name);
  return false;
}

// Runs between the typing of the callee and that of the arguments. Each argument gets its
// parameter's type as expectation, and a wrong count fails here, before any argument is typed.
ScriptTypingStep ScriptTypingBeforeCallArguments(ScriptTypingState *state, ScriptNode *call, ScriptNode *arguments) {
  const ScriptNode *callee = call->child;
  const ScriptNode *function = callee->type;
  if (!function || function->kind != NODE_FUNCTION_POINTER_TYPE) {
    ScriptReportErrorAtNode(state->tokenizer, call, "The expression being called is not a function.\n");
    return SCRIPT_TYPING_FAIL;
  }
  uint32_t parameterCount = 0, argumentCount = 0;
  ScriptNode *parameters = ScriptFunctionTypeParameters(function);
  ScriptNode *parameter = parameters ? parameters->child : nullptr;
  for (ScriptNode *argument = arguments->child; argument; argument = argument->sibling, argumentCount++) {
    // The loop goes on after the parameters run out, so that the error can tell how many arguments
    // were passed. With 1 parameter and 3 arguments, argumentCount still reaches 3.
    if (!parameter) continue;
    argument->expectedType = ScriptParameterType(parameter);
    parameter = parameter->sibling;
  }
  parameterCount = ScriptParameterCount(function);
  if (parameterCount != argumentCount) {
    ScriptReportArgumentCount(state, call, callee, parameterCount, argumentCount);
    return SCRIPT_TYPING_FAIL;
  }
  return SCRIPT_TYPING_DESCEND;
}

// Runs when the arguments are typed; ScriptTypingBeforeCallArguments has already made sure that
// the callee is a function and the counts agree. Each argument must be assignable to its
// parameter, which may wrap it in a conversion, or have an equal type. The call then takes the
// function's return type.
bool ScriptTypingCall(ScriptTypingState *state, ScriptNode *node) {
  ScriptNode *arguments = node->child ? node->child->sibling : nullptr;
  if (!arguments) return true;  // a call always has its argument list; nothing to type without one
  ScriptNode *function = node->child->type;
  ScriptNode *parameters = ScriptFunctionTypeParameters(function);
  ScriptNode *parameter = parameters ? parameters->child : nullptr;
  int position = 1;
  for (ScriptNode *argument = arguments->child; argument && parameter; position++) {
    // Saved first, because a conversion puts another node in the argument's place and may change
    // its links.
    ScriptNode *next = argument->sibling;
    ScriptNode *type = ScriptParameterType(parameter);
    if (ScriptTypeIsAssignable(type, argument->type)) {
      ScriptNode *converted = ScriptInsertImplicitConversion(state->tokenizer, arguments, type, argument);
      if (!converted) return false;
      ScriptNodeReplaceChild(arguments, argument, converted);
    } else if (!ScriptTypeEquals(type, argument->type)) {
      ScriptReportTypeMismatch(state->tokenizer, argument, type, argument->type,
                               "The types for argument %d do not match.\n", position);
      return false;
    }
    argument = next;
    parameter = parameter->sibling;
  }
  node->type = ScriptFunctionTypeReturn(function);
  return true;
}

// The node's token is the member name and its child the object, typed before it, so in a.b.c the
// type of a.b is known when c is looked up. A struct is searched field by field; an object typed
// as an import path goes to ScriptTypingImportedMember.
bool ScriptTypingMember(ScriptTypingState *state, ScriptNode *node) {
  const ScriptNode *object = node->child;
  const ScriptNode *type = object ? object->type : nullptr;
  if (type && type->kind == TOKEN_STRUCT) {
    for (const ScriptNode *field = type->child; field; field = field->sibling) {
      if (field->kind != NODE_VARIABLE || !ScriptNameEquals(field, node)) continue;
      // A field is a variable node whose first child is its declared type.
      node->type = field->child;
      return true;
    }
    ScriptReportErrorAtNode(state->tokenizer, node, "The field '%.*s' is not in the struct '%.*s'.\n",
                            ScriptTypingNameLength(node), node->token.text, ScriptTypingNameLength(type),
                            type->token.text);
    return false;
  }
  if (type && type->kind == NODE_IMPORT_PATH) return ScriptTypingImportedMember(state, node);
  ScriptReportErrorAtNode(state->tokenizer, node,
                          "This expression is not a struct or an imported module. You cannot use the '.' operator "
                          "on it.\n");
  return false;
}

bool ScriptTypingIndex(ScriptTypingState *state, ScriptNode *node) {
  const ScriptNode *object = node->child;
  const ScriptNode *index = object ? object->sibling : nullptr;
  if (!index) return true;
  const ScriptNode *type = object->type;
  uint8_t kind = type ? type->kind : 0;
  if (kind != TOKEN_STR && kind != NODE_LIST_TYPE && kind != NODE_MAP_INT_TYPE && kind != NODE_MAP_STR_TYPE) {
    ScriptReportErrorAtNode(state->tokenizer, node, "The expression being indexed must be a string, list or map.\n");
    return false;
  }
  bool byString = kind == NODE_MAP_STR_TYPE;
  // Only a map with string keys takes a string index. Strings, lists and maps with integer keys
  // take an int or the lone 0.
  bool fits = byString ? index->type && index->type->kind == TOKEN_STR : ScriptTypeIsInteger(index->type);
  if (!fits) {
    ScriptReportErrorAtNode(state->tokenizer, index, "The index must be a %s.\n", byString ? "string" : "integer");
    return false;
  }
  // Indexing a string gives a string again, not a character type. For lists and maps the type's
  // child is the item or value type, so indexing a list of int gives int.
  node->type = kind == TOKEN_STR ? &ScriptTypeStr : type->child;
  return true;
}
