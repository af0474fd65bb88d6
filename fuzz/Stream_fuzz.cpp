// The byte stream: typed reads, blocks, slices, zlib blocks, seeks and hex text
// over bytes from outside (saved games, data-structure texts, packed chunks).
//
// Input: one byte N, then N operation bytes (with their arguments), then the
// stream's content. When N's top bit is set the content is hex text read with
// FromHexString, else raw bytes. Round trips that must hold are checked.
#include "FuzzTarget.h"

#include "Files/Base/Base_Exit.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace
{
// Takes the operations and their arguments in order; zeros once they run out.
struct Ops
{
    const uint8_t* p;
    size_t n;
    uint8_t Byte()
    {
        if (!n) return 0;
        --n;
        return *p++;
    }
    int32_t Int()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }
};

[[noreturn]] void Broken()
{
    __builtin_trap();
}

void ReadSome(CStream* s)
{
    s->ReadInteger();
    s->ReadReal();
    VL_FREE(s->ReadString());
}

// The hex text of the bytes before the position spells those bytes again.
void CheckHexRoundTrip(CStream* s)
{
    char* text = nullptr;
    int32_t n = s->ToHexString(&text);
    if (text)
    {
        CStream back;
        if (!back.FromHexString(text) || back.m_Size != n || n > s->m_Size ||
            std::memcmp(back.m_pBuffer, s->m_pBuffer, static_cast<size_t>(n)) != 0)
            Broken();
        VL_FREE(text);
    }
}

// Deflating the whole stream and inflating it again gives the same bytes.
void CheckZlibRoundTrip(CStream* s)
{
    if (s->m_Size > 65536) return;
    int64_t position = s->m_Position;
    CStream packed;
    if (!packed.CompressFrom(s)) return;
    if (s->m_Position != position) Broken();
    packed.m_Position = 0;
    CStream* out = packed.ZDecompressStream();
    if (!out) Broken();
    if (out->m_Size < s->m_Size ||
        (s->m_Size && std::memcmp(out->m_pBuffer, s->m_pBuffer, static_cast<size_t>(s->m_Size)) != 0))
        Broken();
    CStream::Delete(out);
}

void Run(Ops& ops, CStream* s)
{
    while (ops.n)
    {
        switch (ops.Byte() % 16)
        {
            case 0:
                s->ReadInteger();
                break;
            case 1:
                s->ReadReal();
                break;
            case 2:
                s->ReadBoolean();
                break;
            case 3:
                VL_FREE(s->ReadString());
                break;
            case 4:
                if (CStream* b = s->ReadBlock())
                {
                    ReadSome(b);
                    CStream::Delete(b);
                }
                break;
            case 5:
                if (CStream* z = s->ZDecompressStream())
                {
                    ReadSome(z);
                    CStream::Delete(z);
                }
                break;
            case 6:
            {
                int32_t offset = ops.Int();
                s->Seek(offset, ops.Byte() % 4);
                break;
            }
            case 7:
                s->SetPosition(ops.Int());
                break;
            case 8:
            {
                uint8_t buffer[256];
                int32_t want = static_cast<int8_t>(ops.Byte()); // the caller's buffer bounds n
                int32_t got = s->Read(buffer, want);
                if (got < 0 || got > (want > 0 ? want : 0)) Broken();
                break;
            }
            case 9:
            {
                bool share = ops.Byte() & 1;
                CStream slice;
                if (slice.InitSlice(s, ops.Int(), share)) ReadSome(&slice);
                break;
            }
            case 10:
                CheckHexRoundTrip(s);
                break;
            case 11:
            {
                int32_t seed = ops.Int(), start = ops.Int();
                s->Unscramble(seed, start, ops.Int());
                break;
            }
            case 12:
            {
                uint8_t bytes[8];
                for (uint8_t& b : bytes) b = ops.Byte();
                // Only near the content: a write far past it grows the buffer by
                // design, which is a script's choice and not a reading fault.
                int32_t count = 1 + ops.Byte() % 8;
                if (s->m_Position >= 0 && s->m_Position <= s->m_Size + 64) s->Write(bytes, count);
                break;
            }
            case 13:
                CheckZlibRoundTrip(s);
                break;
            case 14:
                s->FreeBuffer();
                break;
            default:
            {
                char* text = nullptr;
                s->ReadStringInto(&text);
                VL_FREE(text);
                break;
            }
        }
    }
}
} // namespace

VL_FUZZ_TARGET(stream)
{
    Fuzz_Setup();
    if (size == 0 || size > 0x7FFFFFFF) return 0;
    size_t n = data[0] & 0x7F;
    bool hex = data[0] & 0x80;
    if (n > size - 1) n = size - 1;
    Ops ops{data + 1, n};
    const uint8_t* content = data + 1 + n;
    size_t length = size - 1 - n;

    CStream* s = new CStream();
    if (hex)
    {
        // The text ends at its first NUL, as a script's string does.
        auto* text = static_cast<char*>(VL_ALLOC(length + 1, false));
        std::memcpy(text, content, length);
        text[length] = 0;
        s->FromHexString(text);
        VL_FREE(text);
    }
    else if (length)
    {
        s->Write(content, static_cast<int32_t>(length));
        s->SetPosition(0);
    }
    try
    {
        Run(ops, s);
        CheckHexRoundTrip(s);
    }
    catch (const ProcessExit&)
    {
    }
    CStream::Delete(s);
    return 0;
}
