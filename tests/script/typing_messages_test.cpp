// Script typing errors: a table of small programs, each with the one message
// it must give, its line and quoted source line; every message of the pass.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/typing_test_support.h"

namespace {

// Feeds small programs to the typing pass and compares all it prints with what the table expects.
// Each row goes through the loop at the end alone: a TypedModule is built from the text, Type()
// runs, and the message decides what must follow. With a message, Type() must fail and the output
// must equal the text that Expected builds from the line and the message. With an empty message,
// Type() must succeed and print nothing. The loop carries nothing from one row to the next, so a
// new rule can be tested by adding a row.
struct MessageCase {
  const char *text;
  int line;
  // The exact wording, with its last line break. Where two types follow, the order matters: for
  // operators it is left then right, for arguments declared then passed, so g(1, 2) for "void
  // g(int a, str b)" gives 'str' vs 'int'. Counts change the wording too: "only" appears when too
  // few arguments are passed, and "argument" and "was" follow the numbers, as in "takes 2
  // arguments, but only 1 was passed". An empty string marks a program that must type without
  // error; a null pointer is not allowed.
  const char *message;
};

const MessageCase MessageCases[] = {
    // literals and names
    {"struct S { int a; };\nvoid f(S s) { str t = \"v=%s%\"; }\n", 2, "The expression cannot be converted to a string.\n"},
    {"void f(int[] l) { str t = \"%l%\"; }\n", 1, ""},
    {"void f() { int x = 1x2; }\n", 1, "Invalid number. \"x\" was unexpected.\n"},
    {"void f() { int x = 0xx1; }\n", 1, "Invalid number. \"x\" was unexpected.\n"},
    {"void f() { int x = 0x; }\n", 1, "Invalid number. \"x\" was unexpected.\n"},  // too short for a prefix
    {"void f() { int x = 1F; }\n", 1, "The digits ABCDEF cannot be used with the hexadecimal prefix, \"0x\".\n"},
    {"void f() { int x = 0b1a; }\n", 1, "The digits ABCDEF cannot be used with the hexadecimal prefix, \"0x\".\n"},
    {"void f() { int x = 0b; }\n", 1, "The digits ABCDEF cannot be used with the hexadecimal prefix, \"0x\".\n"},
    {"void f() { int x = 0b102; }\n", 1, "In binary literals, only the digits 0 and 1 can be used.\n"},
    {"void f() { int x = 0b1_0; }\n", 1, "In binary literals, only the digits 0 and 1 can be used.\n"},
    {"void f() {\n  float x = 0x1.5;\n}\n", 2, "Floats literals cannot have the \"0x\" or \"0b\" prefix.\n"},
    {"void f() { float x = 1.2.3; }\n", 1,
     "Invalid number. There should either be one decimal place (for a float), or none (for an integer).\n"},
    {"struct S { int a; };\nvoid f() { int x = S; }\n", 2,
     "The identifier \"S\" did not resolve to a variable, function or constant.\n"},
    {"inttype I {\n  A = 2.5;\n};\n", 2, "The expression is not a constant integer.\n"},
    {"inttype I { A = 1 if true else 2; };\n", 1, "The expression is not a constant integer.\n"},
    // operators
    {"void f() {\n  int x = 1 + \"a\";\n}\n", 2,
     "The expression on the left and right side of a binary operator must have the same type.\n'int' vs 'str'\n"},
    {"inttype I { A = 1; };\ninttype J { B = 2; };\nvoid f() { bool b = A < B; }\n", 3,
     "The expression on the left and right side of a binary operator must have the same type.\n'I' vs 'J'\n"},
    {"void f(err[int] e) { bool b = e == e; }\n", 1, "These types cannot be compared.\n"},
    {"struct S { int a; };\nvoid f(S s) { bool b = null == s; }\n", 2, "These types cannot be compared.\n"},
    {"void f(anytype a) { bool b = a != a; }\n", 1, "These types cannot be compared.\n"},
    {"void f() { bool b = 1 && 2; }\n", 1, "This operator expects boolean expressions.\n"},
    {"void f() { bool b = true + false; }\n", 1, "The add operator expects integers, floats or strings.\n"},
    {"void f() { str s = \"a\" - \"b\"; }\n", 1, "This operator expects either integers or floats.\n"},
    {"void f() { bool b = \"a\" < \"b\"; }\n", 1, "This operator expects either integers or floats.\n"},
    {"void f() { float x = 1.0 << 2.0; }\n", 1, "This operator expects integers.\n"},
    {"void f() { float x = 1.5 ~| 2.5; }\n", 1, "This operator expects integers.\n"},
    {"void f() { bool b = -true; }\n", 1, "Expected a int or float for the unary negate '-' operator.\n"},
    {"void f() { str s = ~\"a\"; }\n", 1, "Expected a int or float for the bitwise not '~' operator.\n"},
    {"void f() { float x = ~1.5; }\n", 1, "Expected an integer for the bitwise not '~' operator.\n"},
    {"void f() { bool b = !1; }\n", 1, "Expected a bool for the logical not '!' operator.\n"},
    {"void f() { int x = 1 if 2 else 3; }\n", 1, "Expected a bool for the ternary operator condition.\n"},
    {"void f() { int x = 1 if true else \"a\"; }\n", 1, "The types of the values of the ternary operator must match.\n"},
    {"void f() {\n  int x;\n  x = \"a\";\n}\n", 3, "The type of the variable being assigned does not match the expression.\n"},
    {"void f() { int x = \"a\"; }\n", 1, "The type of the variable being assigned does not match the expression.\n"},
    {"void f(int[] l) { int x = l:add(1); }\n", 1,
     "The type of the variable being assigned does not match the expression.\n"},
    {"void f() {\n  int a;\n  int b;\n  a, b;\n}\n", 4,
     "A comma separated list of expressions can only be used to assign a tuple return value to variables.\n"},
    {"void f() { int a; int b; a = b, a; }\n", 1,
     "A comma separated list of expressions can only be used to assign a tuple return value to variables.\n"},
    {"tuple[int, int] g() #extcall;\nvoid f() { int a; str b; a, b = g(); }\n", 2,
     "The type of the variable being assigned does not match the expression.\n"},
    // calls, members, indexing
    {"void f() { int x; x(); }\n", 1, "The expression being called is not a function.\n"},
    {"int g(int a) { return a; }\nvoid f() { g(1, 2); }\n", 2,
     "The function 'g' takes 1 argument, but 2 were passed.\n"},
    {"int g(int a) { return a; }\nvoid f() { g(); }\n", 2,
     "The function 'g' takes 1 argument, but only 0 were passed.\n"},
    {"void g(int a, int b) { }\nvoid f() { g(1); }\n", 2,
     "The function 'g' takes 2 arguments, but only 1 was passed.\n"},
    {"functype int G(int a);\nvoid f(G g) { g(); }\n", 2,
     "The function pointer takes 1 argument, but only 0 were passed.\n"},
    {"functype int G();\nvoid f(G g) { g(1); }\n", 2, "The function pointer takes 0 arguments, but 1 was passed.\n"},
    {"void g(int a, str b) { }\nvoid f() { g(1, 2); }\n", 2, "The types for argument 2 do not match.\n'str' vs 'int'\n"},
    {"struct S { int a; };\nvoid f(S s) { int x = s.b; }\n", 2, "The field 'b' is not in the struct 'S'.\n"},
    {"void f() { int x = 1; int y = x.a; }\n", 1,
     "This expression is not a struct or an imported module. You cannot use the '.' operator on it.\n"},
    {"void f() { int x = 1; int y = x[0]; }\n", 1, "The expression being indexed must be a string, list or map.\n"},
    {"void f(int[] l) { int y = l[\"a\"]; }\n", 1, "The index must be a integer.\n"},
    {"void f(int[str] m) { int y = m[1]; }\n", 1, "The index must be a string.\n"},
    // ':' operations
    {"void f(int[] l) { int y = l:add(1):len(); }\n", 1, "This is not an expression.\n"},
    {"void f() { float y = 0:float(); }\n", 1, "This type does not have any ':' operations.\n"},
    {"inttype I { A = 1; };\nvoid f() { float y = A:float(); }\n", 2, "This type does not have any ':' operations.\n"},
    {"void f(int[] l) { l:push(1); }\n", 1,
     "This type does not have an operation called 'push'.\nGiven type 'int[]'\n"},
    {"void f(anytype a) { a:len(); }\n", 1, "This type does not have an operation called 'len'.\nGiven type 'anytype'\n"},
    {"void f(int[] l) { l:insert(2); }\n", 1, "Incorrect number of arguments for the operation 'insert'.\n"},
    {"void f(int[] l) { l:add(\"a\"); }\n", 1,
     "Incorrect first argument type for the operation 'add'.\n'int' vs 'str'\n"},
    {"void f(int[] l) { l:insert(1, \"a\"); }\n", 1,
     "Incorrect second argument type for the operation 'insert'.\n'int' vs 'str'\n"},
    {"void f(float[] l) { int i = l:find(1.0); }\n", 1, "The 'find' operation cannot be used with floats.\n"},
    {"void f(float[] l) { bool b = l:find_and_delete(1.0); }\n", 1,
     "The 'find_and_delete' operation cannot be used with floats.\n"},
    {"void f(err[void] e) { e:default(1); }\n", 1,
     "The 'default' operation cannot be used with error values of type void.\n"},
    {"void f(int[str] m) { err[int] e = m:get(\"a\", \"b\"); }\n", 1, ":get() takes exactly one argument, the key.\n"},
    {"void f(int[str] m) { err[int] e = m:get(5); }\n", 1, "Invalid key type for the map.\n"},
    {"void g(int a) { }\nvoid f() { int t = g:async(); }\n", 2,
     "The function pointer should take no arguments. Use ':curry(...)' to set them before ':async()'.\n"},
    {"int g() { return 1; }\nvoid f() { int t = g:async(); }\n", 2,
     "The function pointer should not return anything. Use ':discard()' or ':assert()' before ':async()'.\n"},
    {"int g() { return 1; }\nvoid f() { g:assert(); }\n", 2,
     "The return value of the function must be a bool to assert it.\n"},
    {"void g() { }\nvoid f() { g:discard(); }\n", 2,
     "The return value cannot be discarded from a function that already returns void.\n"},
    {"tuple[int, int] g() #extcall;\nvoid f() { g:discard(); }\n", 2,
     "The discard operation cannot be used on a function returning a tuple.\n"},
    {"bool g() { return true; }\nvoid f() { g:assert(1); }\n", 2, "This operation does not take any arguments.\n"},
    {"void g(int a) { }\nvoid f() { g:curry(); }\n", 2, ":curry() needs an argument.\n"},
    {"void g() { }\nvoid f() { g:curry(1); }\n", 2, "The function pointer doesn't take any arguments.\n"},
    {"void g(int a) { }\nvoid f() { g:curry(\"a\"); }\n", 2,
     "The curried argument does not match the type of the first argument.\n"},
    {"void g(int a, int b) { }\nvoid f() { g:curry(1, 2); }\n", 2, "You can only curry one argument at a time.\n"},
    // initializers, new and await
    {"void f() {\n  int[] l = [1, 2.0];\n}\n", 2,
     "The type of this item is different to the ones before it in the list.\n'int' vs 'float'\n"},
    {"void f(int[str] m) { m = []; }\n", 1,
     "Empty initializers are not allowed in this context. Instead, put 'new T[]' where 'T' is the item type.\n"},
    {"void f() { int n = []:len(); }\n", 1,
     "Empty initializers are not allowed in this context. Instead, put 'new T[]' where 'T' is the item type.\n"},
    {"struct S { int a; };\nvoid f() { S s = [1 = 2]; }\n", 2, "Keys in a struct initializer must be identifiers.\n"},
    {"struct S { int a; };\nvoid f() { S s = [b = 2]; }\n", 2, "The field \"b\" was not found in the structure \"S\".\n"},
    {"struct S { int a; };\nvoid f() { S s = [a = \"x\"]; }\n", 2,
     "The structure initializer value for \"a\" does not match the field's type.\n"},
    {"struct S { int a; };\nvoid f() { S s = [a = 1, a = 2]; }\n", 2,
     "Structure initializer contain the field \"a\" more than once.\n"},
    {"void f() { int[int] m = [1.5 = 2]; }\n", 1,
     "The keys in the map initializer must be either integers or strings.\n"},
    {"void f() { int[int] m = [1 = 2, \"a\" = 3]; }\n", 1,
     "The type of this key is different to the ones before it in the initializer.\n"},
    {"void f() { int[int] m = [1 = 2, 2 = \"a\"]; }\n", 1,
     "The type of this value is different to the ones before it in the initializer.\n"},
    {"void g() { }\nvoid f() { int n = [g()]:len(); }\n", 2,
     "This expression does not give a value to put in the initializer.\n"},
    {"tuple[int, int] g() #extcall;\nvoid f() { int n = [1 = g()]:len(); }\n", 2,
     "This expression does not give a value to put in the initializer.\n"},
    {"void f() { err[int] e = new err[int] 5; }\n", 1, "The error message should be a string.\n"},
    {"void f() { int x = new int; }\n", 1,
     "This type is not a struct, map, list or error. 'new' is used to create new instances of structs, maps, lists "
     "and errors.\n"},
    {"void f() { int x = await 5; }\n", 1, "Expected a list of task IDs to wait on.\n"},
    // statements
    {"int g() { return 1; }\nvoid f() { int a, int b = g(); }\n", 2,
     "You can only use '=' in the declaration group with a function that returns a tuple.\n"},
    {"tuple[int, str] g() #extcall;\nvoid f() { int a, int b = g(); }\n", 2,
     "The type of value 2 in the tuple does not match the declaration type.\n"},
    {"tuple[int, str] g() #extcall;\nvoid f() { int a, str b, int c = g(); }\n", 2,
     "The number of declarations in the group does not match the number of values in the tuple.\n"},
    {"tuple[int, str, int] g() #extcall;\nvoid f() { int a, str b = g(); }\n", 2,
     "The number of declarations in the group does not match the number of values in the tuple.\n"},
    {"void f() {\n  return 1;\n}\n", 2,
     "The function does not return a value ('void'), but the return statement has a return value.\n"},
    {"void f() { return 1, 2; }\n", 1,
     "The function does not return a value ('void'), but the return statement has a return value.\n"},
    {"int f() { return; }\n", 1,
     "The function returns a value, but the return statement does not specify a return value.\n"},
    {"int f() { return \"a\"; }\n", 1, "The type of the expression does not match the return type of the function.\n"},
    {"tuple[int, str] f() { return 1, 2; }\n", 1,
     "The type of the expression does not match the declared return type of the function.\n"},
    {"tuple[int, str] f() { return 1, \"a\", 2; }\n", 1,
     "The type of the expression does not match the declared return type of the function.\n"},
    {"int f() { return 1, 2; }\n", 1,
     "The type of the expression does not match the declared return type of the function.\n"},
    {"int f(err[int] e) { reterr e; return 1; }\n", 1,
     "'reterr' can only be used in functions that return an error value.\n"},
    {"err[int] f() { reterr 5; }\n", 1, "The expression must be an error value.\n"},
    {"void f() { if 1 { } }\n", 1, "The expression used for the condition must evaluate to a boolean or error value.\n"},
    {"void f() { while 1 { } }\n", 1, "The expression used for the condition must evaluate to a boolean.\n"},
    {"void f(err[int] e) { while e { } }\n", 1, "The expression used for the condition must evaluate to a boolean.\n"},
    {"void f() { for int i = 0; i; i += 1 { } }\n", 1,
     "The expression used for the condition must evaluate to a boolean.\n"},
    {"void f() { assert 1; }\n", 1, "The asserted expression must evaluate to a boolean or error value.\n"},
    {"void f() { if int v in 5 { } }\n", 1, "The expression used for the condition must evaluate to a error type.\n"},
    {"void f(int[int] m) { if str v in m:get(1) { } }\n", 1,
     "The variable declaration type must match the error value.\n"},
    {"void f() { for int x in 5 { } }\n", 1, "The expression on the right of 'in' must be a list or string.\n"},
    {"void f(int[] l) { for int x in l:add(1) { } }\n", 1, "The expression on the right of 'in' must be a list or string.\n"},
    {"void f(str[] l) { for int x in l { } }\n", 1,
     "The variable on the left of 'in' must match the type of the items in the list on the right.\n"},
    {"void f() { for int x in \"abc\" { } }\n", 1,
     "The variable on the left of 'in' must be a 'str' when iterating over a string.\n"},
    {"int count;\nvoid g;\n", 2, "The 'void' type is not allowed here.\n"},
    {"tuple[int, str] pair;\n", 1, "The 'tuple' type is not allowed here.\n"},
    // conversions
    {"void g() { }\nvoid f() { err[void] e = g(); }\n", 2,
     "You cannot assign a value of 'void' to 'err[void]'.\nInstead, use the constant '#success'.\n"},
    {"tuple[int, int] g() #extcall;\nvoid f() { anytype a = g(); }\n", 2,
     "The type of the variable being assigned does not match the expression.\n"},
    // the first error ends the pass
    {"void f() { int x = \"a\"; }\nvoid g() { int y = \"b\"; }\n", 1,
     "The type of the variable being assigned does not match the expression.\n"},
};

// The checks are EXPECTs, so a row that fails does not keep the later ones from running, and one
// run shows all rows that broke. Each check streams the program text, because the line reported by
// the test framework is the same for the whole table and would not tell which row failed.
TEST(ScriptTypingMessages, EveryRuleReportsItsMessage) {
  for (const MessageCase &c : MessageCases) {
    // The module is built anew for each row, so its output starts empty. With one shared module,
    // the message of an earlier row would still be in the text compared below, and its
    // declarations of f, g or S would clash with the next program's.
    TypedModule module(c.text);
    // The pass runs once, before the output is read, and its result is kept because the two paths
    // below expect opposite values.
    bool typed = module.Type();
    // This looks at the first character, so it is true for the empty string. The row that puts an
    // int[] into a string with %l% takes this path: it is the accepted counterpart of the row
    // before it, where a struct in the same place is refused.
    if (!*c.message) {
      // The output is streamed too, so if a program that should type is refused, the failure shows
      // the unexpected message.
      EXPECT_TRUE(typed) << c.text << module.output.Text();
      // Success alone is not enough: a pass that returned true but still printed something fails
      // here.
      EXPECT_EQ(module.output.Text(), "") << c.text;
      // The checks below demand a failed pass and a reported error, so a row that must succeed has
      // to leave the loop body first.
      continue;
    }
    // The result and the text are checked apart. A pass that prints the right message but returns
    // true is caught here, and one that returns false without a word is caught by the comparison
    // that follows.
    EXPECT_FALSE(typed) << c.text;
    EXPECT_EQ(module.output.Text(), module.Expected(c.line, c.message)) << c.text;
  }
}

}  // namespace
