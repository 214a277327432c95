// Script typing of accepted programs: the type each expression gets, the
// opcode of every ':' operation, implicit conversions, initializer rewrites
// and expected types, tuples, for-in variables, constants and hostile trees.
#include <gtest/gtest.h>

#include <string>

#include "script/arena.h"
#include "tests/script/typing_test_support.h"

namespace {

// The kind names of a node and its first descendants, "TO_ERR(NUMBER)".
std::string KindChain(const ScriptNode *node) {
  // Builds the text in two passes: the loop opens one bracket per level, and the search after it
  // closes them. For a TO_ERR node over a NUMBER it first gives "TO_ERR(NUMBER" and then adds the
  // one missing bracket. A null node gives an empty string.
  std::string text;
  // Follows first children only and stops after four nodes, so siblings never show and a deeper
  // tree is cut off, still with balanced brackets.
  for (int i = 0; node && i < 4; i++, node = node->child) {
    const char *name = ScriptTokenKindName(node->kind);
    std::string kind = name ? name : "?";
    // With the prefix gone, a TOKEN_ kind and a NODE_ kind that share the rest of their name read
    // the same. A test that must tell TOKEN_IDENTIFIER from NODE_IDENTIFIER has to compare kinds
    // directly.
    if (kind.rfind("TOKEN_", 0) == 0) kind = kind.substr(6);
    if (kind.rfind("NODE_", 0) == 0) kind = kind.substr(5);
    text += i ? "(" + kind : kind;
  }
  // Each "(" found adds one ")" at the end. The search only looks for "(" and resumes after the
  // last hit, so the growing tail cannot keep it running.
  for (size_t open = text.find('('); open != std::string::npos; open = text.find('(', open + 1)) text += ")";
  return text;
}

const char Declarations[] =
    "struct S { int a; S next; str[] names; };\n"
    "inttype A { X = 1; };\n"
    "inttype B : A { Y = 2; };\n"
    "handletype H;\n"
    "handletype HD : H;\n"
    "bool Less(int a, str b) #extcall;\n"
    "int Count(int a) #extcall;\n"
    "bool Ready() #extcall;\n"
    "void Run() #extcall;\n"
    "void Take(int a) #extcall;\n"
    "tuple[int, str] Pair() #extcall;\n";

// Each row becomes the only statement of a function f behind the shared declarations, and the type
// left on its expression node is compared as text.
TEST(ScriptTypingRules, ExpressionTypes) {
  struct Case {
    const char *arguments;   // of the function holding the expression statement
    const char *expression;  // typed as the statement "expression;"
    const char *type;
  };
  // In a type the last bracket is the outermost container: float[][int] is a map with int keys and
  // float[] values, which is why m[1] gives float[]. A function named without a call has its
  // signature as type, so Less gives "bool --(int, str)", while Run() gives the result type void.
  const Case cases[] = {
      {"", "1_000", "int"},
      {"", "0x1F", "int"},
      {"", "0b101", "int"},
      {"", "2.50", "float"},
      {"", "0", "0"},
      {"", "null", "null"},
      {"", "true", "bool"},
      {"", "#success", "err[void]"},
      {"int n", "\"n=%n%\"", "str"},
      {"int[] l, bool b, float f", "\"%l% %b% %f% %X%\"", "str"},
      {"", "X + Y", "B"},  // of two inttypes the more derived one
      {"", "Y + X", "B"},
      {"", "0 + X", "A"},  // the lone 0 gives way to the other side
      {"", "X < Y", "bool"},
      {"", "1 << 2 | 3 & ~4 ~| 5", "int"},
      {"float f", "-f * 2.0", "float"},
      {"str s", "s + \"t\"", "str"},
      {"S s", "s == null", "bool"},
      {"int[] l", "l != null", "bool"},
      {"int x", "0 == x", "bool"},
      {"H h", "h == h", "bool"},
      {"bool b", "!b && b || b", "bool"},
      {"S s", "s if true else null", "S"},
      {"S s", "s.next.next.a", "int"},
      {"S s", "s.names[0]", "str"},
      {"str s", "s[1]", "str"},
      {"int[str] m", "m[\"k\"]", "int"},
      {"float[][int] m", "m[1]", "float[]"},
      {"", "[1, 2]", "int[]"},
      {"", "[0, 1]", "int[]"},
      {"", "[[1.5], [2.5]]", "float[][]"},
      {"", "[1 = \"a\", 2 = \"b\"]", "str[int]"},
      {"", "[\"a\" = 0]", "int[str]"},
      {"", "new S", "S"},
      {"", "new int[][str]", "int[][str]"},
      {"", "new err[int] \"failed\"", "err[int]"},
      {"int[] tasks", "await tasks", "int"},
      {"", "Less(1, \"a\")", "bool"},
      {"", "Less", "bool --(int, str)"},
      {"", "Run()", "void"},
      {"", "Pair()", "tuple[int, str]"},
  };
  for (const Case &c : cases) {
    std::string text = std::string(Declarations) + "void f(" + c.arguments + ") { " + c.expression + "; }\n";
    TypedModule module(text);
    // Stops the whole test at the first row that fails to type, since the lookup below needs a
    // finished tree.
    ASSERT_TRUE(module.Type()) << c.expression << "\n" << module.output.Text();
    // Goes to the function's second child, then its first child, whose children are the
    // statements. An expression statement has no node of its own, so this lands on the expression
    // itself.
    ScriptNode *expression = NodeFind(module.root, NODE_FUNCTION, "f")->child->sibling->child->child;
    ASSERT_NE(expression, nullptr) << c.expression;
    EXPECT_EQ(module.TypeText(expression->type), c.type) << c.expression;
  }
}

// The same source name must select different opcodes depending on the type to the left of the ':'
// and, for maps, on the key type.
TEST(ScriptTypingRules, OperationsChooseTheirOpcode) {
  struct Case {
    const char *argument;
    const char *expression;
    uint8_t opcode;
    // The empty string stands for a null type pointer and differs from "void": l:add(0) leaves no
    // type at all, while e:assert() on an err[void] is typed void.
    const char *type;  // "" for an operation that gives no value
  };
  // For example, delete gives OP_LIST_DELETE on int[], OP_MAP_INT_DELETE on int[int] and
  // OP_MAP_STR_DELETE on int[str]. Currying binds the leftmost parameter: Less is bool --(int,
  // str), after curry(1) it is bool --(str), and after curry("b") it is bool --().
  const Case cases[] = {
      {"int[] l", "l:resize(3)", OP_LIST_RESIZE, ""},
      {"int[] l", "l:add(0)", OP_LIST_ADD, ""},
      {"S[] l", "l:add(null)", OP_LIST_ADD, ""},
      {"int[] l", "l:insert(1, 0)", OP_LIST_INSERT, ""},
      {"int[] l", "l:insert_many(1, 2)", OP_LIST_INSERT_MANY, ""},
      {"int[] l", "l:delete(1)", OP_LIST_DELETE, ""},
      {"int[] l", "l:delete_many(1, 2)", OP_LIST_DELETE_MANY, ""},
      {"int[] l", "l:delete_last()", OP_LIST_DELETE_LAST, ""},
      {"int[] l", "l:delete_all()", OP_DELETE_ALL, ""},
      {"int[str] m", "m:delete_all()", OP_DELETE_ALL, ""},
      {"S[] l", "l:first()", OP_LIST_FIRST, "S"},
      {"S[] l", "l:last()", OP_LIST_LAST, "S"},
      {"int[] l", "l:len()", OP_LENGTH, "int"},
      {"int[int] m", "m:len()", OP_LENGTH, "int"},
      {"str s", "s:len()", OP_LENGTH, "int"},
      {"int[] l", "l:find(2)", OP_LIST_FIND, "int"},
      {"str[] l", "l:find(\"a\")", OP_LIST_FIND_STR, "int"},
      {"S[] l", "l:find_and_delete(null)", OP_LIST_FIND_AND_DELETE, "bool"},
      {"str[] l", "l:find_and_delete(\"a\")", OP_LIST_FIND_AND_DELETE_STR, "bool"},
      {"int[int] m", "m:delete(1)", OP_MAP_INT_DELETE, "bool"},
      {"int[str] m", "m:delete(\"k\")", OP_MAP_STR_DELETE, "bool"},
      {"int[int] m", "m:has(1)", OP_MAP_INT_HAS, "bool"},
      {"int[str] m", "m:has(\"k\")", OP_MAP_STR_HAS, "bool"},
      {"S[int] m", "m:get(0)", OP_MAP_INT_GET, "err[S]"},
      {"str[][str] m", "m:get(\"k\")", OP_MAP_STR_GET, "err[str[]]"},
      {"str s", "s:byte(0)", OP_STRING_BYTE, "int"},
      {"str s", "s:slice(0, 2)", OP_STRING_SLICE, "str"},
      {"int i", "i:float()", OP_INT_TO_FLOAT, "float"},
      {"", "1:float()", OP_INT_TO_FLOAT, "float"},
      {"int i", "i:str()", OP_INT_TO_STRING, "str"},
      {"float f", "f:truncate()", OP_FLOAT_TRUNCATE, "int"},
      {"err[int] e", "e:success()", OP_ERR_SUCCESS, "bool"},
      {"err[int] e", "e:assert()", OP_ERR_ASSERT, "int"},
      {"err[void] e", "e:assert()", OP_ERR_ASSERT, "void"},
      {"err[int] e", "e:error()", OP_ERR_ERROR, "str"},
      {"err[int] e", "e:default(5)", OP_ERR_DEFAULT, "int"},
      {"anytype v", "v:cast(S[])", OP_ANYTYPE_CAST, "S[]"},
      {"", "Run:async()", OP_FUNCTION_ASYNC, "int"},
      {"", "Take:curry(1):async()", OP_FUNCTION_ASYNC, "int"},
      {"", "Ready:assert()", OP_FUNCTION_ASSERT, "void --()"},
      {"", "Count:discard()", OP_FUNCTION_DISCARD, "void --(int)"},
      {"", "Less:curry(1)", OP_FUNCTION_CURRY, "bool --(str)"},
      {"", "Less:curry(1):curry(\"b\")", OP_FUNCTION_CURRY, "bool --()"},
  };
  for (const Case &c : cases) {
    std::string text = std::string(Declarations) + "void f(" + c.argument + ") { " + c.expression + "; }\n";
    TypedModule module(text);
    ASSERT_TRUE(module.Type()) << c.expression << "\n" << module.output.Text();
    // In a chain the last operation is the top node, so Take:curry(1):async() is checked for its
    // async opcode and the curry below it is not looked at.
    ScriptNode *operation = NodeFind(module.root, NODE_FUNCTION, "f")->child->sibling->child->child;
    ASSERT_EQ(operation->kind, TOKEN_COLON) << c.expression;
    EXPECT_EQ(operation->operation, c.opcode) << c.expression;
    // Type text cannot be asked for where there is no type, so a null pointer is turned into the
    // empty string the table uses.
    EXPECT_EQ(operation->type ? module.TypeText(operation->type) : "", c.type) << c.expression;
  }
}

// A conversion shows up as an extra node above the value, TO_ERR or TO_ANYTYPE. A value that
// already fits, such as #success for err[void], must stay without one.
TEST(ScriptTypingRules, ImplicitConversions) {
  struct Case {
    const char *text;   // after the declarations; the checked value is v's initial value or returned value
    const char *chain;  // kinds of the value node and its first descendants
  };
  const Case cases[] = {
      {"void f() { err[int] v = 5; }", "TO_ERR(NUMBER)"},
      {"void f(anytype b) { anytype v = b; }", "TO_ANYTYPE(IDENTIFIER)"},  // assignability before equality
      {"void f(S s) { anytype v = s; }", "TO_ANYTYPE(IDENTIFIER)"},
      {"void f(HD d) { H v = d; }", "IDENTIFIER"},  // a derived handle is taken as it is
      {"void f() { B v = X; }", "IDENTIFIER"},
      {"void f() { err[S] v = null; }", "TO_ERR(NULL)"},
      {"void f() { err[void] v = #success; }", "SUCCESS"},
  };
  for (const Case &c : cases) {
    TypedModule module(std::string(Declarations) + c.text + "\n");
    ASSERT_TRUE(module.Type()) << c.text << "\n" << module.output.Text();
    ScriptNode *value = module.Initial("v");
    EXPECT_EQ(KindChain(value), c.chain) << c.text;
    // The conversion node takes the value's place in the tree, so its parent link must lead to the
    // variable. The chain alone would look right even if that link were left stale.
    EXPECT_EQ(value->parent, NodeFind(module.root, NODE_VARIABLE, "v")) << c.text;
  }

  // Returns test equality first, so an anytype goes back unboxed; arguments
  // and assignments are converted too.
  TypedModule returns(std::string(Declarations) +
                      "anytype f(anytype b) { return b; }\n"
                      "err[int] g() { return 5; }\n"
                      "void Keep(err[int] e, anytype a, H h) #extcall;\n"
                      "void k(HD d) { Keep(1, 2, d); err[str] e; e = \"a\"; }\n");
  ASSERT_TRUE(returns.Type()) << returns.output.Text();
  // f returns an anytype from an anytype parameter and gets no conversion node, unlike the
  // initializer row above, where the same pair of types is wrapped.
  EXPECT_EQ(KindChain(NodeFind(returns.root, TOKEN_RETURN, "return", 12)->child), "IDENTIFIER");
  EXPECT_EQ(KindChain(NodeFind(returns.root, TOKEN_RETURN, "return", 13)->child), "TO_ERR(NUMBER)");
  // The call's first child is the function called and the second holds the arguments. Each
  // argument is converted to its own parameter's type: 1 to err[int], 2 to anytype, and d stays
  // bare because HD derives from H.
  ScriptNode *call = NodeFind(returns.root, NODE_CALL, "", 15);
  ScriptNode *arguments = call->child->sibling;
  EXPECT_EQ(KindChain(ScriptNodeChild(arguments, 0)), "TO_ERR(NUMBER)");
  EXPECT_EQ(KindChain(ScriptNodeChild(arguments, 1)), "TO_ANYTYPE(NUMBER)");
  EXPECT_EQ(KindChain(ScriptNodeChild(arguments, 2)), "IDENTIFIER");
  // Still three children: the conversion nodes replaced their arguments in the list instead of
  // being added beside them.
  EXPECT_EQ(ScriptNodeChildCount(arguments), 3u);
  ScriptNode *assignment = NodeFind(returns.root, TOKEN_EQUALS, "", 15);
  EXPECT_EQ(KindChain(assignment->child->sibling), "TO_ERR(STRING)");
  EXPECT_EQ(assignment->type, nullptr) << "an assignment gives no value";
}

// The same bracket syntax turns into a struct, list or map depending on the type expected where it
// stands, and that expected type is passed down to nested initializers.
TEST(ScriptTypingRules, InitializersFollowTheExpectedType) {
  TypedModule module(std::string(Declarations) +
                     "void f() {\n"                               // 12
                     "  S s = [a = 1, names = []];\n"             // 13
                     "  S e = [];\n"                              // 14
                     "  int[] l = [];\n"                          // 15
                     "  S[] many = [[a = 2], []];\n"              // 16
                     "  int[][str] m = [\"k\" = [], \"j\" = [3]];\n"  // 17
                     "}\n");
  ASSERT_TRUE(module.Type()) << module.output.Text();
  ScriptNode *s = module.Initial("s");
  EXPECT_EQ(s->kind, NODE_STRUCT_LITERAL);
  EXPECT_EQ(module.TypeText(s->type), "S");
  // Each entry of the literal holds the field name as first child and the value as its sibling.
  // This is the name in "a = 1".
  ScriptNode *key = s->child->child;
  EXPECT_EQ(key->kind, TOKEN_IDENTIFIER) << "a field name is no variable";
  EXPECT_EQ(key->type, nullptr);
  // The value of the second entry, "names = []". Its type comes from the field's declaration in S,
  // since an empty list has no items to take one from.
  ScriptNode *names = s->child->sibling->child->sibling;
  EXPECT_EQ(names->kind, NODE_LIST_LITERAL);
  EXPECT_EQ(module.TypeText(names->type), "str[]");
  EXPECT_EQ(module.TypeText(names->expectedType), "str[]");

  ScriptNode *e = module.Initial("e");
  EXPECT_EQ(e->kind, NODE_STRUCT_LITERAL) << "an empty initializer where a struct is expected";
  EXPECT_EQ(e->child, nullptr);
  EXPECT_EQ(module.TypeText(e->type), "S");
  EXPECT_EQ(module.TypeText(module.Initial("l")->type), "int[]");

  ScriptNode *many = module.Initial("many");
  EXPECT_EQ(module.TypeText(many->type), "S[]");
  // Both items, the filled [a = 2] and the empty [], become struct literals because the list S[]
  // expects an S for each item.
  EXPECT_EQ(many->child->kind, NODE_STRUCT_LITERAL);
  EXPECT_EQ(many->child->sibling->kind, NODE_STRUCT_LITERAL);
  EXPECT_EQ(module.TypeText(many->child->expectedType), "S");

  ScriptNode *m = module.Initial("m");
  EXPECT_EQ(module.TypeText(m->type), "int[][str]");
  // Steps to the first entry, its key "k" and then the value []. The map type int[][str] expects
  // int[] for its values, so the empty list gets that type.
  EXPECT_EQ(module.TypeText(m->child->child->sibling->type), "int[]");
}

TEST(ScriptTypingRules, ExpectedTypesReachEmptyInitializers) {
  // [] takes the type its place expects: an argument, a ':' argument, a
  // curried argument, a returned value, an assignment, a list item or a map value.
  struct Case {
    const char *text;
    const char *type;
  };
  const Case cases[] = {
      {"void Keep(int[] l) #extcall;\nvoid f() { Keep([]); }", "int[]"},
      {"void f(int[][] l) { l:add([]); }", "int[]"},
      {"void f(err[S] e) { e:default([]); }", "S"},
      {"void Keep(str[] l) #extcall;\nvoid f() { Keep:curry([]); }", "str[]"},
      {"float[] f() { return []; }", "float[]"},
      {"tuple[int, S] f() { return 1, []; }", "S"},
      {"void f(S s) { s = []; }", "S"},
      {"void f(S s) { s.names = []; }", "str[]"},
      {"void f() { S[] l = [[]]; }", "S"},
      {"void f() { str[][int] m = [1 = []]; }", "str[]"},
  };
  for (const Case &c : cases) {
    TypedModule module(std::string(Declarations) + c.text + "\n");
    ASSERT_TRUE(module.Type()) << c.text << "\n" << module.output.Text();
    ScriptNode *empty = nullptr;
    // Both kinds are searched because an [] that was expected to be a struct has been rewritten to
    // a struct literal by now.
    for (int kind : {NODE_LIST_LITERAL, NODE_STRUCT_LITERAL})
      for (int line = 12; line <= 13 && !empty; line++) {
        ScriptNode *found = NodeFind(module.root, static_cast<uint8_t>(kind), "[", line);
        // Only a literal without children counts. For "S[] l = [[]]" the list search finds the
        // outer list, which has a child and is passed over; the struct search then finds the inner
        // [] with type S.
        if (found && !found->child) empty = found;
      }
    ASSERT_NE(empty, nullptr) << c.text;
    EXPECT_EQ(module.TypeText(empty->type), c.type) << c.text;
  }
}

TEST(ScriptTypingRules, TuplesForInAndConstants) {
  TypedModule module(std::string(Declarations) +
                     "tuple[int, str, int] Three() #extcall;\n"    // 12
                     "C Early() { return RED; }\n"                  // 13: before its inttype
                     "void f(str[] words) {\n"                      // 14
                     "  int a; str b; int c;\n"                     // 15
                     "  a, b, c = Three();\n"                       // 16
                     "  int n, str t = Pair();\n"                   // 17
                     "  for str w in words { }\n"                   // 18
                     "  for str ch in \"abc\" { }\n"                // 19
                     "}\n"                                          // 20
                     "tuple[int, str] g() { return 1, \"a\"; }\n"   // 21
                     "inttype C { RED = 1 << 2 | 0x1 * -3 / 1 ~| ~0; };\n");
  ASSERT_TRUE(module.Type()) << module.output.Text();
  // The target list of "a, b, c = Three();". Its type is the tuple of the three variables, to be
  // matched against the call's result.
  ScriptNode *list = NodeFind(module.root, NODE_EXPRESSION_LIST, "", 16);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ScriptNodeChildCount(list), 3u) << "nested lists are flattened";
  // Flattening moves items up from nested lists, so their parent links must name the one list that
  // is left.
  for (ScriptNode *item = list->child; item; item = item->sibling) EXPECT_EQ(item->parent, list);
  EXPECT_EQ(module.TypeText(list->type), "tuple[int, str, int]");

