// Behaviour of the base module's library functions in whole runs: parsing,
// splitting, searching and replacing, paths, integer bits, floats, random
// values, UUIDs and UTF-8, each checked by what the script logs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/script/run_test_support.h"

namespace {

// Runs short scripts that call library functions and judges them by their result code and printed
// text alone. Each row holds the statements of a Start function; the loop wraps them into a full
// program, hands it to ScriptRunSource and compares the output with the expected lines as Logged
// formats them. A second test wraps calls with bad arguments in the same way and expects the run
// to fail with an assertion message.
struct LibraryCase {
  const char *name;
  const char *body;  // the statements of Start
  // One entry for each Log call, in the order the calls run.
  std::vector<std::string> logged;
};

// Several rows pin edge cases. An underscore inside an integer is skipped and a lone minus sign
// parses as 0. The last argument of StringJoin adds a closing separator, hence "a||b|".
// IntegerModulo(-7, 3) is 2, where the C remainder would be -1. Counting zero bits in 0 gives the
// full 64. In a UUID, positions 8, 13, 18 and 23 are hyphens, 14 is the version digit 4 and 19 is
// the variant, one of 8, 9, a or b. Character 233 takes two bytes, so stepping back from offset 2
// gives 0; decoding at offset -1 gives 65533, which is U+FFFD.
const LibraryCase LibraryCases[] = {
    {"integer parsing",
     "if int v in StringParseInteger(\"12_3\") { Log(\"%v%\"); }\n"
     "if int w in StringParseInteger(\"-\") { Log(\"%w%\"); }\n"
     "err[int] e = StringParseInteger(\"1-2\"); Log(e:error());",
     {"123", "0", "INVALID_FORMAT"}},
    {"float parsing",
     "if float f in StringParseFloat(\"-1.25\") { Log(\"%f%\"); }\n"
     "err[float] e = StringParseFloat(\"1.2.3\"); Log(e:error());",
     {"-1.250000", "INVALID_FORMAT"}},
    {"splitting by a character keeps empty pieces only when asked",
     "Log(StringJoin(StringSplitByCharacter(\"a,,b\", \",\", false), \"|\", false));\n"
     "Log(StringJoin(StringSplitByCharacter(\"a,,b\", \",\", true), \"|\", true));",
     {"a|b", "a||b|"}},
    {"splitting at the first and last occurrence",
     "str a, str b = StringSplitFirst(\"k=v=w\", \"=\"); str c, str d = StringSplitLast(\"k=v=w\", \"=\");\n"
     "str e, str f = StringSplitFirst(\"kv\", \"=\"); Log(a + \" \" + b + \" \" + c + \" \" + d + \" \" + e + \"[\" + f + \"]\");",
     {"k v=w k=v w kv[]"}},
    {"trimming, case, repeating",
     "Log(\"[\" + StringTrim(\"  a b \\t\\n\") + \"]\");\n"
     "Log(StringToUpperRaw(\"abC1\") + \" \" + StringToLowerRaw(\"ABc1\") + \" \" + StringRepeat(\"ab\", 3));",
     {"[a b]", "ABC1 abc1 ababab"}},
    {"searching and replacing",
     "bool h = StringContains(\"hello\", \"ll\"); bool i = StringContains(\"hi\", \"\"); bool j = StringContains(\"hi\", \"hit\");\n"
     "Log(\"%h% %i% %j%\");\n"
     "str r, int n = StringReplaceAllWithCount(\"aaa\", \"a\", \"bb\"); Log(\"%r% %n%\");\n"
     "Log(StringReplaceFirst(\"a-b-c\", \"-\", \"+\") + \" \" + StringReplaceLast(\"a-b-c\", \"-\", \"+\") + \" \" +\n"
     "    StringReplaceAll(\"xyx\", \"x\", \"\"));",
     {"true true false", "bbbbbb 3", "a+b-c a-b+c y"}},
    {"paths",
     "str path = \"a/b/c\"; str slash = \"/\"; str empty = \"\";\n"
     "Log(\"%StringFindLast(path, slash)% %StringFindFirst(path, slash)% %PathGetLeadingDirectories(path)%\");\n"
     "Log(PathEnsureTrailingSlash(empty) + \" \" + PathEnsureTrailingSlash(\"a\") + \" \" + PathTrimTrailingSlash(\"a/\"));",
     {"3 1 a/b", "/ a/ a"}},
    {"integers",
     "Log(\"%IntegerModulo(-7, 3)% %IntegerModulo(7, 3)% %IntegerAbsolute(-4)% %IntegerClamp(9, 1, 5)%\");\n"
     "Log(\"%IntegerCountOneBits(-1)% %IntegerCountLeastSignificantZeroBits(0)% %IntegerCountMostSignificantZeroBits(1)%"
     " %IntegerCountMostSignificantOneBits(-1)% %IntegerCountLeastSignificantOneBits(7)%\");",
     {"2 1 4 5", "64 64 63 64 3"}},
    {"floats",
     "Log(\"%MathSign(2.5)% %MathSign(-0.5)% %MathSign(0.0)% %FloatClamp01(3.0)%\");\n"
     "Log(\"%MathLinearRemap(5.0, 0.0, 10.0, 0.0, 100.0)% %FloatMaximum(1.0, 2.0)% %FloatAbsolute(-3.5)%\");",
     {"1.000000 -1.000000 0.000000 1.000000", "50.000000 2.000000 3.500000"}},
    {"random values and UUIDs",
     "Log(\"%RandomInt(5, 5)%\"); str u = UUIDGenerate(); str v = UUIDGenerate();\n"
     "bool differ = u != v; bool variant = u[19] == \"8\" || u[19] == \"9\" || u[19] == \"a\" || u[19] == \"b\";\n"
     "Log(\"%u:len()% \" + u[8] + u[13] + u[14] + u[18] + u[23] + \" %differ% %variant%\");",
     {"5", "36 --4-- true true"}},
    {"UTF-8",
     "str e = StringUTF8Encode(233);\n"
     "Log(\"%StringUTF8Count(StringFromByte(128))% %StringUTF8Decode(StringFromByte(195) + StringFromByte(169), 0)%\");\n"
     "Log(\"%StringUTF8Decode(StringUTF8Encode(66376), 0)% %StringUTF8Count(StringUTF8Encode(66376) + e)%\");\n"
     "Log(\"%StringUTF8Retreat(e, 2)% %StringUTF8Advance(e, 0)% %StringUTF8Decode(e, -1)%\");",
     {"-1 233", "66376 2", "0 2 65533"}},
};

TEST(BaseModuleLibrary, FunctionsBehaveAsDocumented) {
  for (const LibraryCase &c : LibraryCases) {
    ScriptRun run = ScriptRunSource(std::string("void Start() {\n") + c.body + "\n}\n");
    // A failed row does not end the loop, so the name in the message is what tells which row went
    // wrong.
    EXPECT_EQ(run.result, 0) << c.name << "\n" << run.output;
    EXPECT_EQ(run.output, Logged(c.logged)) << c.name;
  }
}

// Each body breaks one precondition: a zero divisor, a negative repeat count, an empty search
// string, and a float range given as 2.0 to 1.0. StringContains accepts an empty search string, as
// the table above shows, but StringFindFirst does not.
TEST(BaseModuleLibrary, AssertionsStopTheRun) {
  const char *bodies[] = {"int x = IntegerModulo(3, 0);", "str s = StringRepeat(\"a\", -1);",
                          "int i = StringFindFirst(\"abc\", \"\");", "float f = RandomFloat(2.0, 1.0);"};
  for (const char *body : bodies) {
    ScriptRun run = ScriptRunSource(std::string("void Start() {\n") + body + "\n}\n");
    EXPECT_NE(run.result, 0) << body;
    // The message is searched for instead of compared whole, so other text may surround it in the
    // output.
    EXPECT_NE(run.output.find("Assertion failed.\n"), std::string::npos) << body << "\n" << run.output;
  }
}

}  // namespace
