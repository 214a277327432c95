// Value instructions of the script machine: structs, creating values with
// new, err and anytype values, function-value wrappers, and the handler table.
#include <string.h>

#include "script/codegen.h"
#include "script/task.h"
#include "script/token_kinds.h"
#include "script/types.h"
#include "script/vm_heap.h"

// Layout of an err entry: a tells success, b holds the value or, for a failure, the heap index of
// the error text, and referenceFlag tells whether b is a reference. The handlers below rely on
// this. Returns 0 when no entry could be allocated.
uint64_t ScriptHeapNewErr(ScriptContext *context, bool success, uint64_t value, uint8_t reference) {
  uint64_t index = ScriptHeapAllocate(context);
  if (!index) return 0;
  ScriptHeapEntry *entry = &context->heap[index];
  entry->kind = TOKEN_ERR;
  entry->a = success;
  entry->b = value;
  entry->referenceFlag = reference;
  return index;
}

// {====== Structs ======}

// The struct operand: its index, 0 after reporting a null struct, -1 when malformed.
static int64_t ScriptMachineStruct(ScriptMachine *machine, uint64_t fromTop) {
  // The result 0 means the error has already been reported, so callers turn it into SCRIPT_STOP
  // without a second message, and -1 into SCRIPT_MALFORMED.
  ScriptHeapEntry *entry = ScriptMachineReference(machine, ScriptMachineSlot(machine, fromTop));
  if (!entry) return -1;
  uint64_t index = ScriptMachineValue(machine, fromTop);
  if (index == 0) {
    ScriptReportRuntimeError(machine->context, machine->offset, "The struct is null.\n");
    return 0;
  }
  return entry->kind == TOKEN_STRUCT ? static_cast<int64_t>(index) : -1;
}

// Replaces the struct on top of the stack by one of its fields. The operand carries both the
// field's position and whether the code expects a reference there, and that expectation is checked
// against the flag stored with the field.
int ScriptStructLoad(ScriptMachine *machine) {
  const uint8_t *operand;
  if (!ScriptMachineOperand(machine, 2, &operand)) return SCRIPT_MALFORMED;
  int64_t field = static_cast<int16_t>(ScriptReadU16(operand));
  if (machine->task->depth < 1) return SCRIPT_MALFORMED;
  int64_t structure = ScriptMachineStruct(machine, 0);
  if (structure <= 0) return structure < 0 ? SCRIPT_MALFORMED : SCRIPT_STOP;
  const ScriptHeapEntry *entry = &machine->context->heap[structure];
  // Plain fields are numbered from 0 up and reference fields from -1 down, so the sign carries the
  // kind. Complementing gives the position back: -1 is reference field 0 and -3 is reference field
  // 2. Plain negation would leave field 0 without a reference form.
  uint8_t reference = field < 0;
  uint64_t position = static_cast<uint64_t>(reference ? ~field : field);
  // The entry's a is its number of fields, so this check has to come before the field or its flag
  // is read.
  if (position >= entry->a) return SCRIPT_MALFORMED;
  uint64_t value = ScriptStructFields(entry)[position];
  uint8_t flag = *ScriptStructFlag(entry, position);
  // The stored flag must match the expected one, with one exception: a field whose flag is clear
  // and whose value is 0 may be loaded as a reference and then reads as null. A plain load of a
  // field flagged as a reference is always malformed.
  if (flag != reference && !(reference && !flag && value == 0)) return SCRIPT_MALFORMED;
  ScriptMachineReplace(machine, 1, value, reference);
  return SCRIPT_CONTINUE;
}

// The struct lies on top and the value to store beneath it; both are popped and nothing is pushed
// in their place.
int ScriptStructStore(ScriptMachine *machine) {
  const uint8_t *operand;
  if (!ScriptMachineOperand(machine, 4, &operand)) return SCRIPT_MALFORMED;
  // The field number uses the same signed scheme as in loading, but takes four bytes here against
  // two there, so code that emits these instructions must keep the two widths apart.
  int64_t field = static_cast<int32_t>(ScriptReadU32(operand));
  if (machine->task->depth < 2) return SCRIPT_MALFORMED;
  int64_t structure = ScriptMachineStruct(machine, 0);
  if (structure <= 0) return structure < 0 ? SCRIPT_MALFORMED : SCRIPT_STOP;
  const ScriptHeapEntry *entry = &machine->context->heap[structure];
  uint8_t reference = field < 0;
  uint64_t position = static_cast<uint64_t>(reference ? ~field : field);
  // The value's own flag has to agree with the sign of the field number; otherwise a number could
  // later be followed as a heap index.
  if (position >= entry->a || ScriptMachineFlag(machine, 1) != reference) return SCRIPT_MALFORMED;
  // Value and flag are written together, because loading judges the field by both.
  ScriptStructFields(entry)[position] = ScriptMachineValue(machine, 1);
  *ScriptStructFlag(entry, position) = reference;
  machine->task->depth -= 2;
  return SCRIPT_CONTINUE;
}

