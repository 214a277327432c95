// Script parser errors: every message of declarations, types, statements and
// expressions with its line, lexical errors reported once, and the nesting limit.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/parser_test_support.h"

namespace {

using M = ParseMode;

// One text that must fail to parse, with the single message it must produce.
struct ErrorCase {
  // Selects what the text is parsed as, and is also needed to build the expected output. The same
  // text can be valid in one mode and not in another: an assignment is an error as a plain
  // expression but fine as a statement.
  ParseMode mode;
  std::string text;
  // Counted from 1 within the text. It is often the line of the token that did not fit, which can
  // lie below the line where something is missing.
  int line;
  // Ends with a newline, because the output is compared as a whole.
  std::string message;
};

// Builds numbered lists, here one item past the limit: 21 pieces of "int a" run from a0 to a20.
std::string Repeated(const std::string &piece, int count, const std::string &separator) {
  std::string text;
  for (int i = 0; i < count; i++) text += (i ? separator : "") + piece + std::to_string(i);
  return text;
}

// Shared by many cases, because text that fits no other form is finally read as an expression and
// fails there.
const char ExpectedExpression[] =
    "Expected an expression. Expressions can start with a variable identifier, a string literal, a number, "
    "'await', 'new', '-', '!', '[' or '('.\n";

// Each text must give no tree and exactly one report. Comparing the whole output means that a
// follow-up message after the first error also fails the test.
void ExpectErrors(const std::vector<ErrorCase> &cases) {
  for (const ErrorCase &c : cases) {
    ParseOutcome outcome = ParseText(c.text, c.mode);
    EXPECT_EQ(outcome.tree, "null") << c.text;
    // The helper builds the full report from the source text, the mode, the line and the message,
    // so the cases need to hold only the parts that vary.
    EXPECT_EQ(outcome.output, ExpectedParseError(c.text, c.mode, c.line, c.message)) << c.text;
  }
}

TEST(ScriptParserErrors, Declarations) {
  ExpectErrors({
      {M::Declarations, "functype int F(int a)", 1, "Expected a semicolon after the argument list.\n"},
      {M::Declarations, "functype int ;", 1, "Expected an identifier for the name of the function pointer type.\n"},
      {M::Declarations, "functype int F;", 1, "Expected a '(' to start the argument list.\n"},
      {M::Declarations, "struct 5 {};", 1, "Expected the name of the struct.\n"},
      {M::Declarations, "struct S ;", 1, "Expected a '{' for the struct contents after the name.\n"},
      {M::Declarations, "struct S { int 5; };", 1, "Expected an identifier for the field name.\n"},
      {M::Declarations, "struct S {\n  int a\n};", 3, "Expected a semicolon after the field name.\n"},
      {M::Declarations, "struct S { int a; }\n", 2, "Expected a semicolon after the struct body.\n"},
      {M::Declarations, "inttype {", 1, "Expected the name of the inttype.\n"},
      {M::Declarations, "inttype T;", 1, "Expected a '{' for the inttype contents after the name.\n"},
      {M::Declarations, "inttype T { 1 = 2; };", 1, "Expected an identifier for the constant.\n"},
      {M::Declarations, "inttype T { A 1; };", 1, "Expected '=' between the constant name and the value.\n"},
      {M::Declarations, "inttype T { A = 1 };", 1, "Expected a semicolon after the constant value.\n"},
      {M::Declarations, "inttype T { A = 1; } x", 1, "Expected a semicolon after the inttype body.\n"},
      {M::Declarations, "handletype ;", 1, "Expected the name of the handletype.\n"},
      {M::Declarations, "handletype H : File {", 1, "Expected a semicolon after the handletype identifier.\n"},
      {M::Declarations, "int 5;", 1, "Expected an identifier for the name of the function or global variable.\n"},
      {M::Declarations, "int x = 1;", 1, "Expected a semicolon after the global variable definition.\n"},
      {M::Declarations, "str x #option = 2;", 1, "Expected a semicolon after the global variable definition.\n"},
      {M::Declarations, "void f(int a int b) {}", 1, "Expected a comma to separate function arguments.\n"},
      {M::Declarations, "void f(int) {}", 1, "Expected an identifier for the name of the function argument.\n"},
      {M::Declarations, "void f(" + Repeated("int a", 21, ", ") + ") {}", 1,
       "Functions cannot have more than 20 arguments.\n"},
      {M::Declarations, "int f() #extcall", 1, "Expected a semicolon after 'extcall'.\n"},
      {M::Declarations, "int f();", 1, "Expected a '{' to start the function body.\n"},
      {M::Declarations, "int f() {\n  return 0;\n", 3, ExpectedExpression},  // the block never ends
  });
}

TEST(ScriptParserErrors, Types) {
  // Where a type stands decides whether void and tuple are allowed: both work as a return type,
  // but neither as an argument, and a tuple not inside another tuple or an err. The word after '['
  // picks the message: int[str is already a map that lacks its bracket, while int[float] is taken
  // for a list that was not closed.
  ExpectErrors({
      {M::Declarations, "5 f;", 1, "Expected a type. This can be a builtin type or an identifier.\n"},
      {M::Declarations, "void f(void a) {}", 1, "The 'void' type is not allowed here.\n"},
      {M::Declarations, "err[tuple[int, int]] f() #extcall;", 1, "The 'tuple' type is not allowed here.\n"},
      {M::Declarations, "void f(tuple[int, int] a) {}", 1, "The 'tuple' type is not allowed here.\n"},
      {M::Declarations, "tuple[int, tuple[int, int]] f;", 1, "The 'tuple' type is not allowed here.\n"},
      {M::Declarations, "err f() #extcall;", 1, "Expected a '[' after 'err'.\n"},
      {M::Declarations, "err[int f", 1, "Expected a ']' after the type of 'err'.\n"},
      {M::Declarations, "err[err[int]] f() #extcall;", 1, "Error types cannot be nested.\n"},
      {M::Declarations, "tuple[int; str] f;", 1, "Expected a ',' or ']' in the type list for 'tuple'.\n"},
      {M::Declarations, "tuple[int] f;", 1, "A tuple must have at least two types in its list.\n"},
      {M::Declarations, "tuple[" + Repeated("T", 21, ", ") + "] f;", 1,
       "Too many values in the tuple (maximum is 20).\n"},
      {M::Declarations, "tuple f;", 1, "Expected a '[' after 'tuple'.\n"},
      {M::Declarations, "lib.5 f;", 1, "Expected an identifier for the type to import from the module 'lib'.\n"},
      {M::Declarations, "tuple[int, int][] f;", 1, "\"tuple\" is not a valid type for storage in a list.\n"},
      {M::Declarations, "void[] f() { }", 1, "\"void\" is not a valid type for storage in a list.\n"},
      {M::Declarations, "int[float] f;", 1, "Expected a ']' after the '[' in an list type.\n"},
      {M::Declarations, "int[str f;", 1, "Expected a ']' after the '[' in an map type.\n"},
      {M::Declarations, "struct S { void v; };", 1, "The 'void' type is not allowed here.\n"},
  });
}

TEST(ScriptParserErrors, Statements) {
  ExpectErrors({
      {M::Statements, "while x return;", 1, "Expected a block or semicolon after the while condition.\n"},
      {M::Statements, "return 1", 1, "Expected a semicolon at the end of the statement.\n"},
      {M::Statements, "return a, b c;", 1, "Expected a semicolon at the end of the statement.\n"},
      {M::Statements, "assert x\ny;", 2, "Expected a semicolon at the end of the statement.\n"},
      {M::Statements, "reterr e", 1, "Expected a semicolon at the end of the statement.\n"},
      {M::Statements, "break", 1, "Expected a semicolon at the end of the statement.\n"},
      {M::Statements, "continue x;", 1, "Expected a semicolon at the end of the statement.\n"},
      {M::Statements, "for int i = 0; i < 3 i += 1 {}", 1, "Expected a semicolon.\n"},
      {M::Statements, "for int i = 0; i < 3; i += 1 x", 1,
       "Expected a block or semicolon to complete the for statement.\n"},
      {M::Statements, "for ; i < 3; i += 1 {}", 1, ExpectedExpression},
      {M::Statements, "for x; in list {}", 1, ExpectedExpression},
      {M::Statements, "f(\nx)\ng(y);", 1, "Expected a semicolon at the end of the expression.\n"},
      {M::Statements, "x = a % b;", 1, "Expected a semicolon at the end of the expression.\n"},
      {M::Statements, "int x = 1 2;", 1, "Expected a semicolon at the end of the variable declaration.\n"},
      {M::Statements, "int x in list;", 1, "Expected a semicolon at the end of the variable declaration.\n"},
      {M::Statements, "int a, int 5;", 1, "Expected an identifier for the variable name.\n"},
      {M::Statements, "int a, b;", 1, "Expected an identifier for the variable name.\n"},  // b is read as a type
      {M::Statements, "int a, int b = f() x", 1,
       "Expected a semicolon at the end of the variable declaration group.\n"},
      {M::Statements, "int a, int b x;", 1, "Expected one of ',', '=' or ';' in the variable declaration group.\n"},
      {M::Statements, "if x return 1;", 1, ExpectedExpression},
      {M::Statements, "void x;", 1, ExpectedExpression},
      {M::Statements, "if v in list { }", 1, ExpectedExpression},
      {M::Statements, "if x = 1 { }", 1, "Variable assignment is not allowed within an expression.\n"},
      {M::Statements, "if a { } else x", 1, "Expected a semicolon at the end of the expression.\n"},
      {M::Statements, "if a b", 1, "Expected a semicolon at the end of the expression.\n"},
  });
}

TEST(ScriptParserErrors, Expressions) {
  // Mixing keyed and plain items in square brackets fails both ways, and the message depends on
  // which form comes first. In a string, the text between two percent signs must be exactly one
  // expression: an empty one fails, and even a comment after the expression counts as extra
  // content. An argument list allows no trailing comma, so "f(a,)" still waits for an expression.
  ExpectErrors({
      {M::Expression, "(a + b", 1, "Expected a matching closing bracket.\n"},
      {M::Expression, "a[1", 1, "Expected a matching closing bracket.\n"},
      {M::Expression, "+x", 1, ExpectedExpression},
      {M::Expression, "", 1, ExpectedExpression},
      {M::Expression, "a +", 1, ExpectedExpression},
      {M::Expression, "f(x += 2)", 1, "Variable assignment is not allowed within an expression.\n"},
      {M::Expression, "x = 1", 1, "Variable assignment is not allowed within an expression.\n"},
      // Brackets make no node: the left operand is the "+" node, on line 3.
      {M::Expression, "\n(a\n+ b) = 1", 3, "Variable assignment is not allowed within an expression.\n"},
      // A compound assignment never takes an assignment as its target.
      {M::StatementExpression, "a += 1 += 2", 1, "Variable assignment is not allowed within an expression.\n"},
      {M::StatementExpression, "a = b -= 1", 1, "Variable assignment is not allowed within an expression.\n"},
      {M::StatementExpression, "a, b = c *= 2", 1, "Variable assignment is not allowed within an expression.\n"},
      {M::Expression, "a.5", 1, "Expected an identifier for the struct field after '.'.\n"},
      {M::Expression, "x:5()", 1, "Expected an identifier for the operation name after ':'.\n"},
      {M::Expression, "v:cast int", 1, "Expected a '(' before the type to cast to.\n"},
      {M::Expression, "v:cast(int]", 1, "Expected a ')' after the type to cast to.\n"},
      {M::Expression, "v:cast(void)", 1, "The 'void' type is not allowed here.\n"},
      {M::Expression, "x:len", 1, "Expected a '(' to start the list of arguments.\n"},
      {M::Expression, "f(a b)", 1, "Expected a comma to separate function arguments.\n"},
      {M::Expression, "f(a,)", 1, ExpectedExpression},
      {M::Expression, "1 if a", 1, "Expected \"else\" for the ternary operator.\n"},
      {M::Expression, "[1 2]", 1, "Expected a comma between initializer items.\n"},
      {M::Expression, "[1,,]", 1, ExpectedExpression},
      {M::Expression, "[a = 1, 2]", 1, "Expected an equals sign after the key.\n"},
      {M::Expression, "[1, a = 2]", 1, "Expected \"<key> = <value>\" in struct/map initializer.\n"},
      {M::Expression, "new void", 1, "The 'void' type is not allowed here.\n"},
      {M::Expression, "new err[int]", 1, ExpectedExpression},
      {M::Expression, "\"%a b%\"", 1, "String interpolation contains multiple expressions.\n"},
      {M::Expression, "\"%a /*x*/%\"", 1, "String interpolation contains multiple expressions.\n"},
      {M::Expression, "\"%a // %\"\n", 1, "String interpolation contains multiple expressions.\n"},
      {M::Expression, "\"%a /*%\" */ + b", 1, "String interpolation contains multiple expressions.\n"},
      {M::Expression, "\"%%\"", 1, ExpectedExpression},
      {M::Expression, "\"%(a%\"", 1, "Expected a matching closing bracket.\n"},
  });
}

TEST(ScriptParserErrors, LexicalErrorsAreReportedOnceByTheTokenizer) {
  // Each text also breaks the grammar or leaves it unfinished, such as the declaration with an
  // unclosed string, which has no semicolon either. Only the message about the characters may
  // appear.
  const struct {
    ParseMode mode;
    std::string text;
    std::string message;
  } cases[] = {
      {M::Statements, "int x = \"abc", "String does not end before the end of the line.\n"},
      {M::Statements, "x = 1 $ 2;", "Unexpected character '$'.\n"},
      {M::Statements, "int $ = 1;", "Unexpected character '$'.\n"},
      {M::Statements, "if int v $", "Unexpected character '$'.\n"},
      {M::Declarations, "#import \"x\";", "Unrecognised #-token '#import'.\n"},
      {M::Declarations, "int f() @", "Unexpected character '@'.\n"},
      {M::Declarations, "int[ $", "Unexpected character '$'.\n"},
      {M::Expression, "\"%a /*%\"", "Block comment does not end before the end of the file.\n"},
  };
  // The texts have no line breaks, so the expected line is 1 throughout. Comparing the whole
  // output catches a parser that adds its own complaint, and also a look-ahead that reports the
  // same bad character a second time.
  for (const auto &c : cases) {
    ParseOutcome outcome = ParseText(c.text, c.mode);
    EXPECT_EQ(outcome.tree, "null") << c.text;
    EXPECT_EQ(outcome.output, ExpectedParseError(c.text, c.mode, 1, c.message)) << c.text;
  }
}

// The limit covers expressions, types and blocks alike, so every rejected case below expects this
// one message.
const char DepthMessage[] = "Expressions, types and blocks are nested too deeply (maximum is 256 levels).\n";

TEST(ScriptParserErrors, NestingDepthIsLimited) {
  // The accepted counts stay under the limit of 256 and the rejected ones go over it, without
  // pinning the exact boundary.
  const struct {
    ParseMode mode;
    // The text is the opening piece repeated, the middle once, then the closing piece repeated.
    // Prefix operators and chains such as "a, " nest without a closer, so theirs is empty.
    std::string open, middle, close;
    // Counts repetitions, not levels. One repetition can add more than one nested node: an else-if
    // puts a block and an if inside the previous else, and its accepted case uses only 100. The
    // 100000 negations show that the limit must act on the way down, since unlimited recursion
    // that deep could exhaust the call stack.
    int count;
    bool accepted;
  } cases[] = {
      {M::Expression, "(", "a", ")", 200, true},
      {M::Expression, "(", "a", ")", 300, false},
      {M::Expression, "-", "a", "", 200, true},
      {M::Expression, "!", "a", "", 100000, false},
      {M::Expression, "[", "a", "]", 300, false},
      {M::Expression, "f(", "a", ")", 300, false},
      {M::StatementExpression, "a, ", "b", "", 300, false},
      {M::Expression, "1 if c else ", "2", "", 300, false},
      {M::Statements, "{", "", "}", 200, true},
      {M::Statements, "{", "", "}", 300, false},
      {M::Statements, "if a { } else ", "{ }", "", 100, true},
      {M::Statements, "if a { } else ", "{ }", "", 300, false},
      {M::Statements, "while x { ", "", "}", 300, false},
  };
  for (const auto &c : cases) {
    std::string text;
    // With "(", "a", ")" and a count of 200, this gives 200 opening brackets, the name, and 200
    // closing ones.
    for (int i = 0; i < c.count; i++) text += c.open;
    text += c.middle;
    for (int i = 0; i < c.count; i++) text += c.close;
    ParseOutcome outcome = ParseText(text, c.mode);
    // Accepted texts are checked only for having a tree and no output; spelling out a tree 200
    // levels deep would add nothing readable.
    if (c.accepted) {
      // The label gives the piece and its count, because the text itself can be 100000 characters
      // long.
      EXPECT_NE(outcome.tree, "null") << c.open << " x " << c.count;
      EXPECT_EQ(outcome.output, "") << c.open << " x " << c.count;
    } else {
      // A rejected text must give no tree at all, not one cut off at the limit.
      EXPECT_EQ(outcome.tree, "null") << c.open << " x " << c.count;
      // The report must appear once, even though the parser is hundreds of levels deep when it
      // gives up and every level has to return without adding a message such as a missing bracket.
      EXPECT_EQ(outcome.output, ExpectedParseError(text, c.mode, 1, DepthMessage)) << c.open << " x " << c.count;
    }
  }
}

}  // namespace
