// Names of the script kinds, for diagnostics and tests.
// Generated from the same list as the enumeration, so the two cannot drift.
#include "script/token_kinds.h"

#define SCRIPT_TOKEN_KIND_ROW(name, value) {value, #name},
const ScriptTokenKindRow ScriptTokenKindTable[] = {
    {0, "(none)"},
    SCRIPT_TOKEN_KINDS(SCRIPT_TOKEN_KIND_ROW)
};
#undef SCRIPT_TOKEN_KIND_ROW

const uint32_t ScriptTokenKindCount = sizeof(ScriptTokenKindTable) / sizeof(ScriptTokenKindTable[0]);

const char *ScriptTokenKindName(uint8_t kind) {
  for (uint32_t i = 0; i < ScriptTokenKindCount; i++)
    if (ScriptTokenKindTable[i].kind == kind) return ScriptTokenKindTable[i].name;
  return nullptr;
}
