// Converting the program's wide text to UTF-8 for the toolkit, one
// character at a time.
#include "platform/macos/utf8.h"
#include "base/widestring.h"

#include <stdint.h>
#include <stdlib.h>

namespace {

// Writes the UTF-8 form of one character (at most 4 bytes); returns its length.
int UTF8Encode(wchar_t character, unsigned char *out) {
  int32_t c = character;
  if (c < 0 && c >= -128) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace

char *UTF8StringFromWideString(const wchar_t *text) {
  uint64_t length = text ? WideStringLength(text) : 0;
  char *bytes = static_cast<char *>(malloc(length * 4 + 1));
  if (!bytes) return nullptr;
  unsigned char *out = reinterpret_cast<unsigned char *>(bytes);
  for (uint64_t i = 0; i < length; i++) out += UTF8Encode(text[i], out);
  *out = 0;
  return bytes;
}
