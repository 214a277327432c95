// A small test-only assembler for the script machine: writes bytecode in the
// code generator's layout (bodies, blocks, relative jumps, line entries) into a run's context.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "script/builtins.h"
#include "script/codegen.h"
#include "script/compile.h"
#include "script/heap.h"
#include "script/run_context.h"
#include "script/token_kinds.h"
#include "script/vm.h"
#include "tests/script/script_test_support.h"

// Rows 0 and 1 of every host-function table.
inline const ScriptExternalFunction ScriptTestBuiltinRows[2] = {
    {"Log", ScriptBuiltinLog, nullptr},
    {"RandomInt", ScriptBuiltinRandomInt, nullptr},
};

struct TestAssembler {
  FunctionBuilder builder = {};
  ScriptContext context;
  ScriptModule module = {"asm", nullptr, 0, 0, nullptr, nullptr, nullptr, false};
  std::string source;
  std::vector<ScriptToken> names;  // function names for the line table; reserved so pointers hold
  const ScriptToken *function = nullptr;
  std::vector<ScriptExternalFunction> rows;

  explicit TestAssembler(const std::string &text = "", ScriptLimits limits = ScriptDefaultLimits()) : source(text) {
    module.source = source.data();
    module.length = source.size();
    names.reserve(64);
    EXPECT_TRUE(ScriptContextInitialise(&context, &limits));
    context.builder = &builder;
    // The prelude every run's code starts with.
    Byte(0);
    Byte(TOKEN_AWAIT);
    Byte(NODE_CALL);
    Byte(OP_END);
    rows.assign(ScriptTestBuiltinRows, ScriptTestBuiltinRows + 2);
    ScriptHostFunctionTable = rows.data();
    ScriptHostFunctionCount = rows.size();
  }
  ~TestAssembler() {
    ScriptContextDestroy(&context);
    EXPECT_EQ(context.memoryUsed, 0u);
    FunctionBuilderFree(&builder);
    ScriptHostFunctionTable = nullptr;
    ScriptHostFunctionCount = 0;
  }
  TestAssembler(const TestAssembler &) = delete;
  TestAssembler &operator=(const TestAssembler &) = delete;

  void AddHost(const char *name, ScriptHostFunction host) {
    rows.push_back({name, nullptr, host});
    ScriptHostFunctionTable = rows.data();
    ScriptHostFunctionCount = rows.size();
  }

  uint64_t Here() const { return builder.length; }
  void Byte(uint8_t value) { ASSERT_TRUE(FunctionBuilderAppendByte(&builder, value)); }
  void U16(uint16_t value) { ASSERT_TRUE(FunctionBuilderAppendU16(&builder, value)); }
  void U32(uint32_t value) { ASSERT_TRUE(FunctionBuilderAppendU32(&builder, value)); }
  void U64(uint64_t value) { ASSERT_TRUE(FunctionBuilderAppendU64(&builder, value)); }

  // A line entry at the current offset, naming the function begun last.
  void Line(uint32_t line) {
    builder.lines = static_cast<ScriptLineEntry *>(realloc(builder.lines, (builder.lineCount + 1) * sizeof(ScriptLineEntry)));
    builder.lineCapacity = builder.lineCount + 1;
    builder.lines[builder.lineCount++] = {&module, static_cast<uint32_t>(builder.length), line, function};
  }

  // A global slot holding a function value for code at offset.
  uint64_t FunctionValue(uint64_t offset) {
    uint64_t slot = context.globalCount;
    GrowGlobals(slot + 1);
    uint64_t entry = ScriptHeapAllocate(&context);
    context.heap[entry].kind = NODE_FUNCTION_POINTER_TYPE;
    context.heap[entry].a = offset;
    context.globals[slot] = entry;
    context.globalFlags[slot] = 1;
    return slot;
  }
  // A scalar global slot, 0.
  uint64_t Global() {
    uint64_t slot = context.globalCount;
    GrowGlobals(slot + 1);
    return slot;
  }
  void GrowGlobals(uint64_t count) {
    context.globals = static_cast<uint64_t *>(realloc(context.globals, count * 8));
    context.globalFlags = static_cast<uint8_t *>(realloc(context.globalFlags, count));
    for (uint64_t i = context.globalCount; i < count; i++) {
      context.globals[i] = 0;
      context.globalFlags[i] = 0;
    }
    context.globalCount = count;
  }

  // Begins a function named name: NODE_FUNCTION_BODY with one flag per
  // argument. Gives its code offset.
  uint64_t Function(const char *name, std::vector<uint8_t> argumentFlags = {}) {
    names.push_back({&module, name, strlen(name), 1, TOKEN_IDENTIFIER});
    function = &names.back();
    uint64_t offset = Here();
    Byte(NODE_FUNCTION_BODY);
    U16(static_cast<uint16_t>(argumentFlags.size()));
    for (uint8_t flag : argumentFlags) Byte(flag);
    return offset;
  }
  // Ends a function begun with Function: drops its arguments and returns.
  void End(uint16_t arguments) {
    DropLocals(arguments);
    Byte(OP_RETURN);
  }
  void Block(std::vector<uint8_t> flags) {
    Byte(NODE_BLOCK);
    U16(static_cast<uint16_t>(flags.size()));
    for (uint8_t flag : flags) Byte(flag);
  }
  void DropLocals(uint16_t count) {
    Byte(OP_DROP_LOCALS);
    U16(count);
  }
  void Number(int64_t value) {
    Byte(TOKEN_NUMBER);
    U64(static_cast<uint64_t>(value));
  }
  void Float(double value) {
    uint64_t bits;
    memcpy(&bits, &value, 8);
    Number(static_cast<int64_t>(bits));
  }
  void String(const std::string &text) {
    Byte(TOKEN_STRING);
    U32(static_cast<uint32_t>(text.size()));
    for (char c : text) Byte(static_cast<uint8_t>(c));
  }
  void Load(int32_t slot) {
    Byte(NODE_IDENTIFIER);
    U32(static_cast<uint32_t>(slot));
  }
  void Store(int32_t slot) {
    Byte(TOKEN_EQUALS);
    U32(static_cast<uint32_t>(slot));
  }
  void New(int16_t kind) {
    Byte(TOKEN_NEW);
    U16(static_cast<uint16_t>(kind));
  }
  // Calls the function value in global slot with a line entry.
  void Call(uint64_t slot, uint32_t line) {
    Load(static_cast<int32_t>(slot));
    Line(line);
    Byte(NODE_CALL);
  }
  // A jump with operand 0; gives the operand's position for Patch.
  uint64_t Jump(uint8_t opcode) {
    Byte(opcode);
    uint64_t operand = Here();
    U32(0);
    return operand;
  }
  void Patch(uint64_t operand, uint64_t target) { FunctionBuilderPatchJump(&builder, operand, target); }
  void JumpBack(uint8_t opcode, uint64_t target) {
    Byte(opcode);
    uint64_t operand = Here();
    U32(static_cast<uint32_t>(static_cast<int32_t>(static_cast<int64_t>(target) - static_cast<int64_t>(operand))));
  }
  // Calls Log on the string on top.
  void Log(uint64_t logSlot, uint32_t line = 0) { Call(logSlot, line); }
  // A global holding the function value of the Log row.
  uint64_t LogFunction() {
    uint64_t offset = Here();
    Byte(TOKEN_EXTCALL);
    U16(0);
    return FunctionValue(offset);
  }

  int Run(uint64_t offset) { return ScriptRunFunction(offset, &context); }
};
