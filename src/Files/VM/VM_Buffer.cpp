/*
 * Holds the bytecode buffers and the lookups that describe code to a reader. VMWriteBuffer appends
 * 32-bit words through EmitWords, which has Reserve grow the block first. For error positions,
 * DebugInfo_FindEntry maps a code offset to a line table entry, and that entry's text position
 * then yields a line number or the text of the source line.
 */
#include "Files/VM/VM_Buffer.h"

#include "Files/VM/VM_Local.h"
#include "Platform/MemoryManager.h"

#include <cstring>

const char* VM_OpcodeName(uint8_t opcode)
{
    const VMOpcodeInfo* info = VM_OpcodeInfo(opcode);
    return info != nullptr ? info->mnemonic : "unknown";
}

const char* VM_TypeName(uint8_t nibble)
{
    switch (nibble)
    {
        case VT_DOUBLE:
            return ".d";
        case VT_FLOAT:
            return ".f";
        case VT_INT:
            return ".i";
        case VT_LONG:
            return ".l";
        case VT_BOOL:
            return ".b";
        case VT_VARIANT:
            return ".v";
        case VT_STRING:
            return ".s";
        case VT_IMMEDIATE:
            return ".e";
        default:
            return "";
    }
}

VMBuffer::~VMBuffer()
{
    // The program is released in either case; the bytes are freed only when this buffer owns them.
    VM_ReleaseProgram(m_pProgram);
    if (m_Owned) VL_FREE(m_pBuffer);
}

VMWriteBuffer::VMWriteBuffer(int32_t capacity)
{
    // The capacity must be above zero because Reserve grows it by doubling.
    m_Capacity = capacity > 0 ? capacity : 16;
    m_pBuffer = static_cast<uint8_t*>(VL_ALLOC(m_Capacity, true));
    m_pWrite = m_pBuffer;
    m_Owned = true;
    // m_Size follows the capacity, not the bytes written; Written() gives those.
    m_Size = m_Capacity;
}

// With 12 of 16 bytes written and 8 more needed, the capacity doubles to 32. Growing moves the
// block, so pointers into the old one become invalid.
void VMWriteBuffer::Reserve(int32_t bytes)
{
    int32_t written = Written();
    if (m_Capacity - written >= bytes) return;
    int32_t capacity = m_Capacity;
    while (capacity - written < bytes) capacity *= 2;
    auto* grown = static_cast<uint8_t*>(VL_ALLOC(capacity, true));
    std::memcpy(grown, m_pBuffer, written);
    VL_FREE(m_pBuffer);
    m_pBuffer = grown;
    m_pWrite = grown + written;
    m_Capacity = capacity;
    m_Size = capacity;
}

void VMWriteBuffer::EmitWords(int32_t count, const uint32_t* words)
{
    Reserve(count * 4);
    std::memcpy(m_pWrite, words, size_t(count) * 4);
    m_pWrite += count * 4;
}

void VMWriteBuffer::EmitDouble(double v)
{
    uint32_t w[2];
    std::memcpy(w, &v, 8);
    EmitWords(2, w);
}

void VMWriteBuffer::EmitInt(int32_t v)
{
    EmitWord(uint32_t(v));
}

void VMWriteBuffer::EmitInt64(int64_t v)
{
    uint32_t w[2];
    std::memcpy(w, &v, 8);
    EmitWords(2, w);
}

void VMWriteBuffer::EmitBool(bool v)
{
    EmitWord(v ? 1 : 0);
}

const LineTableEntry* DebugInfo_FindEntry(const VMBuffer* lineTable, int32_t codeOffset)
{
    if (lineTable == nullptr || lineTable->m_pBuffer == nullptr) return nullptr;
    const auto* entries = reinterpret_cast<const LineTableEntry*>(lineTable->m_pBuffer);
    int32_t count = lineTable->m_Size / int32_t(sizeof(LineTableEntry));
    const LineTableEntry* found = nullptr;
    // Relies on entries sorted by rising code offset. For offsets 0, 8 and 20, code offset 12
    // finds the entry at 8; an offset before the first entry gives null.
    for (int32_t i = 0; i < count && entries[i].codeOffset <= codeOffset; ++i) found = &entries[i];
    return found;
}

// The result counts from 0, and -1 means no entry. With line feeds at 1 and 3, position 4 gives 2.
// A position beyond the text is moved to its last byte.
int32_t DebugInfo_LineNumber(const LineTableEntry* entry, const char* text)
{
    if (entry == nullptr) return -1;
    if (text == nullptr) text = "";
    int32_t length = int32_t(std::strlen(text));
    int32_t p = entry->textPosition;
    if (length < p) p = length - 1;
    int32_t lines = 0;
    for (int32_t i = 1; i <= p; ++i)
        if (text[i] == '\n') ++lines;
    return lines;
}

namespace
{
// Shared by all calls of DebugInfo_SourceLine: a returned line lasts until the next call that
// finds an entry.
char g_SourceLine[256];

// Bytes of the UTF-8 character that starts with lead.
int32_t CharBytes(uint8_t lead)
{
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    // A byte that cannot start a character counts as one, so the walks below always move forward.
    return 1;
}
} // namespace

const char* DebugInfo_SourceLine(const LineTableEntry* entry, const char* text)
{
    if (entry == nullptr) return "<unknown source line>";
    if (text == nullptr) text = "";
    int32_t bytes = int32_t(std::strlen(text));
    int32_t characters = 0;
    for (int32_t i = 0; i < bytes; i += CharBytes(uint8_t(text[i]))) ++characters;
    // The position is taken in characters here, so it has to be walked rather than used as a byte
    // index.
    int32_t n = entry->textPosition;
    if (characters < n) n = characters - 1;
    // Walk the first n characters; the line starts after the last line feed among them.
    int32_t at = 0, lineStart = 0;
    for (int32_t c = 0; c < n && at < bytes; ++c)
    {
        if (text[at] == '\n') lineStart = at + 1;
        at += CharBytes(uint8_t(text[at]));
    }
    int32_t out = 0;
    for (int32_t i = lineStart; i < bytes && text[i] != '\r' && text[i] != '\n';)
    {
        int32_t w = CharBytes(uint8_t(text[i]));
        // Stops before a character that would not fit whole; 255 leaves room for the closing zero.
        if (i + w > bytes || out + w > 255) break;
        std::memcpy(g_SourceLine + out, text + i, w);
        out += w;
        i += w;
    }
    g_SourceLine[out] = '\0';
    return g_SourceLine;
}
