// Lexical errors of the script tokenizer: each message with its header and
// quoted line, the line it is reported at, and the state the tokenizer is left in.
#include "script/tokenizer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/script/script_test_support.h"

namespace {

// Feeds the tokenizer texts that fail and checks both what it prints and where it stands
// afterwards. The table test reads the good tokens of a row, captures the failing read, then reads
// again to show that the failure repeats. The second test ignores the messages and pins the
// position and line to the start of the failed token. Each text lies in a buffer of its exact
// size, so the error paths are also held to the end of the text.
const char UnrecognisedEscape[] =
    "String contains unrecognized escape sequence '\\q'. Possibilities are: '\\\\', '\\%', '\\n', '\\r', '\\t', "
    "'\\x..' and '\\\"'\n";

struct ErrorCase {
  // A std::string because the last row contains a zero byte, where a plain C string would end.
  std::string text;
  int goodTokens;  // tokens read cleanly before the failing one
  int line;        // line in the header
  std::string message;
  std::string quoted;  // the source line after ">> "
};

const ErrorCase ErrorCases[] = {
    {"/* abc", 0, 1, "Block comment does not end before the end of the file.\n", "/* abc"},
    {"/*", 0, 1, "Block comment does not end before the end of the file.\n", "/*"},
    {"/*\n", 0, 1, "Block comment does not end before the end of the file.\n", "/*"},
    {"a\n/* x\ny\n", 1, 3, "Block comment does not end before the end of the file.\n", "y"},
    {"a\n/* x\ny\n\n", 1, 4, "Block comment does not end before the end of the file.\n", ""},
    {"x /* *", 1, 1, "Block comment does not end before the end of the file.\n", "x /* *"},
    {"x\n#!y", 1, 2, "Unrecognised #-token '#'.\n", "#!y"},
    {"#extcalls", 0, 1, "Unrecognised #-token '#extcalls'.\n", "#extcalls"},
    {"a#b", 1, 1, "Unrecognised #-token '#b'.\n", "a#b"},
    {"#import \"x\";", 0, 1, "Unrecognised #-token '#import'.\n", "#import \"x\";"},
    {"#If", 0, 1, "Unrecognised #-token '#If'.\n", "#If"},
    {"#", 0, 1, "Unrecognised #-token '#'.\n", "#"},
    {"a^b", 1, 1, "Unexpected character '^'.\n", "a^b"},
    {"one\ntwo 'c'\nthree", 2, 2, "Unexpected character '''.\n", "two 'c'"},
    {"$", 0, 1, "Unexpected character '$'.\n", "$"},
    {"\"abc", 0, 1, "String does not end before the end of the line.\n", "\"abc"},
    {"\"ab\ncd\"", 0, 1, "String does not end before the end of the line.\n", "\"ab"},
    {"x\n  \"ab\ncd\"", 1, 2, "String does not end before the end of the line.\n", "  \"ab"},
    {"\"%a", 0, 1, "String does not end before the end of the line (in interpolation).\n", "\"%a"},
    {"\"%a\nb%\"", 0, 1, "String interpolation expressions must stay on a single line.\n", "\"%a"},
    {"x \"%a\"b%\"", 1, 1, "Strings are not allowed within a string interpolation expression.\n", "x \"%a\"b%\""},
    {"\"%\"a\"%\"", 0, 1, "Strings are not allowed within a string interpolation expression.\n", "\"%\"a\"%\""},
    {"\"\\q\"", 0, 1, UnrecognisedEscape, "\"\\q\""},
    {"\"\\x4\"", 0, 1, "The two characters following '\\x' must be hexadecimal digits.\n", "\"\\x4\""},
    {"\"\\xg1\"", 0, 1, "The two characters following '\\x' must be hexadecimal digits.\n", "\"\\xg1\""},
    {"\"\\x4", 0, 1, "End of file reached before end of string escape sequence.\n", "\"\\x4"},
    {"\"\\x", 0, 1, "End of file reached before end of string escape sequence.\n", "\"\\x"},
    {"\"\\", 0, 1, "End of file reached before end of string escape sequence.\n", "\"\\"},
    // A zero byte after the backslash reads as the end; "%.*s" stops the quoted line there.
    {std::string("\"\\\0\"", 4), 0, 1, "End of file reached before end of string escape sequence.\n", "\"\\"},
};

TEST(ScriptTokenizerErrors, EachMessageWithHeaderAndQuotedLine) {
  for (const ErrorCase &c : ErrorCases) {
    SCOPED_TRACE(c.text);
    ExactModule source(c.text, "__input__");
    ScriptTokenizer tokenizer = ScriptTokenizerForModule(&source.module);
    // A new capture per row, because the whole output is compared and must hold a single message.
    CapturedOutput output;
    // Kinds above TOKEN_EOF exclude both a failure (0) and the end (1), so a wrong goodTokens
    // stops the row here.
    for (int i = 0; i < c.goodTokens; i++) ASSERT_GT(ScriptNextToken(&tokenizer).kind, TOKEN_EOF);
    ASSERT_EQ(output.Text(), "");
    ASSERT_FALSE(tokenizer.error);

    ScriptTokenizer before = tokenizer;
    ScriptToken token = ScriptNextToken(&tokenizer);
    EXPECT_EQ(token.kind, 0);
    EXPECT_TRUE(tokenizer.error);
    // Compared before the second read, so whatever that read prints stays out of the comparison.
    EXPECT_EQ(output.Text(), ExpectedCompileError(c.line, "__input__", c.message, c.quoted));

    // Nothing is skipped: a second read fails in the same way at the same place.
    ScriptTokenizer afterError = tokenizer;
    ScriptToken repeated = ScriptNextToken(&tokenizer);
    EXPECT_EQ(repeated.kind, 0);
    EXPECT_EQ(repeated.text, token.text);
    EXPECT_EQ(tokenizer.position, afterError.position);
    EXPECT_EQ(tokenizer.line, afterError.line);
    // Blanks before the failed token may be skipped, but the tokenizer must not move back. In
    // "one\ntwo 'c'" it stands at 7 after two tokens and at 8, on the quote, after the failure.
    EXPECT_GE(tokenizer.position, before.position);
  }
}

TEST(ScriptTokenizerErrors, FailedTokenIsWhereTheTokenBegan) {
  struct Case {
    std::string text;
    uint64_t position;  // of the failed token's first byte
    uint32_t line;
  } cases[] = {
      {"  ^", 2, 1},
      {"a\n\n  #q", 5, 3},
      {"x \"ab", 2, 1},
      {"x\n/* open\n\n", 2, 2},
  };
  // The messages are not compared here; the capture keeps them out of the test's own output.
  CapturedOutput quiet;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ExactModule source(c.text);
    ScriptTokenizer tokenizer = ScriptTokenizerForModule(&source.module);
    ScriptToken token;
    // Stopping at TOKEN_EOF as well lets a text that unexpectedly reads cleanly fail the assertion
    // below instead of looping forever.
    do token = ScriptNextToken(&tokenizer);
    while (token.kind != 0 && token.kind != TOKEN_EOF);
    ASSERT_EQ(token.kind, 0);
    EXPECT_EQ(tokenizer.position, c.position);
    EXPECT_EQ(tokenizer.line, c.line);
    EXPECT_EQ(token.line, c.line);
    // The token points into the module's buffer, so the address itself can be checked.
    EXPECT_EQ(token.text, source.buffer + c.position);
  }
}

}  // namespace
