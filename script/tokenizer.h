// The script tokenizer: reads a module's text one token at a time, as slices
// of the source, counting lines and reporting lexical errors.
#pragma once
#include <stdint.h>

#include "script/module.h"
#include "script/token_kinds.h"

// A plain value: copying it saves the whole scanning state and assigning the
// copy back restores it, which is how the parser looks ahead and backtracks.
struct ScriptTokenizer {
  ScriptModule *module;
  const char *source;
  uint64_t length;
  uint64_t position;  // index of the next unread byte
  uint64_t line;      // line of position, counting from 1
  bool error;         // set by every lexical error
};

struct ScriptToken {
  ScriptModule *module;
  const char *text;  // first byte; for a string, the first byte after the opening quote
  uint64_t length;   // for a string, the bytes between the quotes, unprocessed
  uint32_t line;     // line on which the token starts
  uint8_t kind;      // a ScriptTokenKind, or 0 when a lexical error was reported
};

// A tokenizer at the start of the module's text, on line 1.
ScriptTokenizer ScriptTokenizerForModule(ScriptModule *module);

// Skips white space and comments and reads one token. At the end of the text
// every read gives TOKEN_EOF, an empty token at the end of the text. On a
// lexical error the message is printed, the error flag is set, the kind is 0
// and the tokenizer stays where the failed token began.
ScriptToken ScriptNextToken(ScriptTokenizer *tokenizer);
