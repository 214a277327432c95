// Expression parser: tree shapes for precedence, associativity, prefix
// operators, calls, indexing, members, ':' operations, ternaries, initializers and strings.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/parser_test_support.h"

namespace {

// Feeds source texts to the expression parser and compares the resulting tree, printed as text,
// with the expected one. A row pairs a source with its tree, and ExpectShapes parses each row in
// the mode its table needs, also requiring that no message was printed. Tests that look at the
// nodes themselves run ScriptParseExpression on a tokenizer over an ExactModule. These must finish
// reading the nodes before they free the shared ScriptCompilerArena.
struct ShapeCase {
  std::string text;
  std::string tree;
};

void ExpectShapes(const ShapeCase *cases, size_t count, ParseMode mode) {
  for (size_t i = 0; i < count; i++) {
    ParseOutcome outcome = ParseText(cases[i].text, mode);
    // EXPECT lets the loop go on after a mismatch, so one run shows every failing row, each
    // labelled with its source.
    EXPECT_EQ(outcome.tree, cases[i].tree) << cases[i].text;
    // A row with the right tree still fails if the parser printed a message on the way.
    EXPECT_EQ(outcome.output, "") << cases[i].text;
  }
}

TEST(ScriptExpression, PrecedenceAndAssociativity) {
  // The operator is printed before its operands, so nesting shows what was grouped first: a - b -
  // c puts a - b inside, which is grouping to the left. Comparison binds tighter than &, so a & b
  // == c compares first and only parentheses turn that round. Parentheses leave no node of their
  // own. Exclusive or is written ~|.
  const ShapeCase cases[] = {
      {"a - b - c", "(SUBTRACT (SUBTRACT a b) c)"},
      {"a + b * c", "(ADD a (MULTIPLY b c))"},
      {"a * b + c / d", "(ADD (MULTIPLY a b) (DIVIDE c d))"},
      {"a / b / c", "(DIVIDE (DIVIDE a b) c)"},
      {"a & b == c", "(BITWISE_AND a (DOUBLE_EQUAL b c))"},
      {"(x & m) == 0", "(DOUBLE_EQUAL (BITWISE_AND x m) 0)"},
      {"a || b && c", "(LOGICAL_OR a (LOGICAL_AND b c))"},
      {"a | b ~| c & d", "(BITWISE_OR a (BITWISE_XOR b (BITWISE_AND c d)))"},
      {"a < b == c >= d", "(DOUBLE_EQUAL (LESS a b) (GREATER_EQUAL c d))"},
      {"a << 1 + 2 < b", "(LESS (SHIFT_LEFT a (ADD 1 2)) b)"},
      {"a >> b != c <= d", "(NOT_EQUAL (SHIFT_RIGHT a b) (LESS_EQUAL c d))"},
      {"a > b", "(GREATER a b)"},
      {"((a))", "a"},
      {"(a + b) * c", "(MULTIPLY (ADD a b) c)"},
  };
  // The count comes from the array itself, so a new row needs no other change.
  ExpectShapes(cases, sizeof cases / sizeof cases[0], ParseMode::Expression);
}

TEST(ScriptExpression, PrefixOperatorsAndLiterals) {
  // A prefix operator takes everything that binds tighter than itself. NEGATE has power 70 and a
  // call 100, so -f(x) negates the result; await has 90 and + less, so await a + b awaits only a.
  // The message after new err[...] follows the same rule: + stays outside the NEW node.
  const ShapeCase cases[] = {
      {"-a.b", "(NEGATE (DOT:b a))"},
      {"-a + b", "(ADD (NEGATE a) b)"},
      {"!a == b", "(DOUBLE_EQUAL (LOGICAL_NOT a) b)"},
      {"~x & y", "(BITWISE_AND (BITWISE_NOT x) y)"},
      {"- -x", "(NEGATE (NEGATE x))"},
      {"-a[1]", "(NEGATE (INDEX a 1))"},
      {"-f(x)", "(NEGATE (CALL f (FUNCTION_TYPE x)))"},
      {"0", "0"},
      {"0x1F", "0x1F"},
      {"1.5", "1.5"},
      {"null", "NULL"},
      {"true", "TRUE"},
      {"false", "FALSE"},
      {"#success", "SUCCESS"},
      {"await f()", "(AWAIT (CALL f FUNCTION_TYPE))"},
      {"await a + b", "(ADD (AWAIT a) b)"},
      {"new int[]", "(NEW (LIST_TYPE INT))"},
      {"new Thing", "(NEW IDENTIFIER:Thing)"},
      {"new err[int] text", "(NEW (ERR INT) text)"},
      {"new err[void] \"bad\" + x", "(ADD (NEW (ERR VOID) \"bad\") x)"},
  };
  ExpectShapes(cases, sizeof cases / sizeof cases[0], ParseMode::Expression);
}

TEST(ScriptExpression, NewRecordsItsTypeInTheTypeField) {
  ExactModule module("new str[int]");
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module.module);
  ScriptNode *node = ScriptParseExpression(&tokenizer, false, 0);
  ASSERT_NE(node, nullptr);
  // The type field points at the first child itself, not at a copy, so a change through one is
  // seen through the other.
  EXPECT_EQ(node->type, node->child);
  EXPECT_EQ(ScriptTreeText(node->type), "(MAP_INT_TYPE STR)");
  ScriptArenaFree(&ScriptCompilerArena);
}

