// Tests that the machine's one-step forms of calls, returns, integer maps and
// integer text give what the single instructions give, failures included.
#include <gtest/gtest.h>
#include <stdio.h>

#include <map>
#include <string>

#include "script/token_kinds.h"
#include "tests/script/assembler.h"
#include "tests/script/run_test_support.h"

namespace {

// How the called function ends: a local returned, a sum returned, or the
// same with a drop of no locals between, which runs one instruction at a time.
enum ReturnShape { RETURN_LOCAL, RETURN_SUM, RETURN_LOCAL_PLAIN, RETURN_SUM_PLAIN };

// Start calls F(4, 9) through wrapper (0 for none) and stores what F gives;
// F opens with `blocks` empty blocks. Gives the run's result.
int RunWrappedCall(int blocks, ReturnShape shape, uint8_t wrapper, uint64_t *stored, std::string *printed) {
  TestAssembler as;
  uint64_t result = as.Global();
  uint64_t f = as.Function("F", {0, 0});
  for (int i = 0; i < blocks; i++) as.Block({});
  if (shape == RETURN_LOCAL || shape == RETURN_LOCAL_PLAIN) {
    as.Load(-2);
  } else {
    as.Load(-1);
    as.Load(-2);
  }
  if (shape == RETURN_LOCAL_PLAIN || shape == RETURN_SUM_PLAIN) as.DropLocals(0);
  if (shape == RETURN_SUM || shape == RETURN_SUM_PLAIN) as.Byte(TOKEN_ADD);
  if (shape == RETURN_SUM_PLAIN) as.DropLocals(0);
  as.Line(1);
  as.Byte(OP_RETURN);
  uint64_t slot = as.FunctionValue(f);
  uint64_t start = as.Function("Start");
  as.Number(9);
  as.Number(4);
  as.Load(static_cast<int32_t>(slot));
  if (wrapper) as.Byte(wrapper);
  as.Byte(NODE_CALL);
  if (!wrapper) as.Store(static_cast<int32_t>(result));  // both wrappers take the result
  as.End(0);
  CapturedOutput output;
  int run = as.Run(start);
  *stored = as.context.globals[result];
  *printed = output.Text();
  EXPECT_EQ(as.context.currentTask->localCount, 0u);
  return run;
}

TEST(ScriptMachineFused, CallsAndReturnsMatchTheirInstructions) {
  const ReturnShape shapes[][2] = {{RETURN_LOCAL, RETURN_LOCAL_PLAIN}, {RETURN_SUM, RETURN_SUM_PLAIN}};
  const uint8_t wrappers[] = {0, OP_FUNCTION_DISCARD, OP_FUNCTION_ASSERT};
  for (int blocks = 0; blocks <= 3; blocks++) {
    for (const auto &pair : shapes) {
      for (uint8_t wrapper : wrappers) {
        uint64_t fused = 0, plain = 0;
        std::string fusedText, plainText;
        int fusedRun = RunWrappedCall(blocks, pair[0], wrapper, &fused, &fusedText);
        int plainRun = RunWrappedCall(blocks, pair[1], wrapper, &plain, &plainText);
        EXPECT_EQ(fusedRun, 1) << blocks << " " << int(wrapper) << "\n" << fusedText;
        EXPECT_EQ(fusedRun, plainRun) << blocks << " " << int(wrapper);
        EXPECT_EQ(fused, plain) << blocks << " " << int(wrapper);
        EXPECT_EQ(fusedText, plainText);
        if (!wrapper) {
          EXPECT_EQ(fused, pair[0] == RETURN_LOCAL ? 9u : 13u);
        }
      }
    }
  }
}

// A body with more arguments than values, a sum with one value, and a local
// returned by the outermost function (no caller frame).
TEST(ScriptMachineFused, CallsAndReturnsKeepTheirFailures) {
  {
    TestAssembler as;
    uint64_t f = as.Function("F", {0, 0});
    as.Block({});
    as.Load(-1);
    as.Byte(OP_RETURN);
    uint64_t slot = as.FunctionValue(f);
    uint64_t start = as.Function("Start");
    as.Number(1);
    as.Load(static_cast<int32_t>(slot));
    as.Byte(NODE_CALL);
    as.End(0);
    EXPECT_EQ(as.Run(start), -1);
  }
  {
    TestAssembler as;
    uint64_t start = as.Function("Start");
    as.Number(1);
    as.Byte(TOKEN_ADD);
    as.Byte(OP_RETURN);
    EXPECT_EQ(as.Run(start), -1);
  }
  {
    TestAssembler as;
    uint64_t start = as.Function("Start");
    as.Block({0});
    as.Number(6);
    as.Store(-1);
    as.Load(-1);
    as.Byte(OP_RETURN);
    EXPECT_EQ(as.Run(start), 1);
  }
}

// A branch whose target drops no locals at the very end of the code runs off
// the end, as the plain instructions would.
TEST(ScriptMachineFused, SkippedDropAtTheEndOfTheCodeIsStillMalformed) {
  TestAssembler as;
  uint64_t start = as.Function("Start");
  as.Block({0});
  as.Number(5);
  as.Store(-1);
  as.Load(-1);
  as.Number(2);
  as.Byte(TOKEN_LESS);
  uint64_t exit = as.Jump(TOKEN_IF);
  as.Block({});
  as.Patch(exit, as.Here());
  as.DropLocals(0);
  EXPECT_EQ(as.Run(start), -1);
}

// Integers interpolated alone and in lists read as "%lld" writes them.
TEST(ScriptMachineFused, IntegerTextMatchesPrintf) {
  struct Case {
    const char *expression;
    long long value;
  };
  const Case cases[] = {{"0", 0},
                        {"7", 7},
                        {"-1", -1},
                        {"9", 9},
                        {"10", 10},
                        {"-10", -10},
                        {"99", 99},
                        {"100", 100},
                        {"-101", -101},
                        {"999999", 999999},
                        {"1000000", 1000000},
                        {"1234567890123456789", 1234567890123456789LL},
                        {"9223372036854775807", INT64_MAX},
                        {"-9223372036854775807 - 1", INT64_MIN}};
  for (const Case &c : cases) {
    std::string source = std::string("void Start() { int x = ") + c.expression +
                         "; int[] l = [x, x]; Log(\"<%x%>\"); Log(\"%l%\"); }";
    char text[32];
    snprintf(text, sizeof text, "%lld", c.value);
    ScriptRun run = ScriptRunSource(source);
    EXPECT_EQ(run.result, 0) << c.expression << "\n" << run.output;
    EXPECT_EQ(run.output, Logged({std::string("<") + text + ">", std::string("[ ") + text + ", " + text + " ]"}))
        << c.expression;
  }
}

// Maps of every size up to 40 filled from the top down, then between their
// keys: every present and absent key reads as a model map says, and stores
// over present keys replace their values.
TEST(ScriptMachineFused, IntegerMapSearchAgreesWithAModelAtEverySize) {
  for (int size = 0; size <= 40; size++) {
    std::map<long long, long long> model;
    for (int i = size; i > 0; i--) model[3LL * i - size] = i;
    for (int i = 0; i < size; i += 2) model[3LL * i - size + 1] = i + 500;
    for (int i = 1; i <= size; i += 3) model[3LL * i - size] += 1000;
    long long sum = 0, found = 0;
    for (long long k = -size - 2; k <= 3 * size + 2; k++) {
      auto at = model.find(k);
      if (at != model.end()) {
        sum += at->second * (k + 100);
        found++;
      }
    }
    std::string source = "void Start() { int n = " + std::to_string(size) +
                         "; int[int] m = new int[int]; for int i = n; i > 0; i -= 1 { m[3 * i - n] = i; } "
                         "for int i = 0; i < n; i += 2 { m[3 * i - n + 1] = i + 500; } "
                         "for int i = 1; i <= n; i += 3 { m[3 * i - n] = m[3 * i - n] + 1000; } "
                         "int sum = 0; int found = 0; for int k = -n - 2; k <= 3 * n + 2; k += 1 { sum += m[k] * (k + 100); "
                         "if m:has(k) { found += 1; } } Log(\"%sum% %found% %m:len()%\"); }";
    ScriptRun run = ScriptRunSource(source);
    EXPECT_EQ(run.result, 0) << size << "\n" << run.output;
    EXPECT_EQ(run.output, Logged({std::to_string(sum) + " " + std::to_string(found) + " " + std::to_string(model.size())}))
        << size;
  }
}

// Maps whose reads and stores leave the one-step path: reference values,
// the extreme keys, a null map stored into, and a string map.
TEST(ScriptMachineFused, IntegerMapEdgesMatchTheInstructions) {
  struct Case {
    const char *name;
    const char *source;
    int result;
    std::string output;
  };
  const Case cases[] = {
      {"reference values",
       "void Start() { str[int] m = new str[int]; m[2] = \"b\"; m[1] = \"a\"; m[2] = m[1] + m[2]; str e = m[3]; "
       "Log(m[1] + m[2] + \"[\" + e + \"]\"); }",
       0, Logged({"aab[]"})},
      {"extreme keys",
       "void Start() { int[int] m = new int[int]; int low = -9223372036854775807 - 1; int high = 9223372036854775807; "
       "m[high] = 1; m[low] = 2; m[0] = 3; m[high] = 4; Log(\"%m[low]% %m[0]% %m[high]% %m[1]% %m:len()%\"); }",
       0, Logged({"2 3 4 0 3"})},
      {"null map stored into", "void Start() {\n  int[int] m = null;\n  m[1] = 2;\n}\n", 1,
       RuntimeError(3, "__input__", "The map is null.\n", "  m[1] = 2;", {"__input__:3 in Start"})},
      {"string keys",
       "void Start() { int[str] m = new int[str]; m[\"b\"] = 2; m[\"a\"] = 1; str a = \"a\"; str b = \"b\"; "
       "str c = \"c\"; Log(\"%m[a]% %m[b]% %m[c]%\"); }",
       0, Logged({"1 2 0"})},
  };
  for (const Case &c : cases) {
    ScriptRun run = ScriptRunSource(c.source);
    EXPECT_EQ(run.result, c.result) << c.name << "\n" << run.output;
    EXPECT_EQ(run.output, c.output) << c.name;
  }
}

}  // namespace
