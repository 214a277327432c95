// The one enumeration of the script language: token, syntax-node, type,
// opcode and heap-entry kinds share these 8-bit values, with a name table for printing.
#pragma once
#include <stdint.h>

// X(name, value) for every value in use. Values left out (5-19, 55-59, 75,
// 94-99, 115-119, 175-189, 206, 221 and 224 up) mean nothing; 0 is "no token"
// (a lexical error was reported) and, as a heap kind, a free entry.
#define SCRIPT_TOKEN_KINDS(X)                                                                                  \
  /* punctuation and literals */                                                                               \
  X(TOKEN_EOF, 1) X(TOKEN_IDENTIFIER, 2) X(TOKEN_STRING, 3) X(TOKEN_NUMBER, 4)                                 \
  X(TOKEN_ADD, 20) X(TOKEN_SUBTRACT, 21) X(TOKEN_MULTIPLY, 22) X(TOKEN_DIVIDE, 23) X(NODE_NEGATE, 24)          \
  X(TOKEN_LEFT_PAREN, 25) X(TOKEN_RIGHT_PAREN, 26) X(TOKEN_LEFT_BRACKET, 27) X(TOKEN_RIGHT_BRACKET, 28)        \
  X(TOKEN_LEFT_BRACE, 29) X(TOKEN_RIGHT_BRACE, 30) X(TOKEN_COMMA, 31) X(TOKEN_EQUALS, 32)                      \
  X(TOKEN_SEMICOLON, 33) X(TOKEN_GREATER, 34) X(TOKEN_LESS, 35) X(TOKEN_GREATER_EQUAL, 36)                     \
  X(TOKEN_LESS_EQUAL, 37) X(TOKEN_DOUBLE_EQUAL, 38) X(TOKEN_NOT_EQUAL, 39) X(TOKEN_LOGICAL_AND, 40)            \
  X(TOKEN_LOGICAL_OR, 41) X(TOKEN_ADD_EQUALS, 42) X(TOKEN_SUBTRACT_EQUALS, 43) X(TOKEN_MULTIPLY_EQUALS, 44)    \
  X(TOKEN_DIVIDE_EQUALS, 45) X(TOKEN_DOT, 46) X(TOKEN_COLON, 47) X(TOKEN_LOGICAL_NOT, 48)                      \
  X(TOKEN_SHIFT_LEFT, 49) X(TOKEN_SHIFT_RIGHT, 50) X(TOKEN_BITWISE_OR, 51) X(TOKEN_BITWISE_AND, 52)            \
  X(TOKEN_BITWISE_NOT, 53) X(TOKEN_BITWISE_XOR, 54)                                                            \
  /* syntax nodes */                                                                                           \
  X(NODE_ROOT, 60) X(NODE_FUNCTION_BODY, 61) X(NODE_FUNCTION_TYPE, 62) X(NODE_ARGUMENT, 63)                    \
  X(NODE_FUNCTION, 64) X(NODE_BLOCK, 65) X(NODE_IDENTIFIER, 66) X(NODE_CALL, 67) X(NODE_VARIABLE, 68)          \
  X(NODE_FUNCTION_POINTER_TYPE, 69) X(NODE_INTERPOLATION, 70) X(NODE_INDEX, 71) X(NODE_LIST_TYPE, 72)          \
  X(NODE_IMPORT_PATH, 73) X(NODE_LIST_LITERAL, 74) X(NODE_RETURN_VALUES, 76) X(NODE_DECLARATION_LIST, 77)      \
  X(NODE_DECLARATION_GROUP, 78) X(NODE_EXPRESSION_LIST, 79) X(NODE_FOR_IN, 80) X(NODE_TO_ERR, 81)              \
  X(NODE_IF_IN, 82) X(NODE_CONSTANT, 83) X(NODE_TO_ANYTYPE, 84) X(NODE_CAST_TYPE, 85) X(TOKEN_ZERO, 86)        \
  X(NODE_FOR_IN_VARIABLE, 87) X(NODE_TERNARY, 88) X(NODE_KEY_VALUE, 89) X(NODE_STRUCT_LITERAL, 90)             \
  X(NODE_QUALIFIED_TYPE, 91) X(NODE_MAP_INT_TYPE, 92) X(NODE_MAP_STR_TYPE, 93)                                 \
  /* opcodes only */                                                                                           \
  X(OP_DROP_LOCALS, 100) X(OP_RETURN, 101) X(OP_DROP, 102) X(OP_JUMP, 103) X(OP_CONCATENATE, 104)              \
  X(OP_INTERPOLATE_STR, 105) X(OP_INTERPOLATE_BOOL, 106) X(OP_INTERPOLATE_INT, 107)                            \
  X(OP_INTERPOLATE_FLOAT, 108) X(OP_DUPLICATE, 109) X(OP_SWAP, 110) X(OP_INTERPOLATE_LIST, 111)                \
  X(OP_ROTATE, 112) X(OP_CALL_NATIVE, 113) X(OP_END, 114)                                                      \
  X(OP_FLOAT_ADD, 120) X(OP_FLOAT_SUBTRACT, 121) X(OP_FLOAT_MULTIPLY, 122) X(OP_FLOAT_DIVIDE, 123)             \
  X(OP_FLOAT_NEGATE, 124) X(OP_FLOAT_GREATER, 125) X(OP_FLOAT_LESS, 126) X(OP_FLOAT_GREATER_EQUAL, 127)        \
  X(OP_FLOAT_LESS_EQUAL, 128) X(OP_FLOAT_EQUAL, 129) X(OP_FLOAT_NOT_EQUAL, 130) X(OP_STRING_EQUAL, 131)        \
  X(OP_STRING_NOT_EQUAL, 132) X(OP_STRUCT_STORE, 133) X(OP_LIST_STORE, 134) X(OP_MAP_INT_STORE, 135)           \
  X(OP_MAP_STR_STORE, 136) X(OP_LIST_LOAD, 137) X(OP_MAP_INT_LOAD, 138) X(OP_MAP_STR_LOAD, 139)                \
  X(OP_LIST_RESIZE, 140) X(OP_LIST_ADD, 141) X(OP_LIST_INSERT, 142) X(OP_LIST_INSERT_MANY, 143)                \
  X(OP_LIST_DELETE, 144) X(OP_LIST_DELETE_MANY, 145) X(OP_LIST_DELETE_LAST, 146) X(OP_DELETE_ALL, 147)         \
  X(OP_LIST_FIRST, 148) X(OP_LIST_LAST, 149) X(OP_LENGTH, 150) X(OP_FUNCTION_DISCARD, 151)                     \
  X(OP_FUNCTION_ASSERT, 152) X(OP_FUNCTION_CURRY, 153) X(OP_FUNCTION_ASYNC, 154)                               \
  X(OP_LIST_FIND_AND_DELETE, 155) X(OP_LIST_FIND, 156) X(OP_LIST_FIND_AND_DELETE_STR, 157)                     \
  X(OP_LIST_FIND_STR, 158) X(OP_ERR_ASSERT, 159) X(OP_ERR_SUCCESS, 160) X(OP_ERR_ERROR, 161)                   \
  X(OP_ERR_DEFAULT, 162) X(OP_INT_TO_FLOAT, 163) X(OP_FLOAT_TRUNCATE, 164) X(OP_ANYTYPE_CAST, 165)             \
  X(OP_MAP_INT_DELETE, 166) X(OP_MAP_STR_DELETE, 167) X(OP_MAP_INT_HAS, 168) X(OP_MAP_STR_HAS, 169)            \
  X(OP_MAP_INT_GET, 170) X(OP_MAP_STR_GET, 171) X(OP_STRING_BYTE, 172) X(OP_STRING_SLICE, 173)                 \
  X(OP_INT_TO_STRING, 174)                                                                                     \
  /* keywords and directives */                                                                                \
  X(TOKEN_IF, 190) X(TOKEN_WHILE, 191) X(TOKEN_FOR, 192) X(TOKEN_INT, 193) X(TOKEN_FLOAT, 194)                 \
  X(TOKEN_BOOL, 195) X(TOKEN_VOID, 196) X(TOKEN_RETURN, 197) X(TOKEN_ELSE, 198) X(TOKEN_EXTCALL, 199)          \
  X(TOKEN_STR, 200) X(TOKEN_FUNCTYPE, 201) X(TOKEN_NULL, 202) X(TOKEN_FALSE, 203) X(TOKEN_TRUE, 204)           \
  X(TOKEN_ASSERT, 205) X(TOKEN_STRUCT, 207) X(TOKEN_NEW, 208) X(TOKEN_OPTION, 209) X(TOKEN_IMPORT, 210)        \
  X(TOKEN_INLINE, 211) X(TOKEN_AWAIT, 212) X(TOKEN_TUPLE, 213) X(TOKEN_IN, 214) X(TOKEN_ERR, 215)              \
  X(TOKEN_SUCCESS, 216) X(TOKEN_RETERR, 217) X(TOKEN_INTTYPE, 218) X(TOKEN_HANDLETYPE, 219)                    \
  X(TOKEN_ANYTYPE, 220) X(TOKEN_BREAK, 222) X(TOKEN_CONTINUE, 223)

