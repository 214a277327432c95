// Typing of initializers and new: list initializers, struct initializers
// against an expected struct, map initializers, new and await.
#include <string.h>

#include "script/typing_internal.h"

namespace {

// Gives types to list, map and struct initializers and to new and await. A list or map with
// entries takes its type from the first one, and the later ones must equal it; a struct or an
// empty initializer depends on the expectedType set on its node before it was walked.
// ScriptTypingBeforeKeyValue runs ahead of keys and values to hand expected types down, and the
// other entry points run once the children are typed. ScriptExpectsStruct makes the choice between
// struct and map in both stages, so that they agree.
bool ScriptNameEquals(const ScriptNode *a, const ScriptNode *b) {
  return a->token.length == b->token.length &&
         (a->token.length == 0 || memcmp(a->token.text, b->token.text, a->token.length) == 0);
}

// Children of the struct that are not variables are passed over. Null means there is no field of
// that name.
const ScriptNode *ScriptStructField(const ScriptNode *structType, const ScriptNode *name) {
  for (const ScriptNode *field = structType->child; field; field = field->sibling)
    if (field->kind == NODE_VARIABLE && ScriptNameEquals(field, name)) return field;
  return nullptr;
}

bool ScriptExpectsStruct(const ScriptNode *initializer) {
  return initializer && initializer->expectedType && initializer->expectedType->kind == TOKEN_STRUCT;
}

// The lone 0 stands for int when it decides the type of a whole list or map.
const ScriptNode *ScriptInitializerType(const ScriptNode *type) {
  return type && type->kind == TOKEN_ZERO ? &ScriptTypeInt : type;
}

// Items of list and map initializers are stored one value each.
bool ScriptCheckStorable(ScriptTypingState *state, const ScriptNode *value) {
  if (ScriptTypeIsStorable(value->type)) return true;
  ScriptReportErrorAtNode(state->tokenizer, value, "This expression does not give a value to put in the initializer.\n");
  return false;
}

// With no item to infer from, the type can only come from the context, and only an expected list
// or struct type will do.
bool ScriptTypingEmptyInitializer(ScriptTypingState *state, ScriptNode *node) {
  ScriptNode *expected = node->expectedType;
  if (expected && expected->kind == NODE_LIST_TYPE) {
    node->type = expected;
    return true;
  }
  if (expected && expected->kind == TOKEN_STRUCT) {
    // An initializer without entries arrives as a list literal, so its kind is changed to match
    // the struct type it is given.
    node->kind = NODE_STRUCT_LITERAL;
    node->type = expected;
    return true;
  }
  ScriptReportErrorAtNode(state->tokenizer, node,
                          "Empty initializers are not allowed in this context. Instead, put 'new T[]' where 'T' is "
                          "the item type.\n");
  return false;
}

// Checks each pair against the expected struct. Types must be equal: no implicit conversion is
// tried for a field's value. Fields that are not mentioned are not reported.
bool ScriptTypingStructInitializer(ScriptTypingState *state, ScriptNode *node) {
  const ScriptNode *structType = node->expectedType;
  for (const ScriptNode *pair = node->child; pair; pair = pair->sibling) {
    const ScriptNode *key = pair->child;
    const ScriptNode *value = key ? key->sibling : nullptr;
    if (!value) continue;
    const ScriptNode *field = ScriptStructField(structType, key);
    if (!field || !ScriptTypeEquals(field->child, value->type)) {
      ScriptReportErrorAtNode(state->tokenizer, value,
                              "The structure initializer value for \"%.*s\" does not match the field's type.\n",
                              ScriptTypingNameLength(key), key->token.text);
      return false;
    }
    // Compares the key with those of earlier pairs only, so for the keys x, y, x the error falls
    // on the second x. The cost grows with the square of the number of pairs.
    for (const ScriptNode *before = node->child; before != pair; before = before->sibling) {
      if (!before->child || !ScriptNameEquals(before->child, key)) continue;
      ScriptReportErrorAtNode(state->tokenizer, key, "Structure initializer contain the field \"%.*s\" more than once.\n",
                              ScriptTypingNameLength(key), key->token.text);
      return false;
    }
  }
  node->type = node->expectedType;
  return true;
}

// The first pair fixes both the key and the value type, and the rest are compared with it. The
// expected type is not consulted here; it has only served to guide the values.
bool ScriptTypingMapInitializer(ScriptTypingState *state, ScriptNode *node) {
  const ScriptNode *firstPair = node->child;
  const ScriptNode *firstKey = firstPair ? firstPair->child : nullptr;
  const ScriptNode *firstValue = firstKey ? firstKey->sibling : nullptr;
  if (!firstValue) return true;
  const ScriptNode *keyType = ScriptInitializerType(firstKey->type);
  uint8_t mapKind;
  if (keyType && keyType->kind == TOKEN_INT) {
    mapKind = NODE_MAP_INT_TYPE;
  } else if (keyType && keyType->kind == TOKEN_STR) {
    mapKind = NODE_MAP_STR_TYPE;
  } else {
    ScriptReportErrorAtNode(state->tokenizer, firstKey,
                            "The keys in the map initializer must be either integers or strings.\n");
    return false;
  }
  if (!ScriptCheckStorable(state, firstValue)) return false;
  // The map type holds the value type as its only child; the key type is told by the kind alone. A
  // first value of 0 makes it a map of int.
  ScriptNode *map = ScriptTypeWrap(mapKind, ScriptInitializerType(firstValue->type), &node->token);
  if (!map) return false;
  for (const ScriptNode *pair = firstPair->sibling; pair; pair = pair->sibling) {
    const ScriptNode *key = pair->child;
    const ScriptNode *value = key ? key->sibling : nullptr;
    if (!value) continue;
    if (!ScriptTypeEquals(keyType, key->type)) {
      ScriptReportErrorAtNode(state->tokenizer, key,
                              "The type of this key is different to the ones before it in the initializer.\n");
      return false;
    }
    if (!ScriptTypeEquals(map->child, value->type)) {
      ScriptReportErrorAtNode(state->tokenizer, value,
                              "The type of this value is different to the ones before it in the initializer.\n");
      return false;
    }
  }
  node->type = map;
  return true;
}

}  // namespace