  for (const char *name : {"w", "ch"}) {
    ScriptNode *variable = NodeFind(module.root, NODE_VARIABLE, name);
    // The loop variable is a direct child of its for-in node, whose scope also carries the entries
    // the loop needs for itself.
    ScriptNode *loop = variable->parent;
    int hidden = 0;
    for (uint64_t i = 0; i < loop->scope->count; i++) {
      ScriptNode *entry = loop->scope->entries[i];
      // Skips the entries that are not the loop's own hidden variables, such as w itself.
      if (entry->kind != NODE_FOR_IN_VARIABLE || entry->parent != loop) continue;
      // The order of the two matters: the first has the type of what is iterated, str[] for words
      // and str for "abc", and the second is an int.
      EXPECT_EQ(module.TypeText(entry->type), hidden == 0 ? (name[0] == 'w' ? "str[]" : "str") : "int") << name;
      hidden++;
    }
    EXPECT_EQ(hidden, 2) << name;
  }
  ScriptNode *red = NodeFind(module.root, NODE_CONSTANT, "RED");
  // The constant has its inttype as type, not int, although the expression giving its value is
  // made of plain integers.
  EXPECT_EQ(module.TypeText(red->type), "C");
  EXPECT_TRUE(ScriptIsConstantInteger(red->child));
  EXPECT_EQ(module.TypeText(NodeFind(module.root, NODE_IDENTIFIER, "RED", 13)->type), "C");
}

