// Module compilation and the compile messages of the code generator: each
// message at its line with the quoted source, globals and function values,
// #extcall binding, the code layout of a run, imports of modules and cycles.
#include <gtest/gtest.h>

#include <string>

#include "script/arena.h"
#include "script/heap.h"
#include "tests/script/scope_test_support.h"
#include "tests/script/compile_test_support.h"

namespace {

// One failing program. The line counts from 1 in source, and name becomes the test's name once
// everything but letters and digits is dropped, so two names must still differ after that.
struct MessageCase {
  const char *name;
  const char *source;
  int line;
  const char *message;
  const char *after;  // printed after the quoted line
};

// Each program must give exactly one message, since the whole output is compared. Rows that need a
// name from the base module, such as Log, rely on its import into every input. The two rows that
// redeclare such a name are also the ones with a text in after, telling where the first
// declaration was.
const MessageCase MessageCases[] = {
    {"argument store", "void F(int a) {\n  a = 1;\n}\n", 2, "Function arguments cannot be modified.\n", ""},
    {"function store", "void G() { }\nvoid F() {\n  G = G;\n}\n", 3,
     "A value cannot be assigned to this. Try putting a variable name here.\n", ""},
    {"inline imported store", "void F() {\n  Log = Log;\n}\n", 2,
     "A value cannot be assigned to this. Try putting a variable name here.\n", ""},
    {"call store", "int G() { return 1; }\nvoid F() {\n  G() = 2;\n}\n", 3,
     "A value cannot be assigned to this expression. Try putting a variable name here.\n", ""},
    {"break outside a loop", "void F() {\n  if true { break; }\n}\n", 2,
     "The \"break\" statement must be contained within a loop.\n", ""},
    {"continue outside a loop", "void F() {\n  continue;\n}\n", 2,
     "The \"continue\" statement must be contained within a loop.\n", ""},
    {"for first section", "void G() { }\nvoid F() {\n  int i;\n  for G(); i < 3; i = i + 1 { }\n}\n", 4,
     "The first section of a for statement must be a variable declaration or an assignment.\n", ""},
    {"unused result", "void F(int x) {\n  x + 1;\n}\n", 2, "The result of the expression is unused.\n", ""},
    {"unused for step", "void F() {\n  for int i = 1; i < 3; i + 1 { }\n}\n", 2, "The result of the expression is unused.\n",
     ""},
    {"string store", "void F() {\n  str s = \"ab\";\n  s[1] = \"c\";\n}\n", 3, "Strings cannot be modified.\n", ""},
    {"constant division by zero", "inttype K { A = 1 / 0; };\nvoid F() {\n  K k = A;\n}\n", 1,
     "Integer division by zero.\n", ""},
    {"constant shift out of range", "inttype K { A = 1 << 64; };\nvoid F() {\n  K k = A;\n}\n", 1,
     "Shift 64 is out of range (0..63).\n", ""},
    {"missing external function", "void Missing(int x) #extcall;\n", 1, "No such external function 'Missing'.\n", ""},
    {"name of the base module", "void Log(str x) {\n}\n", 1, "The identifier 'Log' was already used in this scope.\n",
     "It was declared in base library module.\n"},
    {"library function name", "str StringTrim(str s) {\n  return s;\n}\n", 1,
     "The identifier 'StringTrim' was already used in this scope.\n", "It was declared in base library module.\n"},
    {"import has no spelling", "#import \"lib\" lib;\n", 1, "Unrecognised #-token '#import'.\n", ""},
};

class CompileMessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(CompileMessageTest, FailsWithTheMessageAtItsLine) {
  const MessageCase &c = GetParam();
  CompiledScript script(c.source);
  EXPECT_FALSE(script.ok);
  // Comparing the full text, not a part of it, also catches a second message that follows the
  // first.
  EXPECT_EQ(script.output.Text(), script.Expected(c.line, c.message) + c.after);
}

INSTANTIATE_TEST_SUITE_P(Programs, CompileMessageTest, testing::ValuesIn(MessageCases),
                         [](const testing::TestParamInfo<MessageCase> &info) {
                           std::string name;
                           // GoogleTest does not accept spaces in a test name, so "break outside a
                           // loop" becomes "breakoutsidealoop". The cast is needed because isalnum
                           // is undefined for a negative char.
                           for (const char *p = info.param.name; *p; p++)
                             if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// The number of globals a module claims, taken from its root scope. A module without a root or a
// scope counts as 0, so callers need no check of their own.
uint64_t RootSlots(const ScriptModule *module) {
  return module->root && module->root->scope ? module->root->scope->slotCount : 0;
}

TEST(ModuleCompile, EmptyScriptHoldsOnlyTheImplicitImportAndAddsNoGlobals) {
  CompiledScript script("");
  ASSERT_TRUE(script.ok) << script.output.Text();
  const ScriptModule &input = script.compilation.input;
  ASSERT_NE(input.root, nullptr);
  ASSERT_NE(input.root->child, nullptr);
  EXPECT_EQ(input.root->child->kind, TOKEN_IMPORT);
  EXPECT_EQ(input.root->child->sibling, nullptr);
  // All globals so far belong to the base module, so the input would start exactly where the list
  // ends.
  EXPECT_EQ(input.firstGlobal, script.compilation.context.globalCount);
  EXPECT_EQ(RootSlots(&input), 0u);
}

TEST(ModuleCompile, BaseModuleComesFirstInTheListTheGlobalsAndAfterTheInputPrelude) {
  CompiledScript script("int g;\nvoid F() { }\n");
  ASSERT_TRUE(script.ok) << script.output.Text();
  const ScriptCompileState &state = script.compilation.state;
  ScriptModule *base = state.firstModule;
  ASSERT_NE(base, nullptr);
  EXPECT_STREQ(base->name, "__base_module__");
  EXPECT_TRUE(base->baseModule);
  // The base module is compiled because the input imports it, so the input is its importer. It
  // finishes first and therefore comes before the input in the list.
  EXPECT_EQ(base->importer, &script.compilation.input);
  EXPECT_EQ(base->next, &script.compilation.input);
  EXPECT_EQ(state.lastModule, &script.compilation.input);
  EXPECT_EQ(script.compilation.input.next, nullptr);
  EXPECT_EQ(base->firstGlobal, 0u);
  EXPECT_EQ(script.compilation.input.firstGlobal, RootSlots(base));
  // The variable g and the function F each take one global, hence the 2.
  EXPECT_EQ(script.compilation.context.globalCount, RootSlots(base) + 2);
  // The compile leaves the context's root and the builder's module as it found them.
  EXPECT_EQ(state.currentRoot, nullptr);
  EXPECT_EQ(script.compilation.builder.module, nullptr);

  const uint8_t prelude[4] = {0, TOKEN_AWAIT, NODE_CALL, OP_END};
  const uint8_t *code = script.compilation.builder.code;
  // Both preludes together take 8 bytes, so the length is checked before they are read.
  ASSERT_GE(script.compilation.builder.length, 8u);
  // The input writes its entry bytes before its import is compiled, so they land at 0 and those of
  // the base module at 4. The first function, Log, then starts at 8.
  EXPECT_EQ(memcmp(code, prelude, 4), 0) << "the input's entry bytes at 0";
  EXPECT_EQ(memcmp(code + 4, prelude, 4), 0) << "then the base module's";
  uint64_t log, random, f;
  ASSERT_TRUE(ScriptFunctionCodeOffset(&script.compilation.context, base, "Log", &log));
  ASSERT_TRUE(ScriptFunctionCodeOffset(&script.compilation.context, base, "RandomInt", &random));
  ASSERT_TRUE(ScriptFunctionCodeOffset(&script.compilation.context, &script.compilation.input, "F", &f));
  EXPECT_EQ(log, 8u);
  EXPECT_LT(random, f) << "the base module's functions come before the input's";
  // An external function has no body header: its code is a single instruction whose operand is the
  // row of the function in the external table, 0 for Log and 1 for RandomInt.
  EXPECT_EQ(script.Disassembly(log, log + 3, log), "function Log of '__base_module__' at 0\n     0  TOKEN_EXTCALL 0  ; line 1\n");
  EXPECT_EQ(script.Disassembly(random, random + 3, random),
            "function RandomInt of '__base_module__' at 0\n     0  TOKEN_EXTCALL 1  ; line 2\n");
}

TEST(ModuleCompile, GlobalsHoldZeroWithReferenceFlagsAndFunctionsHoldTheirValues) {
  CompiledScript script("int g;\nstr s;\nvoid F() {\n  g = 1;\n  s = \"x\";\n}\nint[] l;\nfloat h;\n");
  ASSERT_TRUE(script.ok) << script.output.Text();
  const ScriptContext &context = script.compilation.context;
  uint64_t first = script.compilation.input.firstGlobal;
  ASSERT_EQ(context.globalCount, first + 5);
  // A flag of 1 marks a global that holds a reference: the string, the function and the list. The
  // int and the float have 0.
  const uint8_t flags[5] = {0, 1, 1, 1, 0};  // g, s, F, l, h in declaration order
  for (int i = 0; i < 5; i++) EXPECT_EQ(context.globalFlags[first + i], flags[i]) << i;
  // Index 2 is left out because F already holds its function value after the compile.
  for (int i : {0, 1, 3, 4}) EXPECT_EQ(context.globals[first + i], 0u) << i;
  // A function's global holds an index into the heap. It is checked against the heap's count
  // before it is used to read the entry.
  uint64_t entry = context.globals[first + 2];
  ASSERT_LT(entry, context.heapCount);
  EXPECT_EQ(context.heap[entry].kind, NODE_FUNCTION_POINTER_TYPE);
  std::string code = script.Code("F");
  // A store into a global names it by its place in the whole list, so g is at first and s at first
  // + 1.
  EXPECT_NE(code.find("TOKEN_EQUALS " + std::to_string(first) + "  ; line 4"), std::string::npos) << code;
  EXPECT_NE(code.find("TOKEN_EQUALS " + std::to_string(first + 1) + "  ; line 5"), std::string::npos) << code;
}

TEST(ModuleCompile, ExternalFunctionsBindToTheFirstRowWithTheirExactName) {
  // Log and RandomInt must be here because the base module binds them too. HostCallX stands before
  // HostCall to catch a match on the beginning of a name, which would give row 2, and the second
  // HostCall catches a search that keeps the last match, which would give 4. The pointers can be
  // null since nothing is run.
  const ScriptExternalFunction rows[] = {{"Log", nullptr, nullptr},
                                         {"RandomInt", nullptr, nullptr},
                                         {"HostCallX", nullptr, nullptr},
                                         {"HostCall", nullptr, nullptr},
                                         {"HostCall", nullptr, nullptr}};
  CompiledScript script("int HostCall(int x) #extcall;\n", rows, 5);
  ASSERT_TRUE(script.ok) << script.output.Text();
  EXPECT_EQ(script.Code("HostCall"), "function HostCall of '__input__' at 0\n     0  TOKEN_EXTCALL 3  ; line 1\n");

  // The reverse case: a declared name that is only the beginning of a row's name must not bind.
  CompiledScript prefix("int HostCal(int x) #extcall;\n", rows, 5);
  EXPECT_FALSE(prefix.ok);
  EXPECT_EQ(prefix.output.Text(), prefix.Expected(1, "No such external function 'HostCal'.\n"));
}

TEST(ModuleCompile, FailedModuleIsStillLinkedAndStateRestored) {
  CompiledScript script("void F() {\n  int x = \"text\";\n}\n");
  EXPECT_FALSE(script.ok);
  // Only the presence of a message is checked; this test is about the state a failed compile
  // leaves behind.
  EXPECT_NE(script.output.Text(), "");
  EXPECT_EQ(script.compilation.state.lastModule, &script.compilation.input);
  EXPECT_EQ(script.compilation.state.currentRoot, nullptr);
  EXPECT_EQ(script.compilation.builder.module, nullptr);
}

// The functions of the base module, each by name. The test below also compares the count, so a
// function added to the module or removed from it must be added or removed here as well.
const char *const BaseModuleFunctions[] = {
    "Log", "RandomInt", "StringSlice", "CharacterToByte", "StringFromByte", "StringContains", "StringTrim",
    "StringSplitByCharacter", "StringSplitFirst", "StringSplitLast", "StringJoin", "StringEndsWith",
    "StringStartsWith", "CharacterIsAlnum", "CharacterIsSpace", "CharacterIsDigit", "CharacterToUpperRaw",
    "CharacterToLowerRaw", "StringToUpperRaw", "StringToLowerRaw", "StringRemoveOptionalPrefix",
    "StringRemoveOptionalSuffix", "StringFind", "StringFindFirst", "StringFindLast", "StringReplaceFirst",
    "StringReplaceLast", "StringReplaceAllWithCount", "StringReplaceAll", "StringRepeat", "StringParseFloat",
    "StringParseInteger", "UUIDGenerate", "PathTrimTrailingSlash", "PathEnsureTrailingSlash",
    "PathGetLeadingDirectories", "IntegerModulo", "IntegerAbsolute", "IntegerMaximum", "IntegerMinimum",
    "IntegerClamp", "IntegerCountLeastSignificantZeroBits", "IntegerCountLeastSignificantOneBits",
    "IntegerCountMostSignificantZeroBits", "IntegerCountMostSignificantOneBits", "IntegerCountOneBits",
    "MathLinearRemap", "MathSign", "FloatAbsolute", "FloatMaximum", "FloatMinimum", "FloatClamp", "FloatClamp01",
    "RandomFloat", "RandomFloat01", "_StringUTF8CodepointLength", "StringUTF8Advance", "StringUTF8Retreat",
    "StringUTF8Count", "StringUTF8Decode", "StringUTF8Encode",
};

TEST(BaseModule, CompilesWithoutMessagesAndDefinesEveryLibraryFunction) {
  CompiledScript script("");
  ASSERT_TRUE(script.ok) << script.output.Text();
  EXPECT_EQ(script.output.Text(), "");
  const ScriptModule *base = script.compilation.state.firstModule;
  ASSERT_NE(base, nullptr);
  ASSERT_TRUE(base->baseModule);
  uint64_t functions = 0;
  for (const ScriptNode *declaration = base->root->child; declaration; declaration = declaration->sibling)
    functions += declaration->kind == NODE_FUNCTION;
  // The count finds a function that the list lacks, and the loop below finds a listed name that
  // the module lacks.
  EXPECT_EQ(functions, sizeof BaseModuleFunctions / sizeof BaseModuleFunctions[0]);
  for (const char *name : BaseModuleFunctions) {
    uint64_t offset;
    ASSERT_TRUE(ScriptFunctionCodeOffset(&script.compilation.context, base, name, &offset)) << name;
    uint8_t first = script.compilation.builder.code[offset];
    // Log and RandomInt are bound to the host and start with the external call; the others are
    // written in the script language and start with a body header.
    EXPECT_EQ(first, strcmp(name, "Log") == 0 || strcmp(name, "RandomInt") == 0 ? TOKEN_EXTCALL : NODE_FUNCTION_BODY)
        << name;
  }
}

// Module texts for imports other than the base module, by path.
const char *ImportedText(const char *path) {
  // One function, one variable and one inttype, so that an import meets names with a global slot
  // and names without one.
  if (strcmp(path, "lib") == 0) return "int Twice(int x) { return x * 2; }\nint counter;\ninttype Mode { ON = 1; };\n";
  // An empty text is a module that was found, unlike the null returned for an unknown path.
  if (strcmp(path, "a") == 0) return "";
  if (strcmp(path, "broken") == 0) return "int Twice(int x) { return \"no\"; }\n";
  return nullptr;
}

bool FindImportedText(const char *path, const char **text, uint64_t *length) {
  *text = ImportedText(path);
  // An unknown path returns false with the text null and the length left untouched.
  if (!*text) return false;
  *length = strlen(*text);
  return true;
}

// A compile setting with an importing module whose root scope takes the
// imported names, as the scope pass gives an import node.
struct ImportSetting {
  CapturedOutput output;
  ScriptCompilation compilation;
  // The sixth value is the importer. It is null here, so a walk up the importers ends at this
  // module.
  ScriptModule importer = {"__input__", "", 0, 0, nullptr, nullptr, nullptr, false};
  ScriptScope *scope = nullptr;

  ImportSetting() {
    EXPECT_TRUE(ScriptCompilationBegin(&compilation, ScriptCompileOnlyRows, 2));
    scope = ScriptScopeCreate(true, nullptr);
    // The finder is a global hook, so it serves every import until the destructor clears it.
    ScriptModuleTextFind = FindImportedText;
  }
  ~ImportSetting() {
    // Clearing the hook keeps later tests in the same process from being given these texts.
    ScriptModuleTextFind = nullptr;
    ScriptCompilationFree(&compilation);
  }

  // Builds by hand the import node that the input's source cannot spell, then compiles the module
  // at path into scope. The result is that of the import. A named import goes by the name "lib"
  // whatever the path is.
  bool Import(ScriptModule *from, const char *path, bool inlined, ScriptNode **made = nullptr) {
    ScriptToken name = {from, inlined ? "#inline" : "lib", 7, 1, uint8_t(inlined ? TOKEN_INLINE : TOKEN_IDENTIFIER)};
    // The token was made with the 7 characters of "#inline"; "lib" has 3, and a longer length
    // would read past its end.
    if (!inlined) name.length = 3;
    ScriptToken pathToken = {from, path, strlen(path), 1, TOKEN_STRING};
    ScriptNode *import = ScriptNodeCreate(TOKEN_IMPORT, &name);
    import->child = ScriptNodeCreate(NODE_IMPORT_PATH, &pathToken);
    import->scope = scope;
    // The node is handed out before the compile, so a caller has it even when the import fails.
    if (made) *made = import;
    ScriptTokenizer tokenizer = ScriptTokenizerForModule(from);
    return ScriptCompileImportInto(&compilation.context, &tokenizer, import, scope);
  }
};

TEST(ModuleImport, InlineImportCompilesTheModuleAndEntersItsNamesWithSlots) {
  ImportSetting setting;
  ASSERT_TRUE(setting.Import(&setting.importer, "lib", true)) << setting.output.Text();
  EXPECT_EQ(setting.output.Text(), "");
  // lib imports the base module in turn, which finishes first.
  ScriptModule *base = setting.compilation.state.firstModule;
  ASSERT_NE(base, nullptr);
  EXPECT_STREQ(base->name, "__base_module__");
  // The importer made by hand is not compiled itself and so is not in the list; lib directly
  // follows the base module.
  ScriptModule *lib = base->next;
  ASSERT_NE(lib, nullptr);
  EXPECT_STREQ(lib->name, "lib");
  EXPECT_EQ(lib->importer, &setting.importer);
  // The base module took the first globals, so those of lib start right after them.
  EXPECT_EQ(lib->firstGlobal, RootSlots(base));

  // Its own declarations come in as aliases; the names it imported from
  // the base module are not passed on.
  std::string names;
  for (uint64_t i = 0; i < setting.scope->count; i++) {
    const ScriptNode *alias = setting.scope->entries[i];
    EXPECT_EQ(alias->kind, TOKEN_INLINE);
    EXPECT_EQ(alias->module, lib);
    // The length is passed because a token points into the source text and does not end with a
    // zero byte.
    names += std::string(alias->token.text, alias->token.length) + "=" + std::to_string(alias->index) + " ";
  }
  // Twice and counter have the slots 0 and 1 within lib. The constant ON and the type Mode take no
  // global, which the index -1 shows, and the constant is entered before its type.
  EXPECT_EQ(names, "Twice=0 counter=1 ON=-1 Mode=-1 ");
  uint64_t twice;
  ASSERT_TRUE(ScriptFunctionCodeOffset(&setting.compilation.context, lib, "Twice", &twice));
  EXPECT_EQ(setting.compilation.builder.code[twice], NODE_FUNCTION_BODY);
}

TEST(ModuleImport, NamedImportIsEnteredUnderItsName) {
  ImportSetting setting;
  ScriptNode *import;
  ASSERT_TRUE(setting.Import(&setting.importer, "lib", false, &import)) << setting.output.Text();
  // A named import adds one entry, the import node itself. The declarations of lib stay out of the
  // scope and are reached through the node's module.
  ASSERT_EQ(setting.scope->count, 1u);
  EXPECT_EQ(setting.scope->entries[0], import);
  ASSERT_NE(import->module, nullptr);
  EXPECT_STREQ(import->module->name, "lib");
}

TEST(ModuleImport, ImportedModuleErrorsNameThatModule) {
  ImportSetting setting;
  EXPECT_FALSE(setting.Import(&setting.importer, "broken", true));
  std::string text = setting.output.Text();
  // With a start of 0, rfind can match at the front alone, so this tests how the text begins. The
  // header must name 'broken' and not the importer.
  EXPECT_EQ(text.rfind("\x1b[0;33mError on line 1 of 'broken':\x1b[0m\n", 0), 0u) << text;
}

TEST(ModuleImport, UnknownPathGivesAModuleWithoutNameOrText) {
  ImportSetting setting;
  ASSERT_TRUE(setting.Import(&setting.importer, "nowhere", true)) << setting.output.Text();
  ScriptModule *last = setting.compilation.state.lastModule;
  ASSERT_NE(last, nullptr);
  // The finder returned false for this path. The import still succeeds and links a module, but one
  // with a null name, so code that walks the list must expect that.
  EXPECT_EQ(last->name, nullptr);
  EXPECT_EQ(last->length, 0u);
  EXPECT_EQ(setting.scope->count, 0u);
}

TEST(ModuleImport, CycleIsRefusedWithTheImporterChain) {
  ImportSetting setting;
  // The importers are chained by hand: b was imported by a, and a by '__input__'. Importing "a"
  // from b then closes the circle.
  ScriptModule a = {"a", "", 0, 0, nullptr, &setting.importer, nullptr, false};
  ScriptModule b = {"b", "", 0, 0, nullptr, &a, nullptr, false};
  ScriptModule *before = setting.compilation.state.lastModule;
  EXPECT_FALSE(setting.Import(&b, "a", true));
  // The first line of the chain is the import that was refused. The rest climbs from b through the
  // importers until there is none.
  EXPECT_EQ(setting.output.Text(),
            "\x1b[0;33mGeneral error:\x1b[0m\nThere is a cyclic import dependency.\n"
            "- 'a' is imported by 'b'\n- 'b' is imported by 'a'\n- 'a' is imported by '__input__'\n");
  // The refusal comes before the module is linked, so the end of the list has not moved.
  EXPECT_EQ(setting.compilation.state.lastModule, before) << "nothing was compiled";
}

TEST(ModuleImport, ModuleImportingItselfIsACycle) {
  ImportSetting setting;
  ScriptModule lib = {"lib", "", 0, 0, nullptr, &setting.importer, nullptr, false};
  EXPECT_FALSE(setting.Import(&lib, "lib", true));
  // The shortest circle: the refused import and the importer of lib give two lines.
  EXPECT_EQ(setting.output.Text(),
            "\x1b[0;33mGeneral error:\x1b[0m\nThere is a cyclic import dependency.\n"
            "- 'lib' is imported by 'lib'\n- 'lib' is imported by '__input__'\n");
}

}  // namespace

namespace {

// Collects all nodes of the kind below node, whatever their name, and returns the first one found,
// or null if there is none.
ScriptNode *FirstOfKind(ScriptNode *node, uint8_t kind) {
  std::vector<ScriptNode *> found;
  std::set<const ScriptNode *> seen;
  NodesFind(node, kind, "", &found, &seen);
  return found.empty() ? nullptr : found[0];
}

// Generates the body of the input's function F again after the tree was
// changed into a shape no source text gives.
bool RecompileBody(CompiledScript &script) {
  ScriptNode *function = nullptr;
  // The loop runs to the end, so with several functions the last one would be taken. The programs
  // below declare one each; without a function the access to its child would fail.
  for (ScriptNode *declaration = script.compilation.input.root->child; declaration; declaration = declaration->sibling)
    if (declaration->kind == NODE_FUNCTION) function = declaration;
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&script.compilation.input);
  FunctionBuilder *builder = &script.compilation.builder;
  // A finished compile leaves the builder without a module, so the module and its first global are
  // set again before code is generated. The module is cleared afterwards, as the compile itself
  // does.
  builder->module = &script.compilation.input;
  builder->firstGlobal = script.compilation.input.firstGlobal;
  // The body is the second child of the function node, which is why the sibling of the first child
  // is passed.
  bool ok = FunctionBuilderRecurse(&tokenizer, function->child->sibling, builder, false);
  builder->module = nullptr;
  return ok;
}

TEST(CodegenTreeShapes, ForInWithoutADeclarationOnItsLeftIsRefused) {
  CompiledScript script("void F(int[] l) {\n  for int x in l { }\n}\n");
  // The program must compile before its tree is changed. Otherwise the output would already hold a
  // message and the comparison at the end would not be about the second run.
  ASSERT_TRUE(script.ok) << script.output.Text();
  ScriptNode *loop = FirstOfKind(script.compilation.input.root, NODE_FOR_IN);
  ASSERT_NE(loop, nullptr);
  loop->child->kind = NODE_IDENTIFIER;
  EXPECT_FALSE(RecompileBody(script));
  EXPECT_EQ(script.output.Text(), script.Expected(2, "The left of a for-in statement must be a variable declaration.\n"));
}

TEST(CodegenTreeShapes, StoreIntoAMemberOfAnImportedModuleIsRefused) {
  CompiledScript script("struct P { int x; };\nvoid F(P p) {\n  p.x = 1;\n}\n");
  ASSERT_TRUE(script.ok) << script.output.Text();
  ScriptNode *dot = FirstOfKind(script.compilation.input.root, TOKEN_DOT);
  ASSERT_NE(dot, nullptr);
  ScriptToken token = dot->token;
  ScriptNode *path = ScriptNodeCreate(NODE_IMPORT_PATH, &token);
  dot->child->type = path;  // the object now reads as an imported module
  // The store into p.x compiled the first time; the type of the object is all that has changed, so
  // it alone leads to the refusal.
  EXPECT_FALSE(RecompileBody(script));
  EXPECT_EQ(script.output.Text(), script.Expected(3, "You cannot directly modify a variable from an imported module.\n"));
}

}  // namespace
