// Script scopes: lookups through nested scopes and shadowing, identifier
// marks, slot counts, duplicate names with their messages and imported names.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/scope_test_support.h"

namespace {

// Parses small module texts, runs the scope pass over the tree and checks what it left on the
// nodes and in the captured output. Lookup is a second step that uses the marks set by the pass,
// so Scopes() has to run before ScriptScopeLookup. The output grows for as long as a ParsedModule
// lives, and a comparison covers everything printed so far. Its destructor frees the scopes and
// the shared arena and clears the ScriptScopeImport hook, so node pointers must not outlive it and
// loops build a new one per case. Two tests share the text below and depend on its line numbers.
const char LookupText[] =
    "int g;\n"                    // 1
    "void f(int a) {\n"           // 2
    "  int b = a;\n"              // 3
    "  {\n"                       // 4
    "    int c = b + g;\n"        // 5
    "    Later(c);\n"             // 6
    "  }\n"                       // 7
    "  b = c;\n"                  // 8: c is out of sight here
    "}\n"                         // 9
    "void Later(int x) { x; }\n"  // 10
    "inttype Colour { RED = 1; };\n"  // 11
    "void h() {\n"                // 12
    "  int g = RED;\n"            // 13: a local shadows the global
    "  g;\n"                      // 14
    "}\n";                        // 15

TEST(ScriptScopes, LookupThroughNestedScopes) {
  ParsedModule parsed(LookupText);
  ASSERT_TRUE(parsed.Scopes());
  EXPECT_EQ(parsed.output.Text(), "");
  struct Case {
    const char *name;
    uint32_t useLine;
    uint8_t kind;
    uint32_t declarationLine;
    bool marked;  // no earlier local declaration in sight
  };
  const Case cases[] = {
      {"a", 3, NODE_ARGUMENT, 2, false},      {"b", 5, NODE_VARIABLE, 3, false},
      {"g", 5, NODE_VARIABLE, 1, true},       {"Later", 6, NODE_FUNCTION, 10, true},
      {"c", 6, NODE_VARIABLE, 5, false},      {"b", 8, NODE_VARIABLE, 3, false},
      {"x", 10, NODE_ARGUMENT, 10, false},    {"RED", 13, NODE_CONSTANT, 11, true},
      {"g", 14, NODE_VARIABLE, 13, false},
  };
  for (const Case &c : cases) {
    ScriptNode *use = NodeFind(parsed.root, NODE_IDENTIFIER, c.name, c.useLine);
    ASSERT_NE(use, nullptr) << c.name << " on line " << c.useLine;
    ScriptNode *found = ScriptScopeLookup(&parsed.tokenizer, use);
    ASSERT_NE(found, nullptr) << c.name << " on line " << c.useLine;
    EXPECT_EQ(found->kind, c.kind) << c.name << " on line " << c.useLine;
    EXPECT_EQ(found->token.line, c.declarationLine) << c.name << " on line " << c.useLine;
    EXPECT_EQ(use->identifierMark != 0, c.marked) << c.name << " on line " << c.useLine;
  }
  EXPECT_EQ(parsed.output.Text(), "");
  EXPECT_EQ(ScriptScopeLookup(&parsed.tokenizer, NodeFind(parsed.root, NODE_IDENTIFIER, "c", 8)), nullptr);
  EXPECT_EQ(parsed.output.Text(), parsed.Expected(8, "Could not find identifier 'c' inside its scope.\n"));
}

TEST(ScriptScopes, ModuleLevelNamesAreSeenEverywhere) {
  // A constant, a function and a global declared after their uses.
  ParsedModule parsed(
      "int f() {\n"
      "  return RED + Later() + count;\n"
      "}\n"
      "inttype Colour { RED = 1; };\n"
      "int Later() { return 0; }\n"
      "int count;\n");
  ASSERT_TRUE(parsed.Scopes());
  for (const char *name : {"RED", "Later", "count"}) {
    ScriptNode *use = NodeFind(parsed.root, NODE_IDENTIFIER, name, 2);
    EXPECT_EQ(use->identifierMark, 1) << name;
    EXPECT_NE(ScriptScopeLookup(&parsed.tokenizer, use), nullptr) << name;
  }
  EXPECT_EQ(parsed.output.Text(), "");
}

TEST(ScriptScopes, GlobalUseThenLocalOfTheSameNameFails) {
  // The use saw the global, but typing finds the later local first.
  ParsedModule parsed("int g;\nvoid f() {\n  {\n    g;\n  }\n  int g;\n}\n");
  ASSERT_TRUE(parsed.Scopes());
  EXPECT_EQ(ScriptScopeLookup(&parsed.tokenizer, NodeFind(parsed.root, NODE_IDENTIFIER, "g")), nullptr);
  EXPECT_EQ(parsed.output.Text(),
            parsed.Expected(4, "The identifier 'g' is used before it is declared in this scope.\n"));
}

TEST(ScriptScopes, ScopesEntriesAndSlots) {
  ParsedModule parsed(LookupText);
  ASSERT_TRUE(parsed.Scopes());
  ScriptScope *root = parsed.root->scope;
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->moduleRoot);
  // g, f, Later, the inttype's constant and the inttype, h; the last two hold no slot.
  ASSERT_EQ(root->count, 6u);
  // Six entries less the constant RED and the inttype Colour leave slots for g, f, Later and h.
  EXPECT_EQ(root->slotCount, 4u);
  EXPECT_EQ(NodeName(root->entries[3]), "RED");  // constants are entered before their inttype
  EXPECT_EQ(NodeName(root->entries[4]), "Colour");
  ScriptNode *later = NodeFind(parsed.root, NODE_FUNCTION, "Later");
  // Slot numbers skip entries without a slot, so they differ from entry indexes: g is 0, f is 1,
  // Later is 2, and h is 3 although it is entry 5.
  EXPECT_EQ(ScriptScopeSlotNumber(root, later), 2);
  EXPECT_EQ(ScriptScopeSlotNumber(root, root->entries[4]), -1);
  EXPECT_EQ(ScriptScopeSlotNumber(root, root->entries[5]), 3);

