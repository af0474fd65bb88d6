// Readers of the precompiled code chunks. Each takes the whole loaded file and
// the offset and length of the chunk's body (after its 8-byte name and length);
// false means the chunk's data are bad and the load fails.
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
// The debug side file, read whole before the game file.
bool ProcessDebugChunks(const ByteReader& sideFile);
