// The sprite, background, tile and surface functions of game code on the GL
// device, read back by pixels: every drawing form on a 64 × 48 screen, tiles
// drawn with the room, and surfaces drawn into, read, copied and saved.
#include "Files/Function/FunctionFixture.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Support/FileFixture.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Host/D3D/HostD3D.h"
#include "Host/Window/HostWindow.h"
#include "support/EventGame.h"
#include "HeadlessGl.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu,
                   kMagenta = 0xFFFF00FFu, kYellow = 0xFFFFFF00u, kBlack = 0xFF000000u;
constexpr int32_t kW = 64, kH = 48;

// A 16 × 4 page (a power of two wide, so the texture is not resampled): the quartered frame (red, green /
// blue, white), a magenta and a yellow frame. Sprite 0 has the three frames with its origin at the top left,
// sprite 1 the quartered one with its origin in the middle; background 0 is the quartered image.
void Resources(vl_test::GameFileBuilder& b)
{
    std::vector<uint32_t> page(64, kBlack);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 12; ++x)
        {
            uint32_t c = x >= 8   ? kYellow
                         : x >= 4 ? kMagenta
                         : y < 2  ? (x < 2 ? kRed : kGreen)
                                  : (x < 2 ? kBlue : kWhite);
            page[size_t(y * 16 + x)] = c;
        }
    int32_t size = 0;
    uint8_t* bmp = GR_Encode_BMP(page.data(), 16, 4, &size);
    std::vector<uint8_t> image(bmp, bmp + size);
    MemoryManager::Free(bmp);
    b.TexturePages({vl_test::TexturePageItem("q", 0, 0, 4, 4, 0, 0, 4, 4),
                    vl_test::TexturePageItem("m", 4, 0, 4, 4, 0, 0, 4, 4),
                    vl_test::TexturePageItem("y", 8, 0, 4, 4, 0, 0, 4, 4),
                    vl_test::TexturePageItem("bq", 0, 0, 4, 4, 0, 0, 4, 4),
                    vl_test::TexturePageItem("q1", 0, 0, 4, 4, 0, 0, 4, 4)});
    b.Chunk("TXTR",
            [image](vl_test::ChunkWriter& w)
            {
                w.Table({[](vl_test::ChunkWriter& e) { e.U32(0).Offset("img"); }});
                w.Label("img").Bytes(image);
            });
    vl_test::SpriteDesc s;
    s.name = "spr";
    s.width = s.height = 4;
    s.frames = {"q", "m", "y"};
    vl_test::SpriteDesc o = s;
    o.name = "org";
    o.xOrigin = o.yOrigin = 2;
    o.frames = {"q1"};
    b.Sprites({s, o});
    vl_test::BackgroundDesc bg;
    bg.name = "bg";
    bg.page = "bq";
    b.Backgrounds({bg});
}

// What a pixel of the screen should hold: the colour of the last rectangle that covers it.
struct Fill
{
    int32_t x, y, w, h;
    uint32_t colour;
};

class FunctionDraws : public vl_test::FunctionTest
{
protected:
    std::unique_ptr<CInstance> self;

    void SetUp() override
    {
        vl_test::UseHeadlessGl();
        FunctionTest::SetUp();
        vl_test::UseFakeClock();
        Run_InitGlobals();
        HostWindow_ForceBackend(HOSTWINDOW_NULL);
        HostWindow_Init();
        ASSERT_TRUE(HostWindow_Create(0, 0, kW, kH, 0));
        Graphics_SetProjectionSizeHook([](int32_t* w, int32_t* h) { *w = kW, *h = kH; });
        ASSERT_TRUE(GR_D3D_Init(nullptr, kW, kH, 0));
        ASSERT_STREQ(Graphics_GetDevice()->Name(), "gl");

        vl_test::EventGame g;
        g.resources = Resources;
        vl_test::RoomDesc room = vl_test::EventRoom("rm", {});
        room.width = kW, room.height = kH;
        room.colour = 0; // black
        std::vector<uint8_t> bytes = g.Build({vl_test::EventObject("obj", {})}, {room}, {0});
        m_Bytes = bytes;
        ByteReader r(m_Bytes.data(), uint32_t(m_Bytes.size()));
        ASSERT_TRUE(ReadHeaderChunks(r) && ProcessChunks(r) && Object_Prepare());
        Run_Start();
        ASSERT_NE(CurrentRoom, nullptr);
        ASSERT_TRUE(GR_D3D_Start_Frame());
        self.reset(new CInstance(0, 0, 100999, -1, false));
    }
    void TearDown() override
    {
        self.reset();
        GR_D3D_Finish_Frame(false);
        EndGame();
        FunctionTest::TearDown();
        GR_Surface_Finalise();
        GR_Texture_Finalise();
        Graphics::ReleaseScreen();
        GR_D3D_Finalise();
        Graphics_SetDeviceFactory(nullptr);
        Graphics_SetProjectionSizeHook(nullptr);
        HostWindow_Quit();
        HostWindow_ForceBackend(HOSTWINDOW_NONE);
    }

