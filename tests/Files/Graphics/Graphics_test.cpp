/*
 * Exercises texture, view, transition and depth settings held in global state, then the opening
 * and closing of device frames. The first test opens no window or device itself and checks that
 * repeated or out-of-range calls leave the records consistent. The second needs the window before
 * the device, and the device before a frame.
 */
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/Graphics.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
TEST(GraphicsServices, TexturesAndViewsKeepTheirRecords)
{
    CBitmap32 b(4, 2, 0x112233);
    int32_t id = GR_Texture_Create_From_Bitmap32(&b);
    EXPECT_TRUE(GR_Texture_Exists(id));
    EXPECT_EQ(GR_Texture_GetWidth(id), 4);
    GR_Texture_Free(id);
    EXPECT_FALSE(GR_Texture_Exists(id));
    GR_Texture_Free(12345); // outside the table: nothing
    EXPECT_EQ(GR_Texture_Create_From_Image("xx", 2), -1) << "undecodable: no slot taken";
    EXPECT_EQ(GR_Texture_Create_From_Bitmap32(&b), id) << "a freed slot is reused";
    GR_Texture_Finalise();

    GR_Views_Init();
    GR_View_Set(3, 0, 0, 100, 100, 50, 60, 200, 100, 0, -1);
    // Setting a visible view again must not count it twice, and clearing it twice must not take
    // the count below 0.
    GR_View_Set(3, 0, 0, 100, 100, 50, 60, 200, 100, 0, -1);
    EXPECT_EQ(GR_Views_VisibleCount(), 1);
    GR_View_Clear(3);
    GR_View_Clear(3);
    EXPECT_EQ(GR_Views_VisibleCount(), 0);
    EXPECT_EQ(GR_Mouse_GetRoomX(6), 0);

    GR_Transition_SetSteps(0);
    EXPECT_EQ(GR_Transition_GetSteps(), 1);
    GR_3D_SetMode(false);
    GR_3D_SetDepth(500);
    GR_3D_SetMode(true);
    EXPECT_EQ(Particle_MaxSystemDepth(), -1e9);
}

TEST(GraphicsServices, DeviceFramesNeedTheDevice)
{
    EXPECT_FALSE(GR_D3D_Start_Frame());
    EXPECT_FALSE(GR_D3D_Finish_Frame(true));
    HostWindow_ForceBackend(HOSTWINDOW_NULL);
    HostWindow_Init();
    ASSERT_TRUE(HostWindow_Create(0, 0, 64, 64, 0));
    ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 64, 0x2));
    EXPECT_TRUE(GR_D3D_Start_Frame());
    EXPECT_TRUE(GR_D3D_Finish_Frame(true));
    GR_D3D_Finalise();
    // After GR_D3D_Finalise a frame is refused again, just as before GR_D3D_Init.
    EXPECT_FALSE(GR_D3D_Start_Frame());
    HostWindow_Quit();
    HostWindow_ForceBackend(HOSTWINDOW_NONE);
}
} // namespace
