// INI text: a line-at-a-time reader that works in place on the caller's
// buffer and never allocates, and the matching bounded line writer.
#pragma once
#include <stdint.h>

// The caller zeroes it, points cursor at the text and sets bytesLeft. The text
// must be writable and followed by one spare byte holding 0, because
// terminating in place may write just past the last line. The section carries
// over from line to line; before the first header it is empty.
struct IniState {
  char *cursor;
  char *section;
  char *key;    // the key, or the whole comment line including ';'
  char *value;
  uint64_t bytesLeft;
  uint64_t sectionLength;
  uint64_t keyLength;
  uint64_t valueLength;
};

IniState IniStateForText(char *text, uint64_t length);

// Reads the next non-blank line; false when only blanks (space, CR, LF) or
// nothing remain. Nothing is trimmed. With terminate, section, key and value
// become zero-terminated strings (empty ones point at a shared "").
bool IniReadLine(IniState *state, bool terminate);

// Writes the line the state describes (a header when key and value are both
// empty, else key=value, or a comment alone) into at most capacity bytes and
// returns the bytes stored; 0 for a key starting with '['.
uint64_t IniWriteLine(const IniState *state, char *output, uint64_t capacity);
