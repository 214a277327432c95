// Script type relations: equality and assignability on tables of pairs,
// implicit conversions, the type printer and the two type-error printers.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/script/scope_test_support.h"

namespace {

// These declarations come first in the source that TypeTable builds, so a type text in a table may
// use their names. TypeTable adds one global for each text that can be declared, Types resolves
// that source and maps each text to its type node, and the tests then look up pairs by text. P and
// Q differ only in a parameter name, S and T only in their own name, and H, HD and HDD form a
// chain of two links, so that the tables can tell these cases apart.
const char Declarations[] =
    "handletype H;\n"
    "handletype HD : H;\n"
    "handletype HDD : HD;\n"
    "inttype I { ONE = 1; };\n"
    "inttype ID : I { TWO = 2; };\n"
    "struct S { int a; };\n"
    "struct T { int a; };\n"
    "functype bool P(int a);\n"
    "functype bool Q(int other);\n"
    "functype bool R(str a);\n";

// Each type text is declared as a global, v0, v1, ..., after the
// declarations; null, 0 and void are the literal nodes and the shared void.
struct TypeTable {
  // The position in this list is the number in the global's name. Types uses the same positions to
  // find the nodes again, so the order must not change in between.
  std::vector<std::string> texts;
  std::string source;

  explicit TypeTable(const std::vector<std::string> &types) : texts(types) {
    source = Declarations;
    // A skipped text still uses up its number: for "null", "int" only v1 is declared.
    for (size_t i = 0; i < texts.size(); i++)
      if (texts[i] != "null" && texts[i] != "0" && texts[i] != "void")
        source += texts[i] + " v" + std::to_string(i) + ";\n";
  }
};

struct Types {
  ParsedModule parsed;
  // A text that occurs more than once keeps the node of its last occurrence, so both sides of the
  // pair "int", "int" are one and the same node.
  std::map<std::string, ScriptNode *> byText;
  // The two literal nodes live inside this object and byText points at them, so a copied or moved
  // Types would still point into the old one. The tests build it in place and keep it until they
  // end.
  ScriptNode null = {};
  ScriptNode zero = {};

