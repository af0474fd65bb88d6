#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace MemoryManager
{
int32_t g_BytesInUse = 0;
int32_t g_BytesInUse2 = 0;
int32_t g_BytesInUse3 = 0;
int32_t g_LiveBlocks = 0;
int32_t g_Frames = 0;

static void DefaultForeignResize(void*)
{
    std::abort();
}
ForeignResizeHandler g_OnForeignResize = DefaultForeignResize;

namespace
{
// A set of non-null pointers in one flat block: open addressing with linear
// probing and backward-shift removal, so that entering and leaving a block
// takes no allocation of its own and stays cheap with millions of them.
class PointerSet
{
public:
    explicit PointerSet(size_t capacity)
    {
        m_mask = capacity - 1;
        m_slots = static_cast<const void**>(std::calloc(capacity, sizeof(const void*)));
    }
    size_t count(const void* p) const
    {
        for (size_t i = Home(p);; i = (i + 1) & m_mask)
        {
            if (m_slots[i] == p) return 1;
            if (m_slots[i] == nullptr) return 0;
        }
    }
    void insert(const void* p)
    {
        if ((m_size + 1) * 2 > m_mask + 1) Grow();
        size_t i = Home(p);
        for (; m_slots[i] != nullptr; i = (i + 1) & m_mask)
            if (m_slots[i] == p) return;
        m_slots[i] = p;
        ++m_size;
    }
    void erase(const void* p)
    {
        size_t i = Home(p);
        for (; m_slots[i] != p; i = (i + 1) & m_mask)
            if (m_slots[i] == nullptr) return;
        // Pull later entries of the run back over the hole while their home allows it.
        for (size_t j = (i + 1) & m_mask; m_slots[j] != nullptr; j = (j + 1) & m_mask)
        {
            size_t home = Home(m_slots[j]);
            if (((j - home) & m_mask) >= ((j - i) & m_mask))
            {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = nullptr;
        --m_size;
    }

private:
    // Blocks of one 4 KiB page land side by side in one run of 256 slots, the page choosing the run:
    // blocks made one after another (a whole table loading) touch a few cache lines, not one each.
    size_t Home(const void* p) const
    {
        uint64_t v = reinterpret_cast<uintptr_t>(p);
        uint64_t page = ((v >> 12) * 0x9E3779B97F4A7C15ull) >> 24;
        return static_cast<size_t>((page << 8) | ((v >> 4) & 0xFF)) & m_mask;
    }
    void Grow()
    {
        const void** old = m_slots;
        size_t oldCapacity = m_mask + 1;
        m_mask = oldCapacity * 2 - 1;
        m_slots = static_cast<const void**>(std::calloc(m_mask + 1, sizeof(const void*)));
        m_size = 0;
        for (size_t k = 0; k < oldCapacity; ++k)
            if (old[k] != nullptr) insert(old[k]);
        std::free(old);
    }
    const void** m_slots = nullptr;
    size_t m_mask = 0;
    size_t m_size = 0;
};

// Live managed blocks, keyed by the caller's pointer. Recognising a block through
// this table means we never read memory in front of a pointer malloc gave out.
// Both tables are leaked on purpose: blocks may be freed during static destruction.
PointerSet& Live()
{
    static auto* s = new PointerSet(8192);
    return *s;
}
// Aligned blocks: inner pointer -> caller pointer of the enclosing managed block.
std::unordered_map<const void*, void*>& Aligned()
{
    static auto* s = new std::unordered_map<const void*, void*>();
    return *s;
}

struct Header
{
    int32_t size;
    uint32_t magic1;
    uint32_t magic2;
    uint32_t zero;
};
static_assert(sizeof(Header) == kHeaderSize);

inline Header* HeaderOf(const void* p)
{
    return reinterpret_cast<Header*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(p)) - kHeaderSize);
}

// The figures are 32-bit words; past 2 GB in all they wrap rather than overflow.
int32_t Wrapped(int32_t total, int64_t change)
{
    return static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(change));
}

void AddTotals(int32_t size)
{
    g_BytesInUse = Wrapped(g_BytesInUse, size);
    g_BytesInUse2 = Wrapped(g_BytesInUse2, size);
    g_BytesInUse3 = Wrapped(g_BytesInUse3, size);
    g_LiveBlocks += 1;
}

void SubTotals(int32_t size)
{
    g_BytesInUse = Wrapped(g_BytesInUse, -int64_t(size));
    g_BytesInUse2 = Wrapped(g_BytesInUse2, -int64_t(size));
    g_BytesInUse3 = Wrapped(g_BytesInUse3, -int64_t(size));
    g_LiveBlocks -= 1;
}

void ReleaseManaged(void* p)
{
    Header* h = HeaderOf(p);
    SubTotals(h->size & 0x7fffffff);
    Live().erase(p);
    std::free(h);
}
} // namespace

