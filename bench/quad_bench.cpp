// Frames of 10,000 sprites from one texture page drawn through the page-item
// drawer (origin, scale, rotation, colour), so every quad goes through the
// item lookup, the corner arithmetic and the batcher. With the GL device on
// the software rasteriser, 640 × 480, and with the null device (the drawing
// work without any rasterising). Reports frames per second and draw calls per
// frame.
#include "Files/Graphics/Graphics.h"
#include "Host/D3D/HostD3D.h"
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void BM_Frame10000PageSprites(benchmark::State& state)
{
    const bool gl = state.range(0) != 0;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/usr/share/glvnd/egl_vendor.d/50_mesa.json", 0);
    if (gl)
        Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                                  { return D3D::CreateGlHeadlessDevice(pp); });
    else
        Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                                  { return D3D::CreateRecordingDevice(pp, false); });
    Graphics_GameWidth = 640;
    Graphics_GameHeight = 480;
    if (!Graphics::CreateDevice(nullptr, 640, 480, 0) ||
        (gl && std::string(Graphics_GetDevice()->Name()) != "gl"))
    {
        state.SkipWithError("no device");
        return;
    }
    Graphics::ResetRenderStates();
    Graphics::SetRenderState(21, 0);
    Graphics::SetRenderState(1, 0);
    Graphics::SetRenderState(12, 1);
    Graphics::SetRenderState(6, 5);
    Graphics::SetRenderState(7, 6);
    Graphics::SetStageBlending(1);
    Graphics::InitState();
    std::vector<uint32_t> px(64 * 64);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    int32_t page = GR_Texture_Create_From_Pixels(64, 64, px.data(), 64 * 64 * 4);
    // A table of one item: 24 × 20 stored at (8, 8), trimmed by 4 and 2 from a 32 × 24 picture.
    uint8_t chunk[8 + 22] = {};
    const int32_t head[2] = {1, 8};
    const int16_t item[11] = {8, 8, 24, 20, 4, 2, 24, 20, 32, 24, 0};
    std::memcpy(chunk, head, sizeof head);
    std::memcpy(chunk + 8, item, sizeof item);
    ByteReader file(chunk, sizeof chunk);
    TPAG_Load(file, 0, sizeof chunk);
    TPAG_SetPageTextures(&page, 1);
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -320, -240, 16000, 1};
    float proj[16] = {2.0f / 640,    0, 0, 0, 0, -2.0f / 480, 0, 0, 0, 0, 1.0f / 31999, 0, 0, 0,
                      -1.0f / 31999, 1};
    D3D::Device* dev = Graphics_GetDevice();
    int64_t draws0 = dev->stats.drawCalls, frames = 0;
    for (auto _ : state)
    {
        Graphics::BeginFrame();
        Graphics::Clear(0x402010, 1, 0, 1);
        Graphics::SetMatrix(0, view);
        Graphics::SetMatrix(1, proj);
        for (int32_t i = 0; i < 10000; ++i)
            GR_TPAG_Draw_Ext(8, 16, 12, double((i * 37) % 608), double((i * 53) % 448), 1, 1, (i % 7) * 0.5,
                             0xFFFFFF, 1);
        Graphics::EndFrame();
        Graphics::Present();
        MemoryManager::Free(Graphics::ReadBackBuffer(640, 480, 0, 0, 1, 1)); // waits for the frame
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["draws/frame"] = double(dev->stats.drawCalls - draws0) / double(frames ? frames : 1);
    TPAG_Clear();
    GR_Texture_Finalise();
    Graphics::ReleaseScreen();
    Graphics::Shutdown();
    Graphics_SetDeviceFactory(nullptr);
}
BENCHMARK(BM_Frame10000PageSprites)
    ->Unit(benchmark::kMillisecond)
    ->Arg(1)
    ->Arg(0)
    ->MinTime(2.0)
    ->UseRealTime();
} // namespace
