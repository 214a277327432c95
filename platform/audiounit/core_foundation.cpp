// Core Foundation values: reference counting, strings, data, numbers,
// dictionaries with string keys, file URLs and the bundle of the calling code.
#include "platform/audiounit/core_foundation.h"

#include <dlfcn.h>
#include <math.h>
#include <mutex>
#include <stdlib.h>
#include <string.h>

#include "platform/audiounit/bundle.h"

// Implements reference-counted values as heap blocks that begin with a CFObject header, which lets
// one retain and release pair serve every type. ObjectNew makes a block with one reference owned
// by the caller, and the release that brings the count to zero runs the destroy function stored in
// the header. Containers keep their own references: a dictionary retains keys and values, and a
// URL owns its path string. Accessors check the type ID first and give null, zero or false for a
// null or differently typed value. Constant strings and the bundle of this code are made on demand
// and kept in static variables.
struct CFString {
  CFObject header;
  // Bytes without the terminator. The text may hold zero bytes inside, so comparisons go by this
  // length and not by strlen.
  CFIndex length;
  char *text;  // zero-terminated
};

struct CFData {
  CFObject header;
  CFIndex length;
  uint8_t *bytes;
};

struct CFNumber {
  CFObject header;
  // Tells which union member holds the value; reading goes through this type before converting.
  CFNumberType type;
  union {
    int32_t s32;
    int64_t s64;
    float f32;
    double f64;
  } value;
};

struct CFDictionaryEntry {
  // The dictionary holds one reference to the key and one to the value for as long as the entry
  // exists.
  CFStringRef key;
  CFTypeRef value;
};

struct CFDictionary {
  CFObject header;
  // The first count entries are in use; capacity is the number allocated, and count never exceeds
  // it.
  CFIndex count, capacity;
  CFDictionaryEntry *entries;
};

struct CFURL {
  CFObject header;
  CFStringRef path;
};

struct CFBundle {
  CFObject header;
  CFStringRef identifier;
  CFStringRef path;  // the object file
};

// References are const for callers, yet the count behind them has to change. The cast relies on
// the header being the first field of each value type.
static CFObject *Header(CFTypeRef value) { return const_cast<CFObject *>(static_cast<const CFObject *>(value)); }

// The size is that of the whole value type, whose first field must be the header. The zeroed
// memory matters to callers: fields they have not set yet read as null or 0.
static void *ObjectNew(size_t size, uint32_t typeID, void (*destroy)(CFObject *)) {
  CFObject *object = static_cast<CFObject *>(calloc(1, size));
  if (!object) return nullptr;
  object->typeID = typeID;
  object->retainCount = 1;
  object->destroy = destroy;
  return object;
}

CFTypeRef CFRetain(CFTypeRef value) {
  if (value) __atomic_add_fetch(&Header(value)->retainCount, 1, __ATOMIC_RELAXED);
  return value;
}

void CFRelease(CFTypeRef value) {
  if (!value) return;
  CFObject *object = Header(value);
  // Release ordering publishes this thread's writes, and acquire lets the thread that reaches zero
  // see those of the others before it destroys the value. With a count of 2, two releases on
  // different threads give 1 and 0, so exactly one of them calls destroy.
  if (__atomic_sub_fetch(&object->retainCount, 1, __ATOMIC_ACQ_REL) == 0) object->destroy(object);
}

CFTypeID CFGetTypeID(CFTypeRef value) { return value ? Header(value)->typeID : 0; }

// A momentary value: another thread may change the count before the caller looks at it.
CFIndex CFGetRetainCount(CFTypeRef value) {
  return value ? __atomic_load_n(&Header(value)->retainCount, __ATOMIC_RELAXED) : 0;
}

// ====== Strings ======

static void StringDestroy(CFObject *object) {
  free(reinterpret_cast<CFString *>(object)->text);
  free(object);
}

