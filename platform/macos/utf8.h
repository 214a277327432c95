// UTF-32 program text to and from the UTF-8 that the toolkit shows: characters
// become UTF-8, and bytes widened with sign extension become those bytes again.
#pragma once
#include <wchar.h>

// New zero-terminated text (free with free()); null text gives "". A
// character -128..-1 is the byte it was widened from; one that is neither a
// byte nor a Unicode scalar value becomes U+FFFD. Null when out of memory.
char *UTF8StringFromWideString(const wchar_t *text);
// The reverse: each well-formed UTF-8 sequence becomes its character, any
// other byte the byte widened with sign extension, so text made by
// UTF8StringFromWideString comes back exactly. Null when out of memory.
wchar_t *WideStringFromUTF8(const char *text);