  ScriptNode *f = NodeFind(parsed.root, NODE_FUNCTION, "f");
  // A function's first child is its type and the second is its body; the checks on f->type and
  // body->parent below confirm this.
  ScriptNode *body = f->child->sibling;
  ASSERT_EQ(body->kind, NODE_FUNCTION_BODY);
  ASSERT_NE(body->scope, nullptr);
  EXPECT_FALSE(body->scope->moduleRoot);
  EXPECT_EQ(body->scope->count, 1u);  // the argument; the locals are in the body's block
  ScriptNode *a = NodeFind(parsed.root, NODE_ARGUMENT, "a");
  // An argument hangs below the function type in the tree but belongs to the body's scope. Code
  // that needs the scope must use a->scope and not derive it from the parent.
  EXPECT_EQ(a->scope, body->scope);
  // With just the scope pass run, type points at the node's own first child, the type as it was
  // written.
  EXPECT_EQ(a->type, a->child);
  EXPECT_EQ(f->type, f->child);
  EXPECT_EQ(a->parent->kind, NODE_FUNCTION_TYPE);
  EXPECT_EQ(body->parent, f);
  ScriptNode *c = NodeFind(parsed.root, NODE_VARIABLE, "c");
  EXPECT_EQ(c->parent->kind, NODE_BLOCK);
  EXPECT_EQ(c->scope, c->parent->scope);
}

TEST(ScriptScopes, ArgumentsCountedInTheBodyScope) {
  ParsedModule parsed("void f(int a, str b) { int c; }\n");
  ASSERT_TRUE(parsed.Scopes());
  ScriptNode *body = NodeFind(parsed.root, NODE_FUNCTION_BODY, "");
  EXPECT_EQ(body->scope->count, 2u);
  EXPECT_EQ(body->scope->slotCount, 2u);
  // The local c is counted in the block below the body, not beside a and b. Reusing an argument's
  // name in that block is still refused, as the third row in DuplicateNames shows.
  EXPECT_EQ(body->child->scope->count, 1u);
}

