// The bytecode disassembler, a developer tool: the code of a run printed
// function by function with offsets, opcodes, operands and source lines.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "script/codegen.h"

// Prints the instructions from start up to end (clamped to the code length),
// one per line: the offset, the opcode's name, its operands (jumps as their
// target offset) and, where the line table has an entry at that offset, the
// source line. A new function or module prelude starts with a heading line.
// Offsets and jump targets are printed less origin (0 for offsets in the
// whole buffer, start for offsets within one function). Code that ends
// inside an operand prints "(truncated)" and stops there.
void ScriptDisassemble(const FunctionBuilder *builder, uint64_t start, uint64_t end, uint64_t origin, FILE *stream);

// The width in bytes of an instruction at offset, operands included; 0 when
// its operands run past the end of the code.
uint64_t ScriptInstructionLength(const uint8_t *code, uint64_t length, uint64_t offset);
