// Helpers for the parser tests: parse a text as declarations, statements or
// one expression and give the printed tree with everything the parser printed.
#pragma once
#include <string>

#include "script/arena.h"
#include "script/parser.h"
#include "script/parser_support.h"
#include "script/report.h"
#include "tests/script/script_test_support.h"

struct ParseOutcome {
  std::string tree;    // trees of the parsed pieces joined by spaces, or "null" after a failure
  std::string output;  // every diagnostic printed
};

enum class ParseMode { Declarations, Statements, Expression, StatementExpression };

// Declarations: top-level declarations until the end of the text.
// Statements: the text followed by " }" as the contents of a block; the tree is
// the block's statements. Expression: one expression (statement level for
// StatementExpression) that must reach the end of the text.
inline ParseOutcome ParseText(const std::string &text, ParseMode mode) {
  std::string source = mode == ParseMode::Statements ? text + " }" : text;
  ExactModule module(source);
  ScriptTokenizer tokenizer = ScriptTokenizerForModule(&module.module);
  CapturedOutput output;
  ParseOutcome outcome;
  std::string tree;
  bool failed = false;
  if (mode == ParseMode::Declarations) {
    for (int count = 0; count < 1000; count++) {
      ScriptTokenizer after = tokenizer;
      ScriptToken token = ScriptNextToken(&after);
      if (token.kind == TOKEN_EOF) break;
      if (token.kind == 0) {  // as the module loop does: the tokenizer has reported it
        failed = true;
        break;
      }
      ScriptNode *node = ScriptParseTopLevelDeclaration(&tokenizer);
      if (!node) {
        failed = true;
        break;
      }
      tree += (tree.empty() ? "" : " ") + ScriptTreeText(node);
    }
  } else if (mode == ParseMode::Statements) {
    ScriptNode *block = ScriptParseBlock(&tokenizer);
    if (!block) failed = true;
    for (const ScriptNode *child = block ? block->child : nullptr; child; child = child->sibling)
      tree += (tree.empty() ? "" : " ") + ScriptTreeText(child);
  } else {
    ScriptNode *node = ScriptParseExpression(&tokenizer, mode == ParseMode::StatementExpression, 0);
    if (!node) failed = true;
    tree = ScriptTreeText(node);
    if (node && ScriptNextToken(&tokenizer).kind != TOKEN_EOF) tree += " <stopped early>";
  }
  outcome.tree = failed ? "null" : tree;
  outcome.output = output.Text();
  EXPECT_EQ(ScriptParseDepthCurrent(), 0) << "every depth enter is paired with a leave";
  ScriptArenaFree(&ScriptCompilerArena);
  return outcome;
}

// The whole error output expected for a message at line of text (with the
// " }" that Statements adds when mode is that).
inline std::string ExpectedParseError(const std::string &text, ParseMode mode, int line, const std::string &message) {
  std::string source = mode == ParseMode::Statements ? text + " }" : text;
  ScriptModule module = {"test", source.data(), source.size()};
  uint64_t length;
  const char *start = ScriptSourceLineFind(&module, line, &length);
  return ExpectedCompileError(line, "test", message, std::string(start, length));
}
