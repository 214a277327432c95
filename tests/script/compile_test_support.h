// Helpers for the code-generator and module-compilation tests: a host script
// compiled in a real compile setting, its messages captured and the code of
// one function disassembled with offsets counted from the function's start.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "script/compile_source.h"
#include "script/disassemble.h"
#include "script/report.h"
#include "tests/script/script_test_support.h"

struct CompiledScript {
  ExactModule text;
  CapturedOutput output;
  ScriptCompilation compilation;
  bool ok;

  explicit CompiledScript(const std::string &source, const ScriptExternalFunction *rows = ScriptCompileOnlyRows,
                          uint64_t rowCount = 2)
      : text(source, "__input__") {
    ok = ScriptCompileSource(&compilation, text.buffer, source.size(), rows, rowCount);
  }
  ~CompiledScript() { ScriptCompilationFree(&compilation); }
  CompiledScript(const CompiledScript &) = delete;
  CompiledScript &operator=(const CompiledScript &) = delete;

  // Code offsets of every function value of the run, in increasing order.
  std::vector<uint64_t> FunctionOffsets() const {
    std::vector<uint64_t> offsets;
    const ScriptContext &context = compilation.context;
    for (uint64_t i = 1; i < context.heapCount; i++)
      if (context.heap[i].kind == NODE_FUNCTION_POINTER_TYPE) offsets.push_back(context.heap[i].a);
    std::sort(offsets.begin(), offsets.end());
    return offsets;
  }

  // The disassembly of one function of "__input__", from its offset to the
  // next function's; empty when there is no such function.
  std::string Code(const char *function) const {
    uint64_t start;
    if (!ScriptFunctionCodeOffset(&compilation.context, &compilation.input, function, &start)) return "";
    uint64_t end = compilation.builder.length;
    for (uint64_t offset : FunctionOffsets())
      if (offset > start) {
        end = offset;
        break;
      }
    return Disassembly(start, end, start);
  }

  std::string Disassembly(uint64_t start, uint64_t end, uint64_t origin) const {
    char *bytes = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&bytes, &size);
    ScriptDisassemble(&compilation.builder, start, end, origin, stream);
    fclose(stream);
    std::string result(bytes, size);
    free(bytes);
    return result;
  }

  // The whole error output expected for a message at a line of this text.
  std::string Expected(int line, const std::string &message) {
    uint64_t length;
    const char *start = ScriptSourceLineFind(&text.module, line, &length);
    return ExpectedCompileError(line, "__input__", message, std::string(start, length));
  }
};
