// Code of expressions: operators by operand type, short-circuit logic,
// ternaries, calls, ':' operations, initializers, new, fields and indexing.
#include "script/codegen_internal.h"
#include "script/print.h"
#include "script/report.h"
#include "script/scope.h"

namespace {

// Turns typed expression nodes into stack bytecode. The routines emit operands through
// FunctionBuilderRecurse, which appends to the shared builder, and then their own opcode, chosen
// by operand type where one operator has several forms. A line entry goes in right before the
// opcode it describes, because lookups match offsets exactly. Assignment targets emit only the
// object and any index, and leave the store in the builder's pending fields for the assignment to
// append. A false result is handed straight back to the caller.
uint8_t ScriptTypeKind(const ScriptNode *type) {
  return type ? type->kind : 0;
}

// Relies on the order of the kind values: the first range ends with NODE_NEGATE and the second
// runs from the shifts to xor, so a kind inserted into either becomes arithmetic.
bool ScriptIsArithmetic(uint8_t kind) {
  return (kind >= TOKEN_ADD && kind <= NODE_NEGATE) || (kind >= TOKEN_SHIFT_LEFT && kind <= TOKEN_BITWISE_XOR);
}

bool ScriptIsComparison(uint8_t kind) {
  return kind >= TOKEN_GREATER && kind <= TOKEN_NOT_EQUAL;
}

uint8_t ScriptArithmeticOpcode(const ScriptNode *node) {
  uint8_t type = ScriptTypeKind(node->type);
  if (type == TOKEN_STR) return OP_CONCATENATE;
  // The float opcodes sit 100 above the integer ones, so both must be renumbered together. Kinds
  // past NODE_NEGATE, the shifts and bitwise operators, keep their own opcode.
  if (type == TOKEN_FLOAT && node->kind <= NODE_NEGATE) return static_cast<uint8_t>(node->kind + 100);
  return node->kind;
}

uint8_t ScriptComparisonOpcode(const ScriptNode *node) {
  // The operand's type decides, not the node's own, which is that of the comparison's result. The
  // right operand is taken to have the same type as the left.
  uint8_t type = node->child ? ScriptTypeKind(node->child->type) : 0;
  if (type == TOKEN_FLOAT) return static_cast<uint8_t>(node->kind + 91);
  if (type == TOKEN_STR && (node->kind == TOKEN_DOUBLE_EQUAL || node->kind == TOKEN_NOT_EQUAL))
    return static_cast<uint8_t>(node->kind + 93);
  return node->kind;
}

// The interpolation of a value by its type; 0 when it has none.
uint8_t ScriptInterpolationOpcode(const ScriptNode *value) {
  const ScriptNode *type = value ? value->type : nullptr;
  switch (ScriptTypeKind(type)) {
    case TOKEN_INT:
    case TOKEN_INTTYPE:
    case TOKEN_ZERO:
      return OP_INTERPOLATE_INT;
    case TOKEN_FLOAT:
      return OP_INTERPOLATE_FLOAT;
    case TOKEN_STR:
      return OP_INTERPOLATE_STR;
    case TOKEN_BOOL:
      return OP_INTERPOLATE_BOOL;
    case NODE_LIST_TYPE:
      return OP_INTERPOLATE_LIST;
    default:
      return 0;
  }
}

bool ScriptCodegenString(FunctionBuilder *builder, const ScriptNode *node) {
  uint64_t length = node->token.length;
  if (length > UINT32_MAX) length = UINT32_MAX;  // the arena could never hold such a literal anyway
  // The text goes inline after its length: a token of two characters takes 1 + 4 + 2 = 7 bytes. It
  // is copied as the token holds it, with no escape handling here.
  return FunctionBuilderAppendByte(builder, TOKEN_STRING) &&
         FunctionBuilderAppendU32(builder, static_cast<uint32_t>(length)) &&
         FunctionBuilderAppend(builder, node->token.text, length);
}

bool ScriptCodegenTypeReference(FunctionBuilder *builder, uint8_t opcode, const ScriptNode *type) {
  int64_t index = FunctionBuilderTypeIndex(builder, type);
  return index >= 0 && FunctionBuilderAppendByte(builder, opcode) &&
         FunctionBuilderAppendU64(builder, static_cast<uint64_t>(index));
}

// The arguments of a call or ':' operation: the children of its argument list.
ScriptNode *ScriptArgumentsOf(const ScriptNode *node) {
  ScriptNode *list = node->child ? node->child->sibling : nullptr;
  return list && list->kind == NODE_FUNCTION_TYPE ? list->child : nullptr;
}

bool ScriptCodegenStoreItem(FunctionBuilder *builder, const ScriptNode *at, uint8_t opcode) {
  return FunctionBuilderAddLine(builder, at) && FunctionBuilderAppendByte(builder, opcode);
}

}  // namespace

