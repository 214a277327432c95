// Code-generator conformance: small programs and the exact code they compile
// to where its shape is fixed (layout of bodies and blocks, slots, jump
// targets, constant folding and its absence, stores, loops), and line rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/disassemble.h"
#include "tests/script/compile_test_support.h"

namespace {

// A function's code without the heading and the line annotations, global
// slots of "__input__" written as $n (its first global plus n).
std::string CodeShape(CompiledScript &script, const char *function) {
  // Offsets in the listing already count from the function's first instruction, which is why the
  // expected code starts at 0. Only the heading and the line notes have to be removed. Global
  // slots stay as plain numbers here; the $n marks are resolved in the expected text by Globals.
  std::string code = script.Code(function), shape;
  size_t start = 0;
  while (start < code.size()) {
    size_t end = code.find('\n', start);
    // A last line without a line break runs to the end of the text. The next start then lies past
    // the size, which ends the loop.
    if (end == std::string::npos) end = code.size();
    std::string line = code.substr(start, end - start);
    start = end + 1;
    // With position 0, rfind can match only at the very start of the line, so this is a prefix
    // test.
    if (line.rfind("function ", 0) == 0) continue;
    // The cut begins at the two blanks before the semicolon, so no trailing space is left to upset
    // the exact comparison. The first match counts, so a string literal in a test program must not
    // contain this text.
    size_t note = line.find("  ; line");
    if (note != std::string::npos) line.resize(note);
    shape += line + "\n";
  }
  return shape;
}

// Works on the expected text: each $n becomes the number of the slot n places after the input
// module's first global. If firstGlobal were 12, "$0" would become "12" and "$1" would become
// "13". The table can therefore name a function's slot without knowing how many globals come
// before the input module's own.
std::string Globals(std::string text, const CompiledScript &script) {
  // Marks have a single digit, so $0 to $9 is the whole range. A mark such as "$12" would be read
  // as $1 followed by a 2.
  for (int n = 9; n >= 0; n--) {
    std::string mark = "$" + std::to_string(n);
    std::string slot = std::to_string(script.compilation.input.firstGlobal + n);
    // Each search starts again from the beginning. It still comes to an end, because the inserted
    // text holds no dollar sign and so cannot form a new mark.
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), slot);
  }
  return text;
}

struct ShapeCase {
  // Also becomes the name of the test once everything but letters and digits is dropped, so two
  // rows must differ in those characters.
  const char *name;
  // A whole program, which may also declare the types and functions that the checked function
  // uses.
  const char *source;
  const char *function;
  // The full listing, compared exactly. Offsets and jump targets count from the function's start,
  // so an instruction that grows or shrinks moves every number after it.
  const char *code;
};

