// The host-function interface of the script machine: argument readers,
// result setters, value creators and pins, and pushing a call's result.
#include "script/host.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "script/heap.h"
#include "script/print.h"
#include "script/token_kinds.h"
#include "script/vm.h"

// {====== Argument readers ======}

// The next argument's slot: the pop counter's place below the top, counted.
static bool ScriptNextArgument(ScriptContext *context, uint64_t **value, uint8_t **flag) {
  // The counter moves instead of the depth, so an argument stays on the stack, and thus reachable,
  // after it is read. The last argument comes first: with a depth of 5 the first call gives slot
  // 4, the next slot 3.
  ScriptTask *task = context->currentTask;
  if (!task || task->popCounter >= task->depth) return false;
  task->popCounter++;
  uint64_t slot = task->depth - task->popCounter;
  *value = &task->stack[slot];
  *flag = &task->stackFlags[slot];
  return true;
}

int ScriptPopInteger(ScriptContext *context, int64_t *value) {
  uint64_t *slot;
  uint8_t *flag;
  if (!ScriptNextArgument(context, &slot, &flag)) return 0;
  *value = static_cast<int64_t>(*slot);
  return 1;
}

int ScriptPopUnsigned(ScriptContext *context, uint64_t *value) {
  uint64_t *slot;
  uint8_t *flag;
  if (!ScriptNextArgument(context, &slot, &flag)) return 0;
  *value = *slot;
  return 1;
}

int ScriptPopFloat(ScriptContext *context, double *value) {
  uint64_t *slot;
  uint8_t *flag;
  if (!ScriptNextArgument(context, &slot, &flag)) return 0;
  memcpy(value, slot, 8);
  return 1;
}

// Keeps the low 32 bits: a slot of 0xFFFFFFFF gives -1.
int ScriptPopInt32(ScriptContext *context, int32_t *value) {
  uint64_t *slot;
  uint8_t *flag;
  if (!ScriptNextArgument(context, &slot, &flag)) return 0;
  *value = static_cast<int32_t>(static_cast<uint32_t>(*slot));
  return 1;
}

int ScriptPopUint32(ScriptContext *context, uint32_t *value) {
  uint64_t *slot;
  uint8_t *flag;
  if (!ScriptNextArgument(context, &slot, &flag)) return 0;
  *value = static_cast<uint32_t>(*slot);
  return 1;
}

int ScriptPopBool(ScriptContext *context, bool *value) {
  uint64_t *slot;
  uint8_t *flag;
  if (!ScriptNextArgument(context, &slot, &flag)) return 0;
  *value = *slot != 0;
  return 1;
}

// The text belongs to the heap entry, need not end in a zero byte and must not be freed; the
// argument's slot on the stack is what keeps it alive.
int ScriptPopString(ScriptContext *context, const char **bytes, uint64_t *length) {
  uint64_t *slot;
  uint8_t *flag;
  if (!ScriptNextArgument(context, &slot, &flag)) return 0;
  // The argument counts as read even when it is refused here, so the next reader moves on to the
  // following one.
  if (!*flag || *slot >= context->heapCount) return 0;
  const uint8_t *text;
  if (!ScriptFlattenString(context, *slot, &text, length)) return 0;
  *bytes = text ? reinterpret_cast<const char *>(text) : "";
  return 1;
}

// The copy comes from malloc, outside the counted memory, and belongs to the caller until
// ScriptFreeString. A zero byte within the text is copied as well and would end it early for C
// string functions.
int ScriptPopStringCopy(ScriptContext *context, char **copy) {
  const char *bytes;
  uint64_t length;
  if (!ScriptPopString(context, &bytes, &length)) return 0;
  char *text = static_cast<char *>(malloc(length + 1));
  if (!text) {
    ScriptReportOutOfMemory(context);
    return 0;
  }
  if (length) memcpy(text, bytes, length);
  text[length] = 0;
  *copy = text;
  return 1;
}

void ScriptFreeString(char *copy) { free(copy); }

int ScriptPopHandle(ScriptContext *context, void **pointer) {
  uint64_t *slot;
  uint8_t *flag;
  if (!ScriptNextArgument(context, &slot, &flag)) return 0;
  if (!*flag || *slot >= context->heapCount) return 0;
  const ScriptHeapEntry *entry = &context->heap[*slot];
  if (entry->kind == HEAP_NULL) {
    *pointer = nullptr;
    return 1;
  }
  if (entry->kind != TOKEN_HANDLETYPE) return 0;
  *pointer = reinterpret_cast<void *>(entry->b);
  return 1;
}

