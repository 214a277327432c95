// String literals: one arena buffer per literal holds the processed bytes of
// every string part; interpolated expressions are parsed in place from the module text.
#include "script/string_literal.h"

#include "script/arena.h"
#include "script/parser.h"
#include "script/parser_support.h"

namespace {

uint8_t ScriptHexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return 0xff;
}

bool ScriptIsInterpolationBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// An empty string part starting at text, for the bytes appended after it.
ScriptNode *ScriptStringPartCreate(const ScriptToken *token, char *text) {
  ScriptNode *part = ScriptNodeCreate(TOKEN_STRING, token);
  if (!part) return nullptr;
  part->token.kind = TOKEN_STRING;
  part->token.text = text;
  part->token.length = 0;
  return part;
}

// Reads the escape at raw[i] (a backslash) and gives its byte; i moves past it.
char ScriptEscapeRead(const char *raw, uint64_t length, uint64_t *i) {
  if (*i + 1 >= length) {
    (*i)++;
    return '\\';
  }
  char escaped = raw[*i + 1];
  *i += 2;
  switch (escaped) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'x': {
      if (*i + 1 >= length) return 'x';
      uint8_t high = ScriptHexValue(raw[*i]), low = ScriptHexValue(raw[*i + 1]);
      if (high > 15 || low > 15) return 'x';
      *i += 2;
      return static_cast<char>(high * 16 + low);
    }
    default:
      return escaped;
  }
}

}  // namespace

ScriptNode *ScriptStringLiteralParse(ScriptTokenizer *tokenizer, const ScriptToken *token) {
  const char *raw = token->text;
  uint64_t length = token->length;
  if (length == 0) return ScriptNodeCreate(TOKEN_STRING, token);  // no buffer for an empty literal
  char *buffer = ScriptArenaAllocateString(&ScriptCompilerArena, length);
  if (!buffer) return nullptr;
  ScriptNode *part = ScriptStringPartCreate(token, buffer);
  if (!part) return nullptr;
  ScriptNode *result = part;
  uint64_t written = 0;
  uint64_t literalEnd = static_cast<uint64_t>(raw + length - tokenizer->source);

  for (uint64_t i = 0; i < length;) {
    if (raw[i] == '\\') {
      buffer[written++] = ScriptEscapeRead(raw, length, &i);
      part->token.length++;
      continue;
    }
    if (raw[i] != '%') {
      buffer[written++] = raw[i++];
      part->token.length++;
      continue;
    }
    ScriptNode *interpolation = ScriptNodeCreate(NODE_INTERPOLATION, token);
    if (!interpolation) return nullptr;
    interpolation->child = result;

    // The embedded expression is read by a copy of the tokenizer placed after the '%'.
    ScriptTokenizer embedded = *tokenizer;
    embedded.position = static_cast<uint64_t>(raw + i + 1 - tokenizer->source);
    embedded.line = token->line;
    embedded.error = false;
    ScriptNode *expression = ScriptParseExpression(&embedded, false, 0);
    if (!expression) {
      if (embedded.error) tokenizer->error = true;
      return nullptr;
    }
    // Only blanks may stand between the expression and the closing '%'; a
    // comment inside the interpolation can carry the reader past the literal.
    uint64_t position = embedded.position;
    while (position < literalEnd && ScriptIsInterpolationBlank(tokenizer->source[position])) position++;
    if (position >= literalEnd || tokenizer->source[position] != '%') {
      ScriptReportErrorAtTokenFound(tokenizer, token, "String interpolation contains multiple expressions.\n");
      return nullptr;
    }
    part = ScriptStringPartCreate(token, buffer + written);
    if (!part) return nullptr;
    result->sibling = expression;
    expression->sibling = part;
    result = interpolation;
    i = position + 1 - static_cast<uint64_t>(raw - tokenizer->source);
  }
  return result;
}