TEST(ScriptExpression, CallsIndexingMembersAndOperations) {
  // Arguments are gathered under a FUNCTION_TYPE node, which is there even for an empty list and
  // then prints without parentheses. A ':' operation keeps its name in the COLON node, and cast
  // takes a type in place of values. A ternary lists value, condition and alternative in source
  // order; a chained one nests in the alternative, and a + 1 before the if belongs wholly to the
  // value.
  const ShapeCase cases[] = {
      {"f()", "(CALL f FUNCTION_TYPE)"},
      {"f(x, y)", "(CALL f (FUNCTION_TYPE x y))"},
      {"g(a, b)(c)", "(CALL (CALL g (FUNCTION_TYPE a b)) (FUNCTION_TYPE c))"},
      {"a.b.c", "(DOT:c (DOT:b a))"},
      {"a[i][j + 1]", "(INDEX (INDEX a i) (ADD j 1))"},
      {"a.f(x)", "(CALL (DOT:f a) (FUNCTION_TYPE x))"},
      {"x:len()", "(COLON:len x FUNCTION_TYPE)"},
      {"x:float()", "(COLON:float x FUNCTION_TYPE)"},
      {"x:str()", "(COLON:str x FUNCTION_TYPE)"},
      {"f:assert()", "(COLON:assert f FUNCTION_TYPE)"},
      {"list:insert(0, v)", "(COLON:insert list (FUNCTION_TYPE 0 v))"},
      {"v:cast(int)", "(COLON:cast v (CAST_TYPE INT))"},
      {"v:cast(str[])", "(COLON:cast v (CAST_TYPE (LIST_TYPE STR)))"},
      {"a.b:len() + 1", "(ADD (COLON:len (DOT:b a) FUNCTION_TYPE) 1)"},
      {"1 if a else 2", "(TERNARY 1 a 2)"},
      {"1 if a else 2 if b else 3", "(TERNARY 1 a (TERNARY 2 b 3))"},
      {"a + 1 if c || d else b", "(TERNARY (ADD a 1) (LOGICAL_OR c d) b)"},
  };
  ExpectShapes(cases, sizeof cases / sizeof cases[0], ParseMode::Expression);
}

TEST(ScriptExpression, AssignmentsAndListsAtStatementLevel) {
  // Unlike in C, a = b = c groups to the left. A compound assignment becomes a plain one whose
  // right side repeats the target: x += 2 gives x = x + 2. Lists nest to the right, and = takes
  // the whole list as its target, whereas += after a comma applies to the last name alone. Commas
  // inside a call still separate arguments.
  const ShapeCase cases[] = {
      {"a = b = c", "(EQUALS (EQUALS a b) c)"},
      {"x = y + 1", "(EQUALS x (ADD y 1))"},
      {"x += 2", "(EQUALS x (ADD x 2))"},
      {"x -= 2 * y", "(EQUALS x (SUBTRACT x (MULTIPLY 2 y)))"},
      {"a.b *= c", "(EQUALS (DOT:b a) (MULTIPLY (DOT:b a) c))"},
      {"v[i] /= 2", "(EQUALS (INDEX v i) (DIVIDE (INDEX v i) 2))"},
      {"a, b = f()", "(EQUALS (EXPRESSION_LIST a b) (CALL f FUNCTION_TYPE))"},
      {"a, b, c = f()", "(EQUALS (EXPRESSION_LIST a (EXPRESSION_LIST b c)) (CALL f FUNCTION_TYPE))"},
      {"g(a, b)", "(CALL g (FUNCTION_TYPE a b))"},
      {"a, b += 1", "(EXPRESSION_LIST a (EQUALS b (ADD b 1)))"},
  };
  // This mode is what admits assignments and lists; the tables parsed as Expression do without
  // them.
  ExpectShapes(cases, sizeof cases / sizeof cases[0], ParseMode::StatementExpression);
}

