// The interface file's tokenizer and the token lists the parser and the
// element builder share.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/array.h"
#include "ui/interface_file.h"

namespace {

// Neither '-' nor '.' belongs to a word: a-b gives three tokens, and an unquoted 1.5 gives the
// word 1 and then an invalid token.
bool IsWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

UIToken TokenMake(const char *text, uint64_t length, UITokenKind kind) {
  UIToken token;
  token.text = text;
  token.length = length;
  token.kind = kind;
  return token;
}

// INVALID doubles as the answer "not punctuation", on which UIParseToken goes on to its other
// cases.
UITokenKind PunctuationKind(char c) {
  switch (c) {
    case '(': return UI_TOKEN_LEFT_PAREN;
    case ')': return UI_TOKEN_RIGHT_PAREN;
    case '*': return UI_TOKEN_ASTERISK;
    case '+': return UI_TOKEN_PLUS;
    case '-': return UI_TOKEN_MINUS;
    case ':': return UI_TOKEN_COLON;
    case ';': return UI_TOKEN_SEMICOLON;
    case '=': return UI_TOKEN_EQUALS;
    case '{': return UI_TOKEN_LEFT_BRACE;
    case '}': return UI_TOKEN_RIGHT_BRACE;
    default: return UI_TOKEN_INVALID;
  }
}

}  // namespace

UIToken UIParseToken(const char **position, const char *end) {
  const char *p = *position;
  // Repeats because a comment may be followed by more blanks or another comment. The newline that
  // ends a comment is left for the blank-skipping loop.
  for (;;) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) p++;
    if (p < end && *p == '#') {
      while (p < end && *p != '\n') p++;
      continue;
    }
    break;
  }
  // The position stays at the end, so further calls keep returning END.
  if (p >= end) {
    *position = end;
    return TokenMake(end, 0, UI_TOKEN_END);
  }
  const char *start = p;
  char c = *p;
  UIToken token;
  if (PunctuationKind(c) != UI_TOKEN_INVALID) {
    token = TokenMake(start, 1, PunctuationKind(c));
    p++;
  } else if (c == '.' && end - p >= 3 && p[1] == '.' && p[2] == '.') {
    token = TokenMake(start, 3, UI_TOKEN_ELLIPSIS);
    p += 3;
  } else if (c == '$') {
    if (end - p < 2) {
      fprintf(stderr, "UIParseToken: Invalid macro variable.\n");
      *position = end;
      return TokenMake(end, 0, UI_TOKEN_END);
    }
    token = TokenMake(p + 1, 1, UI_TOKEN_VARIABLE);
    p += 2;
  } else if (IsWordCharacter(c)) {
    while (p < end && IsWordCharacter(*p)) p++;
    uint64_t length = static_cast<uint64_t>(p - start);
    UITokenKind kind = UI_TOKEN_STRING;
    // The length test makes the match exact, so within stays a plain word. A quoted "with" or
    // "macro" takes the branch below and is an ordinary string.
    if (length == 4 && memcmp(start, "with", 4) == 0) kind = UI_TOKEN_WITH;
    if (length == 5 && memcmp(start, "macro", 5) == 0) kind = UI_TOKEN_MACRO;
    token = TokenMake(start, length, kind);
  } else if (c == '"' || c == '\'') {
    // The string runs to the next quote of the same sort, across newlines if need be. There are no
    // escapes; a text holding one sort of quote is written within the other.
    const char *text = p + 1;
    const char *close = static_cast<const char *>(memchr(text, c, static_cast<size_t>(end - text)));
    if (!close) {
      fprintf(stderr, "UIParseToken: Invalid string.\n");
      // Without a closing quote the rest of the text becomes the string, and the next call returns
      // END.
      token = TokenMake(text, static_cast<uint64_t>(end - text), UI_TOKEN_STRING);
      p = end;
    } else {
      token = TokenMake(text, static_cast<uint64_t>(close - text), UI_TOKEN_STRING);
      p = close + 1;
    }
  } else {
    fprintf(stderr, "UIParseToken: Invalid character '%c'.\n", c);
    token = TokenMake(start, 1, UI_TOKEN_INVALID);
    p++;
  }
  *position = p;
  return token;
}

bool UITokenListAppend(UITokenList *list, UIToken token) {
  if (!ArrayReserve(&list->items, &list->capacity, list->count + 1, 16)) return false;
  list->items[list->count++] = token;
  return true;
}

// Frees the array but not the texts its tokens point to. The reset leaves an empty list that can
// be filled or freed again.
void UITokenListFree(UITokenList *list) {
  free(list->items);
  *list = UITokenList{};
}

void UIMadeTextsFree(UIMadeTexts *made) {
  for (uint64_t i = 0; i < made->count; i++) free(made->items[i]);
  free(made->items);
  *made = UIMadeTexts{};
}

bool UITokenIs(UIToken token, const char *text) {
  // Comparing lengths first keeps memcmp inside the token's text, which has no terminator.
  size_t length = strlen(text);
  return token.length == length && (length == 0 || memcmp(token.text, text, length) == 0);
}
