// The host-function interface of the script machine: reading a host call's
// arguments, setting its result, and creating, pinning and reading heap values.
#pragma once
#include <stdint.h>

#include "script/context.h"

// Argument readers: each reads the next argument (the first is on top) and
// returns 1, or 0 when there is none or it has the wrong form. The stack is
// left as it is; the machine drops what was read when the host returns.
int ScriptPopInteger(ScriptContext *context, int64_t *value);
int ScriptPopUnsigned(ScriptContext *context, uint64_t *value);
int ScriptPopFloat(ScriptContext *context, double *value);
int ScriptPopInt32(ScriptContext *context, int32_t *value);
int ScriptPopUint32(ScriptContext *context, uint32_t *value);
int ScriptPopBool(ScriptContext *context, bool *value);
// Bytes point into the heap: valid until the next allocation.
int ScriptPopString(ScriptContext *context, const char **bytes, uint64_t *length);
// A zero-terminated copy, freed with ScriptFreeString.
int ScriptPopStringCopy(ScriptContext *context, char **copy);
int ScriptPopHandle(ScriptContext *context, void **pointer);
// The entry index, pinned: the host calls ScriptHeapUnpin later.
int ScriptPopHeapReference(ScriptContext *context, uint64_t *index);
void ScriptFreeString(char *copy);

// Several arguments by a format: I U i u F b S h and a struct group "(...)"
// with i u n - inside. 1 when the whole format was read.
int ScriptReadArguments(ScriptContext *context, const char *format, ...);

// Struct field readers; 0 after a run-time error when the entry is no struct.
int ScriptReadStructFieldString(ScriptContext *context, uint64_t structure, uint64_t field, const char **bytes,
                                uint64_t *length);
int ScriptReadStructFieldInt32(ScriptContext *context, uint64_t structure, uint64_t field, int32_t *value);
int ScriptReadStructFieldUint32(ScriptContext *context, uint64_t structure, uint64_t field, uint32_t *value);

// Result setters: the last one before the host returns wins. The pending
// result is no root, so a host sets it after its own allocations.
int ScriptReturnScalar(ScriptContext *context, uint64_t value);
int ScriptReturnFloat(ScriptContext *context, double value);
int ScriptReturnHeapReference(ScriptContext *context, uint64_t index);
int ScriptReturnBytes(ScriptContext *context, const void *bytes, uint64_t length);
int ScriptReturnStruct(ScriptContext *context, const uint64_t *fields, const uint8_t *flags, uint64_t count);
int ScriptReturnHandle(ScriptContext *context, void *pointer, ScriptHandleDestructor destructor);
int ScriptReturnError(ScriptContext *context, const char *text);
int ScriptReturnSuccess(ScriptContext *context);

// Value creators: a new entry pinned once, its index in *index; 1 on success.
int ScriptCreateString(ScriptContext *context, const void *bytes, uint64_t length, uint64_t *index);
int ScriptCreateStruct(ScriptContext *context, const uint64_t *fields, const uint8_t *flags, uint64_t count,
                       uint64_t *index);
int ScriptCreateHandle(ScriptContext *context, void *pointer, ScriptHandleDestructor destructor, uint64_t *index);
void ScriptHeapUnpin(ScriptContext *context, uint64_t index);

// Pushes a host or built-in result of kind with value (machine results: 1
// go on, 0 out of memory, -1 after "Evaluation stack overflow.").
int ScriptPushCallbackResult(ScriptContext *context, int kind, uint64_t value);
