// The interface file parser: statements, macro definitions and expansion,
// `with` scopes, key/value lists and the integer expressions of values.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/array.h"
#include "ui/interface_file.h"

namespace {

// Parenthesis depth beyond which an operand is refused, so that no input can
// exhaust the stack.
constexpr int EXPRESSION_DEPTH_MAX = 100;

// Stands for the value of a key given without one and for a result that could not be made. Its END
// kind keeps it from passing as a string; its text is null, so the length must be checked before a
// read.
const UIToken EmptyToken = {nullptr, 0, UI_TOKEN_END};
const UIToken EqualsToken = {"=", 1, UI_TOKEN_EQUALS};

// Reads past the end as the end token, so a cut-off text never reads out of bounds.
UIToken TokenAt(const UITokenList *tokens, uint64_t index) {
  if (index < tokens->count) return tokens->items[index];
  return EmptyToken;
}

void Advance(const UITokenList *tokens, uint64_t *position) {
  if (*position < tokens->count) (*position)++;
}

bool TokensEqual(UIToken a, UIToken b) {
  return a.length == b.length && (a.length == 0 || memcmp(a.text, b.text, a.length) == 0);
}

// A made text of length bytes (terminated); null when memory runs out.
char *MadeTextNew(UIMadeTexts *made, uint64_t length) {
  if (!ArrayReserve(&made->items, &made->capacity, made->count + 1, 16)) return nullptr;
  char *text = static_cast<char *>(malloc(length + 1));
  if (!text) return nullptr;
  text[length] = 0;
  made->items[made->count++] = text;
  return text;
}

// atoi over a text that is not terminated.
int TokenInteger(UIToken token) {
  char buffer[64];
  if (token.length < sizeof(buffer)) {
    memcpy(buffer, token.text, token.length);
    buffer[token.length] = 0;
    return atoi(buffer);
  }
  char *copy = static_cast<char *>(malloc(token.length + 1));
  if (!copy) return 0;
  memcpy(copy, token.text, token.length);
  copy[token.length] = 0;
  int value = atoi(copy);
  free(copy);
  return value;
}

// The operator's result as a made text; integer arithmetic wraps instead of overflowing.
UIToken Apply(UIToken left, UITokenKind op, UIToken right, UIMadeTexts *made) {
  int64_t a = TokenInteger(left), b = TokenInteger(right);
  int64_t wide = op == UI_TOKEN_PLUS ? a + b : op == UI_TOKEN_MINUS ? a - b : a * b;
  // Keeps the low 32 bits by way of unsigned types: 2147483647 + 1 is 2147483648 in wide and
  // becomes -2147483648.
  int32_t result = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
  char *text = MadeTextNew(made, 100);
  if (!text) return EmptyToken;
  int length = snprintf(text, 101, "%d", result);
  return UIToken{text, static_cast<uint64_t>(length), UI_TOKEN_STRING};
}

// Recursive descent in which levels 0 and 1 take their operands from the next level. For 2 + 3 *
// 4, level 0 gets 2 from level 1, takes the +, and its second call to level 1 returns 12, which
// makes 14. A lone word passes through unconverted, so values need not be numbers. Failure travels
// back as a token of a kind other than STRING.
UIToken Evaluate(const UITokenList *tokens, uint64_t *position, int level, UIMadeTexts *made, int depth) {
  if (level >= 2) {
    UIToken token = TokenAt(tokens, *position);
    if (token.kind == UI_TOKEN_STRING) {
      Advance(tokens, position);
      return token;
    }
    // Returned without advancing, and not a STRING, so the callers give up on it. A minus sign
    // lands here too: there is no unary minus, and a negative value is written 0 - 5 or as a
    // quoted string.
    if (token.kind != UI_TOKEN_LEFT_PAREN || depth >= EXPRESSION_DEPTH_MAX) return token;
    Advance(tokens, position);
    UIToken value = Evaluate(tokens, position, 0, made, depth + 1);
    if (TokenAt(tokens, *position).kind != UI_TOKEN_RIGHT_PAREN)
      fprintf(stderr, "UIInterfaceFileEvaluate: Missing right bracket.\n");
    Advance(tokens, position);
    return value;
  }
  UIToken left = Evaluate(tokens, position, level + 1, made, depth);
  for (;;) {
    UITokenKind op = TokenAt(tokens, *position).kind;
    bool applies = level == 1 ? op == UI_TOKEN_ASTERISK : op == UI_TOKEN_PLUS || op == UI_TOKEN_MINUS;
    // A token that is no operator of this level is left unconsumed, which lets the next key follow
    // a value directly, as in w = 1 + 2 h = 5. The kind test also stops the loop once Apply has
    // run out of memory.
    if (!applies || left.kind != UI_TOKEN_STRING) return left;
    Advance(tokens, position);
    UIToken right = Evaluate(tokens, position, level + 1, made, depth);
    if (right.kind != UI_TOKEN_STRING) return right;
    // Folding into left groups operators of one level from the left: 10 - 3 - 2 is 7 - 2, so 5.
    left = Apply(left, op, right, made);
  }
}

// The body is a copy of the tokens, not a range of the parse's token array, because expansions
// inserted there shift indices and can move the array.
struct Macro {
  UIToken name;
  UITokenList body;
};

struct MacroTable {
  Macro *items;
  uint64_t count;
  uint64_t capacity;
};

// Everything one parse keeps; freed when it ends.
struct ParseState {
  EditorState *editor;
  UITokenList tokens;
  MacroTable macros;
  uint64_t *scopes;  // inherited pair-list length at each open scope
  uint64_t scopeCount;
  uint64_t scopeCapacity;
  UITokenList withPairs;
  UIMadeTexts made;
  uint64_t expansionEnd;  // tokens before this index came from the latest expansion
};

// Also works for a partly filled state: it starts zeroed, and free accepts the null pointers of
// empty lists. Tokens do not own their texts, so the source is left alone.
void ParseStateFree(ParseState *state) {
  UITokenListFree(&state->tokens);
  for (uint64_t i = 0; i < state->macros.count; i++) UITokenListFree(&state->macros.items[i].body);
  free(state->macros.items);
  free(state->scopes);
  UITokenListFree(&state->withPairs);
  UIMadeTextsFree(&state->made);
}

const Macro *MacroFind(const MacroTable *macros, UIToken name) {
  for (uint64_t i = 0; i < macros->count; i++)
    if (TokensEqual(macros->items[i].name, name)) return &macros->items[i];
  return nullptr;
}

// Stores the body tokens first..end-1 under the name unless the name already has one.
bool MacroDefine(ParseState *state, UIToken name, uint64_t first, uint64_t end) {
  if (MacroFind(&state->macros, name)) return true;
  Macro macro = {name, {}};
  for (uint64_t i = first; i < end; i++)
    if (!UITokenListAppend(&macro.body, state->tokens.items[i])) {
      UITokenListFree(&macro.body);
      return false;
    }
  if (!ArrayReserve(&state->macros.items, &state->macros.capacity, state->macros.count + 1, 8)) {
    UITokenListFree(&macro.body);
    return false;
  }
  state->macros.items[state->macros.count++] = macro;
  return true;
}

// The value of the last pair whose key is the one character c, or null.
const UIToken *PairValueFor(const UITokenList *pairs, char c) {
  // Walks backwards so that later pairs override earlier ones: with an inherited w = 1 followed by
  // the statement's w = 2, i starts at 4 and the key at index 2 gives 2. The test i >= 2 ends the
  // loop before the unsigned index could wrap.
  for (uint64_t i = pairs->count; i >= 2; i -= 2) {
    const UIToken &key = pairs->items[i - 2];
    if (key.length == 1 && key.text[0] == c) return &pairs->items[i - 1];
  }
  return nullptr;
}

// A word with each "$c" replaced by its pair's value; the word itself when it holds none.
bool SubstituteWord(UIToken word, const UITokenList *pairs, UIMadeTexts *made, UIToken *out) {
  *out = word;
  uint64_t length = 0;
  bool any = false;
  // This pass measures. With w = 20 the quoted word a$wb counts 1 + 2 + 1 = 4 characters and
  // becomes a20b. A $ at the very end has no key after it and counts as plain text.
  for (uint64_t i = 0; i < word.length; i++) {
    if (word.text[i] == '$' && i + 1 < word.length) {
      const UIToken *value = PairValueFor(pairs, word.text[i + 1]);
      length += value ? value->length : 2;
      any = any || value;
      i++;
    } else {
      length++;
    }
  }
  if (!any) return true;
  char *text = MadeTextNew(made, length);
  if (!text) return false;
  uint64_t at = 0;
  // Must take the same branches as the measuring pass, or the writes would not match the allocated
  // length. Inserted values are not searched for further "$c".
  for (uint64_t i = 0; i < word.length; i++) {
    if (word.text[i] != '$' || i + 1 >= word.length) {
      text[at++] = word.text[i];
      continue;
    }
    // A "$c" pair is replaced or kept whole, as the length was counted.
    const UIToken *value = PairValueFor(pairs, word.text[i + 1]);
    if (value) {
      if (value->length) memcpy(text + at, value->text, value->length);
      at += value->length;
    } else {
      text[at++] = '$';
      text[at++] = word.text[i + 1];
    }
    i++;
  }
  *out = UIToken{text, length, word.kind};
  return true;
}

// The macro body with its variables, "$c" words and ellipses replaced for
// the statement's pairs.
bool MacroExpand(const Macro *macro, const UITokenList *pairs, UIMadeTexts *made, UITokenList *out) {
  for (uint64_t i = 0; i < macro->body.count; i++) {
    UIToken token = macro->body.items[i];
    if (token.kind == UI_TOKEN_STRING) {
      if (!SubstituteWord(token, pairs, made, &token)) return false;
    } else if (token.kind == UI_TOKEN_VARIABLE) {
      const UIToken *value = PairValueFor(pairs, token.text[0]);
      // A variable without a pair stays in the expansion as a VARIABLE token, a kind the parser
      // refuses both as a key and as a value.
      if (value)
        token = *value;
      else
        fprintf(stderr, "UIInterfaceFileParse: Macro variable not found.\n");
    } else if (token.kind == UI_TOKEN_ELLIPSIS) {
      // An ellipsis passes the statement's pairs on, inherited ones included, if the key starts
      // with a lowercase letter. Pairs w = 20, T = 5 and a bare flag give the tokens w = 20 flag.
      for (uint64_t k = 0; k + 1 < pairs->count; k += 2) {
        UIToken key = pairs->items[k], value = pairs->items[k + 1];
        if (key.length == 0 || key.text[0] < 'a' || key.text[0] > 'z') continue;
        if (!UITokenListAppend(out, key)) return false;
        if (value.length && (!UITokenListAppend(out, EqualsToken) || !UITokenListAppend(out, value))) return false;
      }
      continue;
    }
    if (!UITokenListAppend(out, token)) return false;
  }
  return true;
}

// Inserts the list into the token array at index.
bool TokensInsert(UITokenList *tokens, uint64_t index, const UITokenList *inserted) {
  if (inserted->count == 0) return true;
  if (!ArrayReserve(&tokens->items, &tokens->capacity, tokens->count + inserted->count)) return false;
  // The ranges can overlap, hence memmove. With 10 tokens, index 6 and 3 inserted, tokens 6 to 9
  // move to 9 to 12 and the new ones fill 6 to 8.
  memmove(tokens->items + index + inserted->count, tokens->items + index,
          (tokens->count - index) * sizeof(UIToken));
  memcpy(tokens->items + index, inserted->items, inserted->count * sizeof(UIToken));
  tokens->count += inserted->count;
  return true;
}

// Reads a macro definition after its keyword; false when the parse ends.
bool ParseMacro(ParseState *state, uint64_t *position) {
  const UITokenList *tokens = &state->tokens;
  UIToken name = TokenAt(tokens, *position);
  if (name.kind != UI_TOKEN_STRING) {
    fprintf(stderr, "UIInterfaceFileParse: Expected macro name.\n");
    return false;
  }
  Advance(tokens, position);
  if (TokenAt(tokens, *position).kind != UI_TOKEN_LEFT_BRACE) {
    fprintf(stderr, "UIInterfaceFileParse: Expected macro body.\n");
    return false;
  }
  Advance(tokens, position);
  uint64_t first = *position;
  uint64_t depth = 1;
  for (;;) {
    UIToken token = TokenAt(tokens, *position);
    if (token.kind == UI_TOKEN_END) {
      fprintf(stderr, "UIInterfaceFileParse: Unexpected end of file in macro.\n");
      return true;
    }
    Advance(tokens, position);
    if (token.kind == UI_TOKEN_MACRO) {
      fprintf(stderr, "UIInterfaceFileParse: Nested macros.\n");
      return true;
    }
    if (token.kind == UI_TOKEN_LEFT_BRACE) depth++;
    // The position is already past the closing brace, hence the - 1. In macro M { a : ; } first is
    // 3, the position is 7 and the body is tokens 3 to 5.
    if (token.kind == UI_TOKEN_RIGHT_BRACE && --depth == 0) return MacroDefine(state, name, first, *position - 1);
  }
}

// Reads a statement whose name is at *position; false when the parse ends.
bool ParseStatement(ParseState *state, uint64_t *position) {
  uint64_t start = *position;
  UIToken name = TokenAt(&state->tokens, start);
  if (TokenAt(&state->tokens, start + 1).kind != UI_TOKEN_COLON) {
    fprintf(stderr, "UIInterfaceFileParse: Expected colon.\n");
    return false;
  }
  *position = start + 2;
  UITokenList pairs = {};
  bool ok = true;
  // Inherited pairs go in first, so that the statement's own come later and win in PairValueFor.
  for (uint64_t i = 0; ok && i < state->withPairs.count; i++) ok = UITokenListAppend(&pairs, state->withPairs.items[i]);
  ok = ok && UIInterfaceFileParseKeyValuePairs(&state->tokens, position, &pairs, &state->made, UI_TOKEN_SEMICOLON);
  if (ok) {
    // Looked up as the parse goes, so a macro has to be defined before the statement that uses it;
    // until then the name is taken for an element's.
    const Macro *macro = MacroFind(&state->macros, name);
    if (!macro) {
      UIInterfaceFileBuildElement(state->editor, name, pairs.items, pairs.count);
    } else if (start < state->expansionEnd) {
      // A statement from an expansion may not use a macro at all, its own or another, so
      // expansions cannot produce further expansions without end.
      fprintf(stderr, "UIInterfaceFileParse: Recursive macro evaluation.\n");
      ok = false;
    } else {
      UITokenList expansion = {};
      ok = MacroExpand(macro, &pairs, &state->made, &expansion) && TokensInsert(&state->tokens, *position, &expansion);
      // With the position at 26 and 8 tokens inserted this is 34: statements starting at 26 to 33
      // count as expanded, and from 34 on macros work again.
      if (ok) state->expansionEnd = *position + expansion.count;
      UITokenListFree(&expansion);
    }
  }
  UITokenListFree(&pairs);
  return ok;
}

void ParseStatements(ParseState *state) {
  uint64_t position = 0;
  for (;;) {
    UIToken token = TokenAt(&state->tokens, position);
    switch (token.kind) {
      case UI_TOKEN_END:
        return;
      case UI_TOKEN_MACRO:
        Advance(&state->tokens, &position);
        if (!ParseMacro(state, &position)) return;
        break;
      case UI_TOKEN_WITH: {
        Advance(&state->tokens, &position);
        // Taken before the block's pairs are appended. If 2 tokens were inherited and the block
        // adds 4, the list grows to 6 and the closing brace cuts it back to 2.
        uint64_t inherited = state->withPairs.count;
        if (!UIInterfaceFileParseKeyValuePairs(&state->tokens, &position, &state->withPairs, &state->made,
                                               UI_TOKEN_LEFT_BRACE))
          return;
        if (!ArrayReserve(&state->scopes, &state->scopeCapacity, state->scopeCount + 1, 8)) return;
        state->scopes[state->scopeCount++] = inherited;
        break;
      }
      case UI_TOKEN_RIGHT_BRACE:
        if (state->scopeCount == 0) {
          fprintf(stderr, "UIInterfaceFileParse: Unexpected right bracket.\n");
          return;
        }
        state->withPairs.count = state->scopes[--state->scopeCount];
        Advance(&state->tokens, &position);
        break;
      case UI_TOKEN_STRING:
        if (!ParseStatement(state, &position)) return;
        break;
      default:
        fprintf(stderr, "UIInterfaceFileParse: Invalid token at top level.\n");
        return;
    }
  }
}

}  // namespace

