// Tests of the host-function interface through whole runs: reading
// arguments, setting results, handles with their destructors, and shadowed names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/execute.h"
#include "script/host.h"
#include "tests/script/run_test_support.h"

namespace {

// What the host functions of a run saw.
struct HostLog {
  // Entries stand in the order the host functions ran, and tests compare the whole vector, so a
  // missing, extra or reordered call shows up.
  std::vector<std::string> lines;
  // Counts only destructor calls that received the address of HostValue.
  int destroyed = 0;
};
// Host functions get only a context, so they reach the log of the current run through this
// pointer. It is set only while RunWithHosts executes a script, and is null at other times.
HostLog *Seen = nullptr;

int HostReadAll(ScriptContext *context) {
  const char *text;
  uint64_t length;
  int64_t number;
  double real;
  bool flag;
  // The letters pair with the pointers in order, and S takes two of them, text and length. The
  // locals start uninitialised, so they may be read only once this call has succeeded.
  if (!ScriptReadArguments(context, "SIFb", &text, &length, &number, &real, &flag)) return 0;
  char line[128];
  // The length comes separately from the text, so it is passed as the precision, which must be an
  // int. The null name in the test has length 0 and prints nothing, giving "|0|0|0".
  snprintf(line, sizeof line, "%.*s|%lld|%g|%d", static_cast<int>(length), text, static_cast<long long>(number), real,
           flag);
  Seen->lines.push_back(line);
  return 1;
}

int HostReadStruct(ScriptContext *context) {
  // The -1 values differ from the zeros expected for a null struct, so the test proves that the
  // reader writes both fields even then.
  int32_t x = -1, y = -1;
  bool isNull = false;
  // The letters in brackets follow the fields of P: x, a skipped name that takes no pointer, then
  // y. The final n stores whether the struct was null.
  if (!ScriptReadArguments(context, "(i-in)", &x, &y, &isNull)) return 0;
  Seen->lines.push_back(std::to_string(x) + "," + std::to_string(y) + "," + (isNull ? "null" : "set"));
  return 1;
}

int HostReadTwo(ScriptContext *context) {
  int64_t a, b;
  return ScriptPopInteger(context, &a) && ScriptPopInteger(context, &b);
}

int HostBytesSuccess(ScriptContext *context) {
  ScriptReturnBytes(context, "made", 4);
  return ScriptReturnSuccess(context);
}
int HostScalarSuccess(ScriptContext *context) {
  // The payload goes first and the success call then wraps it, as in HostBytesSuccess; the script
  // unwraps it with assert().
  ScriptReturnScalar(context, 42);
  return ScriptReturnSuccess(context);
}
int HostError(ScriptContext *context) { return ScriptReturnError(context, "NOPE"); }
int HostStop(ScriptContext *context) { return 0; }
int HostShadowed(ScriptContext *context) {
  Seen->lines.push_back("shadowed host ran");
  return 1;
}

// Only the address matters, as the identity of the handle; the number is not read.
int HostValue = 7;
void DestroyHandle(ScriptContext *, void *pointer) {
  if (pointer == &HostValue) Seen->destroyed++;
}
int HostMakeHandle(ScriptContext *context) { return ScriptReturnHandle(context, &HostValue, DestroyHandle); }
int HostNullHandle(ScriptContext *context) { return ScriptReturnHandle(context, nullptr, DestroyHandle); }
int HostReadHandle(ScriptContext *context) {
  // Starts as the valid address, so a null handle is logged as such only if the reader really
  // overwrites it.
  void *pointer = &HostValue;
  if (!ScriptReadArguments(context, "h", &pointer)) return 0;
  Seen->lines.push_back(pointer == &HostValue ? "handle" : pointer ? "other" : "null handle");
  return 1;
}

// Entry i here belongs to entry i of Names, and the count passed to the run is taken from this
// array alone. Both must keep the same 11 entries in the same order; HostShadowed, for example,
// pairs with "Log".
const ScriptHostFunction Functions[] = {HostReadAll,    HostReadStruct, HostReadTwo,    HostBytesSuccess,
                                        HostScalarSuccess, HostError,   HostStop,       HostShadowed,
                                        HostMakeHandle, HostNullHandle, HostReadHandle};
const char *const Names[] = {"ReadAll", "ReadStruct", "ReadTwo",    "BytesSuccess", "ScalarSuccess", "Fail",
                             "Stop",    "Log",        "MakeHandle", "NullHandle",   "ReadHandle"};
const char Declarations[] =
    "handletype H;\n"
    "struct P { int x; str name; int y; };\n"
    "void ReadAll(str s, int i, float f, bool b) #extcall;\n"
    "void ReadStruct(P p) #extcall;\n"
    "void ReadTwo(int a, int b, int c) #extcall;\n"
    "err[str] BytesSuccess() #extcall;\n"
    "err[int] ScalarSuccess() #extcall;\n"
    "err[int] Fail() #extcall;\n"
    "void Stop() #extcall;\n"
    "H MakeHandle() #extcall;\n"
    "H NullHandle() #extcall;\n"
    "void ReadHandle(H h) #extcall;\n";

// The log must outlive the call. Capturing starts before the run and the text is read before the
// capture object goes away.
ScriptRun RunWithHosts(const std::string &body, HostLog *log) {
  Seen = log;
  std::string text = std::string(Declarations) + body;
  CapturedOutput output;
  int result = ScriptExecute(text.c_str(), Functions, Names, sizeof Functions / sizeof Functions[0]);
  Seen = nullptr;
  return {result, output.Text()};
}

TEST(ScriptHost, ArgumentsAreReadFirstToLastIncludingNullValues) {
  HostLog log;
  ScriptRun run = RunWithHosts(
      "void Start() { ReadAll(\"text\", -5, 2.5, true); P p = new P; ReadAll(p.name, 0, 0.0, false); p.x = 3; p.y = 9; "
      "ReadStruct(p); P none = null; ReadStruct(none); }",
      &log);
  EXPECT_EQ(run.result, 0) << run.output;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(log.lines, (std::vector<std::string>{"text|-5|2.5|1", "|0|0|0", "3,9,set", "0,0,null"}));
}

TEST(ScriptHost, ResultsBecomeValuesOfTheirKind) {
  HostLog log;
  ScriptRun run = RunWithHosts(
      "void Start() { err[str] a = BytesSuccess(); err[int] b = ScalarSuccess(); err[int] c = Fail(); "
      "Log(a:assert()); Log(\"%b:assert()% %c:success()%\"); Log(c:error()); }",
      &log);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.output, Logged({"made", "42 false", "NOPE"}));
  EXPECT_TRUE(log.lines.empty()) << "the built-in Log shadows the host's";
}

