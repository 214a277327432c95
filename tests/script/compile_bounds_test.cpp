// Bounds of the compiler on pathological input: blocks, types and brackets
// nest at most 256 levels, operator chains at most 2000 in the generator,
// functions take at most 20 arguments, local scopes hold at most 10000 slots
// and structs 1000 fields; names are found by hash, so huge literals and
// tens of thousands of declarations compile in time linear in the text.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/compile_test_support.h"

namespace {

// The separator goes before every piece but the first, so Repeated("x", 3, " + ") gives "x + x +
// x". A count of 0 gives an empty text.
std::string Repeated(const std::string &piece, int count, const std::string &separator = "") {
  std::string text;
  for (int i = 0; i < count; i++) text += (i ? separator : "") + piece;
  return text;
}

TEST(CompileBounds, LongOperatorChainStopsAtTheNestingLimit) {
  // A left-deep chain of 2500 additions nests 2500 levels below the statement.
  CompiledScript script("void F(int x) {\n  int y = " + Repeated("x", 2500, " + ") + ";\n}\n");
  EXPECT_FALSE(script.ok);
  EXPECT_EQ(script.output.Text(), script.Expected(2, "The expression is nested too deeply (the maximum is 2000 levels).\n"));
}

TEST(CompileBounds, ChainWithinTheLimitCompiles) {
  // 1500 operands are joined by 1499 operators, which stays below the 2000 levels.
  CompiledScript script("int F(int x) {\n  return " + Repeated("x", 1500, " + ") + ";\n}\n");
  ASSERT_TRUE(script.ok) << script.output.Text().substr(0, 400);
  std::string code = script.Code("F");
  size_t adds = 0;
  // The at++ steps past the start of the match just counted; without it find would return the same
  // place again and the loop would not end.
  for (size_t at = 0; (at = code.find("TOKEN_ADD", at)) != std::string::npos; at++) adds++;
  EXPECT_EQ(adds, 1499u);
}

std::string Locals(int count) {
  std::string text = "void F() {\n";
  for (int i = 0; i < count; i++) text += "int v" + std::to_string(i) + ";\n";
  return text + "}\n";
}

TEST(CompileBounds, ScopeHoldsAtMostTenThousandSlots) {
  CompiledScript full(Locals(10000));
  EXPECT_TRUE(full.ok) << full.output.Text().substr(0, 400);
  CompiledScript over(Locals(10001));
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.output.Text(), over.Expected(1, "There are too many variables in this scope (the maximum is 10000).\n"));
}

// The struct header, the fields, the closing brace and the header of F come first, so new S stands
// on line count + 4.
std::string Fields(int count) {
  std::string text = "struct S {\n";
  for (int i = 0; i < count; i++) text += "int f" + std::to_string(i) + ";\n";
  return text + "};\nvoid F() {\n  S s = new S;\n}\n";
}

TEST(CompileBounds, StructHoldsAtMostOneThousandFields) {
  CompiledScript full(Fields(1000));
  ASSERT_TRUE(full.ok) << full.output.Text().substr(0, 400);
  EXPECT_NE(full.Code("F").find("TOKEN_NEW 1000"), std::string::npos);
  CompiledScript over(Fields(1001));
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.output.Text(), over.Expected(1005, "The struct exceeds the maximum number of fields (1000).\n"));
}

TEST(CompileBounds, HugeStringLiteralIsCopiedWhole) {
  // 1 << 20 is 1048576, or 0x100000, so the length does not fit in two bytes: its low two bytes
  // are zero and the third is 0x10.
  std::string bytes(1 << 20, 'q');
  CompiledScript script("str F() { return \"" + bytes + "\"; }\n");
  ASSERT_TRUE(script.ok) << script.output.Text().substr(0, 400);
  uint64_t start;
  ASSERT_TRUE(ScriptFunctionCodeOffset(&script.compilation.context, &script.compilation.input, "F", &start));
  const uint8_t *code = script.compilation.builder.code + start + 6;  // after the body and block headers
  ASSERT_EQ(code[0], TOKEN_STRING);
  // The length follows the opcode in four bytes, lowest first. The top byte is cast before the
  // shift because a set high bit would not fit in an int.
  uint32_t length = code[1] | code[2] << 8 | code[3] << 16 | uint32_t(code[4]) << 24;
  EXPECT_EQ(length, bytes.size());
  EXPECT_EQ(memcmp(code + 5, bytes.data(), bytes.size()), 0);
}

TEST(CompileBounds, ManyFunctionsEachGetTheirValueAndCode) {
  std::string text;
  for (int i = 0; i < 5000; i++) text += "int F" + std::to_string(i) + "(int x) { return x + " + std::to_string(i) + "; }\n";
  CompiledScript script(text);
  ASSERT_TRUE(script.ok) << script.output.Text().substr(0, 400);
  uint64_t previous = 0;
  for (int i = 0; i < 5000; i += 499) {
    uint64_t offset;
    ASSERT_TRUE(ScriptFunctionCodeOffset(&script.compilation.context, &script.compilation.input,
                                         ("F" + std::to_string(i)).c_str(), &offset));
    // Code is laid out in declaration order, so each sampled function must start after the one
    // before. Starting previous at 0 also demands that F0 does not sit at the very front of the
    // buffer.
    EXPECT_GT(offset, previous);
    EXPECT_EQ(script.compilation.builder.code[offset], NODE_FUNCTION_BODY);
    previous = offset;
  }
}

