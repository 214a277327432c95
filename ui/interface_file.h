// The interface file language: tokens, key/value lists, the parser that turns
// a layout text into template elements and preview slots, and the element builder.
#pragma once
#include <stdint.h>

#include "ui/element.h"

struct EditorState;

enum UITokenKind : uint32_t {
  UI_TOKEN_END = 0,
  UI_TOKEN_COLON = 1,
  UI_TOKEN_EQUALS = 2,
  UI_TOKEN_SEMICOLON = 3,
  UI_TOKEN_PLUS = 4,
  UI_TOKEN_ASTERISK = 5,
  UI_TOKEN_LEFT_BRACE = 6,
  UI_TOKEN_RIGHT_BRACE = 7,
  UI_TOKEN_MACRO = 9,
  UI_TOKEN_WITH = 10,
  UI_TOKEN_STRING = 11,  // a word, a number or a quoted string
  UI_TOKEN_INVALID = 12,
  UI_TOKEN_VARIABLE = 13,  // "$c": the text is the one character c
  UI_TOKEN_MINUS = 14,
  UI_TOKEN_LEFT_PAREN = 15,
  UI_TOKEN_RIGHT_PAREN = 16,
  UI_TOKEN_ELLIPSIS = 17,
};

// Text is not terminated; it points into the source or into a text the parse made.
struct UIToken {
  const char *text;
  uint64_t length;
  UITokenKind kind;
};

// A growable token array; as a key/value list it holds pairs (key, value),
// with the empty token (null, 0, UI_TOKEN_END) for a key without a value.
struct UITokenList {
  UIToken *items;
  uint64_t count;
  uint64_t capacity;
};

// Texts made during one parse (expression results, substituted words).
struct UIMadeTexts {
  char **items;
  uint64_t count;
  uint64_t capacity;
};

// HOOK_CREATE_ELEMENT's data: the element being built, the statement's name
// (not terminated), its key/value tokens (key then value, pairCount tokens in
// all) and the editor's main-owned list for what the element keeps.
struct CustomElementRequest {
  UIElement *element;
  const char *name;
  uint64_t nameLength;
  const UIToken *pairs;
  uint64_t pairCount;
  UIOwnedList *owned;
};

// Parses the text from start up to end (no terminator needed), appending its
// elements to the editor's template array and filling its preview slots.
// Errors go to standard error and end the parse; what was built stays.
void UIInterfaceFileParse(EditorState *editor, const char *start, const char *end);

// The next token at *position; advances it.
UIToken UIParseToken(const char **position, const char *end);

// Evaluates an expression at *position (level 0 a sum, 1 a product, 2 an
// operand) to a string token; any other token is returned for the caller to refuse.
UIToken UIInterfaceFileEvaluate(const UITokenList *tokens, uint64_t *position, int level, UIMadeTexts *made);

// Reads pairs up to the terminator kind (consumed) and appends them to out;
// false after printing why when a pair is malformed or memory runs out.
bool UIInterfaceFileParseKeyValuePairs(const UITokenList *tokens, uint64_t *position, UITokenList *out,
                                       UIMadeTexts *made, UITokenKind terminator);

// Builds one element (appended to the template array) or one preview slot
// from a statement's name and its pairCount key/value tokens.
void UIInterfaceFileBuildElement(EditorState *editor, UIToken name, const UIToken *pairs, uint64_t pairCount);

// Appends a token; false when memory runs out.
bool UITokenListAppend(UITokenList *list, UIToken token);
void UITokenListFree(UITokenList *list);
// Frees every made text and the list.
void UIMadeTextsFree(UIMadeTexts *made);
// Whether the token's text is exactly the terminated text.
bool UITokenIs(UIToken token, const char *text);
