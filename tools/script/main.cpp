// solvane_script [--steps N] [--memory MIB] [--seed N] FILE: runs a script
// file with Log and RandomInt bound and exits 0 when Start ran to its end.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/file.h"
#include "base/widestring.h"
#include "script/builtins.h"
#include "script/execute.h"
#include "script/run_context.h"

namespace {

// Script files larger than this are refused as unreadable.
constexpr uint64_t ScriptFileLimit = 256ull << 20;

// The whole file as a zero-terminated heap text; null when it cannot be read.
char *ReadWholeFile(const char *path) {
  wchar_t *wide = WideStringFromBytes(path, static_cast<int64_t>(strlen(path)));
  uint64_t size = 0;
  uint8_t *bytes = wide ? FileReadAll(wide, ScriptFileLimit, &size) : nullptr;
  free(wide);
  return reinterpret_cast<char *>(bytes);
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
