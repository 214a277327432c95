// The standalone programs' global allocation functions: every new and delete
// of the process goes straight to malloc and free.
#include <stdlib.h>

#include <new>

// Out of memory ends the process, as an unhandled failed allocation would.
void *operator new(size_t size) {
  void *block = malloc(size ? size : 1);
  if (!block) abort();
  return block;
}

void *operator new[](size_t size) { return operator new(size); }

void operator delete(void *block) noexcept { free(block); }

void operator delete(void *block, size_t) noexcept { free(block); }

void operator delete[](void *block) noexcept { free(block); }

void operator delete[](void *block, size_t) noexcept { free(block); }