TEST(ScriptTypingRules, ConstantIntegers) {
  struct Case {
    const char *value;
    bool constant;
  };
  const Case cases[] = {
      {"5", true},         {"0", true},          {"-0", true},        {"0x10 | 0b1", true},  {"1 << 3 >> 1", true},
      {"~7 & 3", true},    {"(1 + 2) * 3", true}, {"8 / -2 - 1", true}, {"1_000", true},       {"2.5", false},
      {"1 if true else 2", false}, {"\"a\":len()", false},
  };
  // The value of an inttype member must be a constant integer, so typing has to succeed exactly
  // when the row says so. "1 if true else 2" and "a":len() give integers and are refused all the
  // same, because a conditional and a ':' operation are not constant.
  for (const Case &c : cases) {
    TypedModule module(std::string("inttype I { V = ") + c.value + "; };\n");
    EXPECT_EQ(module.Type(), c.constant) << c.value << "\n" << module.output.Text();
  }
}

TEST(ScriptTypingRules, CompoundAssignmentTypesTheTargetOnce) {
  // a op= b is a = (a op b) with the second a a copy sharing the first's
  // children: the call inside the index is converted once, not twice.
  TypedModule module(std::string(Declarations) +
                     "int Slot(anytype a) #extcall;\n"
                     "void f(S s, int[] l) { l[Slot(1)] += 2; s.a -= 1; }\n");
  ASSERT_TRUE(module.Type()) << module.output.Text();
  ScriptNode *call = NodeFind(module.root, NODE_CALL, "", 13);
  // A second pass over the shared index would wrap the argument again and give
  // TO_ANYTYPE(TO_ANYTYPE(NUMBER)), because a value that is already an anytype is still wrapped
  // when passed on to one.
  EXPECT_EQ(KindChain(call->child->sibling->child), "TO_ANYTYPE(NUMBER)");
  // Siblings of the first statement are the following statements, so the loop checks both the +=
  // and the -= line.
  for (ScriptNode *assignment = NodeFind(module.root, NODE_FUNCTION, "f")->child->sibling->child->child; assignment;
       assignment = assignment->sibling) {
    ASSERT_EQ(assignment->kind, TOKEN_EQUALS);
    // The right side is the arithmetic node, and its first child is the copy of the target. The
    // copy needs a type of its own, just as the target does.
    ScriptNode *operation = assignment->child->sibling;
    EXPECT_EQ(module.TypeText(assignment->child->type), "int");
    EXPECT_EQ(module.TypeText(operation->child->type), "int");
    EXPECT_EQ(module.TypeText(operation->type), "int");
  }
}