CFStringRef CFStringCreateWithBytes(const uint8_t *bytes, CFIndex length) {
  if (length < 0 || (length && !bytes)) return nullptr;
  CFString *string = static_cast<CFString *>(ObjectNew(sizeof(CFString), kCFStringTypeID, StringDestroy));
  if (!string) return nullptr;
  // The extra byte holds the terminator, and it also keeps the request above zero for an empty
  // string.
  string->text = static_cast<char *>(malloc(static_cast<size_t>(length) + 1));
  if (!string->text) {
    // Plain free is enough, as nothing but the block itself has been allocated.
    free(string);
    return nullptr;
  }
  if (length) memcpy(string->text, bytes, static_cast<size_t>(length));
  string->text[length] = 0;
  string->length = length;
  return string;
}

CFStringRef CFStringCreateWithCString(const char *text) {
  if (!text) return nullptr;
  return CFStringCreateWithBytes(reinterpret_cast<const uint8_t *>(text), static_cast<CFIndex>(strlen(text)));
}

// Constant strings: a list that only grows, searched under its lock.
struct ConstantString {
  ConstantString *next;
  CFStringRef string;
};

// Does nothing, so that even a count that did reach zero would leave the list entry pointing at a
// live string.
static void ConstantDestroy(CFObject *) {}

CFStringRef CFStringMakeConstant(const char *text) {
  static std::mutex lock;
  static ConstantString *constants = nullptr;
  if (!text) return nullptr;
  // Held over both the search and the insertion; otherwise two threads could each miss the same
  // text and add it twice, and equal constants would no longer share one pointer.
  std::lock_guard<std::mutex> guard(lock);
  size_t length = strlen(text);
  for (ConstantString *entry = constants; entry; entry = entry->next)
    if (static_cast<size_t>(entry->string->length) == length && memcmp(entry->string->text, text, length) == 0)
      return entry->string;
  ConstantString *entry = static_cast<ConstantString *>(malloc(sizeof(ConstantString)));
  CFString *string = const_cast<CFString *>(CFStringCreateWithCString(text));
  if (!entry || !string) {
    // Either allocation may be the one that failed; free and CFRelease both accept null, so one
    // path covers both cases.
    free(entry);
    CFRelease(string);
    return nullptr;
  }
  // Far from zero, so no balance of retains and releases ever destroys it.
  string->header.retainCount = INT32_MAX / 2;
  string->header.destroy = ConstantDestroy;
  entry->string = string;
  entry->next = constants;
  constants = entry;
  return string;
}

// The check behind the accessors. It reads the header, so a non-null pointer must still point to a
// live value of some type.
static bool IsType(CFTypeRef value, CFTypeID type) { return value && Header(value)->typeID == type; }

const char *CFStringGetCStringPtr(CFStringRef string) {
  return IsType(string, kCFStringTypeID) ? string->text : nullptr;
}

CFIndex CFStringGetLength(CFStringRef string) { return IsType(string, kCFStringTypeID) ? string->length : 0; }

bool CFStringGetCString(CFStringRef string, char *buffer, CFIndex bufferSize) {
  // The terminator needs a byte too: a string of length 5 is refused with bufferSize 5 and copied
  // with 6. On refusal the buffer is left untouched.
  if (!IsType(string, kCFStringTypeID) || !buffer || bufferSize <= string->length) return false;
  memcpy(buffer, string->text, static_cast<size_t>(string->length) + 1);
  return true;
}

// Two nulls are not equal here: anything that is not a string makes the result false.
bool CFStringEqual(CFStringRef a, CFStringRef b) {
  if (!IsType(a, kCFStringTypeID) || !IsType(b, kCFStringTypeID)) return false;
  return a->length == b->length && memcmp(a->text, b->text, static_cast<size_t>(a->length)) == 0;
}

// ====== Data ======

static void DataDestroy(CFObject *object) {
  free(reinterpret_cast<CFData *>(object)->bytes);
  free(object);
}

