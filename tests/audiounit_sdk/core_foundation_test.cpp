// Core Foundation values: strings, numbers and their conversions, data,
// dictionaries (replacing, retaining, releasing) and constant strings.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include "platform/audiounit/core_foundation.h"

// Exercises the small Core Foundation layer that the plug-in and host sides exchange values
// through. Objects are reference counted: what a Create call returns is released by the test,
// while values read out of a dictionary are borrowed and not released. Strings compare by content,
// numbers report whether a conversion kept the value, and dictionaries hold references to their
// values. Getters given an object of the wrong type answer as if it were empty.
TEST(CoreFoundation, StringsKeepTheirBytesAndCopyOnlyWhenTheyFit) {
  CFStringRef text = CFStringCreateWithCString("Gain \xc3\xa9");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(CFGetTypeID(text), kCFStringTypeID);
  // The length counts bytes: five for "Gain " and two for the accented letter, so 7 and not 6.
  EXPECT_EQ(CFStringGetLength(text), 7);
  EXPECT_STREQ(CFStringGetCStringPtr(text), "Gain \xc3\xa9");
  // Seven bytes of text need an eighth for the terminator, so the first buffer just fits and the
  // second is one short.
  char exact[8], small[7];
  EXPECT_TRUE(CFStringGetCString(text, exact, sizeof(exact)));
  EXPECT_STREQ(exact, "Gain \xc3\xa9");
  EXPECT_FALSE(CFStringGetCString(text, small, sizeof(small)));
  const uint8_t withZero[] = {'a', 0, 'b'};
  // Built from a length, so the zero does not end the string. A comparison that stopped at the
  // zero would take these two strings for equal.
  CFStringRef bytes = CFStringCreateWithBytes(withZero, 3);
  CFStringRef other = CFStringCreateWithBytes(withZero, 1);
  EXPECT_FALSE(CFStringEqual(bytes, other));
  CFStringRef same = CFStringCreateWithCString("Gain \xc3\xa9");
  EXPECT_TRUE(CFStringEqual(text, same));
  for (CFStringRef string : {text, bytes, other, same}) CFRelease(string);
}

TEST(CoreFoundation, NumbersConvertAndSayWhenTheyLoseTheValue) {
  // A number is stored as type and read back as asked; exact is the return value expected of the
  // read.
  struct Case {
    CFNumberType type;
    double value;
    CFNumberType asked;
    double expected;
    bool exact;
  };
  // 2^32 does not fit in 32 bits and reads as 0, as does 1e300. 2.5 is cut to 2, and 0.1 becomes
  // the nearest float; these reads return false. 3.0 survives as an integer, so that conversion is
  // exact.
  const Case cases[] = {
      {kCFNumberSInt32Type, 1635085685.0, kCFNumberSInt32Type, 1635085685.0, true},
      {kCFNumberSInt32Type, -5, kCFNumberFloat64Type, -5, true},
      {kCFNumberSInt64Type, 4294967296.0, kCFNumberSInt32Type, 0, false},
      {kCFNumberFloat64Type, 2.5, kCFNumberSInt32Type, 2, false},
      {kCFNumberFloat64Type, 3.0, kCFNumberSInt64Type, 3, true},
      {kCFNumberFloat64Type, 1e300, kCFNumberSInt32Type, 0, false},
      {kCFNumberFloat64Type, 0.1, kCFNumberFloat32Type, 0.1f, false},
      {kCFNumberFloat32Type, 0.5, kCFNumberFloat64Type, 0.5, true},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.value);
    // Only the input of the case's own type is converted.
    int32_t s32 = test.type == kCFNumberSInt32Type ? static_cast<int32_t>(test.value) : 0;
    // Casting a value such as 1e300 to an integer type is undefined behaviour in C++, hence the 0
    // for cases of another type.
    int64_t s64 = test.type == kCFNumberSInt64Type ? static_cast<int64_t>(test.value) : 0;
    float f32 = static_cast<float>(test.value);
    double f64 = test.value;
    // The number is read through an untyped pointer, so the variable pointed at must have exactly
    // the stored type.
    const void *input = test.type == kCFNumberSInt32Type   ? static_cast<const void *>(&s32)
                        : test.type == kCFNumberSInt64Type ? static_cast<const void *>(&s64)
                        : test.type == kCFNumberFloat32Type ? static_cast<const void *>(&f32)
                                                            : static_cast<const void *>(&f64);
    CFNumberRef number = CFNumberCreate(test.type, input);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(CFNumberGetType(number), test.type);
    double got = 0;
    bool exact;
    // The read writes through an untyped pointer as well; each branch supplies a variable of the
    // width asked for and then widens it to double for one common comparison.
    if (test.asked == kCFNumberSInt32Type) {
      int32_t out;
      exact = CFNumberGetValue(number, test.asked, &out);
      got = out;
    } else if (test.asked == kCFNumberSInt64Type) {
      int64_t out;
      exact = CFNumberGetValue(number, test.asked, &out);
      got = static_cast<double>(out);
    } else if (test.asked == kCFNumberFloat32Type) {
      float out;
      exact = CFNumberGetValue(number, test.asked, &out);
      got = out;
    } else {
      exact = CFNumberGetValue(number, test.asked, &got);
    }
    EXPECT_EQ(exact, test.exact);
    // Checked for inexact reads too: the output is written even when the call returns false.
    EXPECT_EQ(got, test.expected);
    CFRelease(number);
  }
}

