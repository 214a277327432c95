// The script language's diagnostic output: every message of the compiler and
// the virtual machine goes to standard error through here.
#pragma once
#include <stdarg.h>
#include <stdio.h>

// Writes the formatted text to standard error; nothing else.
void ScriptPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));
void ScriptPrintList(const char *format, va_list arguments) __attribute__((format(printf, 1, 0)));

// For tests and fuzzing only: send every diagnostic to stream instead of
// standard error, or discard them when stream is null. Restore undoes it.
void ScriptPrintRedirect(FILE *stream);
void ScriptPrintRestore();

// What every pass prints when memory runs out.
constexpr char ScriptOutOfMemoryMessage[] = "Internal error: not enough memory to run the script.\n";
