// The preferences file "$HOME/Library/Preferences/kovel.audio.ini": every
// setting of both deliverables, in the section "Solvane". No cache: each read
// parses the file again and each write rewrites it whole.
#pragma once
#include <stdint.h>
#include <wchar.h>

constexpr uint64_t PREFERENCES_READ_LIMIT = 999999;     // bytes read from the file
constexpr uint64_t PREFERENCES_BUFFER_SIZE = 1000000;   // a rewrite must stay below this

// Writes the preferences file's path into buffer; false when HOME is unset or
// the path does not fit.
bool PreferencesPath(char *buffer, uint64_t size);

// The key's value in a zeroed allocation of extra + 4 × length + 4 bytes, so the
// caller can append extra / 4 characters; null when file, section or key is
// missing. Bytes are widened with sign extension. The caller frees it.
wchar_t *PreferencesRead(const wchar_t *key, uint64_t extra);
// The value converted like atoi (saturating instead of overflowing); 0 when absent.
int PreferencesReadInteger(const wchar_t *key);

// Sets the key in the product section and rewrites the file: a new file in
// the same folder renamed over it, under an exclusive lock on
// "kovel.audio.ini.lock" beside it, since the plug-in in several hosts and the
// standalone share the file. A symbolic link keeps its place and its target
// is rewritten. Does nothing when the folder is missing, when the file is not
// a regular file, when the read reached its limit (the file may hold
// more than was read), when the rewrite would fill the buffer, or when the
// value holds a byte that INI text cannot carry (line feed or 0).
void PreferencesWrite(const wchar_t *key, const wchar_t *value);
void PreferencesWriteNumber(const wchar_t *key, uint32_t number);
