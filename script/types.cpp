// Script types: the built-in type nodes, equality, assignability, implicit
// conversions, the type printer and the two printers of type errors.
#include "script/types.h"

#include <limits.h>
#include <string.h>

#include "script/parser.h"
#include "script/print.h"
#include "script/report.h"

namespace {

// A built-in type node; constant-initialised, so usable from any other initialiser.
constexpr ScriptNode ScriptBuiltinType(uint8_t kind, const char *name, uint64_t length, ScriptNode *child) {
  ScriptNode node{};
  node.kind = kind;
  node.token.text = name;
  node.token.length = length;
  node.token.kind = kind;
  node.child = child;
  return node;
}

}  // namespace

constinit ScriptNode ScriptTypeInt = ScriptBuiltinType(TOKEN_INT, "int", 3, nullptr);
constinit ScriptNode ScriptTypeStr = ScriptBuiltinType(TOKEN_STR, "str", 3, nullptr);
constinit ScriptNode ScriptTypeVoid = ScriptBuiltinType(TOKEN_VOID, "void", 4, nullptr);
constinit ScriptNode ScriptTypeBool = ScriptBuiltinType(TOKEN_BOOL, "bool", 4, nullptr);
constinit ScriptNode ScriptTypeFloat = ScriptBuiltinType(TOKEN_FLOAT, "float", 5, nullptr);
constinit ScriptNode ScriptTypeErrVoid = ScriptBuiltinType(TOKEN_ERR, "err", 3, &ScriptTypeVoid);
constinit ScriptNode ScriptTypeIntList = ScriptBuiltinType(NODE_LIST_TYPE, "[", 1, &ScriptTypeInt);

