// String instructions of the script machine: literals, concatenation,
// interpolation, indexing, comparison, length, byte, slice and int:str().
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "script/token_kinds.h"
#include "script/vm_heap.h"

// {====== Shared operand readers ======}

int ScriptMachineStackOverflow(ScriptMachine *machine) {
  // The result is SCRIPT_STOP, so a handler can report and leave in a single return statement.
  ScriptReportRuntimeError(machine->context, machine->offset, "Stack overflow.\n");
  return SCRIPT_STOP;
}

// Reads the operand fromTop places below the top as one flat run of bytes. Anything other than a
// string reference gives SCRIPT_MALFORMED, and a failed flatten gives SCRIPT_STOP. Callers return
// either result unchanged and use bytes and length only after SCRIPT_CONTINUE.
int ScriptMachineString(ScriptMachine *machine, uint64_t fromTop, const uint8_t **bytes, uint64_t *length) {
  ScriptHeapEntry *entry = ScriptMachineReference(machine, ScriptMachineSlot(machine, fromTop));
  if (!entry || !ScriptKindIsString(entry->kind)) return SCRIPT_MALFORMED;
  if (!ScriptFlattenString(machine->context, ScriptMachineValue(machine, fromTop), bytes, length)) return SCRIPT_STOP;
  return SCRIPT_CONTINUE;
}

// Three outcomes share one number: a positive heap index, 0 for a null reference, and -1 for a
// slot that is no reference or has another kind. Callers must test for -1 before using the result
// as an index into the heap.
int64_t ScriptMachineEntryOfKind(ScriptMachine *machine, uint64_t fromTop, uint8_t kind) {
  ScriptHeapEntry *entry = ScriptMachineReference(machine, ScriptMachineSlot(machine, fromTop));
  if (!entry) return -1;
  uint64_t index = ScriptMachineValue(machine, fromTop);
  // Null is accepted before the kind is compared, so index 0 passes whichever kind the caller asks
  // for.
  if (index == 0) return 0;
  if (entry->kind != kind) return -1;
  return static_cast<int64_t>(index);
}

// Pushes (replacing count values) a new string made of up to three pieces.
static int ScriptMachineReplaceWithPieces(ScriptMachine *machine, uint64_t count, const uint8_t *first,
                                          uint64_t firstLength, const uint8_t *second, uint64_t secondLength,
                                          const uint8_t *third, uint64_t thirdLength) {
  ScriptContext *context = machine->context;
  uint64_t total = firstLength + secondLength + thirdLength;
  // The pieces are copied while the operands are still on the stack, and the stack changes only
  // once the new string exists. The pieces may therefore point into the operands or into a
  // caller's local buffer.
  uint8_t *bytes = static_cast<uint8_t *>(ScriptMemoryAllocate(context, total));
  if (!bytes) return SCRIPT_STOP;
  // Unused pieces arrive as a null pointer with length 0, and memcpy must not be given a null
  // pointer even for zero bytes.
  if (firstLength) memcpy(bytes, first, firstLength);
  if (secondLength) memcpy(bytes + firstLength, second, secondLength);
  if (thirdLength) memcpy(bytes + firstLength + secondLength, third, thirdLength);
  uint64_t index = ScriptHeapAdoptString(context, bytes, total);
  if (!index) return SCRIPT_STOP;
  ScriptMachineReplace(machine, count, index, 1);
  return SCRIPT_CONTINUE;
}

// {====== Strings ======}