TEST(ScriptTypingRules, ImportedMembersAndHandMadeTrees) {
  // A module imported under a name: its root scope answers '.'.
  TypedModule library("int count;\nvoid Go() { }\nstruct P { int x; };\n", "library");
  ASSERT_TRUE(library.Type());
  // The import node made below points at this module, and lookups through "lib." start from its
  // root, so it must be set before user is resolved. library is declared first and therefore
  // outlives user, which keeps a pointer into it.
  library.text.module.root = library.root;
  TypedModule user(
      "void f() {\n"
      "  int n = lib.count;\n"
      "  lib.Go();\n"
      "}\n"
      "void g() { lib.P; }\n"
      "void h() { lib.missing; }\n");
  ScriptToken name = {&user.text.module, "lib", 3, 1, TOKEN_IDENTIFIER};
  // The import is built by hand since the source text of user has none: an import node named lib,
  // a child for the path, and a pointer to the loaded module.
  ScriptNode *import = ScriptNodeCreate(TOKEN_IMPORT, &name);
  ScriptToken path = {&user.text.module, "library", 7, 1, TOKEN_STRING};
  import->child = ScriptNodeCreate(NODE_IMPORT_PATH, &path);
  import->module = &library.text.module;
  import->sibling = user.root->child;
  // The old first child was saved as the import's sibling just before; doing this first would lose
  // the declarations. It must also precede Resolve, which has to find the name lib.
  user.root->child = import;
  ASSERT_TRUE(user.Resolve()) << user.output.Text();

  // g and h are looked up before f's sibling link is cut, because afterwards they can no longer be
  // reached from the root.
  ScriptNode *g = NodeFind(user.root, NODE_FUNCTION, "g");
  ScriptNode *h = NodeFind(user.root, NODE_FUNCTION, "h");
  // With the link cut, typing the root covers the import and f alone, so the errors in g and h do
  // not spoil the check of the accepted uses.
  NodeFind(user.root, NODE_FUNCTION, "f")->sibling = nullptr;  // f alone first
  ASSERT_TRUE(ASTSetTypes(&user.tokenizer, user.root)) << user.output.Text();
  EXPECT_EQ(user.TypeText(NodeFind(user.root, TOKEN_DOT, "count")->type), "int");
  EXPECT_EQ(user.TypeText(NodeFind(user.root, TOKEN_DOT, "Go")->type), "void --()");

  struct Case {
    ScriptNode *function;
    int line;
    const char *message;
  };
  const Case cases[] = {
      {g, 5, "The identifier 'P' did not resolve to a variable, function or constant in the imported module 'library'.\n"},
      {h, 6, "The variable or function 'missing' is not in the imported module 'library'.\n"},
  };
  for (const Case &c : cases) {
    // The output collects text over all runs on this module, so only what was written after this
    // point is compared.
    size_t before = user.output.Text().size();
    // The pass is started on the function node itself, as g and h are no longer linked to the
    // root.
    EXPECT_FALSE(ASTSetTypes(&user.tokenizer, c.function));
    EXPECT_EQ(user.output.Text().substr(before), user.Expected(c.line, c.message));
  }

  // A cast whose type was taken away, and a node no parser makes.
  TypedModule cast("void f(anytype v) { v:cast(int); }\n");
  ASSERT_TRUE(cast.Resolve());
  // Done after resolving, so that only the typing pass meets the cast without a type and has to
  // report it rather than follow a null child.
  NodeFind(cast.root, NODE_CAST_TYPE, "")->child = nullptr;
  EXPECT_FALSE(ASTSetTypes(&cast.tokenizer, cast.root));
  EXPECT_EQ(cast.output.Text(), cast.Expected(1, ":cast() needs exactly one argument, the type to cast to.\n"));

  TypedModule odd("void f() { 1; }\n");
  ASSERT_TRUE(odd.Resolve());
  // An opcode value put in as a node kind. The pass must print its one diagnostic line and still
  // return true: an unknown kind is reported but does not count as a type error.
  NodeFind(odd.root, TOKEN_NUMBER, "1")->kind = OP_DROP;
  EXPECT_TRUE(ASTSetTypes(&odd.tokenizer, odd.root));
  EXPECT_EQ(odd.output.Text(), "ASTSetTypes 102\n");
}

