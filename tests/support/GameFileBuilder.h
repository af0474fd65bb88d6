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

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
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
    // A label no other writer of this file uses, made from a stem.
    std::string UniqueLabel(const std::string& stem) { return "__" + stem + std::to_string((*m_Counter)++); }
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
    int32_t words[35] = {0, 0, 0, 0, 1, 100, 0, 0, 0xFFFFFF, 0, 0,   0, 0, 0, 0, 1, 1, 1,
                         1, 1, 1, 0, 0, 1,   0, 0, 0,        0, 255, 1, 1, 0, 0, 0, 0};
    std::string loadingImageLabel; // label of a texture-page entry for word 26; "" for none
    // Pairs; a missing name or value is stored as offset 0.
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> pairs;
};

// A texture-page entry, written under its label.
struct TexturePageDesc
{
    std::string label;
    int16_t x = 0, y = 0;                  // stored part on its page
    int16_t width = 0, height = 0;         // stored part's size
    int16_t xOffset = 0, yOffset = 0;      // offset inside the full image
    int16_t cropWidth = 0, cropHeight = 0; // drawers' fields
    int16_t fullWidth = 0, fullHeight = 0; // full image size
    uint16_t page = 0;                     // texture number
};
// An item drawn at the size it is stored at: stored w × h at (x, y) of its
// page, at (xOffset, yOffset) of a fullW × fullH picture, on page 0.
inline TexturePageDesc TexturePageItem(const char* label, int16_t x, int16_t y, int16_t w, int16_t h,
                                       int16_t xOffset, int16_t yOffset, int16_t fullW, int16_t fullH)
{
    return {label, x, y, w, h, xOffset, yOffset, w, h, fullW, fullH, 0};
}

struct SpriteDesc
{
    std::string name;
    int32_t width = 1, height = 1;
    int32_t left = 0, right = 0, bottom = 0, top = 0; // stored in this order
    int32_t transparent = 1, smooth = 0, preload = 1, bboxMode = 0, precise = 1;
    int32_t xOrigin = 0, yOrigin = 0;
    std::vector<std::string> frames;             // labels of texture-page entries
    std::vector<std::vector<std::string>> masks; // rows of '#' (solid) and '.' (free)
};

struct BackgroundDesc
{
    std::string name;
    int32_t transparent = 0, smooth = 0, preload = 0;
    std::string page; // label of the texture-page entry
};

struct PathDesc
{
    std::string name;
    int32_t kind = 0, closed = 1, precision = 4;
    std::vector<std::array<float, 3>> points; // x, y, speed
};

struct TimeLineDesc
{
    std::string name;
    struct Moment
    {
        int32_t time = 0;
        std::string code;      // the code text of the moment's action
        int32_t codeIndex = 0; // its entry in precompiled code
    };
    std::vector<Moment> moments; // in ascending order of time
};

// One event of an object: its action data carries the code entry index (used
// with precompiled code) at byte 32 and the offset of the code text at byte 60.
struct ObjectEventDesc
{
    int32_t type = 0, subtype = 0;
    int32_t codeIndex = 0;
    std::string text;
};

struct ObjectDesc
{
    std::string name;
    int32_t sprite = -1, visible = 1, solid = 0, depth = 0, persistent = 0, parent = -1, mask = -1;
    // Written for format versions above 5 only.
    int32_t physics = 0, sensor = 0, shape = 0, group = 0;
    float density = 0.5f, restitution = 0.1f, linearDamping = 0.1f, angularDamping = 0.1f;
    std::vector<std::array<float, 2>> points;
    std::vector<ObjectEventDesc> events;
    int32_t eventTypes = 12; // entries of the event-type table
};

// A room's creation code: a code-entry index (precompiled code, -1 none) or a source text.
struct RoomCode
{
    int32_t index = -1;
    std::optional<std::string> text; // written as a text offset when set
};

struct RoomBackgroundDesc
{
    int32_t visible = 0, foreground = 0, index = -1, x = 0, y = 0, htiled = 1, vtiled = 1, hspeed = 0,
            vspeed = 0, stretch = 0;
};

struct RoomViewDesc
{
    int32_t visible = 0, xview = 0, yview = 0, wview = 640, hview = 480, xport = 0, yport = 0, wport = 640,
            hport = 480, hborder = 32, vborder = 32, hspeed = -1, vspeed = -1, object = -1;
};