// Emits just the instruction of this node and does not generate its children, so their values must
// already be on the stack in the order the opcode takes them. Leaf kinds such as numbers and
// strings push their own value.
bool ScriptCodegenOwnInstruction(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder) {
  uint8_t kind = node->kind;
  if (ScriptIsArithmetic(kind))
    return FunctionBuilderAddLine(builder, node) && FunctionBuilderAppendByte(builder, ScriptArithmeticOpcode(node));
  if (ScriptIsComparison(kind))
    return FunctionBuilderAddLine(builder, node) && FunctionBuilderAppendByte(builder, ScriptComparisonOpcode(node));
  switch (kind) {
    case TOKEN_STRING:
      return FunctionBuilderAddLine(builder, node) && ScriptCodegenString(builder, node);
    case TOKEN_NUMBER:
      return FunctionBuilderAddLine(builder, node) && ScriptCodegenNumber(builder, ScriptEvaluateNumberLiteral(node));
    case TOKEN_TRUE:
    case TOKEN_FALSE:
      return FunctionBuilderAddLine(builder, node) && ScriptCodegenNumber(builder, kind == TOKEN_TRUE ? 1 : 0);
    case TOKEN_LOGICAL_NOT:
    case NODE_TO_ERR:
    case TOKEN_ZERO:
    case TOKEN_NULL:
    case TOKEN_AWAIT:
      return FunctionBuilderAddLine(builder, node) && FunctionBuilderAppendByte(builder, kind);
    case NODE_TO_ANYTYPE:
      return FunctionBuilderAddLine(builder, node) &&
             ScriptCodegenTypeReference(builder, NODE_TO_ANYTYPE, node->child ? node->child->type : nullptr);
    case NODE_INTERPOLATION: {
      uint8_t opcode = ScriptInterpolationOpcode(ScriptNodeChild(node, 1));
      if (!opcode) {
        ScriptReportErrorAtNode(tokenizer, node, "The expression cannot be converted to a string.\n");
        return false;
      }
      return FunctionBuilderAddLine(builder, node) && FunctionBuilderAppendByte(builder, opcode);
    }
    case TOKEN_RETURN:
    case NODE_RETURN_VALUES:
      return FunctionBuilderAddLine(builder, node) && FunctionBuilderAppendByte(builder, OP_RETURN);
    case TOKEN_ASSERT:
      if (!FunctionBuilderAddLine(builder, node)) return false;
      // Asserting an err leaves a value behind, which a statement has no use for, so it is
      // dropped.
      if (node->child && ScriptTypeKind(node->child->type) == TOKEN_ERR)
        return FunctionBuilderAppendByte(builder, OP_ERR_ASSERT) && FunctionBuilderAppendByte(builder, OP_DROP);
      return FunctionBuilderAppendByte(builder, TOKEN_ASSERT);
    case TOKEN_SUCCESS:
      return FunctionBuilderAddLine(builder, node) && ScriptCodegenNumber(builder, 0) &&
             FunctionBuilderAppendByte(builder, NODE_TO_ERR);
    case TOKEN_RETERR: {
      // An error err leaves the function as a new error with the same string;
      // the jump over the next five bytes lands on the drop of a success.
      static const uint8_t code[] = {OP_DUPLICATE, OP_ERR_SUCCESS, TOKEN_LOGICAL_NOT, TOKEN_IF, 9, 0, 0, 0,
                                     OP_ERR_ERROR, TOKEN_NEW, 0xFD, 0xFF, OP_RETURN, OP_DROP};
      // The jump operand is at index 4, so 9 leads to index 13, the final OP_DROP; changing the
      // length of the bytes between needs a new distance. FD FF is -3, the kind
      // ScriptCodegenNewKind gives an err whose type has no reference inside.
      return FunctionBuilderAddLine(builder, node) && FunctionBuilderAppend(builder, code, sizeof code);
    }
    default:
      ScriptPrint("FunctionBuilderRecurse %d\n", kind);
      return true;
  }
}

