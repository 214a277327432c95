// What the files of the typing pass share: the pass's state, the helpers
// that build and compare types, and the rules each file supplies to the walk.
#pragma once
#include <stdint.h>

#include "script/node.h"
#include "script/report.h"
#include "script/tokenizer.h"
#include "script/types.h"

struct ScriptTypingState {
  ScriptTokenizer *tokenizer;
  ScriptNode *function;  // the function whose body is being typed, else null
};

// What the walk does with a child before it is typed.
enum ScriptTypingStep : uint8_t {
  SCRIPT_TYPING_DESCEND,  // type the child and its subtree
  SCRIPT_TYPING_SKIP,     // leave it (a type, a declaration, or typed already)
  SCRIPT_TYPING_FAIL,     // an error was printed
};

// A rule applied to a node once its children are typed; false after an error.
typedef bool (*ScriptTypingRule)(ScriptTypingState *state, ScriptNode *node);

// ---- helpers (typing.cpp) ----

int ScriptTypingNameLength(const ScriptNode *node);

// int, or the lone 0 that stands for any integer.
bool ScriptTypeIsInteger(const ScriptNode *type);

// A copy of a type node from the compiler arena with no sibling (types are
// linked into lists by their sibling field); a missing type copies as void.
// Null when memory runs out (reported).
ScriptNode *ScriptTypeCopy(const ScriptNode *type);

// A new type of kind with one child, a copy of inner (list, map, err types).
ScriptNode *ScriptTypeWrap(uint8_t kind, const ScriptNode *inner, const ScriptToken *token);

// The parameter list and return type of a function type.
ScriptNode *ScriptFunctionTypeParameters(const ScriptNode *functionType);
ScriptNode *ScriptFunctionTypeReturn(const ScriptNode *functionType);
// The type of a parameter entry of a parameter list.
ScriptNode *ScriptParameterType(const ScriptNode *parameter);
uint32_t ScriptParameterCount(const ScriptNode *functionType);

// Puts replacement where old is in parent's children (replacement already
// carries old's sibling link).
void ScriptNodeReplaceChild(ScriptNode *parent, const ScriptNode *old, ScriptNode *replacement);

// A value meeting a declared type: converted when the target is assignable
// from the value's type, else the types must be equal; message otherwise,
// printed at node. False after an error.
bool ScriptTypingConvert(ScriptTypingState *state, ScriptNode *parent, ScriptNode *target, ScriptNode *value,
                         const ScriptNode *node, const char *message);

// Whether a type is a single value that can be stored: present, not void and not a tuple.
bool ScriptTypeIsStorable(const ScriptNode *type);

// ---- rules of each file ----

// typing_literals.cpp
bool ScriptTypingString(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingInterpolation(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingNumber(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingSelf(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingBoolean(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingSuccess(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingName(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingConstant(ScriptTypingState *state, ScriptNode *node);

// typing_operators.cpp
bool ScriptTypingBinary(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingUnary(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingNot(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingTernary(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingAssignment(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingExpressionList(ScriptTypingState *state, ScriptNode *node);
// A comma list on the left of '=': nested lists spliced into one.
void ScriptTypingFlattenList(ScriptNode *list);

// typing_access.cpp
ScriptTypingStep ScriptTypingBeforeCallArguments(ScriptTypingState *state, ScriptNode *call, ScriptNode *arguments);
bool ScriptTypingCall(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingMember(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingIndex(ScriptTypingState *state, ScriptNode *node);
// a.name where a is a module imported under a name.
bool ScriptTypingImportedMember(ScriptTypingState *state, ScriptNode *node);

// typing_operations.cpp
ScriptTypingStep ScriptTypingBeforeOperationArguments(ScriptTypingState *state, ScriptNode *node,
                                                      ScriptNode *arguments);
bool ScriptTypingOperation(ScriptTypingState *state, ScriptNode *node);

// typing_initializers.cpp
// Before the key (index 0) or value (1) of a key = value item of initializer.
ScriptTypingStep ScriptTypingBeforeKeyValue(ScriptTypingState *state, ScriptNode *child, ScriptNode *initializer,
                                            uint32_t index);
bool ScriptTypingListLiteral(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingStructLiteral(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingNew(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingAwait(ScriptTypingState *state, ScriptNode *node);

// typing_statements.cpp
// The declared return type of the function being typed (null outside one).
ScriptNode *ScriptTypingReturnType(const ScriptTypingState *state);
bool ScriptTypingVariable(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingDeclarationGroup(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingReturn(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingReturnValues(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingReturnError(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingIf(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingLoopCondition(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingAssert(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingIfIn(ScriptTypingState *state, ScriptNode *node);
bool ScriptTypingForIn(ScriptTypingState *state, ScriptNode *node);
