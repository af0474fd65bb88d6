// Readers of the precompiled code chunks. Each takes the whole loaded file and
// the offset and length of the chunk's body (after its 8-byte name and length);
// false means the chunk's data are bad and the load fails.
//
// The bytecode of every code entry is copied out of the file when "CODE" is
// read and linked in the copy: VARI puts variable ids into the push.v and pop
// operands, FUNC function ids into the calls; string operands keep the index
// of their "STRG" entry, which the machine resolves through the buffer's
// string table. Every entry is checked once here (instructions inside the
// entry, branch targets on instructions, string indices in range, use chains
// landing on the instructions they must) so that the machine need not.
#pragma once

#include "Files/Base/ByteReader.h"

#include <cstdint>

// First pass.
bool Code_Load(const ByteReader& file, uint32_t offset, uint32_t length);   // "CODE"
bool String_Load(const ByteReader& file, uint32_t offset, uint32_t length); // "STRG"
bool VARI_Load(const ByteReader& file, uint32_t offset, uint32_t length);   // "VARI"
// Second pass.
bool Chunk_LoadCode(const ByteReader& file, uint32_t offset, uint32_t length); // "CODE"
bool Function_Load(const ByteReader& file, uint32_t offset, uint32_t length);  // "FUNC"
// The debug side file, read whole before the game file; it stays loaded.
bool ProcessDebugChunks(const ByteReader& sideFile);
// Drops the view of the side file; its owner calls it before releasing the bytes.
void Code_ForgetDebugChunks();
// True while a side file's sources or line tables are in use.
bool Code_HasDebugInfo();

// What a code object takes from code entry i.
struct PrecompiledEntry
{
    const char* name = nullptr;           // the entry's name in the file
    uint8_t* bytes = nullptr;             // the linked bytecode
    int32_t length = 0;                   // bytes of bytecode
    const char* const* strings = nullptr; // the string table push.s indexes
    int32_t stringCount = 0;
    const char* source = nullptr;       // source text from the side file, or null
    const uint8_t* lineTable = nullptr; // line-table entries from the side file, or null
    int32_t lineTableBytes = 0;
};
bool Code_GetEntry(int32_t index, PrecompiledEntry* out);
int32_t Code_EntryCount();
// A "CODE" chunk was met: events, scripts and rooms take their code from the entries.
bool Code_HasCompiledCode();
// Forgets the code entries, the strings and the side file (a new game file).
void Code_LoadFree();