TEST(CoreFoundation, DictionariesRetainWhatTheyHoldAndReplaceByKeyText) {
  CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable();
  const uint8_t blob[] = {0, 1, 2, 3};
  CFDataRef data = CFDataCreate(blob, sizeof(blob));
  CFStringRef key = CFStringCreateWithCString("data");
  ASSERT_TRUE(CFDictionarySetValue(dictionary, key, data));
  // One reference belongs to the test and one to the dictionary.
  EXPECT_EQ(CFGetRetainCount(data), 2);
  EXPECT_EQ(CFDictionaryGetValueForText(dictionary, "data"), data);
  EXPECT_EQ(CFDictionaryGetValue(dictionary, key), data);
  // A key matches by its whole text, so a prefix finds nothing.
  EXPECT_EQ(CFDictionaryGetValueForText(dictionary, "dat"), nullptr);
  EXPECT_FALSE(CFDictionarySetValue(dictionary, reinterpret_cast<CFStringRef>(data), data));  // a key must be a string

  // A second key of the same text replaces the value and releases the old one.
  int32_t one = 1;
  CFNumberRef number = CFNumberCreate(kCFNumberSInt32Type, &one);
  ASSERT_TRUE(CFDictionarySetValueForText(dictionary, "data", number));
  // Replacing the value gave back the dictionary's reference; the test's own keeps data alive for
  // the checks further down.
  EXPECT_EQ(CFGetRetainCount(data), 1);
  EXPECT_EQ(CFDictionaryGetCount(dictionary), 1);
  CFStringRef storedKey;
  CFTypeRef storedValue;
  ASSERT_TRUE(CFDictionaryGetEntry(dictionary, 0, &storedKey, &storedValue));
  EXPECT_TRUE(CFStringEqual(storedKey, key));
  // The same pointer comes back, so the dictionary retains the object rather than copying it.
  EXPECT_EQ(storedValue, number);
  EXPECT_FALSE(CFDictionaryGetEntry(dictionary, 1, &storedKey, &storedValue));

  EXPECT_EQ(CFDataGetLength(data), 4);
  EXPECT_EQ(memcmp(CFDataGetBytePtr(data), blob, 4), 0);
  // Asked for the wrong type, every getter answers as for nothing.
  EXPECT_EQ(CFDataGetBytePtr(reinterpret_cast<CFDataRef>(key)), nullptr);
  EXPECT_EQ(CFDictionaryGetCount(reinterpret_cast<CFDictionaryRef>(data)), 0);
  CFRelease(number);
  CFRelease(data);
  CFRelease(key);
  CFRelease(dictionary);
  CFRelease(nullptr);
  EXPECT_EQ(CFGetTypeID(nullptr), 0u);
}

TEST(CoreFoundation, ConstantStringsAreMadeOnceAndOutliveEveryRelease) {
  CFStringRef first = CFSTR("Factory Default");
  EXPECT_EQ(CFSTR("Factory Default"), first);
  EXPECT_NE(CFSTR("Factory Defaults"), first);
  // Far more releases than references taken: an ordinary object would be gone, while the
  // constant's text must still be readable.
  for (int i = 0; i < 10; i++) CFRelease(first);
  EXPECT_STREQ(CFStringGetCStringPtr(first), "Factory Default");
}

TEST(CoreFoundation, FileURLsKeepTheirPath) {
  // The space in the path must come back as it is, not in an escaped form.
  CFURLRef url = CFURLCreateWithFileSystemPath("/a/b c/TestSine.so");
  EXPECT_EQ(CFGetTypeID(url), kCFURLTypeID);
  EXPECT_STREQ(CFURLGetFileSystemPath(url), "/a/b c/TestSine.so");
  CFRelease(url);
  // The test program's folder has no bundle description: it has no bundle.
  EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("solvane.test.sine")), nullptr);
}
