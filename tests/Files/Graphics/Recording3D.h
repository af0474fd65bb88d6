// The 3D tests' display: the recording device of 64 × 48 with the 3D state,
// the models and the draw colour reset around each test.
#pragma once

#include "Files/Graphics/Graphics_3D.h"
#include "Host/D3D/HostD3D.h"

#include <gtest/gtest.h>

namespace vl_test
{
class Recording3DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                                  { return D3D::CreateRecordingDevice(pp, true); });
        ASSERT_TRUE(Graphics::CreateDevice(nullptr, 64, 48, 0));
        GR_ResetRequest = 0;
        Graphics::ResetRenderStates();
        Graphics::InitState();
        GR_3D_Reset();
        GR_Set_Color(0xFFFFFF);
        GR_Set_Alpha(1);
        dev = Graphics_GetDevice();
        dev->calls.clear();
    }
    void TearDown() override
    {
        Batch_EndFrame();
        D3DModel_Reset();
        GR_3D_Reset();
        GR_D3D_Set_Perspective(true);
        GR_D3D_Set_Hidden(true);
        GR_Texture_Set_Repeat(false);
        GR_Set_Color(0);
        GR_Texture_Finalise();
        Graphics::ReleaseScreen();
        Graphics::Shutdown();
        Graphics_SetDeviceFactory(nullptr);
    }
    D3D::Device* dev = nullptr;
};
} // namespace vl_test
