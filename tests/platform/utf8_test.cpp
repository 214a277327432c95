// Wide program text to UTF-8 for the toolkit: characters, widened bytes and
// values that are neither.
#include "platform/macos/utf8.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>

// Feeds wide strings to UTF8StringFromWideString and compares the returned bytes with a table,
// then tries a null argument on its own. The negative values -1, -61, -87 and -128 come back as
// the single bytes they were widened from, so -61 and -87 give C3 A9. A surrogate, 0x110000 and
// -129 each become U+FFFD, the bytes EF BF BD. The caller owns each result and releases it with
// free.
TEST(UTF8StringFromWideString, ConvertsCharactersAndGivesBackWidenedBytes) {
  struct Case {
    const char *name;
    std::wstring text;
    std::string utf8;
  };
  const Case cases[] = {
      {"empty", L"", ""},
      {"ASCII with line breaks", L"Delete?\r\nSure", "Delete?\r\nSure"},
      {"two bytes", L"\u00e9", "\xC3\xA9"},
      {"three bytes", L"\u20ac", "\xE2\x82\xAC"},
      {"four bytes", std::wstring(1, static_cast<wchar_t>(0x1F600)), "\xF0\x9F\x98\x80"},
      {"last scalar", std::wstring(1, static_cast<wchar_t>(0x10FFFF)), "\xF4\x8F\xBF\xBF"},
      {"widened UTF-8 bytes", std::wstring{static_cast<wchar_t>(-61), static_cast<wchar_t>(-87)}, "\xC3\xA9"},
      {"widened lone bytes", std::wstring{static_cast<wchar_t>(-1), static_cast<wchar_t>(-128)}, "\xFF\x80"},
      {"surrogate", std::wstring(1, static_cast<wchar_t>(0xD800)), "\xEF\xBF\xBD"},
      {"past Unicode", std::wstring(1, static_cast<wchar_t>(0x110000)), "\xEF\xBF\xBD"},
      {"below the bytes", std::wstring(1, static_cast<wchar_t>(-129)), "\xEF\xBF\xBD"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char *utf8 = UTF8StringFromWideString(c.text.c_str());
    // Stops the test on null, because building a std::string from a null pointer is undefined.
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(std::string(utf8), c.utf8);
    free(utf8);
  }
}

TEST(UTF8StringFromWideString, NullIsEmpty) {
  char *utf8 = UTF8StringFromWideString(nullptr);
  ASSERT_NE(utf8, nullptr);
  EXPECT_STREQ(utf8, "");
  free(utf8);
}
