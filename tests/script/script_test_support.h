// Helpers for the script tests: module texts in buffers of their exact size,
// capture of the diagnostics the printers write, and syntax trees printed compactly.
#pragma once
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "script/module.h"
#include "script/node.h"
#include "script/print.h"
#include "script/token_kinds.h"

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

// A syntax tree as nested parentheses: a node with children is
// "(KIND child ...)", a leaf is "KIND". Kind names drop their TOKEN_ or NODE_
// prefix. Names, numbers and strings print as their text ("a", "12",
// "\"text\"", bytes outside printable ASCII as \xHH); a node made from an
// identifier token (or a ':' operation) adds ":name", and the flags add
// "[external]", "[option]" and "[inherits]".
inline std::string ScriptTreeText(const ScriptNode *node) {
  if (!node) return "null";
  std::string text;
  const std::string token(node->token.text ? node->token.text : "", node->token.length);
  if (node->kind == NODE_IDENTIFIER || node->kind == TOKEN_NUMBER || node->kind == TOKEN_ZERO) {
    text = token;
  } else if (node->kind == TOKEN_STRING) {
    text = "\"";
    for (unsigned char c : token) {
      if (c >= 32 && c < 127 && c != '\\' && c != '"') {
        text += static_cast<char>(c);
      } else {
        char escaped[8];
        snprintf(escaped, sizeof escaped, "\\x%02X", c);
        text += escaped;
      }
    }
    text += "\"";
  } else {
    const char *name = ScriptTokenKindName(node->kind);
    std::string kind = name ? name : "?" + std::to_string(node->kind);
    if (kind.rfind("TOKEN_", 0) == 0) kind = kind.substr(6);
    if (kind.rfind("NODE_", 0) == 0) kind = kind.substr(5);
    text = kind;
    if (node->token.kind == TOKEN_IDENTIFIER || node->kind == TOKEN_COLON) text += ":" + token;
  }
  if (node->external) text += "[external]";
  if (node->option) text += "[option]";
  if (node->inherits) text += "[inherits]";
  if (!node->child) return text;
  text = "(" + text;
  for (const ScriptNode *child = node->child; child; child = child->sibling) text += " " + ScriptTreeText(child);
  return text + ")";
}
