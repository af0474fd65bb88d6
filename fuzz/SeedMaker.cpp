// Writes the seed corpora of the fuzz targets: small valid inputs of each kind,
// game files made by the test game-file builder.
//   vl_fuzz_seeds <corpus folder>     (writes <folder>/<target>/<name>)
#include "ScriptCalls.h"
#include "support/Assembler.h"
#include "support/GameFileBuilder.h"
#include "support/GifWriter.h"

#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/IO/IO_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Score.h"
#include "Files/Run/Instance.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Variable/Variable.h"

#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_Map.h"
#include "Platform/MemoryManager.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using vl_test::AsmProgram;
using vl_test::ChunkWriter;
using vl_test::GameFileBuilder;
using vl_test::HeaderDesc;
using vl_test::OptionsDesc;
using Bytes = std::vector<uint8_t>;

namespace
{
// Set by main before the first seed is made. Put and HighscoreSeeds build their paths from it, so
// neither may run earlier.
std::string s_Root;
// Goes from true to false on a failed write or a world that does not load, and is never set back.
// The makers carry on after a failure, and main turns the flag into the exit code.
bool s_Ok = true;

void Put(const std::string& target, const std::string& name, const Bytes& bytes)
{
    // The target's folder is made on the way to each seed; create_directories leaves an existing
    // folder alone, so repeated calls for one target do no harm.
    std::filesystem::create_directories(s_Root + "/" + target);
    if (!vl_test::WriteFile(s_Root + "/" + target + "/" + name, bytes))
    {
        std::fprintf(stderr, "vl_fuzz_seeds: cannot write %s/%s\n", target.c_str(), name.c_str());
        s_Ok = false;
    }
}

// Puts the most significant byte first, as PNG stores its numbers: 2 becomes 00 00 00 02. The loop
// shifts by 24, 16, 8 and 0 bits in turn.
void Append32BE(Bytes& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Appends one PNG chunk in its fixed order: body length, four-letter type, body, CRC. The type
// must have at least four characters, and its terminating NUL is not copied.
void PngChunk(Bytes& png, const char* type, const Bytes& body)
{
    Append32BE(png, static_cast<uint32_t>(body.size()));
    // Taken after the length is written, because the PNG checksum covers type and body but not the
    // length. For the 13-byte IHDR body the length field says 13 and the CRC runs over 17 bytes.
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    Append32BE(png,
               static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// A 2 x 2 RGBA image.
Bytes TinyPng()
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Append32BE(ihdr, 2);
    Append32BE(ihdr, 2);
    // With the two sizes before them these make the 13 bytes IHDR must have. The three zeros
    // select the standard compression, the standard filtering and no interlacing.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA
    PngChunk(png, "IHDR", ihdr);
    Bytes raw;
    for (int y = 0; y < 2; ++y)
    {
        // PNG wants a filter byte before each row, so a row takes 1 + 2 * 4 = 9 bytes and the
        // whole image 18 before compression.
        raw.push_back(0); // no filter
        // Red follows x and green follows y, so the four pixels all differ: the one at x = 1, y =
        // 0 is 255, 0, 128, 255.
        for (int x = 0; x < 2; ++x) raw.insert(raw.end(), {uint8_t(255 * x), uint8_t(255 * y), 128, 255});
    }
    // compressBound gives the worst-case size for the buffer. compress then overwrites packedSize
    // with the length it really used, and the resize below cuts the unused tail so that it does
    // not end up inside IDAT.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    PngChunk(png, "IDAT", packed);
    PngChunk(png, "IEND", {});
    return png;
}

// A resource table of one named entry followed by a few zero words, the shape
// every resource chunk begins with.
void NamedTable(ChunkWriter& w, const std::string& name)
{
    // The entry writer captures the name by value, so it does not depend on the caller's string
    // still existing when the builder runs it.
    w.Table({[name](ChunkWriter& e) { e.String(name).Zeros(32); }, nullptr});
}

// Common start of most game-file seeds: a header with room 0 in its order, then options with two
// constants. It returns a new builder each time, so chunks added for one seed cannot leak into
// another.
GameFileBuilder Base()
{
    GameFileBuilder b;
    HeaderDesc h;
    h.gameName = "Seed";
    h.roomOrder = {0};
    b.Header(h);
    OptionsDesc o;
    o.pairs = {{std::string("VersionMajor"), std::string("1")},
               {std::string("seed_constant"), std::string("42")}};
    b.Options(o);
    return b;
}

// Adds one page item and the one texture it goes with. The rectangles use 2 x 2, the size TinyPng
// makes. The label "page0" is also used from outside, by the options of all_chunks.win, so
// renaming it here means renaming it there.
void TextureChunks(GameFileBuilder& b)
{
    b.Chunk("TPAG",
            [](ChunkWriter& w)
            {
                w.Table({[](ChunkWriter& e)
                         {
                             e.Label("page0");
                             for (int16_t v : {0, 0, 2, 2, 0, 0, 2, 2, 2, 2}) e.I16(v);
                             e.U16(0);
                         }});
            });
    Bytes png = TinyPng();
    b.Chunk("TXTR",
            [png](ChunkWriter& w)
            {
                // Offsets name labels that are only placed further on, so the count and pointer
                // can come before the data they point to. Each name must match its Label exactly.
                w.U32(1).Offset("texture0");
                w.Label("texture0").U32(0).Offset("png0");
                w.Label("png0").Bytes(png);
            });
}

// Writes the seeds of the gamefile target. Each one starts from its own builder, and the lambdas
// called on the spot keep their descriptions local, so seeds can be added or changed
// independently.
void GameFiles()
{
    Put("gamefile", "header.win",
        []
        {
            GameFileBuilder b;
            b.Header({});
            return b.Build();
        }());
    // The same header under two chunk names, with a room order that is not ascending, so that
    // order and index differ.
    for (const char* name : {"GEN7", "GENL"})
    {
        GameFileBuilder b;
        HeaderDesc h;
        h.chunkName = name;
        h.version = 7;
        h.roomOrder = {2, 0, 1};
        b.Header(h);
        b.Options({});
        Put("gamefile", std::string("header_") + name + ".win", b.Build());
    }
    Put("gamefile", "options.win", Base().Build());

    // A table of one named entry, for the chunks the builder has no writer of.
    for (const char* name : {"EXTN", "FONT", "DAFL", "HELP"})
    {
        GameFileBuilder b = Base();
        std::string n = name;
        b.Chunk(n, [n](ChunkWriter& w) { NamedTable(w, "seed_" + n); });
        Put("gamefile", "chunk_" + n + ".win", b.Build());
    }
    // Two files that differ only in options word 2, which is 0 for sound_old.win and 1 for
    // sound_new.win. Base is not used because its options leave that word unset.
    for (int newAudio = 0; newAudio < 2; ++newAudio)
    {
        GameFileBuilder b;
        b.Header({});
        OptionsDesc o;
        o.words[2] = newAudio;
        b.Options(o);
        b.Chunk("SOND", [](ChunkWriter& w) { NamedTable(w, "snd_seed"); });
        b.Chunk("AUDO",
                [](ChunkWriter& w) {
                    // The leading 4 is the byte count of the data after it and has to change with
                    // it.
                    w.Table({[](ChunkWriter& e) { e.U32(4).Bytes({'R', 'I', 'F', 'F'}); }});
                });
        Put("gamefile", newAudio ? "sound_new.win" : "sound_old.win", b.Build());
    }
    {
        GameFileBuilder b = Base();
        TextureChunks(b);
        Put("gamefile", "textures.win", b.Build());
    }
    Put("gamefile", "sprites.win",
        []
        {
            GameFileBuilder b = Base();
            // The label "spr0" is what s.frames refers to below; page and frame are tied by this
            // name and share the size 4 x 2.
            b.TexturePages({{.label = "spr0", .width = 4, .height = 2, .fullWidth = 4, .fullHeight = 2}});
            vl_test::SpriteDesc s;
            s.name = "spr_seed";
            s.width = 4;
            s.height = 2;
            // Right and bottom are the last column and row inside the sprite, so a width of 4
            // gives 3 and a height of 2 gives 1.
            s.right = 3;
            s.bottom = 1;
            s.frames = {"spr0"};
            // One mask, drawn as one string per row: two rows of four characters, matching the
            // height and width above.
            s.masks = {{"#..#", ".##."}};
            b.Sprites({s, std::nullopt});
            return b.Build();
        }());
    Put("gamefile", "backgrounds.win",
        []
        {
            GameFileBuilder b = Base();
            b.TexturePages({{.label = "bg0", .width = 8, .height = 8, .fullWidth = 8, .fullHeight = 8}});
            b.Backgrounds({vl_test::BackgroundDesc{.name = "bg_seed", .page = "bg0"}, std::nullopt});
            return b.Build();
        }());
    Put("gamefile", "paths.win",
        []
        {
            GameFileBuilder b = Base();
            vl_test::PathDesc straight{.name = "pth_line",
                                       .kind = 0,
                                       .closed = 0,
                                       .precision = 4,
                                       .points = {{0, 0, 100}, {32, 16, 50}}};
            vl_test::PathDesc smooth{.name = "pth_smooth",
                                     .kind = 1,
                                     .closed = 1,
                                     .precision = 8,
                                     .points = {{0, 0, 100}, {64, 0, 100}, {32, 48, 100}}};
            b.Paths({straight, smooth, std::nullopt});
            return b.Build();
        }());
    Put("gamefile", "objects_rooms.win",
        []
        {
            GameFileBuilder b = Base();
            // The event and the room's creation code run precompiled entries 0 and 1.
            AsmProgram p;
            // Entries are numbered in the order they are added. Swapping these two lines would
            // make the object's event run the room's code and the room run the object's, since
            // codeIndex and code.index below are plain numbers.
            p.Add("code_Object_obj_seed_Create_0", "push.e 1\nconv.i.v\npop.v.v self.x\nexit.i\n");
            p.Add("code_RoomCC_rm_seed_Create", "push.e 2\nconv.i.v\npop.v.v global.y\nexit.i\n");
            p.AddTo(b);
            vl_test::ObjectDesc o;
            o.name = "obj_seed";
            o.events = {{.type = 0, .subtype = 0, .codeIndex = 0, .text = ""}};
            vl_test::ObjectDesc child;
            child.name = "obj_child";
            // An index into the list given to Objects, where obj_seed comes first. That makes
            // obj_child object 1, the number the second room instance uses.
            child.parent = 0;
            b.Objects({o, child, std::nullopt});
            vl_test::RoomDesc r;
            r.name = "rm_seed";
            r.caption = "Seed";
            r.code = {.index = 1, .text = std::nullopt};
            r.backgrounds = {{.visible = 1, .index = 0}};
            r.views = {{.visible = 1}};
            // One instance of the parent and one of the child object. Only the second sets its id;
            // the first keeps the default of the description.
            r.instances = {{.x = 16, .y = 16, .object = 0}, {.x = 32, .y = 8, .object = 1, .id = 100002}};
            r.tiles = {{.x = 0, .y = 0}};
            b.Rooms({r, std::nullopt});
            return b.Build();
        }());
    Put("gamefile", "timelines.win",
        []
        {
            GameFileBuilder b = Base();
            AsmProgram p;
            p.Add("code_Timeline_tl_seed_0", "push.e 1\nconv.i.v\npop.v.v self.x\nexit.i\n");
            p.AddTo(b);
            // Both moments, at times 0 and 30, point at code entry 0, so one entry is shared by
            // two steps.
            vl_test::TimeLineDesc t{.name = "tl_seed",
                                    .moments = {{.time = 0, .code = "", .codeIndex = 0},
                                                {.time = 30, .code = "", .codeIndex = 0}}};
            b.TimeLines({t, std::nullopt});
            return b.Build();
        }());
    {
        // Bytecode: a script called from a code entry, strings, variables, branches.
        AsmProgram p;
        p.Add("code_Script_scr_add", R"(
            push.v self.argument0
            push.v self.argument1
            add.v.v
            ret.v
        )");
        // Calls scr_add with 2 and 3, so self.total becomes 5, and then compares it with 5. The bf
        // skips the store to global.label when the comparison is false; both ways meet at done.
        p.Add("code_Object_obj_Create_0", R"(
            push.e 2
            conv.i.v
            push.e 3
            conv.i.v
            call.i scr_add 2
            pop.v.v self.total
            push.v self.total
            push.e 5
            conv.i.v
            cmp.v.v 4
            bf done
            push.s "big"
            pop.v.s global.label
        done:
            exit.i
        )");
        // Binds the name used by call.i to code entry 0. That is code_Script_scr_add only because
        // it was added first.
        p.Script("scr_add", 0);
        Put("gamefile", "code.win", vl_test::AsmGameFile(p));
    }
    {
        // The chunks without a writer of the builder, in the usual order.
        GameFileBuilder b;
        HeaderDesc h;
        h.roomOrder = {0, 1};
        b.Header(h);
        OptionsDesc o;
        // Names the page item that TextureChunks labels further down, so that call has to stay in
        // this file for the reference to resolve.
        o.loadingImageLabel = "page0";
        b.Options(o);
        for (const char* name : {"EXTN", "SOND", "AUDO", "FONT", "DAFL"})
        {
            std::string n = name;
            b.Chunk(n, [n](ChunkWriter& w) { NamedTable(w, "all_" + n); });
        }
        TextureChunks(b);
        // Four plain bytes instead of the table that chunk_HELP.win has, so the two seeds give
        // this chunk different shapes.
        b.RawChunk("HELP", {1, 2, 3, 4});
        Put("gamefile", "all_chunks.win", b.Build());
    }
}

void DebugFiles()
{
    // Starts without Base, so the file has neither header nor options chunk, only the two added
    // here.
    GameFileBuilder b;
    b.Chunk("DBGI", [](ChunkWriter& w) { w.Table({[](ChunkWriter& e) { e.U32(0).U32(0); }}); });
    b.Chunk("SCPT", [](ChunkWriter& w) { NamedTable(w, "scr_seed"); });
    Put("debugfile", "side.qxdebug", b.Build());
}

// The stream target's input: N, N operation bytes, then the content.
Bytes StreamInput(const Bytes& ops, const Bytes& content, bool hex)
{
    // The low seven bits hold the operation count and the top bit marks hex content, so ops may
    // have at most 127 bytes. Seven operations give 0x07 for raw content and 0x87 for hex.
    Bytes in = {static_cast<uint8_t>(ops.size() | (hex ? 0x80 : 0))};
    in.insert(in.end(), ops.begin(), ops.end());
    if (!hex)
    {
        in.insert(in.end(), content.begin(), content.end());
        return in;
    }
    static const char kDigits[] = "0123456789ABCDEF";
    for (uint8_t c : content)
    {
        // High half first, two digits a byte: 0x2A becomes '2' then 'A'. No terminator is added,
        // since the stream target appends its own NUL.
        in.push_back(static_cast<uint8_t>(kDigits[c >> 4]));
        in.push_back(static_cast<uint8_t>(kDigits[c & 15]));
    }
    return in;
}

template <typename T> void Add(Bytes& b, T v)
{
    // Copies the value's bytes in the machine's own order. Callers name the type explicitly,
    // because it decides the width: a size passed as int32_t takes four bytes, not eight.
    size_t at = b.size();
    b.resize(at + sizeof v);
    std::memcpy(b.data() + at, &v, sizeof v);
}

void Streams()
{
    // A saved record: an integer, a real, a boolean, a string, a block and a zlib block.
    Bytes record;
    // The fields follow the operation list in reads below one for one. Inserting or moving a field
    // without changing that list would make the later reads start at the wrong byte.
    Add<int32_t>(record, 540);
    Add<double>(record, 2.5);
    // The boolean is stored as a full four-byte integer.
    Add<int32_t>(record, 1);
    // Length of the text that follows, in bytes and without a terminator.
    Add<int32_t>(record, 5);
    record.insert(record.end(), {'h', 'e', 'l', 'l', 'o'});
    // The block is its size, 4, and then its content, the single integer 7.
    Add<int32_t>(record, 4);
    Add<int32_t>(record, 7);
    Bytes plain(64, 'x');
    // 64 equal bytes compress to far fewer, so the stored block is clearly shorter than what it
    // inflates to. As in TinyPng, the buffer is cut to the length compress reports.
    uLongf packedSize = compressBound(static_cast<uLong>(plain.size()));
    Bytes packed(packedSize);
    compress(packed.data(), &packedSize, plain.data(), static_cast<uLong>(plain.size()));
    packed.resize(packedSize);
    Add<int32_t>(record, static_cast<int32_t>(packed.size()));
    record.insert(record.end(), packed.begin(), packed.end());

    // Operations 0 to 5 read the six fields in order. The final 10 turns everything before the
    // position, by then the whole record, into hex and back.
    const Bytes reads = {0, 1, 2, 3, 4, 5, 10};
    Put("stream", "record_raw", StreamInput(reads, record, false));
    Put("stream", "record_hex", StreamInput(reads, record, true));
    // Seeks, slices, a short read, scrambling, a write, round trips.
    const Bytes moves = {6, 4, 0, 0, 0, 0, 9,  1,   8,   0,   0,   0,   8,   16,  11,  7, 0,  0,  0, 0,
                         0, 0, 0, 0, 0, 0, 12, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 3, 13, 14, 0, 15};
    Put("stream", "moves", StreamInput(moves, record, false));
    // 0x81 means hex content and one operation, 10, the hex round trip. Three digits follow, so
    // the last one has no partner.
    Put("stream", "hex_odd", {0x81, 10, 'A', 'B', 'C'});
}

ScriptValue Real(double v)
{
    return {VALUE_REAL, nullptr, v};
}
ScriptValue Text(const char* t)
{
    // The value points at the caller's characters and does not copy them, so the argument must
    // outlive it; callers here pass literals. The cast is needed because the text field is not
    // const.
    return {VALUE_STRING, const_cast<char*>(t), 0};
}

// The texts the containers themselves write; the first byte names the kind.
template <typename T> void PutText(const char* name, uint8_t kind, const T& container)
{
    // The text comes from the memory manager, so it goes back through VL_FREE once copied. If
    // Write gives null, the input is the kind byte alone.
    char* text = container.Write();
    Bytes in = {kind};
    if (text) in.insert(in.end(), text, text + std::strlen(text));
    VL_FREE(text);
    Put("dstext", name, in);
}

void DSTexts()
{
    const ScriptValue values[] = {Real(1.5), Text("two"), Real(-3), Text("")};
    CDS_Stack stack;
    CDS_Queue queue;
    CDS_List list;
    CDS_Priority priority;
    CDS_Map map;
    for (const ScriptValue& v : values)
    {
        stack.Push(&v);
        queue.Enqueue(&v);
        list.Add(&v);
        // Uses the size before the insert as the priority, so it rises with each value: 1.5 gets
        // 0, "two" gets 1, and the empty text gets 3.
        ScriptValue p = Real(priority.Size());
        priority.Add(&v, &p);
    }
    ScriptValue k1 = Text("name"), v1 = Text("seed"), k2 = Real(7), v2 = Real(0.25);
    map.Add(&k1, &v1);
    map.Add(&k2, &v2);
    CDS_Grid grid(3, 2);
    // Only cells (1, 0) and (2, 1) are set, one text and one number. The other four keep what the
    // constructor gave them, so the written text mixes set and untouched cells.
    grid.Apply(DS_OP_SET, 1, 0, &values[1]);
    grid.Apply(DS_OP_SET, 2, 1, &values[0]);
    PutText("stack", 0, stack);
    PutText("queue", 1, queue);
    PutText("list", 2, list);
    PutText("priority", 3, priority);
    PutText("grid", 4, grid);
    PutText("map", 5, map);
    CDS_Stack empty;
    PutText("stack_empty", 0, empty);
}

// Pictures for the image target: its first byte picks the reader.
void Images()
{
    // Takes the bytes by value, so the reader number goes into a copy. bmpBytes relies on this: it
    // is passed twice, for readers 0 and 2, and must not gain a prefix in between.
    auto with = [](uint8_t reader, Bytes bytes)
    {
        bytes.insert(bytes.begin(), reader);
        return bytes;
    };
    Put("image", "png", with(0, TinyPng()));
    // Three frames of shrinking size. The first fills the 3 x 3 canvas with colour 1, the second
    // covers its lower right 2 x 2 corner, the third is a single pixel. Each frame needs width *
    // height indices: 9, 4 and 1.
    GifFrame a, b, c;
    a.width = a.height = 3;
    a.indices.assign(9, 1);
    b.left = b.top = 1;
    b.width = b.height = 2;
    b.indices = {2, 0, 2, 2};
    b.disposal = 2;
    // Index 0 is see-through in this frame, so its second pixel, at canvas position (2, 1), lets
    // the first frame show.
    b.transparent = 0;
    c.width = c.height = 1;
    c.indices = {3};
    c.disposal = 3;
    Put("image", "gif_three_frames",
        with(0, Gif_Encode(3, 3, {0x000000, 0xFF00FF, 0x00FF00, 0x0000FF}, {a, b, c})));
    // A DDS file has a 4-byte magic and a 124-byte header, 128 in all. Zeroing everything first
    // means only the fields that matter are filled in below.
    Bytes dds(128, 0);
    const uint32_t header[] = {0x20534444u, 124, 0x1007, 4, 4};
    std::memcpy(dds.data(), header, sizeof header);
    // Single bytes are enough for these little-endian words because the other three are already
    // zero. They are the size of the pixel format and the flag saying that a four-character code
    // follows at offset 84.
    dds[76] = 32;
    dds[80] = 4;
    std::memcpy(dds.data() + 84, "DXT5", 4);
    // DXT5 packs each 4 x 4 square into 16 bytes, 8 for alpha and 8 for colour, so an image of 4 x
    // 4 is exactly this one block.
    dds.insert(dds.end(),
               {255, 0, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4});
    Put("image", "dds_dxt5", with(0, dds));
    const uint32_t pixels[6] = {0xFFFF00FFu, 0xFF102030u, 0xFFFF00FFu, 0xFFFFFFFFu, 0xFFFF00FFu, 0xFFFF00FFu};
    int32_t size = 0;
    uint8_t* bmp = GR_Encode_BMP(pixels, 3, 2, &size);
    // Copied before the encoder's buffer is freed; size was filled in by the call above.
    Bytes bmpBytes(bmp, bmp + size);
    VL_FREE(bmp);
    Put("image", "bmp", with(0, bmpBytes));
    Put("image", "bmp_platform", with(2, bmpBytes));
    CBitmap32 bitmap(3, 2, 0x00FF00);
    // Replaces the fill colour of the constructor with the same six pixels the BMP uses. The
    // bitmap has to stay 3 x 2, or the copy would no longer fit it.
    std::memcpy(bitmap.pixels, pixels, sizeof pixels);
    CStream saved;
    bitmap.Save(&saved);
    // The position after writing is the number of bytes written, while the buffer may be larger,
    // so the position marks the end of the seed.
    Put("image", "stream_540", with(1, Bytes(saved.GetBuffer(), saved.GetBuffer() + saved.GetPosition())));
    CStream raw;
    // The layout built by hand: the number 800, width, height, the byte count 6 * 4 = 24, then the
    // pixels themselves.
    raw.WriteInteger(800);
    raw.WriteInteger(3);
    raw.WriteInteger(2);
    raw.WriteInteger(static_cast<int32_t>(sizeof pixels));
    raw.Write(pixels, static_cast<int32_t>(sizeof pixels));
    Put("image", "stream_800", with(1, Bytes(raw.GetBuffer(), raw.GetBuffer() + raw.GetPosition())));
}

// Saved games of the world the savedgame target builds: game id 0, rooms 0 and 1, objects 0 and 1.
void SavedGames()
{
    Variable_Prepare();
    ScriptValue four{VALUE_REAL, nullptr, 4};
    // The same variable is set at index 0 and again at 32003, so the saved globals hold a sparse
    // array. Both calls of save below write these globals.
    g_pGlobalVariables->Set(100001, 0, &four);
    g_pGlobalVariables->Set(100001, 32003, &four);
    // Writes one saved game from start to end. The stream has no field names, so the order of the
    // writes is the format, and each type has to match what a loader reads at that point.
    auto save = [](bool homeStored)
    {
        CStream s(256);
        for (int32_t v : {540, 0, 1, 0, 7, 3}) s.WriteInteger(v);
        s.WriteReal(50);
        for (int32_t v : {-1, 12}) s.WriteInteger(v);
        s.WriteBoolean(1);
        Variable_Save(&s);
        s.WriteInteger(2);
        for (int32_t slot = 0; slot < 2; ++slot)
        {
            // Slot 1 is always written, slot 0 only when homeStored is true. An absent slot is
            // just a false boolean, so save(false) writes false, true and one room, while
            // save(true) writes true and a room twice.
            bool present = slot == 1 || homeStored;
            s.WriteBoolean(present);
            if (!present) continue;
            CRoom room;
            // Id and object both follow the slot: slot 0 holds instance 100001 of object 0, slot 1
            // holds 100002 of object 1. Ids therefore stay distinct when both rooms are written.
            auto* i = new CInstance(32, 48, 100001 + slot, slot, false);
            ScriptValue text{VALUE_STRING, const_cast<char*>("hello"), 0};
            i->variables->Set(100002, 0, &text);
            i->alarm[0] = 5;
            i->in_room = true;
            room.active.InsertByDepth(i);
            RoomTile t;
            t.id = 10000001;
            t.width = t.height = 16;
            room.AddTile(t);
            room.SaveToStream(&s);
        }
        // These two equal the highest instance id, 100001 + 1, and the tile id used above; a
        // change to either belongs here too.
        s.WriteInteger(100002);
        s.WriteInteger(10000001);
        return Bytes(s.GetBuffer(), s.GetBuffer() + s.GetPosition());
    };
    Put("savedgame", "current_room", save(false));
    Put("savedgame", "stored_and_current", save(true));
}

void IniFiles()
{
    auto text = [](const char* t) { return Bytes(t, t + std::strlen(t)); };
    Put("inifile", "options.ini",
        text("[DEFAULT]\r\nDebug=1\r\nTrace = 0 ; no trace\r\nOrientLandscape=1\r\nOrientPortrait=0\r\n"
             "\r\n[IO_VIRTUAL_BUTTONS]\r\nNUM_BUTTONS=1\r\nTEXTURE=buttons.png\r\n"
             "[IO_BUTTON_0]\r\nX=10\r\nY=20\r\nW=64\r\nH=64\r\nU=0\r\nV=0\r\nKEY=VK_LEFT\r\nBUTTON=MB_"
             "LEFT\r\n"));
    // Section scores appears twice and sets name in both places, one key has an empty value, and
    // the last line has no line end.
    Put("inifile", "comments.ini",
        text("# a comment\n[scores]\nname=ann\nscore=-12\nempty=\nreal=3.25e2\n; more\n[scores]\nname=bob"));
    // Lines end in a lone carriage return, a key follows a section on the same line, and a later
    // section lacks its closing bracket.
    Put("inifile", "odd_lines.ini", text("\r[a]\rk=v\r\r[b] x=y\n[unclosed\nz=1"));
}

// Chains whose later calls use the handles the earlier ones made, and one seed
// per sixteenth of the function table, each function called with its own
// argument count, hostile values and the results before it.
void ScriptCallSeeds()
{
    using script_calls::RecordWriter;
    // Gives each chain a fresh writer, so Earlier can only reach results of calls in the same
    // seed.
    auto chain = [](const char* name, const std::function<void(RecordWriter&)>& write)
    {
        RecordWriter w;
        write(w);
        Put("calls", name, w.bytes);
    };
    chain("ds_list",
          [](RecordWriter& w)
          {
              w.Function("ds_list_create", 0);
              // Earlier counts back from the newest result, with 0 as the call just before. The
              // list made first is thus 0 here, 1 in the next call, 2 after that. Adding a call in
              // the middle shifts the numbers after it. The values joined by commas must match the
              // count given to Function.
              w.Function("ds_list_add", 3), w.Earlier(0), w.Real(5), w.Text("five");
              w.Function("ds_list_find_value", 2), w.Earlier(1), w.HostileReal(2);
              w.Function("ds_list_write", 1), w.Earlier(2);
              w.Function("ds_list_read", 2), w.Earlier(3), w.Earlier(0);
              w.Function("ds_list_destroy", 1), w.Earlier(4);
              // Earlier(5) is still the list from the first call, which the line above has
              // destroyed, so this exercises a stale handle.
              w.Function("ds_list_add", 2), w.Earlier(5), w.HostileString(1);
          });
    chain("ds_map_json",
          [](RecordWriter& w)
          {
              w.Function("json_decode", 1), w.Text("{\"a\":[1,2,{\"b\":\"c\"}],\"d\":null}");
              w.Function("json_encode", 1), w.Earlier(0);
              w.Function("ds_map_find_value", 2), w.Earlier(1), w.Text("a");
              w.Function("ds_map_destroy", 1), w.Earlier(2);
              // The map is used once more after its destruction, as in the list chain.
              w.Function("json_encode", 1), w.Earlier(3);
          });
    chain("ds_grid",
          [](RecordWriter& w)
          {
              w.Function("ds_grid_create", 2), w.Real(4), w.Real(3);
              w.Function("ds_grid_set_region", 6), w.Earlier(0), w.HostileReal(5), w.Real(0),
                  w.HostileReal(8), w.Real(2), w.Text("x");
              w.Function("ds_grid_get_sum", 5), w.Earlier(1), w.Real(0), w.Real(0), w.Real(3), w.Real(2);
              w.Function("ds_grid_resize", 3), w.Earlier(2), w.HostileReal(9), w.Real(2);
          });
    chain("files",
          [](RecordWriter& w)
          {
              w.Function("file_text_open_write", 1), w.Text("notes.txt");
              w.Function("file_text_write_string", 2), w.Earlier(0), w.HostileString(2);
              w.Function("file_text_close", 1), w.Earlier(1);
              w.Function("file_text_open_read", 1), w.Text("notes.txt");
              // Refers to the handle of the second open, not the one used for writing, which is
              // two results further back.
              w.Function("file_text_read_string", 1), w.Earlier(0);
              w.Function("file_delete", 1), w.HostileString(3);
              w.Function("ini_open", 1), w.Text("a.ini");
              w.Function("ini_write_real", 3), w.Text("s"), w.Text("k"), w.HostileReal(5);
              w.Function("ini_read_string", 3), w.Text("s"), w.Text("k"), w.Text("");
              w.Function("ini_close", 0);
          });
    chain("instances",
          [](RecordWriter& w)
          {
              w.Function("instance_create", 3), w.Real(10), w.Real(20), w.Real(1);
              w.Function("instance_destroy", 0);
              w.Function("instance_number", 1), w.Earlier(1);
              w.Function("instance_exists", 1), w.Earlier(2);
              w.Function("room_goto", 1), w.Real(1);
              w.Function("path_add", 0);
              w.Function("path_add_point", 4), w.Earlier(0), w.HostileReal(3), w.Real(1), w.Real(100);
              w.Function("path_get_length", 1), w.Earlier(1);
          });
    // The function table is walked only once the world has loaded. On failure the five chains are
    // already written, the sixteen table seeds are left out, and main goes on with the next maker.
    if (!script_calls::MakeWorld())
    {
        std::fprintf(stderr, "vl_fuzz_seeds: the calls world does not load\n");
        s_Ok = false;
        return;
    }
    constexpr uint32_t kParts = 16;
    for (uint32_t part = 0; part < kParts; ++part)
    {
        RecordWriter w;
        int32_t made = 0;
        for (int32_t id = 0; id < g_FunctionCount; ++id)
        {
            const std::string name = g_FunctionTable[id].name;
            // The part comes from the function's name, not its place in the table, so reordering
            // the table moves no function to another seed. Each function lands in exactly one
            // part.
            if (script_calls::NameHash(name) % kParts != part) continue;
            // A negative count gives no fixed number of arguments, so two are passed.
            int32_t argc = g_FunctionTable[id].argCount < 0 ? 2 : g_FunctionTable[id].argCount;
            w.Function(name, argc);
            for (int32_t i = 0; i < argc; ++i)
            {
                // The kind of argument rotates with the position and with the functions written so
                // far in this part. With made = 1 and three arguments the picks are 1, 2 and 3:
                // HostileReal(1), HostileString(2), Real(2). The next function starts one kind
                // later.
                const int32_t pick = (made + i) % 4;
                if (pick == 0)
                    w.Earlier(0);
                else if (pick == 1)
                    w.HostileReal((made + i) % 12);
                else if (pick == 2)
                    w.HostileString((made + i) % 7);
                else
                    w.Real(i);
            }
            ++made;
        }
        Put("calls", "table_" + std::to_string(part), w.bytes);
    }
    Game_Reset();
}

// A font of three glyphs on the page item "fontitem".
void FontChunk(GameFileBuilder& b)
{
    b.Chunk("FONT",
            [](ChunkWriter& w)
            {
                w.Table({[](ChunkWriter& e)
                         {
                             e.String("fnt_seed").String("Face");
                             e.I32(14).I32(1).I32(0).U32(32).I32(126).Offset("fontitem");
                             // The last value, 3, is the number of glyphs and must match the
                             // offsets written next and the labels further down.
                             e.F32(1.0f).F32(1.0f).I32(3);
                             for (const char* g : {"g0", "g1", "g2"}) e.Offset(g);
                             const uint16_t chars[3] = {32, 65, 66};
                             const char* labels[3] = {"g0", "g1", "g2"};
                             // Glyphs stand side by side, 6 wide and 8 high, at x = 0, 6 and 12.
                             // Together they span 18, the width of the "fontitem" rectangle below.
                             for (int i = 0; i < 3; ++i)
                                 e.Label(labels[i])
                                     .U16(chars[i])
                                     .U16(uint16_t(i * 6))
                                     .U16(0)
                                     .U16(6)
                                     .U16(8)
                                     .I16(6)
                                     .I16(0);
                             e.Label("fontitem").I16(0).I16(0).I16(18).I16(8).Zeros(14);
                         }});
                // Follows the table directly: 256 two-byte numbers, 512 bytes, each equal to its
                // own index.
                for (int i = 0; i < 256; ++i) w.U16(uint16_t(i));
            });
}

void PageSeeds()
{
    auto put = [](const char* name, uint8_t pick, bool font)
    {
        GameFileBuilder b = Base();
        // Every seed has the textures, including font_only; the flag decides only about the font
        // chunk.
        TextureChunks(b);
        if (font) FontChunk(b);
        Bytes file = b.Build();
        // Goes in front only after Build, because offsets inside the file count from the file's
        // own first byte. Whoever reads the input has to skip this byte before resolving them.
        file.insert(file.begin(), pick);
        Put("pages", name, file);
    };
    put("pages_and_textures", 3, false);
    put("everything", 7, true);
    put("font_only", 4, true);
}

void HighscoreSeeds()
{
    // Highscore_Save writes the file itself, so Put is not involved and the folder has to be made
    // here first.
    const std::string folder = s_Root + "/highscore";
    std::filesystem::create_directories(folder);
    // The table is global, so it is cleared before filling it and again before the empty one is
    // saved.
    Highscore_Reset();
    Highscore_Set(1, "ann", 900);
    // The name is given as UTF-8 bytes, with two letters that take two bytes each, next to a
    // negative score.
    Highscore_Set(2, "\xC3\xA9l\xC3\xA8ve", -5);
    Highscore_Set(10, "", 1);
    if (!Highscore_Save((folder + "/table.dat").c_str())) s_Ok = false;
    Highscore_Reset();
    if (!Highscore_Save((folder + "/empty_table.dat").c_str())) s_Ok = false;
}

void RecordingSeeds()
{
    IOLiveState live;
    Bytes file(IO_RECORD_SIZE * 3);
    // The first record holds the untouched state. The second and third both hold the changed one,
    // so the recording has one step with a difference and one without.
    IO_EncodeRecord(live, file.data());
    live.lastChar = 'a';
    live.keyboardString[0] = 'a';
    live.keyboardString[1] = 0x263A;
    live.mouseX = 120;
    live.mouseY = -4;
    IO_EncodeRecord(live, file.data() + IO_RECORD_SIZE);
    IO_EncodeRecord(live, file.data() + 2 * IO_RECORD_SIZE);
    Put("recording", "three_steps", file);
    // Keeps the first record whole and 100 bytes after it.
    file.resize(IO_RECORD_SIZE + 100);
    Put("recording", "cut_short", file);
}

void JsonSeeds()
{
    auto text = [](const char* t) { return Bytes(t, t + std::strlen(t)); };
    Put("json", "nested", text("{\"a\": [1, 2.5, {\"b\": \"c\"}, [true, null]], \"d\": {\"e\": -1e300}}"));
    Put("json", "not_an_object", text("[1, 2, 3]"));
    // The doubled backslashes leave the escapes in the JSON text itself, so the zero character is
    // still six plain characters and does not end the string for strlen. It also has a surrogate
    // pair and an empty key.
    Put("json", "escapes", text("{\"\\u00e9\\u0000x\": \"\\ud83d\\ude00\", \"\": \"\"}"));
    Put("json", "bare_text", text("plain words"));
}
// A model as the writer puts it, and two hand-written ones: a count far
// past the lines that follow, and lines shorter than their commands.
void ModelSeeds()
{
    auto text = [](const char* t) { return Bytes(t, t + std::strlen(t)); };
    const int32_t model = D3DModel_Create();
    D3DModel_PrimitiveBegin(model, 4);
    D3DModel_VertexColor(model, 1.5f, -2.25f, 1000.125f, 16744449, 0.5f);
    D3DModel_PrimitiveEnd(model);
    // The string WriteText returns lives until the end of this statement, long enough for text to
    // copy it.
    Put("model", "triangle.txt", text(D3DModel_WriteText(model).c_str()));
    D3DModel_Reset();
    Put("model", "long_count.txt", text("100\n99999\n10 0 0 0 1 1 1 1 1\n"));
    Put("model", "short_lines.txt", text("100\n2\n11 0 0 0 10 10 20 1 1 1 24\n2 1 2"));
}
} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument is accepted. Wrong usage gives exit code 2, which keeps it apart from 1
    // for seeds that could not be made.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: vl_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    s_Root = argv[1];
    GameFiles();
    DebugFiles();
    Streams();
    IniFiles();
    DSTexts();
    Images();
    SavedGames();
    ScriptCallSeeds();
    PageSeeds();
    HighscoreSeeds();
    RecordingSeeds();
    JsonSeeds();
    ModelSeeds();
    return s_Ok ? 0 : 1;
}
