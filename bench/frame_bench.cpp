// The frame rate the real loop holds at a room's speed, on the real clock:
// a room of 200 instances run for a few seconds at 30 and at 60 steps a second.
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Support/Support_File.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/GameFileBuilder.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
std::vector<uint8_t> Game(int32_t speed)
{
    vl_test::GameFileBuilder b;
    b.Header({.roomOrder = {0}});
    b.Options({});
    vl_test::ObjectDesc o;
    o.name = "obj_walker";
    b.Objects({o});
    vl_test::RoomDesc r;
    r.name = "rm_bench";
    r.speed = speed;
    for (int32_t i = 0; i < 200; ++i)
    {
        vl_test::RoomInstanceDesc d;
        d.x = (i % 20) * 32;
        d.y = (i / 20) * 32;
        d.object = 0;
        d.id = 100001 + i;
        r.instances.push_back(d);
    }
    b.Rooms({r});
    return b.Build();
}

void BM_FramesPerSecond(benchmark::State& state)
{
    const int32_t speed = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> bytes = Game(speed);
    ByteReader file(bytes.data(), static_cast<uint32_t>(bytes.size()));
    Variable_Init();
    if (!ReadHeaderChunks(file) || !ProcessChunks(file) || !Object_Prepare())
    {
        state.SkipWithError("the game did not load");
        return;
    }
    Run_InitGlobals();
    Run_Start();
    int64_t ticks = 0, spent = 0;
    for (auto _ : state)
    {
        int64_t start = Timer_Get();
        // Three seconds on the clock: the first frame count after a whole second is the one reported.
        while (Timer_Get() - start < 3000000)
        {
            Run_Tick();
            ++ticks;
        }
        spent += Timer_Get() - start;
    }
    state.counters["fps"] = static_cast<double>(ticks) * 1e6 / static_cast<double>(spent);
    state.counters["fps_counted"] = Run_FrameRate;
    state.counters["room_speed"] = speed;
    EndGame();
    Run_FreeKeptInstances();
    Room_Free();
    Object_Free();
    Trundor_Reset();
}
} // namespace

BENCHMARK(BM_FramesPerSecond)->Arg(30)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
