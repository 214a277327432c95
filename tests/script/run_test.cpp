// Tests of whole script runs: programs with what they log or the exact
// run-time error they end with, tasks, limits and the heap after a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/builtins.h"
#include "script/execute.h"
#include "script/run_context.h"
#include "tests/script/run_test_support.h"

namespace {

// Runs small script programs from their source text and checks the result code and the captured
// output. Most tests fill an array of cases and hand it to the runner below, which executes each
// source through ScriptRunSource and compares the whole output. The expected text is built by
// Logged for runs that log and by RuntimeError for runs that stop at a script error. Tests that
// need a partial match, limits, a seed or a heap probe call ScriptRunSource themselves. A result
// of 0 stands for a run that finished and 1 for one that ended in an error.
struct RunCase {
  const char *name;
  const char *source;
  int result;
  std::string output;
};

// The checks are EXPECTs, so one failing case does not hide the ones after it. A wrong result also
// prints the output, since that holds the error message which explains it.
void ExpectRuns(const RunCase *cases, size_t count) {
  for (size_t i = 0; i < count; i++) {
    const RunCase &c = cases[i];
    ScriptRun run = ScriptRunSource(c.source);
    EXPECT_EQ(run.result, c.result) << c.name << "\n" << run.output;
    EXPECT_EQ(run.output, c.output) << c.name;
  }
}

// The most negative integer is written as -9223372036854775807 - 1. Dividing it by -1 has no
// representable answer and must wrap back to itself instead of trapping. The division by zero, in
// contrast, ends the run with a report.
TEST(ScriptRun, IntegerEdgeCases) {
  // Right shifts fill with zeros: -8 >> 1 is (2^64 - 8) / 2 = 9223372036854775804, with a literal
  // count and with one held in a variable. A count of 64 acts as 0 and 65 as 1, giving 1 and 2.
  // Division drops the fraction, so 7 / -2 is -3, while IntegerModulo never goes below zero here:
  // -7 modulo 3 is 2. In parsing, a lone "-" gives 0 and underscores are skipped.
  const RunCase cases[] = {
      {"overflow wraps", "void Start() { int x = 9223372036854775807; x = x + 1; Log(\"%x%\"); }", 0,
       Logged({"-9223372036854775808"})},
      {"most negative divided by -1", "void Start() { int x = -9223372036854775807 - 1; int y = -1; Log(\"%x / y%\"); }",
       0, Logged({"-9223372036854775808"})},
      {"shifts take the count modulo 64",
       "void Start() { int n = 64; int m = 65; Log(\"%1 << n% %1 << m% %-8 >> 1%\"); int s = 1; Log(\"%-8 >> s%\"); }", 0,
       Logged({"1 2 9223372036854775804", "9223372036854775804"})},
      {"division truncates toward zero", "void Start() { int a = 7; int b = -2; Log(\"%a / b% %-a / 2%\"); }", 0,
       Logged({"-3 -3"})},
      {"base module modulo of negatives",
       "void Start() { Log(\"%IntegerModulo(-7, 3)% %IntegerModulo(7, 3)% %IntegerModulo(-9223372036854775807 - 1, 10)% "
       "%IntegerModulo(-3, 3)%\"); }",
       0, Logged({"2 1 2 0"})},
      {"base module integer parsing",
       "void Start() { str a = \"-\"; str b = \"1-2\"; str c = \"12_3\"; Log(\"%StringParseInteger(a):assert()% "
       "%StringParseInteger(b):error()% %StringParseInteger(c):assert()%\"); }",
       0, Logged({"0 INVALID_FORMAT 123"})},
      {"division by zero",
       "void Start() {\n  int z = 0;\n  int y = 1 / z;\n}\n", 1,
       RuntimeError(3, "__input__", "Attempted division by zero.\n", "  int y = 1 / z;",
                    {"__input__:3 in Start"})},
  };
  ExpectRuns(cases, sizeof cases / sizeof cases[0]);
}

// Float division by zero is not an error, unlike the integer one: 0.0 / 0.0 gives a value unequal
// to itself and 1.0 / 0.0 prints as inf.
TEST(ScriptRun, FloatFormattingAndConversions) {
  // The loop computes 2^100 = 1267650600228229401496703205376, which has 31 digits, so the cut at
  // 29 characters loses the last two digits as well as the decimals. Truncating -2.75 gives -2,
  // toward zero.
  const RunCase cases[] = {
      {"interpolation prints six decimals",
       "void Start() { float a = 0.25; float b = -3.0; Log(\"%a% %b% %1.0 / 3.0%\"); }", 0,
       Logged({"0.250000 -3.000000 0.333333"})},
      {"long texts are cut to 29 characters", "void Start() { float a = 1.0; for int i = 0; i < 100; i += 1 { a = a * 2.0; } Log(\"[%a%]\"); }",
       0, Logged({"[12676506002282294014967032053]"})},
      {"truncate and float", "void Start() { float a = -2.75; int b = 5; Log(\"%a:truncate()% %b:float()%\"); }", 0,
       Logged({"-2 5.000000"})},
      {"not a number compares unequal",
       "void Start() { float z = 0.0; float n = z / z; Log(\"%n == n% %n != n% %1.0 / z%\"); }", 0,
       Logged({"false true inf"})},
  };
  ExpectRuns(cases, sizeof cases / sizeof cases[0]);
}

// Strings compare by content: "ab" + "cd" + "ab", joined during the run, equals the literal
// "abcdab", and two joined empty strings equal an empty one.
TEST(ScriptRun, StringOperations) {
  const RunCase cases[] = {
      {"concatenation, length, equality",
       "void Start() { str a = \"ab\"; str b = a + \"cd\" + a; Log(b); Log(\"%b:len()%\"); str e = \"\"; str c = \"abcdab\"; "
       "str f = e + e; Log(\"%e == f% %b == c% %b != a%\"); }",
       0, Logged({"abcdab", "6", "true true true"})},
      {"byte, slice, index and int:str",
       "void Start() { str s = \"hello\"; Log(\"%s:byte(1)% %s:byte(9)% %s:slice(1, 3)% %s[4]%\"); int c = 65; "
       "Log(c:str()); }",
       0, Logged({"101 -1 el o", "A"})},
      {"index out of bounds",
       "void Start() {\n  str s = \"abc\";\n  str t = s[3];\n}\n", 1,
       RuntimeError(3, "__input__", "Index 3 out of bounds in string 'abc' of length 3.\n", "  str t = s[3];",
                    {"__input__:3 in Start"})},
      {"slice range reported without a position",
       "void Start() {\n  str s = \"abc\";\n  str t = s:slice(2, 1);\n}\n", 1,
       RuntimeError(0, "??", "The slice range (2..1) is invalid for the string of length 3.\n", nullptr, {})},
      {"byte out of range", "void Start() { int b = 300; str t = b:str(); }", 1,
       RuntimeError(0, "??", "The byte 300 is not in the range (0..255).\n", nullptr, {})},
      {"bool and list interpolation",
       "void Start() { bool t = true; int[] l = new int[]; int[] n = null; Log(\"%t% %l% %n%\"); l:add(3); l:add(-4); "
       "Log(\"%l%\"); }",
       0, Logged({"true [] null", "[ 3, -4 ]"})},
      {"for-in over a string gives one-byte strings",
       "void Start() { str out = \"\"; for str c in \"xyz\" { out = c + out; } Log(out); }", 0, Logged({"zyx"})},
  };
  ExpectRuns(cases, sizeof cases / sizeof cases[0]);
}

// The argument orders differ: insert takes the value and then the index, while insert_many and
// delete_many take the index and then the count. Mixing them up would change which error the bad
// calls report.
TEST(ScriptRun, ListOperations) {
  // In the first case [1, 2, 3] becomes [0, 1, 2, 3, 4] after add and insert, then [0, 1, 0, 0, 2,
  // 3, 4] as insert_many puts two zeros at index 2, and delete(1) removes the 1. The length limit
  // itself is excluded: 1 + 999999999 = 1000000000 is refused, and so is resizing to 1000000000.
  // Deleting 3 of 2 items fails on the new length of -1, whereas deleting 1 at index 2 leaves a
  // valid length and fails on the index.
  const RunCase cases[] = {
      {"add, insert, delete, find",
       "void Start() { int[] l = [1, 2, 3]; l:add(4); l:insert(0, 0); l:insert_many(2, 2); l:delete(1); Log(\"%l%\"); "
       "l:delete_many(0, 2); Log(\"%l% %l:find(3)% %l:find(9)% %l:first()% %l:last()%\"); bool gone = "
       "l:find_and_delete(3); l:delete_last(); Log(\"%l% %gone%\"); l:delete_all(); Log(\"%l:len()%\"); }",
       0, Logged({"[ 0, 0, 0, 2, 3, 4 ]", "[ 0, 2, 3, 4 ] 2 -1 0 4", "[ 0, 2 ] true", "0"})},
      {"string lists compare by text",
       "void Start() { str[] l = [\"a\", \"bc\"]; str k = \"b\" + \"c\"; Log(\"%l:find(k)%\"); l:resize(3); "
       "Log(\"%l:len()%\"); for str s in l { Log(s); } }",
       0, Logged({"1", "3", "a", "bc", ""})},
      {"index error", "void Start() {\n  int[] l = [1];\n  int x = l[1];\n}\n", 1,
       RuntimeError(3, "__input__", "The index 1 is not valid for the list, which has length 1.\n", "  int x = l[1];",
                    {"__input__:3 in Start"})},
      {"null list", "void Start() {\n  int[] l = null;\n  l:add(1);\n}\n", 1,
       RuntimeError(3, "__input__", "The list is null.\n", "  l:add(1);", {"__input__:3 in Start"})},
      {"empty list", "void Start() {\n  int[] l = new int[];\n  int x = l:last();\n}\n", 1,
       RuntimeError(3, "__input__", "The list is empty.\n", "  int x = l:last();", {"__input__:3 in Start"})},
      {"insert past the end", "void Start() {\n  int[] l = [1];\n  l:insert(5, 3);\n}\n", 1,
       RuntimeError(3, "__input__", "Cannot insert at index 3. The list has length 1.\n", "  l:insert(5, 3);",
                    {"__input__:3 in Start"})},
      {"negative insert count", "void Start() {\n  int[] l = [1];\n  l:insert_many(0, -2);\n}\n", 1,
       RuntimeError(3, "__input__", "The number of items to insert is negative (-2).\n", "  l:insert_many(0, -2);",
                    {"__input__:3 in Start"})},
      {"delete beyond the count", "void Start() {\n  int[] l = [1, 2];\n  l:delete_many(0, 3);\n}\n", 1,
       RuntimeError(3, "__input__",
                    "The new length of the list (2 - 3 = -1) is out of the supported range (0..1000000000).\n",
                    "  l:delete_many(0, 3);", {"__input__:3 in Start"})},
      {"delete at a bad index", "void Start() {\n  int[] l = [1, 2];\n  l:delete_many(2, 1);\n}\n", 1,
       RuntimeError(3, "__input__", "Cannot delete 1 items starting at index 2. The list has length 2.\n",
                    "  l:delete_many(2, 1);", {"__input__:3 in Start"})},
      {"delete the last of none", "void Start() {\n  int[] l = new int[];\n  l:delete_last();\n}\n", 1,
       RuntimeError(3, "__input__", "The list is empty.\n", "  l:delete_last();", {"__input__:3 in Start"})},
      {"negative delete count", "void Start() {\n  int[] l = [1];\n  l:delete_many(0, -1);\n}\n", 1,
       RuntimeError(3, "__input__", "The number of items to delete is negative (-1).\n", "  l:delete_many(0, -1);",
                    {"__input__:3 in Start"})},
      {"delete all of null", "void Start() {\n  int[] l = null;\n  l:delete_all();\n}\n", 1,
       RuntimeError(3, "__input__", "The object is null.\n", "  l:delete_all();", {"__input__:3 in Start"})},
      {"insert past the length limit", "void Start() {\n  int[] l = [1];\n  l:insert_many(0, 999999999);\n}\n", 1,
       RuntimeError(3, "__input__",
                    "The new length of the list (1 + 999999999 = 1000000000) is out of the supported range "
                    "(0..1000000000).\n",
                    "  l:insert_many(0, 999999999);", {"__input__:3 in Start"})},
      {"resize out of range", "void Start() {\n  int[] l = [1];\n  l:resize(1000000000);\n}\n", 1,
       RuntimeError(3, "__input__", "The new length of the list is out of the supported range (0..1000000000).\n",
                    "  l:resize(1000000000);", {"__input__:3 in Start"})},
  };
  ExpectRuns(cases, sizeof cases / sizeof cases[0]);
}

// Reading a missing key is not an error: it gives 0 for integers and an empty string for strings.
// To tell a missing key from a stored 0, a script needs has or get, whose result reports success.
TEST(ScriptRun, MapOperations) {
  // Writing m[5] twice keeps one entry, so the length is 2 and the later value 55 wins. The key k
  // is joined during the run and must still find the entry stored under the literal "ab", so the
  // log reads "AB" + "A" + "B" = "ABAB".
  const RunCase cases[] = {
      {"integer keys",
       "void Start() { int[int] m = new int[int]; m[5] = 50; m[-1] = 10; m[5] = 55; Log(\"%m[5]% %m[-1]% %m[7]% "
       "%m:len()% %m:has(-1)%\"); bool d = m:delete(-1); Log(\"%d% %m:has(-1)% %m:get(5):assert()% "
       "%m:get(6):success()%\"); }",
       0, Logged({"55 10 0 2 true", "true false 55 false"})},
      {"string keys",
       "void Start() { str[str] m = new str[str]; m[\"b\"] = \"B\"; m[\"a\"] = \"A\"; m[\"ab\"] = \"AB\"; str k = \"a\" + "
       "\"b\"; Log(m[k] + m[\"a\"] + m[\"b\"]); Log(\"%m:len()%\"); str e = m[\"zz\"]; Log(\"[%e%]\"); m:delete_all(); "
       "Log(\"%m:len()%\"); }",
       0, Logged({"ABAB", "3", "[]", "0"})},
      {"null map", "void Start() {\n  int[int] m = null;\n  int x = m[1];\n}\n", 1,
       RuntimeError(3, "__input__", "The map is null.\n", "  int x = m[1];", {"__input__:3 in Start"})},
  };
  ExpectRuns(cases, sizeof cases / sizeof cases[0]);
}

// Fields that were never set can be read: the string compares equal to "" and the struct reference
// to null. Going through a null struct to one of its fields stops the run.
TEST(ScriptRun, StructsErrAndAnytype) {
  // A plain 5 assigned to an err[int] counts as success, so default(1) gives 5, while the err made
  // from "BAD" falls back to 1. Asserting the failed one adds its code to the message. A cast from
  // anytype is checked against the type the value holds during the run, so an integer cannot be
  // cast to str.
  const RunCase cases[] = {
      {"struct fields, nested structs, unset reference fields read as null",
       "struct P { int x; str name; P next; };\nvoid Start() { P p = new P; p.x = 3; p.name = \"n\"; P q = new P; "
       "q.next = p; str e = \"\"; Log(\"%q.next.x% %q.next.name% %q.name == e%\"); P r = q.next.next; Log(\"%r == null%\"); }",
       0, Logged({"3 n true", "true"})},
      {"null struct", "struct P { int x; };\nvoid Start() {\n  P p = null;\n  int x = p.x;\n}\n", 1,
       RuntimeError(4, "__input__", "The struct is null.\n", "  int x = p.x;", {"__input__:4 in Start"})},
      {"err values",
       "void Start() { err[int] a = 5; err[int] b = new err[int] \"BAD\"; Log(\"%a:success()% %b:success()% "
       "%a:default(1)% %b:default(1)% %b:error()%\"); }",
       0, Logged({"true false 5 1 BAD"})},
      {"err assertion", "void Start() {\n  err[int] b = new err[int] \"BAD\";\n  int x = b:assert();\n}\n", 1,
       RuntimeError(3, "__input__", "Assertion failed.\nThe error code is: 'BAD'.\n", "  int x = b:assert();",
                    {"__input__:3 in Start"})},
      {"anytype cast", "void Start() { anytype v = 5; int x = v:cast(int); Log(\"%x%\"); anytype s = \"t\"; Log(s:cast(str)); }",
       0, Logged({"5", "t"})},
      {"invalid cast", "void Start() {\n  anytype v = 5;\n  str s = v:cast(str);\n}\n", 1,
       RuntimeError(3, "__input__", "Invalid cast.\n", "  str s = v:cast(str);", {"__input__:3 in Start"})},
  };
  ExpectRuns(cases, sizeof cases / sizeof cases[0]);
}

// Each curry fills the first argument still open: Show:curry(1):curry(2) fixes a = 1 and b = 2, so
// f(3) supplies c. The trace lists the innermost call first, and each outer entry names the line
// of its pending call: 2 in Check, 5 in Outer, 8 in Start.
TEST(ScriptRun, CallsAndBackTraces) {
  const RunCase cases[] = {
      {"curry binds the leftmost open argument",
       "functype void One(int c);\nvoid Show(int a, int b, int c) { Log(\"%a% %b% %c%\"); }\nvoid Start() { One f = "
       "Show:curry(1):curry(2); f(3); }",
       0, Logged({"1 2 3"})},
      {"assert statement with its trace through two calls",
       "void Check(int x) {\n  assert x > 0;\n}\nvoid Outer() {\n  Check(0);\n}\nvoid Start() {\n  Outer();\n}\n", 1,
       RuntimeError(2, "__input__", "Assertion failed.\n", "  assert x > 0;",
                    {"__input__:2 in Check", "__input__:5 in Outer", "__input__:8 in Start"})},
      {"endless recursion", "void F() { F(); }\nvoid Start() { F(); }\n", 1, ""},
  };
  // Only the first two cases are compared whole. The endless recursion has no full expected text
  // in the table and is run separately below.
  ExpectRuns(cases, 2);
  ScriptRun run = ScriptRunSource(cases[2].source);
  EXPECT_EQ(run.result, 1);
  // A reverse search from position 0 can match only at the start of the output, so this is a
  // prefix check that leaves the trace after the message open.
  EXPECT_EQ(run.output.rfind("\x1b[0;33mRuntime error on line 1 of '__input__':\x1b[0m\nBack trace overflow.\n", 0), 0u)
      << run.output;
}

// Task numbers count from 0 for Start, so A gets 1 and B gets 2, and await returns the number of
// the task that ended.
TEST(ScriptRun, TasksInterleaveInTheSchedulingOrder) {
  // When Start waits on both, B runs first as the newest. Its end wakes Start, which logs "woke 2"
  // before A has run at all; A gets its turn only at the second await. Waiting on an empty list
  // returns -1 at once, and waiting on a task that has already ended returns its number, however
  // often it is asked. A task still pending when Start returns makes the run fail, even if its
  // body is empty.
  const RunCase cases[] = {
      {"newest task first, a woken waiter before older tasks",
       "void A() { Log(\"A\"); }\nvoid B() { Log(\"B\"); }\nvoid Start() { int a = A:async(); int b = B:async(); "
       "Log(\"started %a% %b%\"); int first = await [a, b]; Log(\"woke %first%\"); int second = await [a]; "
       "Log(\"woke %second%\"); }",
       0, Logged({"started 1 2", "B", "woke 2", "A", "woke 1"})},
      {"await on nothing and on an ended task",
       "void A() { }\nvoid Start() { int[] none = new int[]; Log(\"%await none%\"); int a = A:async(); int x = await [a]; "
       "Log(\"%x% %await [a]%\"); }",
       0, Logged({"-1", "1 1"})},
      {"a task that is never awaited", "void A() { }\nvoid Start() { int a = A:async(); }", 1,
       "\x1b[0;33mGeneral error:\x1b[0m\nScript ended with unfinished tasks.\n"},
  };
  ExpectRuns(cases, sizeof cases / sizeof cases[0]);
}

// Start (task 0) waits for task 1, which waits for task 0.
TEST(ScriptRun, DeadlockListsEveryTaskWithWhatItBlocks) {
  ScriptRun run = ScriptRunSource(
      "void Wait() {\n  int x = await [0];\n}\nvoid Start() {\n  int t = Wait:async();\n  int y = await [t];\n}\n");
  EXPECT_EQ(run.result, 1);
  // "1 blocks 0" means that task 0 is waiting for task 1. The failing task's own trace comes
  // first, then the tasks from newest to oldest, each with its trace one tab deeper.
  EXPECT_EQ(run.output, "\x1b[0;33mRuntime error on line 2 of '__input__':\x1b[0m\n"
                        "No tasks can run if this task (ID 1) starts waiting.\n"
                        ">>   int x = await [0];\n"
                        "Back trace:\n"
                        "\t__input__:2 in Wait\n"
                        "All tasks:\n"
                        "\t1 blocks 0\n"
                        "\t\t__input__:2 in Wait\n"
                        "\t0 blocks 1\n"
                        "\t\t__input__:6 in Start\n");
}

// These failures concern the program as a whole, so they come under a general header with no line,
// quote or trace. In the last case "start" is missing from the output: a wrong Initialise stops
// the run before Start gets to log.
TEST(ScriptRun, StartAndInitialiseAreChecked) {
  const RunCase cases[] = {
      {"no start", "void Begin() { }", 1,
       "\x1b[0;33mGeneral error:\x1b[0m\nThe script does not have a start function 'Start'.\n"},
      {"start with an argument", "void Start(int x) { }", 1,
       "\x1b[0;33mGeneral error:\x1b[0m\nThe start function 'Start' should take no arguments and return 'void'.\n"},
      {"initialise runs first", "void Initialise() { Log(\"init\"); }\nvoid Start() { Log(\"start\"); }", 0,
       Logged({"init", "start"})},
      {"initialise with a result", "int Initialise() { return 1; }\nvoid Start() { Log(\"start\"); }", 1,
       "\x1b[0;33mGeneral error:\x1b[0m\nThe 'Initialise' function in the module '__input__' should take no arguments "
       "and return 'void'.\n"},
  };
  ExpectRuns(cases, sizeof cases / sizeof cases[0]);
}

TEST(ScriptRun, RandomIntStaysWithinItsLimits) {
  // The seed has to be set before the run, because the draws happen inside it.
  ScriptRandomSeed(7);
  // low starts at the upper limit and high at the lower one, so "0 15" appears only if both limits
  // were drawn, which shows that both are included. With even draws, 200 tries miss a given one of
  // the 16 values with a chance of (15/16)^200, about 2.5 in a million. Equal limits are allowed
  // and leave a single possible value.
  ScriptRun run = ScriptRunSource(
      "void Start() { int low = 15; int high = 0; for int i = 0; i < 200; i += 1 { int r = RandomInt(0, 15); "
      "assert RandomInt(5, 5) == 5; if r < low { low = r; } if r > high { high = r; } } Log(\"%low% %high%\"); }");
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.output, Logged({"0 15"}));
  run = ScriptRunSource("void Start() { int x = RandomInt(3, 2); }");
  // The error has no position of its own, yet unlike the string slice error it still lists the
  // calling line in the trace.
  EXPECT_EQ(run.output,
            RuntimeError(0, "??", "RandomInt() called with maximum limit (2) less than the minimum limit (3).\n", nullptr,
                         {"__input__:1 in Start"}));
}

