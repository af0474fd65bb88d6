// A graphics test's display: the null window of a given client size and the
// display opened on the recording device.
#pragma once

#include "Files/Graphics/Graphics.h"
#include "Host/D3D/HostD3D.h"
#include "Host/Window/HostWindow.h"

#include <gtest/gtest.h>

namespace vl_test
{
// record: the device keeps its calls; flags: the game header's window flags.
inline void OpenNullWindowDevice(int32_t width, int32_t height, bool record, uint32_t flags = 0)
{
    HostWindow_ForceBackend(HOSTWINDOW_NULL);
    HostWindow_Init();
    ASSERT_TRUE(HostWindow_Create(0, 0, width, height, 0));
    if (record)
        Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                                  { return D3D::CreateRecordingDevice(pp, true); });
    else
        Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                                  { return D3D::CreateRecordingDevice(pp, false); });
    ASSERT_TRUE(GR_D3D_Init(nullptr, width, height, flags));
}

inline void CloseNullWindowDevice()
{
    Batch_EndFrame();
    Graphics::ReleaseScreen();
    GR_D3D_Finalise();
    Graphics_SetDeviceFactory(nullptr);
    HostWindow_Quit();
    HostWindow_ForceBackend(HOSTWINDOW_NONE);
}
} // namespace vl_test
