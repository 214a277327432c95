// Fuzz target for the script machine: the input either steers a generator of
// valid programs (run with a step limit and a memory cap) or is run as raw bytecode.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "script/builtins.h"
#include "script/codegen.h"
#include "script/compile_source.h"
#include "script/execute.h"
#include "script/heap.h"
#include "script/print.h"
#include "script/run_context.h"
#include "script/token_kinds.h"
#include "script/vm.h"

namespace {

// Writes to stderr directly, so the message appears even while script printing is redirected;
// abort() then turns the broken rule into a crash the fuzzer can report.
void FuzzCheck(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "script_run_fuzz: invariant broken: %s\n", what);
  abort();
}

// {====== Program generator ======}

// Choices come from the input; once it is used up every choice is 0, which
// always picks the shortest form, so generation ends.
struct FuzzChoices {
  const uint8_t *data;
  size_t size;
  // Index of the next unread byte; it only grows and stops at size.
  size_t at;
};

// Spends one byte per choice and reduces it modulo count, so count must not be 0: byte 14 with
// count 9 gives 5. The cases below are numbered by this result, so adding a form means raising the
// count passed here.
unsigned FuzzPick(FuzzChoices *choices, unsigned count) {
  if (choices->at >= choices->size) return 0;
  return choices->data[choices->at++] % count;
}

void FuzzInt(FuzzChoices *c, std::string *out, int depth);

void FuzzIntLiteral(FuzzChoices *c, std::string *out) {
  static const char *const literals[] = {"0", "1", "2", "7", "63", "64", "-1", "1000", "9223372036854775807",
                                         "0x7F", "0b101", "1_000"};
  *out += literals[FuzzPick(c, sizeof literals / sizeof literals[0])];
}

void FuzzFloat(FuzzChoices *c, std::string *out, int depth) {
  // Past depth 3 the form is fixed to a literal without spending a byte, which bounds the nesting
  // however long the input is.
  switch (depth > 3 ? 0 : FuzzPick(c, 5)) {
    case 0: {
      static const char *const literals[] = {"0.0", "1.5", "-2.25", "1000000.0", "0.1"};
      *out += literals[FuzzPick(c, 5)];
      return;
    }
    case 1:
      *out += "f" + std::to_string(FuzzPick(c, 2));
      return;
    case 2: {
      static const char *const operators[] = {" + ", " - ", " * ", " / "};
      *out += "(";
      FuzzFloat(c, out, depth + 1);
      *out += operators[FuzzPick(c, 4)];
      FuzzFloat(c, out, depth + 1);
      *out += ")";
      return;
    }
    case 3:
      *out += "i" + std::to_string(FuzzPick(c, 3)) + ":float()";
      return;
    default:
      *out += "-";
      FuzzFloat(c, out, depth + 1);
      return;
  }
}

void FuzzInt(FuzzChoices *c, std::string *out, int depth) {
  // Deep calls still choose, but only between cases 0 and 1, neither of which recurses. The
  // default is reached by pick 8 alone.
  switch (depth > 3 ? FuzzPick(c, 2) : FuzzPick(c, 9)) {
    case 0:
      FuzzIntLiteral(c, out);
      return;
    case 1:
      *out += "i" + std::to_string(FuzzPick(c, 3));
      return;
    case 2: {
      static const char *const operators[] = {" + ", " - ", " * ", " / ", " << ", " >> ", " & ", " | ", " ~| "};
      *out += "(";
      FuzzInt(c, out, depth + 1);
      *out += operators[FuzzPick(c, 9)];
      FuzzInt(c, out, depth + 1);
      *out += ")";
      return;
    }
    case 3:
      *out += "-";
      FuzzInt(c, out, depth + 1);
      return;
    case 4:
      *out += FuzzPick(c, 2) ? "l0:len()" : "s0:len()";
      return;
    // The parentheses make the method apply to the whole float expression, not just to its last
    // operand.
    case 5:
      *out += "(";
      FuzzFloat(c, out, depth + 1);
      *out += "):truncate()";
      return;
    case 6:
      *out += "m0[";
      FuzzInt(c, out, depth + 1);
      *out += "]";
      return;
    // The position can be any int, negative or huge, so a run may fail here; only compiling is
    // required to succeed.
    case 7:
      *out += "s0:byte(";
      FuzzInt(c, out, depth + 1);
      *out += ")";
      return;
    default:
      *out += "Twice(";
      FuzzInt(c, out, depth + 1);
      *out += ")";
      return;
  }
}

