// Instances stepped per frame: one step-event dispatch over every instance
// (the event holds code with nothing to run, so the walk itself is measured),
// then motion with friction and gravity, then the collision test of each
// instance against its neighbour's box. The time per iteration is the time
// of one frame; items per second give the cost per instance.
#include "Files/Code/Code_Event.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/Trundor/Trundor_Pending.h"

#include <benchmark/benchmark.h>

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
    World_Clear();
    World_Reset();
    Object_FreeEventLists();
}
BENCHMARK(BM_StepFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
} // namespace