    // A black screen showing the whole room, as the room drawing sets it up.
    static void Blank()
    {
        GR_D3D_Set_View_Port(0, 0, kW, kH);
        GR_D3D_Set_View_Area(0, 0, kW, kH, 0);
        RoomDrawRect = {0, 0, kW, kH};
        GR_Clear(0xFF000000u);
    }

    static std::vector<uint32_t> Screen()
    {
        Batch_Flush();
        uint32_t* p = Graphics::ReadSurface(ScreenTexture, 0, 0, kW, kH);
        std::vector<uint32_t> out(p, p + kW * kH);
        MemoryManager::Free(p);
        return out;
    }

    // Each channel within 2 of the wanted one (alpha blending rounds either way).
    static bool Near(uint32_t a, uint32_t b)
    {
        for (int32_t shift = 0; shift < 24; shift += 8)
            if (std::abs(int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF)) > 2) return false;
        return true;
    }

    // The whole screen against black with the fills on it; the first wrong pixels are listed.
    // The whole screen against black with the fills on it; the first wrong
    // pixels are listed. With a margin, pixels that closer than it to a change
    // of the wanted colour are not compared (drawers that place quads half a
    // pixel off may go either way there).
    static void ExpectScreen(const std::vector<Fill>& fills, const std::string& what, int32_t margin = 0)
    {
        std::vector<uint32_t> want(kW * kH, kBlack);
        for (const Fill& f : fills)
            for (int32_t y = f.y; y < f.y + f.h; ++y)
                for (int32_t x = f.x; x < f.x + f.w; ++x)
                    if (x >= 0 && y >= 0 && x < kW && y < kH) want[size_t(y * kW + x)] = f.colour;
        auto settled = [&](int32_t x, int32_t y)
        {
            for (int32_t dy = -margin; dy <= margin; ++dy)
                for (int32_t dx = -margin; dx <= margin; ++dx)
                {
                    int32_t nx = std::clamp(x + dx, 0, kW - 1), ny = std::clamp(y + dy, 0, kH - 1);
                    if (want[size_t(ny * kW + nx)] != want[size_t(y * kW + x)]) return false;
                }
            return true;
        };
        std::vector<uint32_t> got = Screen();
        int32_t wrong = 0;
        for (int32_t i = 0; i < kW * kH; ++i)
            if (settled(i % kW, i / kW) && !Near(got[size_t(i)], want[size_t(i)]) && ++wrong <= 4)
                ADD_FAILURE() << what << ": pixel " << i % kW << "," << i / kW << " is " << std::hex
                              << got[size_t(i)] << " not " << want[size_t(i)];
        if (wrong > 0) std::printf("%s drew:\n%s", what.c_str(), Map(got).c_str());
    }

    // A tiled drawing: the screen repeats with the cell size, holds only the
    // given colours and, unless black is one of them, is covered everywhere.
    static void ExpectTiled(int32_t cellW, int32_t cellH, const std::vector<uint32_t>& colours,
                            const std::string& what)
    {
        std::vector<uint32_t> got = Screen();
        int32_t wrong = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
            {
                uint32_t c = got[size_t(y * kW + x)];
                bool repeats = (x + cellW >= kW || got[size_t(y * kW + x + cellW)] == c) &&
                               (y + cellH >= kH || got[size_t((y + cellH) * kW + x)] == c);
                bool known = std::find(colours.begin(), colours.end(), c) != colours.end();
                if ((!repeats || !known) && ++wrong <= 4)
                    ADD_FAILURE() << what << ": pixel " << x << "," << y << std::hex << " " << c
                                  << (known ? " does not repeat" : " is not one of the colours");
            }
        std::vector<uint32_t> seen(got.begin(), got.end());
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        EXPECT_EQ(seen.size(), colours.size()) << what << ": every colour shows";
        if (wrong > 0) std::printf("%s drew:\n%s", what.c_str(), Map(got).c_str());
    }

    // The screen as letters, a row a line: . black, R G B W M Y, ? anything else.
    static std::string Map(const std::vector<uint32_t>& px)
    {
        const std::pair<uint32_t, char> names[] = {{kBlack, '.'}, {kRed, 'R'},   {kGreen, 'G'},
                                                   {kBlue, 'B'},  {kWhite, 'W'}, {kMagenta, 'M'},
                                                   {kYellow, 'Y'}};
        std::string out;
        for (int32_t y = 0; y < kH; ++y)
        {
            for (int32_t x = 0; x < kW; ++x)
            {
                char c = '?';
                for (const auto& n : names)
                    if (px[size_t(y * kW + x)] == n.first) c = n.second;
                out += c;
            }
            out += '\n';
        }
        return out;
    }

    // The quartered image with its top-left corner at (x, y), each quarter q pixels wide.
    static std::vector<Fill> Quartered(int32_t x, int32_t y, int32_t qw, int32_t qh)
    {
        return {{x, y, qw, qh, kRed},
                {x + qw, y, qw, qh, kGreen},
                {x, y + qh, qw, qh, kBlue},
                {x + qw, y + qh, qw, qh, kWhite}};
    }

    std::vector<uint8_t> m_Bytes;
};

