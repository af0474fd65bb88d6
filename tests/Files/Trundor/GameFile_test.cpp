/*
 * Builds game files in memory, runs the two loading passes over them and compares the console text
 * and the global state they leave behind. ReadHeaderChunks is the first pass: it checks the
 * framing, reads the header and announces the code chunks. ProcessChunks is the second: it walks
 * the chunks in file order and hands them to their readers. Both write to globals, so tests call
 * Game_Reset before each new file. Damaged files are made by hand-written chunk bodies or by
 * altering bytes that were built correctly.
 */
#include "Files/Graphics/Graphics.h"
#include "Files/Option/Option.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "support/ConsoleCapture.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

using vl_test::ChunkWriter;
using vl_test::ConsoleCapture;
using vl_test::GameFileBuilder;
using vl_test::HeaderDesc;
using vl_test::OptionsDesc;
using vl_test::SpriteDesc;
using vl_test::TexturePageDesc;

namespace
{
class GameFilePasses : public ::testing::Test
{
protected:
    void SetUp() override { Game_Reset(); }
    void TearDown() override { Game_Reset(); }
    // Keeps the bytes alive while the passes look at them.
    const ByteReader& Load(const std::vector<uint8_t>& bytes)
    {
        // The bytes are copied before the reader is made, since the assignment can move the
        // vector's storage. The returned reference is to the member, so a later Load changes what
        // an earlier reference reads.
        m_Bytes = bytes;
        m_Reader = ByteReader(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
        return m_Reader;
    }
    std::vector<uint8_t> m_Bytes;
    ByteReader m_Reader;
};

TEST_F(GameFilePasses, FirstPassReadsTheHeaderAndAnnouncesTheCodeChunks)
{
    GameFileBuilder b;
    HeaderDesc h;
    h.gameName = "Ball Game";
    h.configName = "Release";
    h.saveFolder = "ball_saves";
    h.windowWidth = 800;
    h.windowHeight = 600;
    // Together with 0x22 this makes 0x622, which is stored whole; only SplashMode picks one of the
    // two bits.
    h.windowFlags = 0x22 | 0x200 | 0x400; // two splash bits: the higher wins
    b.Header(h);
    b.RawChunk("CODE", {0, 0, 0, 0});
    b.RawChunk("VARI", {});
    b.RawChunk("OPTN", {1}); // not read in the first pass, however damaged
    b.StringIndex("spare");  // the string chunk comes last
    ConsoleCapture c;
    ASSERT_TRUE(ReadHeaderChunks(Load(b.Build())));
    // Compares the whole output, so any line from the damaged options chunk would fail the test.
    EXPECT_EQ(c.Text(), "Get Header Information\nInitKSLFunctions\nCode_Load()\nID_STRG\n");
    EXPECT_EQ(g_GameHeader.windowWidth, 800);
    EXPECT_EQ(g_GameHeader.windowHeight, 600);
    EXPECT_EQ(g_GameHeader.windowFlags, 0x622u);
    EXPECT_EQ(SplashMode, 2);
    EXPECT_STREQ(g_GameHeader.saveFolderName, "ball_saves");
    EXPECT_STREQ(General_GetGameName(), "Ball Game");
    EXPECT_STREQ(General_GetConfigName(), "Release");
    EXPECT_EQ(g_FormatLevel, 800);
}

// A version 7 header in a GEN7 chunk, for the tests of header fields that depend on the version.
HeaderDesc OlderHeader()
{
    HeaderDesc h;
    h.chunkName = "GEN7";
    h.version = 7;
    return h;
}

TEST_F(GameFilePasses, OlderHeadersKeepTheDefaultWindowButSetTheSplashMode)
{
    // The highest splash bit decides: 0x200 gives 1, 0x400 gives 2 and 0x800 gives 3, so 0xE00,
    // which has all three, gives 3. With none of them set, as in 0x2, the mode is 3 as well.
    struct Case
    {
        uint32_t flags;
        int32_t splash;
    } cases[] = {{0x2, 3}, {0x200, 1}, {0x400, 2}, {0x800, 3}, {0xE00, 3}};
    for (const Case& k : cases)
    {
        // Without the reset, a mode left by the previous case could pass for this one's.
        Game_Reset();
        GameFileBuilder b;
        HeaderDesc h = OlderHeader();
        h.windowWidth = 1000;
        h.windowFlags = k.flags;
        b.Header(h);
        ASSERT_TRUE(ReadHeaderChunks(Load(b.Build())));
        EXPECT_EQ(SplashMode, k.splash) << std::hex << k.flags;
        EXPECT_EQ(g_GameHeader.windowWidth, 640) << "width and flags are read from version 8 only";
        EXPECT_EQ(g_GameHeader.windowFlags, 0x2u);
    }
}

TEST_F(GameFilePasses, OlderHeadersWithRoomsHaveNoSaveFolderName)
{
    // In a version 7 header with rooms, byte 40 holds the first room's index. Read as a text
    // offset, 5000000 would lie outside the file and fail the pass, and 0 would name the wrong
    // text, so the name has to be left null.
    struct Case
    {
        std::vector<int32_t> rooms;
        const char* folder; // null: none
    } cases[] = {
        {{}, "vl_test_game"},    // no rooms: byte 40 names the folder
        {{0, 2}, nullptr},       // the first room's index is no text offset
        {{5000000, 1}, nullptr}, // even one past the end of the file
    };
    for (const Case& k : cases)
    {
        Game_Reset();
        GameFileBuilder b;
        HeaderDesc h = OlderHeader();
        h.roomOrder = k.rooms;
        b.Header(h);
        std::vector<uint8_t> file = b.Build();
        ASSERT_TRUE(ReadHeaderChunks(Load(file))) << k.rooms.size();
        // A null folder occurs only in cases with rooms, so rooms[0] in the message exists.
        if (k.folder)
            EXPECT_STREQ(g_GameHeader.saveFolderName, k.folder);
        else
            EXPECT_EQ(g_GameHeader.saveFolderName, nullptr) << k.rooms[0];
        // The second pass over the same bytes still has to read the room order, including the
        // index that is larger than the file.
        ASSERT_TRUE(ProcessChunks(Load(file)));
        ASSERT_EQ(Room_Order.length, static_cast<int32_t>(k.rooms.size()));
        for (size_t i = 0; i < k.rooms.size(); ++i)
            EXPECT_EQ(Room_Order[static_cast<int32_t>(i)], k.rooms[i]);
    }
}

TEST_F(GameFilePasses, SecondPassAnnouncesEveryChunkAndWalksKnownOnesWithoutReaders)
{
    GameFileBuilder b;
    HeaderDesc h;
    h.roomOrder = {3, 1, 2};
    // Three rooms make the GEN8 body 116 bytes: 100 before the count, 4 for the count and 3 times
    // 4 for the indices.
    b.Header(h);
    b.Options({});
    b.RawChunk("SPRT", {0, 0, 0, 0});
    b.RawChunk("HELP", {9, 9, 9});
    b.RawChunk("OPTN", {}); // length 0: announced, not handed to its reader
    ConsoleCapture c;
    std::vector<uint8_t> file = b.Build();
    ASSERT_TRUE(ProcessChunks(Load(file)));
    // The string chunk's length is what remains of the file after the 8-byte file head, the five
    // chunks before it with 8 bytes of head each, and its own 8-byte head. The options body is 144
    // bytes: 35 words and a pair count of 0.
    EXPECT_EQ(c.Text(),
              "initialise everything!\n"
              "Process Chunk: GEN8   116\n"
              "Process Chunk: OPTN   144\n"
              "Process Chunk: SPRT   4\n"
              "Process Chunk: HELP   3\n"
              "Process Chunk: OPTN   0\n"
              "Process Chunk: STRG   " +
                  std::to_string(file.size() - (8 + 8 + 116 + 8 + 144 + 8 + 4 + 8 + 3 + 8 + 0 + 8)) + "\n");
    ASSERT_EQ(Room_Order.length, 3);
    EXPECT_EQ(Room_Order[0], 3);
    EXPECT_EQ(Room_Order[2], 2);
}

TEST_F(GameFilePasses, UnknownChunksAreReportedAfterTheWholeWalk)
{
    GameFileBuilder b;
    b.Header({});
    b.RawChunk("ABCD", {1, 2});
    b.RawChunk("WXYZ", {}); // empty: never handled, so never unknown
    b.Options({});
    ConsoleCapture c;
    EXPECT_FALSE(ProcessChunks(Load(b.Build())));
    // The report gives the four name bytes a second time as one integer in the machine's byte
    // order, so the expected number is made by copying the bytes, not written out.
    int32_t asNumber = 0;
    std::memcpy(&asNumber, "ABCD", 4);
    // The report follows the unknown chunk's own announcement directly, and the chunks after it
    // are still announced; only the return value waits until the end.
    EXPECT_TRUE(c.Has("Process Chunk: ABCD   2\nunknown Chunk ABCD:" + std::to_string(asNumber) +
                      "\nProcess Chunk: WXYZ   0\nProcess Chunk: OPTN   144\n"))
        << c.Text();
    EXPECT_FALSE(c.Has("unknown Chunk WXYZ"));
}

TEST_F(GameFilePasses, OlderHeaderChunksSetFormatLevel700InTheSecondPass)
{
    for (const char* name : {"GEN7", "GENL", "GEN8"})
    {
        Game_Reset();
        GameFileBuilder b;
        HeaderDesc h;
        h.chunkName = name;
        // The version has to agree with the chunk name: 8 for GEN8, 7 for the two older names.
        h.version = std::strcmp(name, "GEN8") == 0 ? 8 : 7;
        h.roomOrder = {5};
        b.Header(h);
        const ByteReader& f = Load(b.Build());
        ASSERT_TRUE(ReadHeaderChunks(f));
        EXPECT_EQ(g_FormatLevel, 800) << "the registrars always see 800";
        ASSERT_TRUE(ProcessChunks(f));
        // Only the second pass lowers the level, so code that runs between the passes sees 800
        // whatever the header chunk is called.
        EXPECT_EQ(g_FormatLevel, std::strcmp(name, "GEN8") == 0 ? 800 : 700) << name;
        ASSERT_EQ(Room_Order.length, 1) << name;
        EXPECT_EQ(Room_Order[0], 5);
    }
}

TEST_F(GameFilePasses, SecondPassHeaderTakesIdsAndWindow)
{
    GameFileBuilder b;
    HeaderDesc h;
    h.lastInstanceId = 100123;
    h.lastTileId = 10000456;
    h.gameId = 777;
    h.flags = 1;
    b.Header(h);
    // The first pass is left out on purpose of the check: these values must come from the second
    // pass alone.
    ASSERT_TRUE(ProcessChunks(Load(b.Build())));
    EXPECT_EQ(g_GameHeader.lastInstanceId, 100123);
    EXPECT_EQ(g_GameHeader.lastTileId, 10000456);
    EXPECT_EQ(g_GameHeader.gameId, 777);
    EXPECT_EQ(g_GameHeader.flags, 1);
}

TEST_F(GameFilePasses, SoundChunksFollowTheAudioOptionInForceWhenTheyAreRead)
{
    // A table with one entry of 36 zero bytes and one empty entry, used for both kinds of sound
    // chunk.
    auto table = [](ChunkWriter& w) { w.Table({[](ChunkWriter& e) { e.Zeros(36); }, nullptr}); };
    OptionsDesc newAudio;
    newAudio.words[2] = 1;
    GameFileBuilder b;
    // The order of the chunks is what is tested. The first SOND and AUDO come before the options
    // chunk and go to the older readers; the second pair comes after it has switched the audio
    // option on and goes to the new ones.
    b.Chunk("SOND", table).Chunk("AUDO", table).Options(newAudio).Chunk("SOND", table).Chunk("AUDO", table);
    ConsoleCapture c;
    ASSERT_TRUE(ProcessChunks(Load(b.Build())));
    std::string t = c.Text();
    // The positions in the text show the order: Sound_Init and Wave_Init from the first pair, then
    // Audio_Load and Audio_WAVs from the second.
    size_t older = t.find("Sound_Init()\n"), wave = t.find("Wave_Init()\n");
    size_t engine = t.find("Audio_Load()\n"), wavs = t.find("Audio_WAVs()\n");
    ASSERT_NE(older, std::string::npos);
    ASSERT_NE(engine, std::string::npos);
    EXPECT_LT(older, wave);
    EXPECT_LT(wave, engine);
    EXPECT_LT(engine, wavs);
}

TEST_F(GameFilePasses, DamagedChunksFailTheLoad)
{
    // Each file holds the damaged chunk without a valid header beside it, which works because the
    // second pass does not insist on one. The counts promise more than the chunk holds, such as 50
    // rooms with no index after the count, or the offsets point far outside the file.
    struct Case
    {
        const char* what;
        std::function<void(GameFileBuilder&)> add;
    } cases[] = {
        {"options pair count beyond the chunk",
         [](GameFileBuilder& b) { b.Chunk("OPTN", [](ChunkWriter& w) { w.Zeros(35 * 4).U32(1000); }); }},
        {"options pair text outside the file", [](GameFileBuilder& b)
         { b.Chunk("OPTN", [](ChunkWriter& w) { w.Zeros(35 * 4).U32(1).U32(0xFFFFFF).U32(0); }); }},
        {"options shorter than its words",
         [](GameFileBuilder& b) {
             // Four bytes, where the 35 words alone need 140.
             b.RawChunk("OPTN", {1, 2, 3, 4});
         }},
        {"room order count beyond the header", [](GameFileBuilder& b)
         { b.Chunk("GEN8", [](ChunkWriter& w) { w.U8(0).U8(8).Zeros(98).I32(50); }); }},
        {"negative room count", [](GameFileBuilder& b)
         { b.Chunk("GEN8", [](ChunkWriter& w) { w.U8(0).U8(8).Zeros(98).I32(-1); }); }},
        {"texture table beyond the chunk",
         [](GameFileBuilder& b) { b.Chunk("TXTR", [](ChunkWriter& w) { w.U32(3).U32(0); }); }},
        {"texture entry outside the file",
         [](GameFileBuilder& b) { b.Chunk("TXTR", [](ChunkWriter& w) { w.U32(1).U32(0x7FFFFFF0); }); }},
        {"texture page entry outside the file",
         [](GameFileBuilder& b) { b.Chunk("TPAG", [](ChunkWriter& w) { w.U32(1).U32(0x7FFFFFF0); }); }},
        {"sound table beyond the chunk",
         [](GameFileBuilder& b) { b.Chunk("SOND", [](ChunkWriter& w) { w.U32(9); }); }},
    };
    for (const Case& k : cases)
    {
        Game_Reset();
        GameFileBuilder b;
        k.add(b);
        ConsoleCapture c;
        EXPECT_FALSE(ProcessChunks(Load(b.Build()))) << k.what;
        // Only the start of the message is compared, because the chunk named after it differs from
        // case to case.
        EXPECT_TRUE(c.Has("Bad game file: the ")) << k.what << "\n" << c.Text();
    }
}

TEST_F(GameFilePasses, DamagedHeaderFailsTheFirstPass)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> body;
    } cases[] = {
        {"too short for its offsets", std::vector<uint8_t>(20, 0)},
        {"version 8 without window fields",
         []
         {
             // Byte 1 is the version. Version 8 calls for window fields, and a body of 60 bytes
             // does not reach them.
             std::vector<uint8_t> v(60, 0);
             v[1] = 8;
             return v;
         }()},
        {"name offset outside the file",
         []
         {
             // Bytes 4 to 6 make the little-endian offset 0x00FFFFFF, about 16 million, in a file
             // of a few hundred bytes at most. The body itself is long enough, so only the offset
             // can fail.
             std::vector<uint8_t> v(120, 0);
             v[1] = 8;
             v[4] = 0xFF;
             v[5] = 0xFF;
             v[6] = 0xFF;
             return v;
         }()},
    };
    for (const Case& k : cases)
    {
        Game_Reset();
        GameFileBuilder b;
        b.RawChunk("GEN8", k.body);
        ConsoleCapture c;
        EXPECT_FALSE(ReadHeaderChunks(Load(b.Build()))) << k.what;
        EXPECT_TRUE(c.Has("Bad game file: the GEN8 chunk is damaged\n")) << k.what << c.Text();
        // The pass has to stop at the damaged header and not go on to the code chunks.
        EXPECT_FALSE(c.Has("InitKSLFunctions")) << k.what;
    }
}