TEST(CompileBounds, NumberLiteralsWrapAtSixtyFourBits) {
  CompiledScript script("int F() { return 99999999999999999999999 + 0xFFFFFFFFFFFFFFFFFF; }\n");
  ASSERT_TRUE(script.ok) << script.output.Text();
  uint64_t decimal = 0, hex = 0;
  // Unsigned arithmetic wraps modulo 2^64, so repeating the digit loop gives the expected value,
  // here 200376420520689663.
  for (char c : std::string("99999999999999999999999")) decimal = decimal * 10 + uint64_t(c - '0');
  // Sixteen digits fill all 64 bits and two more leave them set, so the value prints as -1 once it
  // is read as signed.
  for (int i = 0; i < 18; i++) hex = hex * 16 + 15;
  std::string code = script.Code("F");
  EXPECT_NE(code.find("TOKEN_NUMBER " + std::to_string(int64_t(decimal)) + "  ;"), std::string::npos) << code;
  EXPECT_NE(code.find("TOKEN_NUMBER " + std::to_string(int64_t(hex)) + "  ;"), std::string::npos) << code;
}

}  // namespace

namespace {

// Even positions are int and odd ones str, so Arguments(3) gives "int a0, str a1, int a2".
std::string Arguments(int count) {
  std::string list;
  for (int i = 0; i < count; i++) list += (i ? ", " : "") + std::string(i % 2 ? "str a" : "int a") + std::to_string(i);
  return list;
}

TEST(CompileBounds, FunctionsTakeAtMostTwentyArguments) {
  CompiledScript twenty("void F(" + Arguments(20) + ") {\n}\n");
  ASSERT_TRUE(twenty.ok) << twenty.output.Text();
  std::string flags;
  // The body header carries one flag for each argument, 1 for a str and 0 for an int, so the list
  // starts "0 1 0 1".
  for (int i = 0; i < 20; i++) flags += i ? (i % 2 ? " 1" : " 0") : "0";
  EXPECT_NE(twenty.Code("F").find("NODE_FUNCTION_BODY 20 [" + flags + "]"), std::string::npos) << twenty.Code("F");

  CompiledScript over("void F(" + Arguments(21) + ") {\n}\n");
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.output.Text(), over.Expected(1, "Functions cannot have more than 20 arguments.\n"));
}

TEST(CompileBounds, BlocksNestAtMostToTheParserDepth) {
  auto nested = [](int depth) {
    return "void F() {\n" + Repeated("{", depth, " ") + "\n" + Repeated("}", depth, " ") + "\n}\n";
  };
  CompiledScript within(nested(250));
  EXPECT_TRUE(within.ok) << within.output.Text().substr(0, 300);
  CompiledScript over(nested(300));
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.output.Text(),
            over.Expected(2, "Expressions, types and blocks are nested too deeply (maximum is 256 levels).\n"));
}

}  // namespace

namespace {

// Names are found through each scope's hash index, so a module of very many
// declarations, each used, compiles in time linear in its size.
TEST(CompileBounds, TwentyThousandFunctionsEachCallingTheLastCompile) {
  std::string text = "int F0() { return 0; }\n";
  for (int i = 1; i < 20000; i++)
    text += "int F" + std::to_string(i) + "() { return F" + std::to_string(i - 1) + "() + 1; }\n";
  CompiledScript script(text);
  ASSERT_TRUE(script.ok) << script.output.Text().substr(0, 400);
  std::string code = script.Code("F19999");
  // Each function takes one global in declaration order, so F19998, which F19999 calls, is found
  // at the module's first global plus 19998.
  EXPECT_NE(code.find("NODE_IDENTIFIER " + std::to_string(script.compilation.input.firstGlobal + 19998)), std::string::npos)
      << code;
}

TEST(CompileBounds, TenThousandLocalsEachStoredReachTheirOwnSlots) {
  std::string text = "void F() {\n";
  for (int i = 0; i < 10000; i++) text += "int v" + std::to_string(i) + " = " + std::to_string(i + 1) + ";\n";
  CompiledScript script(text + "}\n");
  ASSERT_TRUE(script.ok) << script.output.Text().substr(0, 400);
  std::string code = script.Code("F");
  EXPECT_NE(code.find("TOKEN_NUMBER 1  ; line 2\n"), std::string::npos);
  EXPECT_NE(code.find("TOKEN_EQUALS -1  ; line 2\n"), std::string::npos);
  EXPECT_NE(code.find("TOKEN_NUMBER 10000  ; line 10001\n"), std::string::npos);
  EXPECT_NE(code.find("TOKEN_EQUALS -10000  ; line 10001\n"), std::string::npos);
}

}  // namespace