void FuzzString(FuzzChoices *c, std::string *out, int depth) {
  switch (depth > 3 ? 0 : FuzzPick(c, 7)) {
    case 0: {
      static const char *const literals[] = {"\"\"", "\"a\"", "\"xyz\"", "\"\\n\"", "\"\\x80\""};
      *out += literals[FuzzPick(c, 5)];
      return;
    }
    case 1:
      *out += "s" + std::to_string(FuzzPick(c, 2));
      return;
    case 2:
      FuzzString(c, out, depth + 1);
      *out += " + ";
      FuzzString(c, out, depth + 1);
      return;
    // Builds a literal with an embedded expression, such as "<%(i0 + 1)%>". FuzzInt and the
    // FuzzFloat it calls emit neither quotes nor percent signs, so the expression cannot close the
    // literal early.
    case 3:
      *out += "\"<%";
      FuzzInt(c, out, depth + 1);
      *out += "%>\"";
      return;
    case 4:
      *out += "\"f%f" + std::to_string(FuzzPick(c, 2)) + "% l%l0%\"";
      return;
    case 5:
      *out += "s0:slice(";
      FuzzInt(c, out, depth + 1);
      *out += ", ";
      FuzzInt(c, out, depth + 1);
      *out += ")";
      return;
    default:
      *out += "m1[s1]";
      return;
  }
}

void FuzzBlock(FuzzChoices *c, std::string *out, int depth);

void FuzzStatement(FuzzChoices *c, std::string *out, int depth) {
  // Picked before the form, so every statement spends this byte even when its form ignores it.
  // With the input used up, index, form and literal are all 0 and the statement is "i0 = 0;".
  std::string index = std::to_string(FuzzPick(c, 3));
  // Forms that break get the shared ";" at the end; those that return either end in a block, which
  // takes none, or emit nothing.
  switch (FuzzPick(c, 16)) {
    case 0:
      *out += "i" + index + " = ";
      FuzzInt(c, out, 0);
      break;
    case 1:
      *out += "f" + std::to_string(FuzzPick(c, 2)) + " = ";
      FuzzFloat(c, out, 0);
      break;
    case 2:
      *out += "s" + std::to_string(FuzzPick(c, 2)) + " = ";
      FuzzString(c, out, 0);
      break;
    case 3:
      *out += "l0:add(";
      FuzzInt(c, out, 0);
      *out += ")";
      break;
    case 4:
      *out += "i" + index + " = l0[";
      FuzzInt(c, out, 0);
      *out += "]";
      break;
    case 5:
      *out += "m0[";
      FuzzInt(c, out, 0);
      *out += "] = ";
      FuzzInt(c, out, 0);
      break;
    case 6:
      *out += "m1[s0] = ";
      FuzzString(c, out, 0);
      break;
    case 7:
      // Loops and ifs stop nesting after depth 2. The depth also names the counter, so nested
      // loops use k0, k1 and k2 and never change each other's. With bounds of at most 5, three
      // nested loops run the innermost body at most 125 times.
      if (depth > 2) return;
      *out += "for int k" + std::to_string(depth) + " = 0; k" + std::to_string(depth) + " < " +
              std::to_string(FuzzPick(c, 6)) + "; k" + std::to_string(depth) + " += 1 ";
      FuzzBlock(c, out, depth + 1);
      return;
    case 8:
      if (depth > 2) return;
      *out += "if ";
      FuzzInt(c, out, 0);
      *out += FuzzPick(c, 2) ? " > 0 " : " == i0 ";
      FuzzBlock(c, out, depth + 1);
      if (FuzzPick(c, 2)) {
        *out += " else ";
        FuzzBlock(c, out, depth + 1);
      }
      return;
    case 9:
      *out += "Log(";
      FuzzString(c, out, 0);
      *out += ")";
      break;
    case 10:
      *out += "l0:insert(";
      FuzzInt(c, out, 0);
      *out += ", ";
      FuzzInt(c, out, 0);
      *out += ")";
      break;
    case 11:
      *out += "l0:delete_many(";
      FuzzInt(c, out, 0);
      *out += ", ";
      FuzzInt(c, out, 0);
      *out += ")";
      break;
    case 12:
      *out += "tasks:add(Worker:async())";
      break;
    // The length test keeps await from being given an empty list. The finished task stays in the
    // list here.
    case 13:
      *out += "if tasks:len() > 0 { i" + index + " = await tasks; }";
      return;
    // Puts each character in front of s1, so "seed" with an empty s1 gives "dees".
    case 14:
      *out += "for str ch in s0 { s1 = ch + s1; }";
      return;
    // The argument can be as large as 9223372036854775807, so such a run ends by the machine's
    // limits, not by reaching n = 0.
    default:
      *out += "i" + index + " = Recurse(";
      FuzzInt(c, out, 0);
      *out += ")";
      break;
  }
  *out += ";\n";
}

void FuzzBlock(FuzzChoices *c, std::string *out, int depth) {
  *out += "{\n";
  // Zero to four statements; exhausted input gives 0, so pending blocks close empty.
  unsigned count = FuzzPick(c, 5);
  for (unsigned i = 0; i < count; i++) FuzzStatement(c, out, depth);
  *out += "}\n";
}

