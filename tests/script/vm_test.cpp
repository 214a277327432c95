// Tests of the script machine on assembled code: integer and float edge
// cases, calls and wrappers, stack and frame limits, error reports and malformed code.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>

#include <string>

#include "script/host.h"
#include "tests/script/assembler.h"

namespace {

// Runs "left op right" (or "op left" for one operand) and gives the word left on the stack.
struct ArithmeticCase {
  // RunArithmetic emits this byte unchanged between the pushes and the store, so it must be an
  // instruction without operand bytes of its own.
  uint8_t opcode;
  uint64_t left;
  // Ignored when unary is set, because RunArithmetic then pushes left alone; the table writes 0
  // there.
  uint64_t right;
  bool unary;
  // Compared by the calling test and not by RunArithmetic, so callers that only want the computed
  // word pass 0.
  uint64_t expected;
};

// The stack holds plain 64-bit words, so a float operand is pushed as the integer with the same
// bits. memcpy copies the bytes without converting the value, where a cast would turn -2.9 into
// -2.
uint64_t Bits(double value) {
  uint64_t bits;
  memcpy(&bits, &value, 8);
  return bits;
}
double Double(uint64_t bits) {
  double value;
  memcpy(&value, &bits, 8);
  return value;
}

// Start pushes left, then right, so right is on top when the instruction runs, and the result
// reaches the caller through a global. A result of 1 with depth 0 shows that the instruction took
// its operands and left exactly one word for the store. The checks are EXPECTs, so after a failed
// run the global is still returned and the caller's comparison reports as well.
uint64_t RunArithmetic(const ArithmeticCase &c) {
  TestAssembler as;
  uint64_t result = as.Global();
  uint64_t start = as.Function("Start");
  // The cast only changes the type: a word such as 0xFFFFFFFFFFFFFFFF goes in as -1 and keeps its
  // bits.
  as.Number(static_cast<int64_t>(c.left));
  if (!c.unary) as.Number(static_cast<int64_t>(c.right));
  as.Byte(c.opcode);
  // Slots from Global() are zero or more and name globals; the negative numbers used in other
  // tests name locals, counted back from the newest at -1.
  as.Store(static_cast<int32_t>(result));
  as.End(0);
  EXPECT_EQ(as.Run(start), 1);
  EXPECT_EQ(as.context.currentTask->depth, 0u);
  return as.context.globals[result];
}

TEST(ScriptMachine, IntegerInstructionsWrapAndNeverTrap) {
  const uint64_t minimum = static_cast<uint64_t>(INT64_MIN);
  const uint64_t maximum = static_cast<uint64_t>(INT64_MAX);
  const uint64_t minusOne = static_cast<uint64_t>(-1);
  // The table fixes these rules: sums, products and negation wrap; division rounds toward zero, so
  // 7 / -2 is -3, and minimum / -1 wraps back to minimum. Shift counts use their low six bits, so
  // 65 shifts by 1 and -1 shifts by 63. Right shift fills with zeros, so -8 >> 1 is 2^63 - 4.
  // Comparisons are signed. Float truncation clamps to the integer range and turns NaN into 0, and
  // float comparisons treat NaN as unequal to itself.
  const ArithmeticCase cases[] = {
      {TOKEN_ADD, maximum, 1, false, minimum},
      {TOKEN_SUBTRACT, minimum, 1, false, maximum},
      {TOKEN_MULTIPLY, maximum, 2, false, static_cast<uint64_t>(-2)},
      {TOKEN_DIVIDE, 7, static_cast<uint64_t>(-2), false, static_cast<uint64_t>(-3)},
      {TOKEN_DIVIDE, static_cast<uint64_t>(-7), 2, false, static_cast<uint64_t>(-3)},
      {TOKEN_DIVIDE, minimum, minusOne, false, minimum},
      {NODE_NEGATE, minimum, 0, true, minimum},
      {TOKEN_SHIFT_LEFT, 1, 64, false, 1},
      {TOKEN_SHIFT_LEFT, 1, 65, false, 2},
      {TOKEN_SHIFT_LEFT, 1, minusOne, false, uint64_t(1) << 63},
      {TOKEN_SHIFT_RIGHT, static_cast<uint64_t>(-8), 1, false, 9223372036854775804ull},
      {TOKEN_SHIFT_RIGHT, 12345, 64, false, 12345},
      {TOKEN_GREATER, minusOne, 0, false, 0},
      {TOKEN_LESS, minimum, maximum, false, 1},
      {TOKEN_GREATER_EQUAL, 5, 5, false, 1},
      {TOKEN_LESS_EQUAL, 6, 5, false, 0},
      {TOKEN_DOUBLE_EQUAL, minusOne, minusOne, false, 1},
      {TOKEN_NOT_EQUAL, 1, 2, false, 1},
      {TOKEN_LOGICAL_NOT, 0, 0, true, 1},
      {TOKEN_LOGICAL_NOT, 17, 0, true, 0},
      {TOKEN_BITWISE_NOT, 0, 0, true, minusOne},
      {TOKEN_BITWISE_XOR, 0xF0, 0xFF, false, 0x0F},
      {OP_INT_TO_FLOAT, minusOne, 0, true, Bits(-1.0)},
      {OP_FLOAT_TRUNCATE, Bits(-2.9), 0, true, static_cast<uint64_t>(-2)},
      {OP_FLOAT_TRUNCATE, Bits(1e300), 0, true, maximum},
      {OP_FLOAT_TRUNCATE, Bits(-1e300), 0, true, minimum},
      {OP_FLOAT_TRUNCATE, Bits(NAN), 0, true, 0},
      {OP_FLOAT_EQUAL, Bits(NAN), Bits(NAN), false, 0},
      {OP_FLOAT_NOT_EQUAL, Bits(NAN), Bits(NAN), false, 1},
      {OP_FLOAT_LESS_EQUAL, Bits(NAN), Bits(1.0), false, 0},
      {OP_FLOAT_GREATER, Bits(2.0), Bits(1.0), false, 1},
      {OP_FLOAT_DIVIDE, Bits(1.0), Bits(0.0), false, Bits(INFINITY)},
      {OP_FLOAT_NEGATE, Bits(0.5), 0, true, Bits(-0.5)},
  };
  for (const ArithmeticCase &c : cases) {
    EXPECT_EQ(RunArithmetic(c), c.expected) << "opcode " << int(c.opcode) << " " << c.left << " " << c.right;
  }
  // A NaN has many bit patterns and its sign can depend on the processor, so 0.0 / 0.0 is tested
  // with isnan and not by an expected word.
  EXPECT_TRUE(isnan(Double(RunArithmetic({OP_FLOAT_DIVIDE, Bits(0.0), Bits(0.0), false, 0}))));
}

// Start (line 4) calls Divide (line 2), which divides by zero.
TEST(ScriptMachine, RunTimeErrorPrintsHeaderSourceLineAndBackTrace) {
  // The report quotes a line of this text, so the line numbers given to Line and Call below must
  // match it.
  TestAssembler as("void Divide() {\n  int x = 1 / 0;\n}\nvoid Start() { Divide(); }\n");
  uint64_t divide = as.Function("Divide");
  as.Number(1);
  as.Number(0);
  as.Line(2);
  as.Byte(TOKEN_DIVIDE);
  // Not reached, as the run ends at the division; it stands for the discarded result of the
  // statement.
  as.Byte(OP_DROP);
  as.End(0);
  uint64_t divideSlot = as.FunctionValue(divide);
  uint64_t start = as.Function("Start");
  // The 4 is the line of the call itself. It shows up as Start's entry in the back trace, while
  // Divide's entry shows where the error arose.
  as.Call(divideSlot, 4);
  as.End(0);
  CapturedOutput output;
  // Run gives 1 for a finished script, 0 for an error reported to the script's author and -1 for
  // malformed code.
  EXPECT_EQ(as.Run(start), 0);
  EXPECT_EQ(output.Text(),
            "\x1b[0;33mRuntime error on line 2 of 'asm':\x1b[0m\n"
            "Attempted division by zero.\n"
            ">>   int x = 1 / 0;\n"
            "Back trace:\n"
            "\tasm:2 in Divide\n"
            "\tasm:4 in Start\n");
}

TEST(ScriptMachine, ErrorWithoutLineEntryNamesLineZeroAndNoSource) {
  TestAssembler as("text");
  uint64_t start = as.Function("Start");
  as.Number(0);
  as.Byte(TOKEN_ASSERT);
  as.End(0);
  CapturedOutput output;
  EXPECT_EQ(as.Run(start), 0);
  EXPECT_EQ(output.Text(), "\x1b[0;33mRuntime error on line 0 of '?""?':\x1b[0m\nAssertion failed.\nBack trace:\n");
}

// f(a, b, c) stores its arguments in three globals.
TEST(ScriptMachine, CurriedValuesBindTheLeftmostOpenArguments) {
  TestAssembler as;
  uint64_t a = as.Global(), b = as.Global(), c = as.Global();
  uint64_t f = as.Function("F", {0, 0, 0});
  // The first argument is the newest local: arguments are pushed last to first, so a is at -1, b
  // at -2 and c at -3.
  as.Load(-1);
  as.Store(static_cast<int32_t>(a));
  as.Load(-2);
  as.Store(static_cast<int32_t>(b));
  as.Load(-3);
  as.Store(static_cast<int32_t>(c));
  as.End(3);
  uint64_t fSlot = as.FunctionValue(f);
  uint64_t start = as.Function("Start");
  as.Number(3);  // the call's own argument
  as.Load(static_cast<int32_t>(fSlot));
  // The first curry binds a to 1. The second works on the function value that the first one left
  // and binds the next open argument, b, to 2. That leaves c for the 3 pushed before the call.
  as.Number(1);
  as.Byte(OP_FUNCTION_CURRY);
  as.Number(2);
  as.Byte(OP_FUNCTION_CURRY);
  as.Byte(NODE_CALL);
  as.End(0);
  EXPECT_EQ(as.Run(start), 1);
  EXPECT_EQ(as.context.globals[a], 1u);
  EXPECT_EQ(as.context.globals[b], 2u);
  EXPECT_EQ(as.context.globals[c], 3u);
}

// A function returning its argument, called through :discard() and :assert() wrappers.
TEST(ScriptMachine, DiscardAndAssertWrappersActOnTheResult) {
  for (int value : {0, 5}) {
    for (uint8_t wrapper : {OP_FUNCTION_DISCARD, OP_FUNCTION_ASSERT}) {
      TestAssembler as;
      uint64_t identity = as.Function("Identity", {0});
      as.Load(-1);
      // The argument's local is dropped while its copy waits on the stack as the return value.
      as.DropLocals(1);
      as.Line(1);
      as.Byte(OP_RETURN);
      uint64_t slot = as.FunctionValue(identity);
      uint64_t start = as.Function("Start");
      as.Number(value);
      as.Load(static_cast<int32_t>(slot));
      as.Byte(wrapper);
      // No drop follows the call, since both wrappers take the result off the stack themselves.
      // The depth check below would see 1 if one of them left it there.
      as.Byte(NODE_CALL);
      as.End(0);
      CapturedOutput output;
      // Of the four combinations only a 0 returned through the asserting wrapper fails; discard
      // ignores the value and 5 counts as true.
      bool fails = wrapper == OP_FUNCTION_ASSERT && value == 0;
      EXPECT_EQ(as.Run(start), fails ? 0 : 1);
      EXPECT_EQ(as.context.currentTask->depth, 0u);
      EXPECT_EQ(output.Text().find("Return value was false on an asserting function pointer.\n") != std::string::npos,
                fails);
    }
  }
}

TEST(ScriptMachine, EndlessRecursionStopsAtThe301stFrame) {
  TestAssembler as("void F() { F(); }\n");
  uint64_t counter = as.Global();
  uint64_t f = as.Function("F");
  // The slot has to exist before the body is assembled, because F's own call names it.
  uint64_t slot = as.FunctionValue(f + 0);
  as.Load(static_cast<int32_t>(counter));
  as.Number(1);
  as.Byte(TOKEN_ADD);
  as.Store(static_cast<int32_t>(counter));
  as.Call(slot, 1);
  as.End(0);
  uint64_t start = as.Function("Start");
  as.Call(slot, 1);
  as.End(0);
  CapturedOutput output;
  EXPECT_EQ(as.Run(start), 0);
  // F counts itself before it calls on. Start's call enters the first F and 299 nested calls enter
  // the others; the 300th F has counted when its own call is refused, so the counter stops at 300.
  EXPECT_EQ(as.context.globals[counter], 300u);
  std::string text = output.Text();
  // The message must begin right after the first line break, so it is the second line of the
  // report. If both searches found nothing, npos would be compared with npos + 1, which is 0, and
  // the check would still fail.
  EXPECT_EQ(text.find("Back trace overflow.\n"), text.find('\n') + 1);
  // The error's own line, then one line per frame.
  size_t lines = 0;
  for (size_t at = text.find("\tasm:1 in "); at != std::string::npos; at = text.find("\tasm:1 in ", at + 1)) lines++;
  // 300 running copies of F and Start itself make 301 lines.
  EXPECT_EQ(lines, 301u);
}

TEST(ScriptMachine, FiftyFirstValueOverflowsTheStack) {
  struct Case {
    uint8_t pusher;
    int expected;
    const char *text;
  };
  // Pushing a number or a duplicate onto a full stack is a run-time error with header and back
  // trace (0), while loading a variable there ends the run as malformed (-1) with the bare
  // message.
  const Case cases[] = {
      {TOKEN_NUMBER, 0, "\x1b[0;33mRuntime error on line 0 of '?""?':\x1b[0m\nStack overflow.\nBack trace:\n"},
      {OP_DUPLICATE, 0, "\x1b[0;33mRuntime error on line 0 of '?""?':\x1b[0m\nStack overflow.\nBack trace:\n"},
      {NODE_IDENTIFIER, -1, "Stack overflow.\n"},
  };
  for (const Case &c : cases) {
    TestAssembler as;
    uint64_t global = as.Global();
    uint64_t start = as.Function("Start");
    // These fill the stack exactly, with values 0 to 49, so the one instruction chosen below is
    // the 51st push.
    for (int i = 0; i < 50; i++) as.Number(i);
    if (c.pusher == TOKEN_NUMBER) as.Number(50);
    if (c.pusher == OP_DUPLICATE) as.Byte(OP_DUPLICATE);
    if (c.pusher == NODE_IDENTIFIER) as.Load(static_cast<int32_t>(global));
    as.End(0);
    CapturedOutput output;
    EXPECT_EQ(as.Run(start), c.expected);
    EXPECT_EQ(output.Text(), c.text);
  }
}

// Each case is the body of Start after its header; all are malformed and
// end with -1, printing nothing but the unknown-command text.
TEST(ScriptMachine, MalformedCodeEndsWithMinusOneAndNeverReadsOutside) {
  struct Case {
    const char *name;
    std::vector<uint8_t> code;
    const char *text;
  };
  // Operands are little-endian: FE FF FF FF is local slot -2 where no locals exist, 00 10 00 00 is
  // a jump of 4096, 00 00 00 80 is the most negative 32-bit distance, and F7 FF is -9. In the
  // reference-local case the block opens one local flagged 1, and a scalar 1 is then stored to
  // slot -1.
  const Case cases[] = {
      {"drop on empty stack", {OP_DROP}, ""},
      {"truncated number", {TOKEN_NUMBER, 1, 2}, ""},
      {"local slot out of range", {NODE_IDENTIFIER, 0xFE, 0xFF, 0xFF, 0xFF}, ""},
      {"global slot out of range", {NODE_IDENTIFIER, 9, 0, 0, 0}, ""},
      {"store scalar into reference local", {NODE_BLOCK, 1, 0, 1, TOKEN_NUMBER, 1, 0, 0, 0, 0, 0, 0, 0,
                                             TOKEN_EQUALS, 0xFF, 0xFF, 0xFF, 0xFF}, ""},
      {"call a scalar", {TOKEN_NUMBER, 1, 0, 0, 0, 0, 0, 0, 0, NODE_CALL}, ""},
      {"call a string", {TOKEN_STRING, 1, 0, 0, 0, 'x', NODE_CALL}, ""},
      {"jump past the end", {OP_JUMP, 0x00, 0x10, 0, 0}, ""},
      {"jump before the start", {OP_JUMP, 0x00, 0x00, 0x00, 0x80}, ""},
      {"drop more locals than held", {OP_DROP_LOCALS, 1, 0}, ""},
      {"function body without its arguments", {NODE_FUNCTION_BODY, 2, 0, 0, 0}, ""},
      {"native call", {OP_CALL_NATIVE, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"host row past the table", {TOKEN_EXTCALL, 9, 0}, ""},
      {"new below -8", {TOKEN_NEW, 0xF7, 0xFF}, ""},
      {"list load on a string", {TOKEN_STRING, 0, 0, 0, 0, TOKEN_ZERO, OP_LIST_LOAD}, ""},
      {"running off the end", {TOKEN_ZERO}, ""},
      {"unknown opcode", {7}, "Unknown command 7.\n"},
  };
  for (const Case &c : cases) {
    TestAssembler as;
    uint64_t start = as.Function("Start");
    // The bytes go in raw, without the assembler's helpers, and no End is added. The case that
    // runs off the end depends on that.
    for (uint8_t byte : c.code) as.Byte(byte);
    CapturedOutput output;
    EXPECT_EQ(as.Run(start), -1) << c.name;
    EXPECT_EQ(output.Text(), c.text) << c.name;
  }
}

TEST(ScriptMachine, NullFunctionValueIsReported) {
  TestAssembler as;
  uint64_t start = as.Function("Start");
  // A null is still a reference, so calling it is the script author's mistake and gives 0 with a
  // report, unlike calling a scalar, which is malformed code and gives -1.
  as.Byte(TOKEN_NULL);
  as.Byte(NODE_CALL);
  as.End(0);
  CapturedOutput output;
  EXPECT_EQ(as.Run(start), 0);
  EXPECT_NE(output.Text().find("Function pointer was null.\n"), std::string::npos);
}

// while (true) {} with and without a host step limit.
TEST(ScriptMachine, StepLimitEndsAnEndlessLoop) {
  ScriptLimits limits = ScriptDefaultLimits();
  // Only this limit differs from the defaults, and it must be passed when the assembler is built.
  limits.stepLimit = 100000;
  TestAssembler as("", limits);
  uint64_t start = as.Function("Start");
  // The loop's start is taken before the condition is pushed, so the jump back pushes a fresh 1
  // for TOKEN_IF to take off. The exit is taken on zero only, so the step limit is what ends the
  // run.
  uint64_t loop = as.Here();
  as.Number(1);
  uint64_t exit = as.Jump(TOKEN_IF);
  as.JumpBack(OP_JUMP, loop);
  as.Patch(exit, as.Here());
  as.End(0);
  CapturedOutput output;
  EXPECT_EQ(as.Run(start), 0);
  EXPECT_NE(output.Text().find(ScriptStepLimitMessage), std::string::npos);
}

// Logical and/or leave the deciding value when they jump.
TEST(ScriptMachine, LogicalJumpsKeepOrDropTheirOperand) {
  struct Case {
    uint8_t opcode;
    int64_t first;
    uint64_t expected;
  };
  // A 0 decides an and, so the jump is taken and 0 stays; a 3 does not, so it is dropped and 7 is
  // pushed. For or it is the other way round. Either way one value arrives at the store, which
  // both paths share.
  const Case cases[] = {{TOKEN_LOGICAL_AND, 0, 0}, {TOKEN_LOGICAL_AND, 3, 7}, {TOKEN_LOGICAL_OR, 3, 3},
                        {TOKEN_LOGICAL_OR, 0, 7}};
  for (const Case &c : cases) {
    TestAssembler as;
    uint64_t result = as.Global();
    uint64_t start = as.Function("Start");
    as.Number(c.first);
    uint64_t jump = as.Jump(c.opcode);
    as.Number(7);
    as.Patch(jump, as.Here());
    as.Store(static_cast<int32_t>(result));
    as.End(0);
    EXPECT_EQ(as.Run(start), 1);
    EXPECT_EQ(as.context.globals[result], c.expected);
  }
}

// ROTATE moves the third value to the top; SWAP exchanges two, flags included.
TEST(ScriptMachine, RotateAndSwapMoveValuesWithTheirFlags) {
  TestAssembler as;
  uint64_t start = as.Function("Start");
  as.Number(1);
  as.Byte(TOKEN_NULL);
  as.Number(3);
  as.Byte(OP_ROTATE);  // null, 3, 1
  as.Byte(OP_SWAP);    // null, 1, 3
  ASSERT_EQ(as.Run(start), -1);  // runs off the end; the stack is left for inspection
  const ScriptTask *task = as.context.currentTask;
  // This must hold before the entries are read, hence ASSERT and not EXPECT.
  ASSERT_EQ(task->depth, 3u);
  EXPECT_EQ(task->stack[0], 0u);
  // A null is the word 0 with flag 1. The flag alone tells it from the number 0, so a move that
  // left flags behind would show here.
  EXPECT_EQ(task->stackFlags[0], 1);
  EXPECT_EQ(task->stack[1], 1u);
  EXPECT_EQ(task->stack[2], 3u);
  EXPECT_EQ(task->stackFlags[2], 0);
}

// The machine runs "local op number" sequences in one step; every form must
// give what the instructions give one at a time (the first case of each
// pair puts the number first, which runs unfused).
TEST(ScriptMachine, LocalWithNumberSequencesMatchTheirInstructions) {
  const uint8_t operators[] = {TOKEN_ADD,         TOKEN_SUBTRACT,      TOKEN_MULTIPLY,   TOKEN_GREATER,
                               TOKEN_LESS,        TOKEN_GREATER_EQUAL, TOKEN_LESS_EQUAL, TOKEN_DOUBLE_EQUAL,
                               TOKEN_NOT_EQUAL,   TOKEN_SHIFT_LEFT,    TOKEN_SHIFT_RIGHT, TOKEN_BITWISE_OR,
                               TOKEN_BITWISE_AND, TOKEN_BITWISE_XOR};
  // The pairs cover a negative left side, overflow, equal operands and a shift count above 63: 3
  // << 65 shifts by 1 and gives 6.
  const int64_t values[][2] = {{-8, 1}, {INT64_MAX, 2}, {5, 5}, {3, 65}};
  for (uint8_t op : operators) {
    for (const auto &pair : values) {
      uint64_t expected = RunArithmetic({op, static_cast<uint64_t>(pair[0]), static_cast<uint64_t>(pair[1]), false, 0});
      // Plain, then stored back into the local, then as a branch condition.
      for (int form = 0; form < 3; form++) {
        TestAssembler as;
        uint64_t result = as.Global();
        uint64_t start = as.Function("Start");
        // One scalar local, which is slot -1 from here until DropLocals(1).
        as.Block({0});
        as.Number(pair[0]);
        as.Store(-1);
        as.Load(-1);
        as.Number(pair[1]);
        as.Byte(op);
        if (form == 0) {
          as.Store(static_cast<int32_t>(result));
        } else if (form == 1) {
          as.Store(-1);
          // The value is read back from the local, so the test sees what the combined step stored
          // there.
          as.Load(-1);
          as.Store(static_cast<int32_t>(result));
        } else {
          // TOKEN_IF jumps over the store when the result is 0, and the global then keeps its
          // initial 0.
          uint64_t otherwise = as.Jump(TOKEN_IF);
          as.Number(1);
          as.Store(static_cast<int32_t>(result));
          as.Patch(otherwise, as.Here());
        }
        as.DropLocals(1);
        as.End(0);
        ASSERT_EQ(as.Run(start), 1);
        // As a condition only zero or not zero counts: for the pair 5, 5 subtraction wants 0,
        // while addition gives 10 and wants 1.
        uint64_t wanted = form == 2 ? (expected != 0) : expected;
        EXPECT_EQ(as.context.globals[result], wanted) << int(op) << " " << pair[0] << " " << pair[1] << " form " << form;
      }
    }
  }
}

// The one-step forms fall back to the single instructions where those would
// fail: a full stack, a reference local stored to, a jump into the middle.
TEST(ScriptMachine, LocalWithNumberSequencesKeepTheirFailuresAndJumpTargets) {
  {
    TestAssembler as;
    uint64_t start = as.Function("Start");
    as.Block({0});
    // With 49 values held, the load brings the stack to 50 and the number would be the 51st. The
    // sum alone would have fitted, so a combined step that skipped the check would wrongly
    // succeed.
    for (int i = 0; i < 49; i++) as.Number(i);
    as.Load(-1);
    as.Number(1);
    as.Byte(TOKEN_ADD);
    as.End(0);
    CapturedOutput output;
    EXPECT_EQ(as.Run(start), 0);
    EXPECT_NE(output.Text().find("Stack overflow.\n"), std::string::npos);
  }
  {
    TestAssembler as;
    uint64_t start = as.Function("Start");
    // The 1 makes the local a reference, the kind of slot that may not receive a scalar.
    as.Block({1});
    as.Load(-1);
    as.Number(1);
    as.Byte(TOKEN_ADD);
    as.Store(-1);
    as.End(0);
    EXPECT_EQ(as.Run(start), -1);
  }
  {
    TestAssembler as;
    uint64_t result = as.Global();
    uint64_t start = as.Function("Start");
    as.Block({0});
    as.Number(10);
    uint64_t into = as.Jump(OP_JUMP);
    as.Load(-1);
    uint64_t middle = as.Here();
    as.Number(5);
    as.Byte(TOKEN_SUBTRACT);
    as.Store(static_cast<int32_t>(result));
    // The jump lands between the load and the number, with the 10 already on the stack as the left
    // operand. The instructions from there on must therefore still work by themselves.
    as.Patch(into, middle);
    as.DropLocals(1);
    as.End(0);
    EXPECT_EQ(as.Run(start), 1);
    EXPECT_EQ(as.context.globals[result], 5u);  // 10 - 5, the local never loaded
  }
}

int PushSeven(ScriptContext *context) { return ScriptReturnScalar(context, 7); }

// A host result onto a full stack is refused plainly. The call takes the
// function value off, so only a curried value can fill the stack again
// before the host returns.
TEST(ScriptMachine, HostResultOntoAFullStackEndsAsMalformed) {
  TestAssembler as;
  as.AddHost("Seven", PushSeven);
  uint64_t host = as.Here();
  as.Byte(TOKEN_EXTCALL);
  // The stub calls the host table by row, so Seven must have been placed at row 2 by AddHost.
  as.U16(2);
  uint64_t hostSlot = as.FunctionValue(host);
  // This gives a second global that already holds a function value; the curried one replaces it
  // below.
  uint64_t curried = as.FunctionValue(host);
  uint64_t start = as.Function("Start");
  as.Load(static_cast<int32_t>(hostSlot));
  as.Number(1);
  as.Byte(OP_FUNCTION_CURRY);
  as.Store(static_cast<int32_t>(curried));
  // 49 numbers and the curried function make 50. The call takes the function off, its bound 1
  // fills the place again, and the host's 7 would be the 51st value.
  for (int i = 0; i < 49; i++) as.Number(i);
  as.Load(static_cast<int32_t>(curried));
  as.Byte(NODE_CALL);
  as.End(0);
  CapturedOutput output;
  EXPECT_EQ(as.Run(start), -1);
  EXPECT_EQ(output.Text(), "Evaluation stack overflow.\n");
}

// OP_END finishes a run as the return of its function does.
TEST(ScriptMachine, EndInstructionChecksForUnfinishedTasks) {
  {
    TestAssembler as;
    // Nothing is assembled in this block, so the run starts in code that TestAssembler provides
    // itself, and it finishes normally with no task outstanding.
    EXPECT_EQ(as.Run(3), 1);
  }
  {
    TestAssembler as;
    uint64_t idle = as.Function("Idle");
    as.End(0);
    uint64_t idleSlot = as.FunctionValue(idle);
    uint64_t start = as.Function("Start");
    as.Load(static_cast<int32_t>(idleSlot));
    as.Byte(OP_FUNCTION_ASYNC);
    // Dropping what the async call gave does not end the task, so Idle is still unfinished when
    // OP_END is reached.
    as.Byte(OP_DROP);
    as.Byte(OP_END);
    CapturedOutput output;
    EXPECT_EQ(as.Run(start), 0);
    EXPECT_EQ(output.Text(), "\x1b[0;33mGeneral error:\x1b[0m\nScript ended with unfinished tasks.\n");
  }
}

}  // namespace
