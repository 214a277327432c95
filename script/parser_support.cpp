// Shared parser pieces: peeking through a tokenizer copy, error reports at a
// token's line, the process-wide nesting depth and block nodes.
#include "script/parser_support.h"

#include <stdarg.h>

#include "script/parser.h"
#include "script/report.h"

namespace {

// One compile runs at a time in the process, so the depth is a plain counter.
int ScriptParseDepth = 0;

}  // namespace

ScriptToken ScriptPeekToken(ScriptTokenizer *tokenizer, ScriptTokenizer *after) {
  *after = *tokenizer;
  ScriptToken token = ScriptNextToken(after);
  if (token.kind == 0) tokenizer->error = true;
  return token;
}

void ScriptReportErrorAtTokenFound(ScriptTokenizer *tokenizer, const ScriptToken *found, const char *format, ...) {
  if (found->kind == 0) return;
  va_list arguments;
  va_start(arguments, format);
  ScriptReportErrorAtLine(tokenizer->module, found->line, format, arguments);
  va_end(arguments);
}

bool ScriptParseDepthEnter(ScriptTokenizer *tokenizer, bool silent) {
  if (ScriptParseDepth >= ScriptParseDepthLimit) {
    if (!silent)
      ScriptReportErrorAtToken(tokenizer, "Expressions, types and blocks are nested too deeply (maximum is %d levels).\n",
                               ScriptParseDepthLimit);
    return false;
  }
  ScriptParseDepth++;
  return true;
}

void ScriptParseDepthLeave() {
  ScriptParseDepth--;
}

int ScriptParseDepthCurrent() {
  return ScriptParseDepth;
}

ScriptNode *ScriptParseBlockNodeCreate(ScriptTokenizer *tokenizer) {
  ScriptToken token = {};
  token.module = tokenizer->module;
  token.text = tokenizer->source + tokenizer->position;
  token.line = static_cast<uint32_t>(tokenizer->line);
  token.kind = NODE_BLOCK;
  return ScriptNodeCreate(NODE_BLOCK, &token);
}
