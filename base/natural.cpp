// Natural-order comparison of names, on wide strings and on bytes.
// One template serves both: the byte form compares bytes as signed values, so
// bytes 0x80 to 0xFF rank before ASCII just as their sign-extended wide forms do.
#include "base/natural.h"

#include <stdint.h>

namespace {

template <typename Char>
uint64_t NaturalLength(const Char *s) {
  uint64_t n = 0;
  while (s[n]) n++;
  return n;
}

template <typename Char>
bool NaturalIsDigit(Char c) {
  return c >= '0' && c <= '9';
}

// Reads a run of digits as an unsigned number saturating at INT64_MAX.
template <typename Char>
int64_t NaturalReadNumber(const Char *s, uint64_t *i, uint64_t length) {
  int64_t value = 0;
  while (*i < length && NaturalIsDigit(s[*i])) {
    int64_t digit = s[*i] - '0';
    value = value > (INT64_MAX - digit) / 10 ? INT64_MAX : value * 10 + digit;
    (*i)++;
  }
  return value;
}

// Folds case, then exchanges '.' and space so "Bass.x" sorts before "Bass 2.x".
int32_t NaturalFold(int32_t c) {
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  if (c == '.') return ' ';
  if (c == ' ') return '.';
  return c;
}

template <typename Char>
int NaturalCompare(const Char *a, const Char *b) {
  uint64_t la = NaturalLength(a), lb = NaturalLength(b);
  if ((a == b && la == lb) || (la == 0 && lb == 0)) return 0;
  uint64_t i = 0, j = 0;
  while (i < la && j < lb) {
    if (NaturalIsDigit(a[i]) && NaturalIsDigit(b[j])) {
      int64_t x = NaturalReadNumber(a, &i, la);
      int64_t y = NaturalReadNumber(b, &j, lb);
      if (x != y) return x < y ? -1 : 1;
      continue;
    }
    int32_t x = NaturalFold(static_cast<int32_t>(a[i]));
    int32_t y = NaturalFold(static_cast<int32_t>(b[j]));
    if (x != y) {
      bool xLetter = x >= 'A' && x <= 'Z', yLetter = y >= 'A' && y <= 'Z';
      if (xLetter && NaturalIsDigit(y)) return -1;
      if (yLetter && NaturalIsDigit(x)) return 1;
      return x < y ? -1 : 1;
    }
    i++;
    j++;
  }
  if (i < la) return 1;
  if (j < lb) return -1;
  return 0;
}

}  // namespace

int WideStringCompareNatural(const wchar_t *a, const wchar_t *b) {
  return NaturalCompare(a, b);
}

int StringCompareNatural(const char *a, const char *b) {
  return NaturalCompare(reinterpret_cast<const signed char *>(a), reinterpret_cast<const signed char *>(b));
}

int WideStringCompareNaturalForSort(const void *a, const void *b) {
  return WideStringCompareNatural(*static_cast<wchar_t *const *>(a), *static_cast<wchar_t *const *>(b));
}

int StringCompareNaturalForSort(const void *a, const void *b) {
  return StringCompareNatural(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}
