// Benchmark of script compilation: time and compiler-arena memory to compile
// a generated 10,000-line module, and the base module alone (an empty script).
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include <string>

#include "script/arena.h"
#include "script/compile_source.h"
#include "script/print.h"

namespace {

// Compiles a script text several times and prints one line of figures for it, first for a large
// module built in memory, then for an empty text. The text goes from GeneratedModule through
// CompileTimed, whose result Report prints. Print output is redirected to stderr before each
// compilation and restored after it. The time kept is that of the fastest round, while the other
// figures are those of the last.
double Seconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// 1,000 functions of ten lines each, with a struct and globals before them:
// loops, conditions, arithmetic, strings, lists, maps, fields and calls.
std::string GeneratedModule() {
  // These three lines and 1,000 functions of ten lines make 10,003 lines, so a line added to the
  // loop below adds 1,000.
  std::string text = "struct Point { int x; int y; str label; };\nint total;\nstr[] names;\n";
  for (int i = 0; i < 1000; i++) {
    std::string n = std::to_string(i);
    text += "int Step" + n + "(int a, Point p) {\n";
    text += "  int sum = a * " + n + " + p.x - p.y;\n";
    text += "  for int k = 0; k < 10; k = k + 1 { sum = sum + k; }\n";
    text += "  if sum > 100 { total = total + 1; } else { total = total - 1; }\n";
    text += "  str s = \"step " + n + ": %sum%\";\n";
    text += "  names:add(s + p.label);\n";
    text += "  int[str] seen = [\"a\" = 1, \"b\" = 2];\n";
    text += "  while sum > 0 { sum = sum / 2; }\n";
    // Each function calls the one before it, which is already defined at that point. Step0 has no
    // predecessor and reads its map instead.
    text += i ? "  return sum + Step" + std::to_string(i - 1) + "(a - 1, p);\n" : "  return sum + seen[\"a\"];\n";
    text += "}\n";
  }
  return text;
}

struct Figures {
  double seconds;
  uint64_t arenaBlocks;
  uint64_t codeBytes;
  uint64_t lineEntries;
};

Figures CompileTimed(const std::string &text, int rounds) {
  Figures figures = {};
  // Starts above any real time, so the first round replaces it.
  double best = 1e9;
  for (int round = 0; round < rounds; round++) {
    ScriptPrintRedirect(stderr);
    ScriptCompilation compilation;
    double start = Seconds();
    bool ok = ScriptCompileSource(&compilation, text.data(), text.size(), ScriptCompileOnlyRows, 2);
    double elapsed = Seconds() - start;
    if (!ok) fprintf(stderr, "the benchmark's module did not compile\n");
    if (elapsed < best) best = elapsed;
    // These are read before ScriptCompilationFree gives the compilation back.
    figures.arenaBlocks = ScriptArenaBlockCount(&ScriptCompilerArena);
    figures.codeBytes = compilation.builder.length;
    figures.lineEntries = compilation.builder.lineCount;
    ScriptCompilationFree(&compilation);
    ScriptPrintRestore();
  }
  figures.seconds = best;
  return figures;
}

void Report(const char *name, uint64_t lines, uint64_t bytes, const Figures &figures) {
  // The shift turns the block size into whole MiB before multiplying, so the arena figure counts
  // entire blocks, not the bytes used in them.
  printf("%-22s %6llu lines %8llu bytes: %8.3f ms, arena %llu MiB, code %llu bytes, %llu line entries\n", name,
         static_cast<unsigned long long>(lines), static_cast<unsigned long long>(bytes), figures.seconds * 1e3,
         static_cast<unsigned long long>(figures.arenaBlocks * (ScriptArenaBlockSize >> 20)),
         static_cast<unsigned long long>(figures.codeBytes), static_cast<unsigned long long>(figures.lineEntries));
}

}  // namespace

int main() {
  std::string generated = GeneratedModule();
  uint64_t lines = 0;
  for (char c : generated) lines += c == '\n';
  Report("generated module", lines, generated.size(), CompileTimed(generated, 5));
  Report("base module (empty)", 0, 0, CompileTimed("", 50));
  return 0;
}