TEST_F(GameFilePasses, FramingFaultsAreFoundBeforeAnyChunkIsRead)
{
    GameFileBuilder b;
    b.Header({});
    b.RawChunk("HELP", {1, 2, 3, 4});
    std::vector<uint8_t> good = b.Build();
    // The length field at the start of a file counts the bytes after the first eight, so n - 8 is
    // right for this file and n - 7 is one too many.
    uint32_t n = static_cast<uint32_t>(good.size());

    struct Case
    {
        const char* what;
        std::vector<uint8_t> file;
        std::string line;
    };
    std::vector<Case> cases;
    {
        auto f = good;
        GameFileBuilder::SetLengthField(f, n - 7);
        cases.push_back({"length field one too big", f,
                         "Bad game file: length field " + std::to_string(n - 7) +
                             " does not match the file size " + std::to_string(n) + "\n"});
    }
    {
        auto f = good;
        // The added chunk claims 9 bytes but has 1. It starts where the good file ended, so the
        // message names position n.
        f.insert(f.end(), {'H', 'E', 'L', 'P', 9, 0, 0, 0, 1});
        // The length field is made right again, or that mismatch would be reported before the walk
        // reached the added chunk.
        GameFileBuilder::SetLengthField(f, static_cast<uint32_t>(f.size() - 8));
        cases.push_back(
            {"chunk past the end", f,
             "Bad game file: chunk HELP at " + std::to_string(n) + " runs past the end of the file\n"});
    }
    {
        auto f = good;
        // Three bytes cannot hold a chunk's eight-byte head.
        f.insert(f.end(), {'H', 'E', 'L'});
        GameFileBuilder::SetLengthField(f, static_cast<uint32_t>(f.size() - 8));
        cases.push_back({"truncated chunk header", f,
                         "Bad game file: truncated chunk header at " + std::to_string(n) + "\n"});
    }
    // Below 8 bytes there is no complete length field to read. From 8 on it can be read but still
    // says n - 8, which does not match the shortened size, so the message changes at exactly 8.
    for (uint32_t size = 0; size <= 16; ++size)
    {
        std::vector<uint8_t> f(good.begin(), good.begin() + size);
        std::string line =
            size < 8 ? "Bad game file: " + std::to_string(size) + " bytes is too short for a game file\n"
                     : "Bad game file: length field " + std::to_string(n - 8) +
                           " does not match the file size " + std::to_string(size) + "\n";
        cases.push_back({"truncated", f, line});
    }
    for (const Case& k : cases)
    {
        Game_Reset();
        ConsoleCapture c;
        EXPECT_FALSE(ReadHeaderChunks(Load(k.file))) << k.what << " " << k.file.size();
        // The fault's line is the whole output. The header chunk at the front is intact in the
        // longer files, yet nothing from its reader may appear, because the framing is checked to
        // the end first.
        EXPECT_EQ(c.Text(), k.line) << k.what << " " << k.file.size();
        EXPECT_FALSE(g_GameHeader.present);
    }
}

