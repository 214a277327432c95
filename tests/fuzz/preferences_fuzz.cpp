// Fuzz target for the preferences file: arbitrary file bodies, reads of a few
// keys, then one write, checked to read back, to leave other keys alone and to be stable.
#include "base/ini.h"
#include "base/preferences.h"
#include "base/widestring.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

// Input layout: flags byte, key byte, value length byte, the value bytes, then
// the file body.
//   flags bit 0: no file at all
//   flags bits 1, 5 and 6 all set: pad the body with comment lines up to
//                the read limit or beyond, by bits 2-3; such a file must be
//                left alone (files just under the limit are not fuzzed, as
//                every read of one parses a megabyte)
//   flags bit 4: every odd value character gets 0x100 added, so it only
//                narrows to its byte
//   key byte below 0x80 picks a fixed key, else a run of key characters taken
//   from the body, so existing keys get replaced.

namespace {

std::string FuzzHome;
std::string FuzzPath;

void FuzzCheck(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "preferences_fuzz: invariant broken: %s\n", what);
  abort();
}

void FuzzRemoveHome() {
  std::error_code ignored;
  std::filesystem::remove_all(FuzzHome, ignored);
}

struct FuzzFile {
  bool exists;
  std::string bytes;
};

FuzzFile FuzzFileRead() {
  FuzzFile file = {false, {}};
  FILE *in = fopen(FuzzPath.c_str(), "rb");
  if (!in) return file;
  file.exists = true;
  char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof(chunk), in)) > 0) file.bytes.append(chunk, got);
  fclose(in);
  return file;
}

void FuzzFileWrite(const std::string &bytes) {
  FILE *out = fopen(FuzzPath.c_str(), "wb");
  FuzzCheck(out != nullptr, "the preferences file can be created");
  FuzzCheck(fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size(), "the preferences file can be written");
  fclose(out);
}

bool FuzzFileEqual(const FuzzFile &a, const FuzzFile &b) {
  return a.exists == b.exists && a.bytes == b.bytes;
}

bool FuzzIsKeyCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '-';
}

std::string FuzzChooseKey(uint8_t choice, const std::string &body) {
  static const char *const keys[] = {"Volume", "Theme", "a", "LastFolder", "Zoom", "Solvane", "EditorScale", "k"};
  if (choice < 0x80 || body.empty()) return keys[choice % (sizeof(keys) / sizeof(keys[0]))];
  size_t i = (choice & 0x7F) * body.size() / 0x80;
  while (i < body.size() && !FuzzIsKeyCharacter(body[i])) i++;
  size_t start = i;
  while (i < body.size() && i - start < 24 && FuzzIsKeyCharacter(body[i])) i++;
  if (i == start) return "Volume";
  return body.substr(start, i - start);
}

std::wstring FuzzWiden(const std::string &bytes) {
  std::wstring text;
  for (char c : bytes) text.push_back(static_cast<signed char>(c));
  return text;
}

// Prepends comment lines (already in written form) so the body reaches size.
std::string FuzzPad(const std::string &body, uint64_t size) {
  if (body.size() >= size) return body;
  std::string padded;
  padded.reserve(size);
  uint64_t remaining = size - body.size();
  while (remaining) {
    uint64_t line = remaining < 100 ? remaining : 100;
    if (line >= 2) {
      padded.push_back(';');
      padded.append(line - 2, 'x');
    }
    padded.push_back('\n');
    remaining -= line;
  }
  return padded + body;
}

// An upper bound on the size of the file PreferencesWrite produces: the body
// written back line by line, one header, one setting, and the value grown on
// every line with this key. Counting stops once it reaches the buffer size.
uint64_t FuzzRewriteBound(const std::string &body, const std::string &key, uint64_t valueLength) {
  std::vector<char> text(body.begin(), body.end());
  text.push_back(0);
  IniState state = IniStateForText(text.data(), body.size());
  std::vector<char> line(body.size() + 8);
  uint64_t total = 0, matches = 0;
  while (total < PREFERENCES_BUFFER_SIZE && IniReadLine(&state, true)) {
    total += IniWriteLine(&state, line.data(), line.size());
    if (state.keyLength && strcmp(state.key, key.c_str()) == 0) matches++;
  }
  return total + (sizeof("\n[Solvane]\n") - 1) + key.size() + valueLength + 2 + matches * valueLength;
}

struct FuzzValue {
  bool present;
  std::wstring text;
};

// Reads the key, and with withInteger also as a number, checking the two
// agree: the integer is the text converted like strtol and clamped to int.
FuzzValue FuzzRead(const std::wstring &key, bool withInteger) {
  FuzzValue value = {false, {}};
  const uint64_t extra = 16;
  wchar_t *text = PreferencesRead(key.c_str(), extra);
  int number = withInteger ? PreferencesReadInteger(key.c_str()) : 0;
  if (!text) {
    FuzzCheck(number == 0, "a missing key reads as 0");
    return value;
  }
  value.present = true;
  value.text = text;
  std::string bytes;
  for (wchar_t c : value.text) {
    FuzzCheck(c >= -128 && c <= 127, "read characters are sign-extended bytes");
    FuzzCheck(c != '\n', "a value holds no line feed");
    bytes.push_back(static_cast<char>(c));
  }
  for (uint64_t i = 0; i < extra / sizeof(wchar_t); i++)
    FuzzCheck(text[value.text.size() + 1 + i] == 0, "the extra room is zeroed");
  free(text);
  long long parsed = strtoll(bytes.c_str(), nullptr, 10);
  long long clamped = parsed > INT_MAX ? INT_MAX : parsed < INT_MIN ? INT_MIN : parsed;
  FuzzCheck(!withInteger || number == clamped, "the integer agrees with the text");
  return value;
}

