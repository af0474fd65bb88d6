#include "Files/Code/Code_Load.h"

// Placeholders until the code linker lands: every chunk is accepted as it is.
bool Code_Load(const ByteReader&, uint32_t, uint32_t) { return true; }
bool String_Load(const ByteReader&, uint32_t, uint32_t) { return true; }
bool VARI_Load(const ByteReader&, uint32_t, uint32_t) { return true; }
bool Chunk_LoadCode(const ByteReader&, uint32_t, uint32_t) { return true; }
bool Function_Load(const ByteReader&, uint32_t, uint32_t) { return true; }
bool ProcessDebugChunks(const ByteReader&) { return true; }