bool ScriptCodegenLogical(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder) {
  ScriptNode *left = node->child;
  ScriptNode *right = left ? left->sibling : nullptr;
  if (!right) return true;
  uint64_t operand;
  // The operator's kind is also the opcode of its jump. No instruction joins the two sides, so on
  // either path exactly one value has to be left as the result.
  if (!FunctionBuilderRecurse(tokenizer, left, builder, false) ||
      !FunctionBuilderAppendJump(builder, node->kind, &operand) ||
      !FunctionBuilderRecurse(tokenizer, right, builder, false))
    return false;
  FunctionBuilderPatchJump(builder, operand, builder->length);
  return true;
}

bool ScriptCodegenTernary(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder) {
  ScriptNode *value = node->child;
  ScriptNode *condition = value ? value->sibling : nullptr;
  ScriptNode *otherwise = condition ? condition->sibling : nullptr;
  if (!otherwise) return true;
  uint64_t toOtherwise, toEnd;
  if (!FunctionBuilderRecurse(tokenizer, condition, builder, false) ||
      !FunctionBuilderAppendJump(builder, TOKEN_IF, &toOtherwise) ||
      !FunctionBuilderRecurse(tokenizer, value, builder, false) ||
      !FunctionBuilderAppendJump(builder, OP_JUMP, &toEnd))
    return false;
  // The false branch starts after the OP_JUMP that ends the true one; patched any later, the jump
  // would skip code of its own branch.
  FunctionBuilderPatchJump(builder, toOtherwise, builder->length);
  if (!FunctionBuilderRecurse(tokenizer, otherwise, builder, false)) return false;
  FunctionBuilderPatchJump(builder, toEnd, builder->length);
  return true;
}

bool ScriptCodegenOperation(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder) {
  uint8_t operation = node->operation;
  if (!node->child || !FunctionBuilderRecurse(tokenizer, node->child, builder, false)) return false;
  // The receiver lies under the arguments here, while a call puts its callee on top of them. A
  // cast takes no arguments, just a target type.
  if (operation != OP_ANYTYPE_CAST && !ScriptCodegenReversed(tokenizer, ScriptArgumentsOf(node), builder))
    return false;
  if (!FunctionBuilderAddLine(builder, node)) return false;
  if (operation == OP_ANYTYPE_CAST) return ScriptCodegenTypeReference(builder, OP_ANYTYPE_CAST, node->type);
  if (!FunctionBuilderAppendByte(builder, operation)) return false;
  if (operation == OP_ERR_ASSERT && ScriptTypeKind(node->type) == TOKEN_VOID)
    return FunctionBuilderAppendByte(builder, OP_DROP);
  return true;
}

bool ScriptCodegenCall(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder) {
  if (!node->child) return true;
  // Arguments go in from last to first, so the first is nearest the top once the callee is taken
  // off. ScriptBuiltinRandomInt depends on this when it reads its minimum from the top.
  return ScriptCodegenReversed(tokenizer, ScriptArgumentsOf(node), builder) &&
         FunctionBuilderRecurse(tokenizer, node->child, builder, false) && FunctionBuilderAddLine(builder, node) &&
         FunctionBuilderAppendByte(builder, NODE_CALL);
}

