// Helpers for the scope and type tests: a module text parsed into a root
// node that lives while the helper does, with the passes run on demand.
#pragma once
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "script/arena.h"
#include "script/parser.h"
#include "script/report.h"
#include "script/scope.h"
#include "script/types.h"
#include "tests/script/script_test_support.h"

struct ParsedModule {
  ExactModule text;
  CapturedOutput output;
  ScriptTokenizer tokenizer;
  ScriptNode *root = nullptr;

  explicit ParsedModule(const std::string &source, const char *name = "test") : text(source, name) {
    tokenizer = ScriptTokenizerForModule(&text.module);
    ScriptToken start = {&text.module, text.module.source, 0, 1, NODE_ROOT};
    root = ScriptNodeCreate(NODE_ROOT, &start);
    for (;;) {
      ScriptTokenizer after = tokenizer;
      ScriptToken token = ScriptNextToken(&after);
      if (token.kind == TOKEN_EOF) break;
      ScriptNode *node = token.kind ? ScriptParseTopLevelDeclaration(&tokenizer) : nullptr;
      if (!node) {
        ADD_FAILURE() << "the test text does not parse: " << source << "\n" << output.Text();
        root = nullptr;
        break;
      }
      ScriptNodeAppendChild(root, node);
    }
  }
  ~ParsedModule() {
    ScriptScopeImport = nullptr;
    ScriptScopesFree();
    ScriptArenaFree(&ScriptCompilerArena);
  }
  ParsedModule(const ParsedModule &) = delete;
  ParsedModule &operator=(const ParsedModule &) = delete;

  bool Scopes() { return root && ScriptBuildScopes(&tokenizer, root, nullptr); }
  bool Resolve() { return Scopes() && ScriptResolveTypeNames(&tokenizer, root); }

  // A type printed by ScriptPrintType, cut from the captured output (a
  // second capture would end this one).
  std::string TypeText(const ScriptNode *type) {
    size_t before = output.Text().size();
    ScriptPrintType(type, &text.module);
    return output.Text().substr(before);
  }

  // The whole error output expected for a message at a line of this text.
  std::string Expected(int line, const std::string &message) {
    uint64_t length;
    const char *start = ScriptSourceLineFind(&text.module, line, &length);
    return ExpectedCompileError(line, text.module.name, message, std::string(start, length));
  }
};

// Every node of the tree below node (node included) with the kind and, when
// name is not empty, that token text; in pre-order. Resolved types share the
// children of their declarations (a struct holding a list of itself leads
// back to itself), so each node is visited once.
inline void NodesFind(ScriptNode *node, uint8_t kind, const std::string &name, std::vector<ScriptNode *> *found,
                      std::set<const ScriptNode *> *seen) {
  for (; node; node = node->sibling) {
    if (!seen->insert(node).second) return;
    if (node->kind == kind && (name.empty() || std::string(node->token.text, node->token.length) == name))
      found->push_back(node);
    NodesFind(node->child, kind, name, found, seen);
  }
}

inline ScriptNode *NodeFind(ScriptNode *root, uint8_t kind, const std::string &name, uint32_t line = 0) {
  std::vector<ScriptNode *> found;
  std::set<const ScriptNode *> seen;
  NodesFind(root, kind, name, &found, &seen);
  for (ScriptNode *node : found)
    if (!line || node->token.line == line) return node;
  return nullptr;
}

inline std::string NodeName(const ScriptNode *node) {
  return node ? std::string(node->token.text, node->token.length) : "(none)";
}
