// A room's physics world per frame: 1,000 dynamic boxes falling in a heap onto
// a static floor, stepped through the motion phase as the running room is,
// with the bodies carried back to their instances and the contacts dispatched
// as (empty) collision events.
#include "Files/Code/Code_Event.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"
#include "Files/Trundor/Trundor_Pending.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <memory>

namespace
{
CInstance* Bind(CPhysicsWorld* w, float x, float y, double hw, double hh, double density)
{
    CInstance* i = World_CreateInstance(x, y, 0);
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetBoxShape(hw, hh);
    f->density = density;
    w->BindFixture(f, i);
    return i;
}

void BuildRoom(CRoom* room, int32_t boxes)
{
    World_Clear();
    World_Reset();
    Physics_Reset();
    Run_InstallPhysicsHooks();
    RoomChangeRequest = -1;
    CObjectClass* obj = Object_Define(0);
    CEvent** slot = obj->EventSlot(EVENT_COLLISION, 0);
    if (*slot == nullptr)
    {
        *slot = new CEvent();
        (*slot)->code = CCode::CCodeIndexed(-1, false);
    }
    Object_LinkParents();
    Object_BuildEventLists();
    delete room->physics_world;
    room->physics_world = new CPhysicsWorld(0.1, 30);
    room->speed = 30;
    CurrentRoom = room;
    Bind(room->physics_world, 1000, 1000, 120, 1, 0); // the floor: 2,400 pixels wide
    for (int32_t k = 0; k < boxes; ++k)
        Bind(room->physics_world, float(40 + (k % 50) * 40), float(900 - (k / 50) * 40), 1, 1, 1);
}

void BM_PhysicsFrame(benchmark::State& state)
{
    auto room = std::make_unique<CRoom>();
    int frame = 0;
    BuildRoom(room.get(), int32_t(state.range(0)));
    for (auto _ : state)
    {
        // A heap left for 300 frames has come to rest; start a fresh fall.
        if (++frame % 300 == 0)
        {
            state.PauseTiming();
            BuildRoom(room.get(), int32_t(state.range(0)));
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(Run_Motion());
    }
    // Touching pairs at the end: the heap stands on the floor rather than falling through it.
    state.counters["contacts"] = double(room->physics_world->world->GetContactCount());
    World_Clear();
    World_Reset();
    CurrentRoom = nullptr;
    room.reset();
}
BENCHMARK(BM_PhysicsFrame)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