bool ScriptCodegenListLiteral(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder) {
  const ScriptNode *type = node->type;
  bool reference = type && ScriptTypeIsReference(type->child);
  uint64_t count = ScriptNodeChildCount(node);
  // The list is created and resized to its final count before the items are stored, so each index
  // exists already. The resize works on a duplicate, which keeps one reference to the list as the
  // literal's result.
  if (!FunctionBuilderAddLine(builder, node) || !FunctionBuilderAppendByte(builder, TOKEN_NEW) ||
      !FunctionBuilderAppendU16(builder, static_cast<uint16_t>(reference ? -2 : -1)) ||
      !FunctionBuilderAppendByte(builder, OP_DUPLICATE) || !ScriptCodegenNumber(builder, count) ||
      !ScriptCodegenStoreItem(builder, node, OP_LIST_RESIZE))
    return false;
  uint64_t index = 0;
  for (ScriptNode *item = node->child; item; item = item->sibling, index++) {
    // For item 1 the stack grows from list to list, value, list, 1; the swap puts the value below
    // the list, the order OP_LIST_STORE takes. The store uses up those three and leaves the
    // original list.
    if (!FunctionBuilderAppendByte(builder, OP_DUPLICATE) || !FunctionBuilderRecurse(tokenizer, item, builder, false) ||
        !FunctionBuilderAppendByte(builder, OP_SWAP) || !ScriptCodegenNumber(builder, index) ||
        !ScriptCodegenStoreItem(builder, item, OP_LIST_STORE))
      return false;
  }
  return true;
}

bool ScriptCodegenStructLiteral(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder) {
  const ScriptNode *type = node->type;
  uint8_t kind = ScriptTypeKind(type);
  if (kind == NODE_MAP_INT_TYPE || kind == NODE_MAP_STR_TYPE) {
    int16_t newKind;
    if (!ScriptCodegenNewKind(tokenizer, node, type, &newKind) || !FunctionBuilderAddLine(builder, node) ||
        !FunctionBuilderAppendByte(builder, TOKEN_NEW) || !FunctionBuilderAppendU16(builder, uint16_t(newKind)))
      return false;
    uint8_t store = kind == NODE_MAP_INT_TYPE ? OP_MAP_INT_STORE : OP_MAP_STR_STORE;
    for (ScriptNode *item = node->child; item; item = item->sibling) {
      ScriptNode *key = item->child;
      ScriptNode *value = key ? key->sibling : nullptr;
      if (!value) continue;
      // The key's code runs after the value's, and stores follow source order, so a repeated key
      // is written again by the later item.
      if (!FunctionBuilderAppendByte(builder, OP_DUPLICATE) ||
          !FunctionBuilderRecurse(tokenizer, value, builder, false) || !FunctionBuilderAppendByte(builder, OP_SWAP) ||
          !FunctionBuilderRecurse(tokenizer, key, builder, false) || !ScriptCodegenStoreItem(builder, item, store))
        return false;
    }
    return true;
  }
  int16_t fields;
  if (!ScriptCodegenNewKind(tokenizer, node, type, &fields) || !FunctionBuilderAddLine(builder, node) ||
      !FunctionBuilderAppendByte(builder, TOKEN_NEW) || !FunctionBuilderAppendU16(builder, uint16_t(fields)))
    return false;
  for (ScriptNode *item = node->child; item; item = item->sibling) {
    ScriptNode *key = item->child;
    ScriptNode *value = key ? key->sibling : nullptr;
    int32_t operand = 0;
    if (!value || !type || !ScriptStructFieldOperand(type, &key->token, &operand)) continue;
    if (!FunctionBuilderAppendByte(builder, OP_DUPLICATE) ||
        !FunctionBuilderRecurse(tokenizer, value, builder, false) || !FunctionBuilderAppendByte(builder, OP_SWAP) ||
        !ScriptCodegenStoreItem(builder, item, OP_STRUCT_STORE) ||
        !FunctionBuilderAppendU32(builder, static_cast<uint32_t>(operand)))
      return false;
  }
  return true;
}

