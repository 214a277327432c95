// Compile-error printers of the script front end: header, message and quoted
// source line, at the tokenizer's line or a node's, and the source-line lookup.
#include "script/report.h"

#include <gtest/gtest.h>

#include <string>

#include "script/node.h"
#include "tests/script/script_test_support.h"

namespace {

// Drives the compile-error printers with small modules and compares the captured text, character
// for character, with a report built by ExpectedCompileError. Most tests make a tokenizer over the
// module, start capturing, print one error and compare; the lookup test calls ScriptSourceLineFind
// directly. Capture must begin before the printer runs, or its text would be missed.
TEST(ScriptReport, ErrorAtTokenUsesTheLineOfTheTokenJustRead) {
  ExactModule source("int a;\nfloat b\nstr c;", "__input__");
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&source.module);
  for (int i = 0; i < 5; i++) ScriptNextToken(&tokenizer);  // int a ; float b
  CapturedOutput output;
  ScriptReportErrorAtToken(&tokenizer, "Expected a semicolon after %s.\n", "the global variable definition");
  EXPECT_EQ(output.Text(), ExpectedCompileError(2, "__input__", "Expected a semicolon after the global variable "
                                                                "definition.\n",
                                                "float b"));
  EXPECT_FALSE(tokenizer.error);  // only lexical errors set the flag
}

TEST(ScriptReport, ErrorAtNodeUsesTheNodesLineAndTheTokenizersModule) {
  ExactModule source("a\nb\nc\nd", "__base_module__");
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&source.module);
  ScriptNode node = {};
  node.token.line = 3;
  CapturedOutput output;
  ScriptReportErrorAtNode(&tokenizer, &node, "Functions cannot have more than %d arguments.\n", 20);
  EXPECT_EQ(output.Text(),
            ExpectedCompileError(3, "__base_module__", "Functions cannot have more than 20 arguments.\n", "c"));
}

TEST(ScriptReport, SourceLineLookup) {
  struct Case {
    std::string text;
    uint64_t line;
    std::string expected;
  } cases[] = {
      {"first\nsecond\nthird", 1, "first"},
      {"first\nsecond\nthird", 2, "second"},
      {"first\nsecond\nthird", 3, "third"},
      {"first\nsecond\nthird", 4, ""},  // past the end: empty, never beyond the text
      {"first\nsecond\n", 3, ""},
      {"first\nsecond", 1000, ""},
      {"first\nsecond", 0, "first"},
      {"crlf\r\nnext", 1, "crlf\r"},
      {"\n\nthird", 3, "third"},
      {"", 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text + " @" + std::to_string(c.line));
    ExactModule source(c.text);
    // Starts at a length that no case expects, so a lookup that left it unset would show up.
    uint64_t length = 99;
    const char *line = ScriptSourceLineFind(&source.module, c.line, &length);
    EXPECT_EQ(std::string(line, length), c.expected);
  }
}

TEST(ScriptReport, ModulesWithoutNameOrText) {
  ScriptModule bare = {nullptr, nullptr, 0};
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&bare);
  CapturedOutput output;
  ScriptReportErrorAtToken(&tokenizer, "x\n");
  EXPECT_EQ(output.Text(), ExpectedCompileError(1, "", "x\n", ""));
}

TEST(ScriptReport, PiecesForOtherPrinters) {
  ExactModule source("one\ntwo", "m");
  CapturedOutput output;
  ScriptPrintErrorHeader(&source.module, 2);
  ScriptPrint("Given type '%s'\n", "int");
  ScriptPrintSourceLine(&source.module, 2);
  EXPECT_EQ(output.Text(), ExpectedCompileError(2, "m", "Given type 'int'\n", "two"));
}

TEST(ScriptReport, RedirectToNullSilences) {
  ExactModule source("^");
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&source.module);
  // Silencing drops only the text: the bad token must still come back as kind 0 and set the error
  // flag.
  ScriptPrintRedirect(nullptr);
  ScriptToken token = ScriptNextToken(&tokenizer);
  ScriptPrintRestore();
  EXPECT_EQ(token.kind, 0);
  EXPECT_TRUE(tokenizer.error);
}

}  // namespace
