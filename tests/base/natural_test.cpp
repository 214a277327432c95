// Natural-order comparison and sorting.
#include "base/natural.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

// Checks the natural-order comparison from a table of pairs and their expected signs, on byte
// strings and on wide strings. A second test looks at numbers too long for 64 bits, and the last
// one passes the comparison functions to qsort to see a whole list ordered.
struct NaturalCase {
  const char *a, *b;
  int expected;  // sign of a compared with b
};

// Cases a plain strcmp or a naive natural sort gets wrong.
const NaturalCase naturalCases[] = {
    {"a9", "a10", -1},
    {"Pad 2", "Pad 10", -1},
    {"A1", "a01", 0},
    {"7", "007", 0},
    {"abc", "abcd", -1},
    {"x", "1", -1},
    {"1", "Z", 1},
    {"_", "Z", 1},
    {"a.b", "a b", -1},
    {"Bass.synthpatch", "Bass 2.synthpatch", -1},
    {"-", "0", -1},
    {"", "a", -1},
    {"", "", 0},
    {"BASS", "bass", 0},
    {"Lead 9 b", "Lead 09 a", 1},
    {"9999999999999999999999999x", "9999999999999999999999999y", -1},
    {"9223372036854775807", "9223372036854775808", 0},  // saturates
    {"\x80", "A", -1},                                   // high bytes rank before ASCII
    {"a\xFF", "a!", -1},
};

}  // namespace

TEST(NaturalOrder, CasesOnBytesAndWideStrings) {
  for (const NaturalCase &c : naturalCases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(StringCompareNatural(c.a, c.b), c.expected);
    // Swapping the arguments must flip the sign; a comparison that breaks this leaves the result
    // of qsort undefined.
    EXPECT_EQ(StringCompareNatural(c.b, c.a), -c.expected);
    std::wstring a, b;
    // The signed cast turns byte 80 into -128, which ranks before 'A' where wchar_t is signed, as
    // on macOS. An unsigned cast would give 128 and rank it after.
    for (const char *p = c.a; *p; p++) a.push_back(static_cast<signed char>(*p));
    for (const char *p = c.b; *p; p++) b.push_back(static_cast<signed char>(*p));
    EXPECT_EQ(WideStringCompareNatural(a.c_str(), b.c_str()), c.expected);
  }
}

TEST(NaturalOrder, TwentyFiveNinesEqualThenWalkContinues) {
  // A signed 64-bit number has at most 19 digits, so both runs saturate to the same value and the
  // letters behind them decide.
  std::string nines(25, '9');
  EXPECT_EQ(StringCompareNatural((nines + "a").c_str(), (nines + "a").c_str()), 0);
  EXPECT_EQ(StringCompareNatural((nines + "a").c_str(), (nines + "b").c_str()), -1);
}

TEST(NaturalOrder, QsortOrdersAPatchFolderAsAUserExpects) {
  const wchar_t *names[] = {L"Pad 10", L"pad 9", L"10 Strings", L"Bass 2", L"Bass", L"Arp", L"Pad 1"};
  // Case is ignored, so "pad 9" falls between "Pad 1" and "Pad 10", and digits rank after letters,
  // which puts "10 Strings" last.
  qsort(names, 7, sizeof(names[0]), WideStringCompareNaturalForSort);
  const wchar_t *expected[] = {L"Arp", L"Bass", L"Bass 2", L"Pad 1", L"pad 9", L"Pad 10", L"10 Strings"};
  for (int i = 0; i < 7; i++) EXPECT_STREQ(names[i], expected[i]);

  const char *bytes[] = {"b 10", "b 9", "B 1"};
  qsort(bytes, 3, sizeof(bytes[0]), StringCompareNaturalForSort);
  EXPECT_STREQ(bytes[0], "B 1");
  EXPECT_STREQ(bytes[2], "b 10");
}