// Counting loops of every shape: while with an empty-start body, for with
// its step before the jump back, nested, and bounded by a step limit.
TEST(ScriptRun, CountingLoopsCountExactly) {
  // The for case sums 0 + 1 + 2 + 3 = 6. The nested one makes 0 + 1 + 2 = 3 inner passes worth 10
  // each, which needs j to be 0 again on each outer pass. In the last, i goes 10, 7, 4, 1, -2 in 4
  // passes and k goes from 0 to 98 by sevens in 15, together 19.
  const RunCase cases[] = {
      {"while", "void Start() { int i = 0; while i < 5 { i += 1; } Log(\"%i%\"); }", 0, Logged({"5"})},
      {"for", "void Start() { int n = 0; for int i = 0; i < 4; i += 1 { n += i; } Log(\"%n%\"); }", 0, Logged({"6"})},
      {"nested with locals",
       "void Start() { int n = 0; for int i = 0; i < 3; i += 1 { int j = 0; while j < i { j += 1; n += 10; } } "
       "Log(\"%n%\"); }",
       0, Logged({"30"})},
      {"counting down and by steps",
       "void Start() { int i = 10; int n = 0; while i > 0 { i -= 3; n += 1; } for int k = 0; k < 100; k += 7 { n += 1; } "
       "Log(\"%i% %n%\"); }",
       0, Logged({"-2 19"})},
  };
  ExpectRuns(cases, sizeof cases / sizeof cases[0]);
  // The same 500-pass loop must stop under a limit of 10 and finish under 1000. The second half
  // also bounds how steps are counted: a pass charged more than two steps would break it.
  for (uint64_t steps : {10ull, 1000ull}) {
    ScriptLimits limits = ScriptDefaultLimits();
    limits.stepLimit = steps;
    ScriptRun run = ScriptRunSource("void Start() { int i = 0; while i < 500 { i += 1; } Log(\"%i%\"); }", &limits);
    if (steps == 10) {
      EXPECT_EQ(run.result, 1);
      EXPECT_NE(run.output.find("The script ran past its step limit.\n"), std::string::npos) << run.output;
    } else {
      EXPECT_EQ(run.result, 0);
      EXPECT_EQ(run.output, Logged({"500"}));
    }
  }
}

