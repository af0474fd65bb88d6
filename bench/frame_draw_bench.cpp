// Whole frames of a room of 10,000 instances of one animated sprite (16 × 16,
// four frames): each frame runs every phase, the instances' step event moves
// them, and the room is drawn and presented on the GL device on the software
// rasteriser (surfaceless), 640 × 480, or on the null device (the game
// thread alone). Each frame ends with a one-pixel read of the back buffer so
// the rasteriser has finished it. Reports frames per second, draw calls per
// frame, and the milliseconds of a frame spent before that read (the game
// thread, with whatever the rasteriser does as the calls come) and in it.
// With LP_NUM_THREADS=0 the rasteriser runs on the game thread alone.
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
#include "support/GameFileBuilder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kFrames = 4;

std::vector<uint8_t> Game(int32_t instances)
{
    vl_test::GameFileBuilder b;
    b.Header({.gameName = "Bench", .roomOrder = {0}});
    b.Options({});
    // The four frames side by side on one 64 × 16 page, each in its own colour.
    std::vector<vl_test::TexturePageDesc> items;
    vl_test::SpriteDesc s;
    s.name = "spr_walker";
    s.width = 16;
    s.height = 16;
    s.right = 15;
    s.bottom = 15;
    s.precise = 0;
    for (int16_t f = 0; f < kFrames; ++f)
    {
        std::string label = "frame" + std::to_string(f);
        items.push_back(vl_test::TexturePageItem(label.c_str(), int16_t(f * 16), 0, 16, 16, 0, 0, 16, 16));
        s.frames.push_back(label);
        s.masks.push_back(std::vector<std::string>(16, std::string(16, '#')));
    }
    b.TexturePages(items);
    b.Chunk("TXTR",
            [](vl_test::ChunkWriter& w)
            {
                w.Table({[](vl_test::ChunkWriter& e) { e.U32(0).Offset("page"); }});
                w.Label("page").Bytes("RAW ", 4).U32(64).U32(16).U32(0);
                const uint8_t colours[kFrames][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 255, 255}};
                for (int32_t y = 0; y < 16; ++y)
                    for (int32_t x = 0; x < 64; ++x)
                        w.U8(colours[x / 16][0]).U8(colours[x / 16][1]).U8(colours[x / 16][2]).U8(0xFF);
            });
    b.Sprites({s});
    vl_test::ObjectDesc o;
    o.name = "obj_walker";
    o.sprite = 0;
    o.events = {{3, 0, 0, "x += 1; if (x > 640) x = -16;"}};
    b.Objects({o});
    vl_test::RoomDesc r;
    r.name = "rm_bench";
    r.speed = 60;
    for (int32_t i = 0; i < instances; ++i)
    {
        vl_test::RoomInstanceDesc d;
        d.x = (i * 37) % 640;
        d.y = (i * 53) % 480;
        d.object = 0;
        d.id = 100001 + i;
        r.instances.push_back(d);
    }
    b.Rooms({r});
    return b.Build();
}

// range(0): 1 draws on the GL device, 0 on the null device (the game thread
// alone); range(1): instances in the room (none: what a frame costs the
// rasteriser whatever the room holds).
void BM_FrameAnimatedInstances(benchmark::State& state)
{
    const bool gl = state.range(0) != 0;
    const auto instances = static_cast<int32_t>(state.range(1));
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/usr/share/glvnd/egl_vendor.d/50_mesa.json", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    Game_Reset();
    Variable_Init();
    Variable_Prepare();
    Run_InitGlobals();
    HostWindow_ForceBackend(HOSTWINDOW_NULL);
    HostWindow_Init();
    if (gl)
        Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                                  { return D3D::CreateGlHeadlessDevice(pp); });
    else
        Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                                  { return D3D::CreateRecordingDevice(pp, false); });
    Graphics_SetProjectionSizeHook([](int32_t* w, int32_t* h) { *w = 640, *h = 480; });
    if (!HostWindow_Create(0, 0, 640, 480, 0) || !GR_D3D_Init(nullptr, 640, 480, 0) ||
        std::string(Graphics_GetDevice()->Name()) != (gl ? "gl" : "null"))
    {
        state.SkipWithError("no GL device");
        return;
    }
    std::vector<uint8_t> bytes = Game(instances);
    ByteReader file(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!ReadHeaderChunks(file) || !ProcessChunks(file) || !Object_Prepare())
    {
        state.SkipWithError("the game did not load");
        return;
    }
    Run_Start();
    D3D::Device* dev = Graphics_GetDevice();
    int64_t draws0 = dev->stats.drawCalls, frames = 0;
    double gameSeconds = 0, waitSeconds = 0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        GR_D3D_Start_Frame();
        Run_Frame();
        GR_D3D_Finish_Frame(true);
        auto t1 = std::chrono::steady_clock::now();
        MemoryManager::Free(Graphics::ReadBackBuffer(640, 480, 0, 0, 1, 1)); // waits for the frame
        auto t2 = std::chrono::steady_clock::now();
        gameSeconds += std::chrono::duration<double>(t1 - t0).count();
        waitSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++frames;
    }
    state.counters["submit_ms"] = 1000.0 * gameSeconds / double(frames ? frames : 1);
    state.counters["finish_ms"] = 1000.0 * waitSeconds / double(frames ? frames : 1);
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["draws/frame"] = double(dev->stats.drawCalls - draws0) / double(frames ? frames : 1);
    state.counters["instances"] = double(instances);
    EndGame();
    Run_FreeKeptInstances();
    Room_Free();
    Object_Free();
    Trundor_Reset();
}
BENCHMARK(BM_FrameAnimatedInstances)
    ->Args({1, 10000})
    ->Args({0, 10000})
    ->Args({1, 0})
    ->ArgNames({"gl", "instances"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();
} // namespace
