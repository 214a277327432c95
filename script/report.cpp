// Compile-error printers of the script front end and the source-line lookup
// they share with the language's other error printers.
#include "script/report.h"

#include <limits.h>

#include "script/node.h"
#include "script/print.h"

namespace {

const char ScriptColourYellow[] = "\x1b[0;33m";
const char ScriptColourReset[] = "\x1b[0m";

int ScriptClampToInt(uint64_t value) {
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace

const char *ScriptSourceLineFind(const ScriptModule *module, uint64_t line, uint64_t *length) {
  *length = 0;
  if (!module || !module->source) return "";
  const char *text = module->source;
  uint64_t size = module->length;
  uint64_t start = 0;
  for (uint64_t breaks = 1; breaks < line && start < size; start++)
    if (text[start] == '\n') breaks++;
  uint64_t end = start;
  while (end < size && text[end] != '\n') end++;
  *length = end - start;
  // Points into the module's own source, where nothing ends the string at the line break, so
  // callers must use length.
  return text + start;
}

void ScriptPrintErrorHeader(const ScriptModule *module, uint64_t line) {
  // A module made for an unknown import has no name; print it as empty.
  const char *name = module && module->name ? module->name : "";
  ScriptPrint("%sError on line %d of '%s':%s\n", ScriptColourYellow, ScriptClampToInt(line), name,
              ScriptColourReset);
}

void ScriptPrintSourceLine(const ScriptModule *module, uint64_t line) {
  uint64_t length;
  const char *text = ScriptSourceLineFind(module, line, &length);
  // The precision ends the print at the line's end; a plain %s would run on through the rest of
  // the source.
  ScriptPrint(">> %.*s", ScriptClampToInt(length), text);
}

void ScriptReportErrorAtLine(const ScriptModule *module, uint64_t line, const char *format, va_list arguments) {
  ScriptPrintErrorHeader(module, line);
  // This uses up arguments, so each printer below starts and ends a list of its own.
  ScriptPrintList(format, arguments);
  ScriptPrintSourceLine(module, line);
}

void ScriptReportErrorAtToken(ScriptTokenizer *tokenizer, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  ScriptReportErrorAtLine(tokenizer->module, tokenizer->line, format, arguments);
  va_end(arguments);
}

void ScriptReportErrorAtNode(ScriptTokenizer *tokenizer, const ScriptNode *node, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  ScriptReportErrorAtLine(tokenizer->module, node->token.line, format, arguments);
  va_end(arguments);
}