// Negative slots are arguments, then locals: with two arguments, -1 and -2 are the arguments and
// -3 is the first local. A flag is 1 for a value such as a string, list, map, struct, err or
// anytype, and 0 for an int, bool or float. Offsets follow from instruction sizes: a body or block
// takes an opcode, a two-byte count and one byte per flag, so a body with two arguments fills 0 to
// 4 and the block starts at 5. A slot or jump operand has four bytes, a number eight.
const ShapeCase ShapeCases[] = {
    {"two arguments and one local", "void F(int a, str b) {\n  int c = a;\n}\n", "F",
     "     0  NODE_FUNCTION_BODY 2 [0 1]\n"
     "     5  NODE_BLOCK 1 [0]\n"
     "     9  NODE_IDENTIFIER -1\n"
     "    14  TOKEN_EQUALS -3\n"
     "    19  OP_DROP_LOCALS 1\n"
     "    22  OP_DROP_LOCALS 2\n"
     "    25  OP_RETURN\n"},
    {"a tuple stores its top value into the last target",
     "tuple[int, str] G() { return 1, \"x\"; }\nvoid F() {\n  int a; str b;\n  a, b = G();\n}\n", "F",
     "     0  NODE_FUNCTION_BODY 0 []\n"
     "     3  NODE_BLOCK 2 [0 1]\n"
     "     8  NODE_IDENTIFIER $0\n"
     "    13  NODE_CALL\n"
     "    14  TOKEN_EQUALS -2\n"
     "    19  TOKEN_EQUALS -1\n"
     "    24  OP_DROP_LOCALS 2\n"
     "    27  OP_DROP_LOCALS 0\n"
     "    30  OP_RETURN\n"},
    {"a list literal of strings is resized, then filled in order",
     "void F() { str[] l = [\"a\", \"b\", \"c\"]; }", "F",
     "     0  NODE_FUNCTION_BODY 0 []\n"
     "     3  NODE_BLOCK 1 [1]\n"
     "     7  TOKEN_NEW -2\n"
     "    10  OP_DUPLICATE\n"
     "    11  TOKEN_NUMBER 3\n"
     "    20  OP_LIST_RESIZE\n"
     "    21  OP_DUPLICATE\n"
     "    22  TOKEN_STRING \"a\"\n"
     "    28  OP_SWAP\n"
     "    29  TOKEN_NUMBER 0\n"
     "    38  OP_LIST_STORE\n"
     "    39  OP_DUPLICATE\n"
     "    40  TOKEN_STRING \"b\"\n"
     "    46  OP_SWAP\n"
     "    47  TOKEN_NUMBER 1\n"
     "    56  OP_LIST_STORE\n"
     "    57  OP_DUPLICATE\n"
     "    58  TOKEN_STRING \"c\"\n"
     "    64  OP_SWAP\n"
     "    65  TOKEN_NUMBER 2\n"
     "    74  OP_LIST_STORE\n"
     "    75  TOKEN_EQUALS -1\n"
     "    80  OP_DROP_LOCALS 1\n"
     "    83  OP_DROP_LOCALS 0\n"
     "    86  OP_RETURN\n"},
    {"break drops the locals of every block up to its loop",
     "void F() {\n  while true {\n    int a;\n    {\n      int b;\n      {\n        int c; int d;\n        break;\n"
     "      }\n    }\n  }\n}\n",
     "F",
     "     0  NODE_FUNCTION_BODY 0 []\n"
     "     3  NODE_BLOCK 0 []\n"
     "     6  TOKEN_NUMBER 1\n"
     "    15  TOKEN_IF -> 55\n"
     "    20  NODE_BLOCK 1 [0]\n"
     "    24  NODE_BLOCK 1 [0]\n"
     "    28  NODE_BLOCK 2 [0 0]\n"
     "    33  OP_DROP_LOCALS 4\n"
     "    36  OP_JUMP -> 55\n"
     "    41  OP_DROP_LOCALS 2\n"
     "    44  OP_DROP_LOCALS 1\n"
     "    47  OP_DROP_LOCALS 1\n"
     "    50  OP_JUMP -> 6\n"
     "    55  OP_DROP_LOCALS 0\n"
     "    58  OP_DROP_LOCALS 0\n"
     "    61  OP_RETURN\n"},
    {"if and else jump past each other",
     "void F(bool c) {\n  int x;\n  if c { x = 1; } else { x = 2; }\n}\n", "F",
     "     0  NODE_FUNCTION_BODY 1 [0]\n"
     "     4  NODE_BLOCK 1 [0]\n"
     "     8  NODE_BLOCK 0 []\n"
     "    11  NODE_IDENTIFIER -1\n"
     "    16  TOKEN_IF -> 46\n"
     "    21  NODE_BLOCK 0 []\n"
     "    24  TOKEN_NUMBER 1\n"
     "    33  TOKEN_EQUALS -2\n"
     "    38  OP_DROP_LOCALS 0\n"
     "    41  OP_JUMP -> 66\n"
     "    46  NODE_BLOCK 0 []\n"
     "    49  TOKEN_NUMBER 2\n"
     "    58  TOKEN_EQUALS -2\n"
     "    63  OP_DROP_LOCALS 0\n"
     "    66  OP_DROP_LOCALS 0\n"
     "    69  OP_DROP_LOCALS 1\n"
     "    72  OP_DROP_LOCALS 1\n"
     "    75  OP_RETURN\n"},
    {"a counted loop continues at its step", "void F() {\n  for int i = 0; i < 3; i = i + 1 {\n    continue;\n  }\n}\n",
     "F",
     "     0  NODE_FUNCTION_BODY 0 []\n"
     "     3  NODE_BLOCK 0 []\n"
     "     6  NODE_BLOCK 1 [0]\n"
     "    10  TOKEN_ZERO\n"
     "    11  TOKEN_EQUALS -1\n"
     "    16  NODE_IDENTIFIER -1\n"
     "    21  TOKEN_NUMBER 3\n"
     "    30  TOKEN_LESS\n"
     "    31  TOKEN_IF -> 75\n"
     "    36  NODE_BLOCK 0 []\n"
     "    39  OP_DROP_LOCALS 0\n"
     "    42  OP_JUMP -> 50\n"
     "    47  OP_DROP_LOCALS 0\n"
     "    50  NODE_IDENTIFIER -1\n"
     "    55  TOKEN_NUMBER 1\n"
     "    64  TOKEN_ADD\n"
     "    65  TOKEN_EQUALS -1\n"
     "    70  OP_JUMP -> 16\n"
     "    75  OP_DROP_LOCALS 1\n"
     "    78  OP_DROP_LOCALS 0\n"
     "    81  OP_DROP_LOCALS 0\n"
     "    84  OP_RETURN\n"},
    {"a for-in loop keeps its container and index in the two hidden slots",
     "void F(str[] l) {\n  for str s in l {\n  }\n}\n", "F",
     "     0  NODE_FUNCTION_BODY 1 [1]\n"
     "     4  NODE_BLOCK 0 []\n"
     "     7  NODE_BLOCK 3 [1 1 0]\n"
     "    13  TOKEN_ZERO\n"
     "    14  NODE_IDENTIFIER -1\n"
     "    19  OP_SWAP\n"
     "    20  OP_DUPLICATE\n"
     "    21  OP_ROTATE\n"
     "    22  OP_DUPLICATE\n"
     "    23  OP_LENGTH\n"
     "    24  OP_ROTATE\n"
     "    25  TOKEN_GREATER\n"
     "    26  TOKEN_IF -> 84\n"
     "    31  OP_SWAP\n"
     "    32  OP_DUPLICATE\n"
     "    33  OP_ROTATE\n"
     "    34  OP_DUPLICATE\n"
     "    35  OP_ROTATE\n"
     "    36  OP_LIST_LOAD\n"
     "    37  TOKEN_EQUALS -2\n"
     "    42  TOKEN_EQUALS -3\n"
     "    47  TOKEN_EQUALS -4\n"
     "    52  NODE_BLOCK 0 []\n"
     "    55  OP_DROP_LOCALS 0\n"
     "    58  NODE_IDENTIFIER -3\n"
     "    63  NODE_IDENTIFIER -4\n"
     "    68  TOKEN_NUMBER 1\n"
     "    77  TOKEN_ADD\n"
     "    78  OP_SWAP\n"
     "    79  OP_JUMP -> 19\n"
     "    84  OP_DROP\n"
     "    85  OP_DROP\n"
     "    86  OP_DROP_LOCALS 3\n"
     "    89  OP_DROP_LOCALS 0\n"
     "    92  OP_DROP_LOCALS 1\n"
     "    95  OP_RETURN\n"},
    {"a for-in loop over a string indexes it byte by byte", "void F(str t) {\n  for str s in t { }\n}\n", "F",
     "     0  NODE_FUNCTION_BODY 1 [1]\n"
     "     4  NODE_BLOCK 0 []\n"
     "     7  NODE_BLOCK 3 [1 1 0]\n"
     "    13  TOKEN_ZERO\n"
     "    14  NODE_IDENTIFIER -1\n"
     "    19  OP_SWAP\n"
     "    20  OP_DUPLICATE\n"
     "    21  OP_ROTATE\n"
     "    22  OP_DUPLICATE\n"
     "    23  OP_LENGTH\n"
     "    24  OP_ROTATE\n"
     "    25  TOKEN_GREATER\n"
     "    26  TOKEN_IF -> 84\n"
     "    31  OP_SWAP\n"
     "    32  OP_DUPLICATE\n"
     "    33  OP_ROTATE\n"
     "    34  OP_DUPLICATE\n"
     "    35  OP_ROTATE\n"
     "    36  NODE_INDEX\n"
     "    37  TOKEN_EQUALS -2\n"
     "    42  TOKEN_EQUALS -3\n"
     "    47  TOKEN_EQUALS -4\n"
     "    52  NODE_BLOCK 0 []\n"
     "    55  OP_DROP_LOCALS 0\n"
     "    58  NODE_IDENTIFIER -3\n"
     "    63  NODE_IDENTIFIER -4\n"
     "    68  TOKEN_NUMBER 1\n"
     "    77  TOKEN_ADD\n"
     "    78  OP_SWAP\n"
     "    79  OP_JUMP -> 19\n"
     "    84  OP_DROP\n"
     "    85  OP_DROP\n"
     "    86  OP_DROP_LOCALS 3\n"
     "    89  OP_DROP_LOCALS 0\n"
     "    92  OP_DROP_LOCALS 1\n"
     "    95  OP_RETURN\n"},
    {"and and or jump to their ends with the left value kept",
     "bool F(bool a, bool b) { return a && b || a; }", "F",
     "     0  NODE_FUNCTION_BODY 2 [0 0]\n"
     "     5  NODE_BLOCK 0 []\n"
     "     8  NODE_IDENTIFIER -1\n"
     "    13  TOKEN_LOGICAL_AND -> 23\n"
     "    18  NODE_IDENTIFIER -2\n"
     "    23  TOKEN_LOGICAL_OR -> 33\n"
     "    28  NODE_IDENTIFIER -1\n"
     "    33  OP_RETURN\n"
     "    34  OP_DROP_LOCALS 0\n"
     "    37  OP_DROP_LOCALS 2\n"
     "    40  OP_RETURN\n"},
    {"struct fields: a ternary stored into a field, a reference field loaded, an initializer",
     "struct P { int x; str name; };\nvoid F(P p, bool c) {\n  p.x = 1 if c else 2;\n  str n = p.name;\n"
     "  P q = [x = 3, name = \"a\"];\n}\n",
     "F",
     "     0  NODE_FUNCTION_BODY 2 [1 0]\n"
     "     5  NODE_BLOCK 2 [1 1]\n"
     "    10  NODE_IDENTIFIER -2\n"
     "    15  TOKEN_IF -> 34\n"
     "    20  TOKEN_NUMBER 1\n"
     "    29  OP_JUMP -> 43\n"
     "    34  TOKEN_NUMBER 2\n"
     "    43  NODE_IDENTIFIER -1\n"
     "    48  OP_STRUCT_STORE 0\n"
     "    53  NODE_IDENTIFIER -1\n"
     "    58  TOKEN_DOT -2\n"
     "    61  TOKEN_EQUALS -3\n"
     "    66  TOKEN_NEW 2\n"
     "    69  OP_DUPLICATE\n"
     "    70  TOKEN_NUMBER 3\n"
     "    79  OP_SWAP\n"
     "    80  OP_STRUCT_STORE 0\n"
     "    85  OP_DUPLICATE\n"
     "    86  TOKEN_STRING \"a\"\n"
     "    92  OP_SWAP\n"
     "    93  OP_STRUCT_STORE -2\n"
     "    98  TOKEN_EQUALS -4\n"
     "   103  OP_DROP_LOCALS 2\n"
     "   106  OP_DROP_LOCALS 2\n"
     "   109  OP_RETURN\n"},
    {"map initializers, new and indexing choose their kinds by key and value types",
     "struct P { int x; };\nvoid F() {\n  int[str] m = [\"a\" = 1];\n  str[int] n = new str[int];\n  P p = new P;\n"
     "  err[int] e = new err[int] \"bad\";\n  m[\"b\"] = m[\"a\"];\n}\n",
     "F",
     "     0  NODE_FUNCTION_BODY 0 []\n"
     "     3  NODE_BLOCK 4 [1 1 1 1]\n"
     "    10  TOKEN_NEW -7\n"
     "    13  OP_DUPLICATE\n"
     "    14  TOKEN_NUMBER 1\n"
     "    23  OP_SWAP\n"
     "    24  TOKEN_STRING \"a\"\n"
     "    30  OP_MAP_STR_STORE\n"
     "    31  TOKEN_EQUALS -1\n"
     "    36  TOKEN_NEW -6\n"
     "    39  TOKEN_EQUALS -2\n"
     "    44  TOKEN_NEW 1\n"
     "    47  TOKEN_EQUALS -3\n"
     "    52  TOKEN_STRING \"bad\"\n"
     "    60  TOKEN_NEW -3\n"
     "    63  TOKEN_EQUALS -4\n"
     "    68  NODE_IDENTIFIER -1\n"
     "    73  TOKEN_STRING \"a\"\n"
     "    79  OP_MAP_STR_LOAD\n"
     "    80  NODE_IDENTIFIER -1\n"
     "    85  TOKEN_STRING \"b\"\n"
     "    91  OP_MAP_STR_STORE\n"
     "    92  OP_DROP_LOCALS 4\n"
     "    95  OP_DROP_LOCALS 0\n"
     "    98  OP_RETURN\n"},
    {"if-in binds the success value and drops a failed err",
     "void F(int[int] m) {\n  if int v in m:get(1) { } else { }\n}\n", "F",
     "     0  NODE_FUNCTION_BODY 1 [1]\n"
     "     4  NODE_BLOCK 0 []\n"
     "     7  NODE_BLOCK 1 [0]\n"
     "    11  NODE_IDENTIFIER -1\n"
     "    16  TOKEN_NUMBER 1\n"
     "    25  OP_MAP_INT_GET\n"
     "    26  OP_DUPLICATE\n"
     "    27  OP_ERR_SUCCESS\n"
     "    28  TOKEN_IF -> 50\n"
     "    33  OP_ERR_ASSERT\n"
     "    34  TOKEN_EQUALS -2\n"
     "    39  NODE_BLOCK 0 []\n"
     "    42  OP_DROP_LOCALS 0\n"
     "    45  OP_JUMP -> 57\n"
     "    50  OP_DROP\n"
     "    51  NODE_BLOCK 0 []\n"
     "    54  OP_DROP_LOCALS 0\n"
     "    57  OP_DROP_LOCALS 1\n"
     "    60  OP_DROP_LOCALS 0\n"
     "    63  OP_DROP_LOCALS 1\n"
     "    66  OP_RETURN\n"},
    {"reterr returns a failed err as a new error and drops a success",
     "err[int] G() { return 1; }\nerr[int] F() {\n  reterr G();\n  return 2;\n}\n", "F",
     "     0  NODE_FUNCTION_BODY 0 []\n"
     "     3  NODE_BLOCK 0 []\n"
     "     6  NODE_IDENTIFIER $0\n"
     "    11  NODE_CALL\n"
     "    12  OP_DUPLICATE\n"
     "    13  OP_ERR_SUCCESS\n"
     "    14  TOKEN_LOGICAL_NOT\n"
     "    15  TOKEN_IF -> 25\n"
     "    20  OP_ERR_ERROR\n"
     "    21  TOKEN_NEW -3\n"
     "    24  OP_RETURN\n"
     "    25  OP_DROP\n"
     "    26  TOKEN_NUMBER 2\n"
     "    35  NODE_TO_ERR\n"
     "    36  OP_RETURN\n"
     "    37  OP_DROP_LOCALS 0\n"
     "    40  OP_DROP_LOCALS 0\n"
     "    43  OP_RETURN\n"},
    {"statement results: a call's value and find_and_delete's are dropped, add leaves none",
     "int G() { return 1; }\nvoid F(int[] l) {\n  G();\n  l:find_and_delete(3);\n  l:add(4);\n}\n", "F",
     "     0  NODE_FUNCTION_BODY 1 [1]\n"
     "     4  NODE_BLOCK 0 []\n"
     "     7  NODE_IDENTIFIER $0\n"
     "    12  NODE_CALL\n"
     "    13  OP_DROP\n"
     "    14  NODE_IDENTIFIER -1\n"
     "    19  TOKEN_NUMBER 3\n"
     "    28  OP_LIST_FIND_AND_DELETE\n"
     "    29  OP_DROP\n"
     "    30  NODE_IDENTIFIER -1\n"
     "    35  TOKEN_NUMBER 4\n"
     "    44  OP_LIST_ADD\n"
     "    45  OP_DROP_LOCALS 0\n"
     "    48  OP_DROP_LOCALS 1\n"
     "    51  OP_RETURN\n"},
    {"calls push their arguments last first", "int G(int a, str b) { return a; }\nvoid F() { int x = G(7, \"s\"); }\n",
     "F",
     "     0  NODE_FUNCTION_BODY 0 []\n"
     "     3  NODE_BLOCK 1 [0]\n"
     "     7  TOKEN_STRING \"s\"\n"
     "    13  TOKEN_NUMBER 7\n"
     "    22  NODE_IDENTIFIER $0\n"
     "    27  NODE_CALL\n"
     "    28  TOKEN_EQUALS -1\n"
     "    33  OP_DROP_LOCALS 1\n"
     "    36  OP_DROP_LOCALS 0\n"
     "    39  OP_RETURN\n"},
    {"operators by type: float arithmetic and comparison, string equality and concatenation",
     "bool F(float a, str s) { return a * 2.0 < 1.5 && s + \"x\" == s; }", "F",
     "     0  NODE_FUNCTION_BODY 2 [0 1]\n"
     "     5  NODE_BLOCK 0 []\n"
     "     8  NODE_IDENTIFIER -1\n"
     "    13  TOKEN_NUMBER 4611686018427387904\n"
     "    22  OP_FLOAT_MULTIPLY\n"
     "    23  TOKEN_NUMBER 4609434218613702656\n"
     "    32  OP_FLOAT_LESS\n"
     "    33  TOKEN_LOGICAL_AND -> 56\n"
     "    38  NODE_IDENTIFIER -2\n"
     "    43  TOKEN_STRING \"x\"\n"
     "    49  OP_CONCATENATE\n"
     "    50  NODE_IDENTIFIER -2\n"
     "    55  OP_STRING_EQUAL\n"
     "    56  OP_RETURN\n"
     "    57  OP_DROP_LOCALS 0\n"
     "    60  OP_DROP_LOCALS 2\n"
     "    63  OP_RETURN\n"},
    {"interpolation by the value's type", "str F(int n, bool b) { return \"n=%n% b=%b%\"; }", "F",
     "     0  NODE_FUNCTION_BODY 2 [0 0]\n"
     "     5  NODE_BLOCK 0 []\n"
     "     8  TOKEN_STRING \"n=\"\n"
     "    15  NODE_IDENTIFIER -1\n"
     "    20  TOKEN_STRING \" b=\"\n"
     "    28  OP_INTERPOLATE_INT\n"
     "    29  NODE_IDENTIFIER -2\n"
     "    34  TOKEN_STRING \"\"\n"
     "    39  OP_INTERPOLATE_BOOL\n"
     "    40  OP_RETURN\n"
     "    41  OP_DROP_LOCALS 0\n"
     "    44  OP_DROP_LOCALS 2\n"
     "    47  OP_RETURN\n"},
    {"anytype conversions and casts name types by their index",
     "void F(int x) {\n  anytype a = x;\n  int y = a:cast(int);\n}\n", "F",
     "     0  NODE_FUNCTION_BODY 1 [0]\n"
     "     4  NODE_BLOCK 2 [1 0]\n"
     "     9  NODE_IDENTIFIER -1\n"
     "    14  NODE_TO_ANYTYPE type 0\n"
     "    23  TOKEN_EQUALS -2\n"
     "    28  NODE_IDENTIFIER -2\n"
     "    33  OP_ANYTYPE_CAST type 1\n"
     "    42  TOKEN_EQUALS -3\n"
     "    47  OP_DROP_LOCALS 2\n"
     "    50  OP_DROP_LOCALS 1\n"
     "    53  OP_RETURN\n"},
    {"inttype constants are folded; the same operations on variables are not",
     "inttype K { A = 0x1F; B = 0b101; C = 1_000; D = -8 >> 1; E = (7 - 10) / 2 * 3 & 60; };\n"
     "void F() {\n  K a = A; K b = B; K c = C; K d = D; K e = E;\n  float f = 0.25;\n  int y = -8;\n"
     "  int z = y >> 1;\n}\n",
     "F",
     "     0  NODE_FUNCTION_BODY 0 []\n"
     "     3  NODE_BLOCK 8 [0 0 0 0 0 0 0 0]\n"
     "    14  TOKEN_NUMBER 31\n"
     "    23  TOKEN_EQUALS -1\n"
     "    28  TOKEN_NUMBER 5\n"
     "    37  TOKEN_EQUALS -2\n"
     "    42  TOKEN_NUMBER 1000\n"
     "    51  TOKEN_EQUALS -3\n"
     "    56  TOKEN_NUMBER -4\n"
     "    65  TOKEN_EQUALS -4\n"
     "    70  TOKEN_NUMBER 60\n"
     "    79  TOKEN_EQUALS -5\n"
     "    84  TOKEN_NUMBER 4598175219545276416\n"
     "    93  TOKEN_EQUALS -6\n"
     "    98  TOKEN_NUMBER 8\n"
     "   107  NODE_NEGATE\n"
     "   108  TOKEN_EQUALS -7\n"
     "   113  NODE_IDENTIFIER -7\n"
     "   118  TOKEN_NUMBER 1\n"
     "   127  TOKEN_SHIFT_RIGHT\n"
     "   128  TOKEN_EQUALS -8\n"
     "   133  OP_DROP_LOCALS 8\n"
     "   136  OP_DROP_LOCALS 0\n"
     "   139  OP_RETURN\n"},
};

