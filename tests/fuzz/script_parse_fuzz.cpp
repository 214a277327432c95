// Fuzz target for the script parser and the passes after it: arbitrary text is
// parsed as top-level declarations, as a block and as one expression, every tree
// is checked, and a module that parses goes through scopes, type names and typing.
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
#include "script/scope.h"
#include "script/types.h"
#include "script/typing.h"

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

// Whether a typed node must carry a type: literals, names, operators, calls,
// members, indexing, initializers, new and await always give one value.
bool FuzzGivesValue(uint8_t kind) {
  switch (kind) {
    case TOKEN_NUMBER: case TOKEN_STRING: case NODE_INTERPOLATION: case TOKEN_TRUE: case TOKEN_FALSE:
    case TOKEN_ZERO: case TOKEN_NULL: case TOKEN_SUCCESS: case NODE_IDENTIFIER: case NODE_CALL:
    case TOKEN_ADD: case TOKEN_SUBTRACT: case TOKEN_MULTIPLY: case TOKEN_DIVIDE: case NODE_NEGATE:
    case TOKEN_LESS: case TOKEN_GREATER: case TOKEN_LESS_EQUAL: case TOKEN_GREATER_EQUAL:
    case TOKEN_DOUBLE_EQUAL: case TOKEN_NOT_EQUAL: case TOKEN_LOGICAL_AND: case TOKEN_LOGICAL_OR:
    case TOKEN_LOGICAL_NOT: case TOKEN_SHIFT_LEFT: case TOKEN_SHIFT_RIGHT: case TOKEN_BITWISE_OR:
    case TOKEN_BITWISE_AND: case TOKEN_BITWISE_NOT: case TOKEN_BITWISE_XOR: case NODE_INDEX: case TOKEN_DOT:
    case NODE_LIST_LITERAL: case NODE_STRUCT_LITERAL: case TOKEN_NEW: case TOKEN_AWAIT: case NODE_TO_ERR:
    case NODE_TO_ANYTYPE: case NODE_EXPRESSION_LIST:
      return true;
    default:
      return false;
  }
}

// After typing succeeded: every value-giving node of the function bodies has
// a type and every ':' operation an opcode. Type nodes are not entered (a
// resolved struct may lead back to itself); a op= b shares a's children, so
// the walk is bounded by visits rather than by a set of seen nodes.
void FuzzCheckTyped(const ScriptNode *root) {
  std::vector<const ScriptNode *> stack;
  for (const ScriptNode *declaration = root->child; declaration; declaration = declaration->sibling)
    if (declaration->kind == NODE_FUNCTION && declaration->child && declaration->child->sibling)
      stack.push_back(declaration->child->sibling);
  uint64_t visits = 0;
  while (!stack.empty()) {
    const ScriptNode *node = stack.back();
    stack.pop_back();
    FuzzCheck(++visits < 50000000, "the typed tree is finite");
    if (FuzzGivesValue(node->kind)) FuzzCheck(node->type != nullptr, "a value-giving node has a type");
    if (node->kind == TOKEN_COLON) FuzzCheck(node->operation != 0, "a ':' operation has its opcode");
    if (node->kind == NODE_CAST_TYPE) continue;
    const ScriptNode *child = node->child;
    if (child && (node->kind == NODE_VARIABLE || node->kind == TOKEN_NEW)) child = child->sibling;
    for (; child; child = child->sibling) stack.push_back(child);
  }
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

  // A module that parses goes through the passes that follow: scopes, type
  // names and typing. Only typing is held to "prints exactly when it fails"
  // (the scope pass may print a use before its declaration and go on). With
  // inputs of at most MAX_LEN (8192) bytes the typing work, bounded by the
  // nodes times the largest struct's field count, stays near a million
  // steps, far below the run's 10-second timeout; its walk keeps its own stack,
  // so no chain of operators or members exhausts the native one.
  {
    ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module);
    ScriptToken start = {&module, module.source, 0, 1, NODE_ROOT};
    ScriptPrintRedirect(nullptr);
    ScriptNode *root = ScriptNodeCreate(NODE_ROOT, &start);
    bool parsed = root != nullptr;
    for (size_t count = 0; parsed && count <= size + 1; count++) {
      ScriptTokenizer after = tokenizer;
      ScriptToken token = ScriptNextToken(&after);
      if (token.kind == TOKEN_EOF) break;
      ScriptNode *node = token.kind ? ScriptParseTopLevelDeclaration(&tokenizer) : nullptr;
      if (node) ScriptNodeAppendChild(root, node);
      parsed = node != nullptr;
    }
    bool named = parsed && ScriptBuildScopes(&tokenizer, root, nullptr) && ScriptResolveTypeNames(&tokenizer, root);
    ScriptPrintRestore();
    if (named) {
      char *bytes = nullptr;
      size_t printed = 0;
      FILE *stream = open_memstream(&bytes, &printed);
      ScriptPrintRedirect(stream);
      bool typed = ASTSetTypes(&tokenizer, root);
      ScriptPrintRestore();
      fclose(stream);
      free(bytes);
      FuzzCheck(typed == (printed == 0), "typing prints an error exactly when it fails");
      if (typed) FuzzCheckTyped(root);
    }
    ScriptScopesFree();  // before the arena that holds the scopes
    ScriptArenaFree(&ScriptCompilerArena);
  }

  free(source);
  return 0;
}
