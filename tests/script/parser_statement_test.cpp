// Script parser, statements: tree shapes of blocks, if and if-in, loops,
// return, assert, reterr, break, continue, declarations and expression statements.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/parser_test_support.h"

namespace {

// A tree of "null" marks text that must fail to parse.
struct ShapeCase {
  std::string text;
  std::string tree;
};

TEST(ScriptParserStatements, Shapes) {
  // A for loop gets a block of its own around it, while a while loop does not. A lone semicolon as
  // a loop body becomes an empty block, and "x += 1" is stored as "x = x + 1". Several
  // declarations without a value form a DECLARATION_LIST; with one shared value they form a
  // DECLARATION_GROUP whose last child is that value.
  const ShapeCase cases[] = {
      {"", ""},
      {"{ } { x; }", "BLOCK (BLOCK x)"},
      {"return;", "RETURN"},
      {"return a + 1;", "(RETURN (ADD a 1))"},
      {"return a, b;", "(RETURN_VALUES a b)"},
      {"return a, b, c;", "(RETURN_VALUES a b c)"},
      {"assert x == 1;", "(ASSERT (DOUBLE_EQUAL x 1))"},
      {"reterr f();", "(RETERR (CALL f FUNCTION_TYPE))"},
      {"break; continue;", "BREAK CONTINUE"},
      {"while x < 3 { x += 1; }", "(WHILE (LESS x 3) (BLOCK (EQUALS x (ADD x 1))))"},
      {"while Step();", "(WHILE (CALL Step FUNCTION_TYPE) BLOCK)"},
      {"for int i = 0; i < 3; i += 1 { }",
       "(BLOCK (FOR (VARIABLE:i INT 0) (LESS i 3) (EQUALS i (ADD i 1)) BLOCK))"},
      {"for i = 0; i < n; i = i + 1;", "(BLOCK (FOR (EQUALS i 0) (LESS i n) (EQUALS i (ADD i 1)) BLOCK))"},
      {"for str s in list { Log(s); }",
       "(BLOCK (FOR_IN (VARIABLE:s STR) list (BLOCK (CALL Log (FUNCTION_TYPE s)))))"},
      {"for int[] row in rows;", "(BLOCK (FOR_IN (VARIABLE:row (LIST_TYPE INT)) rows BLOCK))"},
      {"int x;", "(VARIABLE:x INT)"},
      {"int x = 1 + 2;", "(VARIABLE:x INT (ADD 1 2))"},
      {"str[] names = [];", "(VARIABLE:names (LIST_TYPE STR) LIST_LITERAL)"},
      {"Zone z = [name = \"a\"];", "(VARIABLE:z IDENTIFIER:Zone (STRUCT_LITERAL (KEY_VALUE name \"a\")))"},
      {"int a, int b;", "(DECLARATION_LIST:a (VARIABLE:a INT) (VARIABLE:b INT))"},
      {"int count, str text = f();",
       "(DECLARATION_GROUP:count (VARIABLE:count INT) (VARIABLE:text STR) (CALL f FUNCTION_TYPE))"},
      {"int a = 1, b;", "null"},  // the value ends at ',' and a ';' must follow
      {"x.y = 5;", "(EQUALS (DOT:y x) 5)"},
      {"a[1] = 2;", "(EQUALS (INDEX a 1) 2)"},
      {"f(x);", "(CALL f (FUNCTION_TYPE x))"},
      {"a, b = f();", "(EQUALS (EXPRESSION_LIST a b) (CALL f FUNCTION_TYPE))"},
      {"lib.T v;", "(VARIABLE:v (QUALIFIED_TYPE:T lib))"},
  };
  for (const ShapeCase &c : cases) {
    ParseOutcome outcome = ParseText(c.text, ParseMode::Statements);
    EXPECT_EQ(outcome.tree, c.tree) << c.text;
    // A failing text prints a message, so silence is required only of those that parse.
    if (c.tree != "null") {
      EXPECT_EQ(outcome.output, "") << c.text;
    }
  }
}

TEST(ScriptParserStatements, IfShapes) {
  // The children of an IF are the condition, the then-part and an optional else-part. Bodies
  // without braces are wrapped in a block, and "else if" places a complete wrapped if where the
  // else block would be.
  const ShapeCase cases[] = {
      {"if a { x; }", "(BLOCK (IF a (BLOCK x)))"},
      {"if !ok done = true;", "(BLOCK (IF (LOGICAL_NOT ok) (BLOCK (EQUALS done TRUE))))"},
      {"if a { } else { y; }", "(BLOCK (IF a BLOCK (BLOCK y)))"},
      {"if a x; else count += 1;", "(BLOCK (IF a (BLOCK x) (BLOCK (EQUALS count (ADD count 1)))))"},
      {"if a { } else if b { } else { }", "(BLOCK (IF a BLOCK (BLOCK (IF b BLOCK BLOCK))))"},
      {"if int v in f() { }", "(BLOCK (IF_IN (VARIABLE:v INT) (CALL f FUNCTION_TYPE) BLOCK))"},
      {"if str[] v in g() Use(v);",
       "(BLOCK (IF_IN (VARIABLE:v (LIST_TYPE STR)) (CALL g FUNCTION_TYPE) (BLOCK (CALL Use (FUNCTION_TYPE v)))))"},
      {"if x == 1 { } y;", "(BLOCK (IF (DOUBLE_EQUAL x 1) BLOCK)) y"},
  };
  for (const ShapeCase &c : cases) {
    ParseOutcome outcome = ParseText(c.text, ParseMode::Statements);
    EXPECT_EQ(outcome.tree, c.tree) << c.text;
    EXPECT_EQ(outcome.output, "") << c.text;
  }
}

TEST(ScriptParserStatements, WrappersCarryTheKeywordToken) {
  ExactModule module("\n\nfor int i = 0; i < 2; i += 1 { }\nif a { } }");
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module.module);
  ScriptNode *block = ScriptParseBlock(&tokenizer);
  ASSERT_NE(block, nullptr);
  const ScriptNode *forWrapper = block->child;
  EXPECT_EQ(forWrapper->kind, NODE_BLOCK);
  // The wrapper is a block node, yet it keeps the keyword as its token, so its kind and its token
  // differ on purpose of the tree shape.
  EXPECT_EQ(forWrapper->token.kind, TOKEN_FOR);
  EXPECT_EQ(forWrapper->token.line, 3u);
  const ScriptNode *ifWrapper = forWrapper->sibling;
  EXPECT_EQ(ifWrapper->token.kind, TOKEN_IF);
  EXPECT_EQ(ifWrapper->token.line, 4u);
  EXPECT_EQ(block->token.module, &module.module);
  ScriptArenaFree(&ScriptCompilerArena);
}

