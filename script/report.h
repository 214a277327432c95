// Compile-error printers of the script front end: a coloured header with the
// line and module name, the message, and the quoted source line, on standard error.
#pragma once
#include <stdarg.h>
#include <stdint.h>

#include "script/module.h"
#include "script/tokenizer.h"

struct ScriptNode;

// Compile error at the tokenizer's current line (after a read, the line of
// the token just read). Every message of the front end ends with its own line break.
void ScriptReportErrorAtToken(ScriptTokenizer *tokenizer, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Compile error at the line of the node's token; the tokenizer supplies only the module.
void ScriptReportErrorAtNode(ScriptTokenizer *tokenizer, const ScriptNode *node, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// The three pieces the printers above write, for the other error printers of
// the language that share the header or the quoted line.
void ScriptPrintErrorHeader(const ScriptModule *module, uint64_t line);
void ScriptPrintSourceLine(const ScriptModule *module, uint64_t line);
void ScriptReportErrorAtLine(const ScriptModule *module, uint64_t line, const char *format, va_list arguments)
    __attribute__((format(printf, 3, 0)));

// The text of a line (1 = the first) without its line break: found by stepping
// over line - 1 line breaks, it runs to the next line break or the end of the
// text. A line past the end is empty; never reads outside the text.
const char *ScriptSourceLineFind(const ScriptModule *module, uint64_t line, uint64_t *length);
