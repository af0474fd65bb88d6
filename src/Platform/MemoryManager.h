// Memory manager: every string and array of game data is allocated here, with
// a 16-byte header in front of the caller's pointer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace MemoryManager
{
// Header words in front of every managed block.
constexpr uint32_t kMagic1 = 0xDEADC0DEu;
constexpr uint32_t kMagic2 = 0xBAADB00Bu;
constexpr size_t kHeaderSize = 16;
// The largest block made from what a file declares (a decoded picture, an inflated
// zlib block): a damaged or hostile header then fails instead of taking the memory it names.
constexpr size_t kMaxDecodedBlock = size_t(256) << 20;

void* Alloc(size_t size, const char* file, int line, bool zeroFill);
void* AllocAligned(size_t size, size_t alignment, const char* file, int line, bool zeroFill);
// Frees the block at p, which is not null.
void FreeBlock(void* p);
// Freeing null is common (members never set): it returns without a call.
inline void Free(void* p)
{
    if (p != nullptr) FreeBlock(p);
}
void* ReAlloc(void* p, size_t size, const char* file, int line);
void* SetLength(void** holder, size_t size, const char* file, int line);
int32_t GetSize(const void* p);
bool IsManaged(const void* p);
void DumpMemory();
void OnMainLoop();
void OnFrame();

// Running totals (the performance overlay reads all three byte counters).
extern int32_t g_BytesInUse;  // bytes in live managed blocks
extern int32_t g_BytesInUse2; // same figure, second counter
extern int32_t g_BytesInUse3; // same figure, third counter
extern int32_t g_LiveBlocks;  // number of live managed blocks
extern int32_t g_Frames;      // frames counted by OnFrame

// Called when ReAlloc is handed a pointer it did not give out; defaults to abort().
// Tests replace it to observe the stop.
using ForeignResizeHandler = void (*)(void* p);
extern ForeignResizeHandler g_OnForeignResize;

// Where the memory report lines go; the console installs itself here at
// start-up. Null writes them to standard output.
using ReportSink = void (*)(const char* line);
extern ReportSink g_OnReport;
} // namespace MemoryManager

#define VL_ALLOC(size, zero) MemoryManager::Alloc((size), __FILE__, __LINE__, (zero))
#define VL_REALLOC(p, size) MemoryManager::ReAlloc((p), (size), __FILE__, __LINE__)
#define VL_FREE(p) MemoryManager::Free(p)

// Typed helpers for the common array case.
template <typename T> inline T* VL_AllocArray(size_t count, const char* file, int line, bool zero = true)
{
    return static_cast<T*>(MemoryManager::Alloc(count * sizeof(T), file, line, zero));
}
