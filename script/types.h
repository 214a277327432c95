// Script types: the shared built-in type nodes, type-name resolution, type
// equality, assignability, implicit conversions, type printing and the return-path check.
#pragma once
#include <stdarg.h>

#include "script/module.h"
#include "script/node.h"
#include "script/tokenizer.h"

// The built-in types every pass shares. Types are syntax nodes: these, the
// type nodes of the source after resolution, nodes the typing pass builds,
// and the literals null and lone 0, which serve as their own types.
extern ScriptNode ScriptTypeInt;
extern ScriptNode ScriptTypeStr;
extern ScriptNode ScriptTypeVoid;
extern ScriptNode ScriptTypeBool;
extern ScriptNode ScriptTypeFloat;
extern ScriptNode ScriptTypeErrVoid;  // err[void]
extern ScriptNode ScriptTypeIntList;  // int[], the type await takes

// Replaces every type name of the tree by a copy of the declaration it names
// and copies the parent chains of inttypes and handletypes in. False after
// the first error. Copies share their declaration's children, so a struct
// with a field of a list of itself leads back to itself: walks after this
// one must not descend into type nodes. Walks with a stack of its own.
bool ScriptResolveTypeNames(ScriptTokenizer *tokenizer, ScriptNode *node);

// Structural equality, with null matching reference types and lone 0 matching int and inttypes.
bool ScriptTypeEquals(const ScriptNode *a, const ScriptNode *b);

// Whether a value of type source may stand where target is declared with an
// implicit conversion: derived handle to base handle, base inttype to derived
// inttype, T to err[T], any single value (not void, not a tuple) to anytype.
bool ScriptTypeIsAssignable(const ScriptNode *target, const ScriptNode *source);

// After assignability said yes: the node to use in value's place (a
// conversion node wrapping it, or value itself), or null; assigning void to
// err[void] is reported.
ScriptNode *ScriptInsertImplicitConversion(ScriptTokenizer *tokenizer, ScriptNode *parent, ScriptNode *target,
                                           ScriptNode *value);

// Writes a type as script text through ScriptPrint. Structs, inttypes and
// handletypes of a module other than current carry "(module)." before their
// name. A missing type prints as void.
void ScriptPrintType(const ScriptNode *type, const ScriptModule *current);

// Compile error at the node's line naming two types ("'a' vs 'b'") or one
// ("Given type 'a'") after the message.
void ScriptReportTypeMismatch(ScriptTokenizer *tokenizer, const ScriptNode *node, const ScriptNode *a,
                              const ScriptNode *b, const char *format, ...) __attribute__((format(printf, 5, 6)));

// An error not tied to a line: a "General error:" header, then the message.
void ScriptReportGeneralError(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Every function of the module root that returns a value and has a body must
// end each path in a return. False after the error was printed.
bool ScriptCheckReturnPaths(ScriptTokenizer *tokenizer, ScriptNode *root);

// Whether a loop's body holds a break of its own (not inside a nested loop).
bool ScriptLoopHasBreak(const ScriptNode *loop);