// A host that caps steps stops an endless loop; a memory cap stops a
// runaway list.
TEST(ScriptRun, HostileScriptsEndWithinTheHostLimits) {
  // The loop body is empty, so the step limit has to be noticed by the loop itself and not by some
  // call or statement inside it.
  ScriptLimits limits = ScriptDefaultLimits();
  limits.stepLimit = 1000000;
  ScriptRun run = ScriptRunSource("void Start() {\n  while true { }\n}\n", &limits);
  EXPECT_EQ(run.result, 1);
  EXPECT_NE(run.output.find("The script ran past its step limit.\n"), std::string::npos) << run.output;
  // Going back to the defaults removes the step limit set above, so the second script is stopped
  // by memory and not by steps.
  limits = ScriptDefaultLimits();
  limits.memoryLimit = 16 << 20;
  // The text doubles on each pass and the list keeps every earlier one, so collecting cannot free
  // them and the cap must be reached. The lengths logged before that are why the message is
  // searched for and the output is not compared whole.
  run = ScriptRunSource("void Start() { str[] l = new str[]; str s = \"xxxxxxxxxxxxxxxx\"; while true { s = s + s; "
                        "l:add(s); Log(\"%s:len()%\"); } }",
                        &limits);
  EXPECT_EQ(run.result, 1);
  EXPECT_NE(run.output.find("Internal error: not enough memory to run the script.\n"), std::string::npos);
}

