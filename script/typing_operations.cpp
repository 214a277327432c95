// Typing of ':' operations: the table of operations by receiver, their
// parameters, results and opcodes, and the special rules of casts, maps and function values.
#include <string.h>

#include "script/typing_internal.h"

namespace {

// The receivers an operation applies to, as bits.
enum : uint16_t {
  // One bit for each receiver lets a row serve several by or-ing them, as "len" does for lists,
  // maps and strings. The value 0 is kept for types without operations.
  RECEIVE_LIST = 1,
  RECEIVE_MAP = 2,
  RECEIVE_STR = 4,
  RECEIVE_INT = 8,
  RECEIVE_FLOAT = 16,
  RECEIVE_ERR = 32,
  RECEIVE_ANYTYPE = 64,
  RECEIVE_FUNCTION = 128,
};

// Parameter and result types, worked out from the receiver.
enum ScriptOperand : uint8_t {
  // As a result this leaves the node with a null type, so a further operation on it, as in
  // list:add(1):len(), ends in "This is not an expression."
  OPERAND_NONE,
  OPERAND_INT,
  OPERAND_BOOL,
  OPERAND_STR,
  OPERAND_FLOAT,
  OPERAND_ITEM,           // T of T[] or of err[T]
  OPERAND_KEY,            // int or str, the key of a map
  OPERAND_VALUE_ERR,      // err[V] of a map V[K]
  OPERAND_CAST,           // the type named in :cast(T)
  OPERAND_VOID_FUNCTION,  // the receiver's function type returning void
  OPERAND_CURRIED,        // the receiver's function type without its first parameter
  OPERAND_FIRST_PARAMETER,
};

// Checks of the receiver before the arguments are typed, and of the
// arguments after; each false after printing its error.
typedef bool (*ScriptReceiverCheck)(ScriptTypingState *state, ScriptNode *node, const ScriptNode *receiver);
// An argument check replaces ScriptCheckParameters altogether, so it must test the number of
// arguments as well as their types wherever the row needs that.
typedef bool (*ScriptArgumentCheck)(ScriptTypingState *state, ScriptNode *node, const ScriptNode *receiver);

// One operation on one set of receivers. The name and receivers select the row; the receiver check
// and parameters are used before the arguments are typed, the argument check, result and opcodes
// after.
struct ScriptOperationRow {
  const char *name;
  uint16_t receivers;
  uint8_t parameterCount;
  // Two is also the number of messages in ScriptCheckParameters, which are indexed by parameter;
  // an operation with three parameters needs both arrays to grow.
  uint8_t parameters[2];
  uint8_t result;
  uint8_t opcode;
  // Because 0 means "none", an opcode whose value is 0 could not be given here.
  uint8_t stringOpcode;  // for a list of str or a map with str keys; 0: the same opcode
  ScriptReceiverCheck receiverCheck;
  ScriptArgumentCheck argumentCheck;  // null: the exact count and types of the parameters
};

// Comparing the lengths first keeps "delete" from matching "delete_all" and keeps memcmp within
// the token's text.
bool ScriptNodeNamed(const ScriptNode *node, const char *name) {
  uint64_t length = strlen(name);
  return node->token.length == length && memcmp(node->token.text, name, length) == 0;
}

// The receiver is the node's first child and the arguments node is its sibling: a
// NODE_FUNCTION_TYPE list of expressions, or a NODE_CAST_TYPE holding the type of a cast.
ScriptNode *ScriptOperationArguments(const ScriptNode *node) {
  return node->child ? node->child->sibling : nullptr;
}

// A missing arguments node and a cast type both count as 0, just like an empty list.
uint32_t ScriptOperationArgumentCount(const ScriptNode *node) {
  const ScriptNode *arguments = ScriptOperationArguments(node);
  return arguments && arguments->kind == NODE_FUNCTION_TYPE ? ScriptNodeChildCount(arguments) : 0;
}

// Null when there is no argument list. The argument checks read the result without testing it, so
// they rely on an earlier count that proves argument n exists.
ScriptNode *ScriptOperationArgument(const ScriptNode *node, uint32_t n) {
  const ScriptNode *arguments = ScriptOperationArguments(node);
  return arguments && arguments->kind == NODE_FUNCTION_TYPE ? ScriptNodeChild(arguments, n) : nullptr;
}

// Only the direct item type counts: float[] is caught, float[][] is not.
bool ScriptReceiverItemIsFloat(const ScriptNode *receiver) {
  return receiver->child && receiver->child->kind == TOKEN_FLOAT;
}

bool ScriptCheckNotFloatFind(ScriptTypingState *state, ScriptNode *node, const ScriptNode *receiver) {
  if (!ScriptReceiverItemIsFloat(receiver)) return true;
  ScriptReportErrorAtNode(state->tokenizer, node, "The 'find' operation cannot be used with floats.\n");
  return false;
}

bool ScriptCheckNotFloatFindAndDelete(ScriptTypingState *state, ScriptNode *node, const ScriptNode *receiver) {
  if (!ScriptReceiverItemIsFloat(receiver)) return true;
  ScriptReportErrorAtNode(state->tokenizer, node, "The 'find_and_delete' operation cannot be used with floats.\n");
  return false;
}

// For err[void] the item type, which is both the parameter and the result of this operation, would
// be void, so no value could be passed or returned.
bool ScriptCheckDefault(ScriptTypingState *state, ScriptNode *node, const ScriptNode *receiver) {
  if (!receiver->child || receiver->child->kind != TOKEN_VOID) return true;
  ScriptReportErrorAtNode(state->tokenizer, node,
                          "The 'default' operation cannot be used with error values of type void.\n");
  return false;
}

// Looks at the arguments rather than the receiver, because the target type is known from the
// syntax alone. ScriptOperationResult takes the cast node's child without a test and depends on
// this check having passed.
bool ScriptCheckCast(ScriptTypingState *state, ScriptNode *node, const ScriptNode *) {
  const ScriptNode *cast = ScriptOperationArguments(node);
  if (cast && cast->kind == NODE_CAST_TYPE && cast->child && !cast->child->sibling) return true;
  ScriptReportErrorAtNode(state->tokenizer, node, ":cast() needs exactly one argument, the type to cast to.\n");
  return false;
}

// Each condition can be met by a chain of operations. For a function taking an int and returning
// an int, f:curry(1) removes the parameter, :discard() makes the return type void, and :async()
// then passes both tests. A missing return type counts as void.
bool ScriptCheckAsync(ScriptTypingState *state, ScriptNode *node, const ScriptNode *receiver) {
  if (ScriptParameterCount(receiver) != 0) {
    ScriptReportErrorAtNode(state->tokenizer, node,
                            "The function pointer should take no arguments. Use ':curry(...)' to set them before "
                            "':async()'.\n");
    return false;
  }
  const ScriptNode *returned = ScriptFunctionTypeReturn(receiver);
  if (returned && returned->kind != TOKEN_VOID) {
    ScriptReportErrorAtNode(state->tokenizer, node,
                            "The function pointer should not return anything. Use ':discard()' or ':assert()' "
                            "before ':async()'.\n");
    return false;
  }
  return true;
}

// Only the function's type is examined here. The "assert" of an err value is a different row,
// which yields the item, while this one yields a function type with the same parameters and a void
// return.
bool ScriptCheckFunctionAssert(ScriptTypingState *state, ScriptNode *node, const ScriptNode *receiver) {
  const ScriptNode *returned = ScriptFunctionTypeReturn(receiver);
  if (returned && returned->kind == TOKEN_BOOL) return true;
  ScriptReportErrorAtNode(state->tokenizer, node, "The return value of the function must be a bool to assert it.\n");
  return false;
}

// A missing return type is treated like void. The tuple test must come after it, since it reads
// the kind of a node that may be null.
bool ScriptCheckDiscard(ScriptTypingState *state, ScriptNode *node, const ScriptNode *receiver) {
  const ScriptNode *returned = ScriptFunctionTypeReturn(receiver);
  if (!returned || returned->kind == TOKEN_VOID) {
    ScriptReportErrorAtNode(state->tokenizer, node,
                            "The return value cannot be discarded from a function that already returns void.\n");
    return false;
  }
  if (returned->kind == TOKEN_TUPLE) {
    ScriptReportErrorAtNode(state->tokenizer, node,
                            "The discard operation cannot be used on a function returning a tuple.\n");
    return false;
  }
  return true;
}

// Proves that a first argument and a first parameter exist, which ScriptCheckCurryArguments later
// reads without testing for null. More than one argument passes here and is refused there.
bool ScriptCheckCurry(ScriptTypingState *state, ScriptNode *node, const ScriptNode *receiver) {
  if (ScriptOperationArgumentCount(node) == 0) {
    ScriptReportErrorAtNode(state->tokenizer, node, ":curry() needs an argument.\n");
    return false;
  }
  if (ScriptParameterCount(receiver) == 0) {
    ScriptReportErrorAtNode(state->tokenizer, node, "The function pointer doesn't take any arguments.\n");
    return false;
  }
  return true;
}

// Accepts the same calls as ScriptCheckParameters would for a row with no parameters, but with its
// own message.
bool ScriptCheckNoArguments(ScriptTypingState *state, ScriptNode *node, const ScriptNode *) {
  if (ScriptOperationArgumentCount(node) == 0) return true;
  ScriptReportErrorAtNode(state->tokenizer, node, "This operation does not take any arguments.\n");
  return false;
}

bool ScriptCheckCastArguments(ScriptTypingState *, ScriptNode *, const ScriptNode *) {
  return true;  // the type was checked with the receiver
}

// Asks for the same count and key type as the row's parameter list does, and exists for the
// messages specific to maps. The count comes first because argument 0 is read right after it.
bool ScriptCheckGet(ScriptTypingState *state, ScriptNode *node, const ScriptNode *receiver) {
  if (ScriptOperationArgumentCount(node) != 1) {
    ScriptReportErrorAtNode(state->tokenizer, node, ":get() takes exactly one argument, the key.\n");
    return false;
  }
  const ScriptNode *key = ScriptOperationArgument(node, 0);
  // Only the two map kinds reach this row, so whatever is not keyed by str is keyed by int.
  const ScriptNode *expected = receiver->kind == NODE_MAP_STR_TYPE ? &ScriptTypeStr : &ScriptTypeInt;
  if (ScriptTypeEquals(expected, key->type)) return true;
  ScriptReportErrorAtNode(state->tokenizer, key, "Invalid key type for the map.\n");
  return false;
}

// The type is compared before the number of arguments: for a function whose first parameter is an
// int, f:curry("a", 2) reports the mismatch, while f:curry(1, 2) reports that only one can be
// curried.
bool ScriptCheckCurryArguments(ScriptTypingState *state, ScriptNode *node, const ScriptNode *receiver) {
  const ScriptNode *argument = ScriptOperationArgument(node, 0);
  const ScriptNode *first = ScriptFunctionTypeParameters(receiver)->child;
  if (!ScriptTypeEquals(ScriptParameterType(first), argument->type)) {
    ScriptReportErrorAtNode(state->tokenizer, argument,
                            "The curried argument does not match the type of the first argument.\n");
    return false;
  }
  if (argument->sibling) {
    ScriptReportErrorAtNode(state->tokenizer, node, "You can only curry one argument at a time.\n");
    return false;
  }
  return true;
}

// The first row matching both name and receiver is taken, so rows sharing a name must have
// receivers that do not overlap: "delete" takes an index and yields nothing on a list, but takes a
// key and yields a bool on a map. For a str[] called names, names:find("a") selects the "find"
// row, expects a str because OPERAND_ITEM is the list's item, yields an int and uses
// OP_LIST_FIND_STR.
const ScriptOperationRow ScriptOperationTable[] = {
    {"resize", RECEIVE_LIST, 1, {OPERAND_INT}, OPERAND_NONE, OP_LIST_RESIZE, 0, nullptr, nullptr},
    {"add", RECEIVE_LIST, 1, {OPERAND_ITEM}, OPERAND_NONE, OP_LIST_ADD, 0, nullptr, nullptr},
    {"insert", RECEIVE_LIST, 2, {OPERAND_ITEM, OPERAND_INT}, OPERAND_NONE, OP_LIST_INSERT, 0, nullptr, nullptr},
    {"insert_many", RECEIVE_LIST, 2, {OPERAND_INT, OPERAND_INT}, OPERAND_NONE, OP_LIST_INSERT_MANY, 0, nullptr,
     nullptr},
    {"delete", RECEIVE_LIST, 1, {OPERAND_INT}, OPERAND_NONE, OP_LIST_DELETE, 0, nullptr, nullptr},
    {"delete_many", RECEIVE_LIST, 2, {OPERAND_INT, OPERAND_INT}, OPERAND_NONE, OP_LIST_DELETE_MANY, 0, nullptr,
     nullptr},
    {"delete_last", RECEIVE_LIST, 0, {}, OPERAND_NONE, OP_LIST_DELETE_LAST, 0, nullptr, nullptr},
    {"delete_all", RECEIVE_LIST | RECEIVE_MAP, 0, {}, OPERAND_NONE, OP_DELETE_ALL, 0, nullptr, nullptr},
    {"first", RECEIVE_LIST, 0, {}, OPERAND_ITEM, OP_LIST_FIRST, 0, nullptr, nullptr},
    {"last", RECEIVE_LIST, 0, {}, OPERAND_ITEM, OP_LIST_LAST, 0, nullptr, nullptr},
    {"len", RECEIVE_LIST | RECEIVE_MAP | RECEIVE_STR, 0, {}, OPERAND_INT, OP_LENGTH, 0, nullptr, nullptr},
    {"find", RECEIVE_LIST, 1, {OPERAND_ITEM}, OPERAND_INT, OP_LIST_FIND, OP_LIST_FIND_STR, ScriptCheckNotFloatFind,
     nullptr},
    {"find_and_delete", RECEIVE_LIST, 1, {OPERAND_ITEM}, OPERAND_BOOL, OP_LIST_FIND_AND_DELETE,
     OP_LIST_FIND_AND_DELETE_STR, ScriptCheckNotFloatFindAndDelete, nullptr},
    {"delete", RECEIVE_MAP, 1, {OPERAND_KEY}, OPERAND_BOOL, OP_MAP_INT_DELETE, OP_MAP_STR_DELETE, nullptr, nullptr},
    {"has", RECEIVE_MAP, 1, {OPERAND_KEY}, OPERAND_BOOL, OP_MAP_INT_HAS, OP_MAP_STR_HAS, nullptr, nullptr},
    {"get", RECEIVE_MAP, 1, {OPERAND_KEY}, OPERAND_VALUE_ERR, OP_MAP_INT_GET, OP_MAP_STR_GET, nullptr,
     ScriptCheckGet},
    {"byte", RECEIVE_STR, 1, {OPERAND_INT}, OPERAND_INT, OP_STRING_BYTE, 0, nullptr, nullptr},
    {"slice", RECEIVE_STR, 2, {OPERAND_INT, OPERAND_INT}, OPERAND_STR, OP_STRING_SLICE, 0, nullptr, nullptr},
    {"float", RECEIVE_INT, 0, {}, OPERAND_FLOAT, OP_INT_TO_FLOAT, 0, nullptr, nullptr},
    {"str", RECEIVE_INT, 0, {}, OPERAND_STR, OP_INT_TO_STRING, 0, nullptr, nullptr},
    {"truncate", RECEIVE_FLOAT, 0, {}, OPERAND_INT, OP_FLOAT_TRUNCATE, 0, nullptr, nullptr},
    {"success", RECEIVE_ERR, 0, {}, OPERAND_BOOL, OP_ERR_SUCCESS, 0, nullptr, nullptr},
    {"assert", RECEIVE_ERR, 0, {}, OPERAND_ITEM, OP_ERR_ASSERT, 0, nullptr, nullptr},
    {"error", RECEIVE_ERR, 0, {}, OPERAND_STR, OP_ERR_ERROR, 0, nullptr, nullptr},
    {"default", RECEIVE_ERR, 1, {OPERAND_ITEM}, OPERAND_ITEM, OP_ERR_DEFAULT, 0, ScriptCheckDefault, nullptr},
    {"cast", RECEIVE_ANYTYPE, 0, {}, OPERAND_CAST, OP_ANYTYPE_CAST, 0, ScriptCheckCast, ScriptCheckCastArguments},
    {"async", RECEIVE_FUNCTION, 0, {}, OPERAND_INT, OP_FUNCTION_ASYNC, 0, ScriptCheckAsync, nullptr},
    {"assert", RECEIVE_FUNCTION, 0, {}, OPERAND_VOID_FUNCTION, OP_FUNCTION_ASSERT, 0, ScriptCheckFunctionAssert,
     ScriptCheckNoArguments},
    {"discard", RECEIVE_FUNCTION, 0, {}, OPERAND_VOID_FUNCTION, OP_FUNCTION_DISCARD, 0, ScriptCheckDiscard,
     ScriptCheckNoArguments},
    {"curry", RECEIVE_FUNCTION, 1, {OPERAND_FIRST_PARAMETER}, OPERAND_CURRIED, OP_FUNCTION_CURRY, 0,
     ScriptCheckCurry, ScriptCheckCurryArguments},
};

// Gives exactly one bit, or 0 for a type without operations. The lone 0, bool and inttypes are not
// listed, so 0:str() is refused although an int has that operation.
uint16_t ScriptReceiverOf(const ScriptNode *type) {
  if (!type) return 0;
  switch (type->kind) {
    case NODE_LIST_TYPE: return RECEIVE_LIST;
    case NODE_MAP_INT_TYPE:
    case NODE_MAP_STR_TYPE: return RECEIVE_MAP;
    case TOKEN_STR: return RECEIVE_STR;
    case TOKEN_INT: return RECEIVE_INT;
    case TOKEN_FLOAT: return RECEIVE_FLOAT;
    case TOKEN_ERR: return RECEIVE_ERR;
    case TOKEN_ANYTYPE: return RECEIVE_ANYTYPE;
    case NODE_FUNCTION_POINTER_TYPE: return RECEIVE_FUNCTION;
    default: return 0;
  }
}

// A receiver of 0 shares no bit with any row, so callers may pass it and get null. The row
// returned belongs to the constant table and is not freed.
const ScriptOperationRow *ScriptOperationFind(const ScriptNode *node, uint16_t receiver) {
  for (const ScriptOperationRow &row : ScriptOperationTable)
    if ((row.receivers & receiver) && ScriptNodeNamed(node, row.name)) return &row;
  return nullptr;
}

// For a map the key decides, for a list the item: str[] and a map with str keys use the string
// opcode, a map from int to str does not.
bool ScriptUsesStringForm(const ScriptNode *receiver) {
  if (receiver->kind == NODE_MAP_STR_TYPE) return true;
  return receiver->kind == NODE_LIST_TYPE && receiver->child && receiver->child->kind == TOKEN_STR;
}

// A parameter's type for the receiver; null for none.
ScriptNode *ScriptOperandType(uint8_t operand, const ScriptNode *receiver) {
  // The nodes returned are shared: built-in types or parts of the receiver's own type. They may be
  // pointed at, but linking one into a list would overwrite a sibling field that others use, so
  // ScriptTypeCopy must come first.
  switch (operand) {
    case OPERAND_INT: return &ScriptTypeInt;
    case OPERAND_BOOL: return &ScriptTypeBool;
    case OPERAND_STR: return &ScriptTypeStr;
    case OPERAND_FLOAT: return &ScriptTypeFloat;
    // Valid for lists and errs only. A map's child is its value type, which is reached through
    // OPERAND_VALUE_ERR instead.
    case OPERAND_ITEM: return receiver->child;
    case OPERAND_KEY: return receiver->kind == NODE_MAP_STR_TYPE ? &ScriptTypeStr : &ScriptTypeInt;
    case OPERAND_FIRST_PARAMETER: {
      const ScriptNode *parameters = ScriptFunctionTypeParameters(receiver);
      return parameters && parameters->child ? ScriptParameterType(parameters->child) : nullptr;
    }
    // Covers OPERAND_NONE as well as the results that ScriptOperationResult builds or fetches
    // itself.
    default: return nullptr;
  }
}

// A new function type: the receiver's parameters (all, or without the
// first) and a return type.
ScriptNode *ScriptFunctionTypeDerive(const ScriptNode *receiver, bool dropFirst, const ScriptNode *returned) {
  // Builds the pointer type with the parameter list as its child and the return type as that
  // list's sibling. Dropping the first of (int, str) with a bool return gives (str) with a bool
  // return. The receiver's type is left unchanged, as it may be shared with a declaration and
  // other uses.
  ScriptNode *type = ScriptNodeCreate(NODE_FUNCTION_POINTER_TYPE, &receiver->token);
  const ScriptNode *parameters = ScriptFunctionTypeParameters(receiver);
  ScriptNode *list = type && parameters ? ScriptNodeCreate(NODE_FUNCTION_TYPE, &parameters->token) : nullptr;
  if (!list) return nullptr;
  type->child = list;
  ScriptNode *last = nullptr;
  const ScriptNode *parameter = parameters->child;
  if (dropFirst && parameter) parameter = parameter->sibling;
  for (; parameter; parameter = parameter->sibling) {
    // Each entry is copied because the list is chained through sibling fields. The copy has no
    // sibling, so the loop steps along the original and the new chain is joined by hand through
    // last.
    ScriptNode *copy = ScriptTypeCopy(parameter);
    if (!copy) return nullptr;
    if (last)
      last->sibling = copy;
    else
      list->child = copy;
    last = copy;
  }
  // A missing return type copies as void, so a null here means that the copy failed and not that
  // the function returns nothing.
  list->sibling = ScriptTypeCopy(returned);
  return list->sibling ? type : nullptr;
}

// Returns false only when a new type could not be built. The err and function results are new
// nodes; the others point at existing ones. The default case reports nothing, so a new operand
// that needs building must have its own case here or the node silently ends up without a type.
bool ScriptOperationResult(ScriptNode *node, const ScriptOperationRow *row, const ScriptNode *receiver) {
  switch (row->result) {
    case OPERAND_NONE:
      node->type = nullptr;
      return true;
    case OPERAND_VALUE_ERR:
      node->type = ScriptTypeWrap(TOKEN_ERR, receiver->child, &node->token);
      return node->type != nullptr;
    case OPERAND_CAST:
      // Uses the type written in the source directly, without a copy. ScriptCheckCast has already
      // made sure that there is exactly one.
      node->type = ScriptOperationArguments(node)->child;
      return true;
    case OPERAND_VOID_FUNCTION:
      node->type = ScriptFunctionTypeDerive(receiver, false, &ScriptTypeVoid);
      return node->type != nullptr;
    case OPERAND_CURRIED:
      node->type = ScriptFunctionTypeDerive(receiver, true, ScriptFunctionTypeReturn(receiver));
      return node->type != nullptr;
    default:
      node->type = ScriptOperandType(row->result, receiver);
      return true;
  }
}

// The exact count, then each argument's type equal to its parameter's.
bool ScriptCheckParameters(ScriptTypingState *state, ScriptNode *node, const ScriptOperationRow *row,
                           const ScriptNode *receiver) {
  // Must come before the loop, which reads each argument without testing for null. Surplus
  // arguments are also refused only here, as the step before typing ignores them.
  if (ScriptOperationArgumentCount(node) != row->parameterCount) {
    ScriptReportErrorAtNode(state->tokenizer, node, "Incorrect number of arguments for the operation '%.*s'.\n",
                            ScriptTypingNameLength(node), node->token.text);
    return false;
  }
  static const char *const messages[] = {"Incorrect first argument type for the operation '%.*s'.\n",
                                         "Incorrect second argument type for the operation '%.*s'.\n"};
  for (uint32_t i = 0; i < row->parameterCount; i++) {
    const ScriptNode *argument = ScriptOperationArgument(node, i);
    // Computed again from the receiver, so it is the same type that was set as the argument's
    // expectedType before it was typed.
    const ScriptNode *parameter = ScriptOperandType(row->parameters[i], receiver);
    if (ScriptTypeEquals(parameter, argument->type)) continue;
    ScriptReportTypeMismatch(state->tokenizer, argument, parameter, argument->type, messages[i],
                             ScriptTypingNameLength(node), node->token.text);
    return false;
  }
  return true;
}

// The receiver's row, or null after reporting why it has none.
const ScriptOperationRow *ScriptOperationLookup(ScriptTypingState *state, ScriptNode *node) {
  // Runs once the receiver is typed, and its three failures are told apart in order: no type at
  // all, a type without operations, and a type that lacks this name. The last message also gets
  // the receiver's type.
  const ScriptNode *receiver = node->child->type;
  if (!receiver) {
    ScriptReportErrorAtNode(state->tokenizer, node, "This is not an expression.\n");
    return nullptr;
  }
  uint16_t kind = ScriptReceiverOf(receiver);
  if (!kind) {
    ScriptReportErrorAtNode(state->tokenizer, node, "This type does not have any ':' operations.\n");
    return nullptr;
  }
  const ScriptOperationRow *row = ScriptOperationFind(node, kind);
  if (!row)
    ScriptReportTypeMismatch(state->tokenizer, node, receiver, nullptr,
                             "This type does not have an operation called '%.*s'.\n", ScriptTypingNameLength(node),
                             node->token.text);
  return row;
}

}  // namespace