TEST_F(GameFilePasses, AWrongMagicWithARightLengthIsStillWalked)
{
    GameFileBuilder b;
    b.Header({});
    std::vector<uint8_t> f = b.Build();
    // The first four bytes are not compared with anything; the length field alone decides whether
    // the file is walked.
    GameFileBuilder::SetMagic(f, "JUNK");
    ConsoleCapture c;
    EXPECT_TRUE(ReadHeaderChunks(Load(f)));
    EXPECT_TRUE(g_GameHeader.present);
}

TEST_F(GameFilePasses, AnEmptyGameFileLoadsWithNothingInIt)
{
    // Eight bytes with a length field of 0 are a complete file: nothing follows the head and the
    // sizes agree.
    std::vector<uint8_t> f = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    ConsoleCapture c;
    EXPECT_TRUE(ReadHeaderChunks(Load(f)));
    EXPECT_TRUE(ProcessChunks(Load(f)));
    EXPECT_EQ(c.Text(), "initialise everything!\n");
    // With no header chunk the window keeps its default width.
    EXPECT_EQ(g_GameHeader.windowWidth, 640);
}

// A one-colour image file the texture chunk can carry.
std::vector<uint8_t> ImageFile(int32_t w, int32_t h, uint32_t argb)
{
    std::vector<uint32_t> px(static_cast<size_t>(w * h), argb);
    int32_t size = 0;
    // The encoder returns a buffer that the caller owns, so it is copied into the vector and then
    // freed.
    uint8_t* bmp = GR_Encode_BMP(px.data(), w, h, &size);
    std::vector<uint8_t> v(bmp, bmp + size);
    VL_FREE(bmp);
    return v;
}