struct DrawCase
{
    const char* name;
    std::initializer_list<vl_test::Arg> args;
    std::vector<Fill> screen;
};

TEST_F(FunctionDraws, SpriteFormsLandOnTheirPixels)
{
    const double red = 0x0000FF, blue = 0xFF0000, white = 0xFFFFFF;
    const uint32_t half = 0xFF808080u;
    const DrawCase cases[] = {
        {"draw_sprite", {0, 0, 10, 10}, Quartered(10, 10, 2, 2)},
        {"draw_sprite", {0, 7, 10, 10}, {{10, 10, 4, 4, kMagenta}}}, // 7 mod 3 frames
        {"draw_sprite", {0, 2.9, 10, 10}, {{10, 10, 4, 4, kYellow}}},
        {"draw_sprite", {1.7, 0, 10, 10}, Quartered(8, 8, 2, 2)}, // sprite 1, drawn about its origin
        {"draw_sprite_ext", {0, 0, 10, 10, 2, 2, 0, white, 1}, Quartered(10, 10, 4, 4)},
        {"draw_sprite_ext",
         {0, 0, 20, 10, -1, 1, 0, white, 1}, // mirrored left of x
         {{16, 10, 2, 2, kGreen}, {18, 10, 2, 2, kRed}, {16, 12, 2, 2, kWhite}, {18, 12, 2, 2, kBlue}}},
        {"draw_sprite_ext",
         {1, 0, 30, 30, 1, 1, 90, white, 1}, // a quarter turn counter-clockwise
         {{28, 28, 2, 2, kGreen}, {30, 28, 2, 2, kWhite}, {28, 30, 2, 2, kRed}, {30, 30, 2, 2, kBlue}}},
        {"draw_sprite_ext", {0, 0, 10, 10, 1, 1, 0, red, 1}, {{10, 10, 2, 2, kRed}, {12, 12, 2, 2, kRed}}},
        {"draw_sprite_ext",
         {0, 0, 10, 10, 1, 1, 0, white, 0.5},
         {{10, 10, 2, 2, 0xFF800000u},
          {12, 10, 2, 2, 0xFF008000u},
          {10, 12, 2, 2, 0xFF000080u},
          {12, 12, 2, 2, half}}},
        {"draw_sprite_stretched", {0, 0, 10, 10, 8, 4}, Quartered(10, 10, 4, 2)},
        {"draw_sprite_stretched_ext", {0, 1, 10, 10, 8, 8, blue, 1}, {{10, 10, 8, 8, kBlue}}},
        {"draw_sprite_part", {0, 0, 2, 0, 2, 2, 10, 10}, {{10, 10, 2, 2, kGreen}}},
        {"draw_sprite_part_ext", {0, 0, 2, 2, 2, 2, 10, 10, 3, 2, red, 1}, {{10, 10, 6, 4, kRed}}},
        {"draw_sprite_general",
         {0, 0, 0, 0, 4, 4, 10, 10, 2, 1, 0, white, white, white, white, 1},
         Quartered(10, 10, 4, 2)},
        {"draw_sprite_general",
         {0, 0, 2, 2, 2, 2, 10, 10, 2, 2, 0, blue, blue, blue, blue, 1},
         {{10, 10, 4, 4, kBlue}}},
        {"draw_sprite_pos", {0, 1.9, 10, 10, 18, 10, 18, 18, 10, 18, 1}, {{10, 10, 8, 8, kMagenta}}},
        {"draw_sprite_pos", {0, -1, 10, 10, 14, 10, 14, 14, 10, 14, 1}, {{10, 10, 4, 4, kYellow}}},
    };
    for (const DrawCase& c : cases)
    {
        Blank();
        Call(c.name, c.args);
        EXPECT_EQ(LastError(), "") << c.name;
        ExpectScreen(c.screen, c.name);
    }
}

