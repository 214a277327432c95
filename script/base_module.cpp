// The text of the base module: the two built-in external functions and the
// library functions written in the script language itself.
#include "script/base_module.h"

// Log and RandomInt stay the first two declarations, so they take rows 0
// and 1 of the host-function table and the first two global slots.
const char ScriptBaseModuleText[] = R"BASE(void Log(str x) #extcall;
int RandomInt(int min, int max) #extcall;

// Strings.

str StringSlice(str x, int start, int end) {
  return x:slice(start, end);
}

int CharacterToByte(str x) {
  if x:len() == 0 {
    return -1;
  }
  return x:byte(0);
}

str StringFromByte(int x) {
  return x:str();
}

bool StringContains(str haystack, str needle) {
  int last = haystack:len() - needle:len();
  for int i = 0; i <= last; i += 1 {
    if haystack:slice(i, i + needle:len()) == needle {
      return true;
    }
  }
  return false;
}

str StringTrim(str string) {
  int start = 0;
  int end = string:len();
  while start < end && CharacterIsSpace(string[start]) {
    start += 1;
  }
  while end > start && CharacterIsSpace(string[end - 1]) {
    end -= 1;
  }
  return string:slice(start, end);
}

str[] StringSplitByCharacter(str string, str character, bool includeEmptyString) {
  assert character:len() == 1;
  str[] result = new str[];
  int start = 0;
  for int i = 0; i <= string:len(); i += 1 {
    if i == string:len() || string[i] == character {
      if includeEmptyString || i > start {
        result:add(string:slice(start, i));
      }
      start = i + 1;
    }
  }
  return result;
}

tuple[str, str] StringSplitFirst(str s, str c) {
  assert c:len() > 0;
  int i = StringFindFirst(s, c);
  if i == -1 {
    return s, "";
  }
  return s:slice(0, i), s:slice(i + c:len(), s:len());
}

tuple[str, str] StringSplitLast(str s, str c) {
  assert c:len() > 0;
  int i = StringFindLast(s, c);
  if i == -1 {
    return s, "";
  }
  return s:slice(0, i), s:slice(i + c:len(), s:len());
}

str StringJoin(str[] strings, str k, bool trailing) {
  str result = "";
  for int i = 0; i < strings:len(); i += 1 {
    if i > 0 {
      result += k;
    }
    result += strings[i];
  }
  if trailing {
    result += k;
  }
  return result;
}

bool StringEndsWith(str s, str x) {
  if x:len() > s:len() {
    return false;
  }
  return s:slice(s:len() - x:len(), s:len()) == x;
}

bool StringStartsWith(str s, str x) {
  if x:len() > s:len() {
    return false;
  }
  return s:slice(0, x:len()) == x;
}

bool CharacterIsAlnum(str c) {
  int b = CharacterToByte(c);
  return (b >= 65 && b <= 90) || (b >= 97 && b <= 122) || (b >= 48 && b <= 57);
}

bool CharacterIsSpace(str c) {
  return c == " " || c == "\t" || c == "\r" || c == "\n";
}

bool CharacterIsDigit(str c) {
  int b = CharacterToByte(c);
  return b >= 48 && b <= 57;
}

str CharacterToUpperRaw(str c) {
  int b = CharacterToByte(c);
  if b >= 97 && b <= 122 {
    return (b - 32):str();
  }
  return c;
}

str CharacterToLowerRaw(str c) {
  int b = CharacterToByte(c);
  if b >= 65 && b <= 90 {
    return (b + 32):str();
  }
  return c;
}

str StringToUpperRaw(str s) {
  str result = "";
  for str c in s {
    result += CharacterToUpperRaw(c);
  }
  return result;
}

str StringToLowerRaw(str s) {
  str result = "";
  for str c in s {
    result += CharacterToLowerRaw(c);
  }
  return result;
}

str StringRemoveOptionalPrefix(str s, str prefix) {
  if StringStartsWith(s, prefix) {
    return s:slice(prefix:len(), s:len());
  }
  return s;
}

str StringRemoveOptionalSuffix(str s, str suffix) {
  if StringEndsWith(s, suffix) {
    return s:slice(0, s:len() - suffix:len());
  }
  return s;
}

int StringFind(str haystack, str needle, int startAt, bool reverse) {
  assert needle:len() > 0;
  int step = -1 if reverse else 1;
  for int i = startAt; i >= 0 && i < haystack:len(); i += step {
    if i + needle:len() <= haystack:len() && haystack:slice(i, i + needle:len()) == needle {
      return i;
    }
  }
  return -1;
}

