// String literals in expressions: escapes turned into bytes and % interpolations
// split into an embedded expression between string parts.
#pragma once
#include "script/node.h"
#include "script/tokenizer.h"

// The node for a string token just read: a TOKEN_STRING whose text is the
// processed bytes, or a NODE_INTERPOLATION tree when the text holds %...%.
// Null after an error.
ScriptNode *ScriptStringLiteralParse(ScriptTokenizer *tokenizer, const ScriptToken *token);