TEST_F(FunctionDraws, BackgroundFormsLandOnTheirPixels)
{
    const double red = 0x0000FF, white = 0xFFFFFF;
    const DrawCase cases[] = {
        {"draw_background", {0, 20.2, 20}, Quartered(20, 20, 2, 2)},
        {"draw_background_ext", {0, 20, 20, 2, 1, 0, white, 1}, Quartered(20, 20, 4, 2)},
        {"draw_background_ext", {0, 20, 20, 1, 1, 0, red, 1}, {{20, 20, 2, 2, kRed}, {22, 22, 2, 2, kRed}}},
        {"draw_background_stretched", {0, 20, 20, 4, 8}, Quartered(20, 20, 2, 4)},
        {"draw_background_stretched_ext",
         {0, 20, 20, 4, 8, red, 1},
         {{20, 20, 2, 4, kRed}, {22, 24, 2, 4, kRed}}},
        {"draw_background_part", {0, 2, 2, 2, 2, 5, 5}, {{5, 5, 2, 2, kWhite}}},
        {"draw_background_part_ext", {0, 0, 2, 2, 2, 5, 5, 2, 2, white, 1}, {{5, 5, 4, 4, kBlue}}},
        {"draw_background_general",
         {0, 0, 0, 2, 4, 5, 5, 1, 1, 0, white, white, white, white, 1},
         {{5, 5, 2, 2, kRed}, {5, 7, 2, 2, kBlue}}},
    };
    for (const DrawCase& c : cases)
    {
        Blank();
        Call(c.name, c.args);
        EXPECT_EQ(LastError(), "") << c.name;
        ExpectScreen(c.screen, c.name);
    }
}

// The tiled forms cover the whole room from the given point in both directions.
TEST_F(FunctionDraws, TiledFormsCoverTheRoom)
{
    struct Case
    {
        const char* name;
        std::initializer_list<vl_test::Arg> args;
        int32_t cellW, cellH;
        std::vector<uint32_t> colours;
    };
    const std::vector<uint32_t> all = {kRed, kGreen, kBlue, kWhite};
    const Case cases[] = {
        {"draw_sprite_tiled", {0, 0, 2, 3}, 4, 4, all},
        {"draw_sprite_tiled_ext", {0, 0, 1, 1, 2, 1, 0x0000FF, 1}, 8, 4, {kBlack, kRed}},
        {"draw_sprite_tiled_ext", {0, 1, 1, 1, 1, 3, 0xFFFFFF, 1}, 4, 12, {kMagenta}},
        {"draw_background_tiled", {0, -1.25, -0.25}, 4, 4, all},
        {"draw_background_tiled_ext", {0, 0, 0, 1, 2, 0xFFFFFF, 1}, 4, 8, all},
    };
    for (const Case& c : cases)
    {
        Blank();
        Call(c.name, c.args);
        EXPECT_EQ(LastError(), "") << c.name;
        ExpectTiled(c.cellW, c.cellH, c.colours, c.name);
    }
    // Both ways from the given point: its own cell holds the image's corner there.
    Blank();
    Call("draw_sprite_tiled", {0, 0, 20, 20});
    std::vector<uint32_t> px = Screen();
    EXPECT_EQ(px[size_t(21 * kW + 21)], kRed);
    EXPECT_EQ(px[size_t(23 * kW + 23)], kWhite);
}

