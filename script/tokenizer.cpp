// Script tokenizer: white space, comments, operators, words, numbers and
// string literals, read as slices of the module's text without converting anything.
#include "script/tokenizer.h"

#include <limits.h>
#include <string.h>

#include "script/report.h"

namespace {

struct ScriptSpelling {
  const char *text;
  uint8_t length;
  uint8_t kind;
};

// Keywords and directives, matched by exact length and bytes. TOKEN_IMPORT
// has no spelling, so "#import" is an unrecognised #-token.
const ScriptSpelling ScriptKeywords[] = {
    {"if", 2, TOKEN_IF},
    {"in", 2, TOKEN_IN},
    {"for", 3, TOKEN_FOR},
    {"int", 3, TOKEN_INT},
    {"str", 3, TOKEN_STR},
    {"new", 3, TOKEN_NEW},
    {"err", 3, TOKEN_ERR},
    {"bool", 4, TOKEN_BOOL},
    {"void", 4, TOKEN_VOID},
    {"else", 4, TOKEN_ELSE},
    {"null", 4, TOKEN_NULL},
    {"true", 4, TOKEN_TRUE},
    {"while", 5, TOKEN_WHILE},
    {"float", 5, TOKEN_FLOAT},
    {"false", 5, TOKEN_FALSE},
    {"await", 5, TOKEN_AWAIT},
    {"tuple", 5, TOKEN_TUPLE},
    {"break", 5, TOKEN_BREAK},
    {"return", 6, TOKEN_RETURN},
    {"assert", 6, TOKEN_ASSERT},
    {"struct", 6, TOKEN_STRUCT},
    {"reterr", 6, TOKEN_RETERR},
    {"#option", 7, TOKEN_OPTION},
    {"#inline", 7, TOKEN_INLINE},
    {"inttype", 7, TOKEN_INTTYPE},
    {"anytype", 7, TOKEN_ANYTYPE},
    {"#extcall", 8, TOKEN_EXTCALL},
    {"functype", 8, TOKEN_FUNCTYPE},
    {"#success", 8, TOKEN_SUCCESS},
    {"continue", 8, TOKEN_CONTINUE},
    {"handletype", 10, TOKEN_HANDLETYPE},
};

// Two-byte operators are tried before the single bytes, so "<=" is one token.
const ScriptSpelling ScriptOperators[] = {
    {"<=", 2, TOKEN_LESS_EQUAL},
    {">=", 2, TOKEN_GREATER_EQUAL},
    {"==", 2, TOKEN_DOUBLE_EQUAL},
    {"!=", 2, TOKEN_NOT_EQUAL},
    {"&&", 2, TOKEN_LOGICAL_AND},
    {"||", 2, TOKEN_LOGICAL_OR},
    {"+=", 2, TOKEN_ADD_EQUALS},
    {"-=", 2, TOKEN_SUBTRACT_EQUALS},
    {"*=", 2, TOKEN_MULTIPLY_EQUALS},
    {"/=", 2, TOKEN_DIVIDE_EQUALS},
    {"<<", 2, TOKEN_SHIFT_LEFT},
    {">>", 2, TOKEN_SHIFT_RIGHT},
    {"~|", 2, TOKEN_BITWISE_XOR},
    {"+", 1, TOKEN_ADD},
    {"-", 1, TOKEN_SUBTRACT},
    {"*", 1, TOKEN_MULTIPLY},
    {"/", 1, TOKEN_DIVIDE},
    {"(", 1, TOKEN_LEFT_PAREN},
    {")", 1, TOKEN_RIGHT_PAREN},
    {"[", 1, TOKEN_LEFT_BRACKET},
    {"]", 1, TOKEN_RIGHT_BRACKET},
    {"{", 1, TOKEN_LEFT_BRACE},
    {"}", 1, TOKEN_RIGHT_BRACE},
    {",", 1, TOKEN_COMMA},
    {"=", 1, TOKEN_EQUALS},
    {";", 1, TOKEN_SEMICOLON},
    {"<", 1, TOKEN_LESS},
    {">", 1, TOKEN_GREATER},
    {":", 1, TOKEN_COLON},
    {".", 1, TOKEN_DOT},
    {"%", 1, NODE_INTERPOLATION},
    {"!", 1, TOKEN_LOGICAL_NOT},
    {"|", 1, TOKEN_BITWISE_OR},
    {"&", 1, TOKEN_BITWISE_AND},
    {"~", 1, TOKEN_BITWISE_NOT},
};

// The byte at index, or 0 at and past the end of the text (which needs no zero of its own).
uint8_t ScriptByteAt(const ScriptTokenizer *tokenizer, uint64_t index) {
  return index < tokenizer->length ? static_cast<uint8_t>(tokenizer->source[index]) : 0;
}

bool ScriptIsLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool ScriptIsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

bool ScriptIsHexDigit(uint8_t c) {
  return ScriptIsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Bytes that continue a word: UTF-8 text is taken as identifier bytes without decoding.
bool ScriptIsWordByte(uint8_t c) {
  return ScriptIsLetter(c) || ScriptIsDigit(c) || c == '_' || c >= 128;
}

bool ScriptIsNumberByte(uint8_t c) {
  return ScriptIsHexDigit(c) || c == '.' || c == '_' || c == 'x';
}

// Prints a lexical error at line and turns the token into the failure token.
// The tokenizer keeps its position and line, so nothing is skipped.
void ScriptLexicalError(ScriptTokenizer *tokenizer, ScriptToken *token, uint64_t line, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

void ScriptLexicalError(ScriptTokenizer *tokenizer, ScriptToken *token, uint64_t line, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  ScriptReportErrorAtLine(tokenizer->module, line, format, arguments);
  va_end(arguments);
  tokenizer->error = true;
  token->kind = 0;
}

void ScriptSkipToLineFeed(ScriptTokenizer *tokenizer) {
  while (tokenizer->position < tokenizer->length && tokenizer->source[tokenizer->position] != '\n')
    tokenizer->position++;
}

// The search for "*/" starts at the opening '*', so "/*/" is a whole comment.
// The last byte of the text can never start a "*/" and is not examined, so an
// unclosed comment is reported at the line of that last byte.
bool ScriptSkipBlockComment(ScriptTokenizer *tokenizer, ScriptToken *token) {
  uint64_t index = tokenizer->position + 1;
  uint64_t line = tokenizer->line;
  for (; index + 1 < tokenizer->length; index++) {
    char c = tokenizer->source[index];
    if (c == '*' && tokenizer->source[index + 1] == '/') {
      tokenizer->position = index + 2;
      tokenizer->line = line;
      return true;
    }
    if (c == '\n') line++;
  }
  ScriptLexicalError(tokenizer, token, line, "Block comment does not end before the end of the file.\n");
  return false;
}

void ScriptReadWord(ScriptTokenizer *tokenizer, ScriptToken *token) {
  uint64_t end = tokenizer->position + 1;
  while (end < tokenizer->length && ScriptIsWordByte(static_cast<uint8_t>(tokenizer->source[end]))) end++;
  token->length = end - tokenizer->position;
  token->kind = TOKEN_IDENTIFIER;
  for (const ScriptSpelling &keyword : ScriptKeywords)
    if (keyword.length == token->length && memcmp(keyword.text, token->text, keyword.length) == 0) {
      token->kind = keyword.kind;
      break;
    }
  if (token->kind == TOKEN_IDENTIFIER && token->text[0] == '#') {
    int shown = token->length > INT_MAX ? INT_MAX : static_cast<int>(token->length);
    ScriptLexicalError(tokenizer, token, tokenizer->line, "Unrecognised #-token '%.*s'.\n", shown, token->text);
    return;
  }
  tokenizer->position = end;
}

void ScriptReadNumber(ScriptTokenizer *tokenizer, ScriptToken *token) {
  uint64_t end = tokenizer->position + 1;
  while (end < tokenizer->length && ScriptIsNumberByte(static_cast<uint8_t>(tokenizer->source[end]))) end++;
  token->length = end - tokenizer->position;
  token->kind = token->length == 1 && token->text[0] == '0' ? TOKEN_ZERO : TOKEN_NUMBER;
  tokenizer->position = end;
}

// Scans a string literal, keeping one state: inside or outside a %
// interpolation. Escapes and interpolations are only checked, not processed.
void ScriptReadString(ScriptTokenizer *tokenizer, ScriptToken *token) {
  uint64_t line = tokenizer->line;
  uint64_t index = tokenizer->position + 1;
  bool interpolating = false;
  for (;;) {
    bool atEnd = index >= tokenizer->length;
    uint8_t c = ScriptByteAt(tokenizer, index);
    if (interpolating) {
      if (atEnd) {
        ScriptLexicalError(tokenizer, token, line,
                           "String does not end before the end of the line (in interpolation).\n");
        return;
      }
      if (c == '\n') {
        ScriptLexicalError(tokenizer, token, line, "String interpolation expressions must stay on a single line.\n");
        return;
      }
      if (c == '"') {
        ScriptLexicalError(tokenizer, token, line,
                           "Strings are not allowed within a string interpolation expression.\n");
        return;
      }
      if (c == '%') interpolating = false;
      index++;
      continue;
    }
    if (atEnd || c == '\n') {
      ScriptLexicalError(tokenizer, token, line, "String does not end before the end of the line.\n");
      return;
    }
    if (c == '"') break;
    if (c == '%') {
      interpolating = true;
      index++;
      continue;
    }
    if (c != '\\') {
      index++;
      continue;
    }
    uint8_t escaped = ScriptByteAt(tokenizer, index + 1);
    if (escaped == '\\' || escaped == '%' || escaped == 'n' || escaped == 'r' || escaped == 't' || escaped == '"') {
      index += 2;
    } else if (escaped == 'x') {
      if (index + 3 >= tokenizer->length) {
        ScriptLexicalError(tokenizer, token, line, "End of file reached before end of string escape sequence.\n");
        return;
      }
      if (!ScriptIsHexDigit(ScriptByteAt(tokenizer, index + 2)) || !ScriptIsHexDigit(ScriptByteAt(tokenizer, index + 3))) {
        ScriptLexicalError(tokenizer, token, line, "The two characters following '\\x' must be hexadecimal digits.\n");
        return;
      }
      index += 2;  // the two digits are then read as ordinary text
    } else if (escaped == 0) {
      ScriptLexicalError(tokenizer, token, line, "End of file reached before end of string escape sequence.\n");
      return;
    } else {
      ScriptLexicalError(tokenizer, token, line,
                         "String contains unrecognized escape sequence '\\%c'. Possibilities are: '\\\\', '\\%%', "
                         "'\\n', '\\r', '\\t', '\\x..' and '\\\"'\n",
                         escaped);
      return;
    }
  }
  token->text = tokenizer->source + tokenizer->position + 1;
  token->length = index - (tokenizer->position + 1);
  token->kind = TOKEN_STRING;
  tokenizer->position = index + 1;
}

// Reads the token that starts at position, which is no white space and no comment.
void ScriptReadToken(ScriptTokenizer *tokenizer, ScriptToken *token) {
  uint8_t c = ScriptByteAt(tokenizer, tokenizer->position);
  uint8_t c1 = ScriptByteAt(tokenizer, tokenizer->position + 1);
  for (const ScriptSpelling &op : ScriptOperators)
    if (static_cast<uint8_t>(op.text[0]) == c && (op.length == 1 || static_cast<uint8_t>(op.text[1]) == c1)) {
      token->length = op.length;
      token->kind = op.kind;
      tokenizer->position += op.length;
      return;
    }
  if (ScriptIsLetter(c) || c == '_' || c == '#' || c >= 128)
    ScriptReadWord(tokenizer, token);
  else if (ScriptIsDigit(c))
    ScriptReadNumber(tokenizer, token);
  else if (c == '"')
    ScriptReadString(tokenizer, token);
  else
    ScriptLexicalError(tokenizer, token, tokenizer->line, "Unexpected character '%c'.\n", c);
}

}  // namespace

ScriptTokenizer ScriptTokenizerForModule(ScriptModule *module) {
  ScriptTokenizer tokenizer = {};
  tokenizer.module = module;
  tokenizer.source = module->source;
  tokenizer.length = module->source ? module->length : 0;
  tokenizer.line = 1;
  return tokenizer;
}

ScriptToken ScriptNextToken(ScriptTokenizer *tokenizer) {
  ScriptToken token = {};
  token.module = tokenizer->module;
  while (tokenizer->position < tokenizer->length) {
    uint8_t c = ScriptByteAt(tokenizer, tokenizer->position);
    uint8_t c1 = ScriptByteAt(tokenizer, tokenizer->position + 1);
    token.text = tokenizer->source + tokenizer->position;
    token.length = 1;
    token.line = static_cast<uint32_t>(tokenizer->line);
    if (c == '\t' || c == '\r' || c == ' ') {
      tokenizer->position++;
    } else if (c == '\n') {
      tokenizer->position++;
      tokenizer->line++;
    } else if (c == '/' && c1 == '/') {
      ScriptSkipToLineFeed(tokenizer);
    } else if (c == '/' && c1 == '*') {
      if (!ScriptSkipBlockComment(tokenizer, &token)) return token;
    } else if (c == '#' && c1 == '!' && tokenizer->line == 1) {
      ScriptSkipToLineFeed(tokenizer);  // a first line for a script interpreter
    } else {
      ScriptReadToken(tokenizer, &token);
      return token;
    }
  }
  // An empty token at the end of the text, on the line the text ends on.
  token.text = tokenizer->source + tokenizer->position;
  token.length = 0;
  token.line = static_cast<uint32_t>(tokenizer->line);
  token.kind = TOKEN_EOF;
  return token;
}
