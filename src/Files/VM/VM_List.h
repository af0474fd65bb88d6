// The bytecode listing: one console line per instruction, for diagnosis.
#pragma once

#include <cstdint>

class VMBuffer;
struct tagIConsole;

// Prints the instruction at offset and returns the offset of the next one
// (the buffer's end when the instruction is cut short there).
int32_t VM_DisassembleInstruction(const VMBuffer* code, int32_t offset, tagIConsole* console);
// Prints every instruction of the buffer from offset 0.
void VM_Disassemble(const VMBuffer* code, tagIConsole* console);