CFDataRef CFDataCreate(const uint8_t *bytes, CFIndex length) {
  if (length < 0 || (length && !bytes)) return nullptr;
  CFData *data = static_cast<CFData *>(ObjectNew(sizeof(CFData), kCFDataTypeID, DataDestroy));
  if (!data) return nullptr;
  // malloc(0) may return null, which would look like a failure; asking for one byte gives empty
  // data a real pointer.
  data->bytes = static_cast<uint8_t *>(malloc(length ? static_cast<size_t>(length) : 1));
  if (!data->bytes) {
    free(data);
    return nullptr;
  }
  if (length) memcpy(data->bytes, bytes, static_cast<size_t>(length));
  data->length = length;
  return data;
}

CFIndex CFDataGetLength(CFDataRef data) { return IsType(data, kCFDataTypeID) ? data->length : 0; }

const uint8_t *CFDataGetBytePtr(CFDataRef data) { return IsType(data, kCFDataTypeID) ? data->bytes : nullptr; }

// ====== Numbers ======

static void PlainDestroy(CFObject *object) { free(object); }

CFNumberRef CFNumberCreate(CFNumberType type, const void *value) {
  if (!value) return nullptr;
  // Rejects unknown types before allocating, since the type decides whether 4 or 8 bytes are read
  // from value.
  if (type != kCFNumberSInt32Type && type != kCFNumberSInt64Type && type != kCFNumberFloat32Type &&
      type != kCFNumberFloat64Type)
    return nullptr;
  CFNumber *number = static_cast<CFNumber *>(ObjectNew(sizeof(CFNumber), kCFNumberTypeID, PlainDestroy));
  if (!number) return nullptr;
  number->type = type;
  switch (type) {
    case kCFNumberSInt32Type: memcpy(&number->value.s32, value, 4); break;
    case kCFNumberSInt64Type: memcpy(&number->value.s64, value, 8); break;
    case kCFNumberFloat32Type: memcpy(&number->value.f32, value, 4); break;
    case kCFNumberFloat64Type: memcpy(&number->value.f64, value, 8); break;
  }
  return number;
}

// The fallback for a non-number is also a valid answer, so callers that need to tell them apart
// must check the type ID first.
CFNumberType CFNumberGetType(CFNumberRef number) {
  return IsType(number, kCFNumberTypeID) ? number->type : kCFNumberSInt32Type;
}

// Integers convert exactly within range; floating values convert to integers
// by truncation and count as exact only without a fraction and in range.
bool CFNumberGetValue(CFNumberRef number, CFNumberType type, void *value) {
  if (!IsType(number, kCFNumberTypeID) || !value) return false;
  bool isInteger = number->type == kCFNumberSInt32Type || number->type == kCFNumberSInt64Type;
  // Only meaningful when isInteger is true; for floating numbers the branches below use real
  // instead.
  int64_t integer = number->type == kCFNumberSInt32Type ? number->value.s32 : number->value.s64;
  double real = number->type == kCFNumberFloat32Type   ? number->value.f32
                : number->type == kCFNumberFloat64Type ? number->value.f64
                                                       : static_cast<double>(integer);
  switch (type) {
    case kCFNumberSInt32Type: {
      int32_t out = 0;
      bool exact;
      if (isInteger) {
        // Keeps the low 32 bits: 4294967297 stores 1 and returns false.
        out = static_cast<int32_t>(integer);
        exact = integer >= INT32_MIN && integer <= INT32_MAX;
      } else {
        exact = real >= INT32_MIN && real <= INT32_MAX && real == trunc(real);
        // The range test comes before the cast because converting an out-of-range double to an
        // integer is undefined. So 2.5 stores 2 and returns false, while 3e9 and NaN leave 0 and
        // return false.
        if (real >= INT32_MIN && real <= INT32_MAX) out = static_cast<int32_t>(real);
      }
      memcpy(value, &out, 4);
      return exact;
    }
    case kCFNumberSInt64Type: {
      int64_t out = 0;
      bool exact = true;
      if (isInteger) {
        out = integer;
      } else {
        // The upper bound is exclusive because 2^63 is one more than INT64_MAX, which a double
        // cannot hold exactly; the lower bound -2^63 is itself a valid int64_t.
        bool inRange = real >= -9223372036854775808.0 && real < 9223372036854775808.0;
        exact = inRange && real == trunc(real);
        if (inRange) out = static_cast<int64_t>(real);
      }
      memcpy(value, &out, 8);
      return exact;
    }
    case kCFNumberFloat32Type: {
      float out = static_cast<float>(real);
      memcpy(value, &out, 4);
      // A double 0.5 survives the trip and returns true, 0.1 does not. NaN never equals itself, so
      // the second test counts it as converted.
      return static_cast<double>(out) == real || real != real;
    }
    case kCFNumberFloat64Type: {
      memcpy(value, &real, 8);
      // Casting back reveals rounding: 9007199254740993 (2^53 + 1) becomes 9007199254740992 as a
      // double and returns false.
      return !isInteger || static_cast<int64_t>(real) == integer;
    }
  }
  return false;
}

