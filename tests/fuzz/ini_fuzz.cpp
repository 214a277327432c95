// Fuzz target for the INI reader and writer: every line read from arbitrary
// bytes is checked against the reading rules, and rewriting is checked to be bounded and stable.
#include "base/ini.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

// Input layout: one control byte (seeds the terminate pattern and the output
// capacities), then the INI text.

namespace {

void FuzzCheck(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "ini_fuzz: invariant broken: %s\n", what);
  abort();
}

// Small deterministic generator so one control byte drives a whole run.
struct FuzzRandom {
  uint32_t state;
};

uint32_t FuzzRandomNext(FuzzRandom *random) {
  uint32_t x = random->state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  random->state = x;
  return x;
}

bool IniIsBlank(char c) {
  return c == ' ' || c == '\r' || c == '\n';
}

// Bytes from offset up to the first stop byte or the end of the text.
uint64_t FuzzSpan(const char *text, uint64_t length, uint64_t offset, char stop1, char stop2, bool stopAtZero) {
  uint64_t n = offset;
  while (n < length && text[n] != stop1 && text[n] != stop2 && !(stopAtZero && text[n] == 0)) n++;
  return n - offset;
}

// The piece lies inside the text and still holds the original bytes; an empty
// piece may point anywhere, but a terminated one must read as "".
void FuzzCheckPiece(const char *piece, uint64_t length, uint64_t expectedOffset, const char *buffer,
                    const char *original, uint64_t textLength, bool terminate, const char *what) {
  FuzzCheck(length <= textLength, what);
  if (length == 0) {
    if (terminate) FuzzCheck(piece && piece[0] == 0, what);
    return;
  }
  FuzzCheck(piece >= buffer && piece + length <= buffer + textLength, what);
  FuzzCheck(static_cast<uint64_t>(piece - buffer) == expectedOffset, what);
  FuzzCheck(memcmp(piece, original + expectedOffset, length) == 0, what);
  if (terminate) FuzzCheck(piece[length] == 0, what);
}

// The number of bytes IniWriteLine stores given unlimited room.
uint64_t FuzzWrittenLength(const IniState *state, bool comment) {
  if (state->keyLength == 0 && state->valueLength == 0) return state->sectionLength + 4;
  if (comment) return state->keyLength + 1;
  return state->keyLength + 1 + state->valueLength + 1;
}

// Writes the line with several capacities: never more than the capacity, and
// always a prefix of the unbounded line.
void FuzzCheckWrite(const IniState *state, bool comment, FuzzRandom *random, std::vector<char> *out) {
  uint64_t full = FuzzWrittenLength(state, comment);
  char *exact = new char[full];
  uint64_t stored = IniWriteLine(state, exact, full);
  FuzzCheck(stored == full, "unbounded write stores the whole line");
  if (state->keyLength == 0 && state->valueLength == 0) {
    FuzzCheck(memcmp(exact, "\n[", 2) == 0 && memcmp(exact + full - 2, "]\n", 2) == 0, "header form");
    FuzzCheck(state->sectionLength == 0 || memcmp(exact + 2, state->section, state->sectionLength) == 0,
              "header holds the section");
  } else {
    FuzzCheck(exact[full - 1] == '\n', "line ends with a line feed");
    FuzzCheck(memcmp(exact, state->key, state->keyLength) == 0, "line starts with the key");
    FuzzCheck(comment || exact[state->keyLength] == '=', "key is followed by '='");
  }
  for (int i = 0; i < 3; i++) {
    uint64_t capacity = FuzzRandomNext(random) % 16;
    char *bounded = new char[capacity];  // exact size, so the sanitizer sees any overrun
    uint64_t count = IniWriteLine(state, bounded, capacity);
    FuzzCheck(count <= capacity, "write stays within capacity");
    FuzzCheck(count == (full < capacity ? full : capacity), "bounded write stores as much as fits");
    FuzzCheck(memcmp(bounded, exact, count) == 0, "bounded write is a prefix of the line");
    delete[] bounded;
  }
  out->insert(out->end(), exact, exact + full);
  delete[] exact;
}