// {====== new ======}

int ScriptNewValue(ScriptMachine *machine) {
  // Creates the value that a signed 16-bit operand names. From 0 up it is a struct with that many
  // fields; -1 and -2 are lists, -3 and -4 failed errs, -5 and -6 maps with integer keys, -7 and
  // -8 maps with string keys. In the list and map pairs the even number holds references.
  ScriptContext *context = machine->context;
  const uint8_t *operand;
  if (!ScriptMachineOperand(machine, 2, &operand)) return SCRIPT_MALFORMED;
  int64_t kind = static_cast<int16_t>(ScriptReadU16(operand));
  if (kind < -8) return SCRIPT_MALFORMED;
  // Room is demanded for every kind before the cases part, even for the errs, which replace a
  // value and do not make the stack deeper.
  if (machine->task->depth >= ScriptStackCapacity) return ScriptMachineStackOverflow(machine);
  if (kind >= 0) {
    // No field values or flags are passed along, only the count. A count of 0 is accepted too.
    uint64_t index = ScriptHeapNewStruct(context, nullptr, nullptr, static_cast<uint64_t>(kind));
    if (!index) return SCRIPT_STOP;
    ScriptMachinePush(machine, index, 1);
    return SCRIPT_CONTINUE;
  }
  if (kind == -3 || kind == -4) {
    // A failed err takes its error text from the stack, so the top must be a reference to an entry
    // within the heap. Whether that entry is a string is tested only when an assertion needs to
    // print it.
    if (machine->task->depth < 1 || !ScriptMachineFlag(machine, 0)) return SCRIPT_MALFORMED;
    if (ScriptMachineValue(machine, 0) >= context->heapCount) return SCRIPT_MALFORMED;
    uint64_t index = ScriptHeapNewErr(context, false, ScriptMachineValue(machine, 0), 1);
    if (!index) return SCRIPT_STOP;
    ScriptMachineReplace(machine, 1, index, 1);
    return SCRIPT_CONTINUE;
  }
  // The order of the tests matters, since each one relies on the earlier having failed: -5 is
  // below -2 but not below -6, so it makes a map with integer keys, while -7 fails both and makes
  // one with string keys.
  uint8_t entryKind = kind >= -2 ? NODE_LIST_TYPE : kind >= -6 ? NODE_MAP_INT_TYPE : NODE_MAP_STR_TYPE;
  uint8_t references = kind == -2 || kind == -6 || kind == -8;
  uint64_t index = ScriptHeapAllocate(context);
  if (!index) return SCRIPT_STOP;
  ScriptHeapEntry *entry = &context->heap[index];
  entry->kind = entryKind;
  // The flag describes the contents of the whole list or map, not the entry itself; the text form
  // of a list reads it to refuse references.
  entry->referenceFlag = references;
  ScriptMachinePush(machine, index, 1);
  return SCRIPT_CONTINUE;
}

// {====== err ======}

int ScriptErrWrap(ScriptMachine *machine) {
  // Turns the top value into a successful err that remembers whether the value was a reference, so
  // that unwrapping can restore the same flag.
  if (machine->task->depth < 1) return SCRIPT_MALFORMED;
  uint8_t flag = ScriptMachineFlag(machine, 0);
  // Only a reference has to lie within the heap; a plain number may be of any size.
  if (flag && ScriptMachineValue(machine, 0) >= machine->context->heapCount) return SCRIPT_MALFORMED;
  uint64_t index = ScriptHeapNewErr(machine->context, true, ScriptMachineValue(machine, 0), flag);
  if (!index) return SCRIPT_STOP;
  ScriptMachineReplace(machine, 1, index, 1);
  return SCRIPT_CONTINUE;
}

// The err operand: its index (0 for null), -1 when malformed.
static int64_t ScriptMachineErr(ScriptMachine *machine, uint64_t fromTop) {
  return ScriptMachineEntryOfKind(machine, fromTop, TOKEN_ERR);
}