TEST(ScriptExpression, CompoundAssignmentCopiesTheTargetNode) {
  ExactModule module("a.b += 1");
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module.module);
  // The true argument selects statement level, without which the += would not be accepted.
  ScriptNode *node = ScriptParseExpression(&tokenizer, true, 0);
  ASSERT_NE(node, nullptr);
  ScriptNode *target = node->child;
  // The tree is (EQUALS (DOT:b a) (ADD (DOT:b a) 1)). The target's sibling is the ADD, while the
  // sibling of the DOT inside the ADD is the 1. One node has only one sibling link, so the two
  // places need two nodes.
  ScriptNode *operation = target->sibling;
  ScriptNode *original = operation->child;
  EXPECT_NE(target, original);                 // a node of its own
  EXPECT_EQ(target->child, original->child);   // sharing the children
  EXPECT_EQ(node->token.kind, TOKEN_ADD_EQUALS);
  // Both nodes carry the token of the +=, so token.kind cannot tell the assignment from the
  // addition.
  EXPECT_EQ(operation->token.kind, TOKEN_ADD_EQUALS);
  ScriptArenaFree(&ScriptCompilerArena);
}

TEST(ScriptExpression, OutsideStatementLevelAssignmentAndCommaEndTheExpression) {
  // An initializer finds its '=' and ',' because they stop the expression.
  ExactModule module("a + b = c, d");
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module.module);
  CapturedOutput output;
  // The minimum power of 10 equals that of '=', so + (50) is taken and '=' ends the expression
  // without a message, left for the caller to read.
  ScriptNode *node = ScriptParseExpression(&tokenizer, false, 10);
  EXPECT_EQ(ScriptTreeText(node), "(ADD a b)");
  EXPECT_EQ(ScriptNextToken(&tokenizer).kind, TOKEN_EQUALS);
  // A new tokenizer starts again at the beginning of the same text.
  tokenizer = ScriptTokenizerForModule(&module.module);
  // With a minimum of 0 the '=' is no longer a stopping point, so the parser reports it and
  // returns null.
  node = ScriptParseExpression(&tokenizer, false, 0);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(output.Text(), ExpectedParseError("a + b = c, d", ParseMode::Expression, 1,
                                              "Variable assignment is not allowed within an expression.\n"));
  ScriptArenaFree(&ScriptCompilerArena);
}

TEST(ScriptExpression, Initializers) {
  // A '=' after the first item makes a struct literal, its keys names or strings; otherwise the
  // brackets give a list, as they do when empty. A comma before the closing bracket adds no item.
  // A value extends over a whole ternary.
  const ShapeCase cases[] = {
      {"[]", "LIST_LITERAL"},
      {"[1, 2, 3,]", "(LIST_LITERAL 1 2 3)"},
      {"[a + 1, f(b)]", "(LIST_LITERAL (ADD a 1) (CALL f (FUNCTION_TYPE b)))"},
      {"[[1], []]", "(LIST_LITERAL (LIST_LITERAL 1) LIST_LITERAL)"},
      {"[a = 1, b = x + 2]", "(STRUCT_LITERAL (KEY_VALUE a 1) (KEY_VALUE b (ADD x 2)))"},
      {"[\"k\" = 1,]", "(STRUCT_LITERAL (KEY_VALUE \"k\" 1))"},
      {"[a = 1 if c else 2]", "(STRUCT_LITERAL (KEY_VALUE a (TERNARY 1 c 2)))"},
  };
  ExpectShapes(cases, sizeof cases / sizeof cases[0], ParseMode::Expression);
}

