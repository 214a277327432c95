// Allocation-failure sweep of the script front end on one module: parse,
// scopes, type names and return paths. A failure ends the compile with the
// out-of-memory message and nothing else; the arena and scopes are freed.
#include <gtest/gtest.h>

#include <string>

#include "script/arena.h"
#include "script/parser.h"
#include "script/print.h"
#include "script/scope.h"
#include "script/types.h"
#include "tests/script/script_test_support.h"
#include "tests/support/allocation_failure.h"

namespace {

// Runs one script module through parsing, scope building, type-name resolution and return-path
// checks while allocations are made to fail. The sweep calls ScriptFrontEndAttempt with a shared
// ScriptAttempt; that runs the front end, frees what it built and judges only the text printed
// since the attempt before. Scopes and the compiler arena are global, so an attempt has to free
// them before the next one starts.
const char ModuleText[] =
    "functype bool Less(int a, int b);\n"
    "struct Zone { str name; int[] keys; str[str] opcodes; Zone[] children; };\n"
    "inttype Colour { RED = 1; GREEN = RED << 1; BLUE = GREEN | 4; };\n"
    "inttype Shade : Colour { DARK = 0; };\n"
    "handletype File;\n"
    "handletype Stream : File;\n"
    "int Log(str text) #extcall;\n"
    "str name #option;\n"
    "int count;\n"
    "bool Before(int a, int b) { return a < b; }\n"
    "int Sum(Zone z) {\n"
    "  int total = 0;\n"
    "  for int i = 0; i < 10; i += 1 {\n"
    "    total += i * 2 - (i & 1);\n"
    "  }\n"
    "  for int key in z.keys { total += key; }\n"
    "  str[] words = [\"a\", \"b\", \"c\",];\n"
    "  for str word in words { Log(\"word %word% of %words:len()%\\n\"); }\n"
    "  while total > 100 { total -= 3; }\n"
    "  Colour c = RED;\n"
    "  if c == GREEN { return 0; } else if total > 5 { { int inner = total; total = inner; } }\n"
    "  return total;\n"
    "}\n"
    "void Main() {\n"
    "  Zone z = [name = \"n\", keys = [1, 2]];\n"
    "  Zone[] all = [z];\n"
    "  count = Sum(z) + all:len();\n"
    "  Log(\"%count% %name%\");\n"
    "}\n";

struct ScriptAttempt {
  ExactModule text{ModuleText, "sweep"};
  CapturedOutput output;
  size_t printed = 0;       // output length before the attempt
  bool reportsOk = true;    // every failed run printed exactly the out-of-memory message
};

bool ScriptFrontEndRun(ScriptAttempt *attempt) {
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&attempt->text.module);
  ScriptToken start = {&attempt->text.module, attempt->text.module.source, 0, 1, NODE_ROOT};
  ScriptNode *root = ScriptNodeCreate(NODE_ROOT, &start);
  if (!root) return false;
  for (;;) {
    // The copy looks one token ahead. The real tokenizer stays in front of that token, so the
    // declaration parser still sees its first token.
    ScriptTokenizer after = tokenizer;
    ScriptToken token = ScriptNextToken(&after);
    if (token.kind == TOKEN_EOF) break;
    // A token kind of zero skips the parser and leaves node null, which ends the run as a failure.
    ScriptNode *node = token.kind ? ScriptParseTopLevelDeclaration(&tokenizer) : nullptr;
    if (!node) return false;
    ScriptNodeAppendChild(root, node);
  }
  return ScriptBuildScopes(&tokenizer, root, nullptr) && ScriptResolveTypeNames(&tokenizer, root) &&
         ScriptCheckReturnPaths(&tokenizer, root);
}

bool ScriptFrontEndAttempt(void *user) {
  ScriptAttempt *attempt = static_cast<ScriptAttempt *>(user);
  bool ok = ScriptFrontEndRun(attempt);
  // Freed after success and failure alike, because a failed run can return with a half-built tree
  // still in the arena.
  ScriptScopesFree();
  ScriptArenaFree(&ScriptCompilerArena);
  // Text still buffered in the stream could be missing from bytes and size, which are read next.
  fflush(attempt->output.stream);
  // If earlier attempts left 40 bytes and the size is now 65, this takes the 25 bytes from offset
  // 40.
  std::string printed(attempt->output.bytes + attempt->printed, attempt->output.size - attempt->printed);
  attempt->printed = attempt->output.size;
  attempt->reportsOk &= ok ? printed.empty() : printed == ScriptOutOfMemoryMessage;
  return ok;
}

}  // namespace

TEST(AllocationSweep, ScriptFrontEndOfARichModule) {
  ScriptAttempt attempt;
  AllocationSweepResult result = AllocationSweep({nullptr, ScriptFrontEndAttempt, nullptr, &attempt, false});
  EXPECT_TRUE(attempt.reportsOk) << attempt.output.Text();
  EXPECT_GE(result.allocations, 3);
  EXPECT_EQ(ScriptArenaBlockCount(&ScriptCompilerArena), 0u);
  RecordProperty("allocations", int(result.allocations));
}
