// UTF-32 program text to the UTF-8 that the toolkit shows: characters become
// UTF-8, and bytes widened with sign extension become those bytes again.
#pragma once
#include <wchar.h>

// New zero-terminated text (free with free()); null text gives "". A
// character -128..-1 is the byte it was widened from; one that is neither a
// byte nor a Unicode scalar value becomes U+FFFD. Null when out of memory.
char *UTF8StringFromWideString(const wchar_t *text);
