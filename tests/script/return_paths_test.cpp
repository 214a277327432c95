// Script return-path check: which function bodies end every path in a
// return, the two messages with their lines, and breaks of a loop's own.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/scope_test_support.h"

namespace {

// Feeds short functions to the return-path check and while loops to the break search it goes with.
// One table pairs each function with the line and message expected, the other pairs a loop with
// whether a break leaves that very loop. Both parse through ParsedModule and need a tree before
// they can go on. The two meet at "while true": without a break of its own the loop cannot be
// left, so no return has to follow it.
const char BlockMessage[] = "This block needs to end with a return statement.\n";
const char IfMessage[] =
    "This function returns a value, so this if statement needs an else block which ends with a return statement.\n";

TEST(ScriptReturnPaths, Table) {
  struct Case {
    const char *text;
    int line;  // 0: passes
    const char *message;
  };
  const Case cases[] = {
      {"int f() { return 1; }\n", 0, ""},
      {"void f() { }\n", 0, ""},
      {"int f() #extcall;\n", 0, ""},
      {"tuple[int, int] f() { return 1, 2; }\n", 0, ""},
      {"int f() { { return 1; } }\n", 0, ""},
      {"int f() { assert false; }\n", 0, ""},
      {"int f(bool c) {\n  if c { return 1; } else { return 2; }\n}\n", 0, ""},
      {"int f(int c) {\n  if c == 1 { return 1; } else if c == 2 { return 2; } else { return 3; }\n}\n", 0, ""},
      {"int f() {\n  if int v in g() { return v; } else { return 0; }\n}\n", 0, ""},
      {"int f() {\n  while true { }\n}\n", 0, ""},
      {"int f() {\n  while true { while true { break; } }\n}\n", 0, ""},
      {"int f(int[] a) {\n  while true { for int x in a { break; } }\n}\n", 0, ""},
      {"int f() {\n  int x = 1;\n}\n", 1, BlockMessage},
      {"int f() { }\n", 1, BlockMessage},
      {"int f() {\n  assert x;\n}\n", 1, BlockMessage},
      {"int f(bool c) {\n  if c { return 1; }\n}\n", 2, IfMessage},
      {"int f(int c) {\n  if c == 1 { return 1; } else if c == 2 { return 2; }\n}\n", 2, IfMessage},
      {"int f(bool c) {\n  if c { return 1; } else {\n    x();\n  }\n}\n", 2, BlockMessage},
      {"int f() {\n  while true { break; }\n}\n", 1, BlockMessage},
      {"int f(bool c) {\n  while true { if c { break; } }\n}\n", 1, BlockMessage},
      {"int f() {\n  while x { return 1; }\n}\n", 1, BlockMessage},
      {"int f() {\n  for int i = 0; i < 3; i += 1 { return 1; }\n}\n", 2, BlockMessage},
      {"void g() { }\nint f() {\n  return 1;\n}\nstr h() { }\n", 5, BlockMessage},
  };
  for (const Case &c : cases) {
    ParsedModule parsed(c.text);
    ASSERT_NE(parsed.root, nullptr) << c.text;
    bool ok = ScriptCheckReturnPaths(&parsed.tokenizer, parsed.root);
    EXPECT_EQ(ok, c.line == 0) << c.text;
    // A passing case must also print nothing.
    EXPECT_EQ(parsed.output.Text(), c.line ? parsed.Expected(c.line, c.message) : "") << c.text;
  }
}

TEST(ScriptReturnPaths, LoopHasBreak) {
  struct Case {
    const char *body;
    bool expected;
  };
  const Case cases[] = {
      {"while true { }", false},
      {"while true { break; }", true},
      {"while true { { if a { } else { break; } } }", true},
      {"while true { while a { break; } }", false},
      {"while true { for int i = 0; i < 1; i += 1 { break; } }", false},
      {"while true { for int x in xs { break; } }", false},
      {"while true { continue; }", false},
  };
  for (const Case &c : cases) {
    ParsedModule parsed(std::string("void f() { ") + c.body + " }\n");
    // In the nested while case the outer loop has to be the one found: the inner one has a break
    // and would give true.
    ScriptNode *loop = NodeFind(parsed.root, TOKEN_WHILE, "");
    ASSERT_NE(loop, nullptr) << c.body;
    EXPECT_EQ(ScriptLoopHasBreak(loop), c.expected) << c.body;
  }
}

}  // namespace