struct RoomInstanceDesc
{
    int32_t x = 0, y = 0, object = 0, id = 100001;
    RoomCode code = {};
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
    float angle = 0;
};

struct RoomTileDesc
{
    int32_t x = 0, y = 0, background = 0, left = 0, top = 0, width = 16, height = 16, depth = 0,
            id = 10000001;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
};

struct RoomDesc
{
    std::string name;
    std::optional<std::string> caption = std::string(); // nullopt stores offset 0
    int32_t width = 640, height = 480, speed = 30, persistent = 0, colour = 0xC0C0C0, showColour = 1;
    RoomCode code = {};
    int32_t viewsEnabled = 0;
    std::vector<RoomBackgroundDesc> backgrounds;
    std::vector<RoomViewDesc> views;
    std::vector<RoomInstanceDesc> instances;
    std::vector<RoomTileDesc> tiles;
    int32_t physics = 0; // read only with a format version above 5
    float gravityX = 0, gravityY = 10, pixelsToMetres = 0.1f;
};

// The entries of the resource chunks, for tests that write or damage one by hand.
void WriteTexturePage(ChunkWriter& w, const TexturePageDesc& d);
void WriteSpriteEntry(ChunkWriter& w, const SpriteDesc& d);
void WriteBackgroundEntry(ChunkWriter& w, const BackgroundDesc& d);
void WritePathEntry(ChunkWriter& w, const PathDesc& d);
// A time-line entry with each moment's event record and action data after the pairs.
void WriteTimeLineEntry(ChunkWriter& w, const TimeLineDesc& d);
void WriteObjectEntry(ChunkWriter& w, const ObjectDesc& d, uint8_t version = 8);
// A room entry (88 bytes) followed by its four lists.
void WriteRoomEntry(ChunkWriter& w, const RoomDesc& d);
// Mask rows packed as the sprite chunk stores them: (width + 7) / 8 bytes a
// row, column 0 in the top bit of the first byte.
std::vector<uint8_t> PackMask(const std::vector<std::string>& rows, int32_t width);

class GameFileBuilder
{
public:
    // The resource chunks, one entry per description; an empty one gives a 0 entry.
    GameFileBuilder& TexturePages(const std::vector<TexturePageDesc>& pages);
    GameFileBuilder& Sprites(const std::vector<std::optional<SpriteDesc>>& sprites);
    GameFileBuilder& Backgrounds(const std::vector<std::optional<BackgroundDesc>>& backgrounds);
    GameFileBuilder& Paths(const std::vector<std::optional<PathDesc>>& paths);
    GameFileBuilder& TimeLines(const std::vector<std::optional<TimeLineDesc>>& timeLines);
    // "OBJT"; version is the header's format version (physics fields above 5).
    GameFileBuilder& Objects(const std::vector<std::optional<ObjectDesc>>& objects, uint8_t version = 8);
    GameFileBuilder& Rooms(const std::vector<std::optional<RoomDesc>>& rooms);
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

    // The body of the first chunk of that name: its file offset and length; false when there is none.
    static bool FindChunk(const std::vector<uint8_t>& file, const std::string& name, uint32_t* offset,
                          uint32_t* length);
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
    std::unordered_map<std::string, int32_t> m_StringAt; // first index of each text in m_Strings
    bool m_WriteStrings = true;
};

// Opaque pictures, each on a texture page of its own and stored as a "RAW "
// block: width, height, 0, then R, G, B, A a pixel.
class PicturePages
{
public:
    // `colour(x, y)` is 0xBBGGRR. Answers the label of the picture's page item.
    std::string Add(int32_t width, int32_t height, const std::function<uint32_t(int32_t, int32_t)>& colour);
    // A sprite whose frames are pictures added here, all of the first one's size,
    // with a solid mask each.
    SpriteDesc Sprite(const std::string& name, int32_t xOrigin, int32_t yOrigin,
                      const std::vector<std::string>& frames) const;
    bool Empty() const { return m_Items.empty(); }
    // "TPAG" and "TXTR".
    void WriteTo(GameFileBuilder& b) const;

private:
    std::vector<TexturePageDesc> m_Items;
    std::vector<std::vector<uint8_t>> m_Blocks;
};

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
} // namespace vl_test
