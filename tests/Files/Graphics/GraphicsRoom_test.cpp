// A running game's frames through the graphics layer on the recording device:
// the room clears the screen texture to its colour, the frame copies it onto
// the back buffer and presents.
#include "Files/Graphics/Graphics.h"
#include "Files/Object/Object_Main.h"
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
#include "support/FakeClock.h"

#include <gtest/gtest.h>

namespace
{
TEST(GraphicsInTheGame, EachFrameOfTheRoomIsClearedToItsColourAndPresented)
{
    Game_Reset();
    Variable_Init();
    Variable_Prepare();
    vl_test::UseFakeClock();
    Run_InitGlobals();
    HostWindow_ForceBackend(HOSTWINDOW_NULL);
    HostWindow_Init();
    ASSERT_TRUE(HostWindow_Create(0, 0, 64, 48, 0));
    Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                              { return D3D::CreateRecordingDevice(pp, true); });
    ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 48, 0));

    vl_test::EventGame g;
    vl_test::RoomDesc room = vl_test::EventRoom("rm", {});
    room.colour = 0x402010; // 0x00BBGGRR
    std::vector<uint8_t> bytes = g.Build({vl_test::EventObject("obj", {})}, {room}, {0});
    ByteReader r(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(ReadHeaderChunks(r) && ProcessChunks(r) && Object_Prepare());
    Run_Start();
    D3D::Device* dev = Graphics_GetDevice();
    int64_t presents = dev->stats.presents;
    Run_Tick();
    Run_Tick();
    EXPECT_EQ(dev->stats.presents, presents + 2);
    // The screen texture holds the room colour as opaque ARGB. The recording device draws no quads, so the
    // back buffer shows the window colour cleared under the copy of the screen.
    uint32_t* screen = Graphics::ReadSurface(ScreenTexture, 10, 10, 1, 1);
    uint32_t* back = Graphics::ReadBackBuffer(64, 48, 10, 10, 1, 1);
    ASSERT_TRUE(screen && back);
    EXPECT_EQ(screen[0], 0xFF102040u);
    EXPECT_EQ(back[0], 0xFFFFFFFFu);
    MemoryManager::Free(screen);
    MemoryManager::Free(back);

    EndGame();
    Game_Reset();
    Graphics::ReleaseScreen();
    GR_D3D_Finalise();
    Graphics_SetDeviceFactory(nullptr);
    HostWindow_Quit();
    HostWindow_ForceBackend(HOSTWINDOW_NONE);
}
} // namespace