// The entry is pinned so that it outlives the argument slot; a successful call needs one
// ScriptHeapUnpin to match.
int ScriptPopHeapReference(ScriptContext *context, uint64_t *index) {
  uint64_t *slot;
  uint8_t *flag;
  if (!ScriptNextArgument(context, &slot, &flag)) return 0;
  if (*slot >= context->heapCount || context->heap[*slot].pins >= ScriptPinLimit) return 0;
  context->heap[*slot].pins++;
  *index = *slot;
  return 1;
}

// The struct group of ScriptReadArguments: the format after "(", up to ")".
static int ScriptReadStructGroup(ScriptContext *context, const char **format, va_list *arguments) {
  uint64_t *slot;
  uint8_t *flag;
  if (!ScriptNextArgument(context, &slot, &flag)) return 0;
  uint64_t index = *slot;
  if (index >= context->heapCount || context->heap[index].pins >= ScriptPinLimit) return 0;
  // Pinned while the group is read; the loop is left only by break, so the decrement after it
  // drops the pin in every case.
  context->heap[index].pins++;
  int result = 0;
  bool reported = false;
  for (uint64_t field = 0;; field++) {
    char letter = **format;
    // The terminator is not stepped over, so a format without a closing bracket ends the group
    // with 0 and the caller's loop still stops at it.
    if (letter) (*format)++;
    if (letter == ')') {
      result = 1;
      break;
    }
    const ScriptHeapEntry *entry = &context->heap[index];
    if (letter == 'i' || letter == 'u') {
      uint32_t *out = va_arg(*arguments, uint32_t *);
      // A null struct is accepted and gives 0 for each field asked for; 'n' tells it apart from a
      // struct of zeros.
      if (index == 0) {
        *out = 0;
        continue;
      }
      if (entry->kind != TOKEN_STRUCT || field >= entry->a) {
        if (!reported) ScriptReportRuntimeError(context, 0, "The script was malformed.\n");
        reported = true;
        break;
      }
      *out = static_cast<uint32_t>(ScriptStructFields(entry)[field]);
    } else if (letter == 'n') {
      bool *out = va_arg(*arguments, bool *);
      if (out) *out = index == 0;
    } else if (letter == '-') {
      // Skips a field: "(i-u)" reads fields 0 and 2.
      continue;
    } else {
      break;
    }
  }
  context->heap[index].pins--;
  return result;
}

// Letters go from the last argument to the first: "iS" reads 32 bits from the top slot and a
// string from the one below. Reading stops at the first failure, and values already stored stay
// stored.
int ScriptReadArguments(ScriptContext *context, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = 1;
  while (*format && result) {
    char letter = *format++;
    switch (letter) {
      case 'I':
      case 'U':
        result = ScriptPopUnsigned(context, va_arg(arguments, uint64_t *));
        break;
      case 'i':
      case 'u':
        result = ScriptPopUint32(context, va_arg(arguments, uint32_t *));
        break;
      case 'F':
        result = ScriptPopFloat(context, va_arg(arguments, double *));
        break;
      case 'b':
        result = ScriptPopBool(context, va_arg(arguments, bool *));
        break;
      case 'S': {
        // The two pointers are fetched in separate statements because the order in which call
        // arguments are evaluated is not fixed.
        const char **bytes = va_arg(arguments, const char **);
        uint64_t *length = va_arg(arguments, uint64_t *);
        result = ScriptPopString(context, bytes, length);
        break;
      }
      case 'h':
        result = ScriptPopHandle(context, va_arg(arguments, void **));
        break;
      case '(':
        // Format and argument list go by address so that the group's progress carries over to this
        // loop.
        result = ScriptReadStructGroup(context, &format, &arguments);
        break;
      default:
        result = 0;
        break;
    }
  }
  va_end(arguments);
  return result;
}

// {====== Struct fields ======}

static const ScriptHeapEntry *ScriptStructEntry(ScriptContext *context, uint64_t structure) {
  // The pointer returned leads into the table, so it is good only until an allocation moves it.
  if (structure == 0) {
    ScriptReportRuntimeError(context, 0, "Structure is null.");
    return nullptr;
  }
  if (structure >= context->heapCount || context->heap[structure].kind != TOKEN_STRUCT) {
    ScriptReportRuntimeError(context, 0, "The script was malformed.\n");
    return nullptr;
  }
  return &context->heap[structure];
}