ScriptTypingStep ScriptTypingBeforeOperationArguments(ScriptTypingState *state, ScriptNode *node,
                                                      ScriptNode *arguments) {
  // Needs a typed receiver, since the row and the types expected of the arguments all come from
  // it. Errors of the lookup are printed here, which lets ScriptTypingOperation repeat the search
  // silently.
  const ScriptOperationRow *row = ScriptOperationLookup(state, node);
  if (!row) return SCRIPT_TYPING_FAIL;
  const ScriptNode *receiver = node->child->type;
  // Checking now means that an operation the receiver cannot have, such as find on a float[], is
  // reported before any error inside its arguments.
  if (row->receiverCheck && !row->receiverCheck(state, node, receiver)) return SCRIPT_TYPING_FAIL;
  if (arguments->kind != NODE_FUNCTION_TYPE) return SCRIPT_TYPING_SKIP;  // the type of a cast
  uint32_t position = 0;
  // Tells each argument what type is wanted before it is typed: in names:insert("a", 0) on a
  // str[], the first gets str and the second int. The loop stops at the shorter of the two lists;
  // a wrong count is left for the checks after typing.
  for (ScriptNode *argument = arguments->child; argument && position < row->parameterCount;
       argument = argument->sibling, position++)
    argument->expectedType = ScriptOperandType(row->parameters[position], receiver);
  return SCRIPT_TYPING_DESCEND;
}