// ====== Dictionaries ======

static void DictionaryDestroy(CFObject *object) {
  CFDictionary *dictionary = reinterpret_cast<CFDictionary *>(object);
  for (CFIndex i = 0; i < dictionary->count; i++) {
    CFRelease(dictionary->entries[i].key);
    CFRelease(dictionary->entries[i].value);
  }
  free(dictionary->entries);
  free(dictionary);
}

// The zeroed block already is an empty dictionary: the first insertion finds count equal to
// capacity and allocates the entries.
CFMutableDictionaryRef CFDictionaryCreateMutable() {
  return static_cast<CFDictionary *>(ObjectNew(sizeof(CFDictionary), kCFDictionaryTypeID, DictionaryDestroy));
}

// A linear search giving the index or -1. Keys stay unique because CFDictionarySetValue searches
// here before it appends. The caller has checked the dictionary's type.
static CFIndex DictionaryFind(CFDictionaryRef dictionary, const char *key, CFIndex length) {
  for (CFIndex i = 0; i < dictionary->count; i++) {
    CFStringRef stored = dictionary->entries[i].key;
    if (stored->length == length && memcmp(stored->text, key, static_cast<size_t>(length)) == 0) return i;
  }
  return -1;
}

bool CFDictionarySetValue(CFMutableDictionaryRef dictionary, CFStringRef key, CFTypeRef value) {
  if (!IsType(dictionary, kCFDictionaryTypeID) || !IsType(key, kCFStringTypeID) || !value) return false;
  CFIndex index = DictionaryFind(dictionary, key->text, key->length);
  if (index >= 0) {
    // Retain before release: when the same value is stored again and the dictionary holds its last
    // reference, the other order would destroy it. The entry keeps its original key and position.
    CFRetain(value);
    CFRelease(dictionary->entries[index].value);
    dictionary->entries[index].value = value;
    return true;
  }
  if (dictionary->count == dictionary->capacity) {
    // Capacity runs 8, 16, 32 and so on, so the array is seldom moved.
    CFIndex capacity = dictionary->capacity ? dictionary->capacity * 2 : 8;
    void *grown = realloc(dictionary->entries, static_cast<size_t>(capacity) * sizeof(CFDictionaryEntry));
    // A failed realloc leaves the old array valid; because the field is not yet overwritten and
    // nothing has been retained, the dictionary stays as it was.
    if (!grown) return false;
    dictionary->entries = static_cast<CFDictionaryEntry *>(grown);
    dictionary->capacity = capacity;
  }
  dictionary->entries[dictionary->count].key = static_cast<CFStringRef>(CFRetain(key));
  dictionary->entries[dictionary->count].value = CFRetain(value);
  dictionary->count++;
  return true;
}

bool CFDictionarySetValueForText(CFMutableDictionaryRef dictionary, const char *key, CFTypeRef value) {
  CFStringRef string = CFStringCreateWithCString(key);
  if (!string) return false;
  bool stored = CFDictionarySetValue(dictionary, string, value);
  // Drops only the local reference. A new entry has retained the string; when the key existed
  // already, this frees it.
  CFRelease(string);
  return stored;
}

