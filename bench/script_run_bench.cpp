// Benchmark of script runs against Lua 5.4 on the same work: recursive
// fib(32), a counting loop to 1e8, a million int-to-string conversions, a map of 1e6.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "script/execute.h"
#include "script/print.h"
#include "script/run_context.h"

namespace {

struct BenchWork {
  const char *name;
  const char *script;
  const char *lua;
};

// Each prints one number, so both sides can be checked to agree.
const BenchWork Works[] = {
    {"fib(32)", "int Fib(int n) { if n < 2 { return n; } return Fib(n - 1) + Fib(n - 2); }\n"
                "void Start() { Log(\"%Fib(32)%\"); }\n",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end print(fib(32))"},
    {"while to 1e8", "void Start() { int i = 0; while i < 100000000 { i += 1; } Log(\"%i%\"); }\n",
     "local i = 0 while i < 100000000 do i = i + 1 end print(i)"},
    {"1e6 int to string", "void Start() { int total = 0; for int i = 0; i < 1000000; i += 1 { str s = \"n\" + \"%i%\"; "
                          "total += s:len(); } Log(\"%total%\"); }\n",
     "local total = 0 for i = 0, 999999 do local s = \"n\" .. tostring(i) total = total + #s end print(total)"},
    {"map 1e6 insert+lookup", "void Start() { int[int] m = new int[int]; for int i = 0; i < 1000000; i += 1 { m[i * 7] = i; } "
                              "int sum = 0; for int i = 0; i < 1000000; i += 1 { sum += m[i * 7]; } Log(\"%sum%\"); }\n",
     "local m = {} for i = 0, 999999 do m[i * 7] = i end local sum = 0 for i = 0, 999999 do sum = sum + m[i * 7] end "
     "print(sum)"},
};

double Now() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs the script with its log captured; gives the seconds, or -1 on failure.
double RunScript(const char *source, std::string *printed) {
  char *bytes = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&bytes, &size);
  ScriptPrintRedirect(stream);
  double begin = Now();
  int result = ScriptExecute(source, nullptr, nullptr, 0);
  double seconds = Now() - begin;
  ScriptPrintRestore();
  fclose(stream);
  printed->assign(bytes, size);
  free(bytes);
  size_t reset = printed->find("\x1b[0;m");
  if (reset != std::string::npos) printed->erase(reset);
  return result == 0 ? seconds : -1;
}

// Runs the Lua text with lua5.4 (the whole process, start-up included,
// a few milliseconds); -1 when it is not installed.
double RunLua(const char *text, std::string *printed) {
  std::string path = "/tmp/solvane_script_bench_" + std::to_string(getpid()) + ".lua";
  FILE *file = fopen(path.c_str(), "w");
  if (!file) return -1;
  fputs(text, file);
  fclose(file);
  std::string command = "lua5.4 " + path + " 2>/dev/null";
  double begin = Now();
  FILE *pipe = popen(command.c_str(), "r");
  char line[128] = "";
  if (pipe && !fgets(line, sizeof line, pipe)) line[0] = 0;
  int status = pipe ? pclose(pipe) : -1;
  double seconds = Now() - begin;
  remove(path.c_str());
  printed->assign(line);
  while (!printed->empty() && printed->back() == '\n') printed->pop_back();
  return status == 0 ? seconds : -1;
}

}  // namespace

int main() {
  printf("%-24s %10s %10s %8s\n", "work", "solvane s", "lua5.4 s", "ratio");
  for (const BenchWork &work : Works) {
    // The best of three runs each, since the machine may be shared.
    std::string ours, theirs;
    double ourSeconds = 1e30, luaSeconds = 1e30;
    for (int run = 0; run < 3; run++) {
      double seconds = RunScript(work.script, &ours);
      if (seconds < ourSeconds) ourSeconds = seconds;
      seconds = RunLua(work.lua, &theirs);
      if (seconds < 0) break;
      if (seconds < luaSeconds) luaSeconds = seconds;
    }
    if (luaSeconds > 1e29) luaSeconds = -1;
    if (luaSeconds < 0) {
      printf("%-24s %10.3f %10s %8s  (%s)\n", work.name, ourSeconds, "-", "-", ours.c_str());
      continue;
    }
    printf("%-24s %10.3f %10.3f %8.2f  (%s%s)\n", work.name, ourSeconds, luaSeconds, ourSeconds / luaSeconds,
           ours.c_str(), ours == theirs ? "" : ", Lua printed something else");
  }
  return 0;
}
