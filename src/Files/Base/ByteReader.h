// Bounds-checked little-endian reads over a byte buffer that stays loaded
// (the game file, a side file). Every offset, size and string read from
// outside bytes goes through here; a read that does not fit fails.
#pragma once

#include <cstdint>
#include <cstring>

struct ByteReader
{
    const uint8_t* data = nullptr; // first byte of the buffer (not owned)
    uint32_t size = 0;             // bytes in the buffer

    ByteReader() = default;
    ByteReader(const void* d, uint32_t n) : data(static_cast<const uint8_t*>(d)), size(n) {}

    bool Has(uint32_t offset, uint32_t length) const { return offset <= size && length <= size - offset; }

    template <typename T> bool Read(uint32_t offset, T& out) const
    {
        if (!Has(offset, sizeof(T))) return false;
        std::memcpy(&out, data + offset, sizeof(T)); // little-endian host
        return true;
    }
    bool U8(uint32_t o, uint8_t& v) const { return Read(o, v); }
    bool U16(uint32_t o, uint16_t& v) const { return Read(o, v); }
    bool I16(uint32_t o, int16_t& v) const { return Read(o, v); }
    bool U32(uint32_t o, uint32_t& v) const { return Read(o, v); }
    bool I32(uint32_t o, int32_t& v) const { return Read(o, v); }
    bool F32(uint32_t o, float& v) const { return Read(o, v); }
    bool F64(uint32_t o, double& v) const { return Read(o, v); }

    // The NUL-terminated text at offset, or null when it does not end inside the buffer.
    const char* CString(uint32_t offset) const
    {
        if (offset >= size) return nullptr;
        const void* end = std::memchr(data + offset, 0, size - offset);
        return end ? reinterpret_cast<const char*>(data + offset) : nullptr;
    }

    // A view of [offset, offset + length); an empty view (size 0, data null) when it does not fit.
    ByteReader Sub(uint32_t offset, uint32_t length) const
    {
        if (!Has(offset, length)) return ByteReader();
        return ByteReader(data + offset, length);
    }

    const uint8_t* At(uint32_t offset, uint32_t length) const
    {
        return Has(offset, length) ? data + offset : nullptr;
    }

    // Offset of a pointer that lies inside the buffer (for keeping offsets, not pointers).
    bool OffsetOf(const void* p, uint32_t& out) const
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        if (!data || b < data || b > data + size) return false;
        out = static_cast<uint32_t>(b - data);
        return true;
    }
};