// Holds no state of its own. It ties the suite name to the parameter type, so that each row of the
// table runs and fails as a separate test.
class CodeShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(CodeShapeTest, CompilesToTheExpectedCode) {
  const ShapeCase &c = GetParam();
  CompiledScript script(c.source);
  // Without a successful compile there is no code to look up, so the test stops here and shows the
  // compiler's messages.
  ASSERT_TRUE(script.ok) << script.output.Text();
  // Success alone is not enough: a program in the table must also compile without printing
  // anything.
  EXPECT_EQ(script.output.Text(), "");
  // The two sides meet in one form: the compiled listing has lost its heading and line notes, and
  // the expected listing has had its slots filled in from this very compilation, since the slot
  // numbers depend on it.
  EXPECT_EQ(CodeShape(script, c.function), Globals(c.code, script)) << c.source;
}

INSTANTIATE_TEST_SUITE_P(Programs, CodeShapeTest, testing::ValuesIn(ShapeCases),
                         [](const testing::TestParamInfo<ShapeCase> &info) {
                           // googletest does not accept spaces or punctuation in the name of a
                           // parameterised test, so only letters and digits are kept: "if and else
                           // jump past each other" becomes "ifandelsejumppasteachother".
                           std::string name;
                           // The character is cast to unsigned char in the test below because
                           // isalnum is undefined for negative values other than EOF.
                           for (const char *p = info.param.name; *p; p++)
                             if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// Every line entry of the function as offset:line, in recording order.
std::string LineRows(const CompiledScript &script, const char *function) {
  uint64_t start;
  // A function that is not found gives an empty string, which cannot match an expectation that
  // lists rows.
  if (!ScriptFunctionCodeOffset(&script.compilation.context, &script.compilation.input, function, &start)) return "";
  std::string rows;
  const FunctionBuilder &builder = script.compilation.builder;
  for (uint64_t i = 0; i < builder.lineCount; i++) {
    const ScriptLineEntry &entry = builder.lines[i];
    // The code of different modules shares one builder, so entries of other modules are passed
    // over. Only the start of the function is a bound, not its end: a function of the same module
    // placed after it would add its entries too, and the name check below would report them. The
    // function asked for should therefore come last in its source.
    if (entry.offset < start || entry.module != &script.compilation.input) continue;
    EXPECT_NE(entry.function, nullptr);
    // The expectation above records a missing function but does not stop, so the pointer is tested
    // again before it is read.
    if (entry.function) {
      EXPECT_EQ(std::string(entry.function->text, entry.function->length), function);
    }
    // Taking the start away makes the rows independent of how much code lies before the function.
    rows += std::to_string(entry.offset - start) + ":" + std::to_string(entry.line) + " ";
  }
  return rows;
}

TEST(CodeLineTable, RowsCarryEachInstructionsOwnLine) {
  CompiledScript script("int F(int a,\n      int b) {\n  int c = a\n    + b;\n  return c;\n}\n");
  ASSERT_TRUE(script.ok) << script.output.Text();
  // Body and block at the brace, the loads of a and b on their lines, the
  // addition at its operator, the store at the declared name, the return.
  EXPECT_EQ(LineRows(script, "F"), "0:2 5:2 9:3 14:4 19:4 20:3 25:5 30:5 31:2 34:2 ");
}

// Finds the division in the compiled code and asks for the line entry at precisely that offset. An
// entry for a neighbouring instruction would not do, so the walk has to land on the first byte of
// the division itself.
TEST(CodeLineTable, ErrorsAtRunTimeFindTheirRowByExactOffset) {
  CompiledScript script("int F(int a) {\n  return 10 / a;\n}\n");
  ASSERT_TRUE(script.ok) << script.output.Text();
  uint64_t start;
  ASSERT_TRUE(ScriptFunctionCodeOffset(&script.compilation.context, &script.compilation.input, "F", &start));
  const FunctionBuilder &builder = script.compilation.builder;
  // Zero can stand for "not found", because F begins with its body instruction and a division can
  // only come later.
  uint64_t divide = 0;
  // The walk goes from instruction to instruction, not from byte to byte, since a byte inside an
  // operand could have the same value as the division's opcode. In F it passes the body (4 bytes),
  // the block (3), the constant 10 (9) and the load of a (5), and so meets the division at start +
  // 21.
  for (uint64_t offset = start; offset < builder.length; offset += ScriptInstructionLength(builder.code, builder.length, offset)) {
    // A length of 0 would leave the offset where it is and the loop would never end, so the test
    // gives up instead.
    ASSERT_NE(ScriptInstructionLength(builder.code, builder.length, offset), 0u);
    if (builder.code[offset] == TOKEN_DIVIDE) {
      divide = offset;
      break;
    }
  }
  ASSERT_NE(divide, 0u);
  const ScriptLineEntry *entry = FunctionBuilderLineAt(&builder, divide);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->line, 2u);
  // The entry points at the module it was compiled from, so the comparison is by address and not
  // by name.
  EXPECT_EQ(entry->module, &script.compilation.input);
}

}  // namespace

