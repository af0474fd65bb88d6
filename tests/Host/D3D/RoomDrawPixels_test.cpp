// A small room drawn on the GL device and read back by pixels: its colour,
// one background layer and one sprite instance, each on its own pixels.
#include "Files/Graphics/Graphics.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Support/Support_File.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/D3D/HostD3D.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"
#include "support/EventGame.h"
#include "HeadlessGl.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
// Both colours and the expected room colour are 0xAARRGGBB with full alpha, the form in which the
// pixels are compared after the readback.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kRoom = 0xFF102040u;

// An 8 × 8 page: the sprite's red frame at the top left, the green background at the bottom right.
void Resources(vl_test::GameFileBuilder& b)
{
    // The page starts opaque black, so a texel taken from either unused quarter differs from all
    // three colours the test expects.
    std::vector<uint32_t> page(64, 0xFF000000u);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            if (x < 4 && y < 4)
                page[size_t(y * 8 + x)] = kRed;
            else if (x >= 4 && y >= 4)
                page[size_t(y * 8 + x)] = kGreen;
    int32_t size = 0;
    // The encoder's block is released through MemoryManager, so its bytes are first copied into a
    // vector. The chunk writer below captures that vector by value and does not depend on this
    // function's locals.
    uint8_t* bmp = GR_Encode_BMP(page.data(), 8, 8, &size);
    std::vector<uint8_t> image(bmp, bmp + size);
    MemoryManager::Free(bmp);
    // The names tie the pieces together: the sprite's frame list refers to "frame" and the
    // background's page to "back". The second item starts at (4, 4), where the page is green.
    b.TexturePages({vl_test::TexturePageItem("frame", 0, 0, 4, 4, 0, 0, 4, 4),
                    vl_test::TexturePageItem("back", 4, 4, 4, 4, 0, 0, 4, 4)});
    b.Chunk("TXTR",
            [image](vl_test::ChunkWriter& w)
            {
                w.Table({[](vl_test::ChunkWriter& e) { e.U32(0).Offset("img"); }});
                w.Label("img").Bytes(image);
            });
    vl_test::SpriteDesc s;
    s.name = "spr";
    s.width = 4;
    s.height = 4;
    s.frames = {"frame"};
    b.Sprites({s});
    vl_test::BackgroundDesc bg;
    bg.name = "bg";
    bg.page = "back";
    b.Backgrounds({bg});
}

// Window, projection, device and room all measure 64 × 48, so a room coordinate is also a pixel
// coordinate and the expected rectangles need no scaling.
TEST(RoomDrawPixels, TheRoomColourABackgroundAndASpriteLandOnTheirPixels)
{
    vl_test::UseHeadlessGl();
    Game_Reset();
    Variable_Init();
    Variable_Prepare();
    vl_test::UseFakeClock();
    Run_InitGlobals();
    HostWindow_ForceBackend(HOSTWINDOW_NULL);
    HostWindow_Init();
    ASSERT_TRUE(HostWindow_Create(0, 0, 64, 48, 0));
    Graphics_SetProjectionSizeHook([](int32_t* w, int32_t* h) { *w = 64, *h = 48; });
    ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 48, 0));
    // Without this check the pixels could come from another device and say nothing about GL.
    ASSERT_STREQ(Graphics_GetDevice()->Name(), "gl");

    vl_test::EventGame g;
    g.resources = Resources;
    vl_test::ObjectDesc o = vl_test::EventObject("obj", {});
    o.sprite = 0;
    vl_test::RoomInstanceDesc at = vl_test::Placed(0, 100001);
    // With its 4 × 4 sprite the instance covers x 10 to 13 and y 12 to 15.
    at.x = 10, at.y = 12;
    vl_test::RoomDesc room = vl_test::EventRoom("rm", {at});
    room.width = 64, room.height = 48;
    // Blue 0x40, green 0x20 and red 0x10 must come back as 0xFF102040, which is kRoom; swapped
    // channels would show at once.
    room.colour = 0x402010; // 0x00BBGGRR
    vl_test::RoomBackgroundDesc layer;
    // With tiling off in both directions the 4 × 4 background is expected once, on x 30 to 33 and
    // y 20 to 23. It stays clear of the sprite, so the drawing order does not affect the result.
    layer.visible = 1, layer.index = 0, layer.x = 30, layer.y = 20, layer.htiled = 0, layer.vtiled = 0;
    room.backgrounds = {layer};
    std::vector<uint8_t> bytes = g.Build({o}, {room}, {0});
    ByteReader r(bytes.data(), uint32_t(bytes.size()));
    // The && keeps the order: header chunks, then the other chunks, then the objects, and a step
    // that fails stops the later ones. The bytes stay in scope for the whole test.
    ASSERT_TRUE(ReadHeaderChunks(r) && ProcessChunks(r) && Object_Prepare());
    Run_Start();
    ASSERT_TRUE(GR_D3D_Start_Frame());
    Room_Draw();
    // Drawing still held in the batch has to reach the surface before it is read.
    Batch_Flush();

    uint32_t* px = Graphics::ReadSurface(ScreenTexture, 0, 0, 64, 48);
    ASSERT_TRUE(px);
    int wrong = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            uint32_t want = kRoom;
            if (x >= 10 && x <= 13 && y >= 12 && y <= 15) want = kRed;
            if (x >= 30 && x <= 33 && y >= 20 && y <= 23) want = kGreen;
            uint32_t got = px[y * 64 + x];
            // Every differing pixel is counted but only the first eight are reported, so a wholly
            // wrong picture does not print 3072 failures.
            if (got != want && ++wrong <= 8)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " not " << want;
        }
    MemoryManager::Free(px);

    // The frame is finished and the game ended first, then textures and screen are released while
    // the device still exists. The factory, hook and forced backend are process-wide and are put
    // back for the tests that follow.
    GR_D3D_Finish_Frame(false);
    EndGame();
    Game_Reset();
    GR_Texture_Finalise();
    Graphics::ReleaseScreen();
    GR_D3D_Finalise();
    Graphics_SetDeviceFactory(nullptr);
    Graphics_SetProjectionSizeHook(nullptr);
    HostWindow_Quit();
    HostWindow_ForceBackend(HOSTWINDOW_NONE);
}
} // namespace
