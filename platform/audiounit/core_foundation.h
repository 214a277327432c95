// Core Foundation values as the saved state and the view location use them:
// reference-counted strings, numbers, data, dictionaries, URLs and bundles.
#pragma once
#include <stdint.h>

#include "platform/audiounit/audio_unit_types.h"

// Every value starts with this header. It carries its own release function,
// so a value made by one copy of this code (the plug-in's) can be released by
// another (the host's).
struct CFObject {
  uint32_t typeID;
  int32_t retainCount;  // changed atomically
  void (*destroy)(struct CFObject *object);
};

typedef const void *CFTypeRef;
typedef CFTypeRef CFPropertyListRef;
typedef uint64_t CFTypeID;
typedef int64_t CFIndex;

typedef const struct CFData *CFDataRef;
typedef const struct CFNumber *CFNumberRef;
typedef const struct CFDictionary *CFDictionaryRef;
typedef struct CFDictionary *CFMutableDictionaryRef;
typedef const struct CFBundle *CFBundleRef;

enum : CFTypeID {
  kCFStringTypeID = 7,
  kCFDataTypeID = 20,
  kCFNumberTypeID = 22,
  kCFDictionaryTypeID = 18,
  kCFURLTypeID = 29,
  kCFBundleTypeID = 31,
};

// Null does nothing. CFRetain returns its argument.
CFTypeRef CFRetain(CFTypeRef value);
void CFRelease(CFTypeRef value);
// 0 for null.
CFTypeID CFGetTypeID(CFTypeRef value);
CFIndex CFGetRetainCount(CFTypeRef value);

// Strings are UTF-8 bytes, copied in; null on a failed allocation.
CFStringRef CFStringCreateWithCString(const char *text);
CFStringRef CFStringCreateWithBytes(const uint8_t *bytes, CFIndex length);
// The zero-terminated UTF-8 text; valid while the string lives.
const char *CFStringGetCStringPtr(CFStringRef string);
CFIndex CFStringGetLength(CFStringRef string);  // bytes
// A constant string for the text, made once per text and kept for the whole
// process; retaining and releasing it changes nothing. Null on a failed allocation.
CFStringRef CFStringMakeConstant(const char *text);
#define CFSTR(text) CFStringMakeConstant("" text "")
// Copies the text with its terminator into buffer; false when it does not fit.
bool CFStringGetCString(CFStringRef string, char *buffer, CFIndex bufferSize);
bool CFStringEqual(CFStringRef a, CFStringRef b);

CFDataRef CFDataCreate(const uint8_t *bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef data);
const uint8_t *CFDataGetBytePtr(CFDataRef data);

enum CFNumberType : uint32_t {
  kCFNumberSInt32Type = 3,
  kCFNumberSInt64Type = 4,
  kCFNumberFloat32Type = 5,
  kCFNumberFloat64Type = 6,
};
// Keeps the value in the type it was made with.
CFNumberRef CFNumberCreate(CFNumberType type, const void *value);
CFNumberType CFNumberGetType(CFNumberRef number);
// Converts into the asked type; false when the conversion loses the value
// (the converted value is still stored).
bool CFNumberGetValue(CFNumberRef number, CFNumberType type, void *value);

// Dictionaries map string keys (compared by their text) to values; both are
// retained while stored.
CFMutableDictionaryRef CFDictionaryCreateMutable();
// Replaces the value of an existing key. False on a failed allocation or a
// key that is not a string.
bool CFDictionarySetValue(CFMutableDictionaryRef dictionary, CFStringRef key, CFTypeRef value);
// Null when the key is not there (or the dictionary is null); not retained.
CFTypeRef CFDictionaryGetValue(CFDictionaryRef dictionary, CFStringRef key);
// The same with the key given as UTF-8 text.
CFTypeRef CFDictionaryGetValueForText(CFDictionaryRef dictionary, const char *key);
bool CFDictionarySetValueForText(CFMutableDictionaryRef dictionary, const char *key, CFTypeRef value);
CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);
// The index-th entry in the order of insertion; false past the end.
bool CFDictionaryGetEntry(CFDictionaryRef dictionary, CFIndex index, CFStringRef *key, CFTypeRef *value);

// A file URL over a path (the file system's bytes).
CFURLRef CFURLCreateWithFileSystemPath(const char *path);
const char *CFURLGetFileSystemPath(CFURLRef url);

// A bundle is the loaded object (shared object or program) that holds the
// calling code, described by the "Info.ini" file in its folder
// (platform/audiounit/bundle.h). Returns that bundle when its identifier is
// the one asked for, else null. The bundle lives as long as the process; it
// is not released.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier);
// The URL of the bundle's object file; the caller releases it.
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