// Encodes in 16 bits what TOKEN_NEW creates: zero or more is a struct's field count, a negative
// number a built-in kind, with the even one of each pair for contents that are references. A list
// of str thus gives -2 and a list of int -1. False comes back only for a struct with too many
// fields.
bool ScriptCodegenNewKind(ScriptTokenizer *tokenizer, const ScriptNode *at, const ScriptNode *type, int16_t *kind) {
  *kind = 0;
  if (!type) return true;
  bool reference = ScriptTypeIsReference(type->child);
  switch (type->kind) {
    case NODE_LIST_TYPE:
      *kind = reference ? -2 : -1;
      return true;
    case NODE_MAP_INT_TYPE:
      *kind = reference ? -6 : -5;
      return true;
    case NODE_MAP_STR_TYPE:
      *kind = reference ? -8 : -7;
      return true;
    case TOKEN_ERR:
      *kind = reference ? -4 : -3;
      return true;
    case TOKEN_STRUCT: {
      uint64_t fields = ScriptStructFieldCount(type);
      // The limit keeps the count well inside int16_t, where a larger one could turn negative and
      // be read as a list or map.
      if (fields > ScriptStructFieldLimit) {
        ScriptReportErrorAtNode(tokenizer, at, "The struct exceeds the maximum number of fields (1000).\n");
        return false;
      }
      *kind = static_cast<int16_t>(fields);
      return true;
    }
    default:
      return true;
  }
}

bool ScriptCodegenNew(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder) {
  const ScriptNode *type = node->child;
  // An err may come with an initial value, which must be on the stack before TOKEN_NEW runs.
  if (type && type->kind == TOKEN_ERR && type->sibling &&
      !FunctionBuilderRecurse(tokenizer, type->sibling, builder, false))
    return false;
  int16_t kind;
  return ScriptCodegenNewKind(tokenizer, node, type, &kind) && FunctionBuilderAddLine(builder, node) &&
         FunctionBuilderAppendByte(builder, TOKEN_NEW) && FunctionBuilderAppendU16(builder, uint16_t(kind));
}

uint64_t ScriptStructFieldCount(const ScriptNode *structType) {
  uint64_t count = 0;
  // Children of other kinds take no position. ScriptStructFieldOperand skips them by the same
  // test, and the two must stay in step or operands could point past the allocated fields.
  for (const ScriptNode *field = structType->child; field; field = field->sibling)
    if (field->kind == NODE_VARIABLE) count++;
  return count;
}

// Gives the field's position, with references marked by a negative number. For the fields int a,
// str b, int c the operands are 0, -2 and 2. The extra -1 tells a reference at position 0 from a
// plain value there. When the name is not found, *operand is left as it was.
bool ScriptStructFieldOperand(const ScriptNode *structType, const ScriptToken *name, int32_t *operand) {
  int32_t position = 0;
  for (const ScriptNode *field = structType->child; field; field = field->sibling) {
    if (field->kind != NODE_VARIABLE) continue;
    if (ScriptTokenEqualsText(&field->token, name)) {
      *operand = ScriptTypeIsReference(field->child) ? -position - 1 : position;
      return true;
    }
    position++;
  }
  return false;
}