TEST_F(GameFilePasses, TextureChunkMakesTexturesAndRenumbersThePageEntries)
{
    // Writes one page entry of eleven 16-bit values, 22 bytes, with x first and the texture page
    // last. The inner lambda captures by value because it runs after page has returned.
    auto page = [](int16_t x, uint16_t tex)
    {
        return [=](ChunkWriter& e)
        { e.I16(x).I16(0).I16(8).I16(4).I16(1).I16(2).I16(8).I16(4).I16(10).I16(6).U16(tex); };
    };
    GameFileBuilder b;
    // The entries name pages 1 and 0, in that order, so an entry matched to a texture by its own
    // position would be caught. They stand before the TXTR chunk, so their page numbers are read
    // before the textures exist.
    b.Chunk("TPAG", [&](ChunkWriter& w) { w.Table({page(0, 1), page(8, 0), nullptr}); });
    b.Chunk("TXTR",
            [](ChunkWriter& w)
            {
                w.Table({[](ChunkWriter& e) { e.U32(0).Offset("img0"); },
                         [](ChunkWriter& e) { e.U32(0).Offset("img1"); }});
                w.Label("img0").Bytes(ImageFile(4, 2, 0xFF112233));
                w.Label("img1").Bytes(ImageFile(16, 8, 0xFF445566));
            });
    std::vector<uint8_t> f = b.Build();
    ASSERT_TRUE(ProcessChunks(Load(f)));
    ASSERT_EQ(GR_Texture_Count(), 2);
    EXPECT_EQ(GR_Texture_GetWidth(0), 4);
    EXPECT_EQ(GR_Texture_GetWidth(1), 16);
    // The empty third entry counts as well.
    EXPECT_EQ(TPAG_Count(), 3);
    ChunkTable t;
    // The page chunk is the first in the file, so its body starts after two 8-byte heads. Its
    // length is 4 for the count, 12 for three offsets and 44 for two entries of 22 bytes.
    ASSERT_TRUE(Chunk_RelocateTable(m_Reader, 8 + 8, 4 + 3 * 4 + 2 * 22, &t));
    TPAGEntry e;
    ASSERT_TRUE(TPAG_Get(ChunkTable_Entry(m_Reader, t, 0), &e));
    EXPECT_EQ(e.texture, 1);
    EXPECT_EQ(e.width, 8);
    EXPECT_EQ(e.fullWidth, 10);
    ASSERT_TRUE(TPAG_Get(ChunkTable_Entry(m_Reader, t, 1), &e));
    EXPECT_EQ(e.x, 8);
    EXPECT_EQ(e.texture, 0);
    // Offset 0, which an empty table entry holds, gives no page entry.
    EXPECT_FALSE(TPAG_Get(0, &e));
}
// A "RAW " block of w × h opaque pixels.
std::vector<uint8_t> RawBlock(int32_t w, int32_t h)
{
    // A 16-byte head and then four bytes per pixel. Filling with 0xFF makes the pixels opaque
    // white, and the head is copied over the first 16 bytes afterwards.
    std::vector<uint8_t> v(16 + size_t(w * h) * 4, 0xFF);
    int32_t head[4] = {0, w, h, 0};
    std::memcpy(head, "RAW ", 4);
    std::memcpy(v.data(), head, 16);
    return v;
}

