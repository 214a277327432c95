// Converting the program's wide text to UTF-8 for the toolkit and back, one
// character at a time.
#include "platform/macos/utf8.h"
#include "base/widestring.h"

#include <stdint.h>
#include <stdlib.h>

namespace {

// Writes the UTF-8 form of one character (at most 4 bytes); returns its length.
int UTF8Encode(wchar_t character, unsigned char *out) {
  int32_t c = character;
  // A byte that was widened with sign extension goes out unchanged: -23 becomes the single byte
  // 0xE9.
  if (c < 0 && c >= -128) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  // Surrogates and values outside Unicode have no UTF-8 form.
  if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  // Two bytes carry 5 + 6 bits: 0xE9 becomes 0xC3 0xA9.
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

// The character of a well-formed sequence at in (length in *used), or -1.
int32_t UTF8Decode(const unsigned char *in, int *used) {
  unsigned char lead = in[0];
  // 0xC0 and 0xC1 could only start overlong forms, and 0x80 to 0xBF are continuation bytes, so
  // they get 0. Leads from 0xF5 fall into the 3-byte case and are refused on the next line.
  int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
  if (lead >= 0xF5 || length == 0) return -1;
  // Keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  int32_t c = lead & (0x7F >> length);
  for (int i = 1; i < length; i++) {
    // The terminating zero fails this test too, so a sequence cut off at the end of the text is
    // never read past it.
    if ((in[i] & 0xC0) != 0x80) return -1;
    c = (c << 6) | (in[i] & 0x3F);
  }
  static const int32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, such as 0xE0 0x80 0x80, which would decode to 0.
  if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  *used = length;
  return c;
}

}  // namespace

char *UTF8StringFromWideString(const wchar_t *text) {
  uint64_t length = text ? WideStringLength(text) : 0;
  // Four bytes is the longest form of one character, so the loop needs no bounds check.
  char *bytes = static_cast<char *>(malloc(length * 4 + 1));
  if (!bytes) return nullptr;
  unsigned char *out = reinterpret_cast<unsigned char *>(bytes);
  for (uint64_t i = 0; i < length; i++) out += UTF8Encode(text[i], out);
  *out = 0;
  return bytes;
}

wchar_t *WideStringFromUTF8(const char *text) {
  const unsigned char *in = reinterpret_cast<const unsigned char *>(text ? text : "");
  uint64_t length = 0;
  while (in[length]) length++;
  // Each step below consumes at least one byte and writes one character, so the byte count is
  // enough room.
  wchar_t *wide = static_cast<wchar_t *>(malloc((length + 1) * sizeof(wchar_t)));
  if (!wide) return nullptr;
  uint64_t n = 0;
  for (uint64_t i = 0; i < length;) {
    int used = 1;
    int32_t c = in[i] < 0x80 ? in[i] : UTF8Decode(in + i, &used);
    // Only the first byte of a malformed sequence is widened; decoding resumes at the next byte.
    wide[n++] = c >= 0 ? static_cast<wchar_t>(c) : static_cast<wchar_t>(static_cast<signed char>(in[i]));
    i += c >= 0 ? used : 1;
  }
  wide[n] = 0;
  return wide;
}
