// Helpers for the script tests: module texts in buffers of their exact size,
// and capture of the diagnostics the printers write.
#pragma once
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "script/module.h"
#include "script/print.h"

// The text copied into a heap block of exactly its length with no zero after
// it, so the address sanitizer catches any read past the end.
struct ExactModule {
  ScriptModule module;
  char *buffer;

  explicit ExactModule(const std::string &text, const char *name = "test") {
    buffer = static_cast<char *>(malloc(text.size() ? text.size() : 1));
    memcpy(buffer, text.data(), text.size());
    module = {name, buffer, text.size()};
  }
  ~ExactModule() { free(buffer); }
  ExactModule(const ExactModule &) = delete;
  ExactModule &operator=(const ExactModule &) = delete;
};

// Collects everything ScriptPrint and the error printers write while it lives.
struct CapturedOutput {
  char *bytes = nullptr;
  size_t size = 0;
  FILE *stream;

  CapturedOutput() {
    stream = open_memstream(&bytes, &size);
    ScriptPrintRedirect(stream);
  }
  ~CapturedOutput() {
    ScriptPrintRestore();
    fclose(stream);
    free(bytes);
  }
  CapturedOutput(const CapturedOutput &) = delete;
  CapturedOutput &operator=(const CapturedOutput &) = delete;

  std::string Text() {
    fflush(stream);
    return std::string(bytes, size);
  }
};

// The header and quoted line that every compile error carries.
inline std::string ExpectedCompileError(int line, const std::string &module, const std::string &message,
                                        const std::string &sourceLine) {
  return "\x1b[0;33mError on line " + std::to_string(line) + " of '" + module + "':\x1b[0m\n" + message +
         ">> " + sourceLine;
}
