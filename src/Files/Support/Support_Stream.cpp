#include "Files/Support/Support_Stream.h"

#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

// Typed values are stored by copying their bytes; the format is little-endian.
static_assert(std::endian::native == std::endian::little, "CStream stores values in host byte order");

namespace
{
// The largest block the memory manager can describe; a stream stays below 2 GB.
constexpr int64_t kMaxSize = 0x7fffffff - static_cast<int64_t>(MemoryManager::kHeaderSize);
constexpr int kChunk = 16384;

// Wraps to the low 32 bits, sign-extended: sizes and positions compute in 32 bits.
inline int64_t Low32(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// 0..15 for a hex digit of either case, 0xFF for anything else.
struct HexTable
{
    uint8_t value[256];
    constexpr HexTable() : value()
    {
        for (int i = 0; i < 256; ++i) value[i] = 0xFF;
        for (int i = 0; i < 10; ++i) value['0' + i] = static_cast<uint8_t>(i);
        for (int i = 0; i < 6; ++i)
        {
            value['A' + i] = static_cast<uint8_t>(10 + i);
            value['a' + i] = static_cast<uint8_t>(10 + i);
        }
    }
};
constexpr HexTable kHex;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// File access stays here until callers go through the file layer; names arrive resolved.
bool Stream_WriteFile(const char* path, const uint8_t* data, size_t n)
{
    FILE* f = path ? std::fopen(path, "wb") : nullptr;
    if (!f) return false;
    bool ok = n == 0 || std::fwrite(data, 1, n, f) == n;
    // A full disk often shows only when the buffered tail is flushed.
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

// A new zero-filled managed block of the file's bytes from offset on (null when empty).
bool Stream_ReadFile(const char* path, int64_t offset, uint8_t** data, int64_t* size)
{
    *data = nullptr;
    *size = 0;
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return false;
    bool ok = false;
    long length = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    if (length >= 0 && offset >= 0 && offset <= length && length - offset <= kMaxSize)
    {
        int64_t n = length - offset;
        if (n == 0)
            ok = true;
        else if (std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0)
        {
            auto* p = static_cast<uint8_t*>(VL_ALLOC(static_cast<size_t>(n), true));
            if (p && std::fread(p, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n))
            {
                *data = p;
                *size = n;
                ok = true;
            }
            else
                VL_FREE(p);
        }
    }
    std::fclose(f);
    return ok;
}

voidpf Stream_ZAlloc(voidpf, uInt items, uInt size)
{
    size_t n = static_cast<size_t>(items) * size;
    return n ? VL_ALLOC(n, true) : nullptr;
}

void Stream_ZFree(voidpf, voidpf p)
{
    VL_FREE(p);
}
} // namespace

CStream::CStream(int32_t initialSize)
{
    if (initialSize <= 0) return;
    m_pBuffer = static_cast<uint8_t*>(VL_ALLOC(static_cast<size_t>(initialSize), true));
    m_Size = m_pBuffer ? initialSize : 0;
}

CStream::~CStream()
{
    if (!m_NotOwned) VL_FREE(m_pBuffer);
}

void CStream::Delete(CStream* s)
{
    delete s;
}

int64_t CStream::Seek(int32_t offset, int32_t origin)
{
    switch (static_cast<int16_t>(origin))
    {
        case 0:
            m_Position = offset;
            break;
        case 1:
            m_Position = Low32(Low32(m_Position) + offset);
            break;
        case 2:
            m_Position = Low32(Low32(m_Size) + offset);
            break;
        default:
            break;
    }
    return m_Position;
}

void CStream::FreeBuffer()
{
    if (m_NotOwned) return;
    VL_FREE(m_pBuffer);
    m_pBuffer = nullptr;
    m_Size = 0;
}

// Drops the buffer whether owned or shared, so the stream can take a new one of its own.
void CStream::Detach()
{
    if (!m_NotOwned) VL_FREE(m_pBuffer);
    m_NotOwned = 0;
    m_pBuffer = nullptr;
    m_Size = 0;
}

// Room for width bytes at the position, by the growth rule; null drops the write.
uint8_t* CStream::Reserve(int64_t width)
{
    if (m_NotOwned || m_Position < 0) return nullptr;
    int64_t need = m_Position + width;
    if (need > m_Size)
    {
        if (need > kMaxSize) return nullptr;
        int64_t grown = std::max(std::min(m_Size * 2, kMaxSize), need);
        void* p = VL_REALLOC(m_pBuffer, static_cast<size_t>(grown));
        if (!p) return nullptr;
        m_pBuffer = static_cast<uint8_t*>(p);
        m_Size = grown;
    }
    return m_pBuffer + m_Position;
}

int32_t CStream::Write(const void* source, int32_t n)
{
    if (n <= 0 || !source) return 0;
    // The source may lie in this very buffer, which growing moves.
    const auto* src = static_cast<const uint8_t*>(source);
    int64_t inside = -1;
    if (m_pBuffer && src >= m_pBuffer && src < m_pBuffer + m_Size) inside = src - m_pBuffer;
    uint8_t* dst = Reserve(n);
    if (!dst) return 0;
    if (inside >= 0) src = m_pBuffer + inside;
    std::memmove(dst, src, static_cast<size_t>(n));
    m_Position += n;
    return n;
}

int32_t CStream::Read(void* destination, int32_t n)
{
    if (!destination) return 0;
    int64_t count = std::min<int64_t>(n, Remaining());
    if (count <= 0) return 0;
    std::memcpy(destination, m_pBuffer + m_Position, static_cast<size_t>(count));
    m_Position += count;
    return static_cast<int32_t>(count);
}

void CStream::WriteInteger(int32_t value)
{
    uint8_t* p = Reserve(4);
    if (!p) return;
    std::memcpy(p, &value, 4);
    m_Position += 4;
}

void CStream::WriteReal(double value)
{
    uint8_t* p = Reserve(8);
    if (!p) return;
    std::memcpy(p, &value, 8);
    m_Position += 8;
}

void CStream::WriteBoolean(uint8_t flag)
{
    WriteInteger(flag == 1 ? 1 : 0);
}

void CStream::WriteString(const char* s)
{
    size_t n = s ? std::strlen(s) : 0;
    int32_t length = n > static_cast<size_t>(kMaxSize) ? 0 : static_cast<int32_t>(n);
    WriteInteger(length);
    Write(s, length);
}

int32_t CStream::ReadInteger()
{
    int32_t v = 0;
    if (Remaining() < 4)
    {
        m_ReadError = 1;
        return 0;
    }
    std::memcpy(&v, m_pBuffer + m_Position, 4);
    m_Position += 4;
    return v;
}

double CStream::ReadReal()
{
    double v = 0.0;
    if (Remaining() < 8)
    {
        m_ReadError = 1;
        return 0.0;
    }
    std::memcpy(&v, m_pBuffer + m_Position, 8);
    m_Position += 8;
    return v;
}

bool CStream::ReadBoolean()
{
    return ReadInteger() != 0;
}

char* CStream::ReadString()
{
    int64_t start = m_Position;
    int32_t n = 0;
    if (Remaining() < 4)
    {
        // What is left forms the low bytes of the length.
        m_ReadError = 1;
        uint8_t bytes[4] = {0, 0, 0, 0};
        Read(bytes, 4);
        std::memcpy(&n, bytes, 4);
    }
    else
    {
        std::memcpy(&n, m_pBuffer + m_Position, 4);
        m_Position += 4;
    }
    if (n == 0) return nullptr;
    if (n < 0)
    {
        m_ReadError = 1;
        m_Position = start;
        return nullptr;
    }
    // Allocate only what the data can fill: a damaged length must not reserve gigabytes.
    int64_t avail = Remaining();
    if (avail < n) m_ReadError = 1;
    int64_t take = std::min<int64_t>(n, avail);
    auto* s = static_cast<char*>(VL_ALLOC(static_cast<size_t>(take) + 1, true));
    if (!s) return nullptr;
    Read(s, static_cast<int32_t>(take));
    return s;
}

bool CStream::InitSlice(CStream* other, int64_t count, bool share)
{
    if (!other || other == this || count < 0 || count > other->Remaining()) return false;
    uint8_t* from = count ? other->m_pBuffer + other->m_Position : nullptr;
    if (share)
    {
        Detach();
        m_NotOwned = 1;
        m_pBuffer = from;
        m_Size = count;
        m_Position = count;
    }
    else
    {
        // A shared buffer must never be resized here; take a buffer of our own.
        if (m_NotOwned)
        {
            Detach();
            m_Position = 0;
        }
        if (count && Write(from, static_cast<int32_t>(count)) != count) return false;
    }
    other->m_Position += count;
    return true;
}

// An int32 length at the position that the rest of the stream can hold.
bool CStream::TakeLength(int32_t* length)
{
    int64_t start = m_Position;
    int32_t n = ReadInteger();
    if (m_Position == start || n < 0 || n > Remaining())
    {
        m_ReadError = 1;
        m_Position = start;
        *length = n;
        return false;
    }
    *length = n;
    return true;
}

CStream* CStream::ReadBlock()
{
    int32_t n = 0;
    if (!TakeLength(&n)) return nullptr;
    int64_t start = m_Position - 4;
    auto* block = new CStream();
    if (!block->InitSlice(this, n, false))
    {
        delete block;
        m_Position = start;
        return nullptr;
    }
    block->m_Position = 0;
    return block;
}

int Stream_Inflate(CStream* input, CStream* output, int64_t limit)
{
    z_stream zs{};
    zs.zalloc = Stream_ZAlloc;
    zs.zfree = Stream_ZFree;
    if (inflateInit(&zs) != Z_OK) return Z_MEM_ERROR;
    uint8_t out[kChunk];
    int result = Z_DATA_ERROR;
    for (;;)
    {
        int64_t take = std::min<int64_t>(kChunk, input->Remaining());
        if (take <= 0)
        {
            result = Z_DATA_ERROR;
            break;
        }
        // zlib reads the input in place; only the output goes through a chunk.
        zs.next_in = input->m_pBuffer + input->m_Position;
        zs.avail_in = static_cast<uInt>(take);
        input->m_Position += take;
        int r;
        do
        {
            zs.next_out = out;
            zs.avail_out = kChunk;
            r = inflate(&zs, Z_NO_FLUSH);
            if (r == Z_NEED_DICT) r = Z_DATA_ERROR;
            if (r == Z_DATA_ERROR || r == Z_MEM_ERROR) break;
            int32_t have = kChunk - static_cast<int32_t>(zs.avail_out);
            // A few bytes of input can name gigabytes of output; stop at the bound.
            if (output->m_Position + have > limit || output->Write(out, have) != have)
            {
                r = -1;
                break;
            }
        } while (zs.avail_out == 0 && r != Z_STREAM_END);
        if (r == Z_STREAM_END)
        {
            result = Z_OK;
            break;
        }
        if (r == Z_DATA_ERROR || r == Z_MEM_ERROR || r == -1)
        {
            result = r;
            break;
        }
    }
    inflateEnd(&zs);
    return result;
}

CStream* CStream::ZDecompressStream(int64_t expected)
{
    int32_t n = 0;
    if (!TakeLength(&n))
    {
        g_pConsole->Output("ZDecompressStream: bad block length %d with %d bytes left\n", n,
                           static_cast<int32_t>(Remaining()));
        return nullptr;
    }
    CStream slice;
    slice.InitSlice(this, n, true);
    slice.m_Position = 0;
    g_pConsole->Output("ZDecompressStream %d\n", n);
    // Growth by doubling keeps the buffer below twice the bound.
    int64_t limit = expected > 0 ? std::min(expected, Stream_kInflateLimit) : Stream_kInflateLimit;
    auto* out = new CStream();
    int result = Stream_Inflate(&slice, out, limit);
    if (result != Z_OK)
    {
        if (result == -1)
            g_pConsole->Output("ZDecompressStream: block inflates past %lld bytes\n",
                               static_cast<long long>(limit));
        delete out;
        return nullptr;
    }
    g_pConsole->Output("Done ZDecompressStream\n");
    out->m_Position = 0;
    return out;
}

bool CStream::CompressFrom(CStream* other)
{
    if (!other) return false;
    z_stream zs{};
    zs.zalloc = Stream_ZAlloc;
    zs.zfree = Stream_ZFree;
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
    int64_t saved = other->m_Position;
    other->m_Position = 0;
    CStream packed;
    uint8_t out[kChunk];
    bool ok = true;
    int flush;
    do
    {
        int64_t take = std::min<int64_t>(kChunk, other->Remaining());
        zs.next_in = take ? other->m_pBuffer + other->m_Position : nullptr;
        zs.avail_in = static_cast<uInt>(take);
        other->m_Position += take;
        flush = other->Remaining() == 0 ? Z_FINISH : Z_NO_FLUSH;
        do
        {
            zs.next_out = out;
            zs.avail_out = kChunk;
            if (deflate(&zs, flush) == Z_STREAM_ERROR) ok = false;
            int32_t have = kChunk - static_cast<int32_t>(zs.avail_out);
            if (packed.Write(out, have) != have) ok = false;
        } while (ok && zs.avail_out == 0);
    } while (ok && flush != Z_FINISH);
    deflateEnd(&zs);
    other->m_Position = saved;
    if (!ok) return false;
    // The block length is the packed stream's allocated size; its zero tail is ignored on read.
    WriteInteger(static_cast<int32_t>(packed.m_Size));
    packed.m_Position = 0;
    return Write(packed.m_pBuffer, static_cast<int32_t>(packed.m_Size)) == packed.m_Size;
}

int32_t CStream::ToHexString(char** text)
{
    *text = nullptr;
    if (m_Position <= 0) return static_cast<int32_t>(m_Position);
    int64_t n = std::min(m_Position, m_Size);
    if (n <= 0) return 0;
    auto* t = static_cast<char*>(VL_ALLOC(static_cast<size_t>(n) * 2 + 1, false));
    if (!t) return 0;
    for (int64_t i = 0; i < n; ++i)
    {
        t[2 * i] = kHexDigits[m_pBuffer[i] >> 4];
        t[2 * i + 1] = kHexDigits[m_pBuffer[i] & 15];
    }
    t[2 * n] = 0;
    *text = t;
    return static_cast<int32_t>(n);
}

bool CStream::FromHexString(const char* text)
{
    size_t length = text ? std::strlen(text) : 0;
    if (length == 0) return true;
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    // An odd last digit has no partner and is ignored; any other non-digit refuses the text.
    size_t pairs = length / 2;
    bool valid = pairs <= static_cast<size_t>(kMaxSize);
    for (size_t i = 0; valid && i < 2 * pairs; ++i) valid = kHex.value[t[i]] != 0xFF;
    Detach();
    m_Position = 0;
    if (!valid || pairs == 0) return valid;
    int64_t n = static_cast<int64_t>(pairs);
    m_pBuffer = static_cast<uint8_t*>(VL_ALLOC(static_cast<size_t>(n), false));
    if (!m_pBuffer) return false;
    m_Size = n;
    for (int64_t i = 0; i < n; ++i)
        m_pBuffer[i] = static_cast<uint8_t>(kHex.value[t[2 * i]] << 4 | kHex.value[t[2 * i + 1]]);
    return true;
}

bool CStream::SaveToFile(const char* path)
{
    if (!m_pBuffer) return false;
    int64_t n = std::clamp<int64_t>(m_Position, 0, m_Size);
    return Stream_WriteFile(path, m_pBuffer, static_cast<size_t>(n));
}

bool CStream::LoadFromFile(const char* path, int32_t offset)
{
    Detach();
    return Stream_ReadFile(path, offset, &m_pBuffer, &m_Size);
}

void Stream_BuildScrambleTable(int32_t seed, uint8_t table[256], uint8_t inverse[256])
{
    // A shuffle driven by a private copy of the program's generator, so the global
    // random sequence of a game is not disturbed.
    uint32_t state = static_cast<uint32_t>(seed);
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    for (int i = 255; i > 0; --i)
    {
        state = state * 214013u + 2531011u;
        int j = static_cast<int>((state >> 16) & 0x7fff) % (i + 1);
        std::swap(table[i], table[j]);
    }
    for (int i = 0; i < 256; ++i) inverse[table[i]] = static_cast<uint8_t>(i);
}

void CStream::Unscramble(int32_t seed, int32_t start, int32_t length)
{
    uint8_t table[256], inverse[256];
    Stream_BuildScrambleTable(seed, table, inverse);
    int64_t from = std::max<int64_t>(start, 0);
    int64_t to = length <= 0 ? m_Size : std::min<int64_t>(m_Size, static_cast<int64_t>(start) + length);
    if (!m_pBuffer) return;
    for (int64_t i = from; i < to; ++i) m_pBuffer[i] = inverse[m_pBuffer[i]];
}
