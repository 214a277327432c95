// Helpers for the typing tests: a module text run through the scope,
// type-name and typing passes, and the nodes and types a test looks at.
#pragma once
#include <string>

#include "script/typing.h"
#include "tests/script/scope_test_support.h"

struct TypedModule : ParsedModule {
  explicit TypedModule(const std::string &source, const char *name = "test") : ParsedModule(source, name) {}

  bool Type() { return Resolve() && ASTSetTypes(&tokenizer, root); }

  // The value a variable declaration is initialised with (after any conversion).
  ScriptNode *Initial(const std::string &variable) {
    ScriptNode *declaration = NodeFind(root, NODE_VARIABLE, variable);
    return declaration && declaration->child ? declaration->child->sibling : nullptr;
  }
};
