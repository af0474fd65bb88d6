// Frames of 10,000 textured quads from one texture, through the batcher and
// the GL device on the software rasteriser (surfaceless), 640 × 480. Each
// frame ends with a one-pixel read of the back buffer so the rasteriser has
// finished it. Reports frames per second and draw calls per frame, for quads
// of 32 pixels (fill-bound) and of 4 (bound by vertices and the batcher).
#include "Files/Graphics/Graphics.h"
#include "Host/D3D/HostD3D.h"
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace
{
void BM_Frame10000Quads(benchmark::State& state)
{
    const float side = float(state.range(0)); // quad size in pixels
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/usr/share/glvnd/egl_vendor.d/50_mesa.json", 0);
    Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                              { return D3D::CreateGlHeadlessDevice(pp); });
    Graphics_GameWidth = 640;
    Graphics_GameHeight = 480;
    if (!Graphics::CreateDevice(nullptr, 640, 480, 0) || std::string(Graphics_GetDevice()->Name()) != "gl")
    {
        state.SkipWithError("no GL device");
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
    Texture* tex = Texture_CreateFromPixels(px.data(), 64, 64, nullptr);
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
        {
            float x = float((i * 37) % 608), y = float((i * 53) % 448);
            auto* v = static_cast<VertexTexColour*>(Batch_Alloc(4, tex, 24, 6));
            v[0] = {x, y, 0, 0xFFFFFFFFu, 0, 0};
            v[1] = {x + side, y, 0, 0xFFFFFFFFu, 0.5f, 0};
            v[2] = {x + side, y + side, 0, 0xFFFFFFFFu, 0.5f, 0.5f};
            v[3] = v[0];
            v[4] = v[2];
            v[5] = {x, y + side, 0, 0xFFFFFFFFu, 0, 0.5f};
        }
        Graphics::EndFrame();
        Graphics::Present();
        MemoryManager::Free(Graphics::ReadBackBuffer(640, 480, 0, 0, 1, 1)); // waits for the frame
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["draws/frame"] = double(dev->stats.drawCalls - draws0) / double(frames ? frames : 1);
    Texture_Free(tex);
    Graphics::ReleaseScreen();
    Graphics::Shutdown();
}
BENCHMARK(BM_Frame10000Quads)->Unit(benchmark::kMillisecond)->Arg(32)->Arg(4)->MinTime(3.0)->UseRealTime();
} // namespace
