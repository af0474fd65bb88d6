// A graphics test on the recording device (64 x 48): the device opened and
// shut, and the draws it received since the last look, with their vertices'
// position and colour and the stage-0 texture bound for each.
#pragma once

#include "Files/Graphics/Graphics.h"
#include "Host/D3D/HostD3D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace vl_test
{
struct DrawnVertex
{
    float x, y, z;
    uint32_t colour;
};
struct DrawCall
{
    int64_t type = 0, primitives = 0, stride = 0;
    int64_t texture = 0; // serial of the stage-0 texture bound for it; 0 none
    std::vector<DrawnVertex> v;
};

class RecordingDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                                  { return D3D::CreateRecordingDevice(pp, true); });
        Graphics_GameWidth = 64;
        Graphics_GameHeight = 48;
        ASSERT_TRUE(Graphics::CreateDevice(nullptr, 64, 48, 0));
        GR_ResetRequest = 0;
        Graphics::ResetRenderStates();
        Graphics::InitState();
        dev = Graphics_GetDevice();
        dev->recordVertices = true;
        dev->calls.clear();
    }
    void TearDown() override
    {
        Batch_EndFrame();
        Graphics::ReleaseScreen();
        Graphics::Shutdown();
        Graphics_SetDeviceFactory(nullptr);
    }
    // The draws since the last call (the open batch flushed first).
    std::vector<DrawCall> Draws()
    {
        Batch_Flush();
        std::vector<DrawCall> out;
        int64_t bound = 0;
        for (const D3D::DeviceCall& c : dev->calls)
        {
            if (c.kind == D3D::CALL_SETTEXTURE && c.a == 0) bound = c.b;
            if (c.kind == D3D::CALL_DRAW) out.push_back({c.a, c.b, c.c, bound, {}});
            if (c.kind != D3D::CALL_DRAWVERTEX || out.empty()) continue;
            DrawnVertex v;
            uint32_t w[3] = {uint32_t(c.a), uint32_t(c.b), uint32_t(c.c)};
            std::memcpy(&v.x, &w[0], 4);
            std::memcpy(&v.y, &w[1], 4);
            std::memcpy(&v.z, &w[2], 4);
            v.colour = uint32_t(c.d);
            out.back().v.push_back(v);
        }
        dev->calls.clear();
        return out;
    }
    D3D::Device* dev = nullptr;
};

// The positions of a draw's vertices, within 1e-4.
inline void ExpectCorners(const DrawCall& d, const std::vector<std::pair<float, float>>& xy, const char* what)
{
    ASSERT_EQ(d.v.size(), xy.size()) << what;
    for (size_t i = 0; i < xy.size(); ++i)
    {
        EXPECT_NEAR(d.v[i].x, xy[i].first, 1e-4) << what << " vertex " << i;
        EXPECT_NEAR(d.v[i].y, xy[i].second, 1e-4) << what << " vertex " << i;
    }
}
} // namespace vl_test