TEST(ScriptParserStatements, BlocksCarryTheLineWhereTheyStart) {
  // Nine lines in all: the then-part is on 2, the else-part on 5 after a blank line, and the brace
  // of the loop on 7.
  ExactModule module("if a\n  x = 1;\nelse\n\n  y = 2;\nwhile b\n{\n}\n}");
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module.module);
  ScriptNode *block = ScriptParseBlock(&tokenizer);
  ASSERT_NE(block, nullptr);
  // The first step reaches the wrapper block and the second the IF inside it.
  const ScriptNode *ifNode = block->child->child;
  EXPECT_EQ(ScriptNodeChild(ifNode, 1)->token.line, 2u);  // the then-part, wrapped
  EXPECT_EQ(ScriptNodeChild(ifNode, 2)->token.line, 5u);  // the else-part, wrapped
  // A while loop has no wrapper, so this sibling is the loop itself, with the condition as child 0
  // and the body as child 1.
  const ScriptNode *loop = block->child->sibling;
  EXPECT_EQ(ScriptNodeChild(loop, 1)->token.line, 7u);    // the line of its '{'
  ScriptArenaFree(&ScriptCompilerArena);
}

TEST(ScriptParserStatements, LookaheadReadsFromCopies) {
  // After a statement the tokenizer stands right past it: the lookahead and
  // the trial parses of declarations leave no trace.
  const struct {
    std::string text;
    bool isIf;
    std::string tree;
  } cases[] = {
      {"int x; rest", false, "(VARIABLE:x INT)"},
      {"x.y = 5; rest", false, "(EQUALS (DOT:y x) 5)"},
      {"a[1] = 2; rest", false, "(EQUALS (INDEX a 1) 2)"},
      {"Thing t = 1; rest", false, "(VARIABLE:t IDENTIFIER:Thing 1)"},
      {"Thing(t); rest", false, "(CALL Thing (FUNCTION_TYPE t))"},
      {"if int v in f() { } rest", true, "(BLOCK (IF_IN (VARIABLE:v INT) (CALL f FUNCTION_TYPE) BLOCK))"},
      {"if a[0] { } rest", true, "(BLOCK (IF (INDEX a 0) BLOCK))"},
      {"if int[] { } rest", true, "null"},  // a type alone is no condition
  };
  for (const auto &c : cases) {
    ExactModule module(c.text);
    ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module.module);
    CapturedOutput output;
    // Text that turns out not to be a declaration is parsed again as an expression statement by
    // the same function, which is how "x.y = 5;" gives an assignment.
    ScriptNode *statement = c.isIf ? ScriptParseIf(&tokenizer) : ScriptParseVariableDeclaration(&tokenizer, false);
    EXPECT_EQ(ScriptTreeText(statement), c.tree) << c.text;
    if (statement) {
      // The position is an offset into the buffer. For "int x; rest" it must be 6 of 11, leaving
      // the five characters " rest"; a look-ahead on the real tokenizer would leave fewer.
      EXPECT_EQ(std::string(module.buffer + tokenizer.position, c.text.size() - tokenizer.position), " rest");
      EXPECT_EQ(output.Text(), "");
    }
    ScriptArenaFree(&ScriptCompilerArena);
  }
}

TEST(ScriptParserStatements, ForInStopsBeforeIn) {
  ExactModule module("int x in list");
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module.module);
  // Passing true lets the declaration end before 'in' without a semicolon; as an ordinary
  // statement the same text is an error.
  ScriptNode *variable = ScriptParseVariableDeclaration(&tokenizer, true);
  EXPECT_EQ(ScriptTreeText(variable), "(VARIABLE:x INT)");
  // The 'in' must still be unread, because the caller consumes it.
  EXPECT_EQ(ScriptNextToken(&tokenizer).kind, TOKEN_IN);
  ScriptArenaFree(&ScriptCompilerArena);
}

}  // namespace