bool FuzzValueEqual(const FuzzValue &a, const FuzzValue &b) {
  return a.present == b.present && a.text == b.text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  const char *tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/solvane-fuzz-home-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  FuzzCheck(mkdtemp(name.data()) != nullptr, "a temporary HOME can be made");
  FuzzHome = name.data();
  setenv("HOME", FuzzHome.c_str(), 1);
  std::filesystem::create_directories(FuzzHome + "/Library/Preferences");
  FuzzPath = FuzzHome + "/Library/Preferences/kovel.audio.ini";
  atexit(FuzzRemoveHome);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  uint8_t flags = data[0], keyChoice = data[1];
  size_t valueLength = data[2];
  if (valueLength > size - 3) valueLength = size - 3;
  std::string valueBytes(reinterpret_cast<const char *>(data + 3), valueLength);
  std::string body(reinterpret_cast<const char *>(data + 3 + valueLength), size - 3 - valueLength);

  bool noFile = flags & 1;
  bool large = (flags & 0x62) == 0x62;
  if (large) {
    static const uint64_t sizes[] = {PREFERENCES_READ_LIMIT, PREFERENCES_READ_LIMIT + 1,
                                     PREFERENCES_BUFFER_SIZE + 200000};
    body = FuzzPad(body, sizes[((flags >> 2) & 3) % 3]);
  }
  std::string key = FuzzChooseKey(keyChoice, body);
  std::wstring wideKey = FuzzWiden(key);

  // The value as the caller passes it, and what reading it back must give:
  // each character narrowed to its low byte, then widened again.
  std::wstring value, expected;
  bool storable = true;
  for (size_t i = 0; i < valueBytes.size(); i++) {
    wchar_t c = static_cast<signed char>(valueBytes[i]);
    if ((flags & 16) && (i & 1)) c += 0x100;
    if (c == 0) break;
    uint8_t narrowed = static_cast<uint8_t>(c & 0xFF);
    if (narrowed == 0 || narrowed == '\n') storable = false;
    value.push_back(c);
    expected.push_back(static_cast<signed char>(narrowed));
  }

  if (noFile)
    unlink(FuzzPath.c_str());
  else
    FuzzFileWrite(body);

  // Other keys whose values the write must not disturb: a fixed one and one
  // from the body. Every read loads the whole file, so reads are kept few, and
  // a large file only checks the write itself.
  std::vector<std::wstring> others;
  if (!large) {
    const char *fixed = keyChoice & 1 ? "Theme" : "Volume";
    if (key != fixed) others.push_back(FuzzWiden(fixed));
    std::string fromBody = FuzzChooseKey(0x80 | (keyChoice >> 1), body);
    if (fromBody != key && fromBody != fixed) others.push_back(FuzzWiden(fromBody));
    FuzzValue old = FuzzRead(wideKey, true);
    if (noFile || body.empty()) FuzzCheck(!old.present, "an empty or missing file holds no keys");
  }
  std::vector<FuzzValue> before;
  for (const std::wstring &other : others) before.push_back(FuzzRead(other, false));

  FuzzFile original = FuzzFileRead();
  PreferencesWrite(wideKey.c_str(), value.c_str());
  FuzzFile once = FuzzFileRead();

  bool readWhole = original.bytes.size() < PREFERENCES_READ_LIMIT;
  if (!storable || !readWhole) {
    FuzzCheck(FuzzFileEqual(once, original), "a refused write leaves the file alone");
  } else {
    bool fits = FuzzRewriteBound(original.bytes, key, expected.size()) < PREFERENCES_BUFFER_SIZE;
    bool changed = !FuzzFileEqual(once, original);
    FuzzCheck(once.exists, "a storable write creates the file");
    // A line with neither key nor value is written back as a copy of its
    // section header, so a small file can grow past the buffer; the write is
    // then dropped, which only a bound on the rewritten size can predict.
    if (fits || changed) {
      FuzzCheck(once.bytes.size() < PREFERENCES_BUFFER_SIZE, "a rewrite stays below the buffer size");
      FuzzValue now = FuzzRead(wideKey, true);
      FuzzCheck(now.present && now.text == expected, "the value reads back");
    }
  }
  for (size_t i = 0; i < others.size(); i++)
    FuzzCheck(FuzzValueEqual(FuzzRead(others[i], false), before[i]), "other keys keep their values");

  // Once written back the file is normalised, so the same write again must
  // reproduce it byte for byte (or be refused again for the same reason).
  PreferencesWrite(wideKey.c_str(), value.c_str());
  FuzzFile twice = FuzzFileRead();
  FuzzCheck(FuzzFileEqual(twice, once), "a repeated write leaves the file unchanged");
  return 0;
}
