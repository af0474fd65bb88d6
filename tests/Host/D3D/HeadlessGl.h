// A pixel test's display: the GL device on a surfaceless EGL context of
// Mesa's software renderer, 64 × 48, with the projection sized to match.
#pragma once

#include "Files/Graphics/Graphics.h"
#include "Host/D3D/HostD3D.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vl_test
{
// Mesa's software renderer, whatever the caller's shell says, and the GL device
// for every device the graphics layer opens.
inline void UseHeadlessGl()
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/usr/share/glvnd/egl_vendor.d/50_mesa.json", 0);
    Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                              { return D3D::CreateGlHeadlessDevice(pp); });
}

// The states the drawing code starts from: render states 21 and 1 off and the
// texture stage blending on, then the layer's own initial state.
inline void ResetToDrawingStates()
{
    Graphics::ResetRenderStates();
    Graphics::SetRenderState(21, 0);
    Graphics::SetRenderState(1, 0);
    Graphics::SetStageBlending(1);
    Graphics::InitState();
}

inline void OpenHeadlessGlDevice(bool drawingStates = false)
{
    UseHeadlessGl();
    Graphics_GameWidth = 64;
    Graphics_GameHeight = 48;
    ASSERT_TRUE(Graphics::CreateDevice(nullptr, 64, 48, 0));
    GR_ResetRequest = 0;
    ASSERT_STREQ(Graphics_GetDevice()->Name(), "gl");
    if (drawingStates)
        ResetToDrawingStates();
    else
    {
        Graphics::ResetRenderStates();
        Graphics::InitState();
    }
    Graphics_SetProjectionSizeHook([](int32_t* w, int32_t* h) { *w = 64, *h = 48; });
}

inline void CloseHeadlessGlDevice()
{
    Graphics::ReleaseScreen();
    Graphics::Shutdown();
    Graphics_SetDeviceFactory(nullptr);
    Graphics_SetProjectionSizeHook(nullptr);
}
} // namespace vl_test
