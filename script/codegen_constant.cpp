// Compile-time values: number literals read from their text, and the folding
// of integer constant expressions that inttype constants are made of.
#include <string.h>

#include "script/codegen.h"
#include "script/report.h"

namespace {

// Works out number values at compile time. Literals are read digit by digit from the token text
// according to their resolved type, and constant expressions are folded recursively over the tree.
// The integer arithmetic runs on uint64_t, where overflow wraps by definition, and ScriptWrap
// turns the bits back into a signed value. The error flag stays set through the whole fold: after
// the first report, further ScriptFoldAtDepth calls return 0 at once.
uint64_t ScriptDigitValue(char c) {
  if (c >= '0' && c <= '9') return uint64_t(c - '0');
  if (c >= 'a' && c <= 'f') return uint64_t(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return uint64_t(c - 'A' + 10);
  return 0;
}

uint64_t ScriptEvaluateIntegerText(const char *text, uint64_t length) {
  uint64_t base = 10, start = 0;
  // The prefix counts only when at least one character follows it. 0x1F gives 1 * 16 + 15 = 31,
  // and 0b101 gives 5.
  if (length >= 3 && text[0] == '0' && (text[1] == 'b' || text[1] == 'x')) {
    base = text[1] == 'b' ? 2 : 16;
    start = 2;
  }
  uint64_t value = 0;
  for (uint64_t i = start; i < length; i++)
    if (text[i] != '_') value = value * base + ScriptDigitValue(text[i]);  // unsigned: wraps at 64 bits
  return value;
}

uint64_t ScriptEvaluateFloatText(const char *text, uint64_t length) {
  double value = 0, fraction = 0.1;
  bool afterPoint = false;
  for (uint64_t i = 0; i < length; i++) {
    char c = text[i];
    if (c == '_') continue;
    if (c == '.') {
      afterPoint = true;
      continue;
    }
    double digit = c >= '0' && c <= '9' ? double(c - '0') : 0;
    if (afterPoint) {
      // For 1.25 the value goes from 1 to 1 + 2 * 0.1, then to 1.2 + 5 * 0.01.
      value = value + digit * fraction;
      fraction /= 10;
    } else {
      value = value * 10 + digit;
    }
  }
  uint64_t bits;
  // The result is a 64-bit word, so the double travels as its bit pattern instead of being
  // converted to an integer.
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

int64_t ScriptWrap(uint64_t value) {
  int64_t result;
  memcpy(&result, &value, sizeof result);
  return result;
}

int64_t ScriptFoldAtDepth(ScriptTokenizer *tokenizer, const ScriptNode *node, bool *error, int depth) {
  if (*error) return 0;
  if (depth > ScriptCodegenDepthLimit) {
    ScriptReportErrorAtNode(tokenizer, node, "The expression is nested too deeply (the maximum is %d levels).\n",
                            ScriptCodegenDepthLimit);
    *error = true;
    return 0;
  }
  switch (node->kind) {
    case TOKEN_NUMBER:
      return ScriptWrap(ScriptEvaluateNumberLiteral(node));
    case NODE_NEGATE:
    case TOKEN_BITWISE_NOT: {
      if (!node->child) return 0;
      uint64_t value = uint64_t(ScriptFoldAtDepth(tokenizer, node->child, error, depth + 1));
      // Negating INT64_MIN in uint64_t gives INT64_MIN again instead of overflowing.
      return ScriptWrap(node->kind == NODE_NEGATE ? 0 - value : ~value);
    }
    case TOKEN_ADD:
    case TOKEN_SUBTRACT:
    case TOKEN_MULTIPLY:
    case TOKEN_DIVIDE:
    case TOKEN_BITWISE_OR:
    case TOKEN_BITWISE_AND:
    case TOKEN_BITWISE_XOR:
    case TOKEN_SHIFT_LEFT:
    case TOKEN_SHIFT_RIGHT:
      break;
    default:
      return 0;
  }
  if (!node->child || !node->child->sibling) return 0;
  int64_t left = ScriptFoldAtDepth(tokenizer, node->child, error, depth + 1);
  int64_t right = ScriptFoldAtDepth(tokenizer, node->child->sibling, error, depth + 1);
  // Without this stop, 1 / (2 << 64) would be reported twice: the failed shift returns 0, which
  // would then look like a zero divisor.
  if (*error) return 0;
  uint64_t a = uint64_t(left), b = uint64_t(right);
  switch (node->kind) {
    case TOKEN_ADD:
      return ScriptWrap(a + b);
    case TOKEN_SUBTRACT:
      return ScriptWrap(a - b);
    case TOKEN_MULTIPLY:
      return ScriptWrap(a * b);
    case TOKEN_DIVIDE:
      if (right == 0) {
        ScriptReportErrorAtNode(tokenizer, node, "Integer division by zero.\n");
        *error = true;
        return 0;
      }
      if (right == -1) return ScriptWrap(0 - a);  // INT64_MIN / -1 wraps instead of trapping
      return left / right;
    case TOKEN_BITWISE_OR:
      return ScriptWrap(a | b);
    case TOKEN_BITWISE_AND:
      return ScriptWrap(a & b);
    case TOKEN_BITWISE_XOR:
      return ScriptWrap(a ^ b);
    default:
      break;
  }
  // The count is compared as unsigned, so a negative one such as -1 becomes huge and is refused
  // too.
  if (b > 63) {
    ScriptReportErrorAtNode(tokenizer, node, "Shift %d is out of range (0..63).\n", static_cast<int>(right));
    *error = true;
    return 0;
  }
  // A right shift of a negative value goes through its complement: -8 >> 1 becomes ~(7 >> 1) = ~3
  // = -4.
  if (node->kind == TOKEN_SHIFT_LEFT) return ScriptWrap(a << b);
  // Arithmetic: the sign fills in from the left.
  return left < 0 ? ScriptWrap(~(~a >> b)) : ScriptWrap(a >> b);
}

}  // namespace

uint64_t ScriptEvaluateNumberLiteral(const ScriptNode *number) {
  const ScriptNode *type = number->type;
  if (!type) return 0;
  if (type->kind == TOKEN_INT || type->kind == TOKEN_INTTYPE)
    return ScriptEvaluateIntegerText(number->token.text, number->token.length);
  if (type->kind == TOKEN_FLOAT) return ScriptEvaluateFloatText(number->token.text, number->token.length);
  return 0;
}

int64_t ScriptFoldIntegerConstant(ScriptTokenizer *tokenizer, const ScriptNode *expression, bool *error) {
  *error = false;
  return ScriptFoldAtDepth(tokenizer, expression, error, 0);
}