namespace {

// Puts raw bytes into an otherwise empty builder and returns their listing. Nothing is compiled,
// so code that is cut short or holds unknown opcodes can be tried as easily as valid code.
std::string DisassembleBytes(const std::vector<uint8_t> &bytes) {
  FunctionBuilder builder = {};
  EXPECT_TRUE(FunctionBuilderAppend(&builder, bytes.data(), bytes.size()));
  char *text = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&text, &size);
  ScriptDisassemble(&builder, 0, builder.length, 0, stream);
  // The text pointer and size set up by open_memstream are dependable only after a flush or close,
  // so the stream has to be closed before they are read.
  fclose(stream);
  std::string result(text, size);
  // Closing the stream does not release its buffer; that belongs to the caller, and the result
  // already holds a copy.
  free(text);
  FunctionBuilderFree(&builder);
  return result;
}

// An instruction whose operand runs past the end is listed by name with a truncated mark instead
// of being decoded. The three such rows cover a number with two of its eight bytes, a string that
// announces nine characters but has one, and a block that announces three flags but has one.
TEST(Disassembler, DecodesOperandsAndStopsAtTruncatedCode) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char *text;
  };
  // Operands are little-endian. The jump's bytes FB FF FF FF are -5, counted from the operand's
  // own position 1, so the target is 1 - 5 = -4. The bytes FE FF after TOKEN_NEW are a signed
  // 16-bit -2. A quote inside a string is written as \x22, so it cannot be taken for the closing
  // one. The unknown opcode 250 is printed as ?250 and counts as one byte, so the listing goes on
  // at offset 1.
  const Case cases[] = {
      {{TOKEN_STRING, 2, 0, 0, 0, 'a', '"'}, "     0  TOKEN_STRING \"a\\x22\"\n"},
      {{OP_JUMP, 0xFB, 0xFF, 0xFF, 0xFF}, "     0  OP_JUMP -> -4\n"},
      {{TOKEN_NEW, 0xFE, 0xFF, OP_DROP}, "     0  TOKEN_NEW -2\n     3  OP_DROP\n"},
      {{NODE_BLOCK, 2, 0, 1, 0, TOKEN_DOT, 0xFF, 0xFF}, "     0  NODE_BLOCK 2 [1 0]\n     5  TOKEN_DOT -1\n"},
      {{TOKEN_NUMBER, 1, 2}, "     0  TOKEN_NUMBER (truncated)\n"},
      {{TOKEN_STRING, 9, 0, 0, 0, 'a'}, "     0  TOKEN_STRING (truncated)\n"},
      {{NODE_BLOCK, 3, 0, 1}, "     0  NODE_BLOCK (truncated)\n"},
      {{250, OP_END}, "     0  ?250\n     1  OP_END\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(DisassembleBytes(c.bytes), c.text);
  // Unlike the rows above, this instruction brings a heading with the offset at which it starts.
  // Its operand bytes 3 and 0 form the 16-bit number 3.
  EXPECT_EQ(DisassembleBytes({TOKEN_EXTCALL, 3, 0}), "function at 0\n     0  TOKEN_EXTCALL 3\n");
}

}  // namespace