// Reads every line of text, checking each against the reading rules, and
// returns the text written back line by line.
std::vector<char> FuzzReadAndWrite(const char *original, uint64_t length, FuzzRandom *random, bool varyTerminate) {
  char *buffer = static_cast<char *>(malloc(length + 1));  // text and the one spare 0 byte
  if (length) memcpy(buffer, original, length);
  buffer[length] = 0;

  std::vector<char> written;
  IniState state = IniStateForText(buffer, length);
  uint64_t sectionOffset = 0, sectionLength = 0;
  for (;;) {
    uint64_t position = static_cast<uint64_t>(state.cursor - buffer);
    FuzzCheck(position + state.bytesLeft == length, "cursor and bytes left agree");
    uint64_t start = position;
    while (start < length && IniIsBlank(original[start])) start++;

    bool terminate = varyTerminate && (FuzzRandomNext(random) & 1);
    uint64_t before = state.bytesLeft;
    bool read = IniReadLine(&state, terminate);
    if (!read) {
      FuzzCheck(start == length, "false only when blanks remain");
      FuzzCheck(state.bytesLeft == 0, "nothing left after false");
      FuzzCheck(!IniReadLine(&state, true) && !IniReadLine(&state, false), "no read after false");
      break;
    }
    FuzzCheck(start < length, "true only when a non-blank byte remains");
    FuzzCheck(state.bytesLeft < before, "every read consumes bytes");

    uint64_t after;
    char first = original[start];
    bool comment = first == ';';
    if (comment) {
      uint64_t n = FuzzSpan(original, length, start, '\n', '\n', true);
      FuzzCheck(state.keyLength == n && state.valueLength == 0, "comment runs to line feed or 0");
      FuzzCheckPiece(state.key, state.keyLength, start, buffer, original, length, terminate, "comment piece");
      after = start + n;
      if (after < length && original[after] == '\n') after++;
    } else if (first == '[') {
      sectionOffset = start + 1;
      sectionLength = FuzzSpan(original, length, sectionOffset, ']', ']', true);
      FuzzCheck(state.keyLength == 0 && state.valueLength == 0, "header has no key or value");
      after = sectionOffset + sectionLength;
      if (after < length && original[after] == ']') after++;
    } else {
      uint64_t n = FuzzSpan(original, length, start, '=', '\n', false);
      FuzzCheck(state.keyLength == n, "key runs to '=' or line feed");
      FuzzCheckPiece(state.key, state.keyLength, start, buffer, original, length, terminate, "key piece");
      after = start + n;
      uint64_t valueLength = 0;
      if (after < length && original[after] == '=') {
        valueLength = FuzzSpan(original, length, after + 1, '\n', '\n', true);
        FuzzCheckPiece(state.value, state.valueLength, after + 1, buffer, original, length, terminate, "value piece");
        after += 1 + valueLength;
      }
      FuzzCheck(state.valueLength == valueLength, "value runs to line feed or 0");
      if (after < length && original[after] == '\n') after++;
    }
    FuzzCheck(state.sectionLength == sectionLength, "section carries over");
    FuzzCheckPiece(state.section, state.sectionLength, sectionOffset, buffer, original, length, terminate,
                   "section piece");
    FuzzCheck(state.bytesLeft == length - after, "read ends where the line ends");

    FuzzCheckWrite(&state, comment, random, &written);
  }
  FuzzCheck(buffer[length] == 0, "spare byte stays 0");
  free(buffer);
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  FuzzRandom random = {0x9E3779B9u ^ (static_cast<uint32_t>(data[0]) * 0x01000193u)};
  const char *text = reinterpret_cast<const char *>(data + 1);
  uint64_t length = size - 1;

  std::vector<char> once = FuzzReadAndWrite(text, length, &random, true);
  // Terminating only writes 0 over bytes already consumed or already 0, and the
  // writer uses lengths, so the written text cannot depend on it.
  std::vector<char> plain = FuzzReadAndWrite(text, length, &random, false);
  FuzzCheck(once == plain, "terminating does not change what is written");

  // Written lines re-read as the same pieces: headers come back with ']' and a
  // line feed, keys hold no '=' or line feed, values and comments no line feed
  // or 0, and every line ends with a line feed. Lines with neither key nor
  // value ("=" alone) are written as a header of the current section, which
  // re-reads as that same section. So a second pass must reproduce the first.
  std::vector<char> twice = FuzzReadAndWrite(once.data(), once.size(), &random, true);
  FuzzCheck(twice == once, "writing back is idempotent");
  return 0;
}