// Writes the decimal text of value (as "%lld" gives it) to text, which holds
// at least 20 bytes; returns its length. Digits are made two at a time from
// the end, in unsigned arithmetic so that the most negative value works.
static uint64_t ScriptDecimalText(int64_t value, char *text) {
  // The two digits of a number n below 100 stand at n * 2 and n * 2 + 1, so one division by 100
  // yields two characters.
  static const char Pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char digits[20];
  // Negating after the cast to unsigned wraps instead of overflowing, so the lowest value gives
  // 9223372036854775808. That has 19 digits, which fits digits and leaves room in text for the
  // sign.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  uint64_t at = sizeof digits;
  // For 1234 the first round takes 34, reads '3' and '4' from places 68 and 69, and leaves 12. The
  // code after the loop then writes 12 from places 24 and 25.
  while (magnitude >= 100) {
    uint64_t pair = (magnitude % 100) * 2;
    magnitude /= 100;
    digits[--at] = Pairs[pair + 1];
    digits[--at] = Pairs[pair];
  }
  if (magnitude >= 10) {
    digits[--at] = Pairs[magnitude * 2 + 1];
    digits[--at] = Pairs[magnitude * 2];
  } else {
    // Zero also ends here, so the text has at least one digit.
    digits[--at] = static_cast<char>('0' + magnitude);
  }
  uint64_t length = 0;
  if (value < 0) text[length++] = '-';
  memcpy(text + length, digits + at, sizeof digits - at);
  return length + sizeof digits - at;
}

// The operand is a 32-bit length followed by that many bytes in the code itself. The second read
// depends on the first having moved past the length, and both are checked against the code before
// anything is allocated.
int ScriptStringLiteral(ScriptMachine *machine) {
  const uint8_t *operand;
  if (!ScriptMachineOperand(machine, 4, &operand)) return SCRIPT_MALFORMED;
  uint32_t length = ScriptReadU32(operand);
  const uint8_t *bytes;
  if (!ScriptMachineOperand(machine, length, &bytes)) return SCRIPT_MALFORMED;
  // The room check comes before the allocation, so a full stack stops the run without creating a
  // string.
  if (machine->task->depth >= ScriptStackCapacity) return ScriptMachineStackOverflow(machine);
  uint64_t index = ScriptHeapNewString(machine->context, bytes, length);
  if (!index) return SCRIPT_STOP;
  ScriptMachinePush(machine, index, 1);
  return SCRIPT_CONTINUE;
}

// The range check keeps an index past the heap from being read; such an index counts as no
// concatenation.
static bool ScriptIsConcatenation(const ScriptContext *context, uint64_t index) {
  return index < context->heapCount && context->heap[index].kind == OP_CONCATENATE;
}

// Joins two strings without copying them as a rule: the new entry only refers to its left and
// right parts, and the bytes are put together when ScriptFlattenString is asked for them. A
// program that builds a long text piece by piece thus avoids copying the whole text at each step.
int ScriptStringConcatenate(ScriptMachine *machine) {
  ScriptContext *context = machine->context;
  if (machine->task->depth < 2) return SCRIPT_MALFORMED;
  for (uint64_t i = 0; i < 2; i++) {
    ScriptHeapEntry *entry = ScriptMachineReference(machine, ScriptMachineSlot(machine, i));
    if (!entry || !ScriptKindIsString(entry->kind)) return SCRIPT_MALFORMED;
  }
  uint64_t left = ScriptMachineValue(machine, 1);
  uint64_t right = ScriptMachineValue(machine, 0);
  // When both sides are concatenations, the one with fewer bytes is flattened first, the right one
  // on a tie. With 1000 bytes on the left and 10 on the right, the right side is the one made
  // flat.
  if (ScriptIsConcatenation(context, left) && ScriptIsConcatenation(context, right)) {
    uint64_t shorter = context->heap[right].b <= context->heap[left].b ? right : left;
    const uint8_t *bytes;
    uint64_t length;
    if (!ScriptFlattenString(context, shorter, &bytes, &length)) return SCRIPT_STOP;
  }
  uint64_t total = ScriptStringLength(context, left) + ScriptStringLength(context, right);
  uint64_t index = ScriptHeapAllocate(context);
  if (!index) return SCRIPT_STOP;
  ScriptHeapEntry *entry = &context->heap[index];
  entry->kind = OP_CONCATENATE;
  // Both heap indexes share one field, left in the low 32 bits and right in the high 32, so they
  // have to stay below 2 to the power of 32. Parts 5 and 7 are stored as 5 + 7 * 4294967296.
  entry->a = left | (right << 32);
  // Keeping the total here lets the length be known without visiting the parts, and the choice of
  // the shorter side above reads it.
  entry->b = total;
  ScriptMachineReplace(machine, 2, index, 1);
  return SCRIPT_CONTINUE;
}