UIToken UIInterfaceFileEvaluate(const UITokenList *tokens, uint64_t *position, int level, UIMadeTexts *made) {
  return Evaluate(tokens, position, level, made, 0);
}

bool UIInterfaceFileParseKeyValuePairs(const UITokenList *tokens, uint64_t *position, UITokenList *out,
                                       UIMadeTexts *made, UITokenKind terminator) {
  for (;;) {
    UIToken key = TokenAt(tokens, *position);
    // Tested before the key's kind, so an empty list is accepted. END is no terminator for the
    // callers here and is refused below as a key.
    if (key.kind == terminator) {
      Advance(tokens, position);
      return true;
    }
    if (key.kind != UI_TOKEN_STRING) {
      fprintf(stderr, "UIInterfaceFileParseKeyValuePairs: Expected string for key.\n");
      return false;
    }
    Advance(tokens, position);
    // A key without = still gets a value token, which keeps the list in steps of two as its
    // readers expect.
    UIToken value = EmptyToken;
    if (TokenAt(tokens, *position).kind == UI_TOKEN_EQUALS) {
      Advance(tokens, position);
      value = UIInterfaceFileEvaluate(tokens, position, 0, made);
      if (value.kind != UI_TOKEN_STRING) {
        fprintf(stderr, "UIInterfaceFileParseKeyValuePairs: Expected string for value.\n");
        return false;
      }
    }
    if (!UITokenListAppend(out, key) || !UITokenListAppend(out, value)) return false;
  }
}

void UIInterfaceFileParse(EditorState *editor, const char *start, const char *end) {
  ParseState state = {};
  state.editor = editor;
  const char *position = start;
  // The whole text becomes tokens before the first statement is read, because macro expansion
  // inserts into the token array. So an invalid character anywhere ends the call before an element
  // is built. Tokens point into the source, which must stay in place until the call returns.
  for (;;) {
    UIToken token = UIParseToken(&position, end);
    if (token.kind == UI_TOKEN_INVALID) {
      ParseStateFree(&state);
      return;
    }
    if (!UITokenListAppend(&state.tokens, token)) {
      ParseStateFree(&state);
      return;
    }
    if (token.kind == UI_TOKEN_END) break;
  }
  ParseStatements(&state);
  ParseStateFree(&state);
}