bool ScriptTypingOperation(ScriptTypingState *state, ScriptNode *node) {
  // Without a receiver and an arguments node there is nothing to check, and the node's type and
  // operation are left as they were.
  if (!node->child || !node->child->sibling) return true;
  const ScriptNode *receiver = node->child->type;
  // The row is not kept on the node, so it is searched for again. The result is the same as before
  // the arguments, because the name and the receiver's type decide it alone.
  const ScriptOperationRow *row = receiver ? ScriptOperationFind(node, ScriptReceiverOf(receiver)) : nullptr;
  if (!row) return true;  // reported before the arguments
  // Exactly one of the two checks runs. It must pass before the result is worked out, and either
  // one has printed its error when it returns false.
  if (row->argumentCheck ? !row->argumentCheck(state, node, receiver)
                         : !ScriptCheckParameters(state, node, row, receiver))
    return false;
  // The string form needs both a string opcode in the row and a receiver that calls for it. "has"
  // on a map with str keys gives OP_MAP_STR_HAS, while "add" on a str[] keeps OP_LIST_ADD because
  // its string opcode is 0.
  node->operation = row->stringOpcode && ScriptUsesStringForm(receiver) ? row->stringOpcode : row->opcode;
  return ScriptOperationResult(node, row, receiver);
}
