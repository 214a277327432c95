// Fuzz target for the whole script compile: arbitrary text compiled as the
// host's script (parse, scopes, types, code generation, globals), then the
// code is decoded instruction by instruction and disassembled.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "script/compile_source.h"
#include "script/disassemble.h"
#include "script/parser_support.h"
#include "script/print.h"

namespace {

void FuzzCheck(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "script_compile_fuzz: invariant broken: %s\n", what);
  abort();
}

int32_t FuzzRead32(const uint8_t *bytes) {
  uint32_t value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
  int32_t result;
  memcpy(&result, &value, sizeof result);
  return result;
}

// The code of a successful compile is preludes and function bodies laid end
// to end: it decodes from 0 to its end, every jump lands on an instruction
// of the buffer, and the line table is in order and inside the code.
void FuzzCheckCode(const FunctionBuilder *builder) {
  uint64_t length = builder->length;
  uint8_t *starts = static_cast<uint8_t *>(calloc(length + 1, 1));
  FuzzCheck(starts != nullptr, "memory for the check");
  uint64_t offset = 0;
  while (offset < length) {
    uint64_t size = ScriptInstructionLength(builder->code, length, offset);
    FuzzCheck(size != 0, "every instruction's operands lie inside the code");
    starts[offset] = 1;
    offset += size;
  }
  FuzzCheck(offset == length, "the last instruction ends the code");
  for (offset = 0; offset < length; offset += ScriptInstructionLength(builder->code, length, offset)) {
    uint8_t opcode = builder->code[offset];
    if (opcode != OP_JUMP && opcode != TOKEN_IF && opcode != TOKEN_LOGICAL_AND && opcode != TOKEN_LOGICAL_OR) continue;
    int64_t target = int64_t(offset + 1) + FuzzRead32(builder->code + offset + 1);
    FuzzCheck(target > int64_t(offset) - int64_t(length) && target >= 0 && uint64_t(target) <= length,
              "jumps stay inside the code");
    FuzzCheck(uint64_t(target) == length || starts[target], "jumps land on an instruction");
  }
  for (uint64_t i = 0; i < builder->lineCount; i++) {
    FuzzCheck(builder->lines[i].offset <= length, "line entries inside the code");
    FuzzCheck(i == 0 || builder->lines[i - 1].offset <= builder->lines[i].offset, "line entries in order");
  }
  free(starts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char *source = static_cast<char *>(malloc(size ? size : 1));  // exactly the text: no zero after it
  if (size) memcpy(source, data, size);

  char *printed = nullptr;
  size_t printedSize = 0;
  FILE *stream = open_memstream(&printed, &printedSize);
  ScriptPrintRedirect(stream);
  ScriptCompilation compilation;
  bool ok = ScriptCompileSource(&compilation, source, size, ScriptCompileOnlyRows, 2);
  fflush(stream);
  FuzzCheck(ok == (printedSize == 0), "a message is printed exactly when the compile fails");
  FuzzCheck(ScriptParseDepthCurrent() == 0, "depth guard balanced");
  FuzzCheck(compilation.state.currentRoot == nullptr && compilation.builder.module == nullptr,
            "the compile restores the root and the builder's module");
  if (ok) {
    FuzzCheckCode(&compilation.builder);
    FILE *sink = fopen("/dev/null", "w");
    if (sink) {
      ScriptDisassemble(&compilation.builder, 0, compilation.builder.length, 0, sink);
      fclose(sink);
    }
  }
  ScriptCompilationFree(&compilation);
  ScriptPrintRestore();
  fclose(stream);
  free(printed);
  free(source);
  return 0;
}