// Unwraps a successful err into its value. A failed or null err is reported and stops the run,
// while an operand that is no err at all is malformed.
int ScriptErrAssert(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  if (machine->task->depth < 1) return SCRIPT_MALFORMED;
  int64_t err = ScriptMachineErr(machine, 0);
  if (err < 0) return SCRIPT_MALFORMED;
  if (err == 0) {
    ScriptReportRuntimeError(context, machine->offset, "Assertion failed. Unknown error.\n");
    return SCRIPT_STOP;
  }
  const ScriptHeapEntry *entry = &context->heap[err];
  if (!entry->a) {
    uint64_t text = entry->b;
    // For a failed err b is used as a heap index, so both its range and the kind of its entry are
    // checked before the text is read.
    if (text >= context->heapCount || !ScriptKindIsString(context->heap[text].kind)) return SCRIPT_MALFORMED;
    const uint8_t *bytes;
    uint64_t length;
    if (!ScriptFlattenString(context, text, &bytes, &length)) return SCRIPT_STOP;
    ScriptReportRuntimeError(context, machine->offset, "Assertion failed.\nThe error code is: '%.*s'.\n",
                             static_cast<int>(length), reinterpret_cast<const char *>(bytes));
    return SCRIPT_STOP;
  }
  // The value returns to the stack with the flag it was wrapped with, so a number stays a number
  // and a reference a reference.
  ScriptMachineReplace(machine, 1, entry->b, entry->referenceFlag);
  return SCRIPT_CONTINUE;
}

int ScriptErrSuccess(ScriptMachine *machine) {
  if (machine->task->depth < 1) return SCRIPT_MALFORMED;
  int64_t err = ScriptMachineErr(machine, 0);
  if (err < 0) return SCRIPT_MALFORMED;
  // A null err counts as a failure and gives false; it does not stop the run.
  bool success = err > 0 && machine->context->heap[err].a;
  ScriptMachineReplace(machine, 1, success, 0);
  return SCRIPT_CONTINUE;
}

// Replaces an err by its error text, always as a reference: the stored text for a failure, a null
// reference for a success, and a new string for a null err, which has no text of its own.
int ScriptErrError(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  if (machine->task->depth < 1) return SCRIPT_MALFORMED;
  int64_t err = ScriptMachineErr(machine, 0);
  if (err < 0) return SCRIPT_MALFORMED;
  if (err == 0) {
    uint64_t text = ScriptHeapNewString(context, "UNKNOWN", 7);
    if (!text) return SCRIPT_STOP;
    ScriptMachineReplace(machine, 1, text, 1);
    return SCRIPT_CONTINUE;
  }
  const ScriptHeapEntry *entry = &context->heap[err];
  // Index 0 with the flag set is the null reference, so a success yields null instead of exposing
  // its value as if it were a text.
  ScriptMachineReplace(machine, 1, entry->a ? 0 : entry->b, 1);
  return SCRIPT_CONTINUE;
}

// The err lies beneath the default value. A success yields its own value and a failed or null err
// the default; either way two values become one, and the flag travels with the value chosen.
int ScriptErrDefault(ScriptMachine *machine) {
  if (machine->task->depth < 2) return SCRIPT_MALFORMED;
  int64_t err = ScriptMachineErr(machine, 1);
  if (err < 0) return SCRIPT_MALFORMED;
  if (err > 0 && machine->context->heap[err].a) {
    const ScriptHeapEntry *entry = &machine->context->heap[err];
    ScriptMachineReplace(machine, 2, entry->b, entry->referenceFlag);
  } else {
    ScriptMachineReplace(machine, 2, ScriptMachineValue(machine, 0), ScriptMachineFlag(machine, 0));
  }
  return SCRIPT_CONTINUE;
}

// {====== anytype ======}

// The type a 64-bit operand names: an index into the builder's type table.
static const ScriptNode *ScriptMachineType(ScriptMachine *machine) {
  const uint8_t *operand;
  if (!ScriptMachineOperand(machine, 8, &operand)) return nullptr;
  // The index is checked against typeCount before the table is read. Callers treat the null result
  // as malformed code.
  uint64_t index = ScriptReadU64(operand);
  const FunctionBuilder *builder = machine->context->builder;
  if (index >= builder->typeCount) return nullptr;
  return builder->types[index];
}