// The text of a list of non-reference items: "null", "[]" or "[ 1, 2 ]".
static int ScriptListText(ScriptMachine *machine, uint64_t fromTop, char **text, uint64_t *length) {
  ScriptContext *context = machine->context;
  int64_t list = ScriptMachineEntryOfKind(machine, fromTop, NODE_LIST_TYPE);
  if (list < 0) return SCRIPT_MALFORMED;
  // A null list hands back no buffer but the length 4, and the caller supplies the four letters of
  // null itself.
  if (list == 0) {
    *text = nullptr;
    *length = 4;
    return SCRIPT_CONTINUE;
  }
  const ScriptHeapEntry *entry = &context->heap[list];
  // Items that are references are refused, since their slots hold heap indexes and would print as
  // meaningless numbers.
  if (entry->referenceFlag) return SCRIPT_MALFORMED;
  uint32_t count = ScriptListCount(entry);
  // An item takes at most 20 characters and its separator 2, and the brackets with their spaces
  // take 4. One item needs at most 24 bytes, and 27 are reserved.
  uint64_t capacity = 5 + uint64_t(count) * 22;
  // A scratch buffer outside the counted memory, freed once the string is made.
  char *buffer = static_cast<char *>(malloc(capacity));
  if (!buffer) {
    ScriptReportOutOfMemory(context);
    return SCRIPT_STOP;
  }
  uint64_t used = 0;
  if (count == 0) {
    memcpy(buffer, "[]", 2);
    used = 2;
  } else {
    memcpy(buffer, "[ ", 2);
    used = 2;
    for (uint32_t i = 0; i < count; i++) {
      if (i) {
        memcpy(buffer + used, ", ", 2);
        used += 2;
      }
      used += ScriptDecimalText(static_cast<int64_t>(ScriptListItems(entry)[i]), buffer + used);
    }
    memcpy(buffer + used, " ]", 2);
    used += 2;
  }
  *text = buffer;
  *length = used;
  return SCRIPT_CONTINUE;
}

// The stack holds prefix, value and suffix, with the suffix on top; one new string replaces all
// three. The opcode decides how the value in the middle becomes text, and every case leaves its
// result in text and textLength for the shared join at the end.
int ScriptStringInterpolate(ScriptMachine *machine) {
  uint8_t opcode = machine->code[machine->offset];
  if (machine->task->depth < 3) return SCRIPT_MALFORMED;
  const uint8_t *prefix;
  uint64_t prefixLength;
  const uint8_t *suffix;
  uint64_t suffixLength;
  int read = ScriptMachineString(machine, 2, &prefix, &prefixLength);
  if (read != SCRIPT_CONTINUE) return read;
  read = ScriptMachineString(machine, 0, &suffix, &suffixLength);
  if (read != SCRIPT_CONTINUE) return read;
  uint64_t value = ScriptMachineValue(machine, 1);
  char small[64];
  const uint8_t *text = reinterpret_cast<const uint8_t *>(small);
  uint64_t textLength = 0;
  char *listText = nullptr;
  switch (opcode) {
    case OP_INTERPOLATE_STR:
      read = ScriptMachineString(machine, 1, &text, &textLength);
      if (read != SCRIPT_CONTINUE) return read;
      break;
    case OP_INTERPOLATE_BOOL:
      text = reinterpret_cast<const uint8_t *>(value ? "true" : "false");
      textLength = value ? 4 : 5;
      break;
    case OP_INTERPOLATE_INT:
      textLength = ScriptDecimalText(static_cast<int64_t>(value), small);
      break;
    case OP_INTERPOLATE_FLOAT: {
      double number;
      memcpy(&number, &value, 8);
      // "%f" of a large double runs to over 300 digits; only the first 29 are kept.
      char wide[400];
      // The longest finite double needs 317 characters: a sign, 309 digits, the point and six
      // decimals. It fits wide whole, so written is also the number of characters stored. For 1.5
      // the text is 1.500000 and textLength is 8.
      int written = snprintf(wide, sizeof wide, "%f", number);
      textLength = written < 29 ? static_cast<uint64_t>(written) : 29;
      memcpy(small, wide, textLength);
      break;
    }
    default: {  // OP_INTERPOLATE_LIST
      read = ScriptListText(machine, 1, &listText, &textLength);
      if (read != SCRIPT_CONTINUE) return read;
      text = listText ? reinterpret_cast<const uint8_t *>(listText) : reinterpret_cast<const uint8_t *>("null");
      break;
    }
  }
  int result = ScriptMachineReplaceWithPieces(machine, 3, prefix, prefixLength, text, textLength, suffix, suffixLength);
  // The join has copied the text by now, whether it succeeded or not. For the other opcodes and
  // for a null list the pointer is null, which free ignores.
  free(listText);
  return result;
}

