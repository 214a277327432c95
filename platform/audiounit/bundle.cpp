// The description of a component's bundle: the "Info.ini" file beside its
// object file, parsed into the identifier, the component description and the factory.
#include "platform/audiounit/bundle.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>

#include "base/file.h"
#include "base/ini.h"

// Larger description files are not ones a bundle holds.
constexpr uint64_t BUNDLE_INFO_SIZE_MAX = 64 * 1024;

// The key is a counted span, not a zero-terminated string, so the lengths must agree before the
// bytes are compared. Case matters: "Type" does not match "type".
static bool KeyIs(const IniState &state, const char *key) {
  return state.keyLength == strlen(key) && memcmp(state.key, key, state.keyLength) == 0;
}

// A line without '=' has no value at all (null, length 0).
static bool TextTake(const IniState &state, char *text) {
  // Equality is refused too, because the closing zero needs a byte. An overlong text fails the
  // parse instead of being cut.
  if (state.valueLength >= BUNDLE_TEXT_MAX) return false;
  if (state.valueLength) memcpy(text, state.value, state.valueLength);
  text[state.valueLength] = 0;
  return true;
}

// Packs the bytes in the order FourCharCode uses, so "aumu" gives 0x61756D75, equal to
// kAudioUnitType_MusicDevice.
static bool CodeTake(const IniState &state, OSType *code) {
  if (state.valueLength != 4) return false;
  // Unsigned bytes keep a character above 0x7F from sign-extending over the higher bytes.
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(state.value);
  *code = (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
          (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
  return true;
}

static bool NumberTake(const IniState &state, uint32_t *number) {
  // Ten digits is the length of UINT32_MAX, so the 64-bit sum cannot overflow; 4294967296 gets
  // past this test and is caught by the range check below.
  if (state.valueLength == 0 || state.valueLength > 10) return false;
  uint64_t value = 0;
  for (uint64_t i = 0; i < state.valueLength; i++) {
    if (state.value[i] < '0' || state.value[i] > '9') return false;
    value = value * 10 + static_cast<uint64_t>(state.value[i] - '0');
  }
  if (value > UINT32_MAX) return false;
  *number = static_cast<uint32_t>(value);
  return true;
}

BundleInfoStatus BundleInfoParse(const char *text, uint64_t length, BundleInfo *info) {
  // The optional name and version stay empty and 0 when their lines are absent.
  memset(info, 0, sizeof(*info));
  if (length > BUNDLE_INFO_SIZE_MAX) return BUNDLE_INFO_UNREADABLE;
  // The line reader takes a zero byte for the end of the text; no description holds one.
  if (length && memchr(text, 0, length)) return BUNDLE_INFO_MALFORMED;
  // The reader works in place and may write one byte past the text.
  char *copy = static_cast<char *>(malloc(length + 1));
  if (!copy) return BUNDLE_INFO_UNREADABLE;
  if (length) memcpy(copy, text, length);
  copy[length] = 0;
  IniState state = IniStateForText(copy, length);
  enum : uint32_t { HAS_IDENTIFIER = 1, HAS_TYPE = 2, HAS_SUBTYPE = 4, HAS_MANUFACTURER = 8, HAS_FACTORY = 16 };
  // One bit for each required key, so a repeated key counts once; its later value replaces the
  // earlier one.
  uint32_t found = 0;
  bool good = true;
  // The first bad value ends the loop, while unknown keys are passed over.
  while (good && IniReadLine(&state, false)) {
    if (state.keyLength && state.key[0] == ';') continue;
    if (KeyIs(state, "identifier")) {
      good = TextTake(state, info->identifier);
      found |= HAS_IDENTIFIER;
    } else if (KeyIs(state, "factory")) {
      good = TextTake(state, info->factory);
      found |= HAS_FACTORY;
    } else if (KeyIs(state, "name")) {
      good = TextTake(state, info->name);
    } else if (KeyIs(state, "type")) {
      good = CodeTake(state, &info->description.componentType);
      found |= HAS_TYPE;
    } else if (KeyIs(state, "subtype")) {
      good = CodeTake(state, &info->description.componentSubType);
      found |= HAS_SUBTYPE;
    } else if (KeyIs(state, "manufacturer")) {
      good = CodeTake(state, &info->description.componentManufacturer);
      found |= HAS_MANUFACTURER;
    } else if (KeyIs(state, "version")) {
      good = NumberTake(state, &info->version);
    }
  }
  // The values were copied into info, so no field points into this buffer.
  free(copy);
  constexpr uint32_t required = HAS_IDENTIFIER | HAS_TYPE | HAS_SUBTYPE | HAS_MANUFACTURER | HAS_FACTORY;
  // An identifier or factory line without a value sets its bit but leaves the text empty, hence
  // the two extra tests. The codes need none, as CodeTake accepts exactly four bytes.
  if (!good || found != required || !info->identifier[0] || !info->factory[0]) {
    memset(info, 0, sizeof(*info));
    return BUNDLE_INFO_MALFORMED;
  }
  return BUNDLE_INFO_OK;
}

bool BundleFolderOf(const char *path, char *folder, uint64_t capacity) {
  const char *slash = strrchr(path, '/');
  // The slash is kept so that a file name can be appended directly: "/a/b.so" gives "/a/". Without
  // a slash the folder is empty, and the name is then relative to the current directory.
  uint64_t length = slash ? static_cast<uint64_t>(slash - path) + 1 : 0;
  if (length + 1 > capacity) return false;
  memcpy(folder, path, length);
  folder[length] = 0;
  return true;
}

BundleInfoStatus BundleInfoRead(const char *objectPath, BundleInfo *info) {
  // Cleared here as well, since the early returns never reach BundleInfoParse.
  memset(info, 0, sizeof(*info));
  char path[4096];
  // The 8 bytes held back are for "Info.ini". The longest folder is 4087 characters, and with the
  // name and the closing zero it fills the 4096 exactly.
  if (!BundleFolderOf(objectPath, path, sizeof(path) - 8)) return BUNDLE_INFO_UNREADABLE;
  strcat(path, "Info.ini");
  FileHandle file = FileOpenRegular(path, O_RDONLY);
  if (!FileHandleIsValid(file)) return BUNDLE_INFO_UNREADABLE;
  uint64_t size = 0;
  char *text = nullptr;
  // The order matters: the size is limited before it is used to allocate, so at most 65537 bytes
  // are requested, and text stays null if an earlier step fails.
  bool read = FileGetSize(file, &size) && size <= BUNDLE_INFO_SIZE_MAX &&
              (text = static_cast<char *>(malloc(size + 1))) != nullptr && FileReadExact(file, text, size);
  FileClose(file);
  BundleInfoStatus status = read ? BundleInfoParse(text, size, info) : BUNDLE_INFO_UNREADABLE;
  // BundleInfoParse works on its own copy, so the text can go now; free accepts the null left by a
  // failed read.
  free(text);
  return status;
}
