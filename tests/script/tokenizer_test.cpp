// Script tokenizer on sources that read cleanly: token sequences, keywords,
// numbers, strings, comments, lines, lookahead by copying, and unterminated texts.
#include "script/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/script/script_test_support.h"

namespace {

// Turns texts into lists of tokens and compares them with tables, then drives the tokenizer by
// hand where position, line or copying matters. ReadAll does the reading for the table tests and
// KindsOf reduces its result to kinds. A Lexeme owns a copy of its text because ReadAll's source
// buffer is freed on return, while real tokens point into that buffer. The tokenizer is a plain
// value, so a copy of it is a complete saved state, and the lookahead tests rest on that.
struct Lexeme {
  uint8_t kind;
  std::string text;
  uint32_t line;
  // Compares the line as well, so a token with the right text on the wrong line makes a table test
  // fail.
  bool operator==(const Lexeme &o) const { return kind == o.kind && text == o.text && line == o.line; }
};

// Lets GoogleTest print a Lexeme readably when a comparison fails. It must stay in the namespace
// of Lexeme to be found. Kinds without a name print as "?".
std::ostream &operator<<(std::ostream &out, const Lexeme &l) {
  const char *name = ScriptTokenKindName(l.kind);
  return out << (name ? name : "?") << " '" << l.text << "' line " << l.line;
}

// Every token up to and including the end (or a failure), with the reads
// bounded so a tokenizer that stops advancing fails instead of hanging.
std::vector<Lexeme> ReadAll(const std::string &text) {
  ExactModule source(text);
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&source.module);
  std::vector<Lexeme> lexemes;
  // A text of n bytes holds at most n tokens of one byte or more, plus the end. The loop allows n
  // + 2 reads, one more than that, so a correct tokenizer always leaves through the break.
  for (size_t reads = 0; reads <= text.size() + 1; reads++) {
    ScriptToken token = ScriptNextToken(&tokenizer);
    EXPECT_EQ(token.module, &source.module);
    // A std::string cannot be built from a null pointer, so a token without text is recorded as
    // empty.
    lexemes.push_back({token.kind, std::string(token.text ? token.text : "", token.length), token.line});
    // The end or the failure is recorded before the loop stops, so callers can tell from back()
    // how the reading finished.
    if (token.kind == TOKEN_EOF || token.kind == 0) break;
  }
  return lexemes;
}

// The kinds alone, without the final TOKEN_EOF.
std::vector<uint8_t> KindsOf(const std::string &text) {
  // Kind 0 is kept, so a text that fails does not pass for a clean one.
  std::vector<uint8_t> kinds;
  for (const Lexeme &l : ReadAll(text))
    if (l.kind != TOKEN_EOF) kinds.push_back(l.kind);
  return kinds;
}