namespace {

const char ScriptColourYellow[] = "\x1b[0;33m";
const char ScriptColourReset[] = "\x1b[0m";

// Inheritance chains are acyclic after resolution; this only bounds a walk
// over trees that were never resolved.
const int ScriptParentWalkLimit = 1 << 20;

bool ScriptIsNamedType(uint8_t kind) {
  return kind == TOKEN_STRUCT || kind == TOKEN_INTTYPE || kind == TOKEN_HANDLETYPE || kind == TOKEN_IDENTIFIER ||
         kind == NODE_IDENTIFIER;
}

// Types that null may stand for.
bool ScriptIsNullable(uint8_t kind) {
  return kind == NODE_FUNCTION_POINTER_TYPE || kind == NODE_LIST_TYPE || kind == NODE_MAP_INT_TYPE ||
         kind == NODE_MAP_STR_TYPE || kind == TOKEN_STRUCT || kind == TOKEN_HANDLETYPE;
}

// The parent of an inttype or handletype with one, else null.
const ScriptNode *ScriptTypeParent(const ScriptNode *type) {
  if (!type->inherits || !type->child || type->child->kind != type->kind) return nullptr;
  return type->child;
}

ScriptNode *ScriptConversionWrap(uint8_t kind, ScriptNode *parent, ScriptNode *target, ScriptNode *value) {
  ScriptNode *wrapper = ScriptNodeCreate(kind, &value->token);
  if (!wrapper) return nullptr;
  wrapper->parent = parent;
  wrapper->scope = parent ? parent->scope : value->scope;
  wrapper->sibling = value->sibling;  // the wrapper takes the value's place in its list
  value->sibling = nullptr;
  value->parent = wrapper;
  wrapper->child = value;
  wrapper->type = target;
  return wrapper;
}

// A functype that names itself (functype F G(F f);) resolves to a function
// type that contains itself, and function types used as argument types share
// their nodes, so a type read as a tree may be endless or very large; list
// and map suffixes (int[][]...) nest as deep as the text is long. A shared
// node ends a comparison as equal; past a depth or a budget of nodes without
// one, the types count as different, so no difference can hide below the
// limit (two endless or absurdly deep types are refused, never mixed up), and
// printing writes "..." for the rest.
const int ScriptTypeDepthLimit = 4 * ScriptParseDepthLimit;
const uint32_t ScriptTypeNodeBudget = 1u << 20;
const int ScriptTypePrintDepthLimit = ScriptParseDepthLimit;
const uint32_t ScriptTypePrintBudget = 1024;  // a message line, not a dump

bool ScriptTypeEqualsAtDepth(const ScriptNode *a, const ScriptNode *b, int depth, uint32_t *budget) {
  if (!a || !b) return !a && !b;
  if (a->kind == TOKEN_NULL && ScriptIsNullable(b->kind)) return true;
  if (b->kind == TOKEN_NULL && ScriptIsNullable(a->kind)) return true;
  if (a->kind == TOKEN_ZERO && (b->kind == TOKEN_INT || b->kind == TOKEN_INTTYPE)) return true;
  if (b->kind == TOKEN_ZERO && (a->kind == TOKEN_INT || a->kind == TOKEN_INTTYPE)) return true;
  if (a->kind != b->kind) return false;
  if (ScriptIsNamedType(a->kind))
    return a->token.module == b->token.module && a->token.length == b->token.length &&
           (a->token.length == 0 || memcmp(a->token.text, b->token.text, a->token.length) == 0);
  if (a == b) return true;
  if (depth >= ScriptTypeDepthLimit || *budget == 0) return false;
  --*budget;
  const ScriptNode *x = a->child, *y = b->child;
  for (; x && y; x = x->sibling, y = y->sibling)
    if (!ScriptTypeEqualsAtDepth(x, y, depth + 1, budget)) return false;
  return !x && !y;
}

int ScriptClampLength(uint64_t length) {
  return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

}  // namespace

bool ScriptTypeEquals(const ScriptNode *a, const ScriptNode *b) {
  uint32_t budget = ScriptTypeNodeBudget;
  return ScriptTypeEqualsAtDepth(a, b, 0, &budget);
}

bool ScriptTypeIsAssignable(const ScriptNode *target, const ScriptNode *source) {
  if (!target || !source) return false;
  switch (target->kind) {
    case TOKEN_HANDLETYPE: {
      if (source->kind != TOKEN_HANDLETYPE) return false;
      const ScriptNode *parent = ScriptTypeParent(source);
      for (int i = 0; parent && i < ScriptParentWalkLimit; i++, parent = ScriptTypeParent(parent))
        if (ScriptTypeEquals(parent, target)) return true;
      return false;
    }
    case TOKEN_INTTYPE: {
      if (source->kind != TOKEN_INTTYPE) return false;
      const ScriptNode *parent = ScriptTypeParent(target);
      for (int i = 0; parent && i < ScriptParentWalkLimit; i++, parent = ScriptTypeParent(parent))
        if (ScriptTypeEquals(parent, source)) return true;
      return false;
    }
    case TOKEN_ERR:
      return ScriptTypeEquals(source, target->child);
    case TOKEN_ANYTYPE:
      // One value is boxed: a tuple is several (and void none).
      return source->kind != TOKEN_VOID && source->kind != TOKEN_TUPLE;
    default:
      return false;
  }
}

ScriptNode *ScriptInsertImplicitConversion(ScriptTokenizer *tokenizer, ScriptNode *parent, ScriptNode *target,
                                           ScriptNode *value) {
  const ScriptNode *type = value->type;
  switch (target->kind) {
    case TOKEN_ERR:
      if (!ScriptTypeEquals(type, target->child)) return nullptr;
      if (type && type->kind == TOKEN_VOID) {
        ScriptReportErrorAtNode(tokenizer, value,
                                "You cannot assign a value of 'void' to 'err[void]'.\n"
                                "Instead, use the constant '#success'.\n");
        return nullptr;
      }
      return ScriptConversionWrap(NODE_TO_ERR, parent, target, value);
    case TOKEN_INTTYPE:
    case TOKEN_HANDLETYPE:
      return type && type->kind == target->kind ? value : nullptr;
    case TOKEN_ANYTYPE:
      return ScriptConversionWrap(NODE_TO_ANYTYPE, parent, target, value);
    default:
      return nullptr;
  }
}

namespace {

void ScriptPrintTypeAtDepth(const ScriptNode *type, const ScriptModule *current, int depth, uint32_t *budget) {
  if (depth >= ScriptTypePrintDepthLimit || *budget == 0) {
    ScriptPrint("...");
    return;
  }
  --*budget;
  if (!type) {
    ScriptPrint("void");
    return;
  }
  switch (type->kind) {
    case TOKEN_INT: ScriptPrint("int"); return;
    case TOKEN_FLOAT: ScriptPrint("float"); return;
    case TOKEN_BOOL: ScriptPrint("bool"); return;
    case TOKEN_VOID: ScriptPrint("void"); return;
    case TOKEN_STR: ScriptPrint("str"); return;
    case TOKEN_NULL: ScriptPrint("null"); return;
    case TOKEN_ANYTYPE: ScriptPrint("anytype"); return;
    case TOKEN_ZERO: ScriptPrint("0"); return;
    case NODE_LIST_TYPE:
      ScriptPrintTypeAtDepth(type->child, current, depth + 1, budget);
      ScriptPrint("[]");
      return;
    case NODE_MAP_INT_TYPE:
    case NODE_MAP_STR_TYPE:
      ScriptPrintTypeAtDepth(type->child, current, depth + 1, budget);
      ScriptPrint(type->kind == NODE_MAP_INT_TYPE ? "[int]" : "[str]");
      return;
    case TOKEN_TUPLE:
      ScriptPrint("tuple[");
      for (const ScriptNode *member = type->child; member; member = member->sibling) {
        ScriptPrintTypeAtDepth(member, current, depth + 1, budget);
        if (member->sibling) ScriptPrint(", ");
      }
      ScriptPrint("]");
      return;
    case TOKEN_ERR:
      ScriptPrint("err[");
      ScriptPrintTypeAtDepth(type->child, current, depth + 1, budget);
      ScriptPrint("]");
      return;
    case NODE_FUNCTION_POINTER_TYPE: {
      const ScriptNode *arguments = type->child;  // the argument list, then the return type
      ScriptPrintTypeAtDepth(arguments ? arguments->sibling : nullptr, current, depth + 1, budget);
      ScriptPrint(" --(");
      for (const ScriptNode *argument = arguments ? arguments->child : nullptr; argument; argument = argument->sibling) {
        const ScriptNode *type = argument->kind == NODE_ARGUMENT ? argument->child : argument;
        ScriptPrintTypeAtDepth(type, current, depth + 1, budget);
        if (argument->sibling) ScriptPrint(", ");
      }
      ScriptPrint(")");
      return;
    }
    case TOKEN_STRUCT:
    case TOKEN_INTTYPE:
    case TOKEN_HANDLETYPE: {
      const ScriptModule *module = type->token.module;
      if (module && module != current) ScriptPrint("(%s).", module->name ? module->name : "");
      ScriptPrint("%.*s", ScriptClampLength(type->token.length), type->token.text);
      return;
    }
    default:
      ScriptPrint("unknown-type-%d", type->kind);
      return;
  }
}

}  // namespace

void ScriptPrintType(const ScriptNode *type, const ScriptModule *current) {
  uint32_t budget = ScriptTypePrintBudget;
  ScriptPrintTypeAtDepth(type, current, 0, &budget);
}

void ScriptReportTypeMismatch(ScriptTokenizer *tokenizer, const ScriptNode *node, const ScriptNode *a,
                              const ScriptNode *b, const char *format, ...) {
  ScriptPrintErrorHeader(tokenizer->module, node->token.line);
  va_list arguments;
  va_start(arguments, format);
  ScriptPrintList(format, arguments);
  va_end(arguments);
  if (b) {
    ScriptPrint("'");
    ScriptPrintType(a, tokenizer->module);
    ScriptPrint("' vs '");
    ScriptPrintType(b, tokenizer->module);
    ScriptPrint("'");
  } else {
    ScriptPrint("Given type '");
    ScriptPrintType(a, tokenizer->module);
    ScriptPrint("'");
  }
  ScriptPrint("\n");
  ScriptPrintSourceLine(tokenizer->module, node->token.line);
}

void ScriptReportGeneralError(const char *format, ...) {
  ScriptPrint("%sGeneral error:%s\n", ScriptColourYellow, ScriptColourReset);
  va_list arguments;
  va_start(arguments, format);
  ScriptPrintList(format, arguments);
  va_end(arguments);
}
