/*
 * Renders bytecode as text for a console, reading the encoded buffer directly and not its decoded
 * form. The buffer walk hands an offset to the single-instruction printer, which builds one line
 * and returns the offset to continue from. That line holds the offset, the raw bytes, the mnemonic
 * with its type suffixes, and then an operand or branch target. Nothing in the buffer is changed.
 */
#include "Files/VM/VM_List.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/VM/VM_Buffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The caller's column count is used instead of the line's length, and the two can differ. Text
// already at or past the target gets no space.
void PadTo(std::string* line, size_t* column, size_t target)
{
    while (*column < target)
    {
        *line += ' ';
        ++*column;
    }
}

void Appendf(std::string* line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Appendf(std::string* line, const char* format, ...)
{
    // A piece longer than 511 characters is truncated here, so a long string operand may lose its
    // closing quote.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    *line += text;
}

// The operand by the low type nibble (the immediate for .e).
void AppendOperand(std::string* line, const VMBuffer* code, uint8_t op, uint8_t types, uint32_t word,
                   const uint8_t* operand)
{
    uint8_t low = types & 0x0F;
    if (low == VT_IMMEDIATE)
    {
        // The immediate sits in the instruction word itself, and the int16_t cast restores its
        // sign: 0xFFF9 prints as -7.
        Appendf(line, "%d", int32_t(int16_t(word & 0xFFFF)));
        return;
    }
    if (operand == nullptr) return;
    switch (low)
    {
        case VT_DOUBLE:
        {
            double d;
            std::memcpy(&d, operand, 8);
            Appendf(line, "%f", d);
            break;
        }
        case VT_FLOAT:
        {
            float f;
            std::memcpy(&f, operand, 4);
            Appendf(line, "%f", double(f));
            break;
        }
        case VT_INT:
        {
            int32_t i;
            std::memcpy(&i, operand, 4);
            // Only an index inside the built-in function table has a name to look up; other call
            // targets print as numbers.
            if (op == OP_CALL && i >= 0 && i < kScriptFunctionBase && i < g_FunctionCount)
                Appendf(line, "%s", g_FunctionTable[i].name);
            else
                Appendf(line, "%d", i);
            break;
        }
        case VT_LONG:
        {
            int64_t l;
            std::memcpy(&l, operand, 8);
            Appendf(line, "%lld", static_cast<long long>(l));
            break;
        }
        case VT_BOOL:
        {
            int32_t b;
            std::memcpy(&b, operand, 4);
            *line += b != 0 ? "true" : "false";
            break;
        }
        case VT_VARIANT:
        {
            uint32_t ref;
            std::memcpy(&ref, operand, 4);
            Appendf(line, "$%s$", Code_Variable_GetName(int32_t(ref & VARREF_ID_MASK)));
            break;
        }
        case VT_STRING:
        {
            uint32_t k;
            std::memcpy(&k, operand, 4);
            // An index outside the buffer's string table prints as an empty string.
            const char* s = code->m_pStrings != nullptr && k < uint32_t(code->m_StringCount)
                                ? code->m_pStrings[k]
                                : nullptr;
            Appendf(line, "\"%s\"", s != nullptr ? s : "");
            break;
        }
        default:
            break;
    }
}
} // namespace

int32_t VM_DisassembleInstruction(const VMBuffer* code, int32_t offset, tagIConsole* console)
{
    int32_t size = code != nullptr && code->m_pBuffer != nullptr ? code->m_Size : 0;
    // Without a whole instruction word left, returning the size ends the caller's walk.
    if (offset < 0 || offset + 4 > size) return size;
    const uint8_t* bytes = code->m_pBuffer + offset;
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    uint8_t op = uint8_t(word >> 24), types = uint8_t(word >> 16);
    int32_t length = VM_InstructionSize(word);
    // A cut instruction still shows the bytes it has, but its operand is withheld so that nothing
    // past the buffer is read.
    bool cut = length > size - offset;
    if (cut) length = size - offset;

    std::string line;
    Appendf(&line, "%08x : ", uint32_t(offset));
    for (int32_t i = 0; i < length; ++i) Appendf(&line, "%02x", bytes[i]);
    size_t column = line.size();
    // The prefix takes 11 characters and 12 instruction bytes take 24, so even that dump ends
    // before column 36.
    PadTo(&line, &column, 36);

    const char* name = VM_OpcodeName(op);
    line += name;
    column += std::strlen(name);
    bool branch = (op & OPFLAG_BRANCH) != 0;
    if (!branch)
    {
        // The column advances by two per suffix, also for an empty one.
        line += VM_TypeName(types & 0x0F);
        column += 2;
        // Opcodes with the top bit set show only the low type.
        if (!(op & 0x80))
        {
            line += VM_TypeName(types >> 4);
            column += 2;
        }
    }
    PadTo(&line, &column, 46);

    // Branch distances count 4-byte words from the branch itself: -2 at offset 0x10 prints
    // 0x00000008.
    if (op & OPFLAG_OPERAND)
        AppendOperand(&line, code, op, types, word, cut ? nullptr : bytes + 4);
    else if (branch)
        Appendf(&line, "0x%08x", uint32_t(offset + 4 * VM_BranchOffset(word)));
    line += '\n';
    console->Output("%s", line.c_str());
    return offset + length;
}

void VM_Disassemble(const VMBuffer* code, tagIConsole* console)
{
    if (code == nullptr) return;
    for (int32_t offset = 0; offset < code->m_Size;)
    {
        int32_t next = VM_DisassembleInstruction(code, offset, console);
        // Without progress the loop would never end, as when a null buffer has a nonzero size.
        if (next <= offset) break;
        offset = next;
    }
}
