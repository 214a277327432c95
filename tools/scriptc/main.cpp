// solvane_scriptc [--code] FILE: compiles a script file the way a run would
// (as "__input__", the base module imported, Log and RandomInt bound) and
// prints its compile messages to standard error, or with --code the code.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "script/compile_source.h"
#include "script/disassemble.h"

namespace {

// The whole file in a heap buffer; null when it cannot be read.
char *ReadWholeFile(const char *path, uint64_t *length) {
  FILE *file = fopen(path, "rb");
  if (!file) return nullptr;
  uint64_t size = 0, capacity = 65536;
  char *bytes = static_cast<char *>(malloc(capacity));
  while (bytes) {
    size += fread(bytes + size, 1, capacity - size, file);
    if (size < capacity) break;
    capacity *= 2;
    char *grown = static_cast<char *>(realloc(bytes, capacity));
    if (!grown) free(bytes);
    bytes = grown;
  }
  if (bytes && ferror(file)) {
    free(bytes);
    bytes = nullptr;
  }
  fclose(file);
  *length = size;
  return bytes;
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
