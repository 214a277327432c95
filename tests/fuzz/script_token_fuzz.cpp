// Fuzz target for the script tokenizer: arbitrary bytes are read to the end,
// checking that tokens are in-order slices of the text with the right lines and spellings.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "script/print.h"
#include "script/report.h"
#include "script/tokenizer.h"

namespace {

// Aborting is what makes the fuzzer count the input as a crash and keep it, and unlike assert this
// still runs when NDEBUG is defined. The text in what tells failed checks apart in the log.
void FuzzCheck(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "script_token_fuzz: invariant broken: %s\n", what);
  abort();
}

// Bytes from 128 up all pass, so UTF-8 sequences count as word bytes without being decoded. Digits
// pass too, so the rule about the first byte has to be checked separately by the caller.
bool FuzzIsWordByte(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c >= 128;
}

// Only the alphabet is tested, not the form: "1.2.x" would pass. The exponent letter e is let in
// by the a to f range.
bool FuzzIsNumberByte(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == '.' || c == '_' ||
         c == 'x';
}

// NODE_NEGATE lies inside the range but is no operator token. Leaving it out sends such a token to
// the last branch of FuzzCheckSpelling, where it fails for not being a string.
bool FuzzIsOperatorKind(uint8_t kind) {
  return (kind >= TOKEN_ADD && kind <= TOKEN_BITWISE_XOR && kind != NODE_NEGATE) || kind == NODE_INTERPOLATION;
}

// The three excluded values are holes in the keyword range. A token carrying one of them matches
// no branch of FuzzCheckSpelling but the last, and aborts there.
bool FuzzIsKeywordKind(uint8_t kind) {
  return kind >= TOKEN_IF && kind <= TOKEN_CONTINUE && kind != 206 && kind != 221 && kind != TOKEN_IMPORT;
}

// lines[i] is the line of offset i, counting from 1, for i up to the length.
uint64_t *FuzzLineTable(const char *text, uint64_t length) {
  // One entry more than there are bytes, because the end token sits at offset length and its line
  // is looked up too. This also keeps the allocation above zero bytes for an empty text.
  uint64_t *lines = static_cast<uint64_t *>(malloc((length + 1) * sizeof(uint64_t)));
  lines[0] = 1;
  // A line break belongs to the line it ends, and the count rises at the byte after it: "a\nb"
  // gives 1, 1, 2, 2.
  for (uint64_t i = 0; i < length; i++) lines[i + 1] = lines[i] + (text[i] == '\n');
  return lines;
}

// The quoted line of an error lies inside the text and holds no line break.
void FuzzCheckSourceLine(const ScriptModule *module, uint64_t line) {
  uint64_t length;
  const char *start = ScriptSourceLineFind(module, line, &length);
  // An empty line quotes nothing, so its start pointer is not held to any rule.
  if (length == 0) return;
  FuzzCheck(start >= module->source && start + length <= module->source + module->length, "quoted line in text");
  FuzzCheck(memchr(start, '\n', length) == nullptr, "quoted line has no line break");
}

