// The two passes over the game file's chunks, which hand every chunk to the
// module that reads it, and the readers of the chunks that belong to no one
// module (the header's second reading, the textures).
//
// Joining the second pass: a module's chunk reader (a ChunkReader, see
// Files/GameFile/GameFile.h) takes its row in the second-pass table in
// Trundor_GameFile.cpp (the row of its chunk name is already there with no
// reader; put the function in).
#pragma once

#include "Files/GameFile/GameFile.h"

// First pass: the header and the code chunks. False when the file cannot be walked or a chunk is bad.
bool ReadHeaderChunks(const ByteReader& file);
// Second pass: every chunk to its reader. False on an unknown chunk or a bad one.
bool ProcessChunks(const ByteReader& file);
bool General_Load(const ByteReader& file, uint32_t offset, uint32_t length);
bool Texture_Load(const ByteReader& file, uint32_t offset, uint32_t length);
