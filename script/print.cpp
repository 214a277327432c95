// Diagnostic output of the script language, with the redirection that tests
// and fuzz targets use to capture or silence it.
#include "script/print.h"

namespace {

bool ScriptPrintRedirected = false;
FILE *ScriptPrintStream = nullptr;

}  // namespace

void ScriptPrintList(const char *format, va_list arguments) {
  FILE *stream = ScriptPrintRedirected ? ScriptPrintStream : stderr;
  if (stream) vfprintf(stream, format, arguments);
}

void ScriptPrint(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  ScriptPrintList(format, arguments);
  va_end(arguments);
}

void ScriptPrintRedirect(FILE *stream) {
  ScriptPrintRedirected = true;
  ScriptPrintStream = stream;
}

void ScriptPrintRestore() {
  ScriptPrintRedirected = false;
  ScriptPrintStream = nullptr;
}
