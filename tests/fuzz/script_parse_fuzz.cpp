// Fuzz target for the script parser: arbitrary text is parsed as top-level
// declarations, as a block and as one expression, and every tree is checked.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "script/arena.h"
#include "script/node.h"
#include "script/parser.h"
#include "script/parser_support.h"
#include "script/print.h"

namespace {

void FuzzCheck(bool condition, const char *what) {
  if (condition) return;
  fprintf(stderr, "script_parse_fuzz: invariant broken: %s\n", what);
  abort();
}

struct FuzzText {
  ScriptModule *module;
  uint64_t lines;  // lines of the text, counting from 1
};

// Every node's token belongs to the module and lies inside its text (string
// parts lie in their arena buffer instead, and are bounded by the raw literal's
// length); lines are in range. The walk uses its own stack and a visit bound,
// so a cycle fails instead of hanging.
void FuzzCheckTree(const FuzzText &text, const ScriptNode *root) {
  const char *begin = text.module->source;
  const char *end = begin + text.module->length;
  std::vector<const ScriptNode *> stack = {root};
  uint64_t visits = 0;
  while (!stack.empty()) {
    const ScriptNode *node = stack.back();
    stack.pop_back();
    FuzzCheck(++visits < 50000000, "the tree is finite");
    FuzzCheck(node->token.module == text.module, "token carries the module");
    FuzzCheck(node->token.line >= 1 && node->token.line <= text.lines, "token line within the text");
    if (node->kind == TOKEN_STRING) {
      FuzzCheck(node->token.length == 0 || node->token.text != nullptr, "string part has bytes");
      FuzzCheck(node->token.length <= text.module->length, "string part no longer than the text");
    } else if (node->token.length) {
      FuzzCheck(node->token.text >= begin && node->token.text + node->token.length <= end, "token inside the text");
    } else if (node->token.text) {
      FuzzCheck(node->token.text >= begin && node->token.text <= end, "empty token inside the text");
    }
    FuzzCheck(node->parent == nullptr && node->scope == nullptr, "later passes' fields untouched");
    for (const ScriptNode *child = node->child; child; child = child->sibling) stack.push_back(child);
  }
}

// Runs one parse with its output captured: a failure prints a message, a
// success prints none, and the depth guard is balanced afterwards.
template <typename Parse>
void FuzzParse(const FuzzText &text, Parse parse) {
  char *bytes = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&bytes, &size);
  ScriptPrintRedirect(stream);
  bool ok = parse();
  ScriptPrintRestore();
  fclose(stream);
  FuzzCheck(ok == (size == 0), "an error is printed exactly when the parse fails");
  free(bytes);
  FuzzCheck(ScriptParseDepthCurrent() == 0, "depth guard balanced");
  ScriptArenaFree(&ScriptCompilerArena);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char *source = static_cast<char *>(malloc(size ? size : 1));  // exactly the text: no zero after it
  if (size) memcpy(source, data, size);
  ScriptModule module = {"__input__", source, size};
  FuzzText text = {&module, 1};
  for (size_t i = 0; i < size; i++) text.lines += source[i] == '\n';

  // The module loop: declarations until the end, stopping at the first failure.
  FuzzParse(text, [&] {
    ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module);
    for (size_t count = 0; count <= size + 1; count++) {
      ScriptTokenizer after = tokenizer;
      ScriptToken token = ScriptNextToken(&after);
      if (token.kind == TOKEN_EOF) return true;
      if (token.kind == 0) return false;
      uint64_t position = tokenizer.position;
      ScriptNode *node = ScriptParseTopLevelDeclaration(&tokenizer);
      if (!node) return false;
      FuzzCheck(tokenizer.position > position, "a declaration consumes text");
      FuzzCheckTree(text, node);
    }
    FuzzCheck(false, "declarations end within the text");
    return false;
  });

  // The text as the statements of a block (failing at the end when no '}' closes it).
  FuzzParse(text, [&] {
    ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module);
    ScriptNode *block = ScriptParseBlock(&tokenizer);
    if (block) FuzzCheckTree(text, block);
    return block != nullptr;
  });

  // The text as one statement-level expression.
  FuzzParse(text, [&] {
    ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module);
    ScriptNode *expression = ScriptParseExpression(&tokenizer, true, 0);
    if (expression) FuzzCheckTree(text, expression);
    return expression != nullptr;
  });

  free(source);
  return 0;
}
