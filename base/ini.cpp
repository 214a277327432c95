// INI tokenizer and writer.
#include "base/ini.h"

namespace {

// Splits INI text into lines by moving a cursor through the buffer and recording pointers and
// lengths, and turns such a record back into text. IniReadLine chooses the kind of line by its
// first character, moves past the delimiters, and only then writes terminating zeros, so the zeros
// do not disturb the scan. A header line is told by key and value lengths both being 0, which
// IniWriteLine relies on. Empty pieces share this one byte, which must stay 0.
char IniEmpty[1] = {0};

// Bytes from p up to the first of the stop bytes, or to the end of the text.
uint64_t IniSpan(const char *p, uint64_t left, char stop1, char stop2, bool stopAtZero) {
  uint64_t n = 0;
  while (n < left && p[n] != stop1 && p[n] != stop2 && !(stopAtZero && p[n] == 0)) n++;
  return n;
}

void IniAdvance(IniState *state, uint64_t count) {
  state->cursor += count;
  state->bytesLeft -= count;
}

// Consumes a line feed at the cursor; a 0 byte is not consumed.
void IniConsumeLineFeed(IniState *state) {
  if (state->bytesLeft && *state->cursor == '\n') IniAdvance(state, 1);
}

void IniTerminate(char **piece, uint64_t length) {
  // An empty piece may still be a null pointer, such as the section before the first header, so
  // nothing is written through it.
  if (length)
    (*piece)[length] = 0;
  else
    *piece = IniEmpty;
}

}  // namespace

IniState IniStateForText(char *text, uint64_t length) {
  IniState state = {};
  state.cursor = text;
  state.bytesLeft = length;
  return state;
}

bool IniReadLine(IniState *state, bool terminate) {
  while (state->bytesLeft && (*state->cursor == ' ' || *state->cursor == '\r' || *state->cursor == '\n'))
    IniAdvance(state, 1);
  if (!state->bytesLeft) return false;

  char first = *state->cursor;
  if (first == ';') {
    state->key = state->cursor;
    state->keyLength = IniSpan(state->cursor, state->bytesLeft, '\n', '\n', true);
    state->valueLength = 0;
    IniAdvance(state, state->keyLength);
    IniConsumeLineFeed(state);
  } else if (first == '[') {
    IniAdvance(state, 1);
    state->section = state->cursor;
    state->sectionLength = IniSpan(state->cursor, state->bytesLeft, ']', ']', true);
    state->keyLength = state->valueLength = 0;
    IniAdvance(state, state->sectionLength);
    if (state->bytesLeft && *state->cursor == ']') IniAdvance(state, 1);
  } else {
    state->key = state->cursor;
    // Not stopping at a 0 byte guarantees progress when the line before ended at one, since that
    // byte then begins this key.
    state->keyLength = IniSpan(state->cursor, state->bytesLeft, '=', '\n', false);
    IniAdvance(state, state->keyLength);
    // Clears the length left by the line before, for a key without '='.
    state->valueLength = 0;
    if (state->bytesLeft && *state->cursor == '=') {
      IniAdvance(state, 1);
      state->value = state->cursor;
      state->valueLength = IniSpan(state->cursor, state->bytesLeft, '\n', '\n', true);
      IniAdvance(state, state->valueLength);
    }
    IniConsumeLineFeed(state);
  }

  if (terminate) {
    IniTerminate(&state->section, state->sectionLength);
    IniTerminate(&state->key, state->keyLength);
    IniTerminate(&state->value, state->valueLength);
  }
  return true;
}

namespace {

struct IniOutput {
  char *bytes;
  uint64_t capacity;
  uint64_t stored;
};

void IniPut(IniOutput *out, const char *bytes, uint64_t count) {
  // Output beyond the capacity is dropped: "a=1" and its line feed need 4 bytes, and a capacity of
  // 3 stores 3.
  for (uint64_t i = 0; i < count && out->stored < out->capacity; i++) out->bytes[out->stored++] = bytes[i];
}

}  // namespace

uint64_t IniWriteLine(const IniState *state, char *output, uint64_t capacity) {
  IniOutput out = {output, capacity, 0};
  if (state->keyLength == 0 && state->valueLength == 0) {
    IniPut(&out, "\n[", 2);
    IniPut(&out, state->section, state->sectionLength);
    IniPut(&out, "]\n", 2);
    return out.stored;
  }
  if (state->key[0] == '[') return 0;
  IniPut(&out, state->key, state->keyLength);
  if (state->key[0] != ';') IniPut(&out, "=", 1);
  IniPut(&out, state->value, state->valueLength);
  IniPut(&out, "\n", 1);
  return out.stored;
}