int ScriptStringIndex(ScriptMachine *machine) {
  // The index on top must be a plain number, so a set reference flag is malformed code and not a
  // run-time error.
  if (machine->task->depth < 2 || ScriptMachineFlag(machine, 0)) return SCRIPT_MALFORMED;
  const uint8_t *bytes;
  uint64_t length;
  int read = ScriptMachineString(machine, 1, &bytes, &length);
  if (read != SCRIPT_CONTINUE) return read;
  int64_t index = static_cast<int64_t>(ScriptMachineValue(machine, 0));
  // The sign is tested first because the cast would turn -1 into a huge number. The last valid
  // index is length - 1, so an empty string has none.
  if (index < 0 || static_cast<uint64_t>(index) >= length) {
    ScriptReportRuntimeError(machine->context, machine->offset, "Index %ld out of bounds in string '%.*s' of length %ld.\n",
                             static_cast<long>(index), static_cast<int>(length), reinterpret_cast<const char *>(bytes),
                             static_cast<long>(length));
    return SCRIPT_STOP;
  }
  return ScriptMachineReplaceWithPieces(machine, 2, bytes + index, 1, nullptr, 0, nullptr, 0);
}

int ScriptStringCompare(ScriptMachine *machine) {
  if (machine->task->depth < 2) return SCRIPT_MALFORMED;
  const uint8_t *left;
  uint64_t leftLength;
  const uint8_t *right;
  uint64_t rightLength;
  int read = ScriptMachineString(machine, 1, &left, &leftLength);
  if (read != SCRIPT_CONTINUE) return read;
  read = ScriptMachineString(machine, 0, &right, &rightLength);
  if (read != SCRIPT_CONTINUE) return read;
  // Equal lengths are required before memcmp may read leftLength bytes from both sides. Two empty
  // strings are equal without their pointers being used.
  bool equal = leftLength == rightLength && (leftLength == 0 || memcmp(left, right, leftLength) == 0);
  // One handler serves both comparison opcodes and reads back its own opcode byte to tell whether
  // to invert the answer.
  bool result = machine->code[machine->offset] == OP_STRING_EQUAL ? equal : !equal;
  ScriptMachineReplace(machine, 2, result, 0);
  return SCRIPT_CONTINUE;
}