// Hostile text: chains that the parser builds without nesting (a + b + ...,
// a.b.c..., a:op():op()...) make trees as deep as they are long; the pass
// walks them with a stack of its own, so they type without exhausting the
// native stack, and typing itself takes arena memory only for the types it
// builds (none for these chains).
TEST(ScriptTypingRules, LongChainsTypeWithoutRunningAway) {
  const int length = 100000;
  struct Case {
    const char *head;
    const char *link;
    const char *type;
  };
  const Case cases[] = {
      {"x", " + x", "int"},
      {"s", ".next", "S"},
      {"t", ":slice(0, 1)", "str"},
      {"b", " && b", "bool"},
  };
  for (const Case &c : cases) {
    std::string text = "struct S { S next; };\nvoid f(int x, S s, str t, bool b) { ";
    text += c.head;
    // For "x + x + x" the last operator is the top node and the first x lies deepest, so 100000
    // links give a tree about 100000 levels deep.
    for (int i = 0; i < length; i++) text += c.link;
    text += "; }\n";
    TypedModule module(text);
    // Resolving is kept apart from typing so that the block counts on both sides measure the
    // typing pass alone.
    ASSERT_TRUE(module.Resolve()) << c.link;
    uint64_t blocks = ScriptArenaBlockCount(&ScriptCompilerArena);
    // The output is cut to 300 characters so that a failure does not flood the log.
    ASSERT_TRUE(ASTSetTypes(&module.tokenizer, module.root)) << c.link << module.output.Text().substr(0, 300);
    EXPECT_EQ(ScriptArenaBlockCount(&ScriptCompilerArena), blocks) << c.link;
    // This text leaves out the shared declarations, so the root's first child is the struct S and
    // its sibling is f.
    ScriptNode *f = module.root->child->sibling;  // the test helpers' searches recurse; walk by hand
    ScriptNode *expression = f->child->sibling->child->child;
    EXPECT_EQ(module.TypeText(expression->type), c.type) << c.link;
  }

  // List types nest as deep as the text is long; comparisons stop at a fixed
  // depth, and a difference below it is never taken for equality.
  for (int depth : {10, 1100}) {
    std::string brackets;
    for (int i = 0; i < depth; i++) brackets += "[]";
    TypedModule deep("void f(int" + brackets + " a, int" + brackets + " same, str" + brackets +
                     " other) {\n  a = same;\n  a = other;\n}\n");
    EXPECT_FALSE(deep.Type()) << depth;
    EXPECT_EQ(deep.output.Text(),
              deep.Expected(depth < 1000 ? 3 : 2, "The type of the variable being assigned does not match the "
                                                  "expression.\n"))
        << depth;
  }

  // Initializers build one list or map type and one copied element type each.
  std::string text = "void f() { ";
  for (int i = 0; i < 20000; i++) text += "[1]; ";
  text += "}\n";
  TypedModule lists(text);
  ASSERT_TRUE(lists.Resolve());
  uint64_t blocks = ScriptArenaBlockCount(&ScriptCompilerArena);
  ASSERT_TRUE(ASTSetTypes(&lists.tokenizer, lists.root));
  // Each of the 20000 statements may cost two nodes, the list type and its copied element type, so
  // 40000 nodes in all.
  uint64_t bytes = 20000 * 2 * sizeof(ScriptNode);
  // The division rounds down, and the extra block allows for the remainder.
  EXPECT_LE(ScriptArenaBlockCount(&ScriptCompilerArena) - blocks, bytes / ScriptArenaBlockSize + 1);
}

}  // namespace