int StringFindFirst(str haystack, str needle) {
  return StringFind(haystack, needle, 0, false);
}

int StringFindLast(str haystack, str needle) {
  return StringFind(haystack, needle, haystack:len() - 1, true);
}

str StringReplaceFirst(str haystack, str needle, str with) {
  int i = StringFindFirst(haystack, needle);
  if i == -1 {
    return haystack;
  }
  return haystack:slice(0, i) + with + haystack:slice(i + needle:len(), haystack:len());
}

str StringReplaceLast(str haystack, str needle, str with) {
  int i = StringFindLast(haystack, needle);
  if i == -1 {
    return haystack;
  }
  return haystack:slice(0, i) + with + haystack:slice(i + needle:len(), haystack:len());
}

tuple[str, int] StringReplaceAllWithCount(str haystack, str needle, str with) {
  str result = "";
  int count = 0;
  int start = 0;
  while true {
    int i = StringFind(haystack, needle, start, false);
    if i == -1 {
      break;
    }
    result += haystack:slice(start, i) + with;
    start = i + needle:len();
    count += 1;
  }
  return result + haystack:slice(start, haystack:len()), count;
}

str StringReplaceAll(str haystack, str needle, str with) {
  str result, int count = StringReplaceAllWithCount(haystack, needle, with);
  return result;
}

str StringRepeat(str s, int n) {
  assert n >= 0;
  str result = "";
  for int i = 0; i < n; i += 1 {
    result += s;
  }
  return result;
}

// Parsing.

err[float] StringParseFloat(str s) {
  float result = 0.0;
  float fraction = 1.0;
  bool negative = false;
  bool point = false;
  for int i = 0; i < s:len(); i += 1 {
    int b = s:byte(i);
    if b == 45 && i == 0 {
      negative = true;
    } else if b == 46 && !point {
      point = true;
    } else if b == 95 {
    } else if b >= 48 && b <= 57 {
      float digit = (b - 48):float();
      if point {
        fraction = fraction * 0.1;
        result = result + digit * fraction;
      } else {
        result = result * 10.0 + digit;
      }
    } else {
      return new err[float] "INVALID_FORMAT";
    }
  }
  return -result if negative else result;
}

err[int] StringParseInteger(str s) {
  int result = 0;
  bool negative = false;
  for int i = 0; i < s:len(); i += 1 {
    int b = s:byte(i);
    if b == 45 && i == 0 {
      negative = true;
    } else if b == 95 {
    } else if b >= 48 && b <= 57 {
      result = result * 10 + b - 48;
    } else {
      return new err[int] "INVALID_FORMAT";
    }
  }
  return -result if negative else result;
}

// Random values and UUIDs.

str UUIDGenerate() {
  str digits = "0123456789abcdef";
  str result = "";
  for int i = 0; i < 36; i += 1 {
    if i == 8 || i == 13 || i == 18 || i == 23 {
      result += "-";
    } else if i == 14 {
      result += "4";
    } else if i == 19 {
      result += digits[RandomInt(8, 11)];
    } else {
      result += digits[RandomInt(0, 15)];
    }
  }
  return result;
}

// Paths.

str PathTrimTrailingSlash(str x) {
  if StringEndsWith(x, "/") {
    return x:slice(0, x:len() - 1);
  }
  return x;
}

str PathEnsureTrailingSlash(str x) {
  if StringEndsWith(x, "/") {
    return x;
  }
  return x + "/";
}

str PathGetLeadingDirectories(str path) {
  int i = StringFindLast(path, "/");
  if i == -1 {
    return "";
  }
  return path:slice(0, i);
}

// Integers.

int IntegerModulo(int x, int y) {
  assert y >= 1;
  int r = x - x / y * y;
  if r < 0 {
    r += y;
  }
  return r;
}

int IntegerAbsolute(int x) {
  return -x if x < 0 else x;
}

int IntegerMaximum(int a, int b) {
  return a if a > b else b;
}

int IntegerMinimum(int a, int b) {
  return a if a < b else b;
}

int IntegerClamp(int x, int min, int max) {
  assert min <= max;
  if x < min {
    return min;
  }
  if x > max {
    return max;
  }
  return x;
}

int IntegerCountLeastSignificantZeroBits(int x) {
  int count = 0;
  while count < 64 && ((x >> count) & 1) == 0 {
    count += 1;
  }
  return count;
}

int IntegerCountLeastSignificantOneBits(int x) {
  int count = 0;
  while count < 64 && ((x >> count) & 1) == 1 {
    count += 1;
  }
  return count;
}

