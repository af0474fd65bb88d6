// CStream: the program's one binary buffer. A growable little-endian byte buffer
// with a read/write position, typed reads and writes, hex text, zlib blocks,
// slices of other streams and whole-file load and save. It carries the compressed
// parts of the game file, saved games and the texts of the data-structure containers.
//
// Everything read from a stream may come from a damaged or hostile file, so every
// read is bounded by the size: a read that cannot be satisfied gives its default
// value and raises m_ReadError, which loaders check once at the end of a record.
#pragma once

#include "Platform/MemoryManager.h"

#include <cstdint>

// Inflated blocks stay below this many bytes unless the caller bounds them tighter.
constexpr int64_t Stream_kInflateLimit = static_cast<int64_t>(MemoryManager::kMaxDecodedBlock);

class CStream
{
public:
    uint8_t m_NotOwned = 0;       // 1 when the buffer belongs to another stream (a shared slice); default 0
    int64_t m_Size = 0;           // bytes allocated in the buffer, the bound of every read; default 0
    int64_t m_Position = 0;       // byte offset of the next read or write; default 0
    uint8_t* m_pBuffer = nullptr; // managed block of m_Size bytes, or null; default null
    uint8_t m_ReadError = 0; // 1 once a read was refused or came up short; sticky until cleared; default 0

    // A zero-filled stream of initialSize bytes (no buffer for 0 or less).
    explicit CStream(int32_t initialSize = 0);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // Releases an owned buffer and deletes the stream; null is allowed.
    static void Delete(CStream* s);

    uint8_t* GetBuffer() const { return m_pBuffer; }
    int64_t GetSize() const { return m_Size; }
    int64_t GetPosition() const { return m_Position; }
    void SetPosition(int32_t position) { m_Position = position; }
    // Origin (read as 16 bits) 0: from the start, 1: from the position, 2: from the size;
    // any other origin changes nothing. No clamp. Returns the new position.
    int64_t Seek(int32_t offset, int32_t origin);
    // Bytes between the position and the size; 0 when the position lies outside the buffer.
    int64_t Remaining() const { return (m_Position >= 0 && m_Position < m_Size) ? m_Size - m_Position : 0; }
    // Releases an owned buffer (size 0, position kept); a shared slice is left alone.
    void FreeBuffer();

    // Raw bytes. Write grows the buffer (doubling) and returns n, or 0 when nothing
    // was written (n <= 0, null source, shared slice, negative position, out of memory).
    int32_t Write(const void* source, int32_t n);
    // Copies up to n bytes from the position; returns the count copied.
    int32_t Read(void* destination, int32_t n);
    int32_t ReadBuffer(void* destination, int32_t n) { return Read(destination, n); }

    void WriteInteger(int32_t value);
    void WriteReal(double value);
    void WriteBoolean(uint8_t flag); // stored as 1 only when the flag byte is 1, else 0
    void WriteString(const char* s); // int32 length (0 for null), then the bytes

    // Typed reads give 0 / 0.0 / false, leave the position and raise m_ReadError
    // when fewer bytes than their width remain.
    int32_t ReadInteger();
    double ReadReal();
    bool ReadBoolean();
    // A new managed NUL-terminated string, or null for length 0. A short body gives
    // the bytes that remain (the position moves to the end); a negative length gives
    // null and leaves the position. Both raise m_ReadError.
    char* ReadString();
    // Stores ReadString's result through the pointer (its old string is not released).
    void ReadStringInto(char** target) { *target = ReadString(); }

    // Takes count bytes from other's position into this stream: shared (this stream
    // points into other's buffer, size and position count) or copied through Write.
    // Other's position advances by count. A negative count, or one larger than what
    // remains in other, is refused (false, nothing changes); 0 takes nothing.
    bool InitSlice(CStream* other, int64_t count, bool share);
    bool CopySlice(CStream* other, int64_t count) { return InitSlice(other, count, false); }
    // int32 length n, then a new stream holding a copy of the next n bytes, at position 0.
    // A missing, negative or too large length gives null and leaves the position.
    CStream* ReadBlock();
    // int32 length n, then a zlib stream inside those n bytes: a new stream of the
    // inflated bytes at position 0 (its size may exceed them; the rest is zero), or
    // null when the length is bad or inflating fails. The position moves past the block.
    // A block that inflates to more than expected bytes (a positive count: the size the
    // caller's record gives) fails; with none given the bound is the largest decoded block.
    CStream* ZDecompressStream(int64_t expected = 0);
    // Deflates the whole of other (default level) and writes an int32 length and the
    // compressed block to this stream; other's position is kept. False when zlib fails.
    bool CompressFrom(CStream* other);

    // *text := a new managed text of two uppercase hex digits per byte for the bytes
    // before the position (null when none); returns the number of bytes converted,
    // or the position when it is not positive.
    int32_t ToHexString(char** text);
    // Replaces the content by the bytes the text spells (position 0). An empty or null
    // text changes nothing. A text of odd length or with any character that is not a
    // hex digit is refused: the stream is left empty and the result is false.
    bool FromHexString(const char* text);

    // The bytes before the position go to the file (opened "wb"). False when there is no
    // buffer or the file cannot be opened, written or closed.
    bool SaveToFile(const char* path);
    // Replaces the buffer by the file's bytes from offset on; the position is kept.
    // False (no buffer, size 0) when the file cannot be read or the offset is outside it.
    bool LoadFromFile(const char* path, int32_t offset);

    // Passes the bytes start .. start + length - 1 (length <= 0: up to the size) through
    // the inverse of the substitution built from seed; bytes outside the buffer are skipped.
    void Unscramble(int32_t seed, int32_t start, int32_t length);

private:
    uint8_t* Reserve(int64_t width);
    bool TakeLength(int32_t* length);
    void Detach();
};

// Builds a byte substitution (table) from the seed, and its inverse.
void Stream_BuildScrambleTable(int32_t seed, uint8_t table[256], uint8_t inverse[256]);
// Inflates a zlib stream from input's position into output, 16 KB at a time.
// 0 at the stream end, -3 for damaged or missing data, -4 out of memory, -1 when
// output refuses bytes or they would take its position past limit.
int Stream_Inflate(CStream* input, CStream* output, int64_t limit = Stream_kInflateLimit);