int ScriptAnytypeWrap(ScriptMachine *machine) {
  // Reading the type moves the position past its operand, so the start is kept here to read the
  // same index again when the entry is filled.
  uint64_t typeOperand = machine->position;
  const ScriptNode *type = ScriptMachineType(machine);
  if (!type || machine->task->depth < 1) return SCRIPT_MALFORMED;
  // Whether the wrapped value is marked as a reference follows from its type, not from the flag in
  // the stack slot.
  uint8_t reference = ScriptTypeIsReference(type);
  if (ScriptMachineFlag(machine, 0) && ScriptMachineValue(machine, 0) >= machine->context->heapCount)
    return SCRIPT_MALFORMED;
  uint64_t index = ScriptHeapAllocate(machine->context);
  if (!index) return SCRIPT_STOP;
  ScriptHeapEntry *entry = &machine->context->heap[index];
  entry->kind = TOKEN_ANYTYPE;
  // The entry stores the type's index and not a pointer to it; a later cast looks the type up in
  // the builder's table again.
  entry->a = ScriptReadU64(machine->code + typeOperand);
  entry->b = ScriptMachineValue(machine, 0);
  entry->referenceFlag = reference;
  ScriptMachineReplace(machine, 1, index, 1);
  return SCRIPT_CONTINUE;
}

// Unwraps an anytype value if it was wrapped with an equal type. Null and a different type are
// run-time errors with a message, while a wrong kind of operand is malformed code.
int ScriptAnytypeCast(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  const ScriptNode *type = ScriptMachineType(machine);
  if (!type || machine->task->depth < 1) return SCRIPT_MALFORMED;
  int64_t value = ScriptMachineEntryOfKind(machine, 0, TOKEN_ANYTYPE);
  if (value < 0) return SCRIPT_MALFORMED;
  if (value == 0) {
    ScriptReportRuntimeError(context, machine->offset, "The object is null.\n");
    return SCRIPT_STOP;
  }
  const ScriptHeapEntry *entry = &context->heap[value];
  if (entry->a >= context->builder->typeCount) return SCRIPT_MALFORMED;
  // The types themselves are compared, not their indexes, so two table places that hold equal
  // types match each other.
  if (!ScriptTypeEquals(type, context->builder->types[entry->a])) {
    ScriptReportRuntimeError(context, machine->offset, "Invalid cast.\n");
    return SCRIPT_STOP;
  }
  ScriptMachineReplace(machine, 1, entry->b, entry->referenceFlag);
  return SCRIPT_CONTINUE;
}

// {====== Function values ======}

// OP_FUNCTION_DISCARD, OP_FUNCTION_ASSERT (ref f) and OP_FUNCTION_CURRY (ref f, x).
int ScriptFunctionWrap(ScriptMachine *machine) {
  uint8_t opcode = machine->code[machine->offset];
  // Currying takes the function and its argument, the others the function alone. As the argument
  // lies on top, the function is at taken - 1 in both cases: place 1 for a curry and place 0
  // otherwise.
  uint64_t taken = opcode == OP_FUNCTION_CURRY ? 2 : 1;
  if (machine->task->depth < taken) return SCRIPT_MALFORMED;
  if (!ScriptMachineReference(machine, ScriptMachineSlot(machine, taken - 1))) return SCRIPT_MALFORMED;
  uint64_t index = ScriptHeapAllocate(machine->context);
  if (!index) return SCRIPT_STOP;
  ScriptHeapEntry *entry = &machine->context->heap[index];
  // The opcode doubles as the kind of the entry, so a wrapper records by itself which of the three
  // it is.
  entry->kind = opcode;
  entry->a = ScriptMachineValue(machine, taken - 1);
  // Only a curry fills b and the flag, which hold the bound argument and whether it is a
  // reference.
  if (opcode == OP_FUNCTION_CURRY) {
    entry->b = ScriptMachineValue(machine, 0);
    entry->referenceFlag = ScriptMachineFlag(machine, 0);
  }
  ScriptMachineReplace(machine, taken, index, 1);
  return SCRIPT_CONTINUE;
}

// {====== Handler table ======}