// Turns one row of the list into one enumerator: X(TOKEN_ADD, 20) becomes "TOKEN_ADD = 20,". The
// comma at the end of each expansion is what lets the hand-written heap kinds follow the list
// inside the braces.
#define SCRIPT_TOKEN_KIND_ENUMERATOR(name, value) name = value,
// The fixed uint8_t type keeps a kind in one byte, matching the kind field of the name table and
// the parameter of ScriptTokenKindName. A row with a value above 255 would not compile. Two rows
// with the same value would compile, though, and the name lookup, which stops at the first match,
// would then give the earlier name for both, so a new row needs a value that no other row has.
enum ScriptTokenKind : uint8_t {
  // The name table is expanded from this same list, so a row added, renamed or renumbered there
  // changes the constant and its printed name together. Rows have to stay in increasing order of
  // value, because the table takes over their order as it is.
  SCRIPT_TOKEN_KINDS(SCRIPT_TOKEN_KIND_ENUMERATOR)
  // Heap-entry kinds that have no token of their own.
  HEAP_FREE = 0,
  // Shares the value 1 with TOKEN_EOF, so a stored 1 can be told apart only by knowing whether it
  // is a heap entry's kind or a token's. The heap names are not in the list, so
  // ScriptTokenKindName gives "TOKEN_EOF" for this one and "(none)" for HEAP_FREE. Both names for
  // 1 cannot be case labels in the same switch.
  HEAP_NULL = 1,
};
#undef SCRIPT_TOKEN_KIND_ENUMERATOR

// The table fills its rows by position, as {value, "name"}, so the order of these two fields must
// match the row macro that builds it.
struct ScriptTokenKindRow {
  uint8_t kind;
  // Points to a string literal made from the constant's own spelling, so it lasts for the whole
  // program and must not be freed or written to.
  const char *name;
};

// Every value in use, in increasing order, 0 first as "(none)".
extern const ScriptTokenKindRow ScriptTokenKindTable[];
// Counts the rows, including the "(none)" row, and is the bound for a loop over the table, whose
// size is not visible from its declaration here. It is not the highest kind plus one: the values
// have gaps, so a kind cannot be used as an index. TOKEN_ADD, for example, has the value 20 but
// sits at index 5, after "(none)" and the kinds 1 to 4. This is why ScriptTokenKindName searches
// the rows.
extern const uint32_t ScriptTokenKindCount;

// The constant's name ("TOKEN_IF"), "(none)" for 0, or null for an unused value.
const char *ScriptTokenKindName(uint8_t kind);
