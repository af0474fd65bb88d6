// Instances stepped per frame: one step-event dispatch over every instance
// (the event holds code with nothing to run, so the walk itself is measured),
// then motion with friction and gravity, then the collision test of each
// instance against its neighbour's box. The time per iteration is the time
// of one frame; items per second give the cost per instance.
//
// The three passes alone (dispatch, motion, box tests) show which one grows
// with the count.
//
// Room frames: whole frames of a started room whose objects have no events,
// the cost of every walk a frame makes over instances that ask for nothing.
//
// Destroying many: in a room of n instances every other one is marked
// destroyed and the room removes them; the time is that of the removal.
//
// Room start: a room of many placed instances of sixteen objects whose depths
// interleave, started from its definition (instances made and entered by
// depth, creation run) and ended again; the time is that of the start.
#include "Files/Code/Code_Event.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Trundor/Trundor_Pending.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/GameFileBuilder.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
void BuildWorld(int32_t count, std::vector<CInstance*>* out)
{
    World_Reset();
    RoomChangeRequest = -1;
    for (int32_t o = 0; o < 4; ++o)
    {
        CObjectClass* obj = Object_Define(o);
        obj->parent_index = o > 0 ? 0 : -1;
        if (o == 0)
        {
            CEvent** slot = obj->EventSlot(EVENT_STEP, 0);
            *slot = new CEvent();
            (*slot)->code = CCode::CCodeIndexed(-1, false);
        }
    }
    Object_LinkParents();
    Object_BuildEventLists();
    for (int32_t i = 0; i < count; ++i)
    {
        // Every instance has depth 0, so each goes to the end of the room's
        // list: entered directly, as World_CreateInstance would place it,
        // without its search of the whole list.
        auto* inst = new CInstance(static_cast<float>(i % 640), static_cast<float>(i / 640),
                                   Instance_NextId(), i % 4, true);
        World_AddActive(inst);
        inst->in_room = true;
        inst->friction = 0.1f;
        inst->gravity = 0.2f;
        inst->SetSpeed(3);
        out->push_back(inst);
    }
}

// Frees the world BuildWorld made.
void EndWorld()
{
    World_Clear();
    World_Reset();
    Object_FreeEventLists();
}

void BM_StepFrame(benchmark::State& state)
{
    std::vector<CInstance*> all;
    BuildWorld(static_cast<int32_t>(state.range(0)), &all);
    for (auto _ : state)
    {
        Run_DispatchEvent(EVENT_STEP, 0);
        for (CInstance* i : all)
        {
            i->ApplyFrictionGravity();
            i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
        }
        int32_t hits = 0;
        for (size_t k = 1; k < all.size(); ++k) hits += all[k]->CollisionInstance(all[k - 1], false) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    EndWorld();
}
void BM_DestroyMany(benchmark::State& state)
{
    std::vector<CInstance*> all;
    for (auto _ : state)
    {
        state.PauseTiming();
        all.clear();
        BuildWorld(static_cast<int32_t>(state.range(0)), &all);
        for (size_t k = 0; k < all.size(); k += 2) Instance_SetDestroyed(all[k], true);
        state.ResumeTiming();
        World_RemoveDestroyed();
        state.PauseTiming();
        EndWorld();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) / 2);
}

std::vector<uint8_t> RoomGame(int32_t count)
{
    vl_test::GameFileBuilder b;
    b.Header({.roomOrder = {0}});
    b.Options({});
    std::vector<std::optional<vl_test::ObjectDesc>> objects;
    for (int32_t o = 0; o < 16; ++o)
    {
        vl_test::ObjectDesc d;
        d.name = "obj_" + std::to_string(o);
        d.depth = (o * 7) % 16 - 8;
        objects.push_back(d);
    }
    b.Objects(objects);
    vl_test::RoomDesc r;
    r.name = "rm_many";
    for (int32_t i = 0; i < count; ++i)
    {
        vl_test::RoomInstanceDesc d;
        d.x = i % 640;
        d.y = (i / 640) % 480;
        d.object = (i * 5) % 16;
        d.id = 100001 + i;
        r.instances.push_back(d);
    }
    b.Rooms({r});
    return b.Build();
}

// Loads the room game's chunks with automatic drawing off; false (and the
// bench told) when they do not load.
bool LoadRoomGame(const std::vector<uint8_t>& bytes, benchmark::State& state)
{
    ByteReader file(bytes.data(), static_cast<uint32_t>(bytes.size()));
    Variable_Init();
    if (!ReadHeaderChunks(file) || !ProcessChunks(file) || !Object_Prepare())
    {
        state.SkipWithError("the game did not load");
        return false;
    }
    Run_AutomaticDraw = 0;
    return true;
}

void BM_RoomStart(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> bytes = RoomGame(count);
    if (!LoadRoomGame(bytes, state)) return;
    for (auto _ : state)
    {
        Room_Start(0, false);
        state.PauseTiming();
        if (CurrentRoom == nullptr || CurrentRoom->active.count != count)
            state.SkipWithError("room not started");
        Room_End(false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    Run_FreeKeptInstances();
    Room_Free();
    Object_Free();
    Trundor_Reset();
}
void BM_PassDispatch(benchmark::State& state)
{
    std::vector<CInstance*> all;
    BuildWorld(static_cast<int32_t>(state.range(0)), &all);
    for (auto _ : state) Run_DispatchEvent(EVENT_STEP, 0);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    EndWorld();
}
void BM_PassMotion(benchmark::State& state)
{
    std::vector<CInstance*> all;
    BuildWorld(static_cast<int32_t>(state.range(0)), &all);
    for (auto _ : state)
        for (CInstance* i : all)
        {
            i->ApplyFrictionGravity();
            i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
        }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    EndWorld();
}
void BM_PassCollide(benchmark::State& state)
{
    std::vector<CInstance*> all;
    BuildWorld(static_cast<int32_t>(state.range(0)), &all);
    for (auto _ : state)
    {
        for (CInstance* i : all) i->SetPosition(i->x + 0.5f, i->y);
        int32_t hits = 0;
        for (size_t k = 1; k < all.size(); ++k) hits += all[k]->CollisionInstance(all[k - 1], false) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    EndWorld();
}
BENCHMARK(BM_PassDispatch)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassMotion)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassCollide)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
// Whole frames of a started room whose objects have no events: what every
// frame costs an instance that asks for nothing (previous positions, time
// lines, alarms, motion, removal of the destroyed, animation).
void BM_RoomFrame(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> bytes = RoomGame(count);
    if (!LoadRoomGame(bytes, state)) return;
    Room_Start(0, false);
    for (auto _ : state) Run_Frame();
    if (CurrentRoom == nullptr || CurrentRoom->active.count != count) state.SkipWithError("room not kept");
    state.SetItemsProcessed(state.iterations() * count);
    Room_End(false);
    Run_FreeKeptInstances();
    Room_Free();
    Object_Free();
    Trundor_Reset();
}

BENCHMARK(BM_RoomStart)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RoomFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DestroyMany)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
} // namespace
