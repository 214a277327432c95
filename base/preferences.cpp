// Preferences file: reading keys as text or numbers, and rewriting the file
// with one key set under a lock shared by every process.
#include "base/preferences.h"
#include "base/file.h"
#include "base/ini.h"
#include "base/widestring.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char PreferencesSection[] = "Solvane";
const char PreferencesLockSuffix[] = ".lock";

// Reads at most PREFERENCES_READ_LIMIT bytes of the file at path, terminated,
// into a new buffer of PREFERENCES_BUFFER_SIZE bytes. Null when the file
// cannot be opened or read; a writer (missingIsEmpty) reads a missing file
// as empty.
char *PreferencesLoad(const char *path, bool missingIsEmpty, uint64_t *length) {
  *length = 0;
  FileHandle file = FileOpenRegular(path, O_RDONLY);
  if (file < 0 && !(missingIsEmpty && errno == ENOENT)) return nullptr;
  char *text = static_cast<char *>(malloc(PREFERENCES_BUFFER_SIZE));
  uint64_t got = 0;
  bool read = text && (file < 0 || FileReadUpTo(file, text, PREFERENCES_READ_LIMIT, &got));
  FileClose(file);
  if (!read) {
    free(text);
    return nullptr;
  }
  text[got] = 0;
  *length = got;
  return text;
}

bool PreferencesIsProductSection(const IniState *line) {
  return line->sectionLength == sizeof(PreferencesSection) - 1 &&
         memcmp(line->section, PreferencesSection, sizeof(PreferencesSection) - 1) == 0;
}

// Byte comparison over the key's whole length (a key may hold a 0 byte).
bool PreferencesKeyEquals(const IniState *line, const char *key) {
  size_t length = strlen(key);
  return line->keyLength == length && memcmp(line->key, key, length) == 0;
}

// Finds the first line of the product section with this key.
bool PreferencesFind(char *text, uint64_t length, const char *key, IniState *line) {
  *line = IniStateForText(text, length);
  while (IniReadLine(line, true))
    if (PreferencesIsProductSection(line) && PreferencesKeyEquals(line, key)) return true;
  return false;
}

// Key and value narrowed to their low bytes; false when out of memory.
bool PreferencesNarrow(const wchar_t *key, const wchar_t *value, char **keyBytes, char **valueBytes) {
  *keyBytes = WideStringToBytes(key, WIDE_STRING_WHOLE);
  *valueBytes = value ? WideStringToBytes(value, WIDE_STRING_WHOLE) : nullptr;
  return *keyBytes && (!value || *valueBytes);
}

}  // namespace

bool PreferencesPath(char *buffer, uint64_t size) {
  const char *home = getenv("HOME");
  if (!home) return false;
  int n = snprintf(buffer, size, "%s/Library/Preferences/kovel.audio.ini", home);
  return n > 0 && static_cast<uint64_t>(n) < size;
}

wchar_t *PreferencesRead(const wchar_t *key, uint64_t extra) {
  char *keyBytes, *unused;
  if (!PreferencesNarrow(key, nullptr, &keyBytes, &unused)) {
    free(keyBytes);
    return nullptr;
  }
  char path[4096];
  uint64_t length;
  char *text = PreferencesPath(path, sizeof(path)) ? PreferencesLoad(path, false, &length) : nullptr;
  wchar_t *result = nullptr;
  IniState line;
  if (text && length && PreferencesFind(text, length, keyBytes, &line)) {
    result = static_cast<wchar_t *>(calloc(1, extra + 4 * line.valueLength + 4));
    if (result)
      for (uint64_t i = 0; i < line.valueLength; i++) result[i] = static_cast<signed char>(line.value[i]);
  }
  free(text);
  free(keyBytes);
  return result;
}

int PreferencesReadInteger(const wchar_t *key) {
  wchar_t *value = PreferencesRead(key, 0);
  if (!value) return 0;
  const wchar_t *p = value;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  int64_t number = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    number = number * 10 + (*p - '0');
    if (number > static_cast<int64_t>(INT32_MAX) + 1) number = static_cast<int64_t>(INT32_MAX) + 1;
  }
  free(value);
  if (negative) return static_cast<int>(-number);
  return number > INT32_MAX ? INT32_MAX : static_cast<int>(number);
}

void PreferencesWrite(const wchar_t *key, const wchar_t *value) {
  char *keyBytes, *valueBytes;
  if (!PreferencesNarrow(key, value, &keyBytes, &valueBytes)) {
    free(keyBytes);
    free(valueBytes);
    return;
  }
  uint64_t keyLength = strlen(keyBytes), valueLength = strlen(valueBytes);
  // A narrowed 0 or line feed would cut the value or inject lines on reading back.
  bool storable = keyLength && valueLength == WideStringLength(value) && !memchr(valueBytes, '\n', valueLength);

  // The rewrite goes to the link's target, and the lock lies beside it: the
  // file itself is replaced by each write, so it cannot carry the lock.
  char path[4096];
  char *target = storable && PreferencesPath(path, sizeof(path)) ? FilePathResolve(path) : nullptr;
  char *lockPath = target ? static_cast<char *>(malloc(strlen(target) + sizeof(PreferencesLockSuffix))) : nullptr;
  FileHandle lock = -1;
  if (lockPath) {
    strcpy(lockPath, target);
    strcat(lockPath, PreferencesLockSuffix);
    lock = FileLockExclusive(lockPath);
  }
  uint64_t length;
  char *text = lock >= 0 ? PreferencesLoad(target, true, &length) : nullptr;
  char *output = text ? static_cast<char *>(malloc(PREFERENCES_BUFFER_SIZE)) : nullptr;
  // A file that filled the read limit may have a tail we never saw: keep it.
  if (output && length < PREFERENCES_READ_LIMIT) {
    IniState setting = {};
    setting.key = keyBytes;
    setting.keyLength = keyLength;
    setting.value = valueBytes;
    setting.valueLength = valueLength;

    uint64_t stored = 0;
    bool inSection = false, written = false;
    IniState line = IniStateForText(text, length);
    while (stored < PREFERENCES_BUFFER_SIZE && IniReadLine(&line, true)) {
      if (PreferencesIsProductSection(&line)) {
        inSection = true;
        if (PreferencesKeyEquals(&line, keyBytes)) {
          line.value = valueBytes;
          line.valueLength = valueLength;
          written = true;
        }
      } else if (inSection && !written) {
        stored += IniWriteLine(&setting, output + stored, PREFERENCES_BUFFER_SIZE - stored);
        written = true;
      }
      stored += IniWriteLine(&line, output + stored, PREFERENCES_BUFFER_SIZE - stored);
    }
    if (!written) {
      if (!inSection) {
        IniState header = {};
        header.section = const_cast<char *>(PreferencesSection);
        header.sectionLength = sizeof(PreferencesSection) - 1;
        stored += IniWriteLine(&header, output + stored, PREFERENCES_BUFFER_SIZE - stored);
      }
      stored += IniWriteLine(&setting, output + stored, PREFERENCES_BUFFER_SIZE - stored);
    }
    if (stored < PREFERENCES_BUFFER_SIZE) FileWriteAtomic(target, output, stored);
  }
  FileClose(lock);
  free(lockPath);
  free(target);
  free(output);
  free(text);
  free(keyBytes);
  free(valueBytes);
}

void PreferencesWriteNumber(const wchar_t *key, uint32_t number) {
  wchar_t value[16];
  swprintf(value, 16, L"%u", number);
  PreferencesWrite(key, value);
}
