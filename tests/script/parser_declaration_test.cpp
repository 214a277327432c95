// Script parser, top level and types: tree shapes of functions, external
// functions, globals, functype, struct, inttype, handletype and every type form.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/parser_test_support.h"

namespace {

// A node prints as its kind, then a colon and its name, then flags in square brackets. Brackets
// enclose it only when it has children, and neighbouring top-level nodes are separated by a space.
struct ShapeCase {
  std::string text;
  std::string tree;
};

// Appends the index to each piece so that the names differ: "int a", 3 and ", " give "int a0, int
// a1, int a2". A count of zero gives an empty string.
std::string Repeated(const std::string &piece, int count, const std::string &separator) {
  std::string text;
  for (int i = 0; i < count; i++) text += (i ? separator : "") + piece + std::to_string(i);
  return text;
}

TEST(ScriptParserDeclarations, TopLevelShapes) {
  // In a function type the argument list comes first and the return type second, and an external
  // function has no body node. Names and constants stay unresolved at this stage: RED + 1 remains
  // an ADD node, and Zone inside its own struct is a plain identifier.
  const ShapeCase cases[] = {
      {"int Main() { return 0; }",
       "(FUNCTION:Main (FUNCTION_POINTER_TYPE FUNCTION_TYPE INT) (FUNCTION_BODY (BLOCK (RETURN 0))))"},
      {"void f(int a, str[] b) { }",
       "(FUNCTION:f (FUNCTION_POINTER_TYPE (FUNCTION_TYPE (ARGUMENT:a INT) (ARGUMENT:b (LIST_TYPE STR))) VOID) "
       "(FUNCTION_BODY BLOCK))"},
      {"int f(int a, int b) #extcall;",
       "(FUNCTION:f[external] (FUNCTION_POINTER_TYPE (FUNCTION_TYPE (ARGUMENT:a INT) (ARGUMENT:b INT)) INT))"},
      {"tuple[int, str] Pair() #extcall;",
       "(FUNCTION:Pair[external] (FUNCTION_POINTER_TYPE FUNCTION_TYPE (TUPLE INT STR)))"},
      {"str x #option;", "(VARIABLE:x[option] STR)"},
      {"int count; float level;", "(VARIABLE:count INT) (VARIABLE:level FLOAT)"},
      {"functype bool Less(int a, int b);",
       "(FUNCTYPE:Less (FUNCTION_POINTER_TYPE (FUNCTION_TYPE (ARGUMENT:a INT) (ARGUMENT:b INT)) BOOL))"},
      {"struct Zone { str name; int[] keys; Zone[] children; };",
       "(STRUCT:Zone (VARIABLE:name STR) (VARIABLE:keys (LIST_TYPE INT)) "
       "(VARIABLE:children (LIST_TYPE IDENTIFIER:Zone)))"},
      {"struct Empty { };", "STRUCT:Empty"},
      {"inttype Colour { RED = 1; GREEN = RED + 1; };",
       "(INTTYPE:Colour (CONSTANT:RED 1) (CONSTANT:GREEN (ADD RED 1)))"},
      {"inttype Shade : Colour { DARK = 0; };", "(INTTYPE:Shade[inherits] IDENTIFIER:Colour (CONSTANT:DARK 0))"},
      {"inttype None {};", "INTTYPE:None"},
      {"handletype File;", "HANDLETYPE:File"},
      {"handletype Stream : File;", "(HANDLETYPE:Stream[inherits] IDENTIFIER:File)"},
  };
  for (const ShapeCase &c : cases) {
    ParseOutcome outcome = ParseText(c.text, ParseMode::Declarations);
    EXPECT_EQ(outcome.tree, c.tree) << c.text;
    EXPECT_EQ(outcome.output, "") << c.text;
  }
}

TEST(ScriptParserDeclarations, TypeShapes) {
  // Each type is read as the return type of a declared external function.
  const ShapeCase cases[] = {
      {"int", "INT"},
      {"float", "FLOAT"},
      {"bool", "BOOL"},
      {"str", "STR"},
      {"void", "VOID"},
      {"anytype", "ANYTYPE"},
      {"Thing", "IDENTIFIER:Thing"},
      {"err[void]", "(ERR VOID)"},
      {"err[int[]]", "(ERR (LIST_TYPE INT))"},
      {"err[int][]", "(LIST_TYPE (ERR INT))"},
      {"tuple[int, str]", "(TUPLE INT STR)"},
      {"tuple[int[], err[str], Thing]", "(TUPLE (LIST_TYPE INT) (ERR STR) IDENTIFIER:Thing)"},
      {"int[][]", "(LIST_TYPE (LIST_TYPE INT))"},
      {"int[str]", "(MAP_STR_TYPE INT)"},
      {"str[int]", "(MAP_INT_TYPE STR)"},
      {"str[str][]", "(LIST_TYPE (MAP_STR_TYPE STR))"},
      {"lib.Thing", "(QUALIFIED_TYPE:Thing lib)"},
      {"lib.Thing[]", "(LIST_TYPE (QUALIFIED_TYPE:Thing lib))"},
  };
  // A suffix wraps everything to its left, so err[int][] is a list of errors while err[int[]] is
  // an error holding a list. For maps the brackets name the key, so int[str] maps strings to
  // integers.
  for (const ShapeCase &c : cases) {
    ParseOutcome outcome = ParseText(c.text + " f() #extcall;", ParseMode::Declarations);
    // The probe function has no arguments, so FUNCTION_TYPE stands bare and the type under test
    // follows it as the return type.
    EXPECT_EQ(outcome.tree, "(FUNCTION:f[external] (FUNCTION_POINTER_TYPE FUNCTION_TYPE " + c.tree + "))") << c.text;
    EXPECT_EQ(outcome.output, "") << c.text;
  }
}

TEST(ScriptParserDeclarations, TwentyArgumentsAndTupleMembersAreAccepted) {
  // Twenty is the largest count accepted; the parser error tests use 21 to get the message.
  ParseOutcome arguments = ParseText("void f(" + Repeated("int a", 20, ", ") + ") { }", ParseMode::Declarations);
  EXPECT_EQ(arguments.output, "");
  EXPECT_NE(arguments.tree, "null");
  ParseOutcome tuple = ParseText("tuple[" + Repeated("T", 20, ", ") + "] g() #extcall;", ParseMode::Declarations);
  EXPECT_EQ(tuple.output, "");
  EXPECT_NE(tuple.tree, "null");
}

TEST(ScriptParserDeclarations, TrialTypeParseIsSilentAndLeavesTheCallerToRestore) {
  // Only the start of the text has to be a type: "x.y = 5" passes because x.y reads as a qualified
  // type, while "a[1]" fails because 1 is no key type.
  const struct {
    std::string text;
    bool isType;
  } cases[] = {
      {"int[] x", true},   {"x.y = 5", true},      {"a[1] = 2", false}, {"void", false},
      {"tuple[int]", false}, {"err[err[int]]", false}, {"5", false},     {"int[float]", false},
  };
  for (const auto &c : cases) {
    ExactModule module(c.text);
    ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module.module);
    CapturedOutput output;
    // A failed trial returns null and prints nothing, although a normal parse reports an error for
    // text such as err[err[int]].
    ScriptNode *type = ScriptParseType(&tokenizer, true, false, false);
    EXPECT_EQ(type != nullptr, c.isType) << c.text;
    EXPECT_EQ(output.Text(), "") << c.text;
    // The nodes live in the shared arena, so the result is checked before this call and not used
    // after it.
    ScriptArenaFree(&ScriptCompilerArena);
  }
}

TEST(ScriptParserDeclarations, NodesCarryTheirTokenLines) {
  // The text is spread over seven lines so that each checked token has a line of its own: the name
  // on 2, the argument on 3, 'return' on 5 and its values on 6.
  ExactModule module("int\nf(\nint a)\n{\nreturn\na, b;\n}");
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module.module);
  ScriptNode *function = ScriptParseTopLevelDeclaration(&tokenizer);
  ASSERT_NE(function, nullptr);
  EXPECT_EQ(function->token.line, 2u);
  // The path runs through the function pointer type and the function type to the first argument.
  const ScriptNode *argument = function->child->child->child;
  EXPECT_EQ(argument->token.line, 3u);
  // The sibling of the function pointer type is the function body, which holds the block and,
  // inside that, the return statement.
  const ScriptNode *values = function->child->sibling->child->child;
  EXPECT_EQ(ScriptTreeText(values), "(RETURN_VALUES a b)");
  EXPECT_EQ(values->token.line, 5u);  // the line of 'return'
  EXPECT_EQ(values->child->token.line, 6u);
  EXPECT_EQ(function->token.module, &module.module);
  ScriptArenaFree(&ScriptCompilerArena);
}

}  // namespace
