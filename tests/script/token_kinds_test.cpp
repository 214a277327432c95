// The shared kind numbers of the script language and their name table:
// which values are in use and what each constant is called.
#include "script/token_kinds.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

// Pins the numbering of the kinds from several sides. One test walks the 256 byte values and
// expects a missing name exactly inside the listed gaps, while the other checks the order of the
// table and compares sampled constants with literal numbers and names. A new kind placed in a gap
// therefore needs that range shortened or split here.
TEST(ScriptTokenKinds, UnusedValuesHaveNoName) {
  struct Range {
    // Both ends belong to the gap, so {75, 75} is the single value 75.
    int first, last;
  } unused[] = {{5, 19}, {55, 59}, {75, 75}, {94, 99}, {115, 119}, {175, 189}, {206, 206}, {221, 221}, {224, 255}};
  for (int value = 0; value < 256; value++) {
    bool isUnused = false;
    for (const Range &r : unused) isUnused = isUnused || (value >= r.first && value <= r.last);
    EXPECT_EQ(ScriptTokenKindName(static_cast<uint8_t>(value)) == nullptr, isUnused) << value;
  }
}

TEST(ScriptTokenKinds, TableIsOrderedAndAgreesWithTheConstants) {
  // Starts at 1 because each entry is compared with the one before it. Strict order also rules out
  // two entries for one value.
  for (uint32_t i = 1; i < ScriptTokenKindCount; i++)
    EXPECT_LT(ScriptTokenKindTable[i - 1].kind, ScriptTokenKindTable[i].kind) << ScriptTokenKindTable[i].name;

  struct Case {
    uint8_t kind;
    int value;
    const char *name;
  } cases[] = {
      {HEAP_FREE, 0, "(none)"},           {HEAP_NULL, 1, "TOKEN_EOF"},
      {TOKEN_NUMBER, 4, "TOKEN_NUMBER"},  {TOKEN_ADD, 20, "TOKEN_ADD"},
      {NODE_NEGATE, 24, "NODE_NEGATE"},   {TOKEN_BITWISE_XOR, 54, "TOKEN_BITWISE_XOR"},
      {NODE_ROOT, 60, "NODE_ROOT"},       {NODE_INTERPOLATION, 70, "NODE_INTERPOLATION"},
      {NODE_RETURN_VALUES, 76, "NODE_RETURN_VALUES"}, {TOKEN_ZERO, 86, "TOKEN_ZERO"},
      {NODE_MAP_STR_TYPE, 93, "NODE_MAP_STR_TYPE"}, {OP_DROP_LOCALS, 100, "OP_DROP_LOCALS"},
      {OP_END, 114, "OP_END"},            {OP_FLOAT_ADD, 120, "OP_FLOAT_ADD"},
      {OP_FLOAT_NOT_EQUAL, 130, "OP_FLOAT_NOT_EQUAL"}, {OP_DELETE_ALL, 147, "OP_DELETE_ALL"},
      {OP_LENGTH, 150, "OP_LENGTH"},      {OP_FUNCTION_ASYNC, 154, "OP_FUNCTION_ASYNC"},
      {OP_LIST_FIND_STR, 158, "OP_LIST_FIND_STR"}, {OP_ERR_DEFAULT, 162, "OP_ERR_DEFAULT"},
      {OP_ANYTYPE_CAST, 165, "OP_ANYTYPE_CAST"}, {OP_MAP_STR_GET, 171, "OP_MAP_STR_GET"},
      {OP_INT_TO_STRING, 174, "OP_INT_TO_STRING"}, {TOKEN_IF, 190, "TOKEN_IF"},
      {TOKEN_EXTCALL, 199, "TOKEN_EXTCALL"}, {TOKEN_ASSERT, 205, "TOKEN_ASSERT"},
      {TOKEN_STRUCT, 207, "TOKEN_STRUCT"}, {TOKEN_IMPORT, 210, "TOKEN_IMPORT"},
      {TOKEN_ANYTYPE, 220, "TOKEN_ANYTYPE"}, {TOKEN_CONTINUE, 223, "TOKEN_CONTINUE"},
  };
  // Value 0 has an entry called "(none)", so it is not a gap. Value 1 is reached through HEAP_NULL
  // but carries the name TOKEN_EOF.
  for (const Case &c : cases) {
    EXPECT_EQ(c.kind, c.value) << c.name;
    EXPECT_STREQ(ScriptTokenKindName(c.kind), c.name);
  }
  static_assert(sizeof(ScriptTokenKind) == 1, "the kinds are bytes");
}

}  // namespace
