// Helpers for tests of whole script runs: running a text with its output
// captured, the expected texts of Log lines and run-time errors, and a heap probe.
#pragma once
#include <string>
#include <vector>

#include "script/execute.h"
#include "script/heap.h"
#include "script/host.h"
#include "script/run_context.h"
#include "tests/script/script_test_support.h"

struct ScriptRun {
  int result;
  std::string output;
};

// What a script declaring "void Probe() #extcall;" sees of its heap: each
// call collects, then the first records the live entries at the start and
// every later one those at that point.
struct ScriptHeapProbe {
  uint64_t liveEntriesAtStart = 0;
  uint64_t liveEntriesAfterCollection = 0;
  uint64_t heapCount = 0;
  int calls = 0;
};

inline ScriptHeapProbe *ScriptActiveProbe = nullptr;

inline int ScriptProbeHost(ScriptContext *context) {
  ScriptHeapProbe *probe = ScriptActiveProbe;
  if (!probe || !ScriptHeapCollect(context)) return 0;
  uint64_t live = 0;
  for (uint64_t i = 0; i < context->heapCount; i++) live += context->heap[i].kind != HEAP_FREE;
  if (probe->calls++ == 0) {
    probe->liveEntriesAtStart = live;
  } else {
    probe->liveEntriesAfterCollection = live;
  }
  probe->heapCount = context->heapCount;
  return 1;
}

// Runs source with the host function "Probe" bound, capturing everything printed.
inline ScriptRun ScriptRunSource(const std::string &source, const ScriptLimits *limits = nullptr,
                                 ScriptHeapProbe *probe = nullptr) {
  std::string text = source;
  if (probe) {
    // Probe at the start and the end of Start.
    size_t body = text.find("void Start() {");
    text.insert(body + 14, " Probe();");
    size_t end = text.rfind('}');
    text.insert(end, " Probe(); ");
    text = "void Probe() #extcall;\n" + text;
  }
  ScriptActiveProbe = probe;
  const ScriptHostFunction functions[1] = {ScriptProbeHost};
  const char *const names[1] = {"Probe"};
  ScriptLimits defaults = ScriptDefaultLimits();
  CapturedOutput output;
  int result = ScriptExecuteWithLimits(text.c_str(), functions, names, 1, limits ? limits : &defaults);
  ScriptActiveProbe = nullptr;
  return {result, output.Text()};
}

// The lines Log writes.
inline std::string Logged(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += line + "\x1b[0;m\n";
  return text;
}

// A run-time error's report: header, message, quoted line (none when null)
// and the back trace lines.
inline std::string RuntimeError(int line, const std::string &module, const std::string &message, const char *source,
                                const std::vector<std::string> &trace) {
  std::string text = "\x1b[0;33mRuntime error on line " + std::to_string(line) + " of '" + module + "':\x1b[0m\n" +
                     message;
  if (source) text += ">> " + std::string(source) + "\n";
  text += "Back trace:\n";
  for (const std::string &entry : trace) text += "\t" + entry + "\n";
  return text;
}
