// Typing rules of statements: declarations and declaration groups, return
// and reterr, conditions of if, while, for and assert, if-in and for-in loops.
#include "script/scope.h"
#include "script/typing_internal.h"

namespace {

bool ScriptTypeIsBool(const ScriptNode *type) {
  return type && type->kind == TOKEN_BOOL;
}

bool ScriptTypeIsErr(const ScriptNode *type) {
  return type && type->kind == TOKEN_ERR;
}

const char ScriptVoidReturnMessage[] =
    "The function does not return a value ('void'), but the return statement has a return value.\n";

// A missing type counts as void. ScriptTypingReturnType gives null when there is no current
// function, so a return there is judged as in a void function.
bool ScriptReturnsVoid(const ScriptNode *type) {
  return !type || type->kind == TOKEN_VOID;
}

// The two hidden variables a for-in loop's scope holds: the collection and the index.
void ScriptForInHiddenTypes(ScriptNode *loop, ScriptNode *collection) {
  const ScriptScope *scope = loop->scope;
  int found = 0;
  // Stops after two matches, and does nothing for a loop without a scope. Entries whose parent is
  // another loop are passed over.
  for (uint64_t i = 0; scope && i < scope->count && found < 2; i++) {
    ScriptNode *entry = scope->entries[i];
    if (entry->kind != NODE_FOR_IN_VARIABLE || entry->parent != loop) continue;
    // The order of the entries decides: the first match becomes the collection, the second the
    // index. Entering them in the scope the other way round would swap their types.
    entry->type = found == 0 ? collection : &ScriptTypeInt;
    found++;
  }
}

}  // namespace

// The function node's first child is its function type, from which the return type is read. Gives
// null outside a function.
ScriptNode *ScriptTypingReturnType(const ScriptTypingState *state) {
  return state->function ? ScriptFunctionTypeReturn(state->function->child) : nullptr;
}

bool ScriptTypingVariable(ScriptTypingState *state, ScriptNode *node) {
  // The first child is the declared type; an initial value, if there is one, is its sibling.
  ScriptNode *declared = node->child;
  // A global's type is read by the same rule as a function's return type, so
  // void and tuples get through the parser; a variable of either holds no
  // single value.
  if (declared && (declared->kind == TOKEN_VOID || declared->kind == TOKEN_TUPLE)) {
    ScriptReportErrorAtNode(state->tokenizer, declared, declared->kind == TOKEN_VOID
                                                            ? "The 'void' type is not allowed here.\n"
                                                            : "The 'tuple' type is not allowed here.\n");
    return false;
  }
  ScriptNode *value = declared ? declared->sibling : nullptr;
  // Without an initial value the check of the declared type is all there is to do.
  if (!value) return true;
  return ScriptTypingConvert(state, node, declared, value, node,
                             "The type of the variable being assigned does not match the expression.\n");
}

bool ScriptTypingDeclarationGroup(ScriptTypingState *state, ScriptNode *node) {
  // The last child is the value and those before it are the variables, so the walk to the end
  // finds where the variables stop.
  ScriptNode *value = node->child;
  while (value && value->sibling) value = value->sibling;
  if (!value) return true;
  const ScriptNode *tuple = value->type;
  if (!tuple || tuple->kind != TOKEN_TUPLE) {
    ScriptReportErrorAtNode(state->tokenizer, value,
                            "You can only use '=' in the declaration group with a function that returns a tuple.\n");
    return false;
  }
  const ScriptNode *member = tuple->child;
  const ScriptNode *variable = node->child;
  // Walks variables and tuple members in step until either runs out. The value shares the child
  // list with the variables, hence the test against it. Positions count from 1 because they appear
  // in the message.
  for (int position = 1; variable != value && member;
       variable = variable->sibling, member = member->sibling, position++) {
    // A variable's child is its declared type. It must equal the member's type; no conversion is
    // tried for members of a tuple.
    if (ScriptTypeEquals(variable->child, member)) continue;
    ScriptReportErrorAtNode(state->tokenizer, variable,
                            "The type of value %d in the tuple does not match the declaration type.\n", position);
    return false;
  }
  // Something is left over on one side. Two variables against three members leave member set;
  // three against two leave variable short of value. A wrong type among the pairs that do exist is
  // reported before a wrong count.
  if (variable != value || member) {
    ScriptReportErrorAtNode(state->tokenizer, node,
                            "The number of declarations in the group does not match the number of values in the "
                            "tuple.\n");
    return false;
  }
  return true;
}

bool ScriptTypingReturn(ScriptTypingState *state, ScriptNode *node) {
  ScriptNode *returned = ScriptTypingReturnType(state);
  ScriptNode *value = node->child;
  // Past this block returned is not null, because a null type counts as void.
  if (ScriptReturnsVoid(returned)) {
    if (!value) return true;
    ScriptReportErrorAtNode(state->tokenizer, node, ScriptVoidReturnMessage);
    return false;
  }
  if (!value) {
    ScriptReportErrorAtNode(state->tokenizer, node,
                            "The function returns a value, but the return statement does not specify a return "
                            "value.\n");
    return false;
  }
  // Equality first: an anytype returned as anytype is not boxed again.
  if (ScriptTypeEquals(returned, value->type)) return true;
  if (ScriptTypeIsAssignable(returned, value->type)) {
    ScriptNode *converted = ScriptInsertImplicitConversion(state->tokenizer, node, returned, value);
    // Nothing is reported here when the conversion cannot be made; the false result alone stops
    // the typing.
    if (!converted) return false;
    // From here on the return's child is the conversion, with the expression no longer directly
    // below the return.
    ScriptNodeReplaceChild(node, value, converted);
    return true;
  }
  ScriptReportErrorAtNode(state->tokenizer, node,
                          "The type of the expression does not match the return type of the function.\n");
  return false;
}

