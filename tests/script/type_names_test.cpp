// Script type-name resolution: names through functype, struct, inttype and
// handletype declarations, parent chains, every error with its line, cycles.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/scope_test_support.h"

namespace {

// The names along an inttype's or handletype's parent chain, "C:B:A".
std::string ParentChain(const ScriptNode *type) {
  // The walk begins with the type's own name, so a type without a parent gives just "B".
  std::string chain = NodeName(type);
  // The child counts as a parent only while inherits is set and it has the same kind, so a child
  // of another kind ends the chain. The limit of 100 steps keeps a chain that loops back on itself
  // from hanging the test.
  for (int i = 0; i < 100 && type->inherits && type->child && type->child->kind == type->kind; i++) {
    type = type->child;
    chain += ":" + NodeName(type);
  }
  return chain;
}

// Each program is parsed and resolved alone. The type of the named declaration is then compared as
// printed text and, where the case gives one, as a parent chain.
TEST(ScriptTypeNames, ResolvedTypes) {
  struct Case {
    const char *text;
    const char *variable;  // a variable or function whose type is checked
    const char *printed;
    const char *chain;  // parent chain of a resolved inttype or handletype, else ""
  };
  const Case cases[] = {
      {"struct Zone { str name; };\nZone z;\n", "z", "Zone", ""},
      {"Zone z;\nstruct Zone { str name; };\n", "z", "Zone", ""},
      {"functype bool Less(int a, int b);\nLess f;\n", "f", "bool --(int, int)", ""},
      {"struct S { };\nS[] list;\n", "list", "S[]", ""},
      {"struct S { };\nS[][str] map;\n", "map", "S[][str]", ""},
      {"struct S { };\nerr[S] e;\n", "e", "err[S]", ""},
      {"int[][str] m;\n", "m", "int[][str]", ""},
      {"struct S { };\ntuple[S, int] F() #extcall;\n", "F", "tuple[S, int] --()", ""},
      {"handletype H;\nH F(H h) #extcall;\n", "F", "H --(H)", ""},
      {"functype void Done();\nDone Make() #extcall;\n", "Make", "void --() --()", ""},
      {"inttype A { X = 1; };\ninttype B : A { Y = 2; };\nB v;\n", "v", "B", "B:A"},
      {"handletype A;\nhandletype B : A;\nhandletype C : B;\nC v;\n", "v", "C", "C:B:A"},
      // parents declared after their children, and uses before both
      {"handletype C : B;\nhandletype B : A;\nhandletype A;\nC v;\n", "v", "C", "C:B:A"},
      {"C v;\nhandletype C : B;\nhandletype B;\n", "v", "C", "C:B"},
      {"handletype B;\nhandletype C : B;\nC F() #extcall;\n", "F", "C --()", ""},
  };
  for (const Case &c : cases) {
    ParsedModule parsed(c.text);
    // The program text and the captured output are streamed so that a failure shows which case
    // broke. ASSERT leaves the test here, because the nodes read below need a resolved tree.
    ASSERT_TRUE(parsed.Resolve()) << c.text << parsed.output.Text();
    // Variables are looked up first and functions second, so the cases naming F or Make depend on
    // the fallback.
    ScriptNode *declaration = NodeFind(parsed.root, NODE_VARIABLE, c.variable);
    if (!declaration) declaration = NodeFind(parsed.root, NODE_FUNCTION, c.variable);
    ASSERT_NE(declaration, nullptr) << c.text;
    // The first child of a declaration is its type. For a function that is the whole function
    // type, so "H F(H h)" prints as "H --(H)" and not as "H".
    EXPECT_EQ(parsed.TypeText(declaration->child), c.printed) << c.text;
    if (*c.chain) {
      EXPECT_EQ(ParentChain(declaration->child), c.chain) << c.text;
    }
    // Top-level declarations are linked as siblings, so in the first case the struct node is
    // followed by z. Had that link come along with the type, it would show here, since none of
    // these declarations has an initializer or a body after its type.
    EXPECT_EQ(declaration->child->sibling, nullptr) << "the type keeps its own sibling link: " << c.text;
  }
}

// Names are resolved inside struct fields, arguments and function bodies too. Zone refers to
// itself through children, and Key is used before it is declared.
TEST(ScriptTypeNames, StructFieldsAndArguments) {
  ParsedModule parsed(
      "struct Zone { str name; Key[] keys; Zone[] children; };\n"
      "inttype Key { LOW = 0; };\n"
      "void Use(Zone z, Key k) { Zone copy = z; }\n");
  ASSERT_TRUE(parsed.Resolve());
  EXPECT_EQ(parsed.output.Text(), "");
  EXPECT_EQ(parsed.TypeText(NodeFind(parsed.root, NODE_VARIABLE, "keys")->child), "Key[]");
  EXPECT_EQ(parsed.TypeText(NodeFind(parsed.root, NODE_VARIABLE, "children")->child), "Zone[]");
  // The kind is that of an inttype and not of an identifier, so the name under the argument has
  // been replaced by the type it stands for.
  EXPECT_EQ(NodeFind(parsed.root, NODE_ARGUMENT, "k")->child->kind, TOKEN_INTTYPE);
  ScriptNode *copy = NodeFind(parsed.root, NODE_VARIABLE, "copy");
  EXPECT_EQ(copy->child->kind, TOKEN_STRUCT);
  // The initializer is found as the sibling of the type, so resolving the name in place must keep
  // that link.
  EXPECT_EQ(copy->child->sibling->kind, NODE_IDENTIFIER) << "the initializer stays after the type";
  // The resolved type must point up to the variable that uses it, not to where the struct was
  // declared.
  EXPECT_EQ(copy->child->parent, copy);
}

TEST(ScriptTypeNames, Errors) {
  struct Case {
    const char *text;
    // Lines count from 1 and mark where the bad name or parent stands: for "void f(\nx a)" after
    // one earlier line it is 3, not the line of the function.
    int line;
    const char *message;
  };
  const Case cases[] = {
      {"int x;\nx y;\n", 2, "The identifier did not resolve to a type.\n"},
      {"void f() { }\nf[] list;\n", 2, "The identifier did not resolve to a type.\n"},
      {"int x;\nx F() #extcall;\n", 2, "The identifier 'x' did not resolve to a type.\n"},
      {"int x;\ntuple[x, int] F() #extcall;\n", 2, "The identifier did not resolve to a type.\n"},
      {"int x;\nvoid f(\nx a) { }\n", 3, "The identifier did not resolve to a type.\n"},
      {"int a;\nY b;\n", 2, "Could not find identifier 'Y' inside its scope.\n"},
      {"handletype A;\nhandletype B : int;\n", 2, "Types can only inherit from similar types.\n"},
      {"inttype A { };\nhandletype B : A;\n", 2, "Types can only inherit from similar types.\n"},
      {"struct S { };\ninttype B : S { };\n", 2, "Types can only inherit from similar types.\n"},
      {"inttype A : B { };\ninttype B : A { };\n", 1, "Cyclic type inheritance.\n"},
      {"handletype A : A;\n", 1, "Cyclic type inheritance.\n"},
      // A cycle the first declaration only leads into is still caught.
      {"handletype A : B;\nhandletype B : C;\nhandletype C : B;\n", 2, "Cyclic type inheritance.\n"},
      {"X v;\nhandletype X : Y;\nhandletype Y : X;\n", 3, "Cyclic type inheritance.\n"},
      {"int m;\nm.T v;\n", 2, "The identifier 'm' did not resolve to an imported module.\n"},
  };
  for (const Case &c : cases) {
    ParsedModule parsed(c.text);
    // Scopes must succeed first, so that the failure below comes from resolving type names and not
    // from an earlier step.
    ASSERT_TRUE(parsed.Scopes()) << c.text << parsed.output.Text();
    EXPECT_FALSE(ScriptResolveTypeNames(&parsed.tokenizer, parsed.root)) << c.text;
    EXPECT_EQ(parsed.output.Text(), parsed.Expected(c.line, c.message)) << c.text;
    // Only the top-level declarations are walked; marks on nested nodes are not looked at.
    for (ScriptNode *node = parsed.root->child; node; node = node->sibling)
      EXPECT_EQ(node->resolving, 0) << "marks are cleared after a failure: " << c.text;
  }
}

TEST(ScriptTypeNames, LongChainsResolveWithoutRecursion) {
  // Each declared before its parent, so every link is copied while resolving the first.
  std::string text;
  const int count = 3000;
  // H0 names H1 as its parent and so on up to H2999, which names H3000. That last one is declared
  // after the loop, without a parent, and ends the chain.
  for (int i = 0; i < count; i++) text += "handletype H" + std::to_string(i) + " : H" + std::to_string(i + 1) + ";\n";
  text += "handletype H" + std::to_string(count) + ";\n";
  ParsedModule parsed(text);
  // The output is cut to 400 characters to keep a failure readable with thousands of declarations.
  ASSERT_TRUE(parsed.Resolve()) << parsed.output.Text().substr(0, 400);
  const ScriptNode *type = parsed.root->child;
  int links = 0;
  // ParentChain stops after 100 steps, so the links are counted here instead. This loop has no
  // limit of its own and relies on the chain ending at H3000.
  while (type->inherits && type->child && type->child->kind == TOKEN_HANDLETYPE) {
    type = type->child;
    links++;
  }
  EXPECT_EQ(links, count);
  EXPECT_EQ(NodeName(type), "H" + std::to_string(count));
}

}  // namespace
