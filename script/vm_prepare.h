// The code as the machine runs it: a copy of the run's code in which common
// instruction sequences start with a fused opcode, followed by end markers.
#pragma once
#include <stdint.h>

#include "script/context.h"

// Fused opcodes, written over the first byte of a sequence in the copy only;
// the bytes after it stay as they were, so jumps into the sequence and every
// line entry still find the original instructions. A fused opcode in the
// copy whose original byte differs is an unknown command.
enum ScriptFusedOpcode : uint8_t {
  // NODE_IDENTIFIER local, TOKEN_NUMBER, an integer operator.
  SCRIPT_FUSED_LOCAL_IMMEDIATE = 240,
  // The same followed by TOKEN_IF (a comparison and its branch).
  SCRIPT_FUSED_LOCAL_IMMEDIATE_IF = 241,
  // The same followed by TOKEN_EQUALS into the same local.
  SCRIPT_FUSED_LOCAL_IMMEDIATE_STORE = 242,
  // NODE_IDENTIFIER global, NODE_CALL.
  SCRIPT_FUSED_GLOBAL_CALL = 243,
  // The two loop shapes met most, with their operator fixed: a local below
  // a number and its branch, and a number added to a local in place.
  SCRIPT_FUSED_LOCAL_LESS_IF = 244,
  SCRIPT_FUSED_LOCAL_ADD_STORE = 245,
  // Loop shapes: the branch falls through into an empty block (NODE_BLOCK 0),
  // and the add is followed by the loop's backward OP_JUMP, with or without
  // an OP_DROP_LOCALS 0 before it.
  SCRIPT_FUSED_LOCAL_LESS_IF_BLOCK = 246,
  SCRIPT_FUSED_LOCAL_ADD_STORE_DROP_JUMP = 247,
  SCRIPT_FUSED_LOCAL_ADD_STORE_JUMP = 248,
  // NODE_IDENTIFIER local, OP_RETURN: a function returning a local.
  SCRIPT_FUSED_LOCAL_RETURN = 249,
  // NODE_FUNCTION_BODY followed by one, or by two, empty blocks (NODE_BLOCK 0).
  SCRIPT_FUSED_BODY_BLOCK = 250,
  SCRIPT_FUSED_BODY_BLOCKS = 251,
  // TOKEN_ADD, OP_RETURN: a function returning a sum.
  SCRIPT_FUSED_ADD_RETURN = 252,
  // Past the end of the code.
  SCRIPT_CODE_END_MARKER = 255,
};

// Bytes of end markers after the copied code: more than any operand, so an
// operand read at the end stays inside the copy.
const uint64_t ScriptPreparedPadding = 16;

// Makes context->preparedCode match the builder's code (again when the code
// grew). False on out-of-memory (reported).
bool ScriptPrepareCode(ScriptContext *context);
// Frees the prepared copy.
void ScriptPreparedCodeFree(ScriptContext *context);