CFTypeRef CFDictionaryGetValue(CFDictionaryRef dictionary, CFStringRef key) {
  if (!IsType(dictionary, kCFDictionaryTypeID) || !IsType(key, kCFStringTypeID)) return nullptr;
  CFIndex index = DictionaryFind(dictionary, key->text, key->length);
  return index >= 0 ? dictionary->entries[index].value : nullptr;
}

CFTypeRef CFDictionaryGetValueForText(CFDictionaryRef dictionary, const char *key) {
  if (!IsType(dictionary, kCFDictionaryTypeID) || !key) return nullptr;
  CFIndex index = DictionaryFind(dictionary, key, static_cast<CFIndex>(strlen(key)));
  return index >= 0 ? dictionary->entries[index].value : nullptr;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary) {
  return IsType(dictionary, kCFDictionaryTypeID) ? dictionary->count : 0;
}

// Either out pointer may be null when that half is not wanted. The results are borrowed, so retain
// them to keep them beyond the entry's life.
bool CFDictionaryGetEntry(CFDictionaryRef dictionary, CFIndex index, CFStringRef *key, CFTypeRef *value) {
  if (!IsType(dictionary, kCFDictionaryTypeID) || index < 0 || index >= dictionary->count) return false;
  if (key) *key = dictionary->entries[index].key;
  if (value) *value = dictionary->entries[index].value;
  return true;
}

// ====== URLs and bundles ======

static void URLDestroy(CFObject *object) {
  CFRelease(reinterpret_cast<CFURL *>(object)->path);
  free(object);
}

CFURLRef CFURLCreateWithFileSystemPath(const char *path) {
  CFStringRef string = CFStringCreateWithCString(path);
  if (!string) return nullptr;
  CFURL *url = static_cast<CFURL *>(ObjectNew(sizeof(CFURL), kCFURLTypeID, URLDestroy));
  if (!url) {
    CFRelease(string);
    return nullptr;
  }
  // The URL takes over the reference from the create call without another retain, and URLDestroy
  // gives it back.
  url->path = string;
  return url;
}

const char *CFURLGetFileSystemPath(CFURLRef url) { return IsType(url, kCFURLTypeID) ? url->path->text : nullptr; }

// The bundle of the object holding this copy of the code, made once. Bundles
// live as long as the process.
static CFBundle *OwnBundle() {
  // A static local is initialised once even with several threads calling. A null result is kept as
  // well, so a failed read of Info.ini is not tried again.
  static CFBundle *bundle = [] {
    Dl_info where;
    // Looks up the loaded object that contains this function's own address, which yields the
    // plug-in's file and not the host's when the code is linked into the plug-in.
    if (!dladdr(reinterpret_cast<void *>(&OwnBundle), &where) || !where.dli_fname) return static_cast<CFBundle *>(nullptr);
    BundleInfo info;
    if (BundleInfoRead(where.dli_fname, &info) != BUNDLE_INFO_OK) return static_cast<CFBundle *>(nullptr);
    CFBundle *made = static_cast<CFBundle *>(ObjectNew(sizeof(CFBundle), kCFBundleTypeID, PlainDestroy));
    if (!made) return made;
    made->identifier = CFStringCreateWithCString(info.identifier);
    made->path = CFStringCreateWithCString(where.dli_fname);
    if (!made->identifier || !made->path) {
      // One of the two may be null, which CFRelease ignores. The block is then freed directly, as
      // PlainDestroy would not release these strings.
      CFRelease(made->identifier);
      CFRelease(made->path);
      free(made);
      return static_cast<CFBundle *>(nullptr);
    }
    return made;
  }();
  return bundle;
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier) {
  CFBundle *bundle = OwnBundle();
  // Only the caller's own bundle can be found; other identifiers, and null, give null.
  return bundle && CFStringEqual(bundle->identifier, identifier) ? bundle : nullptr;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
  return IsType(bundle, kCFBundleTypeID) ? CFURLCreateWithFileSystemPath(bundle->path->text) : nullptr;
}
