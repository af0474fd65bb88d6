// The bytecode format: instruction words, types, opcodes, the code and
// line-table buffers, and the line lookups for messages.
//
// An instruction is one 32-bit word (opcode in bits 24-31, type byte in bits
// 16-23, a 16-bit immediate or a 24-bit branch offset below), optionally
// followed by a 4- or 8-byte operand. Linked operands: push.v/pop hold the
// variable reference (id in bits 0-28), call the function id, push.s the index
// of the string in the buffer's string table.
#pragma once

#include "Files/VM/VM_Opcodes.h"

#include <cstdint>

// Types (a nibble).
enum : uint8_t
{
    VT_DOUBLE = 0,
    VT_FLOAT = 1,
    VT_INT = 2,
    VT_LONG = 3,
    VT_BOOL = 4,
    VT_VARIANT = 5,
    VT_STRING = 6,
    VT_IMMEDIATE = 15,
};

constexpr uint8_t OPFLAG_OPERAND = 0x40;
constexpr uint8_t OPFLAG_BRANCH = 0x20;
constexpr uint8_t POPENV_BREAKOUT = 0xF0; // type byte of the break-out popenv

// Bits of a variable reference.
constexpr uint32_t VARREF_ID_MASK = 0x1FFFFFFFu;
constexpr uint32_t VARREF_IMMEDIATE = 1u << 29;   // the instance is the instruction's immediate
constexpr uint32_t VARREF_INSTANCE_ID = 1u << 30; // add 100,000 to the immediate instance
constexpr uint32_t VARREF_NO_INDEX = 1u << 31;    // no array index on the stack

inline uint32_t VM_Word(uint8_t opcode, uint8_t types, uint16_t immediate)
{
    return (uint32_t(opcode) << 24) | (uint32_t(types) << 16) | immediate;
}
inline uint32_t VM_BranchWord(uint8_t opcode, int32_t words)
{
    return (uint32_t(opcode) << 24) | (uint32_t(words) & 0xFFFFFFu);
}
// Sign-extended 24-bit branch offset, in words.
inline int32_t VM_BranchOffset(uint32_t word)
{
    return int32_t(word << 8) >> 8;
}

// Operand bytes after the instruction word by the type byte's low nibble: 8 for
// double and long, 4 for float, int, bool, variant and string, none otherwise.
// Inline, as every walk over the bytecode at load asks it once an instruction.
constexpr int32_t VM_OperandSize(uint8_t typeByte)
{
    constexpr uint64_t kSizes = 0x4448448ull; // nibble n holds the size of type n
    return int32_t((kSizes >> ((typeByte & 0x0F) * 4)) & 0xF);
}
const char* VM_OpcodeName(uint8_t opcode);
const char* VM_TypeName(uint8_t nibble);
// Bytes from this word to the next instruction.
constexpr int32_t VM_InstructionSize(uint32_t word)
{
    uint8_t op = uint8_t(word >> 24);
    return (op & OPFLAG_OPERAND) ? 4 + VM_OperandSize(uint8_t(word >> 16)) : 4;
}

struct VMProgram;

// A code buffer or a line table.
class VMBuffer
{
public:
    int32_t m_Size = 0;                      // bytes; 0
    uint8_t* m_pBuffer = nullptr;            // the bytes; null
    bool m_Owned = false;                    // the bytes belong to this buffer; false
    const char* const* m_pStrings = nullptr; // the strings push.s names by index; null
    int32_t m_StringCount = 0;               // entries of m_pStrings; 0
    VMProgram* m_pProgram = nullptr;         // the decoded form the machine runs, made on first use; null

    VMBuffer() = default;
    VMBuffer(uint8_t* bytes, int32_t size, bool owned) : m_Size(size), m_pBuffer(bytes), m_Owned(owned) {}
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;
};

// A buffer being written; when done, m_Size becomes the bytes written.
class VMWriteBuffer : public VMBuffer
{
public:
    int32_t m_Capacity; // bytes allocated
    uint8_t* m_pWrite;  // next byte to write

    explicit VMWriteBuffer(int32_t capacity);
    void Reserve(int32_t bytes);
    void EmitWords(int32_t count, const uint32_t* words);
    void EmitWord(uint32_t word) { EmitWords(1, &word); }
    void EmitDouble(double v);
    void EmitInt(int32_t v);
    void EmitInt64(int64_t v);
    void EmitBool(bool v);
    int32_t Written() const { return int32_t(m_pWrite - m_pBuffer); }
    // Ends writing: the size becomes the bytes written.
    void Finish() { m_Size = Written(); }
};

// Line tables: 8-byte entries {code offset, text position}, ascending.
struct LineTableEntry
{
    int32_t codeOffset;
    int32_t textPosition;
};
const LineTableEntry* DebugInfo_FindEntry(const VMBuffer* lineTable, int32_t codeOffset);
int32_t DebugInfo_LineNumber(const LineTableEntry* entry, const char* text);
const char* DebugInfo_SourceLine(const LineTableEntry* entry, const char* text);