// Sorts the token by kind and checks its bytes against that kind's rules. Reading bytes[0] is in
// range because the caller has already checked that every token except a string has at least one
// byte, and the string branch reads no bytes.
void FuzzCheckSpelling(const ScriptToken &token) {
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(token.text);
  if (token.kind == TOKEN_IDENTIFIER || FuzzIsKeywordKind(token.kind)) {
    FuzzCheck(token.length >= 1, "word is not empty");
    // A leading '#' is allowed for keyword kinds only; the next check lets it through for those.
    FuzzCheck(bytes[0] != '#' || token.kind != TOKEN_IDENTIFIER, "identifiers never start with '#'");
    FuzzCheck(bytes[0] == '#' || FuzzIsWordByte(bytes[0]), "word start");
    // Needed on top of the word start check, since FuzzIsWordByte accepts digits.
    FuzzCheck(!(bytes[0] >= '0' && bytes[0] <= '9'), "words never start with a digit");
    for (uint64_t i = 1; i < token.length; i++) FuzzCheck(FuzzIsWordByte(bytes[i]), "word byte");
    const char *name = ScriptTokenKindName(token.kind);
    FuzzCheck(name != nullptr, "keyword kind has a name");
  } else if (token.kind == TOKEN_NUMBER || token.kind == TOKEN_ZERO) {
    FuzzCheck(bytes[0] >= '0' && bytes[0] <= '9', "number starts with a digit");
    for (uint64_t i = 1; i < token.length; i++) FuzzCheck(FuzzIsNumberByte(bytes[i]), "number byte");
    // Compares two truths, so it holds both ways: "0" must be TOKEN_ZERO, while "00" or "0.5" must
    // be TOKEN_NUMBER.
    FuzzCheck((token.kind == TOKEN_ZERO) == (token.length == 1 && bytes[0] == '0'), "lone zero");
  } else if (FuzzIsOperatorKind(token.kind)) {
    FuzzCheck(token.length == 1 || token.length == 2, "operator length");
  } else {
    // With words, numbers and operators handled, a string is the only kind left. Its quotes and
    // line are checked by the caller, so any bytes inside it are accepted here.
    FuzzCheck(token.kind == TOKEN_STRING, "kind is one the tokenizer gives");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Formatting still runs, into a sink, so the printers' arguments are exercised.
  static FILE *sink = fopen("/dev/null", "w");
  // Paired with ScriptPrintRestore at the end; the early exits inside the loop use break, not
  // return, so that the restore and the frees are still reached.
  ScriptPrintRedirect(sink);

  // The block is exactly as long as the text so that a memory checker such as AddressSanitizer can
  // report a read one byte past it. An empty input still gets one byte, as malloc(0) may return
  // null.
  char *text = static_cast<char *>(malloc(size ? size : 1));  // exactly the text: no zero after it
  if (size) memcpy(text, data, size);
  ScriptModule module = {"__input__", text, size};
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module);
  uint64_t *lines = FuzzLineTable(text, size);

  const char *end = text + size;
  const char *previousEnd = text;
  uint64_t previousLine = 1;
  bool finished = false;
  // Each token before the end uses up at least one byte, a string at least its two quotes, so size
  // + 1 reads are enough. The bound turns a tokenizer that stops advancing into a failed check
  // after the loop instead of a hang.
  for (uint64_t reads = 0; reads <= size + 1; reads++) {
    // Copied before the read, so both reads start from the same state; any difference means that a
    // read depends on something outside the struct.
    ScriptTokenizer copy = tokenizer;
    ScriptToken token = ScriptNextToken(&tokenizer);
    ScriptToken again = ScriptNextToken(&copy);
    FuzzCheck(again.kind == token.kind && again.text == token.text && again.length == token.length &&
                  again.line == token.line && again.module == token.module,
              "a copy reads the same token");
    FuzzCheck(copy.position == tokenizer.position && copy.line == tokenizer.line && copy.error == tokenizer.error,
              "a copy ends in the same state");
    FuzzCheck(token.module == &module, "token carries the module");

    FuzzCheck(token.text >= previousEnd && token.text <= end, "token starts after the previous one");
    // Compares with the bytes left rather than forming text + length, which could overflow for a
    // wild length. The cast needs the check before it, which rules out a negative difference.
    FuzzCheck(token.length <= static_cast<uint64_t>(end - token.text), "token lies within the text");
    FuzzCheck(token.line >= previousLine, "lines never decrease");
    FuzzCheck(tokenizer.line >= token.line, "tokenizer line is not behind the token");
    // Has to come before the next check, which uses position as an index into a table of size + 1
    // entries.
    FuzzCheck(tokenizer.position <= size, "position within the text");
    FuzzCheck(tokenizer.line == lines[tokenizer.position], "tokenizer line follows position");

    if (token.kind == 0) {
      FuzzCheck(tokenizer.error, "a failed token sets the error flag");
      // The failing read must not consume anything: position still points at the bad token, which
      // is also why its line can be looked up by position.
      FuzzCheck(tokenizer.position == static_cast<uint64_t>(token.text - text), "failure stays at the token");
      FuzzCheck(token.line == lines[tokenizer.position], "failure line is the token's line");
      FuzzCheckSourceLine(&module, token.line);
      finished = true;
      break;
    }
    FuzzCheck(!tokenizer.error, "no error flag without a failure");
    if (token.kind == TOKEN_EOF) {
      FuzzCheck(token.text == end && token.length == 0 && tokenizer.position == size, "end token at the end");
      FuzzCheck(token.line == lines[size], "end token on the last line");
      // Reading on after the end must give the end token again, not an error or a read beyond the
      // text.
      ScriptToken more = ScriptNextToken(&tokenizer);
      FuzzCheck(more.kind == TOKEN_EOF && more.text == end, "the end repeats");
      finished = true;
      break;
    }

    FuzzCheck(token.line == lines[token.text - text], "token line");
    // A string's text leaves out its quotes, so they are found just outside the slice. For "ab"
    // with quotes at offset 0 the text starts at 1 with length 2, and position must be 1 + 2 + 1 =
    // 4. An empty string has length 0, which is why the length check sits in the other branch.
    if (token.kind == TOKEN_STRING) {
      FuzzCheck(token.text > text && token.text[-1] == '"', "string opens with a quote");
      FuzzCheck(token.text + token.length < end && token.text[token.length] == '"', "string closes with a quote");
      FuzzCheck(memchr(token.text, '\n', token.length) == nullptr, "string on one line");
      FuzzCheck(tokenizer.position == static_cast<uint64_t>(token.text + token.length + 1 - text),
                "position after the closing quote");
    } else {
      FuzzCheck(token.length >= 1, "token is not empty");
      FuzzCheck(tokenizer.position == static_cast<uint64_t>(token.text + token.length - text),
                "position after the token");
    }
    FuzzCheckSpelling(token);
    FuzzCheckSourceLine(&module, token.line);
    // For a string this is the closing quote itself, not the byte after it, so the next order
    // check is one byte looser there.
    previousEnd = token.text + token.length;
    previousLine = token.line;
  }
  FuzzCheck(finished, "the text ends within length + 1 reads");

  ScriptPrintRestore();
  free(lines);
  free(text);
  return 0;
}