// For a map, only the value at index 1 gets an expectation, and keys are walked like ordinary
// expressions. For a struct, the key at index 0 is resolved to a field here and not walked.
ScriptTypingStep ScriptTypingBeforeKeyValue(ScriptTypingState *state, ScriptNode *child, ScriptNode *initializer,
                                            uint32_t index) {
  if (!ScriptExpectsStruct(initializer)) {
    const ScriptNode *expected = initializer ? initializer->expectedType : nullptr;
    bool map = expected && (expected->kind == NODE_MAP_INT_TYPE || expected->kind == NODE_MAP_STR_TYPE);
    if (index == 1 && map) child->expectedType = expected->child;
    return SCRIPT_TYPING_DESCEND;
  }
  // The value's expected type was already set while its key was handled.
  if (index != 0) return SCRIPT_TYPING_DESCEND;
  // A key names a field; it is no variable, so it is not typed.
  if (child->kind != NODE_IDENTIFIER) {
    ScriptReportErrorAtNode(state->tokenizer, child, "Keys in a struct initializer must be identifiers.\n");
    return SCRIPT_TYPING_FAIL;
  }
  // The name no longer counts as a variable reference, so it keeps a kind for which the typing
  // table has no name lookup.
  child->kind = TOKEN_IDENTIFIER;
  const ScriptNode *structType = initializer->expectedType;
  const ScriptNode *field = ScriptStructField(structType, child);
  if (!field) {
    ScriptReportErrorAtNode(state->tokenizer, child, "The field \"%.*s\" was not found in the structure \"%.*s\".\n",
                            ScriptTypingNameLength(child), child->token.text, ScriptTypingNameLength(structType),
                            structType->token.text);
    return SCRIPT_TYPING_FAIL;
  }
  // This is the last chance to set it before the value is walked; a nested struct initializer
  // needs it to find its own fields.
  if (child->sibling) child->sibling->expectedType = field->child;
  return SCRIPT_TYPING_SKIP;
}

// The first item decides the item type, even when a list type is expected, and no conversion is
// tried for the others. For the items 0 and 5 the lone 0 counts as int, giving a list of int; for
// 5 and "a" the second item is reported.
bool ScriptTypingListLiteral(ScriptTypingState *state, ScriptNode *node) {
  const ScriptNode *first = node->child;
  if (!first) return ScriptTypingEmptyInitializer(state, node);
  if (!ScriptCheckStorable(state, first)) return false;
  ScriptNode *list = ScriptTypeWrap(NODE_LIST_TYPE, ScriptInitializerType(first->type), &node->token);
  if (!list) return false;
  for (const ScriptNode *item = first->sibling; item; item = item->sibling) {
    if (ScriptTypeEquals(list->child, item->type)) continue;
    ScriptReportTypeMismatch(state->tokenizer, item, list->child, item->type,
                             "The type of this item is different to the ones before it in the list.\n");
    return false;
  }
  node->type = list;
  return true;
}

bool ScriptTypingStructLiteral(ScriptTypingState *state, ScriptNode *node) {
  // Struct and map literals share one node kind, so the expected type alone tells them apart:
  // without an expected struct the pairs are read as a map.
  if (ScriptExpectsStruct(node)) return ScriptTypingStructInitializer(state, node);
  return ScriptTypingMapInitializer(state, node);
}

// The type at index 0 is skipped by the walk and checked here by kind. The new expression's type
// is that same node, not a copy.
bool ScriptTypingNew(ScriptTypingState *state, ScriptNode *node) {
  ScriptNode *type = node->child;
  uint8_t kind = type ? type->kind : 0;
  switch (kind) {
    case NODE_LIST_TYPE:
    case NODE_MAP_INT_TYPE:
    case NODE_MAP_STR_TYPE:
    case TOKEN_STRUCT:
      break;
    case TOKEN_ERR: {
      // An error needs a message, which follows the type as its sibling and was walked, so its
      // type is known here. A missing message is reported at the new expression itself.
      const ScriptNode *message = type->sibling;
      if (!message || !message->type || message->type->kind != TOKEN_STR) {
        ScriptReportErrorAtNode(state->tokenizer, message ? message : node, "The error message should be a string.\n");
        return false;
      }
      break;
    }
    default:
      ScriptReportErrorAtNode(state->tokenizer, node,
                              "This type is not a struct, map, list or error. 'new' is used to create new instances "
                              "of structs, maps, lists and errors.\n");
      return false;
  }
  node->type = type;
  return true;
}

// The operand must be exactly a list of int, the task IDs, and the result is a single int.
bool ScriptTypingAwait(ScriptTypingState *state, ScriptNode *node) {
  const ScriptNode *tasks = node->child;
  if (!tasks || !ScriptTypeEquals(&ScriptTypeIntList, tasks->type)) {
    ScriptReportErrorAtNode(state->tokenizer, tasks ? tasks : node, "Expected a list of task IDs to wait on.\n");
    return false;
  }
  node->type = &ScriptTypeInt;
  return true;
}
