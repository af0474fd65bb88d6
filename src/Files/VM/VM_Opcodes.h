// The opcodes of the bytecode, one list: the enum, the mnemonics, the slots
// each takes from the stack and the assembler's table are all made from it.
//
// X(NAME, byte, "mnemonic", pops): byte is the whole opcode byte, flags
// included; pops is a count of slots, or a POPS_ value when the operand
// decides. Suffixes: .t one type; .r.l the right operand's type (the top of
// the stack) then the left's; for conv .s.t the source then the target.
// Stacks read bottom to top ("l r": r on top); "->" what replaces them;
// [inst] [index] are on the stack unless the variable reference holds them;
// "with" is the with-state (saved self and other, the instances to visit).
#pragma once

#include <cstdint>

// Slots taken when the operand decides.
enum : int8_t
{
    POPS_READ = -1,  // push: with .v the index and the instance the reference leaves to the stack
    POPS_STORE = -2, // pop.v: the value, and the index and instance as for a read
    POPS_ARGS = -3,  // call: the argument count of the immediate
};

// clang-format off
#define VM_OPCODES(X)                                                                                  \
    X(CONV, 0x03, "conv", 1)         /* conv.s.t     v -> v as type t (to .b: above 0.5, or "true") */ \
    X(MUL, 0x04, "mul", 2)           /* mul.r.l      l r -> l * r; number * text: the text l times */  \
    X(DIV, 0x05, "div", 2)           /* div.r.l      l r -> l / r (int / int truncates) */             \
    X(REM, 0x06, "rem", 2)           /* rem.r.l      l r -> l div r, truncated toward zero */          \
    X(MOD, 0x07, "mod", 2)           /* mod.r.l      l r -> l mod r, with the sign of l */             \
    X(ADD, 0x08, "add", 2)           /* add.r.l      l r -> l + r; two texts joined */                 \
    X(SUB, 0x09, "sub", 2)           /* sub.r.l      l r -> l - r */                                   \
    X(AND, 0x0A, "and", 2)           /* and.r.l      l r -> l & r (bools: both) */                     \
    X(OR, 0x0B, "or", 2)             /* or.r.l       l r -> l | r (bools: either) */                   \
    X(XOR, 0x0C, "xor", 2)           /* xor.r.l      l r -> l ^ r (bools: exactly one) */              \
    X(NEG, 0x0D, "neg", 1)           /* neg.t        v -> -v */                                        \
    X(NOT, 0x0E, "not", 1)           /* not.t        v -> not v (bools), ~v (numbers) */               \
    X(SHL, 0x0F, "shl", 2)           /* shl.r.l      l r -> l << r */                                  \
    X(SHR, 0x10, "shr", 2)           /* shr.r.l      l r -> l >> r, the sign kept */                   \
    X(SLT, 0x11, "slt", 2)           /* slt.r.l      l r -> bool l < r (0.00001 apart: equal) */       \
    X(SLE, 0x12, "sle", 2)           /* sle.r.l      l r -> bool l <= r */                             \
    X(SEQ, 0x13, "seq", 2)           /* seq.r.l      l r -> bool l = r */                              \
    X(SNE, 0x14, "sne", 2)           /* sne.r.l      l r -> bool l <> r */                             \
    X(SGE, 0x15, "sge", 2)           /* sge.r.l      l r -> bool l >= r */                             \
    X(SGT, 0x16, "sgt", 2)           /* sgt.r.l      l r -> bool l > r */                              \
    X(POP, 0x41, "pop", POPS_STORE)  /* pop.v.t ref  v [inst] [index] -> ; ref := v */                 \
    X(DUP, 0x82, "dup", 1)           /* dup.t        v -> v v (a text copied) */                       \
    X(RET, 0x9D, "ret", 1)           /* ret.t        v -> ; return v to the caller */                  \
    X(EXIT, 0x9E, "exit", 0)         /* exit.i       -> ; return real 0 (outermost: end) */            \
    X(POPZ, 0x9F, "popz", 1)         /* popz.t       v -> (its text released) */                       \
    X(B, 0xB7, "b", 0)               /* b off        -> ; pc := this word + 4 * off */                 \
    X(BT, 0xB8, "bt", 1)             /* bt off       bool -> ; branch when true */                     \
    X(BF, 0xB9, "bf", 1)             /* bf off       bool -> ; branch when false */                    \
    X(PUSHENV, 0xBB, "pushenv", 1)   /* pushenv off  inst -> with; no instance: to off */              \
    X(POPENV, 0xBC, "popenv", 0)     /* popenv off   with -> ; next instance: to off */                \
    X(PUSH, 0xC0, "push", POPS_READ) /* push.t k     -> k; .v ref: [inst] [index] -> ref */            \
    X(CALL, 0xDA, "call", POPS_ARGS) /* call.i id n  an ... a1 -> result (a variant) */                \
    X(BREAK, 0xFF, "break", 0)       /* break        -> (does nothing) */
// clang-format on

// Opcodes (the whole opcode byte).
enum : uint8_t
{
#define VM_OPCODE_ENUM(name, byte, mnemonic, pops) OP_##name = byte,
    VM_OPCODES(VM_OPCODE_ENUM)
#undef VM_OPCODE_ENUM
};

struct VMOpcodeInfo
{
    uint8_t op;           // opcode byte
    const char* mnemonic; // as the listing prints it
    int8_t pops;          // slots taken, or a POPS_ value
};

// Every opcode of the format, in the list's order.
inline constexpr VMOpcodeInfo kVMOpcodes[] = {
#define VM_OPCODE_INFO(name, byte, mnemonic, pops) {byte, mnemonic, pops},
    VM_OPCODES(VM_OPCODE_INFO)
#undef VM_OPCODE_INFO
};

// Positions in kVMOpcodes.
enum : uint8_t
{
#define VM_OPCODE_INDEX(name, byte, mnemonic, pops) OPI_##name,
    VM_OPCODES(VM_OPCODE_INDEX)
#undef VM_OPCODE_INDEX
};

// The list's entry of an opcode byte, or null for a byte the format does not use.
constexpr const VMOpcodeInfo* VM_OpcodeInfo(uint8_t opcode)
{
    switch (opcode)
    {
#define VM_OPCODE_CASE(name, byte, mnemonic, pops)                                                           \
    case OP_##name:                                                                                          \
        return &kVMOpcodes[OPI_##name];
        VM_OPCODES(VM_OPCODE_CASE)
#undef VM_OPCODE_CASE
        default:
            return nullptr;
    }
}
