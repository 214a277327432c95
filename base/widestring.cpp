// Wide strings: length, copy, compare and the byte conversions at the file
// and platform borders.
#include "base/widestring.h"
#include "base/locale.h"

#include <stdlib.h>
#include <string.h>

// Plain loops over zero-terminated wide text, plus conversions that widen bytes with their sign
// and narrow by keeping the low 8 bits. Lengths leave out the terminator, and allocations add one
// for it. Copy and append rely on the caller for enough room at the destination.
uint64_t WideStringLength(const wchar_t *text) {
  uint64_t n = 0;
  while (text[n]) n++;
  return n;
}

void WideStringCopy(wchar_t *destination, const wchar_t *source) {
  while ((*destination++ = *source++)) {
  }
}

void WideStringAppend(wchar_t *destination, const wchar_t *source) {
  WideStringCopy(destination + WideStringLength(destination), source);
}

int WideStringCompare(const wchar_t *a, const wchar_t *b) {
  for (;; a++, b++) {
    if (*a != *b) {
      // Ends are tested before subtracting because widened bytes can be negative: byte 0xE9 is
      // -23, which by subtraction would sort before the end of a shorter string.
      if (!*b) return 1;
      if (!*a) return -1;
      return *a - *b;
    }
    if (!*a) return 0;
  }
}

wchar_t *WideStringFromBytes(const char *bytes, int64_t length) {
  if (length < 0) length = bytes ? static_cast<int64_t>(strlen(bytes)) : 0;
  wchar_t *text = static_cast<wchar_t *>(malloc((length + 1) * sizeof(wchar_t)));
  if (!text) return nullptr;
  for (int64_t i = 0; i < length; i++) text[i] = static_cast<signed char>(bytes[i]);
  text[length] = 0;
  return text;
}

char *WideStringToBytes(const wchar_t *text, uint64_t length) {
  if (length == WIDE_STRING_WHOLE) length = text ? WideStringLength(text) : 0;
  char *bytes = static_cast<char *>(calloc(length + 1, 1));
  if (!bytes) return nullptr;
  // Masking undoes the sign extension: -23 becomes 0xE9 again.
  for (uint64_t i = 0; i < length; i++) bytes[i] = static_cast<char>(text[i] & 0xFF);
  return bytes;
}

double StringToNumberClamped(const char *text, double minimum, double maximum) {
  double value = strtod_l(text, nullptr, LocaleC());
  // Written as a negated test so that NaN, which fails every comparison, also gives the minimum.
  if (!(value >= minimum)) return minimum;
  if (value > maximum) return maximum;
  return value;
}
