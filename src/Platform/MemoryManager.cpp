#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

// Under AddressSanitizer's leak checker a live block must stay referenced from the table, as the
// manager accounts for it; the bit table holds no pointers, so a plain set beside it holds them.
#if defined(__SANITIZE_ADDRESS__)
#define VL_KEEP_BLOCK_POINTERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VL_KEEP_BLOCK_POINTERS 1
#endif
#endif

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
    size_t Home(const void* p) const
    {
        uint64_t v = reinterpret_cast<uintptr_t>(p);
        return static_cast<size_t>((v >> 4) * 0x9E3779B97F4A7C15ull >> 20) & m_mask;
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

// The live blocks as one bit per 16 bytes of address, a 4 KiB page's bits in
// one 40-byte entry of an open-addressed table: the blocks of a page share
// one entry, and a table for millions of blocks stays small enough for the
// cache. Pointers off the 16-byte grid (malloc never gives those out) go to a
// plain pointer set.
class BlockSet
{
public:
    explicit BlockSet(size_t capacity) : m_odd(64)
    {
        m_mask = capacity - 1;
        m_pages = static_cast<Page*>(std::calloc(capacity, sizeof(Page)));
    }
    size_t count(const void* p) const
    {
        uint64_t v = reinterpret_cast<uintptr_t>(p);
        if ((v & 15) != 0) return m_odd.count(p);
        const Page* e = FindPage(v >> 12);
        return e != nullptr && (e->bits[Word(v)] & Bit(v)) != 0 ? 1 : 0;
    }
    void insert(const void* p)
    {
#ifdef VL_KEEP_BLOCK_POINTERS
        m_pointers.insert(p);
#endif
        uint64_t v = reinterpret_cast<uintptr_t>(p);
        if ((v & 15) != 0) return m_odd.insert(p);
        uint64_t key = (v >> 12) + 1;
        size_t i = Home(key);
        for (; m_pages[i].key != 0; i = (i + 1) & m_mask)
            if (m_pages[i].key == key)
            {
                m_pages[i].bits[Word(v)] |= Bit(v);
                return;
            }
        if ((m_size + 1) * 2 > m_mask + 1)
        {
            Grow();
            i = FreeEntry(key);
        }
        m_pages[i].key = key;
        m_pages[i].bits[Word(v)] = Bit(v);
        ++m_size;
    }
    void erase(const void* p)
    {
#ifdef VL_KEEP_BLOCK_POINTERS
        m_pointers.erase(p);
#endif
        uint64_t v = reinterpret_cast<uintptr_t>(p);
        if ((v & 15) != 0) return m_odd.erase(p);
        Page* e = const_cast<Page*>(FindPage(v >> 12));
        if (e == nullptr) return;
        e->bits[Word(v)] &= ~Bit(v);
        if ((e->bits[0] | e->bits[1] | e->bits[2] | e->bits[3]) == 0) Remove(size_t(e - m_pages));
    }

private:
    struct Page
    {
        uint64_t key;     // page number + 1; 0 for an empty entry
        uint64_t bits[4]; // one bit per 16-byte step of the page
    };
    static size_t Word(uint64_t v)
    {
        return (v >> 10) & 3;
    }
    static uint64_t Bit(uint64_t v)
    {
        return uint64_t(1) << ((v >> 4) & 63);
    }
    size_t Home(uint64_t key) const
    {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & m_mask;
    }
    // The first empty entry of the key's run (the key is not in the table).
    size_t FreeEntry(uint64_t key) const
    {
        size_t i = Home(key);
        while (m_pages[i].key != 0) i = (i + 1) & m_mask;
        return i;
    }
    const Page* FindPage(uint64_t page) const
    {
        uint64_t key = page + 1;
        for (size_t i = Home(key);; i = (i + 1) & m_mask)
        {
            if (m_pages[i].key == key) return &m_pages[i];
            if (m_pages[i].key == 0) return nullptr;
        }
    }
    // Empties entry i, pulling later entries of the run back over the hole while their home allows it.
    void Remove(size_t i)
    {
        for (size_t j = (i + 1) & m_mask; m_pages[j].key != 0; j = (j + 1) & m_mask)
        {
            size_t home = Home(m_pages[j].key);
            if (((j - home) & m_mask) >= ((j - i) & m_mask))
            {
                m_pages[i] = m_pages[j];
                i = j;
            }
        }
        m_pages[i] = Page{};
        --m_size;
    }
    void Grow()
    {
        Page* old = m_pages;
        size_t oldCapacity = m_mask + 1;
        m_mask = oldCapacity * 2 - 1;
        m_pages = static_cast<Page*>(std::calloc(m_mask + 1, sizeof(Page)));
        for (size_t k = 0; k < oldCapacity; ++k)
            if (old[k].key != 0) m_pages[FreeEntry(old[k].key)] = old[k];
        std::free(old);
    }
    Page* m_pages = nullptr;
    size_t m_mask = 0;
    size_t m_size = 0; // entries in use
    PointerSet m_odd;  // pointers off the 16-byte grid
#ifdef VL_KEEP_BLOCK_POINTERS
    PointerSet m_pointers{1024}; // every live block, for the leak checker's eyes only
#endif
};

// Live managed blocks, keyed by the caller's pointer. Recognising a block through
// this table means we never read memory in front of a pointer malloc gave out.
// Both tables are leaked on purpose: blocks may be freed during static destruction.
BlockSet& Live()
{
    static auto* s = new BlockSet(1024);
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

void FreeBlock(void* p)
{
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
