// Wide strings, hashing and memory streams.
#include "base/hash.h"
#include "base/stream.h"
#include "base/widestring.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

// Pins down exact results of the wide-string helpers, clamped number parsing, the 64-bit FNV-1a
// hash and the in-memory byte stream. The tests share no state: inputs are literals or local
// arrays, and strings made by the conversions are released with free. The stream tests go from
// plain writes and reads to the callback pairs, where bytes written through one stream are read
// back through another over the same buffer.
TEST(WideString, CompareReportsFirstDifferenceOrWhichStringEnded) {
  // A string that ends first gives 1 or -1, while two differing characters give their difference:
  // "a" against "c" is 97 - 99 = -2.
  struct Case {
    const wchar_t *a, *b;
    int expected;
  } cases[] = {
      {L"ab", L"a", 1}, {L"a", L"ab", -1}, {L"b", L"a", 1}, {L"a", L"c", -2}, {L"", L"", 0}, {L"abc", L"abc", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(WideStringCompare(c.a, c.b), c.expected);
}

TEST(WideString, BytesRoundTripThroughSignExtension) {
  const char bytes[] = "caf\xC3\xA9 \x80\xFF";
  wchar_t *wide = WideStringFromBytes(bytes, -1);
  // Stops the test on a wrong length, since the checks below index up to wide[7], the last of 8
  // characters.
  ASSERT_EQ(WideStringLength(wide), strlen(bytes));
  EXPECT_EQ(wide[3], static_cast<wchar_t>(-61));  // 0xC3 sign-extended
  EXPECT_EQ(wide[7], static_cast<wchar_t>(-1));   // 0xFF
  char *narrow = WideStringToBytes(wide, WIDE_STRING_WHOLE);
  EXPECT_STREQ(narrow, bytes);
  free(narrow);
  free(wide);

  // A null source still yields an allocated empty string, which the caller has to free.
  wchar_t *empty = WideStringFromBytes(nullptr, -1);
  EXPECT_EQ(empty[0], 0);
  free(empty);
  wchar_t *cut = WideStringFromBytes("abc", 2);
  EXPECT_EQ(WideStringCompare(cut, L"ab"), 0);
  free(cut);
}

TEST(WideString, ToBytesKeepsLowByteOfWideCharacters) {
  const wchar_t text[] = {L'a', 0x263A, 0x1F600, 0};
  // A zero low byte ends the narrow string early, so the bytes are checked one by one instead of
  // with a string compare.
  char *narrow = WideStringToBytes(text, WIDE_STRING_WHOLE);
  EXPECT_EQ(narrow[0], 'a');
  EXPECT_EQ(static_cast<uint8_t>(narrow[1]), 0x3A);
  EXPECT_EQ(narrow[2], 0);  // 0x1F600 narrows to 0: a lost character, as documented
  free(narrow);
  char *none = WideStringToBytes(nullptr, WIDE_STRING_WHOLE);
  EXPECT_STREQ(none, "");
  free(none);
  char *part = WideStringToBytes(L"abcdef", 3);
  EXPECT_STREQ(part, "abc");
  free(part);
}

TEST(WideString, AppendAndCopy) {
  // Copy and append take no size, so the buffer must already have room: "Pad 10" needs 7 of the 16
  // places.
  wchar_t buffer[16];
  WideStringCopy(buffer, L"Pad");
  WideStringAppend(buffer, L" 10");
  EXPECT_EQ(WideStringCompare(buffer, L"Pad 10"), 0);
}

TEST(StringToNumberClamped, ClampsAndRefusesNotANumber) {
  // Text that is no number gives the lower bound, and so does "nan". The infinities do count as
  // numbers and clamp to the bound on their own side.
  EXPECT_EQ(StringToNumberClamped("abc", 1, 5), 1);
  EXPECT_EQ(StringToNumberClamped("nan", 1, 5), 1);
  EXPECT_EQ(StringToNumberClamped("7", 1, 5), 5);
  EXPECT_EQ(StringToNumberClamped("2.5", 1, 5), 2.5);
  EXPECT_EQ(StringToNumberClamped("-inf", 1, 5), 1);
  EXPECT_EQ(StringToNumberClamped("inf", 1, 5), 5);
}

TEST(HashFnv1a64, KnownValuesAndSplitIndependence) {
  EXPECT_EQ(HashFnv1a64(nullptr, 0, nullptr, 0), 0xcbf29ce484222325ull);
  // Published FNV-1a 64 test vectors.
  EXPECT_EQ(HashFnv1a64("a", 1, nullptr, 0), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(HashFnv1a64("foobar", 6, nullptr, 0), 0x85944171f73967e8ull);
  const char text[] = "Solvane curve table";
  uint64_t whole = HashFnv1a64(text, sizeof(text) - 1, nullptr, 0);
  // The text has 19 bytes and the split runs from 0 to 19, so each half is empty once.
  for (size_t split = 0; split < sizeof(text); split++)
    EXPECT_EQ(HashFnv1a64(text, split, text + split, sizeof(text) - 1 - split), whole);
  // The hash of "foo" is the state from which "bar" continues, which must equal hashing "foobar"
  // in one go.
  EXPECT_EQ(HashFnv1a64Continue("bar", 3, HashFnv1a64("foo", 3, nullptr, 0)), 0x85944171f73967e8ull);
}

TEST(MemoryStream, GrowsByDoublingOrToNeedPlusSlack) {
  MemoryStream stream = {};
  uint8_t bytes[300] = {};
  for (int i = 0; i < 300; i++) bytes[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(MemoryStreamWrite(&stream, bytes, 10));
  // Doubling an empty stream gives nothing, so the need plus slack decides: 10 + 64 = 74.
  EXPECT_EQ(stream.capacity, 74u);
  ASSERT_TRUE(MemoryStreamWrite(&stream, bytes + 10, 100));
  // Twice 74 is 148, less than 110 + 64 = 174, so the slack rule wins again.
  EXPECT_EQ(stream.capacity, 174u);
  ASSERT_TRUE(MemoryStreamWrite(&stream, bytes + 110, 190));
  EXPECT_EQ(stream.capacity, 364u);  // 348 would leave less than the slack: 300 + 64
  EXPECT_EQ(stream.position, 300u);
  EXPECT_EQ(memcmp(stream.data, bytes, 300), 0);
  ASSERT_TRUE(MemoryStreamWrite(&stream, bytes, 0));
  EXPECT_EQ(stream.capacity, 364u);
  MemoryStreamFree(&stream);
  EXPECT_EQ(stream.data, nullptr);
}

TEST(MemoryStream, ReadRefusesShortReadsWithoutMoving) {
  const uint8_t data[7] = {1, 2, 3, 4, 5, 6, 7};
  MemoryStream stream = MemoryStreamForReading(data, sizeof(data));
  uint8_t out[4] = {9, 9, 9, 9};
  ASSERT_TRUE(MemoryStreamRead(&stream, out, 4));
  EXPECT_EQ(out[3], 4);
  uint8_t again[4] = {9, 9, 9, 9};
  // Three of the seven bytes are left. Asking for four must leave both the destination and the
  // position alone, so that the read of three below still succeeds.
  EXPECT_FALSE(MemoryStreamRead(&stream, again, 4));
  EXPECT_EQ(again[0], 9);
  EXPECT_EQ(stream.position, 4u);
  EXPECT_TRUE(MemoryStreamRead(&stream, again, 3));
  EXPECT_EQ(again[2], 7);
  EXPECT_FALSE(MemoryStreamRead(&stream, again, 1));
}

TEST(MemoryStream, CallbacksRoundTrip) {
  MemoryStream out = {};
  StreamCallbacks writer = MemoryStreamWriter(&out);
  uint8_t header[3] = {'S', 'L', 'V'};
  float value = 0.65f;
  ASSERT_TRUE(writer.write(writer.user, header, 3));
  ASSERT_TRUE(writer.write(writer.user, reinterpret_cast<uint8_t *>(&value), sizeof(value)));
  EXPECT_EQ(writer.read, nullptr);

  // The write position is also the number of bytes written, 3 + 4 = 7. The reading stream works on
  // out's buffer, so out is freed after the last read.
  MemoryStream in = MemoryStreamForReading(out.data, out.position);
  StreamCallbacks reader = MemoryStreamReader(&in);
  uint8_t back[3];
  float valueBack;
  ASSERT_TRUE(reader.read(reader.user, back, 3));
  ASSERT_TRUE(reader.read(reader.user, reinterpret_cast<uint8_t *>(&valueBack), sizeof(valueBack)));
  EXPECT_EQ(memcmp(back, header, 3), 0);
  EXPECT_EQ(valueBack, value);
  EXPECT_FALSE(reader.read(reader.user, back, 1));
  MemoryStreamFree(&out);
}