int ScriptReadStructFieldString(ScriptContext *context, uint64_t structure, uint64_t field, const char **bytes,
                                uint64_t *length) {
  const ScriptHeapEntry *entry = ScriptStructEntry(context, structure);
  if (!entry || field >= entry->a) return 0;
  const uint8_t *text;
  if (!ScriptFlattenString(context, ScriptStructFields(entry)[field], &text, length)) return 0;
  *bytes = text ? reinterpret_cast<const char *>(text) : "";
  return 1;
}

int ScriptReadStructFieldInt32(ScriptContext *context, uint64_t structure, uint64_t field, int32_t *value) {
  const ScriptHeapEntry *entry = ScriptStructEntry(context, structure);
  if (!entry || field >= entry->a) return 0;
  *value = static_cast<int32_t>(static_cast<uint32_t>(ScriptStructFields(entry)[field]));
  return 1;
}

int ScriptReadStructFieldUint32(ScriptContext *context, uint64_t structure, uint64_t field, uint32_t *value) {
  const ScriptHeapEntry *entry = ScriptStructEntry(context, structure);
  if (!entry || field >= entry->a) return 0;
  *value = static_cast<uint32_t>(ScriptStructFields(entry)[field]);
  return 1;
}

// {====== Results ======}

static int ScriptSetPending(ScriptContext *context, int kind, uint64_t value) {
  // Only notes the result on the current task, which must exist; a second setter replaces the
  // first. ScriptMarkRoots does not visit pendingValue, so an unpinned index has to reach the
  // stack before anything else allocates an entry.
  ScriptTask *task = context->currentTask;
  task->pendingKind = kind;
  task->pendingValue = value;
  return 1;
}

int ScriptReturnScalar(ScriptContext *context, uint64_t value) {
  return ScriptSetPending(context, SCRIPT_RETURN_SCALAR, value);
}

int ScriptReturnFloat(ScriptContext *context, double value) {
  uint64_t bits;
  memcpy(&bits, &value, 8);
  return ScriptSetPending(context, SCRIPT_RETURN_SCALAR, bits);
}

int ScriptReturnHeapReference(ScriptContext *context, uint64_t index) {
  return ScriptSetPending(context, SCRIPT_RETURN_REFERENCE, index);
}

int ScriptReturnBytes(ScriptContext *context, const void *bytes, uint64_t length) {
  // If this fails the index is 0 and outOfMemory is set, which makes ScriptPushCallbackResult stop
  // before it uses the value.
  uint64_t index = ScriptHeapNewString(context, bytes, length);
  return ScriptSetPending(context, SCRIPT_RETURN_REFERENCE, index);
}

int ScriptReturnStruct(ScriptContext *context, const uint64_t *fields, const uint8_t *flags, uint64_t count) {
  uint64_t index = ScriptHeapNewStruct(context, fields, flags, count);
  return ScriptSetPending(context, SCRIPT_RETURN_REFERENCE, index);
}

// ScriptHeapFreeEntry reads a and b back in this layout. On failure the destructor is not called,
// so the pointer is not taken over.
static uint64_t ScriptHeapNewHandle(ScriptContext *context, void *pointer, ScriptHandleDestructor destructor) {
  uint64_t index = ScriptHeapAllocate(context);
  if (!index) return 0;
  ScriptHeapEntry *entry = &context->heap[index];
  entry->kind = TOKEN_HANDLETYPE;
  entry->a = reinterpret_cast<uint64_t>(destructor);
  entry->b = reinterpret_cast<uint64_t>(pointer);
  return index;
}

int ScriptReturnHandle(ScriptContext *context, void *pointer, ScriptHandleDestructor destructor) {
  // A null pointer becomes the null reference without an entry, so its destructor is never called.
  uint64_t index = pointer ? ScriptHeapNewHandle(context, pointer, destructor) : 0;
  return ScriptSetPending(context, SCRIPT_RETURN_REFERENCE, index);
}

int ScriptReturnError(ScriptContext *context, const char *text) {
  uint64_t index = ScriptHeapNewString(context, text, strlen(text));
  return ScriptSetPending(context, SCRIPT_RETURN_ERROR, index);
}