// Replaces a string, list or map by its length as a plain number. A concatenation is measured
// without being flattened, and a null reference counts as length 0 instead of stopping the run.
int ScriptValueLength(ScriptMachine *machine) {
  if (machine->task->depth < 1) return SCRIPT_MALFORMED;
  ScriptHeapEntry *entry = ScriptMachineReference(machine, ScriptMachineSlot(machine, 0));
  if (!entry) return SCRIPT_MALFORMED;
  uint64_t length;
  if (entry->kind == TOKEN_STR || entry->kind == OP_CONCATENATE) {
    length = ScriptStringLength(machine->context, ScriptMachineValue(machine, 0));
  } else if (entry->kind == NODE_LIST_TYPE) {
    length = ScriptListCount(entry);
  } else if (entry->kind == NODE_MAP_INT_TYPE || entry->kind == NODE_MAP_STR_TYPE) {
    length = ScriptMapCount(entry);
  } else if (entry->kind == HEAP_NULL) {
    length = 0;
  } else {
    return SCRIPT_MALFORMED;
  }
  ScriptMachineReplace(machine, 1, length, 0);
  return SCRIPT_CONTINUE;
}

int ScriptStringByte(ScriptMachine *machine) {
  if (machine->task->depth < 2 || ScriptMachineFlag(machine, 0)) return SCRIPT_MALFORMED;
  const uint8_t *bytes;
  uint64_t length;
  int read = ScriptMachineString(machine, 1, &bytes, &length);
  if (read != SCRIPT_CONTINUE) return read;
  int64_t index = static_cast<int64_t>(ScriptMachineValue(machine, 0));
  // Unlike indexing, an index outside the string is no error here: it gives -1, which cannot be
  // mistaken for a byte, as those are 0 to 255.
  int64_t value = index < 0 || static_cast<uint64_t>(index) >= length ? -1 : bytes[index];
  ScriptMachineReplace(machine, 2, static_cast<uint64_t>(value), 0);
  return SCRIPT_CONTINUE;
}

int ScriptStringSlice(ScriptMachine *machine) {
  if (machine->task->depth < 3 || ScriptMachineFlag(machine, 0) || ScriptMachineFlag(machine, 1))
    return SCRIPT_MALFORMED;
  const uint8_t *bytes;
  uint64_t length;
  int read = ScriptMachineString(machine, 2, &bytes, &length);
  if (read != SCRIPT_CONTINUE) return read;
  // The start lies on top of the end. Both are kept unsigned, so a negative bound becomes a huge
  // number and fails the range check below without a test of its own.
  uint64_t start = ScriptMachineValue(machine, 0);
  uint64_t end = ScriptMachineValue(machine, 1);
  if (!(start <= end && end <= length)) {
    ScriptReportRuntimeError(machine->context, 0, "The slice range (%ld..%ld) is invalid for the string of length %ld.\n",
                             static_cast<long>(start), static_cast<long>(end), static_cast<long>(length));
    return SCRIPT_STOP;
  }
  // The end is exclusive: start 1 and end 3 of hello give el, and equal bounds give an empty
  // string.
  return ScriptMachineReplaceWithPieces(machine, 3, bytes + start, end - start, nullptr, 0, nullptr, 0);
}

int ScriptIntegerToString(ScriptMachine *machine) {
  if (machine->task->depth < 1 || ScriptMachineFlag(machine, 0)) return SCRIPT_MALFORMED;
  uint64_t value = ScriptMachineValue(machine, 0);
  // The comparison is unsigned, so negative numbers are refused along with those above 255. The
  // cast in the message turns them back, and -1 is shown as -1.
  if (value > 255) {
    char text[32];
    int length = snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    ScriptReportRuntimeError(machine->context, 0, "The byte %.*s is not in the range (0..255).\n", length, text);
    return SCRIPT_STOP;
  }
  uint8_t byte = static_cast<uint8_t>(value);
  // The result is one raw byte and not decimal text: 65 gives the string A. The address of a local
  // is fine here because the bytes are copied before the call returns.
  return ScriptMachineReplaceWithPieces(machine, 1, &byte, 1, nullptr, 0, nullptr, 0);
}