TEST_F(FunctionDraws, TheCallerSuppliesNegativeSubimagesAndDrawSelf)
{
    self->image_index = 2.9f;
    Blank();
    Call("draw_sprite", {0, -1, 10, 10}, self.get());
    ExpectScreen({{10, 10, 4, 4, kYellow}}, "image_index 2.9 draws frame 2");

    self->sprite_index = 0;
    self->image_index = 1.2f;
    self->x = 20, self->y = 10;
    self->image_xscale = 2;
    self->image_blend = 0xFF0000; // blue
    Blank();
    Call("draw_self", {}, self.get());
    EXPECT_EQ(LastError(), "");
    ExpectScreen({{20, 10, 8, 4, kBlue}}, "draw_self");

    self->sprite_index = 5;
    Blank();
    Call("draw_self", {}, self.get());
    EXPECT_EQ(LastError(), "Trying to draw non-existing sprite.");
    ExpectScreen({}, "nothing for a sprite that does not exist");
}

// Game code in source form reaches the functions by name with their argument counts.
TEST_F(FunctionDraws, CompiledCodeDrawsThroughTheFunctions)
{
    self->sprite_index = 0;
    self->image_index = 1;
    self->x = 40, self->y = 30;
    Blank();
    EXPECT_EQ(Run("{ draw_self(); draw_sprite(0, -1, 10, 10); draw_background_part(0, 2, 0, 2, 2, 20, 20); }",
                  self.get()),
              "0");
    ExpectScreen({{40, 30, 4, 4, kMagenta}, {10, 10, 4, 4, kMagenta}, {20, 20, 2, 2, kGreen}},
                 "compiled calls");
    EXPECT_EQ(Run("{ draw_sprite_ext(0, 0, 0, 0, 1, 1, 0, 0, 1, 99); }", self.get()).rfind("compile:", 0), 0u)
        << "one argument too many";
}

TEST_F(FunctionDraws, TheFormsWithoutAlphaDrawInTheDrawAlpha)
{
    GR_Set_Alpha(0.5);
    Blank();
    Call("draw_sprite_part", {0, 0, 2, 2, 2, 2, 10, 10});
    Call("draw_sprite_stretched", {0, 1, 20, 20, 4, 4});
    Call("draw_background_part", {0, 0, 0, 2, 2, 30, 30});
    ExpectScreen({{10, 10, 2, 2, 0xFF808080u}, {20, 20, 4, 4, 0xFF800080u}, {30, 30, 2, 2, 0xFF800000u}},
                 "half the draw alpha");
    GR_Set_Alpha(1);
}

// Tiles are drawn with the room in depth order; their changes show at the next draw.
TEST_F(FunctionDraws, TilesDrawInDepthOrderAndFollowTheirChanges)
{
    auto draw = []
    {
        Room_Draw();
        RoomDrawRect = {0, 0, kW, kH};
    };
    double back = Real("tile_add", {0, 0, 0, 4, 4, 10, 10, 100}); // the whole quartered image
    double front = Real("tile_add", {0, 2, 2, 2, 2, 10, 10, 50}); // its white quarter over the red one
    EXPECT_EQ(LastError(), "");
    draw();
    ExpectScreen(
        {{10, 10, 2, 2, kWhite}, {12, 10, 2, 2, kGreen}, {10, 12, 2, 2, kBlue}, {12, 12, 2, 2, kWhite}},
        "the nearer tile over the farther");

    Real("tile_set_depth", {front, 200});
    draw();
    ExpectScreen(Quartered(10, 10, 2, 2), "behind once its depth is larger");

    Real("tile_set_position", {front, 30, 20});
    Real("tile_set_scale", {front, 2, 1});
    draw();
    std::vector<Fill> want = Quartered(10, 10, 2, 2);
    want.push_back({30, 20, 4, 2, kWhite});
    ExpectScreen(want, "moved and scaled");

    Real("tile_layer_shift", {100, 0, 20});
    Real("tile_set_visible", {front, 0});
    draw();
    ExpectScreen(Quartered(10, 30, 2, 2), "the layer shifted, the other tile hidden");

    Real("tile_delete", {back});
    draw();
    ExpectScreen({}, "deleted");
    EXPECT_EQ(Real("tile_exists", {back}), 0);
    EXPECT_EQ(Real("tile_exists", {front}), 1);
}