TEST(ScriptExpression, StringsAndInterpolation) {
  // Expected trees print control characters, quotes and backslashes as \xHH, so a tab reads \x09,
  // while an escaped % is a plain character. Each INTERPOLATION holds text, expression, text, with
  // empty text kept. A second expression wraps the first node as its left part, and escapes are
  // still decoded after an expression.
  const ShapeCase cases[] = {
      {"\"\"", "\"\""},
      {"\"plain text\"", "\"plain text\""},
      {"\"a\\tb\\nc\\r\"", "\"a\\x09b\\x0Ac\\x0D\""},
      {"\"\\x41\\x4a\\\\\\%\\\"\"", "\"AJ\\x5C%\\x22\""},
      {"\"%a%\"", "(INTERPOLATION \"\" a \"\")"},
      {"\"n = %n + 1%!\"", "(INTERPOLATION \"n = \" (ADD n 1) \"!\")"},
      {"\"a%x%b%y%c\"", "(INTERPOLATION (INTERPOLATION \"a\" x \"b\") y \"c\")"},
      {"\"% x %\"", "(INTERPOLATION \"\" x \"\")"},
      {"\"%f(a, b)% \\x41\"", "(INTERPOLATION \"\" (CALL f (FUNCTION_TYPE a b)) \" A\")"},
      {"\"%v[1]%\" + s", "(ADD (INTERPOLATION \"\" (INDEX v 1) \"\") s)"},
  };
  ExpectShapes(cases, sizeof cases / sizeof cases[0], ParseMode::Expression);
}

TEST(ScriptExpression, InterpolationTokensPointIntoTheModuleText) {
  std::string text = "\"x=%value%\"";
  ExactModule module(text);
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module.module);
  ScriptNode *node = ScriptParseExpression(&tokenizer, false, 0);
  ASSERT_NE(node, nullptr);
  // The first child is the text "x=", so the expression is its sibling.
  const ScriptNode *name = node->child->sibling;
  // The quote, x, = and % take offsets 0 to 3, so the name starts at 4. The pointers are compared
  // because the token refers to the module's buffer, which must therefore outlive it.
  EXPECT_EQ(name->token.text, module.buffer + 4);
  EXPECT_EQ(name->token.length, 5u);
  EXPECT_EQ(tokenizer.position, text.size());  // the outer reader is past the literal
  ScriptArenaFree(&ScriptCompilerArena);
}

TEST(ScriptExpression, PrecedenceTable) {
  // A higher power binds tighter, and 0 is expected for kinds such as else and in that do not
  // continue an expression. Minus appears twice: 50 as the infix TOKEN_SUBTRACT and 70 as the
  // prefix NODE_NEGATE.
  const struct {
    uint8_t kind;
    int power;
  } cases[] = {
      {TOKEN_EQUALS, 10},      {TOKEN_DIVIDE_EQUALS, 10}, {TOKEN_COMMA, 12},   {TOKEN_IF, 13},
      {TOKEN_LOGICAL_OR, 14},  {TOKEN_LOGICAL_AND, 15},   {TOKEN_BITWISE_OR, 16}, {TOKEN_BITWISE_XOR, 17},
      {TOKEN_BITWISE_AND, 18}, {TOKEN_NOT_EQUAL, 20},     {TOKEN_GREATER_EQUAL, 25}, {TOKEN_SHIFT_RIGHT, 30},
      {TOKEN_SUBTRACT, 50},    {TOKEN_DIVIDE, 60},        {NODE_NEGATE, 70},   {TOKEN_BITWISE_NOT, 70},
      {TOKEN_NEW, 75},         {TOKEN_COLON, 80},         {TOKEN_AWAIT, 90},   {TOKEN_LEFT_PAREN, 100},
      {TOKEN_ELSE, 0},         {TOKEN_IN, 0},             {NODE_INTERPOLATION, 0}, {TOKEN_LEFT_BRACKET, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(ScriptOperatorPrecedence(c.kind), c.power) << ScriptTokenKindName(c.kind);
}

TEST(ScriptExpression, TokensThatEndAnExpression) {
  // The mark in the tree says that input was left over. No message is expected either, so the
  // parser itself treats these tokens as a normal end and leaves the rest to its caller.
  const ShapeCase cases[] = {
      {"a % b", "a <stopped early>"},  // there is no remainder operator
      {"a else b", "a <stopped early>"},
      {"a in b", "a <stopped early>"},
      {"a { }", "a <stopped early>"},
      {"a b", "a <stopped early>"},
  };
  ExpectShapes(cases, sizeof cases / sizeof cases[0], ParseMode::Expression);
}

}  // namespace