// A million short-lived strings: the collector keeps the table at the size
// a thousand of them need, and the live entries return to where the run started.
TEST(ScriptRun, ShortLivedStringsLeaveTheHeapAtItsStartSize) {
  // The text "void Start() {" has to stay exactly as written, because ScriptRunSource looks for it
  // to insert the first Probe call; the second goes before the last closing brace.
  const char *source =
      "void Start() { int total = 0; for int i = 0; i < COUNT; i += 1 { str s = \"n%i%\"; total += s:len(); } "
      "Log(\"%total%\"); }";
  struct Case {
    const char *count;
    const char *total;
  };
  // The totals add up the lengths of "n0", "n1" and so on. For 1000 that is 10 * 2 + 90 * 3 + 900
  // * 4 = 3890; up to a million, 9000 * 5, 90000 * 6 and 900000 * 7 are added, giving 6888890.
  const Case cases[] = {{"1000", "3890"}, {"1000000", "6888890"}};
  uint64_t tableSizes[2];
  for (int i = 0; i < 2; i++) {
    std::string text = source;
    text.replace(text.find("COUNT"), 5, cases[i].count);
    // A new probe for each run starts its call count at 0, which is how the host function knows
    // which call is the first.
    ScriptHeapProbe probe;
    ScriptRun run = ScriptRunSource(text, nullptr, &probe);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.output, Logged({cases[i].total}));
    // Two calls mean that both collections succeeded, since a failed one returns before it is
    // counted. Without this, the next check could pass by comparing two untouched zeros.
    EXPECT_EQ(probe.calls, 2);
    EXPECT_EQ(probe.liveEntriesAfterCollection, probe.liveEntriesAtStart);
    tableSizes[i] = probe.heapCount;
  }
  // Both sizes are taken at the end of a run, so a table that grew with the number of strings
  // made, and not with those alive at one time, would differ here.
  EXPECT_EQ(tableSizes[1], tableSizes[0]);
}

}  // namespace
