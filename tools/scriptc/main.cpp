// solvane_scriptc [--code] FILE: compiles a script file the way a run would
// (as "__input__", the base module imported, Log and RandomInt bound) and
// prints its compile messages to standard error, or with --code the code.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/file.h"
#include "base/widestring.h"
#include "script/compile_source.h"
#include "script/disassemble.h"

namespace {

// Script files larger than this are refused as unreadable.
constexpr uint64_t ScriptFileLimit = 256ull << 20;

// The whole file in a heap buffer and its length; null when it cannot be read.
char *ReadWholeFile(const char *path, uint64_t *length) {
  wchar_t *wide = WideStringFromBytes(path, static_cast<int64_t>(strlen(path)));
  uint8_t *bytes = wide ? FileReadAll(wide, ScriptFileLimit, length) : nullptr;
  free(wide);
  return reinterpret_cast<char *>(bytes);
}

}  // namespace

int main(int argc, char **argv) {
  bool code = argc == 3 && strcmp(argv[1], "--code") == 0;
  if (argc != 2 && !code) {
    fprintf(stderr, "usage: solvane_scriptc [--code] FILE\n");
    return 2;
  }
  const char *path = argv[argc - 1];
  uint64_t length = 0;
  char *text = ReadWholeFile(path, &length);
  if (!text) {
    fprintf(stderr, "solvane_scriptc: cannot read %s\n", path);
    return 2;
  }
  ScriptCompilation compilation;
  bool ok = ScriptCompileSource(&compilation, text, length, ScriptCompileOnlyRows, 2);
  if (ok && code) ScriptDisassemble(&compilation.builder, 0, compilation.builder.length, 0, stdout);
  ScriptCompilationFree(&compilation);
  free(text);
  return ok ? 0 : 1;
}
