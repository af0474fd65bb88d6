/*
 * Checks CStream, a growable byte buffer with a position, by writing bytes, moving the position
 * and comparing what comes back: content, size, position and m_ReadError. The tests go from growth
 * and typed values through seeking, slices and hex text to zlib blocks, files and byte
 * substitution, with damaged input in several of them. Fill loads a stream and rewinds it,
 * Contents copies out its full size, and ConsoleCapture collects the console text that the
 * decompression tests compare. Strings and hex text returned by a stream are released with
 * VL_FREE, streams returned by pointer with CStream::Delete.
 */
#include "Files/Support/Support_Stream.h"

#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Takes the full size, not just the bytes before the position, so zero bytes left by growth show
// up in comparisons.
Bytes Contents(const CStream& s)
{
    return Bytes(s.m_pBuffer, s.m_pBuffer + s.m_Size);
}

// A stream holding exactly these bytes, positioned at 0.
void Fill(CStream& s, const Bytes& b)
{
    // The size comes out exact on a fresh stream, because growing from 0 takes just what the write
    // needs. A stream that was already larger would keep its old tail.
    s.Write(b.data(), static_cast<int32_t>(b.size()));
    s.SetPosition(0);
}

// Deterministic bytes that do not compress, so deflate works across many chunks.
Bytes Noise(size_t n)
{
    Bytes b(n);
    uint32_t x = 12345;
    for (auto& c : b)
    {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on each host. The top
        // byte is used because the low bits of such a generator repeat after short periods.
        x = x * 1664525u + 1013904223u;
        c = static_cast<uint8_t>(x >> 24);
    }
    return b;
}

// Collects console text while in scope. The tap holds this object's address, so the object must
// not be copied or moved, and the destructor removes the tap before the string is gone.
struct ConsoleCapture
{
    std::string text;
    ConsoleCapture()
    {
        Console_SetTap([](const char* t, void* u) { static_cast<ConsoleCapture*>(u)->text += t; }, this);
    }
    ~ConsoleCapture() { Console_SetTap(nullptr, nullptr); }
};