TEST(ScriptScopes, ForInEntersTwoHiddenVariables) {
  ParsedModule parsed(
      "void f(int[] xs) {\n"
      "  for int i in xs { }\n"
      "  for int i in xs { }\n"
      "}\n");
  // Success here shows two things: the second loop may reuse i because each loop has its own
  // scope, and two nameless variables in one scope do not count as duplicates.
  ASSERT_TRUE(parsed.Scopes());
  ScriptNode *loop = NodeFind(parsed.root, NODE_FOR_IN, "");
  ScriptScope *wrapper = loop->scope;
  ASSERT_EQ(wrapper->count, 3u);
  EXPECT_EQ(NodeName(wrapper->entries[0]), "i");
  EXPECT_EQ(wrapper->entries[1]->kind, NODE_FOR_IN_VARIABLE);
  EXPECT_EQ(wrapper->entries[2]->kind, NODE_FOR_IN_VARIABLE);
  // The hidden variable has an empty name, yet it takes a slot like i does, giving three slots for
  // three entries.
  EXPECT_EQ(wrapper->entries[1]->token.length, 0u);
  EXPECT_EQ(wrapper->slotCount, 3u);
  EXPECT_EQ(parsed.output.Text(), "");
}

TEST(ScriptScopes, UsedBeforeDeclared) {
  ParsedModule parsed(
      "void f() {\n"
      "  x = 1;\n"
      "  int x;\n"
      "  Later();\n"
      "}\n"
      "void Later() { }\n");
  ASSERT_TRUE(parsed.Scopes());
  // The pass marks x and Later alike and reports neither. Lookup tells them apart: Later leads to
  // a module-level function, while x leads to a local declared after the use.
  EXPECT_EQ(parsed.output.Text(), "");
  ScriptNode *later = NodeFind(parsed.root, NODE_IDENTIFIER, "Later");
  EXPECT_NE(ScriptScopeLookup(&parsed.tokenizer, later), nullptr);
  ScriptNode *use = NodeFind(parsed.root, NODE_IDENTIFIER, "x");
  EXPECT_EQ(use->identifierMark, 1);
  EXPECT_EQ(ScriptScopeLookup(&parsed.tokenizer, use), nullptr);
  EXPECT_EQ(parsed.output.Text(),
            parsed.Expected(2, "The identifier 'x' is used before it is declared in this scope.\n"));
}

TEST(ScriptScopes, MarkedUseFoundLocallyIsReportedByThePass) {
  // A use visited again once a local of its name is in sight: the pass reports it and goes on.
  ParsedModule parsed("void f() {\n  int x;\n  x;\n}\n");
  ScriptNode *use = NodeFind(parsed.root, NODE_IDENTIFIER, "x");
  use->identifierMark = 1;
  // The report does not make the pass fail, so the result is still true and the output has to be
  // checked separately.
  ASSERT_TRUE(parsed.Scopes());
  EXPECT_EQ(parsed.output.Text(),
            parsed.Expected(3, "The identifier 'x' is used before it is declared in this scope.\n"));
}

TEST(ScriptScopes, NotFound) {
  ParsedModule parsed("void f() {\n  y;\n}\n");
  // An unknown name passes silently here; the message comes from the lookup that follows.
  ASSERT_TRUE(parsed.Scopes());
  EXPECT_EQ(ScriptScopeLookup(&parsed.tokenizer, NodeFind(parsed.root, NODE_IDENTIFIER, "y")), nullptr);
  EXPECT_EQ(parsed.output.Text(), parsed.Expected(2, "Could not find identifier 'y' inside its scope.\n"));
}

TEST(ScriptScopes, DuplicateNames) {
  struct Case {
    const char *text;
    int line;  // 0: no duplicate
    const char *name;
  };
  const Case cases[] = {
      {"int a;\nint a;\n", 2, "a"},
      {"void f() { }\nint f;\n", 2, "f"},
      {"void f(int a) {\n  int a;\n}\n", 2, "a"},
      {"void f(int a,\n int a) { }\n", 2, "a"},
      {"void f() {\n  int x;\n  {\n    int x;\n  }\n}\n", 4, "x"},
      {"void f() {\n  int x;\n  if x { int x; }\n}\n", 3, "x"},
      {"inttype C { RED = 1; };\nint RED;\n", 2, "RED"},
      {"struct S { };\nhandletype S;\n", 2, "S"},
      {"functype void S();\nstruct S { };\n", 2, "S"},
      {"int f;\nvoid g() { int f; }\n", 0, ""},            // a local shadows a global
      {"void g() { int g; }\n", 0, ""},                    // and a function
      {"void f() { int x; }\nvoid g() { int x; }\n", 0, ""},
      {"void f() { { int x; } { int x; } }\n", 0, ""},   // sibling blocks
      {"struct S { int a; };\nint a;\n", 0, ""},         // fields are not names of the scope
      {"void f(int[] a, int[] b) {\n for int i in a { }\n for int j in b { }\n}\n", 0, ""},
  };
  for (const Case &c : cases) {
    ParsedModule parsed(c.text);
    if (!c.line) {
      EXPECT_TRUE(parsed.Scopes()) << c.text;
      EXPECT_EQ(parsed.output.Text(), "") << c.text;
      continue;
    }
    EXPECT_FALSE(parsed.Scopes()) << c.text;
    EXPECT_EQ(parsed.output.Text(),
              parsed.Expected(c.line, "The identifier '" + std::string(c.name) + "' was already used in this scope.\n"))
        << c.text;
  }
}

