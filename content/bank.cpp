// Banks: the bank job's start from the patch menu's file panels.
#include "content/bank.h"

#include <unistd.h>

uint64_t BankJobValue(const wchar_t *pattern, bool exportBank) {
  return reinterpret_cast<uintptr_t>(pattern) | (exportBank ? 1u : 0u);
}

void BankJobStart(MyPlugin *, uint64_t, int file, const wchar_t *) {
  if (file >= 0) close(file);
}