int IntegerCountMostSignificantZeroBits(int x) {
  int count = 0;
  while count < 64 && ((x >> (63 - count)) & 1) == 0 {
    count += 1;
  }
  return count;
}

int IntegerCountMostSignificantOneBits(int x) {
  int count = 0;
  while count < 64 && ((x >> (63 - count)) & 1) == 1 {
    count += 1;
  }
  return count;
}

int IntegerCountOneBits(int x) {
  int count = 0;
  for int i = 0; i < 64; i += 1 {
    count += (x >> i) & 1;
  }
  return count;
}

// Floats.

float MathLinearRemap(float x, float fromStart, float fromEnd, float toStart, float toEnd) {
  return (x - fromStart) / (fromEnd - fromStart) * (toEnd - toStart) + toStart;
}

float MathSign(float x) {
  if x == 0.0 {
    return 0.0;
  }
  if x > 0.0 {
    return 1.0;
  }
  return -1.0;
}

float FloatAbsolute(float x) {
  return x if x >= 0.0 else -x;
}

float FloatMaximum(float x, float y) {
  return x if x >= y else y;
}

float FloatMinimum(float x, float y) {
  return x if x <= y else y;
}

float FloatClamp(float x, float min, float max) {
  assert min <= max;
  if x <= min {
    return min;
  }
  if x >= max {
    return max;
  }
  return x;
}

float FloatClamp01(float x) {
  return FloatClamp(x, 0.0, 1.0);
}

float RandomFloat(float min, float max) {
  assert min <= max;
  return RandomInt(0, 1000000000):float() / 1000000000.0 * (max - min) + min;
}

float RandomFloat01() {
  return RandomFloat(0.0, 1.0);
}

// UTF-8.

int _StringUTF8CodepointLength(int c) {
  if (c & 128) == 0 {
    return 1;
  }
  if (c & 224) == 192 {
    return 2;
  }
  if (c & 240) == 224 {
    return 3;
  }
  if (c & 248) == 240 {
    return 4;
  }
  return 0;
}

int StringUTF8Advance(str x, int i) {
  if i == -1 {
    return -1;
  }
  int length = _StringUTF8CodepointLength(x:byte(i));
  if length == 0 || i + length > x:len() {
    return -1;
  }
  return i + length;
}

int StringUTF8Retreat(str x, int i) {
  if i == -1 {
    return -1;
  }
  assert i >= 1 && i <= x:len();
  int start = i - 1;
  while start > 0 && (x:byte(start) & 192) == 128 {
    start -= 1;
  }
  if StringUTF8Advance(x, start) != i {
    return -1;
  }
  return start;
}

int StringUTF8Count(str x) {
  int count = 0;
  int i = 0;
  while i < x:len() {
    i = StringUTF8Advance(x, i);
    if i == -1 {
      return -1;
    }
    count += 1;
  }
  return count;
}

int StringUTF8Decode(str x, int i) {
  if i == -1 {
    return 0xFFFD;
  }
  int first = x:byte(i);
  int length = _StringUTF8CodepointLength(first);
  if length == 0 || i + length > x:len() {
    return 0xFFFD;
  }
  if length == 1 {
    return first;
  }
  int value = first & (255 >> (length + 1));
  for int k = 1; k < length; k += 1 {
    int next = x:byte(i + k);
    if (next & 192) != 128 {
      return 0xFFFD;
    }
    value = (value << 6) | (next & 63);
  }
  return value;
}

str StringUTF8Encode(int value) {
  if value < 0x80 {
    return value:str();
  }
  if value < 0x800 {
    return (192 | (value >> 6)):str() + (128 | (value & 63)):str();
  }
  if value < 0x10000 {
    return (224 | (value >> 12)):str() + (128 | ((value >> 6) & 63)):str() + (128 | (value & 63)):str();
  }
  if value < 0x200000 {
    return (240 | (value >> 18)):str() + (128 | ((value >> 12) & 63)):str() + (128 | ((value >> 6) & 63)):str() +
           (128 | (value & 63)):str();
  }
  return StringUTF8Encode(0xFFFD);
}
)BASE";
// The length in bytes without the terminating null, which sizeof counts: for a text of "abc"
// sizeof gives 4 and the length is 3. This works only while the text is declared as an array; with
// a pointer, sizeof would give the pointer's size instead. Being computed by the compiler, it
// follows each edit of the text by itself. The raw string begins right after its opening
// delimiter, so the first byte is the v of void, and the line break after the last closing brace
// is part of the length.
const uint64_t ScriptBaseModuleLength = sizeof ScriptBaseModuleText - 1;