// Gives an empty folder, wiping what an earlier run left. Tests need different names, since a
// second call with the same name deletes the first caller's files.
std::filesystem::path TempFolder(const char* name)
{
    auto p = std::filesystem::path(testing::TempDir()) / ("vl_stream_" + std::string(name));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

TEST(StreamGrowth, DoublesOrTakesWhatTheWriteNeedsAndZeroFills)
{
    CStream empty;
    empty.WriteInteger(7);
    EXPECT_EQ(empty.GetSize(), 4);
    EXPECT_EQ(empty.GetPosition(), 4);
    EXPECT_EQ(Contents(empty), (Bytes{7, 0, 0, 0}));

    CStream three(3);
    EXPECT_EQ(Contents(three), (Bytes{0, 0, 0}));
    // From the end of the 3 bytes the integer needs 7, more than the doubled 6, so the size
    // becomes exactly 7.
    three.SetPosition(3);
    three.WriteInteger(0x04030201);
    EXPECT_EQ(three.GetSize(), 7);
    EXPECT_EQ(Contents(three), (Bytes{0, 0, 0, 1, 2, 3, 4}));

    // Doubling: 7 -> 14; a write that needs more takes exactly what it needs.
    three.WriteInteger(-1);
    EXPECT_EQ(three.GetSize(), 14);
    // The position is 11, so 8 more bytes need 19; doubling 14 to 28 covers that.
    three.WriteReal(2.0);
    EXPECT_EQ(three.GetSize(), 28);
    // A position past the end is allowed. The flag takes bytes 60 to 63, and the 64 needed is more
    // than the doubled 56.
    three.SetPosition(60);
    three.WriteBoolean(1);
    EXPECT_EQ(three.GetSize(), 64);
    // The gap and the bytes past the last write read back as zero.
    three.SetPosition(19);
    uint8_t tail[64];
    // 64 - 19 = 45 bytes remain, so the read is cut short: 41 zeros for offsets 19 to 59, then the
    // four bytes of the flag.
    EXPECT_EQ(three.Read(tail, 64), 45);
    EXPECT_EQ(Bytes(tail, tail + 41), Bytes(41, 0));
    EXPECT_EQ(Bytes(tail + 41, tail + 45), (Bytes{1, 0, 0, 0}));

    // Writing from the stream's own buffer while it grows copies the right bytes.
    CStream self;
    Fill(self, {1, 2, 3, 4});
    // At the end of a full 4-byte buffer the next write has to grow it, and growth can move the
    // memory that the source pointer refers to.
    self.Seek(0, 2);
    EXPECT_EQ(self.Write(self.GetBuffer(), 4), 4);
    EXPECT_EQ(Contents(self), (Bytes{1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST(StreamTyped, EveryWriteReadsBackWithItsEncoding)
{
    const int32_t ints[] = {0, 1, -1, std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max()};
    const double reals[] = {0.0, -0.0, 1.5, -1e300, 5e-324, std::numeric_limits<double>::infinity()};
    // The bytes above 0x7F, including ones that are not valid UTF-8, show that text passes through
    // unconverted.
    const char* strings[] = {nullptr, "", "a", "caf\xc3\xa9 \xff\x80",
                             "a longer string that makes the buffer grow"};
    CStream s;
    for (int32_t v : ints) s.WriteInteger(v);
    for (double v : reals) s.WriteReal(v);
    s.WriteReal(std::nan(""));
    for (uint8_t f : {1, 0, 2, 255}) s.WriteBoolean(f);
    for (const char* t : strings) s.WriteString(t);
    const uint8_t raw[] = {9, 8, 7};
    EXPECT_EQ(s.Write(raw, 3), 3);
    int64_t written = s.GetPosition();

    s.SetPosition(0);
    for (int32_t v : ints) EXPECT_EQ(s.ReadInteger(), v);
    for (double v : reals)
    {
        double r = s.ReadReal();
        // Compares the bits, because == takes 0.0 and -0.0 as equal.
        EXPECT_EQ(std::memcmp(&r, &v, 8), 0) << v;
    }
    EXPECT_TRUE(std::isnan(s.ReadReal()));
    // Only a flag byte of exactly 1 is stored as true.
    EXPECT_TRUE(s.ReadBoolean());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(s.ReadBoolean());
    for (const char* t : strings)
    {
        char* r = s.ReadString();
        // Null and the empty string are both stored as length 0, so a reader can't tell them apart
        // and gets null for either.
        if (!t || !*t)
            EXPECT_EQ(r, nullptr);
        else
            EXPECT_STREQ(r, t);
        VL_FREE(r);
    }
    uint8_t back[3] = {};
    EXPECT_EQ(s.ReadBuffer(back, 3), 3);
    EXPECT_EQ(Bytes(back, back + 3), Bytes(raw, raw + 3));
    EXPECT_EQ(s.GetPosition(), written);
    EXPECT_EQ(s.m_ReadError, 0);

    // The exact little-endian layout, 32-bit wide whatever the host's long is.
    CStream e;
    e.WriteInteger(-2);
    e.WriteReal(1.0);
    e.WriteBoolean(1);
    e.WriteString("hi");
    e.WriteString(nullptr);
    // The last length ends at 16 + 4 + 2 + 4 = 26, over the 24 available, so the size doubles to
    // 48.
    EXPECT_EQ(e.GetSize(), 48);                                      // 4, 12, 24, then 48 for the last length
    const Bytes expect{0xFE, 0xFF, 0xFF, 0xFF,                       // -2
                       0,    0,    0,    0,    0,   0,   0xF0, 0x3F, // 1.0
                       1,    0,    0,    0,                          // true
                       2,    0,    0,    0,    'h', 'i', 0,    0,    0, 0}; // "hi", null
    EXPECT_EQ(Bytes(e.m_pBuffer, e.m_pBuffer + 26), expect);
    char* into = nullptr;
    // Offset 16 is the string's length field, after 4 bytes for the integer, 8 for the real and 4
    // for the flag.
    e.SetPosition(16);
    e.ReadStringInto(&into);
    EXPECT_STREQ(into, "hi");
    // Two characters plus the terminator, which is added on reading and is not stored in the
    // stream.
    EXPECT_EQ(MemoryManager::GetSize(into), 3);
    VL_FREE(into);
}

TEST(StreamTyped, ShortReadsGiveTheDefaultAndKeepThePosition)
{
    struct Case
    {
        Bytes bytes;
        int32_t position;
    };
    // Fewer than four bytes between the position and the size, or a position outside the buffer.
    const Case cases[] = {
        {{}, 0}, {{1, 2, 3}, 0}, {{1, 2, 3, 4}, 2}, {{1, 2, 3, 4}, 9}, {{1, 2, 3, 4, 5, 6, 7, 8}, -4}};
    for (const Case& c : cases)
    {
        CStream s;
        Fill(s, c.bytes);
        s.SetPosition(c.position);
        // A failed read leaves the position alone, so the three typed reads meet the same shortage
        // one after another.
        EXPECT_EQ(s.ReadInteger(), 0);
        EXPECT_FALSE(s.ReadBoolean());
        EXPECT_EQ(s.ReadReal(), 0.0);
        EXPECT_EQ(s.m_ReadError, 1);
        EXPECT_EQ(s.GetPosition(), c.position);
        EXPECT_EQ(s.GetSize(), static_cast<int64_t>(c.bytes.size()));
        uint8_t b[8];
        // Read hands over what is left when that is less than asked, unlike the typed reads, so 0
        // is expected just for positions outside the data.
        if (c.position < 0 || c.position >= static_cast<int32_t>(c.bytes.size()))
        {
            EXPECT_EQ(s.Read(b, 8), 0);
        }
    }
    // Seven bytes: too few for a real, enough for an integer.
    CStream seven;
    Fill(seven, {1, 2, 3, 4, 5, 6, 7});
    // The failed real consumes nothing, so the integer still starts at offset 0.
    EXPECT_EQ(seven.ReadReal(), 0.0);
    EXPECT_EQ(seven.ReadInteger(), 0x04030201);

    // A write at a negative position is refused rather than landing before the buffer.
    CStream w(8);
    // Four bytes at -4 would end right at the buffer's start, so a check of the end alone would
    // let them through.
    w.SetPosition(-4);
    w.WriteInteger(1);
    EXPECT_EQ(w.Write("ab", 2), 0);
    EXPECT_EQ(Contents(w), Bytes(8, 0));
}

TEST(StreamTyped, ReadStringOnDamagedLengths)
{
    // Only the two bytes 02 00 remain: length 2, nothing to read, an empty string.
    CStream a;
    Fill(a, {2, 0});
    // The length field accepts a partial read, unlike ReadInteger, which gives 0 for two bytes.
    // The result is an allocated empty string, not null, and has to be freed.
    char* s = a.ReadString();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "");
    EXPECT_EQ(a.GetPosition(), 2);
    EXPECT_EQ(a.m_ReadError, 1);
    VL_FREE(s);

    // An absurd length takes what remains without reserving the claimed size.
    CStream b;
    // The length reads as 2147483647 with three bytes left: the allocation is 3 plus a terminator,
    // and the position ends at 4 + 3 = 7.
    Fill(b, {0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'});
    s = b.ReadString();
    EXPECT_STREQ(s, "abc");
    EXPECT_EQ(MemoryManager::GetSize(s), 4);
    EXPECT_EQ(b.GetPosition(), 7);
    EXPECT_EQ(b.m_ReadError, 1);
    VL_FREE(s);

    // A negative length is refused and the position stays.
    CStream c;
    Fill(c, {0xFE, 0xFF, 0xFF, 0xFF, 'a', 'b'});
    EXPECT_EQ(c.ReadString(), nullptr);
    EXPECT_EQ(c.GetPosition(), 0);
    EXPECT_EQ(c.m_ReadError, 1);

    // Zero length: null, and not an error.
    CStream d;
    Fill(d, {0, 0, 0, 0});
    EXPECT_EQ(d.ReadString(), nullptr);
    EXPECT_EQ(d.m_ReadError, 0);
}

TEST(StreamSeek, OriginsAndWrapping)
{
    struct Case
    {
        int32_t start, offset, origin;
        int64_t expect;
    };
    // With size 10, start 3 and offset 5, origin 0 counts from the beginning (5), 1 from the
    // position (8) and 2 from the size (15). Other origins leave the position as it is; 0x10001
    // works as 1 because its low 16 bits are 1. Results outside the buffer are allowed, and
    // 0x7fffffff + 1 wraps to the smallest 32-bit value.
    const Case cases[] = {
        {3, 5, 0, 5},
        {3, 5, 1, 8},
        {3, 5, 2, 15},
        {3, -12, 2, -2},
        {3, 5, 3, 3},
        {3, 5, -1, 3},
        {3, 5, 0x10001, 8}, // the origin is read as 16 bits
        {0x7fffffff, 1, 1, std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases)
    {
        CStream s(10);
        s.SetPosition(c.start);
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.expect) << c.offset << " " << c.origin;
        EXPECT_EQ(s.GetPosition(), c.expect);
    }
}

TEST(StreamSlices, BlocksAndSlicesStayWithinTheData)
{
    // length 3, "abc", then a trailing integer
    CStream src;
    Fill(src, {3, 0, 0, 0, 'a', 'b', 'c', 9, 0, 0, 0});
    // ReadBlock returns a separate stream that the caller releases, and leaves src at 4 + 3 = 7,
    // where the integer 9 begins.
    CStream* block = src.ReadBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Contents(*block), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(block->GetPosition(), 0);
    EXPECT_EQ(src.ReadInteger(), 9);
    CStream::Delete(block);
    // Delete accepts null, which the inflate-bound test relies on when no stream came back.
    CStream::Delete(nullptr);

    // A zero-length block is an empty stream and consumes only its length.
    CStream zero;
    Fill(zero, {0, 0, 0, 0, 5, 0, 0, 0});
    block = zero.ReadBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetSize(), 0);
    EXPECT_EQ(block->GetBuffer(), nullptr);
    EXPECT_EQ(zero.ReadInteger(), 5);
    CStream::Delete(block);

    // In turn: length 4 with 3 bytes left, length -1, the smallest 32-bit integer, and a length
    // field cut to two bytes. ReadBlock does not shorten a block the way ReadString shortens a
    // string; it returns null with the position still at the length.
    const Bytes hostile[] = {
        {4, 0, 0, 0, 'a', 'b', 'c'}, {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, {0, 0, 0, 0x80}, {3, 0}};
    for (const Bytes& b : hostile)
    {
        CStream h;
        Fill(h, b);
        EXPECT_EQ(h.ReadBlock(), nullptr);
        EXPECT_EQ(h.GetPosition(), 0);
        EXPECT_EQ(h.m_ReadError, 1);
    }

    // Slices: copied or shared, refused when negative or longer than what remains.
    CStream other;
    Fill(other, {1, 2, 3, 4, 5, 6});
    other.SetPosition(2);
    CStream copy;
    // At position 2 of 6 four bytes remain, so 5 is too long. A refusal must not move the source's
    // position.
    EXPECT_FALSE(copy.CopySlice(&other, 5));
    EXPECT_FALSE(copy.CopySlice(&other, -1));
    EXPECT_EQ(other.GetPosition(), 2);
    EXPECT_TRUE(copy.CopySlice(&other, 0));
    EXPECT_EQ(copy.GetSize(), 0);
    EXPECT_EQ(other.GetPosition(), 2);
    EXPECT_TRUE(copy.CopySlice(&other, 2));
    EXPECT_EQ(Contents(copy), (Bytes{3, 4}));
    // A copied slice is left positioned at its end, unlike a stream from ReadBlock, so a reader
    // has to rewind it first.
    EXPECT_EQ(copy.GetPosition(), 2);
    EXPECT_EQ(other.GetPosition(), 4);

    {
        CStream shared(16); // its own buffer is released when it becomes a slice
        // Passing true makes the slice point into other's buffer at position 4 instead of copying.
        // The memory still belongs to other, which must outlive the slice and keep its buffer in
        // place meanwhile.
        EXPECT_TRUE(shared.InitSlice(&other, 2, true));
        EXPECT_EQ(shared.m_NotOwned, 1);
        EXPECT_EQ(shared.GetBuffer(), other.GetBuffer() + 4);
        EXPECT_EQ(shared.GetSize(), 2);
        EXPECT_EQ(shared.GetPosition(), 2);
        EXPECT_EQ(other.GetPosition(), 6);
        // A shared slice is never written, resized or released.
        shared.SetPosition(0);
        shared.WriteInteger(0x7777);
        EXPECT_EQ(shared.Write("x", 1), 0);
        shared.FreeBuffer();
        EXPECT_EQ(shared.GetSize(), 2);
        EXPECT_EQ(Contents(other), (Bytes{1, 2, 3, 4, 5, 6}));
        // Copying into a former slice gives it a buffer of its own.
        other.SetPosition(0);
        EXPECT_TRUE(shared.CopySlice(&other, 3));
        // The flag has to go back to 0 along with the new buffer, or the stream would refuse
        // writes to memory it owns and never release it.
        EXPECT_EQ(shared.m_NotOwned, 0);
        EXPECT_EQ(Contents(shared), (Bytes{1, 2, 3}));
    }
    EXPECT_EQ(Contents(other), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(StreamHex, BothWays)
{
    CStream s;
    Fill(s, {0x0A, 0xFF});
    // Starts as a non-null junk value, so the null check below proves that ToHexString sets the
    // result even when it converts nothing.
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(s.ToHexString(&text), 0); // position 0: nothing converted
    EXPECT_EQ(text, nullptr);
    // The bytes before the position are converted, and the return value counts bytes, not digits:
    // 2 for the four digits 0AFF.
    s.SetPosition(2);
    EXPECT_EQ(s.ToHexString(&text), 2);
    EXPECT_STREQ(text, "0AFF");
    VL_FREE(text);
    // A position past the size converts only the bytes that exist.
    s.SetPosition(50);
    EXPECT_EQ(s.ToHexString(&text), 2);
    EXPECT_STREQ(text, "0AFF");
    VL_FREE(text);

    EXPECT_TRUE(s.FromHexString("0aff"));
    EXPECT_EQ(Contents(s), (Bytes{0x0A, 0xFF}));
    EXPECT_EQ(s.GetPosition(), 0);

    // Every byte value survives the round trip.
    CStream all;
    for (int i = 0; i < 256; ++i)
    {
        uint8_t b = static_cast<uint8_t>(i);
        all.Write(&b, 1);
    }
    ASSERT_EQ(all.ToHexString(&text), 256);
    CStream back;
    EXPECT_TRUE(back.FromHexString(text));
    VL_FREE(text);
    EXPECT_EQ(Contents(back), Contents(all));

    // An odd last digit has no partner and is ignored.
    const std::pair<const char*, Bytes> odd[] = {
        {"41424", {0x41, 0x42}}, {"4142434", {0x41, 0x42, 0x43}}, {"4142Z", {0x41, 0x42}}, {"7", {}}};
    for (const auto& [t, expect] : odd)
    {
        CStream o;
        Fill(o, {1, 2, 3});
        o.SetPosition(2);
        EXPECT_TRUE(o.FromHexString(t)) << t;
        EXPECT_EQ(Contents(o), expect) << t;
        EXPECT_EQ(o.GetPosition(), 0) << t;
    }

    // Empty text changes nothing.
    EXPECT_TRUE(back.FromHexString(""));
    EXPECT_TRUE(back.FromHexString(nullptr));
    EXPECT_EQ(back.GetSize(), 256);
}

TEST(StreamHex, DamagedTextIsRefusedAndLeavesTheStreamEmpty)
{
    // Signs, spaces and an 0x prefix are here because number parsers such as strtol accept them,
    // while this format needs two hex digits in each pair. The text "41 42" splits into 41 and
    // then a space with 4.
    const char* bad[] = {"ZZ", "4G", "41 42", "-1", "0x41", "41\xc3\xa9", "4142Z3"};
    for (const char* t : bad)
    {
        CStream s;
        Fill(s, {1, 2, 3});
        EXPECT_FALSE(s.FromHexString(t)) << t;
        EXPECT_EQ(s.GetSize(), 0) << t;
        EXPECT_EQ(s.GetBuffer(), nullptr) << t;
        EXPECT_EQ(s.ReadInteger(), 0);
    }
}

TEST(StreamZlib, CompressAndDecompressRoundTrip)
{
    Bytes text;
    for (int i = 0; i < 5000; ++i)
    {
        std::string line = "instance " + std::to_string(i) + " stepped\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    const Bytes noise = Noise(100000);
    const Bytes* payloads[] = {&text, &noise, nullptr};
    for (const Bytes* payload : payloads)
    {
        CStream source;
        if (payload) Fill(source, *payload);
        // CompressFrom takes the whole source whatever its position, and must leave that position
        // at 3.
        source.SetPosition(3);
        CStream packed;
        // Markers on both sides show that compression writes at the current position and that
        // decompression stops right behind the block. The layout is marker, 4-byte length, zlib
        // data, marker, so the second marker starts at 8 + blockLength.
        packed.WriteInteger(0x1234);
        ASSERT_TRUE(packed.CompressFrom(&source));
        EXPECT_EQ(source.GetPosition(), 3);
        packed.WriteInteger(0x5678);

        packed.SetPosition(0);
        EXPECT_EQ(packed.ReadInteger(), 0x1234);
        int32_t blockLength = packed.ReadInteger();
        // Back to the length field, which ZDecompressStream reads for itself.
        packed.SetPosition(4);
        ConsoleCapture log;
        CStream* out = packed.ZDecompressStream();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(log.text,
                  "ZDecompressStream " + std::to_string(blockLength) + "\nDone ZDecompressStream\n");
        EXPECT_EQ(packed.GetPosition(), 8 + blockLength);
        EXPECT_EQ(packed.ReadInteger(), 0x5678);
        EXPECT_EQ(out->GetPosition(), 0);
        size_t n = payload ? payload->size() : 0;
        ASSERT_GE(out->GetSize(), static_cast<int64_t>(n));
        if (payload)
        {
            EXPECT_EQ(Bytes(out->m_pBuffer, out->m_pBuffer + n), *payload);
        }
        // Growth may leave a zero tail past the inflated bytes.
        for (int64_t i = static_cast<int64_t>(n); i < out->GetSize(); ++i) ASSERT_EQ(out->m_pBuffer[i], 0);
        CStream::Delete(out);
    }
}

TEST(StreamZlib, ReadsABlockCompressedByAnotherZlibUser)
{
    // python3: payload = the lines below for i in range(2500); z = zlib.compress(payload, 9);
    // file = int32 (len(z) + 6), z, six zero bytes, int32 0x600D.
    std::string expect;
    char line[96];
    for (int i = 0; i < 2500; ++i)
    {
        // The expressions and the format must match those the stored block was made from, or the
        // comparison fails.
        std::snprintf(line, sizeof line, "room %d: instance %d at (%d,%d)\n", i, i * 7 % 1000, i * 13 % 640,
                      i * 17 % 480);
        expect += line;
    }
    CStream file;
    ASSERT_TRUE(file.LoadFromFile(VL_TEST_DATA_DIR "/stream/python_block.bin", 0));
    // By the recipe above: 4 for the length, 21528 of zlib data, 6 zero bytes and 4 for the last
    // integer.
    ASSERT_EQ(file.GetSize(), 21542);
    CStream* out = file.ZDecompressStream();
    ASSERT_NE(out, nullptr);
    ASSERT_GE(out->GetSize(), static_cast<int64_t>(expect.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out->m_pBuffer), expect.size()), expect);
    // The bytes after the zlib stream's end belong to the block and are skipped with it.
    EXPECT_EQ(file.ReadInteger(), 0x600D);
    EXPECT_EQ(file.m_ReadError, 0);
    CStream::Delete(out);
}

TEST(StreamZlib, DamagedBlocksFailCleanly)
{
    CStream good;
    CStream plain;
    // Noise stays long when packed, so the cut at 20000 and the changes at offsets 100 and 101
    // fall inside the zlib data.
    Fill(plain, Noise(40000));
    good.CompressFrom(&plain);
    const Bytes packed = Contents(good);
    int32_t length = 0;
    std::memcpy(&length, packed.data(), 4);

    // Puts a little-endian length before the body without checking that they agree, since several
    // cases need a mismatch. For -5 the bytes are FB FF FF FF.
    auto withLength = [](int32_t n, Bytes body)
    {
        Bytes b{static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                static_cast<uint8_t>(n >> 24)};
        b.insert(b.end(), body.begin(), body.end());
        return b;
    };
    Bytes body(packed.begin() + 4, packed.end());
    Bytes cut(body.begin(), body.begin() + 20000);
    Bytes flipped = body;
    flipped[100] ^= 0x55;
    flipped[101] ^= 0xAA;
    Bytes header = body;
    header[0] = 0x12; // not a deflate method

    struct Case
    {
        const char* what;
        Bytes bytes;
        // True where the length itself is refused and the position stays at it. In the other cases
        // the length is accepted and the failure comes from the zlib data.
        bool lengthRefused;
    };
    // The first case depends on body holding exactly length bytes; with spare bytes behind it,
    // length + 1 would still fit. Flipped bits that happen to decode are still caught by zlib's
    // checksum at the end. The dictionary header passes zlib's header check, as 0x78BB = 30907 =
    // 31 * 997, so that case really reaches the dictionary request.
    const Case cases[] = {
        {"length past the data", withLength(length + 1, body), true},
        {"negative length", withLength(-5, body), true},
        {"missing length", {1, 2}, true},
        {"zlib data cut inside the block", withLength(20000, cut), false},
        {"corrupt deflate data", withLength(length, flipped), false},
        {"bad zlib header", withLength(length, header), false},
        {"zero-length block", withLength(0, body), false},
        // 78 BB: a zlib header asking for a preset dictionary
        {"dictionary wanted", withLength(8, {0x78, 0xBB, 0, 0, 0, 1, 3, 0}), false},
    };
    for (const Case& c : cases)
    {
        CStream s;
        Fill(s, c.bytes);
        ConsoleCapture log;
        EXPECT_EQ(s.ZDecompressStream(), nullptr) << c.what;
        if (c.lengthRefused)
        {
            EXPECT_EQ(s.GetPosition(), 0) << c.what;
            // rfind from position 0 tests for a prefix, so the message must be the first text
            // logged.
            EXPECT_EQ(log.text.rfind("ZDecompressStream: bad block length", 0), 0u) << c.what;
        }
        else
            EXPECT_EQ(log.text.find("Done"), std::string::npos) << c.what;
    }
}

TEST(StreamZlib, ABlockInflatesNoFurtherThanItsBound)
{
    // A tiny block of zeros that inflates to a megabyte.
    CStream zeros(1 << 20);
    zeros.SetPosition(0);
    CStream packed;
    ASSERT_TRUE(packed.CompressFrom(&zeros));
    // Confirms the setup: under 8192 bytes that inflate to 1048576, more than 128 times as many.
    ASSERT_LT(packed.GetSize(), 8192);

    struct Case
    {
        int64_t expected;
        bool inflates;
    };
    // The bound is inclusive: exactly 1048576 passes and one byte less fails.
    const Case cases[] = {
        {1 << 20, true}, {(1 << 20) + 1, true}, {(1 << 20) - 1, false}, {65536, false}, {1, false}};
    for (const Case& c : cases)
    {
        packed.SetPosition(0);
        ConsoleCapture log;
        CStream* out = packed.ZDecompressStream(c.expected);
        EXPECT_EQ(out != nullptr, c.inflates) << c.expected;
        if (out)
        {
            // The bound limits the bytes produced, but the buffer grows by doubling and may be
            // larger, hence the factor 2.
            EXPECT_LE(out->GetSize(), 2 * c.expected) << c.expected;
        }
        else
        {
            EXPECT_NE(log.text.find("ZDecompressStream: block inflates past " + std::to_string(c.expected)),
                      std::string::npos)
                << c.expected;
        }
        EXPECT_EQ(packed.GetPosition(), packed.GetSize()) << "the block is skipped either way";
        CStream::Delete(out);
    }

    // Inflating into a stream stops at the limit and keeps what came before it.
    packed.SetPosition(4);
    CStream out;
    EXPECT_EQ(Stream_Inflate(&packed, &out, 100000), -1);
    EXPECT_LE(out.GetPosition(), 100000);
    EXPECT_LE(out.GetSize(), 200000);
}

TEST(StreamFiles, SaveAndLoad)
{
    auto dir = TempFolder("files");
    std::string path = (dir / "save.bin").string();
    // Larger than the data, so that saving by size would be noticed. The integer takes 4 bytes and
    // the string 4 + 4, which makes 12.
    CStream s(64);
    s.WriteInteger(42);
    s.WriteString("slot");
    ASSERT_TRUE(s.SaveToFile(path.c_str()));
    EXPECT_EQ(std::filesystem::file_size(path), 12u); // the bytes before the position, not the size

    CStream back;
    back.SetPosition(5);
    ASSERT_TRUE(back.LoadFromFile(path.c_str(), 0));
    EXPECT_EQ(back.GetSize(), 12);
    EXPECT_EQ(back.GetPosition(), 5); // loading keeps the position
    back.SetPosition(0);
    EXPECT_EQ(back.ReadInteger(), 42);
    char* t = back.ReadString();
    EXPECT_STREQ(t, "slot");
    VL_FREE(t);

    // Skipping 4 bytes of the file leaves 8, beginning with the string's length, 4.
    ASSERT_TRUE(back.LoadFromFile(path.c_str(), 4));
    EXPECT_EQ(back.GetSize(), 8);
    EXPECT_EQ(back.m_pBuffer[0], 4);
    // An offset equal to the file's size is allowed and gives an empty stream; 13, one further, is
    // refused below.
    ASSERT_TRUE(back.LoadFromFile(path.c_str(), 12));
    EXPECT_EQ(back.GetSize(), 0);

    for (int32_t offset : {13, -1})
    {
        // A refused load also drops the old contents, so a caller can't mistake them for the
        // file's.
        EXPECT_FALSE(back.LoadFromFile(path.c_str(), offset));
        EXPECT_EQ(back.GetSize(), 0);
        EXPECT_EQ(back.GetBuffer(), nullptr);
    }
    CStream missing(8);
    EXPECT_FALSE(missing.LoadFromFile((dir / "none.bin").string().c_str(), 0));
    EXPECT_EQ(missing.GetSize(), 0);
    EXPECT_EQ(missing.GetBuffer(), nullptr);
}

TEST(StreamFiles, FailedSavesAreReported)
{
    auto dir = TempFolder("fail");
    CStream s;
    s.WriteString("game state");
    EXPECT_FALSE(s.SaveToFile((dir / "no_such_folder" / "save.bin").string().c_str()));
    EXPECT_FALSE(s.SaveToFile(dir.string().c_str()));
    // Here the open succeeds, so the failure shows up only if the result of writing or closing is
    // checked.
    EXPECT_FALSE(s.SaveToFile("/dev/full")); // opens, but the disk is full

    CStream empty;
    std::string path = (dir / "empty.bin").string();
    // Having nothing to save counts as a failure, and no empty file is left behind.
    EXPECT_FALSE(empty.SaveToFile(path.c_str()));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(StreamScramble, UnscrambleUndoesTheSubstitution)
{
    uint8_t table[256], inverse[256];
    Stream_BuildScrambleTable(1234, table, inverse);
    bool seen[256] = {};
    int moved = 0;
    for (int i = 0; i < 256; ++i)
    {
        // The table must be a permutation: if two bytes shared a code, the substitution could not
        // be undone.
        EXPECT_FALSE(seen[table[i]]);
        seen[table[i]] = true;
        EXPECT_EQ(inverse[table[i]], i);
        moved += table[i] != i;
    }
    // Guards against a table close to the identity, which would pass the checks above while hiding
    // almost nothing.
    EXPECT_GT(moved, 200);

    const Bytes plain = Noise(300);
    Bytes scrambled = plain;
    // Scrambles offsets 10 to 109 by hand, matching the start 10 and length 100 given to
    // Unscramble.
    for (size_t i = 10; i < 110; ++i) scrambled[i] = table[plain[i]];
    CStream s;
    Fill(s, scrambled);
    s.Unscramble(1234, 10, 100);
    EXPECT_EQ(Contents(s), plain);

    // Length 0 runs to the size; ranges beyond the buffer are cut to it.
    for (size_t i = 0; i < plain.size(); ++i) scrambled[i] = table[plain[i]];
    CStream t;
    Fill(t, scrambled);
    t.Unscramble(1234, 0, 0);
    EXPECT_EQ(Contents(t), plain);
    // This range is cut to offsets 250 to 299, while the next two lie wholly outside the data.
    // Those 50 bytes are substituted a second time and no longer match, so the comparison covers
    // the first 250.
    t.Unscramble(1234, 250, 1000);
    t.Unscramble(1234, -50, 10);
    t.Unscramble(1234, 1000, 5);
    EXPECT_EQ(Bytes(t.m_pBuffer, t.m_pBuffer + 250), Bytes(plain.begin(), plain.begin() + 250));
}
} // namespace
