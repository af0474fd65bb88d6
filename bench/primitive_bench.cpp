// Frames of 2D primitives on the null device (the vertex work and batching
// without rasterising): 2,000 filled circles of 24 segments, 2,000 filled
// rectangles, 2,000 lines and a 1,000-vertex free primitive per frame.
// Reports milliseconds per frame and draw calls per frame.
#include "Files/Graphics/Graphics.h"
#include "Host/D3D/HostD3D.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_FramePrimitives(benchmark::State& state)
{
    Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                              { return D3D::CreateRecordingDevice(pp, false); });
    Graphics_GameWidth = 640;
    Graphics_GameHeight = 480;
    if (!Graphics::CreateDevice(nullptr, 640, 480, 0))
    {
        state.SkipWithError("no device");
        return;
    }
    Graphics::ResetRenderStates();
    Graphics::InitState();
    GR_Draw_Init();
    D3D::Device* dev = Graphics_GetDevice();
    int64_t draws0 = dev->stats.drawCalls, frames = 0;
    for (auto _ : state)
    {
        Graphics::BeginFrame();
        for (int32_t i = 0; i < 2000; ++i)
        {
            double x = (i * 37) % 608, y = (i * 53) % 448;
            GR_Draw_Circle(x, y, 8, false);
            GR_Draw_Rectangle(x, y, x + 10, y + 6, false);
        }
        for (int32_t i = 0; i < 2000; ++i) GR_Draw_Line(i % 640, 0, (i * 7) % 640, 479);
        GR_Primitive_Begin(D3D::PT_LINESTRIP, -1);
        for (int32_t i = 0; i < 1000; ++i) GR_Primitive_Vertex(i % 640, (i * 13) % 480);
        GR_Primitive_End();
        Graphics::EndFrame();
        ++frames;
    }
    state.counters["draws/frame"] = double(dev->stats.drawCalls - draws0) / double(frames ? frames : 1);
    Graphics::ReleaseScreen();
    Graphics::Shutdown();
    Graphics_SetDeviceFactory(nullptr);
}
BENCHMARK(BM_FramePrimitives)->Unit(benchmark::kMillisecond)->MinTime(1.0);
} // namespace