// Stands in for module compilation: enters an inline-imported name for each
// import, from the module the test names.
ScriptModule *ImportedModule = nullptr;

// Copies the import's token so that the alias keeps its module and line, then puts the four bytes
// of the new name in place of the import's text. The alias's module decides which origin line
// follows a duplicate message. The result of ScriptScopeAdd is handed back so that a clash reaches
// the pass.
bool EnterInlineName(ScriptTokenizer *tokenizer, ScriptNode *import, ScriptScope *scope) {
  ScriptToken name = import->token;
  name.text = "Trim";
  name.length = 4;
  ScriptNode *alias = ScriptNodeCreate(TOKEN_INLINE, &name);
  alias->module = ImportedModule;
  alias->index = 0;
  alias->parent = import->parent;
  return ScriptScopeAdd(tokenizer, scope, alias);
}

TEST(ScriptScopes, DuplicateOfAnInlineImportedName) {
  struct Case {
    const char *module;
    const char *extra;
  };
  const Case cases[] = {
      {"__base_module__", "It was declared in base library module.\n"},
      {"strings", "It was imported inline from the module 'strings'.\n"},
  };
  for (const Case &c : cases) {
    ParsedModule parsed("int x;\nstr Trim(str s) { return s; }\n");
    ScriptModule imported = {c.module, "", 0};
    // Points at a local of this iteration, which is why it is cleared again before the iteration
    // ends.
    ImportedModule = &imported;
    // Has to be set in each iteration, since the previous ParsedModule cleared the hook when it
    // was destroyed.
    ScriptScopeImport = EnterInlineName;
    ScriptToken token = {&parsed.text.module, "#inline", 7, 1, TOKEN_INLINE};
    ScriptNode *import = ScriptNodeCreate(TOKEN_IMPORT, &token);
    import->sibling = parsed.root->child;
    parsed.root->child = import;
    EXPECT_FALSE(parsed.Scopes());
    // The origin line comes after the complete error, quoted source line included.
    EXPECT_EQ(parsed.output.Text(), parsed.Expected(2, "The identifier 'Trim' was already used in this scope.\n") +
                                        c.extra)
        << c.module;
    ImportedModule = nullptr;
  }
}

TEST(ScriptScopes, InlineImportItselfIsNotEntered) {
  ParsedModule parsed("int x;\n");
  ScriptToken token = {&parsed.text.module, "#inline", 7, 1, TOKEN_INLINE};
  ScriptNode *import = ScriptNodeCreate(TOKEN_IMPORT, &token);
  ScriptNodeAppendChild(parsed.root, import);
  // No hook is set here, and the pass accepts an inline import without one. The single entry
  // counted below is x.
  ASSERT_TRUE(parsed.Scopes());
  EXPECT_EQ(parsed.root->scope->count, 1u);
}

TEST(ScriptScopes, DeepExpressionTreesDoNotExhaustTheStack) {
  // Left-nested operator chains grow the tree without the parser's nesting limit.
  std::string text = "int a;\nint f() { return a";
  // Each addition takes the whole expression so far as its left operand, so the tree becomes
  // 200000 levels deep. A pass that recursed once per level could run out of stack. NodeFind
  // recurses into children, so do not use it on this tree.
  for (int i = 0; i < 200000; i++) text += " + a";
  text += "; }\n";
  ParsedModule parsed(text);
  // Resolve runs the scope pass and then type name resolution, and the return path check below
  // walks the same deep tree.
  ASSERT_TRUE(parsed.Resolve());
  EXPECT_EQ(parsed.output.Text(), "");
  EXPECT_TRUE(ScriptCheckReturnPaths(&parsed.tokenizer, parsed.root));
}

}  // namespace