// Operators take the longest spelling that exists and then start again: "a<<=b" gives "<<" and
// "=", and "a===b" gives "==" and "=". A blank breaks a pair, so "~ |" stays two tokens where "~|"
// is one.
TEST(ScriptTokenizer, TokenSequences) {
  struct Case {
    std::string text;
    std::vector<Lexeme> tokens;  // TOKEN_EOF is checked separately
  } cases[] = {
      {"int Main() { return 0; }",
       {{TOKEN_INT, "int", 1}, {TOKEN_IDENTIFIER, "Main", 1}, {TOKEN_LEFT_PAREN, "(", 1},
        {TOKEN_RIGHT_PAREN, ")", 1}, {TOKEN_LEFT_BRACE, "{", 1}, {TOKEN_RETURN, "return", 1},
        {TOKEN_ZERO, "0", 1}, {TOKEN_SEMICOLON, ";", 1}, {TOKEN_RIGHT_BRACE, "}", 1}}},
      {"a//b", {{TOKEN_IDENTIFIER, "a", 1}}},
      {"x~|y", {{TOKEN_IDENTIFIER, "x", 1}, {TOKEN_BITWISE_XOR, "~|", 1}, {TOKEN_IDENTIFIER, "y", 1}}},
      {"x~ |y",
       {{TOKEN_IDENTIFIER, "x", 1}, {TOKEN_BITWISE_NOT, "~", 1}, {TOKEN_BITWISE_OR, "|", 1},
        {TOKEN_IDENTIFIER, "y", 1}}},
      {"a<<=b",
       {{TOKEN_IDENTIFIER, "a", 1}, {TOKEN_SHIFT_LEFT, "<<", 1}, {TOKEN_EQUALS, "=", 1},
        {TOKEN_IDENTIFIER, "b", 1}}},
      {"a===b",
       {{TOKEN_IDENTIFIER, "a", 1}, {TOKEN_DOUBLE_EQUAL, "==", 1}, {TOKEN_EQUALS, "=", 1},
        {TOKEN_IDENTIFIER, "b", 1}}},
      {"-1/2", {{TOKEN_SUBTRACT, "-", 1}, {TOKEN_NUMBER, "1", 1}, {TOKEN_DIVIDE, "/", 1}, {TOKEN_NUMBER, "2", 1}}},
      {"s:len()",
       {{TOKEN_IDENTIFIER, "s", 1}, {TOKEN_COLON, ":", 1}, {TOKEN_IDENTIFIER, "len", 1},
        {TOKEN_LEFT_PAREN, "(", 1}, {TOKEN_RIGHT_PAREN, ")", 1}}},
      {"a\nb\r\n\n\tc",
       {{TOKEN_IDENTIFIER, "a", 1}, {TOKEN_IDENTIFIER, "b", 2}, {TOKEN_IDENTIFIER, "c", 4}}},
      {"a/* x\ny\nz\n*/b", {{TOKEN_IDENTIFIER, "a", 1}, {TOKEN_IDENTIFIER, "b", 4}}},
      {"/*/a", {{TOKEN_IDENTIFIER, "a", 1}}},
      {"/**/a/***/b", {{TOKEN_IDENTIFIER, "a", 1}, {TOKEN_IDENTIFIER, "b", 1}}},
      {"a// x */ y\nb", {{TOKEN_IDENTIFIER, "a", 1}, {TOKEN_IDENTIFIER, "b", 2}}},
      {"#!/usr/bin/env solvane\nint", {{TOKEN_INT, "int", 2}}},
      {"  #!x y\nif", {{TOKEN_IF, "if", 2}}},
      {"_x9 Ab_c \xc3\xa9t\xc3\xa9 a\xff" "1",
       {{TOKEN_IDENTIFIER, "_x9", 1}, {TOKEN_IDENTIFIER, "Ab_c", 1}, {TOKEN_IDENTIFIER, "\xc3\xa9t\xc3\xa9", 1},
        {TOKEN_IDENTIFIER, "a\xff" "1", 1}}},
      {"iff ifx in_ int2 _if TRUE If",
       {{TOKEN_IDENTIFIER, "iff", 1}, {TOKEN_IDENTIFIER, "ifx", 1}, {TOKEN_IDENTIFIER, "in_", 1},
        {TOKEN_IDENTIFIER, "int2", 1}, {TOKEN_IDENTIFIER, "_if", 1}, {TOKEN_IDENTIFIER, "TRUE", 1},
        {TOKEN_IDENTIFIER, "If", 1}}},
      {"#extcall;#option #inline\n#success",
       {{TOKEN_EXTCALL, "#extcall", 1}, {TOKEN_SEMICOLON, ";", 1}, {TOKEN_OPTION, "#option", 1},
        {TOKEN_INLINE, "#inline", 1}, {TOKEN_SUCCESS, "#success", 2}}},
      {"x\"a%b%c\"", {{TOKEN_IDENTIFIER, "x", 1}, {TOKEN_STRING, "a%b%c", 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Lexeme> got = ReadAll(c.text);
    // Calling back() on an empty vector is undefined, so this has to stop the test first.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().kind, TOKEN_EOF);
    // The end has been checked by now and is not in the tables.
    got.pop_back();
    EXPECT_EQ(got, c.tokens);
  }
}

TEST(ScriptTokenizer, EveryOperator) {
  struct Case {
    const char *spelling;
    uint8_t kind;
  } cases[] = {
      {"<=", TOKEN_LESS_EQUAL},    {">=", TOKEN_GREATER_EQUAL},      {"==", TOKEN_DOUBLE_EQUAL},
      {"!=", TOKEN_NOT_EQUAL},     {"&&", TOKEN_LOGICAL_AND},        {"||", TOKEN_LOGICAL_OR},
      {"+=", TOKEN_ADD_EQUALS},    {"-=", TOKEN_SUBTRACT_EQUALS},    {"*=", TOKEN_MULTIPLY_EQUALS},
      {"/=", TOKEN_DIVIDE_EQUALS}, {"<<", TOKEN_SHIFT_LEFT},         {">>", TOKEN_SHIFT_RIGHT},
      {"~|", TOKEN_BITWISE_XOR},   {"+", TOKEN_ADD},                 {"-", TOKEN_SUBTRACT},
      {"*", TOKEN_MULTIPLY},       {"/", TOKEN_DIVIDE},              {"(", TOKEN_LEFT_PAREN},
      {")", TOKEN_RIGHT_PAREN},    {"[", TOKEN_LEFT_BRACKET},        {"]", TOKEN_RIGHT_BRACKET},
      {"{", TOKEN_LEFT_BRACE},     {"}", TOKEN_RIGHT_BRACE},         {",", TOKEN_COMMA},
      {"=", TOKEN_EQUALS},         {";", TOKEN_SEMICOLON},           {"<", TOKEN_LESS},
      {">", TOKEN_GREATER},        {":", TOKEN_COLON},               {".", TOKEN_DOT},
      {"%", NODE_INTERPOLATION},   {"!", TOKEN_LOGICAL_NOT},         {"|", TOKEN_BITWISE_OR},
      {"&", TOKEN_BITWISE_AND},    {"~", TOKEN_BITWISE_NOT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.spelling);
    // Alone, and glued between words, it is one token of its own spelling.
    std::vector<Lexeme> alone = ReadAll(c.spelling);
    // One operator and the end. A pair read as two tokens, such as "<" and "=", would give three.
    ASSERT_EQ(alone.size(), 2u);
    EXPECT_EQ(alone[0], (Lexeme{c.kind, c.spelling, 1}));
    // The words on both sides show that the operator ends the word before it and takes nothing
    // from the word after it.
    EXPECT_EQ(KindsOf(std::string("a") + c.spelling + "b"),
              (std::vector<uint8_t>{TOKEN_IDENTIFIER, c.kind, TOKEN_IDENTIFIER}));
  }
}

TEST(ScriptTokenizer, EveryKeyword) {
  struct Case {
    const char *spelling;
    uint8_t kind;
  } cases[] = {
      {"if", TOKEN_IF},           {"while", TOKEN_WHILE},       {"for", TOKEN_FOR},
      {"int", TOKEN_INT},         {"float", TOKEN_FLOAT},       {"bool", TOKEN_BOOL},
      {"void", TOKEN_VOID},       {"return", TOKEN_RETURN},     {"else", TOKEN_ELSE},
      {"#extcall", TOKEN_EXTCALL}, {"str", TOKEN_STR},          {"functype", TOKEN_FUNCTYPE},
      {"null", TOKEN_NULL},       {"false", TOKEN_FALSE},       {"true", TOKEN_TRUE},
      {"assert", TOKEN_ASSERT},   {"struct", TOKEN_STRUCT},     {"new", TOKEN_NEW},
      {"#option", TOKEN_OPTION},  {"#inline", TOKEN_INLINE},    {"await", TOKEN_AWAIT},
      {"tuple", TOKEN_TUPLE},     {"in", TOKEN_IN},             {"err", TOKEN_ERR},
      {"#success", TOKEN_SUCCESS}, {"reterr", TOKEN_RETERR},    {"inttype", TOKEN_INTTYPE},
      {"handletype", TOKEN_HANDLETYPE}, {"anytype", TOKEN_ANYTYPE}, {"break", TOKEN_BREAK},
      {"continue", TOKEN_CONTINUE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.spelling);
    std::vector<Lexeme> alone = ReadAll(c.spelling);
    ASSERT_EQ(alone.size(), 2u);
    EXPECT_EQ(alone[0], (Lexeme{c.kind, c.spelling, 1}));
    EXPECT_EQ(alone[1].kind, TOKEN_EOF);
    // One byte more, or a different case, is a plain word (or, after '#', an error).
    std::string longer = std::string(c.spelling) + "_";
    if (c.spelling[0] == '#') {
      // Keeps the expected error message out of the test's output.
      CapturedOutput quiet;
      EXPECT_EQ(ReadAll(longer)[0].kind, 0);
    } else {
      EXPECT_EQ(ReadAll(longer)[0], (Lexeme{TOKEN_IDENTIFIER, longer, 1}));
      std::string upper = c.spelling;
      // Works because the keywords without a '#' all start with a lower-case letter: "if" becomes
      // "If". Those with a '#' took the other branch.
      upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
      EXPECT_EQ(ReadAll(upper)[0].kind, TOKEN_IDENTIFIER);
    }
  }
}

// A lone "0" has a kind of its own, while "00", "0x0" and "0.0" are ordinary numbers. The
// tokenizer goes by shape and not by validity, so "1.2.3" is one number token. The prefix must be
// lower case: "0X1" splits into "0" and the word "X1". A number does not start with a dot, so ".5"
// is a dot and then "5".
TEST(ScriptTokenizer, NumberForms) {
  struct Case {
    std::string text;
    std::vector<Lexeme> tokens;
  } cases[] = {
      {"0", {{TOKEN_ZERO, "0", 1}}},
      {"00", {{TOKEN_NUMBER, "00", 1}}},
      {"0x0", {{TOKEN_NUMBER, "0x0", 1}}},
      {"0.0", {{TOKEN_NUMBER, "0.0", 1}}},
      {"0.5", {{TOKEN_NUMBER, "0.5", 1}}},
      {"0b101", {{TOKEN_NUMBER, "0b101", 1}}},
      {"0x1F", {{TOKEN_NUMBER, "0x1F", 1}}},
      {"1_000", {{TOKEN_NUMBER, "1_000", 1}}},
      {"1.2.3", {{TOKEN_NUMBER, "1.2.3", 1}}},
      {"1e5", {{TOKEN_NUMBER, "1e5", 1}}},
      {"7", {{TOKEN_NUMBER, "7", 1}}},
      {"0X1", {{TOKEN_ZERO, "0", 1}, {TOKEN_IDENTIFIER, "X1", 1}}},
      {"9z", {{TOKEN_NUMBER, "9", 1}, {TOKEN_IDENTIFIER, "z", 1}}},
      {"0 1", {{TOKEN_ZERO, "0", 1}, {TOKEN_NUMBER, "1", 1}}},
      {"0;", {{TOKEN_ZERO, "0", 1}, {TOKEN_SEMICOLON, ";", 1}}},
      {"1-2", {{TOKEN_NUMBER, "1", 1}, {TOKEN_SUBTRACT, "-", 1}, {TOKEN_NUMBER, "2", 1}}},
      {"x.0", {{TOKEN_IDENTIFIER, "x", 1}, {TOKEN_DOT, ".", 1}, {TOKEN_ZERO, "0", 1}}},
      {".5", {{TOKEN_DOT, ".", 1}, {TOKEN_NUMBER, "5", 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Lexeme> got = ReadAll(c.text);
    ASSERT_EQ(got.back().kind, TOKEN_EOF);
    got.pop_back();
    EXPECT_EQ(got, c.tokens);
  }
}

// The slice keeps escapes as written, so "\x4F" stays four bytes and whoever uses the token has to
// decode it. A zero byte between the quotes is ordinary content, carried by the token's length.
TEST(ScriptTokenizer, StringsAreSlicesBetweenTheQuotes) {
  struct Case {
    std::string text;
    std::string slice;  // the bytes between the quotes, unprocessed
  } cases[] = {
      {"\"abc\"", "abc"},
      {"\"\"", ""},
      {"\"a%b%c\"", "a%b%c"},
      {"\"%x + 1%\"", "%x + 1%"},
      {"\"%a\\%\"", "%a\\%"},  // inside an interpolation a backslash is expression text
      {"\"\\\\ \\% \\n \\r \\t \\\" \\x4F\"", "\\\\ \\% \\n \\r \\t \\\" \\x4F"},
      {"\"\\xaF\\x09\"", "\\xaF\\x09"},
      {"\"tab\there \xc3\xa9 // not a comment /* nor this\"", "tab\there \xc3\xa9 // not a comment /* nor this"},
      {"\"\\\"\"", "\\\""},
      {"\"cr\r\"", "cr\r"},
      {std::string("\"z\0z\"", 5), std::string("z\0z", 3)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // The extra word proves that reading goes on correctly behind the closing quote.
    ExactModule source(c.text + " x");
    ScriptTokenizer tokenizer = ScriptTokenizerForModule(&source.module);
    ScriptToken token = ScriptNextToken(&tokenizer);
    ASSERT_EQ(token.kind, TOKEN_STRING);
    // Byte 0 is the opening quote, so the slice starts at byte 1 of the buffer.
    EXPECT_EQ(token.text, source.buffer + 1);
    EXPECT_EQ(std::string(token.text, token.length), c.slice);
    EXPECT_EQ(tokenizer.position, c.text.size());  // just past the closing quote
    EXPECT_EQ(ScriptNextToken(&tokenizer).kind, TOKEN_IDENTIFIER);
  }
}

TEST(ScriptTokenizer, EmptyOrBlankTextGivesEndAgainAndAgain) {
  struct Case {
    std::string text;
    uint32_t line;
  } cases[] = {
      {"", 1},
      {" \t\r", 1},
      {"\n\n", 3},
      {"// only a comment", 1},
      {"/* a\n b */ // c\n", 3},
      {"#!/bin/sh", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ExactModule source(c.text);
    ScriptTokenizer tokenizer = ScriptTokenizerForModule(&source.module);
    // Reading past the end must be repeatable, giving the same token and leaving the position
    // alone.
    for (int i = 0; i < 3; i++) {
      ScriptToken token = ScriptNextToken(&tokenizer);
      EXPECT_EQ(token.kind, TOKEN_EOF);
      EXPECT_EQ(token.length, 0u);
      // An end token points just behind the last byte. The address may be compared but not read.
      EXPECT_EQ(token.text, source.buffer + c.text.size());
      EXPECT_EQ(token.line, c.line);
      EXPECT_EQ(tokenizer.position, c.text.size());
      EXPECT_FALSE(tokenizer.error);
    }
  }
}

// With a null source the length of 0 alone has to stop the tokenizer before it touches the text.
TEST(ScriptTokenizer, ModuleWithoutText) {
  ScriptModule module = {nullptr, nullptr, 0};
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module);
  EXPECT_EQ(tokenizer.position, 0u);
  EXPECT_EQ(tokenizer.line, 1u);
  EXPECT_FALSE(tokenizer.error);
  EXPECT_EQ(ScriptNextToken(&tokenizer).kind, TOKEN_EOF);
  EXPECT_EQ(ScriptNextToken(&tokenizer).kind, TOKEN_EOF);
}

TEST(ScriptTokenizer, LineCounting) {
  // A block comment spanning three line feeds leaves the line three higher;
  // a token's line is where it starts, and the tokenizer's line follows position.
  ExactModule source("a /*\n\n\n*/ b\r\n// c\n\"s\" d");
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&source.module);
  EXPECT_EQ(ScriptNextToken(&tokenizer).line, 1u);
  // The comment after a has not been skipped yet: that happens at the start of the next read,
  // which then raises the line to 4.
  EXPECT_EQ(tokenizer.line, 1u);
  ScriptToken b = ScriptNextToken(&tokenizer);
  EXPECT_EQ(std::string(b.text, b.length), "b");
  EXPECT_EQ(b.line, 4u);
  EXPECT_EQ(tokenizer.line, 4u);
  ScriptToken s = ScriptNextToken(&tokenizer);
  EXPECT_EQ(s.kind, TOKEN_STRING);
  EXPECT_EQ(s.line, 6u);
  EXPECT_EQ(ScriptNextToken(&tokenizer).line, 6u);
  ScriptToken end = ScriptNextToken(&tokenizer);
  EXPECT_EQ(end.kind, TOKEN_EOF);
  EXPECT_EQ(end.line, 6u);

  std::string many;
  for (int i = 0; i < 1000; i++) many += "\n";
  std::vector<Lexeme> far = ReadAll(many + "x");
  EXPECT_EQ(far[0], (Lexeme{TOKEN_IDENTIFIER, "x", 1001}));
}

TEST(ScriptTokenizer, CopyLooksAheadAndRestoringBacktracks) {
  ExactModule source("int x = 5;");
  ScriptTokenizer live = ScriptTokenizerForModule(&source.module);
  EXPECT_EQ(ScriptNextToken(&live).kind, TOKEN_INT);

  // Reading from a copy leaves the live tokenizer where it was.
  ScriptTokenizer ahead = live;
  EXPECT_EQ(ScriptNextToken(&ahead).kind, TOKEN_IDENTIFIER);
  EXPECT_EQ(ScriptNextToken(&ahead).kind, TOKEN_EQUALS);
  ScriptToken fromLive = ScriptNextToken(&live);
  EXPECT_EQ(fromLive.kind, TOKEN_IDENTIFIER);
  EXPECT_EQ(std::string(fromLive.text, fromLive.length), "x");

  // Saving, reading on and assigning the save back reads the same tokens again.
  ScriptTokenizer saved = live;
  ScriptToken first = ScriptNextToken(&live);
  // Reads one token further, so that the restore has to undo two reads and not just one.
  ScriptNextToken(&live);
  live = saved;
  ScriptToken again = ScriptNextToken(&live);
  EXPECT_EQ(again.kind, first.kind);
  // Equal addresses, not merely equal text: both tokens point to the same place in the buffer.
  EXPECT_EQ(again.text, first.text);
  EXPECT_EQ(again.length, first.length);
  EXPECT_EQ(again.line, first.line);

  // Keeping the copy instead moves the live tokenizer on.
  ScriptTokenizer trial = live;
  EXPECT_EQ(ScriptNextToken(&trial).kind, TOKEN_NUMBER);
  live = trial;
  EXPECT_EQ(ScriptNextToken(&live).kind, TOKEN_SEMICOLON);
  EXPECT_EQ(ScriptNextToken(&live).kind, TOKEN_EOF);
}

TEST(ScriptTokenizer, ErrorOnACopyLeavesTheLiveTokenizerClean) {
  ExactModule source("a ^");
  ScriptTokenizer live = ScriptTokenizerForModule(&source.module);
  ScriptNextToken(&live);
  ScriptTokenizer trial = live;
  {
    // The error flag belongs to the copy, but the message goes to the shared output, so a failed
    // trial would still print without this capture.
    CapturedOutput quiet;
    EXPECT_EQ(ScriptNextToken(&trial).kind, 0);
  }
  // The flag is part of the tokenizer's value. A caller that looks ahead must test the copy it
  // read from, and assigning that copy back would carry the error into the live one.
  EXPECT_TRUE(trial.error);
  EXPECT_FALSE(live.error);
}

TEST(ScriptTokenizer, TextWithoutTerminatingZeroIsReadToItsEnd) {
  // Each text ends inside or right after a construct; the buffers hold exactly
  // the text, so looking at the byte after the end would be caught.
  const char *texts[] = {"abc", "12", "0", "0x", "#extcall", "<", "<=", "~", "//x", "/**/", "\"ab\"", "a\n", "#!",
                         "\xc3"};
  // Some of these look cut off but still read cleanly: "0x" without digits and a bare "#!" both
  // reach the end without an error.
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    std::vector<Lexeme> got = ReadAll(text);
    EXPECT_EQ(got.back().kind, TOKEN_EOF);
  }
  // Here the text stops where more is required, or holds something that starts no token, and the
  // last lexeme must be the failure and not the end.
  const char *failing[] = {"/*", "/* *", "\"ab", "\"\\", "\"\\x", "\"\\x4", "\"%", "\"%a", "#", "#x", "^"};
  // Starts after the clean texts, so an unexpected message from one of those still shows in the
  // test's output.
  CapturedOutput quiet;
  for (const char *text : failing) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ReadAll(text).back().kind, 0);
  }
}

}  // namespace