void* Alloc(size_t size, const char* /*file*/, int /*line*/, bool zeroFill)
{
    if (size == 0) return nullptr;
    // Blocks carry a 31-bit size word; larger requests cannot be described.
    if (size > 0x7fffffffu - kHeaderSize) return nullptr;
    void* raw = zeroFill ? std::calloc(1, size + kHeaderSize) : std::malloc(size + kHeaderSize);
    if (!raw) return nullptr;
    Header* h = static_cast<Header*>(raw);
    h->size = static_cast<int32_t>(size);
    h->magic1 = kMagic1;
    h->magic2 = kMagic2;
    h->zero = 0;
    void* p = static_cast<uint8_t*>(raw) + kHeaderSize;
    Live().insert(p);
    AddTotals(static_cast<int32_t>(size));
    return p;
}

void* AllocAligned(size_t size, size_t alignment, const char* file, int line, bool zeroFill)
{
    if (size == 0) return nullptr;
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) alignment = 1;
    // Room for the distance word when the aligned address is past the block start.
    size_t total = size + alignment - 1 + (alignment < 4 ? 4 : 0);
    uint8_t* base = static_cast<uint8_t*>(Alloc(total, file, line, false));
    if (!base) return nullptr;
    uintptr_t a = reinterpret_cast<uintptr_t>(base);
    uintptr_t aligned = (a + alignment - 1) & ~(uintptr_t)(alignment - 1);
    if (aligned != a && aligned - a < 4) aligned += alignment < 4 ? 4 : alignment;
    uint8_t* q = reinterpret_cast<uint8_t*>(aligned);
    if (q != base)
    {
        uint32_t distance = static_cast<uint32_t>(q - base) | 0x80000000u;
        std::memcpy(q - 4, &distance, 4);
        Aligned()[q] = base;
    }
    if (zeroFill) std::memset(q, 0, size);
    return q;
}

bool IsManaged(const void* p)
{
    return p && Live().count(p) != 0;
}

void Free(void* p)
{
    if (!p) return;
    if (Live().count(p))
    {
        ReleaseManaged(p);
        return;
    }
    auto it = Aligned().find(p);
    if (it != Aligned().end())
    {
        void* base = it->second;
        Aligned().erase(it);
        ReleaseManaged(base);
        return;
    }
    std::free(p);
}

void* ReAlloc(void* p, size_t size, const char* file, int line)
{
    if (!p) return size == 0 ? nullptr : Alloc(size, file, line, true);
    size_t old;
    if (Live().count(p))
        old = static_cast<size_t>(HeaderOf(p)->size & 0x7fffffff);
    else
    {
        auto it = Aligned().find(p);
        if (it == Aligned().end())
        {
            // Resizing a pointer we never handed out is a programming error.
            g_OnForeignResize(p);
            return nullptr;
        }
        // The usable size of an aligned block is what lies between it and the block end.
        uint8_t* base = static_cast<uint8_t*>(it->second);
        old = static_cast<size_t>(HeaderOf(base)->size & 0x7fffffff) -
              static_cast<size_t>(static_cast<uint8_t*>(p) - base);
    }
    if (size == old) return p;
    if (size == 0)
    {
        Free(p);
        return nullptr;
    }
    void* q = Alloc(size, file, line, true);
    if (!q) return nullptr;
    std::memcpy(q, p, old < size ? old : size);
    Free(p);
    return q;
}

void* SetLength(void** holder, size_t size, const char* file, int line)
{
    *holder = ReAlloc(*holder, size, file, line);
    return *holder;
}

int32_t GetSize(const void* p)
{
    if (!p) return 0;
    if (!Live().count(p))
    {
        // Not ours: there is no header to read. Aligned blocks report their usable size.
        auto it = Aligned().find(p);
        if (it == Aligned().end()) return 0;
        uint8_t* base = static_cast<uint8_t*>(it->second);
        return (HeaderOf(base)->size & 0x7fffffff) -
               static_cast<int32_t>(static_cast<const uint8_t*>(p) - base);
    }
    return HeaderOf(p)->size & 0x7fffffff;
}

ReportSink g_OnReport = nullptr;

void DumpMemory()
{
    char line[80];
    std::snprintf(line, sizeof line, "Total memory used = %d(0x%08x) bytes\n", g_BytesInUse,
                  static_cast<uint32_t>(g_BytesInUse));
    if (g_OnReport)
        g_OnReport(line);
    else
    {
        std::fputs(line, stdout);
        std::fflush(stdout);
    }
}

void OnMainLoop() {}

void OnFrame()
{
    ++g_Frames;
}
} // namespace MemoryManager