TEST(ScriptHost, HandlesAreDestroyedOnceAndNullHandlesReadAsNull) {
  HostLog log;
  // One kept handle and 100 lost ones give 101 destructions. The null handle adds nothing, because
  // DestroyHandle counts only the address of HostValue.
  ScriptRun run = RunWithHosts(
      "void Start() { H kept = MakeHandle(); ReadHandle(kept); for int i = 0; i < 100; i += 1 { H lost = MakeHandle(); } "
      "ReadHandle(NullHandle()); }",
      &log);
  EXPECT_EQ(run.result, 0) << run.output;
  EXPECT_EQ(log.lines, (std::vector<std::string>{"handle", "null handle"}));
  EXPECT_EQ(log.destroyed, 101);
}

TEST(ScriptHost, FailuresEndTheRun) {
  struct Case {
    const char *body;
    std::string output;
  };
  // The split literal in the first expected output keeps two question marks and a quote from
  // forming a trigraph.
  const Case cases[] = {
      // Reading two of three arguments leaves one behind: the stack is out of balance.
      {"void Start() { ReadTwo(1, 2, 3); }",
       "\x1b[0;33mRuntime error on line 0 of '?""?':\x1b[0m\nThe script was malformed.\nBack trace:\n"},
      {"void Start() { Stop(); Log(\"not reached\"); }", ""},
  };
  for (const Case &c : cases) {
    HostLog log;
    ScriptRun run = RunWithHosts(c.body, &log);
    // Both cases end with 1, so only the output tells a malformed script from a quiet stop.
    EXPECT_EQ(run.result, 1) << c.body;
    EXPECT_EQ(run.output, c.output) << c.body;
  }
}

}  // namespace
