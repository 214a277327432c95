// Typing of literals and names: strings and their interpolations, number
// literals checked byte by byte, names, inttype constants and the constant-integer test.
#include "script/print.h"
#include "script/scope.h"
#include "script/typing.h"
#include "script/typing_internal.h"

namespace {

// Types an interpolated value may have: int, int[], str, float, bool or an inttype.
bool ScriptTypeIsPrintable(const ScriptNode *type) {
  // An expression that yields no value has a null type, as an operation with result OPERAND_NONE
  // does, so it is refused before kind is read.
  if (!type) return false;
  switch (type->kind) {
    case TOKEN_INT:
    case TOKEN_ZERO:
    case TOKEN_STR:
    case TOKEN_FLOAT:
    case TOKEN_BOOL:
    case TOKEN_INTTYPE:
      return true;
    case NODE_LIST_TYPE:
      // Looks one level down only: int[] passes, while int[][] and str[] fail.
      return type->child && type->child->kind == TOKEN_INT;
    default:
      return false;
  }
}

// Digits are left out because ScriptTypingNumber asks this only outside hexadecimal literals,
// where a letter is the error. The 'e' of 1e5 counts too, so exponents are refused.
bool ScriptIsHexadecimalLetter(char c) {
  return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Declarations a name use may stand for.
bool ScriptIsValueDeclaration(uint8_t kind) {
  switch (kind) {
    case NODE_ARGUMENT:
    case NODE_FUNCTION:
    case NODE_VARIABLE:
    case NODE_CONSTANT:
    case NODE_FOR_IN_VARIABLE:
    case TOKEN_IMPORT:
    case TOKEN_INLINE:
      return true;
    default:
      return false;
  }
}

// Judges this node alone, not its children, and needs it typed already. An operator or number kind
// is not enough, since 1.5 + 2.5 has the same kinds as 1 + 2; the type tells them apart.
bool ScriptIsConstantPart(const ScriptNode *node) {
  switch (node->kind) {
    case TOKEN_ZERO:
      return true;
    case TOKEN_NUMBER:
    case TOKEN_ADD:
    case TOKEN_SUBTRACT:
    case TOKEN_MULTIPLY:
    case TOKEN_DIVIDE:
    case NODE_NEGATE:
    case TOKEN_SHIFT_LEFT:
    case TOKEN_SHIFT_RIGHT:
    case TOKEN_BITWISE_OR:
    case TOKEN_BITWISE_AND:
    case TOKEN_BITWISE_NOT:
    case TOKEN_BITWISE_XOR:
      return ScriptTypeIsInteger(node->type);
    default:
      return false;
  }
}

bool ConstantPartBefore(ScriptNode *child, ScriptNode *, void *) {
  return ScriptIsConstantPart(child);
}

}  // namespace

// Every part must pass, and names are not among the accepted kinds: 1 << 3 is constant, 1 + x is
// not, whatever x was declared as. The const_cast only fits the walker's signature; the callback
// changes nothing.
bool ScriptIsConstantInteger(const ScriptNode *node) {
  if (!ScriptIsConstantPart(node)) return false;
  return ScriptNodeWalk(const_cast<ScriptNode *>(node), ConstantPartBefore, nullptr, nullptr);
}

bool ScriptTypingString(ScriptTypingState *, ScriptNode *node) {
  node->type = &ScriptTypeStr;
  return true;
}

bool ScriptTypingInterpolation(ScriptTypingState *state, ScriptNode *node) {
  ScriptNode *value = ScriptNodeChild(node, 1);
  // A missing value is accepted and the node still becomes a str.
  if (value && !ScriptTypeIsPrintable(value->type)) {
    ScriptReportErrorAtNode(state->tokenizer, value, "The expression cannot be converted to a string.\n");
    return false;
  }
  node->type = &ScriptTypeStr;
  return true;
}

// The text decides: a 0x or 0b prefix (with at least one byte after it) makes
// a hexadecimal or binary literal; one '.' makes a float. The value itself is
// worked out by the code generator.
bool ScriptTypingNumber(ScriptTypingState *state, ScriptNode *node) {
  const char *text = node->token.text;
  uint64_t length = node->token.length;
  // A bare "0x" or "0b" has length 2 and gets no prefix, so the loop starts at 0 and rejects its
  // second byte.
  bool hexadecimal = length >= 3 && text[0] == '0' && text[1] == 'x';
  bool binary = length >= 3 && text[0] == '0' && text[1] == 'b';
  uint64_t dots = 0;
  // Starting after the prefix keeps its own 'x' or 'b' from being rejected. The order of the tests
  // picks the message: in 0b1a the 'a' is reported as a hexadecimal digit, in 0b12 the '2' as a
  // non-binary one. Dots are only counted here, so 0x1.8 gets through the loop and fails at the
  // prefix test below, and 1.2.3 fails with a count of 2.
  for (uint64_t i = hexadecimal || binary ? 2 : 0; i < length; i++) {
    char c = text[i];
    if (c == '.') {
      dots++;
    } else if (c == 'x') {
      ScriptReportErrorAtNode(state->tokenizer, node, "Invalid number. \"x\" was unexpected.\n");
      return false;
    } else if (!hexadecimal && ScriptIsHexadecimalLetter(c)) {
      ScriptReportErrorAtNode(state->tokenizer, node,
                              "The digits ABCDEF cannot be used with the hexadecimal prefix, \"0x\".\n");
      return false;
    } else if (binary && c != '0' && c != '1') {
      ScriptReportErrorAtNode(state->tokenizer, node, "In binary literals, only the digits 0 and 1 can be used.\n");
      return false;
    }
  }
  if (dots == 0) {
    node->type = &ScriptTypeInt;
    return true;
  }
  if (dots > 1) {
    ScriptReportErrorAtNode(state->tokenizer, node,
                            "Invalid number. There should either be one decimal place (for a float), or none (for "
                            "an integer).\n");
    return false;
  }
  if (hexadecimal || binary) {
    ScriptReportErrorAtNode(state->tokenizer, node, "Floats literals cannot have the \"0x\" or \"0b\" prefix.\n");
    return false;
  }
  node->type = &ScriptTypeFloat;
  return true;
}

bool ScriptTypingSelf(ScriptTypingState *, ScriptNode *node) {
  node->type = node;  // null and the lone 0 are their own types
  return true;
}

bool ScriptTypingBoolean(ScriptTypingState *, ScriptNode *node) {
  node->type = &ScriptTypeBool;
  return true;
}

bool ScriptTypingSuccess(ScriptTypingState *, ScriptNode *node) {
  node->type = &ScriptTypeErrVoid;
  return true;
}

bool ScriptTypingName(ScriptTypingState *state, ScriptNode *node) {
  ScriptNode *declaration = ScriptScopeLookup(state->tokenizer, node);
  if (!declaration) return false;
  if (!ScriptIsValueDeclaration(declaration->kind)) {
    ScriptReportErrorAtNode(state->tokenizer, node,
                            "The identifier \"%.*s\" did not resolve to a variable, function or constant.\n",
                            ScriptTypingNameLength(node), node->token.text);
    return false;
  }
  // The type node is shared with the declaration, not copied, so the declaration must have its
  // type before the name is reached. Changing the node's sibling through this use would change the
  // declaration's type as well; ScriptTypeCopy gives a separate one.
  node->type = declaration->type;
  return true;
}

bool ScriptTypingConstant(ScriptTypingState *state, ScriptNode *node) {
  // The child must be typed first, because the constant test reads the types of its parts. Without
  // a child the error is placed on the constant itself.
  if (!node->child || !ScriptIsConstantInteger(node->child)) {
    ScriptReportErrorAtNode(state->tokenizer, node->child ? node->child : node,
                            "The expression is not a constant integer.\n");
    return false;
  }
  // A name that resolves to this constant takes this type in ScriptTypingName, so its uses have
  // the inttype as their type and not plain int.
  node->type = node->parent;  // the inttype that declares it
  return true;
}