std::string FuzzProgram(FuzzChoices *c) {
  // The declared names must match the picks above: i0 to i2, f0 and f1, s0 and s1. Start fills the
  // lists, maps and strings before any generated statement uses them.
  std::string text =
      "int i0; int i1; int i2; float f0; float f1; str s0; str s1; int[] l0; int[int] m0; str[str] m1; int[] tasks;\n"
      "int Twice(int x) { return x * 2; }\n"
      "int Recurse(int n) { if n > 0 { return Recurse(n - 1) + 1; } return 0; }\n"
      "void Worker() { l0:add(1); s0 = s0 + \"w\"; }\n"
      "void Start() {\n"
      "l0 = new int[]; m0 = new int[int]; m1 = new str[str]; tasks = new int[]; s0 = \"seed\"; s1 = \"\";\n";
  unsigned count = 1 + FuzzPick(c, 12);
  for (unsigned i = 0; i < count; i++) FuzzStatement(c, &text, 0);
  // Drains the tasks still listed: each pass awaits one and deletes it, so the list shrinks until
  // the loop ends.
  text += "while tasks:len() > 0 { int done = await tasks; tasks:find_and_delete(done); }\n}\n";
  return text;
}

// {====== Raw bytecode ======}

// Runs the bytes as the body of a function with a few values in place: it
// must end with any result and never touch memory outside the run.
void FuzzRawCode(const uint8_t *data, size_t size) {
  static const ScriptExternalFunction rows[2] = {{"Log", ScriptBuiltinLog, nullptr},
                                                 {"RandomInt", ScriptBuiltinRandomInt, nullptr}};
  ScriptHostFunctionTable = rows;
  ScriptHostFunctionCount = 2;
  FunctionBuilder builder = {};
  ScriptContext context;
  ScriptLimits limits = {uint64_t(32) << 20, 100000};
  FuzzCheck(ScriptContextInitialise(&context, &limits), "context");
  context.builder = &builder;
  // These four bytes fill offsets 0 to 3, so the input's code begins at 4. The function value's a
  // and the ScriptRunFunction call both use that 4 and must change with the prelude's length.
  const uint8_t prelude[4] = {0, TOKEN_AWAIT, NODE_CALL, OP_END};
  FuzzCheck(FunctionBuilderAppend(&builder, prelude, 4), "prelude");
  FuzzCheck(ScriptContextSetGlobalCount(&context, 4), "globals");
  uint64_t function = ScriptHeapAllocate(&context);
  context.heap[function].kind = NODE_FUNCTION_POINTER_TYPE;
  context.heap[function].a = 4;
  context.globals[0] = function;
  // The flag is set for the two globals that hold heap values, the function and the string; the
  // plain 5 in global 2 goes without, and global 3 is left as it was created.
  context.globalFlags[0] = 1;
  uint64_t text = ScriptHeapNewString(&context, "text", 4);
  context.globals[1] = text;
  context.globalFlags[1] = 1;
  context.globals[2] = 5;
  FuzzCheck(FunctionBuilderAppend(&builder, data, size), "code");
  int result = ScriptRunFunction(4, &context);
  FuzzCheck(result >= -1 && result <= 1, "result");
  ScriptContextDestroy(&context);
  // Read after the destroy on purpose: whatever the bytes did, including stopping halfway, the
  // count must be back at 0.
  FuzzCheck(context.memoryUsed == 0, "counted memory returned");
  FunctionBuilderFree(&builder);
  // The table is global and the next input runs in the same process, so it is cleared here.
  ScriptHostFunctionTable = nullptr;
  ScriptHostFunctionCount = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  ScriptPrintRedirect(nullptr);
  // The lowest bit of the first byte selects the mode: odd runs the rest as bytecode, even feeds
  // it to the generator.
  if (data[0] & 1) {
    FuzzRawCode(data + 1, size - 1);
  } else {
    // A fixed seed makes the same input repeat the same run.
    ScriptRandomSeed(1);
    FuzzChoices choices = {data + 1, size - 1, 0};
    std::string program = FuzzProgram(&choices);
    ScriptCompilation compilation;
    // Compile messages stay visible: a generated program must compile.
    ScriptPrintRestore();
    // Compiled once by itself, so that a compile failure is told apart from a run-time error.
    bool compiled = ScriptCompileSource(&compilation, program.c_str(), program.size(), ScriptCompileOnlyRows, 2);
    ScriptCompilationFree(&compilation);
    if (!compiled) {
      ScriptPrintRestore();
      fprintf(stderr, "%s", program.c_str());
      FuzzCheck(false, "generated program compiles");
    }
    ScriptPrintRedirect(nullptr);
    ScriptLimits limits = {uint64_t(64) << 20, 200000};
    // The result is ignored because generated programs may fail while running or hit a limit. The
    // text holds no zero byte, as "\x80" is written as an escape, so c_str() passes all of it.
    ScriptExecuteWithLimits(program.c_str(), nullptr, nullptr, 0, &limits);
  }
  ScriptPrintRestore();
  return 0;
}
