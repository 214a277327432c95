// Wide strings: zero-terminated UTF-32 text, the program's own text form.
// Bytes cross into it sign-extended, so narrowing gives back the exact bytes.
#pragma once
#include <stdint.h>
#include <stddef.h>
#include <wchar.h>

static_assert(sizeof(wchar_t) == 4, "wide characters are 32 bits");
static_assert(static_cast<wchar_t>(-1) < 0, "wide characters are signed");

// Length argument meaning "up to the terminator".
constexpr uint64_t WIDE_STRING_WHOLE = ~static_cast<uint64_t>(0);

uint64_t WideStringLength(const wchar_t *text);
void WideStringCopy(wchar_t *destination, const wchar_t *source);
void WideStringAppend(wchar_t *destination, const wchar_t *source);

// 0 when equal; at the first difference the first string's character minus
// the second's, 1 when the second string ended there, -1 when the first did.
int WideStringCompare(const wchar_t *a, const wchar_t *b);

// New text (free with free()) holding each byte widened with sign extension.
// length -1 reads to the terminating 0; a null pointer with -1 gives "".
wchar_t *WideStringFromBytes(const char *bytes, int64_t length);

// New zeroed byte string (free with free()) of length + 1 bytes holding the low
// 8 bits of each character; WIDE_STRING_WHOLE reads to the terminator.
char *WideStringToBytes(const wchar_t *text, uint64_t length);

// strtod in the "C" locale, clamped: not a number or below minimum gives the
// minimum, above maximum the maximum.
double StringToNumberClamped(const char *text, double minimum, double maximum);