// For a struct, the object's code is followed by a field access. For another object type the name
// is looked up in the root scope of an imported module and becomes a global load or a folded
// constant.
bool ScriptCodegenDot(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder, bool store) {
  ScriptNode *object = node->child;
  if (!object) return true;
  const ScriptNode *objectType = object->type;
  if (ScriptTypeKind(objectType) == TOKEN_STRUCT) {
    int32_t operand = 0;
    ScriptStructFieldOperand(objectType, &node->token, &operand);
    if (!FunctionBuilderRecurse(tokenizer, object, builder, false)) return false;
    if (store) {
      builder->pendingStore = OP_STRUCT_STORE;
      builder->pendingOperand = operand;
      return true;
    }
    // The operand takes 16 bits here but 32 after OP_STRUCT_STORE; a negative one is kept in two's
    // complement, so -2 becomes 0xFFFE.
    return FunctionBuilderAddLine(builder, node) && FunctionBuilderAppendByte(builder, TOKEN_DOT) &&
           FunctionBuilderAppendU16(builder, static_cast<uint16_t>(operand));
  }
  // A member of an imported module: a name of that module's root scope.
  if (store) {
    ScriptReportErrorAtNode(tokenizer, node, "You cannot directly modify a variable from an imported module.\n");
    return false;
  }
  const ScriptNode *import = object->kind == NODE_IDENTIFIER ? ScriptScopeFind(object) : nullptr;
  const ScriptModule *module = import ? import->module : nullptr;
  const ScriptScope *scope = module && module->root ? module->root->scope : nullptr;
  if (!FunctionBuilderRecurse(tokenizer, object, builder, false) || !FunctionBuilderAppendByte(builder, OP_DROP))
    return false;
  int64_t position = 0;
  for (uint64_t i = 0; scope && i < scope->count; i++) {
    const ScriptNode *entry = scope->entries[i];
    if (entry->kind != NODE_FOR_IN_VARIABLE && ScriptTokenEqualsText(&entry->token, &node->token)) {
      // Constants are folded again at each use and put in the code as numbers; a fold that fails
      // has already printed its message.
      if (entry->kind == NODE_CONSTANT) {
        bool error = false;
        int64_t value = entry->child ? ScriptFoldIntegerConstant(tokenizer, entry->child, &error) : 0;
        return !error && ScriptCodegenNumber(builder, static_cast<uint64_t>(value));
      }
      // With firstGlobal 10 and two slot-holding entries before this one, the slot is 12.
      return FunctionBuilderAddLine(builder, node) && FunctionBuilderAppendByte(builder, NODE_IDENTIFIER) &&
             FunctionBuilderAppendU32(builder, static_cast<uint32_t>(module->firstGlobal + position));
    }
    // Entries that hold no slot must not be counted, or the names after them would load the wrong
    // global.
    if (ScriptScopeHoldsSlot(entry)) position++;
  }
  return true;
}

bool ScriptCodegenIndex(ScriptTokenizer *tokenizer, ScriptNode *node, FunctionBuilder *builder, bool store) {
  ScriptNode *object = node->child;
  ScriptNode *index = object ? object->sibling : nullptr;
  if (!index) return true;
  uint8_t kind = ScriptTypeKind(object->type);
  if (store && kind == TOKEN_STR) {
    ScriptReportErrorAtNode(tokenizer, node, "Strings cannot be modified.\n");
    return false;
  }
  // The index ends up above the object. For a store the assigned value must lie below both, the
  // order in which ScriptCodegenListLiteral feeds OP_LIST_STORE.
  if (!FunctionBuilderRecurse(tokenizer, object, builder, false) ||
      !FunctionBuilderRecurse(tokenizer, index, builder, false))
    return false;
  uint8_t load = NODE_INDEX, save = OP_LIST_STORE;
  if (kind == NODE_LIST_TYPE) load = OP_LIST_LOAD;
  if (kind == NODE_MAP_INT_TYPE) load = OP_MAP_INT_LOAD, save = OP_MAP_INT_STORE;
  if (kind == NODE_MAP_STR_TYPE) load = OP_MAP_STR_LOAD, save = OP_MAP_STR_STORE;
  if (store) {
    builder->pendingStore = save;
    // The index is on the stack, so the operand is cleared lest one from an earlier field store
    // remain.
    builder->pendingOperand = 0;
    return true;
  }
  return FunctionBuilderAddLine(builder, node) && FunctionBuilderAppendByte(builder, load);
}