TEST_F(GameFilePasses, EachPageIsMadeFromTheBytesLeftForItAndOneThatFailsStaysBlank)
{
    GameFileBuilder b;
    // The label's number is the page the item lies on. Pages 0 to 2 exist below, so on9 names a
    // page that is not there.
    b.TexturePages({TexturePageDesc{.label = "on0", .width = 2, .height = 2, .page = 0},
                    TexturePageDesc{.label = "on1", .width = 2, .height = 2, .page = 1},
                    TexturePageDesc{.label = "on2", .width = 2, .height = 2, .page = 2},
                    TexturePageDesc{.label = "on9", .width = 2, .height = 2, .page = 9}});
    b.Chunk("TXTR",
            [](ChunkWriter& w)
            {
                w.Table({[](ChunkWriter& e) { e.U32(0).Offset("junk"); },
                         [](ChunkWriter& e) { e.U32(0).Offset("raw"); },
                         [](ChunkWriter& e) { e.U32(0).Offset("bmp"); }});
                // Matches no image format, so page 0 fails and the load has to go on without it.
                w.Label("junk").Bytes({'n', 'o', 'p', 'e', 0, 0, 0, 0});
                // The block is 16 + 100 * 30 * 4 = 12016 bytes long, and the reader has to take
                // its size from the head.
                w.Label("raw").Bytes(RawBlock(100, 30)); // the next page's bytes follow it
                w.Label("bmp").Bytes(ImageFile(16, 8, 0xFF445566));
            });
    SpriteDesc s;
    s.name = "spr";
    s.frames = {"on1", "on2"};
    b.Sprites({s});
    ConsoleCapture c;
    ASSERT_TRUE(ProcessChunks(Load(b.Build())));
    EXPECT_NE(c.Text().find("Texture page 0 could not be made: it stays blank\n"), std::string::npos);
    ASSERT_EQ(GR_Texture_Count(), 2) << "the failed page took no slot";
    // Texture slots are given out only to pages that succeed, so from the failed page on the two
    // numberings differ by one: page 1 gets texture 0 and page 2 gets texture 1.
    EXPECT_EQ(TPAG_PageTexture(0), -1);
    EXPECT_EQ(TPAG_PageTexture(1), 0);
    EXPECT_EQ(TPAG_PageTexture(2), 1);
    EXPECT_EQ(GR_Texture_GetWidth(0), 100);
    // The texture is 128 wide, the next power of two above 100, and the value is the share of it
    // that the picture covers.
    EXPECT_EQ(GR_Texture_Get_Width(0), 100.0 / 128) << "a block lies unscaled in its texture";
    EXPECT_EQ(GR_Texture_GetWidth(1), 16);

    // Game code sees the sprite's frames as handles of their items.
    CSprite* spr = Sprite_Data(0);
    ASSERT_NE(spr, nullptr);
    // The handle counts page items and not textures. Frame 0 is item 1, whose page has texture 0,
    // so the two numbers differ and mixing them up would show.
    const int32_t expected[2][2] = {{kTPAGHandleBase + 1, 0},
                                    {kTPAGHandleBase + 2, 1}}; // handle, page texture
    for (int32_t f = 0; f < 2; ++f)
    {
        int32_t handle = spr->GetTexture(f);
        EXPECT_EQ(handle, expected[f][0]) << f;
        TPAGEntry e;
        ASSERT_TRUE(TPAG_GetByHandle(handle, &e)) << f;
        // The handle must lead to the very entry the sprite stores for that frame.
        EXPECT_EQ(e.offset, spr->pageEntries[f]) << f;
        EXPECT_EQ(e.texture, expected[f][1]) << f;
    }
    TPAGEntry e;
    ASSERT_TRUE(TPAG_GetByHandle(kTPAGHandleBase, &e));
    EXPECT_EQ(e.texture, -1) << "its page failed";
    // The handle itself still resolves, because the item exists; only its texture is -1, which
    // callers have to check before drawing.
    ASSERT_TRUE(TPAG_GetByHandle(kTPAGHandleBase + 3, &e));
    EXPECT_EQ(e.texture, -1) << "no such page";
}
} // namespace
