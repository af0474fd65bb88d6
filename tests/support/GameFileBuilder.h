// Writes whole game files from C++ descriptions: the framing, the header, the
// options, and any chunk, either as raw bytes or written through a ChunkWriter
// that can point at places elsewhere in the file by label.
//
//   GameFileBuilder b;
//   b.Header({.gameName = "Demo", .roomOrder = {0}});
//   b.Options({});
//   b.Chunk("SPRT", [](ChunkWriter& w) {
//       w.Table({[](ChunkWriter& e) { e.String("spr_ball"); e.U32(16); }});
//   });
//   std::vector<uint8_t> bytes = b.Build();
//
// Texts written with String() go into one "STRG" chunk at the end of the file
// (a table of {length, bytes, 0} entries, as the code chunks expect) and each
// reference names the text's first byte. Offsets are file offsets.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vl_test
{
class GameFileBuilder;

class ChunkWriter
{
public:
    ChunkWriter& U8(uint8_t v);
    ChunkWriter& U16(uint16_t v);
    ChunkWriter& I16(int16_t v);
    ChunkWriter& U32(uint32_t v);
    ChunkWriter& I32(int32_t v);
    ChunkWriter& F32(float v);
    ChunkWriter& F64(double v);
    ChunkWriter& Bytes(const void* data, size_t n);
    ChunkWriter& Bytes(const std::vector<uint8_t>& data) { return Bytes(data.data(), data.size()); }
    ChunkWriter& Zeros(size_t n);
    // The file offset of a text in the string chunk (its first character).
    ChunkWriter& String(const std::string& text);
    // The file offset of a label defined anywhere in the file.
    ChunkWriter& Offset(const std::string& label);
    // Defines a label at the current position.
    ChunkWriter& Label(const std::string& label);
    // A leading table {count, count x offsets} followed by the entries, each
    // written by its function; a null function gives a 0 (empty) entry.
    ChunkWriter& Table(const std::vector<std::function<void(ChunkWriter&)>>& entries);
    // Overwrites a u32 already written at a position of this chunk's body.
    void PatchU32(size_t at, uint32_t v);
    size_t Size() const { return m_Bytes.size(); }

private:
    friend class GameFileBuilder;
    explicit ChunkWriter(int* counter) : m_Counter(counter) {}
    struct Fixup
    {
        size_t at;         // position in this body
        std::string label; // label to resolve ("" with isString)
        bool isString;     // resolve a text of the string chunk
        std::string text;
    };
    int* m_Counter; // makes the labels of tables unique across the file
    std::vector<uint8_t> m_Bytes;
    std::vector<Fixup> m_Fixups;
    std::map<std::string, size_t> m_Labels; // label -> position in this body
};

struct HeaderDesc
{
    std::string chunkName = "GEN8";
    uint8_t flags = 0;   // bit 0: built without debugging
    uint8_t version = 8; // format version
    std::string gameName = "Test Game";
    std::string configName = "Default";
    int32_t lastInstanceId = 100000;
    int32_t lastTileId = 10000000;
    int32_t gameId = 1234;
    std::string saveFolder = "vl_test_game";
    int32_t windowWidth = 640;
    int32_t windowHeight = 480;
    uint32_t windowFlags = 0x2;
    std::vector<int32_t> roomOrder;
};

struct OptionsDesc
{
    // The 35 words, with the defaults a game carries when nothing is changed.
    int32_t words[35] = {0, 0, 0, 0, 1,   100, 0, 0, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 1, 1, 1,
                         1, 1, 1, 0,   0,   1, 0, 0, 0,        0, 255, 1, 1, 0, 0, 0, 0};
    std::string loadingImageLabel; // label of a texture-page entry for word 26; "" for none
    // Pairs; a missing name or value is stored as offset 0.
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> pairs;
};

class GameFileBuilder
{
public:
    GameFileBuilder& Header(const HeaderDesc& h);
    GameFileBuilder& Options(const OptionsDesc& o);
    GameFileBuilder& RawChunk(const std::string& name, const std::vector<uint8_t>& body);
    GameFileBuilder& Chunk(const std::string& name, const std::function<void(ChunkWriter&)>& write);
    // The index of a text in the string chunk (adding it when new).
    int32_t StringIndex(const std::string& text);
    // Where the string chunk goes: true (default) appends one when any text is used.
    GameFileBuilder& WriteStringChunk(bool on)
    {
        m_WriteStrings = on;
        return *this;
    }
    std::vector<uint8_t> Build() const;
    bool WriteTo(const std::string& path) const;

    // Framing faults for tests.
    static void SetMagic(std::vector<uint8_t>& file, const char magic[4]);
    static void SetLengthField(std::vector<uint8_t>& file, uint32_t value);

private:
    struct PendingChunk
    {
        std::string name;
        std::function<void(ChunkWriter&)> write;
    };
    std::vector<PendingChunk> m_Chunks;
    std::vector<std::string> m_Strings;
    bool m_WriteStrings = true;
};

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
} // namespace vl_test