class FunctionSurfaces : public FunctionDraws
{
protected:
    struct Sandbox : vl_test::FileFixture
    {
        void TestBody() override {}
    };
    Sandbox box;
    void SetUp() override
    {
        FunctionDraws::SetUp();
        box.SetUp();
    }
    void TearDown() override
    {
        box.TearDown();
        FunctionDraws::TearDown();
    }
    // A 16 × 16 surface holding the quartered frame at (2, 2) on black.
    double Painted()
    {
        double s = Real("surface_create", {16, 16});
        EXPECT_GE(s, 0);
        EXPECT_EQ(Real("surface_set_target", {s}), 1);
        GR_Clear(0xFF000000u);
        Call("draw_sprite", {0, 0, 2, 2});
        EXPECT_EQ(Real("surface_reset_target"), 1);
        return s;
    }
};

TEST_F(FunctionSurfaces, ASurfaceRoundTripsThroughItsTarget)
{
    Blank();
    double s = Painted();
    EXPECT_EQ(Real("surface_exists", {s}), 1);
    EXPECT_EQ(Real("surface_get_width", {s}), 16);
    EXPECT_EQ(Real("surface_get_height", {s}), 16);
    EXPECT_GE(Real("surface_get_texture", {s}), 0);
    ExpectScreen({}, "the screen is untouched while the surface is the target");

    struct
    {
        double x, y, colour;
    } const reads[] = {{2, 2, 0x0000FF}, {4.4, 2, 0x00FF00}, {2, 5, 0xFF0000}, {5, 5, 0xFFFFFF},
                       {0, 0, 0},        {-1, 2, 0},         {16, 2, 0},       {2, 1e10, 0}};
    for (const auto& r : reads)
        EXPECT_EQ(Real("surface_getpixel", {s, r.x, r.y}), r.colour) << r.x << "," << r.y;

    Blank();
    Call("draw_surface", {s, 30.7, 20.2});
    ExpectScreen(Quartered(32, 22, 2, 2), "drawn at the floor of its position");
    Blank();
    Call("draw_surface_stretched", {s, 0, 0, 32, 32});
    ExpectScreen(Quartered(4, 4, 4, 4), "stretched twice", 1);
    Blank();
    Call("draw_surface_part_ext", {s, 4, 4, 2, 2, 10, 10, 2, 2, 0x0000FF, 1});
    ExpectScreen({{10, 10, 4, 4, kRed}}, "its white quarter in red", 1);
    Blank();
    Call("draw_surface_ext", {s, 30, 0, 2, 2, 0, 0xFFFFFF, 1});
    Call("draw_surface_general", {s, 2, 2, 2, 2, 0, 30, 2, 2, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1});
    std::vector<Fill> want = Quartered(34, 4, 4, 4);
    want.push_back({0, 30, 4, 4, kRed});
    ExpectScreen(want, "ext and general", 1);
    Blank();
    Call("draw_surface_tiled", {s, 0, 0});
    std::vector<uint32_t> px = Screen();
    // One copy every 16 pixels both ways; each copy's red and white quarters
    // are tested a pixel inside, where half-pixel placement cannot move them.
    for (int32_t cy = 0; cy < kH; cy += 16)
        for (int32_t cx = 0; cx < kW; cx += 16)
        {
            EXPECT_EQ(px[size_t((cy + 2) * kW + cx + 2)], kRed) << "copy at " << cx << "," << cy;
            EXPECT_EQ(px[size_t((cy + 4) * kW + cx + 4)], kWhite) << "copy at " << cx << "," << cy;
        }

    Real("surface_free", {s});
    EXPECT_EQ(Real("surface_exists", {s}), 0);
    EXPECT_EQ(Real("surface_getpixel", {s, 2, 2}), 0);
    Call("draw_surface", {s, 0, 0});
    EXPECT_EQ(LastError(), "Trying to use non-existing surface.");
}