// Comes after one of the other setters, as it keeps their value and only changes the kind: a
// reference becomes a successful reference, everything else a successful scalar.
int ScriptReturnSuccess(ScriptContext *context) {
  ScriptTask *task = context->currentTask;
  task->pendingKind =
      task->pendingKind == SCRIPT_RETURN_REFERENCE ? SCRIPT_RETURN_SUCCESS_REFERENCE : SCRIPT_RETURN_SUCCESS_SCALAR;
  return 1;
}

// {====== Value creators ======}

int ScriptCreateString(ScriptContext *context, const void *bytes, uint64_t length, uint64_t *index) {
  uint64_t created = ScriptHeapNewString(context, bytes, length);
  if (!created) return 0;
  // The pin holds the new entry, which no script value refers to yet, until ScriptHeapUnpin.
  // Setting 1 is enough because ScriptHeapAllocate hands entries out with 0 pins.
  context->heap[created].pins = 1;
  *index = created;
  return 1;
}

int ScriptCreateStruct(ScriptContext *context, const uint64_t *fields, const uint8_t *flags, uint64_t count,
                       uint64_t *index) {
  uint64_t created = ScriptHeapNewStruct(context, fields, flags, count);
  if (!created) return 0;
  context->heap[created].pins = 1;
  *index = created;
  return 1;
}

int ScriptCreateHandle(ScriptContext *context, void *pointer, ScriptHandleDestructor destructor, uint64_t *index) {
  if (!pointer) {
    *index = 0;
    return 1;
  }
  uint64_t created = ScriptHeapNewHandle(context, pointer, destructor);
  if (!created) return 0;
  context->heap[created].pins = 1;
  *index = created;
  return 1;
}

void ScriptHeapUnpin(ScriptContext *context, uint64_t index) {
  // An unpinned or out-of-range index is ignored, so the count cannot wrap below 0.
  if (index < context->heapCount && context->heap[index].pins) context->heap[index].pins--;
}

int ScriptPushCallbackResult(ScriptContext *context, int kind, uint64_t value) {
  // Must come first: a setter whose allocation failed has left index 0, which would otherwise pass
  // for a real null.
  if (context->outOfMemory) return SCRIPT_STOP;
  if (kind != SCRIPT_RETURN_SCALAR && kind != SCRIPT_RETURN_REFERENCE && kind != SCRIPT_RETURN_SUCCESS_SCALAR &&
      kind != SCRIPT_RETURN_SUCCESS_REFERENCE && kind != SCRIPT_RETURN_ERROR)
    return SCRIPT_CONTINUE;
  ScriptTask *task = context->currentTask;
  if (task->depth >= ScriptStackCapacity) {
    ScriptPrint("Evaluation stack overflow.\n");
    return SCRIPT_MALFORMED;
  }
  bool reference = kind != SCRIPT_RETURN_SCALAR && kind != SCRIPT_RETURN_SUCCESS_SCALAR;
  if (reference && value >= context->heapCount) return SCRIPT_MALFORMED;
  // An error whose value is 0 is pushed as the null reference itself, with no TOKEN_ERR entry.
  if (kind == SCRIPT_RETURN_ERROR && value == 0) {
    task->stack[task->depth] = 0;
    task->stackFlags[task->depth++] = 1;
    return SCRIPT_CONTINUE;
  }
  // The value goes on the stack before the wrapper is allocated, so that a collection run by that
  // allocation finds it as a root. The wrapper then takes over the same slot, and the depth grows
  // by one in all.
  task->stack[task->depth] = value;
  task->stackFlags[task->depth++] = reference;
  if (kind == SCRIPT_RETURN_SCALAR || kind == SCRIPT_RETURN_REFERENCE) return SCRIPT_CONTINUE;
  uint64_t index = ScriptHeapAllocate(context);
  if (!index) return SCRIPT_STOP;
  ScriptHeapEntry *entry = &context->heap[index];
  entry->kind = TOKEN_ERR;
  // Here a is 1 for success and 0 for an error.
  entry->a = kind != SCRIPT_RETURN_ERROR;
  entry->b = value;
  // Tells the marking whether b is an index or a plain number; only a successful scalar is the
  // latter.
  entry->referenceFlag = kind != SCRIPT_RETURN_SUCCESS_SCALAR;
  task->stack[task->depth - 1] = index;
  task->stackFlags[task->depth - 1] = 1;
  return SCRIPT_CONTINUE;
}
