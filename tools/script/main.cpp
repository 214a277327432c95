// solvane_script [--steps N] [--memory MIB] [--seed N] FILE: runs a script
// file with Log and RandomInt bound and exits 0 when Start ran to its end.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "script/builtins.h"
#include "script/execute.h"
#include "script/run_context.h"

namespace {

// The whole file as a zero-terminated heap text; null when it cannot be read.
char *ReadWholeFile(const char *path) {
  FILE *file = fopen(path, "rb");
  if (!file) return nullptr;
  uint64_t size = 0, capacity = 65536;
  char *bytes = static_cast<char *>(malloc(capacity + 1));
  while (bytes) {
    size += fread(bytes + size, 1, capacity - size, file);
    if (size < capacity) break;
    capacity *= 2;
    char *grown = static_cast<char *>(realloc(bytes, capacity + 1));
    if (!grown) free(bytes);
    bytes = grown;
  }
  if (bytes && ferror(file)) {
    free(bytes);
    bytes = nullptr;
  }
  fclose(file);
  if (bytes) bytes[size] = 0;
  return bytes;
}

bool ReadNumber(const char *text, uint64_t *value) {
  char *end = nullptr;
  unsigned long long number = strtoull(text, &end, 10);
  if (!*text || *end) return false;
  *value = number;
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  ScriptLimits limits = ScriptDefaultLimits();
  int i = 1;
  for (; i + 1 < argc && strncmp(argv[i], "--", 2) == 0; i += 2) {
    uint64_t value = 0;
    if (!ReadNumber(argv[i + 1], &value)) break;
    if (strcmp(argv[i], "--steps") == 0) {
      limits.stepLimit = value;
    } else if (strcmp(argv[i], "--memory") == 0) {
      limits.memoryLimit = value << 20;
    } else if (strcmp(argv[i], "--seed") == 0) {
      ScriptRandomSeed(value);
    } else {
      break;
    }
  }
  if (i != argc - 1) {
    fprintf(stderr, "usage: solvane_script [--steps N] [--memory MIB] [--seed N] FILE\n");
    return 2;
  }
  char *text = ReadWholeFile(argv[i]);
  if (!text) {
    fprintf(stderr, "solvane_script: cannot read %s\n", argv[i]);
    return 2;
  }
  int result = ScriptExecuteWithLimits(text, nullptr, nullptr, 0, &limits);
  free(text);
  return result;
}