TEST_F(FunctionSurfaces, CopiesTakeTheWholeSourceOrItsRegion)
{
    double src = Painted();
    double dst = Real("surface_create", {8, 8});
    ASSERT_EQ(Real("surface_set_target", {dst}), 1);
    GR_Clear(0xFF000000u);
    Real("surface_reset_target");

    Real("surface_copy", {dst, -1, 0, src}); // a place outside copies nothing
    EXPECT_EQ(Real("surface_getpixel", {dst, 0, 0}), 0);
    Real("surface_copy_part", {dst, 1, 1, src, 4, 2, 2, 2});
    EXPECT_EQ(Real("surface_getpixel", {dst, 1, 1}), 0x00FF00);
    EXPECT_EQ(Real("surface_getpixel", {dst, 2, 2}), 0x00FF00);
    EXPECT_EQ(Real("surface_getpixel", {dst, 3, 3}), 0);
    Real("surface_copy", {dst, 2, 3, src}); // cut at the destination's edges
    EXPECT_EQ(Real("surface_getpixel", {dst, 4, 5}), 0x0000FF);
    EXPECT_EQ(Real("surface_getpixel", {dst, 7, 7}), 0xFFFFFF);
    Real("surface_copy", {src, 0, 0, src}); // onto itself
    EXPECT_EQ(Real("surface_getpixel", {src, 2, 2}), 0x0000FF);
    EXPECT_EQ(LastError(), "");
    Real("surface_copy", {dst, 0, 0, 99});
    EXPECT_EQ(LastError(), "Trying to use non-existing surface.");
}

TEST_F(FunctionSurfaces, SavedSurfacesAreBmpFilesInTheSaveArea)
{
    double s = Painted();
    Real("surface_save", {s, ""});
    EXPECT_EQ(LastError(), "Trying to save surface to empty image file name.");
    Real("surface_save", {s, 3});
    EXPECT_EQ(LastError(), "Trying to save surface to empty image file name.");

    Real("surface_save", {s, "shots/whole.bmp"});
    std::string whole = vl_test::FileFixture::ReadBytes(box.save + "/shots/whole.bmp");
    ASSERT_EQ(whole.size(), 54u + 48 * 16);
    EXPECT_EQ(whole.substr(0, 2), "BM");

    // Three pixels a row: nine bytes padded to twelve.
    Real("surface_save_part", {s, "part.bmp", 2, 2.4, 3, 2});
    std::string part = vl_test::FileFixture::ReadBytes(box.save + "/part.bmp");
    ASSERT_EQ(part.size(), 54u + 12 * 2);
    const std::string row("\0\0\xFF\0\0\xFF\0\xFF\0\0\0\0", 12); // red, red, green (B, G, R), padding
    EXPECT_EQ(part.substr(54, 12), row);
    EXPECT_EQ(part.substr(66, 12), row);

    // A region reaching past the edge keeps only the surface's pixels.
    Real("surface_save_part", {s, "edge.bmp", 14, -3, 10, 5});
    std::string edge = vl_test::FileFixture::ReadBytes(box.save + "/edge.bmp");
    ASSERT_GE(edge.size(), 26u);
    EXPECT_EQ(uint8_t(edge[18]), 2) << "width";
    EXPECT_EQ(uint8_t(edge[22]), 2) << "height";

    // Names reaching out of the save area are refused by the sandbox.
    Real("surface_save", {s, "../escape.bmp"});
    EXPECT_FALSE(vl_test::FileFixture::Exists(box.root + "/escape.bmp"));
    EXPECT_EQ(LastError(), "");
}
} // namespace