  explicit Types(const TypeTable &table) : parsed(table.source) {
    null.kind = TOKEN_NULL;
    zero.kind = TOKEN_ZERO;
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(parsed.Resolve()) << parsed.output.Text();
    for (size_t i = 0; i < table.texts.size(); i++) {
      const std::string &text = table.texts[i];
      if (text == "null") byText[text] = &null;
      else if (text == "0") byText[text] = &zero;
      else if (text == "void") byText[text] = &ScriptTypeVoid;
      else byText[text] = NodeFind(parsed.root, NODE_VARIABLE, "v" + std::to_string(i))->child;
    }
  }
  // at() throws for a text that is not in the table, where the map's own operator[] would quietly
  // add a null node.
  ScriptNode *operator[](const std::string &text) { return byText.at(text); }
};

// In the equality table a and b are simply the two sides. In the assignability table a is the
// target and b the source, so swapping them changes the meaning.
struct PairCase {
  const char *a;
  const char *b;
  bool expected;
};

// Case k fills positions 2k and 2k + 1, so its texts become v(2k) and v(2k + 1) where they are
// declared.
std::vector<std::string> TextsOf(const std::vector<PairCase> &cases) {
  std::vector<std::string> texts;
  for (const PairCase &c : cases) {
    texts.push_back(c.a);
    texts.push_back(c.b);
  }
  return texts;
}

TEST(ScriptTypeRelations, Equality) {
  // The null literal equals structs, lists, maps, handletypes and function types from either side,
  // but not str, err, anytype, inttypes or int. The literal 0 equals int and inttypes, not float.
  // Inheritance does not make types equal, so H and HD differ, while P and Q are equal because
  // parameter names do not count.
  const std::vector<PairCase> cases = {
      {"int", "int", true},           {"int", "float", false},        {"str", "str", true},
      {"int[]", "int[]", true},       {"int[]", "str[]", false},      {"int[]", "int[][]", false},
      {"int[int]", "int[str]", false}, {"str[][str]", "str[][str]", true}, {"int[int]", "int[]", false},
      {"null", "S", true},            {"S", "null", true},            {"null", "int[]", true},
      {"null", "int[str]", true},     {"null", "H", true},            {"null", "P", true},
      {"null", "null", true},         {"null", "str", false},         {"null", "err[int]", false},
      {"null", "anytype", false},     {"null", "I", false},           {"null", "int", false},
      {"0", "int", true},             {"I", "0", true},               {"0", "ID", true},
      {"0", "float", false},          {"0", "H", false},              {"0", "0", true},
      {"S", "S", true},               {"S", "T", false},              {"H", "HD", false},
      {"HD", "HD", true},             {"I", "ID", false},             {"P", "Q", true},
      {"P", "R", false},              {"P[]", "Q[]", true},           {"err[int]", "err[int]", true},
      {"err[int]", "err[str]", false}, {"err[int]", "int", false},    {"void", "void", true},
      {"anytype", "anytype", true},   {"anytype", "int", false},      {"bool", "int", false},
  };
  Types types{TypeTable(TextsOf(cases))};
  for (const PairCase &c : cases)
    EXPECT_EQ(ScriptTypeEquals(types[c.a], types[c.b]), c.expected) << c.a << " == " << c.b;
  // Two absent types are equal, while an absent type never equals a present one, whichever side it
  // is on.
  EXPECT_TRUE(ScriptTypeEquals(nullptr, nullptr));
  EXPECT_FALSE(ScriptTypeEquals(nullptr, types["int"]));
  EXPECT_FALSE(ScriptTypeEquals(types["int"], nullptr));
}

TEST(ScriptTypeRelations, TuplesCompareMemberByMember) {
  ParsedModule parsed(
      "struct S { };\n"
      "tuple[int, S] A() #extcall;\n"
      "tuple[int, S] B() #extcall;\n"
      "tuple[int, str] C() #extcall;\n"
      "tuple[int, S, S] D() #extcall;\n");
  ASSERT_TRUE(parsed.Resolve());
  // The function's child is its function type, and the second child of that type is the return
  // type, here the tuple.
  auto returned = [&](const char *name) {
    return NodeFind(parsed.root, NODE_FUNCTION, name)->child->child->sibling;
  };
  EXPECT_TRUE(ScriptTypeEquals(returned("A"), returned("B")));
  EXPECT_FALSE(ScriptTypeEquals(returned("A"), returned("C")));
  // D starts with the same two members as A and has one more, so a comparison that stopped at the
  // end of the shorter tuple would wrongly accept it.
  EXPECT_FALSE(ScriptTypeEquals(returned("A"), returned("D")));
  EXPECT_TRUE(ScriptTypeEquals(NodeFind(parsed.root, NODE_FUNCTION, "A")->child,
                               NodeFind(parsed.root, NODE_FUNCTION, "B")->child));
}

TEST(ScriptTypeRelations, NamedTypesOfAnotherModuleDiffer) {
  ParsedModule first("struct S { };\nS v;\n");
  ASSERT_TRUE(first.Resolve());
  ScriptNode *s = NodeFind(first.root, NODE_VARIABLE, "v")->child;
  // The copy keeps the name, kind and children, so the module set below is the only difference the
  // comparison can find.
  ScriptNode other = *s;
  ScriptModule module = {"other", "", 0};
  other.token.module = &module;
  EXPECT_TRUE(ScriptTypeEquals(s, s));
  EXPECT_FALSE(ScriptTypeEquals(s, &other));
  // The printer puts the module's name in front of a type from another module; a type of the
  // printed module itself stays plain.
  EXPECT_EQ(first.TypeText(&other), "(other).S");
  EXPECT_EQ(first.TypeText(s), "S");
}

// Both the comparison and the printer follow parameters and return types, which here lead back to
// where they started. Each needs a bound of its own to come to an end.
TEST(ScriptTypeRelations, SelfReferringFunctionTypesEnd) {
  // Function types that contain themselves, directly or through each other.
  ParsedModule parsed(
      "functype Loop Loop(Loop next);\n"
      "functype Pong Ping(Ping a, Pong b);\n"
      "functype Ping Pong(Pong a, Ping b);\n"
      "Loop a;\nLoop b;\nPing c;\nPong d;\n");
  ASSERT_TRUE(parsed.Resolve()) << parsed.output.Text();
  auto type = [&](const char *name) { return NodeFind(parsed.root, NODE_VARIABLE, name)->child; };
  EXPECT_TRUE(ScriptTypeEquals(type("a"), type("b")));
  EXPECT_TRUE(ScriptTypeEquals(type("c"), type("c")));
  // Loop takes one parameter and Ping two, so the answer is fixed whatever depth the comparison
  // reaches.
  EXPECT_FALSE(ScriptTypeEquals(type("a"), type("c")));
  ScriptTypeEquals(type("c"), type("d"));  // ends, whatever it finds
  std::string printed = parsed.TypeText(type("a"));
  // The printer writes "..." where it stops going deeper.
  EXPECT_NE(printed.find("..."), std::string::npos);
  // The size is bounded as well as the depth: Ping mentions Ping or Pong three times in its
  // signature, so each further level could triple the text.
  EXPECT_LT(printed.size(), 20000u);
  EXPECT_LT(parsed.TypeText(type("c")).size(), 20000u);
}

TEST(ScriptTypeRelations, Assignability) {
  // target, source
  const std::vector<PairCase> cases = {
      {"H", "HD", true},          {"H", "HDD", true},         {"HD", "HDD", true},
      {"HD", "H", false},         {"HDD", "H", false},        {"H", "H", false},  // equal, not converted
      {"ID", "I", true},          {"I", "ID", false},         {"I", "I", false},
      {"H", "I", false},          {"I", "H", false},          {"err[int]", "int", true},
      {"err[int]", "str", false}, {"err[void]", "void", true}, {"err[S]", "S", true},
      {"err[S]", "null", true},   {"err[int]", "0", true},    {"anytype", "int", true},
      {"anytype", "S", true},     {"anytype", "null", true},  {"anytype", "void", false},
      {"int", "0", false},        {"int", "int", false},      {"S", "null", false},
      {"float", "int", false},    {"str", "null", false},     {"anytype", "tuple[int, str]", false},
  };
  // The tuple text becomes a global like the others. That works because Types stops after
  // resolving names; the typing pass refuses a tuple global.
  Types types{TypeTable(TextsOf(cases))};
  for (const PairCase &c : cases)
    EXPECT_EQ(ScriptTypeIsAssignable(types[c.a], types[c.b]), c.expected) << c.a << " <- " << c.b;
  EXPECT_FALSE(ScriptTypeIsAssignable(types["anytype"], nullptr)) << "an expression that gives no value";
}

TEST(ScriptTypeRelations, ImplicitConversions) {
  // "void" is left out of this list, so the value helper below must supply that type itself.
  Types types{TypeTable({"err[int]", "err[void]", "anytype", "I", "ID", "H", "HD", "int"})};
  ScriptTokenizer *tokenizer = &types.parsed.tokenizer;
  ScriptNode *parent = types.parsed.root->child;
  ScriptToken token = {&types.parsed.text.module, "x", 1, 3, NODE_IDENTIFIER};
  // Each call makes a new node, because a conversion rewrites the links of the value it is given.
  auto value = [&](const char *type) {
    ScriptNode *node = ScriptNodeCreate(NODE_IDENTIFIER, &token);
    node->type = std::string(type) == "void" ? &ScriptTypeVoid : types[type];
    return node;
  };
  struct Case {
    const char *target;
    const char *value;
    uint8_t kind;  // of the node given back; 0 for none, NODE_IDENTIFIER for the value itself
  };
  const Case cases[] = {
      {"err[int]", "int", NODE_TO_ERR}, {"anytype", "int", NODE_TO_ANYTYPE}, {"anytype", "H", NODE_TO_ANYTYPE},
      {"ID", "I", NODE_IDENTIFIER},    {"H", "HD", NODE_IDENTIFIER},        {"H", "int", 0},
      {"ID", "H", 0},                  {"err[int]", "H", 0},
  };
  for (const Case &c : cases) {
    ScriptNode *original = value(c.value);
    ScriptNode *result = ScriptInsertImplicitConversion(tokenizer, parent, types[c.target], original);
    // A refused conversion gives back null and prints nothing, which the check of the output after
    // the loop confirms.
    if (!c.kind) {
      EXPECT_EQ(result, nullptr) << c.target << " <- " << c.value;
      continue;
    }
    ASSERT_NE(result, nullptr) << c.target << " <- " << c.value;
    EXPECT_EQ(result->kind, c.kind) << c.target << " <- " << c.value;
    // Between handletypes or inttypes the value itself comes back without a wrapper; err and
    // anytype targets put a new node around it.
    EXPECT_EQ(result == original, c.kind == NODE_IDENTIFIER) << c.target << " <- " << c.value;
    if (result == original) continue;
    EXPECT_EQ(result->child, original);
    EXPECT_EQ(original->parent, result);
    EXPECT_EQ(result->parent, parent);
    // The wrapper takes its scope from the parent, and its type is the very node passed as the
    // target.
    EXPECT_EQ(result->scope, parent->scope);
    EXPECT_EQ(result->type, types[c.target]);
    EXPECT_EQ(result->token.line, 3u);
  }
  EXPECT_EQ(types.parsed.output.Text(), "");

  // The wrapper takes the value's place in a list of children.
  ScriptNode *first = value("int"), *second = value("int");
  first->sibling = second;
  ScriptNode *wrapped = ScriptInsertImplicitConversion(tokenizer, parent, types["err[int]"], first);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(wrapped->sibling, second);
  // The value is now the wrapper's only child. If it kept its sibling link, second would be
  // reached both from the wrapper's list and from the value's.
  EXPECT_EQ(first->sibling, nullptr);

  // void counts as assignable to err[void] in the table above, yet inserting the conversion fails
  // with a message of its own.
  EXPECT_EQ(ScriptInsertImplicitConversion(tokenizer, parent, types["err[void]"], value("void")), nullptr);
  EXPECT_EQ(types.parsed.output.Text(),
            types.parsed.Expected(3, "You cannot assign a value of 'void' to 'err[void]'.\n"
                                     "Instead, use the constant '#success'.\n"));
}

// Structs, handletypes and inttypes print by name, while a function type prints as its signature:
// "R[]" gives "bool --(str)[]".
TEST(ScriptTypeRelations, PrintedTypes) {
  struct Case {
    const char *type;
    const char *printed;
  };
  const Case cases[] = {
      {"int", "int"},        {"float", "float"},        {"bool", "bool"},           {"str", "str"},
      {"anytype", "anytype"}, {"int[][str]", "int[][str]"}, {"S[][int]", "S[][int]"}, {"err[int]", "err[int]"},
      {"err[void]", "err[void]"}, {"P", "bool --(int)"}, {"R[]", "bool --(str)[]"}, {"H", "H"},
      {"ID", "ID"},          {"null", "null"},          {"0", "0"},                 {"void", "void"},
  };
  std::vector<std::string> texts;
  for (const Case &c : cases) texts.push_back(c.type);
  Types types{TypeTable(texts)};
  for (const Case &c : cases) EXPECT_EQ(types.parsed.TypeText(types[c.type]), c.printed) << c.type;

  ParsedModule parsed("functype bool F(str s, int n);\ntuple[int, str, F] G() #extcall;\n");
  ASSERT_TRUE(parsed.Resolve());
  EXPECT_EQ(parsed.TypeText(NodeFind(parsed.root, TOKEN_FUNCTYPE, "F")->child), "bool --(str, int)");
  EXPECT_EQ(parsed.TypeText(NodeFind(parsed.root, NODE_FUNCTION, "G")->child),
            "tuple[int, str, bool --(str, int)] --()");
  // A block is no type, so the printer falls back to the number of its kind. The 65 below is the
  // value of NODE_BLOCK and has to follow if the kinds are renumbered.
  ScriptNode block = {};
  block.kind = NODE_BLOCK;
  EXPECT_EQ(parsed.TypeText(&block), "unknown-type-65");
  // A missing type prints as "void", the same text as the shared void type.
  EXPECT_EQ(parsed.TypeText(nullptr), "void");
}

TEST(ScriptTypeRelations, MismatchAndGeneralErrorPrinters) {
  ParsedModule parsed("int a;\nstr b;\n");
  ASSERT_TRUE(parsed.Resolve());
  ScriptNode *b = NodeFind(parsed.root, NODE_VARIABLE, "b");
  // The node gives the line, the format and its arguments give the first sentence, and the two
  // types are printed in the order passed, so 'int' comes before 'str'.
  ScriptReportTypeMismatch(&parsed.tokenizer, b, &ScriptTypeInt, b->child, "Cannot assign %s.\n", "this");
  EXPECT_EQ(parsed.output.Text(), parsed.Expected(2, "Cannot assign this.\n'int' vs 'str'\n"));

  ParsedModule single("int a;\nint[] b;\n");
  ASSERT_TRUE(single.Resolve());
  ScriptNode *list = NodeFind(single.root, NODE_VARIABLE, "b");
  // A null second type changes the last line from a "vs" pair to "Given type".
  ScriptReportTypeMismatch(&single.tokenizer, list, list->child, nullptr, "No operation here.\n");
  EXPECT_EQ(single.output.Text(), single.Expected(2, "No operation here.\nGiven type 'int[]'\n"));
}

// This printer takes no node or tokenizer, so its message has a coloured heading but neither a
// line number nor quoted source. The capture must exist before the call to catch the text.
TEST(ScriptTypeRelations, GeneralError) {
  CapturedOutput output;
  ScriptReportGeneralError("There is a cyclic import dependency.\n");
  EXPECT_EQ(output.Text(), "\x1b[0;33mGeneral error:\x1b[0m\nThere is a cyclic import dependency.\n");
}

}  // namespace
