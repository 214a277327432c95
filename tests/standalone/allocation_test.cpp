// The standalone programs' allocation functions: new and delete are malloc and
// free, so blocks cross between the two pairs, and they are the program's own.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Called through pointers the compiler cannot follow, so that crossing the
// pairs on purpose draws no mismatch warning.
void *(*volatile NewFunction)(size_t) = &::operator new;
void *(*volatile NewArrayFunction)(size_t) = &::operator new[];
void (*volatile DeleteFunction)(void *) noexcept = &::operator delete;
void (*volatile SizedDeleteFunction)(void *, size_t) noexcept = &::operator delete;

std::string ObjectHolding(const void *address) {
  Dl_info info = {};
  if (!dladdr(address, &info) || !info.dli_fname) return "";
  return info.dli_fname;
}

TEST(StandaloneAllocation, NewAndDeleteAreTheProgramsOwnOverMallocAndFree) {
  // Defined in this program, not taken from the C++ library.
  EXPECT_EQ(ObjectHolding(reinterpret_cast<const void *>(NewFunction)),
            ObjectHolding(reinterpret_cast<const void *>(&ObjectHolding)));

  // A block from new is a malloc block and the other way round (the address
  // checker reports a mismatched pair otherwise).
  char *fromNew = static_cast<char *>(NewFunction(40));
  memset(fromNew, 7, 40);
  void *grown = realloc(fromNew, 4000);
  ASSERT_NE(grown, nullptr);
  free(grown);
  int *fromMalloc = static_cast<int *>(malloc(sizeof(int)));
  ASSERT_NE(fromMalloc, nullptr);
  *fromMalloc = 3;
  DeleteFunction(fromMalloc);
  void *array = NewArrayFunction(16);
  free(array);

  // Empty requests still give distinct blocks.
  void *a = NewFunction(0), *b = NewFunction(0);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a, b);
  DeleteFunction(a);
  SizedDeleteFunction(b, 0);

  std::vector<std::string> texts;
  for (int i = 0; i < 1000; i++) texts.push_back(std::string(50, static_cast<char>('a' + i % 26)));
  EXPECT_EQ(texts[999], std::string(50, 'a' + 999 % 26));
}

}  // namespace