static constexpr ScriptHandlerTable ScriptBuildHeapInstructions() {
  // The table starts out zeroed, so an opcode without a line below keeps an empty handler. Where
  // several opcodes share a handler of this kind, such as the interpolations or the function
  // wrappers, it reads its opcode from the code to tell them apart.
  ScriptHandlerTable table = {};
  table.handlers[TOKEN_STRING] = ScriptStringLiteral;
  table.handlers[OP_CONCATENATE] = ScriptStringConcatenate;
  table.handlers[OP_INTERPOLATE_STR] = ScriptStringInterpolate;
  table.handlers[OP_INTERPOLATE_BOOL] = ScriptStringInterpolate;
  table.handlers[OP_INTERPOLATE_INT] = ScriptStringInterpolate;
  table.handlers[OP_INTERPOLATE_FLOAT] = ScriptStringInterpolate;
  table.handlers[OP_INTERPOLATE_LIST] = ScriptStringInterpolate;
  table.handlers[NODE_INDEX] = ScriptStringIndex;
  table.handlers[OP_STRING_EQUAL] = ScriptStringCompare;
  table.handlers[OP_STRING_NOT_EQUAL] = ScriptStringCompare;
  table.handlers[OP_LENGTH] = ScriptValueLength;
  table.handlers[OP_STRING_BYTE] = ScriptStringByte;
  table.handlers[OP_STRING_SLICE] = ScriptStringSlice;
  table.handlers[OP_INT_TO_STRING] = ScriptIntegerToString;
  table.handlers[OP_LIST_LOAD] = ScriptListLoad;
  table.handlers[OP_LIST_STORE] = ScriptListStore;
  table.handlers[OP_LIST_RESIZE] = ScriptListResize;
  table.handlers[OP_LIST_ADD] = ScriptListAdd;
  table.handlers[OP_LIST_INSERT] = ScriptListInsert;
  table.handlers[OP_LIST_INSERT_MANY] = ScriptListInsertMany;
  table.handlers[OP_LIST_DELETE] = ScriptListDelete;
  table.handlers[OP_LIST_DELETE_MANY] = ScriptListDelete;
  table.handlers[OP_LIST_DELETE_LAST] = ScriptListDeleteLast;
  table.handlers[OP_DELETE_ALL] = ScriptDeleteAll;
  table.handlers[OP_LIST_FIRST] = ScriptListEnd;
  table.handlers[OP_LIST_LAST] = ScriptListEnd;
  table.handlers[OP_LIST_FIND] = ScriptListFind;
  table.handlers[OP_LIST_FIND_STR] = ScriptListFind;
  table.handlers[OP_LIST_FIND_AND_DELETE] = ScriptListFind;
  table.handlers[OP_LIST_FIND_AND_DELETE_STR] = ScriptListFind;
  table.handlers[OP_MAP_INT_STORE] = ScriptMapStore;
  table.handlers[OP_MAP_STR_STORE] = ScriptMapStore;
  table.handlers[OP_MAP_INT_LOAD] = ScriptMapLoad;
  table.handlers[OP_MAP_STR_LOAD] = ScriptMapLoad;
  table.handlers[OP_MAP_INT_DELETE] = ScriptMapDelete;
  table.handlers[OP_MAP_STR_DELETE] = ScriptMapDelete;
  table.handlers[OP_MAP_INT_HAS] = ScriptMapHas;
  table.handlers[OP_MAP_STR_HAS] = ScriptMapHas;
  table.handlers[OP_MAP_INT_GET] = ScriptMapGet;
  table.handlers[OP_MAP_STR_GET] = ScriptMapGet;
  table.handlers[TOKEN_DOT] = ScriptStructLoad;
  table.handlers[OP_STRUCT_STORE] = ScriptStructStore;
  table.handlers[TOKEN_NEW] = ScriptNewValue;
  table.handlers[NODE_TO_ERR] = ScriptErrWrap;
  table.handlers[OP_ERR_ASSERT] = ScriptErrAssert;
  table.handlers[OP_ERR_SUCCESS] = ScriptErrSuccess;
  table.handlers[OP_ERR_ERROR] = ScriptErrError;
  table.handlers[OP_ERR_DEFAULT] = ScriptErrDefault;
  table.handlers[NODE_TO_ANYTYPE] = ScriptAnytypeWrap;
  table.handlers[OP_ANYTYPE_CAST] = ScriptAnytypeCast;
  table.handlers[OP_FUNCTION_DISCARD] = ScriptFunctionWrap;
  table.handlers[OP_FUNCTION_ASSERT] = ScriptFunctionWrap;
  table.handlers[OP_FUNCTION_CURRY] = ScriptFunctionWrap;
  return table;
}

// The table is built from constants and never changes afterwards, so handlers must keep their
// state in the machine or its context.
const ScriptHandlerTable ScriptHeapInstructions = ScriptBuildHeapInstructions();