// Checks a return of several values against the function's tuple. The members must be equal in
// type and number; there is no conversion as for a single value.
bool ScriptTypingReturnValues(ScriptTypingState *state, ScriptNode *node) {
  ScriptNode *returned = ScriptTypingReturnType(state);
  if (ScriptReturnsVoid(returned)) {
    ScriptReportErrorAtNode(state->tokenizer, node, ScriptVoidReturnMessage);
    return false;
  }
  // Starts false when the function does not return a tuple. The loop is then skipped, and the one
  // test after it reports a wrong kind, a wrong member and a wrong count alike.
  bool equal = returned->kind == TOKEN_TUPLE;
  const ScriptNode *member = returned->child;
  const ScriptNode *value = node->child;
  for (; equal && value && member; value = value->sibling, member = member->sibling)
    equal = ScriptTypeEquals(member, value->type);
  // A value or member left over means the counts differ: two values for a tuple of three leave
  // member set.
  if (!equal || value || member) {
    ScriptReportErrorAtNode(state->tokenizer, node,
                            "The type of the expression does not match the declared return type of the function.\n");
    return false;
  }
  return true;
}

bool ScriptTypingReturnError(ScriptTypingState *state, ScriptNode *node) {
  // Both this check and the one on the expression look only at the kind TOKEN_ERR, not at the type
  // the error carries.
  if (!ScriptTypeIsErr(ScriptTypingReturnType(state))) {
    ScriptReportErrorAtNode(state->tokenizer, node,
                            "'reterr' can only be used in functions that return an error value.\n");
    return false;
  }
  const ScriptNode *value = node->child;
  if (!value || !ScriptTypeIsErr(value->type)) {
    // The error points at the expression if there is one, otherwise at the statement itself.
    ScriptReportErrorAtNode(state->tokenizer, value ? value : node, "The expression must be an error value.\n");
    return false;
  }
  return true;
}

bool ScriptTypingIf(ScriptTypingState *state, ScriptNode *node) {
  const ScriptNode *condition = node->child;
  // An error value is accepted beside a bool, which loop conditions do not allow. A missing
  // condition passes.
  if (condition && !ScriptTypeIsBool(condition->type) && !ScriptTypeIsErr(condition->type)) {
    ScriptReportErrorAtNode(state->tokenizer, condition,
                            "The expression used for the condition must evaluate to a boolean or error value.\n");
    return false;
  }
  return true;
}

bool ScriptTypingLoopCondition(ScriptTypingState *state, ScriptNode *node) {
  // while: condition, body; for: first part, condition, step, body.
  const ScriptNode *condition = ScriptNodeChild(node, node->kind == TOKEN_FOR ? 1 : 0);
  // Stricter than if and assert: an error value is refused as a loop condition.
  if (condition && !ScriptTypeIsBool(condition->type)) {
    ScriptReportErrorAtNode(state->tokenizer, condition,
                            "The expression used for the condition must evaluate to a boolean.\n");
    return false;
  }
  return true;
}

bool ScriptTypingAssert(ScriptTypingState *state, ScriptNode *node) {
  const ScriptNode *value = node->child;
  // The same rule as for an if condition, so a bool or an error value can be asserted.
  if (value && !ScriptTypeIsBool(value->type) && !ScriptTypeIsErr(value->type)) {
    ScriptReportErrorAtNode(state->tokenizer, value,
                            "The asserted expression must evaluate to a boolean or error value.\n");
    return false;
  }
  return true;
}

bool ScriptTypingIfIn(ScriptTypingState *state, ScriptNode *node) {
  const ScriptNode *variable = node->child;
  const ScriptNode *value = variable ? variable->sibling : nullptr;
  if (!value) return true;
  // This test also refuses a null type, so value->type can be followed below.
  if (!ScriptTypeIsErr(value->type)) {
    ScriptReportErrorAtNode(state->tokenizer, value,
                            "The expression used for the condition must evaluate to a error type.\n");
    return false;
  }
  // The child of an error type is the type it carries, and the variable's child is its declared
  // type. The two must be equal, as no conversion is tried.
  if (!ScriptTypeEquals(variable->child, value->type->child)) {
    ScriptReportErrorAtNode(state->tokenizer, variable, "The variable declaration type must match the error value.\n");
    return false;
  }
  return true;
}

bool ScriptTypingForIn(ScriptTypingState *state, ScriptNode *node) {
  const ScriptNode *variable = node->child;
  ScriptNode *collection = variable ? variable->sibling : nullptr;
  if (!collection) return true;
  // An expression without a type matches neither a list nor a string and ends in the last error.
  const ScriptNode *type = collection->type;
  if (type && type->kind == NODE_LIST_TYPE) {
    // A list type's child is the type of its items, which the loop variable must have exactly.
    if (!ScriptTypeEquals(variable->child, type->child)) {
      ScriptReportErrorAtNode(state->tokenizer, variable,
                              "The variable on the left of 'in' must match the type of the items in the list on the "
                              "right.\n");
      return false;
    }
  } else if (type && type->kind == TOKEN_STR) {
    // Going through a string yields strings, so the variable has to be declared as str.
    if (!variable->child || variable->child->kind != TOKEN_STR) {
      ScriptReportErrorAtNode(state->tokenizer, variable,
                              "The variable on the left of 'in' must be a 'str' when iterating over a string.\n");
      return false;
    }
  } else {
    ScriptReportErrorAtNode(state->tokenizer, collection,
                            "The expression on the right of 'in' must be a list or string.\n");
    return false;
  }
  // Done last, so a loop that was refused leaves its hidden variables untouched.
  ScriptForInHiddenTypes(node, collection->type);
  return true;
}
